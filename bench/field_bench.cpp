// The field editor's worst drag: a chain of 10 cards picked up and dragged across the field, down
// and back up, while 300 cards lie on it (the chain included). Each iteration is one frame: the
// finger's move, the update and the draw, headless on the software renderer. Target: under 8 ms.
// With the argument 1 the program as text is open beside the field and follows the chain.
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "field/FieldScene.h"
#include "save/SaveDataManager.h"
#include "support/Harness.h"
#include "support/QuietRegistry.h"
#include "support/TempDir.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

using namespace engine;

namespace {

void dragChain(benchmark::State& state) {
    const testing_support::TempDir dir;
    FileUtils::getInstance()->setWritablePath(dir.str());
    SaveDataManager::destroyInstance();
    FieldScene::setBoardRegistry(testing_support::quietRegistry());
    {
        testing_support::Harness harness;
        Scene* scene = Scene::create();
        FieldScene* field = FieldScene::create(nullptr);
        scene->addChild(field);
        harness.runScene(scene);

        // The chain on rows 1 to 10, snapped as a restored program is.
        std::vector<CardSprite*> chain;
        for (int row = 0; row < 10; ++row) {
            CardSprite* head = field->fieldRows[static_cast<std::size_t>(row)].at(0);
            CardSprite* card = field->placeCard(row % 6, 0, Vec2::ZERO, 255);
            const Vec2 slot = field->fieldPoint(head, head->connectors[0].anchor);
            card->setPosition(slot + Vec2(card->getContentSize().width / 2, 0));
            field->moveCards(card, Vec2::ZERO);
            field->snapTarget = nullptr;
            chain.push_back(card);
        }
        // 290 more lying about below the chain, down to the bottom of the field, where the chain
        // passes over them.
        const float below = field->fieldRows[10].at(0)->getPositionY();
        for (int i = 0; i < 290; ++i) {
            const Vec2 at(400 + static_cast<float>(i % 6) * 110, below - static_cast<float>(i / 6) * 80);
            field->placeCard(i % 6, 0, at, 255);
        }
        if (state.range(0) == 1) {
            field->openProgramView();
            harness.advance(0.5f);
        }
        harness.step(2);

        // Held long enough to take the chain.
        Vec2 finger = chain[0]->getParent()->convertToWorldSpace(chain[0]->getPosition());
        harness.touchBegan(finger);
        harness.advance(0.5f);
        if (field->movingCards.size() != 10) state.SkipWithError("the chain was not picked up");

        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        int frame = 0;
        std::vector<double> frames;
        frames.reserve(600);
        for (auto _ : state) {
            // Down for 300 frames, back up for 300, 2 units a frame.
            finger.y += (frame / 300) % 2 == 0 ? -2.0f : 2.0f;
            finger.x = 650 + static_cast<float>(frame % 120);
            const auto start = std::chrono::steady_clock::now();
            dispatcher->dispatchTouch(EventDispatcher::TouchPhase::MOVED, 0, finger);
            Director::getInstance()->mainLoop(testing_support::Harness::kFrame);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            frames.push_back(took.count());
            ++frame;
        }
        // The worst frame alone follows whatever else the machine does; the 95th percentile
        // shows whether the frames keep to the target.
        std::sort(frames.begin(), frames.end());
        if (!frames.empty()) {
            state.counters["p95_ms"] = frames[frames.size() * 95 / 100];
            state.counters["worst_ms"] = frames.back();
        }
        harness.touchEnded(finger);
        harness.step(2);
    }
    SaveDataManager::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    FileUtils::getInstance()->setWritablePath("");
}

} // namespace

BENCHMARK(dragChain)->Arg(0)->Arg(1)->ArgName("programView")->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
