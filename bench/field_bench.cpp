// The field editor's worst drag: a chain of 10 cards picked up and dragged across the field, down
// and back up, while 300 cards lie on it (the chain included). Each iteration is one frame: the
// finger's move, the update and the draw, headless on the software renderer. Target: under 8 ms.
// With the argument 1 the program as text is open beside the field and follows the chain.
//
// The same full field (40 cards on the rows, 300 loose) stored by the editor after an edit, and
// opened again from its file up to the editor's first frame.
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "field/FieldScene.h"
#include "field/FieldView.h"
#include "save/SaveData.h"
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

// 40 cards snapped onto the rows, as a restored program has them, and 300 loose ones below the
// first ten rows; the cards on the rows are returned.
std::vector<CardSprite*> layFullField(FieldScene* field, int loose) {
    std::vector<CardSprite*> onRows;
    for (int row = 0; row < 40; ++row) {
        const Vec2 slot = field->fieldView->rowPoint(row);
        CardSprite* card = field->fieldView->placeCard(row % 6, 0, slot + Vec2(100, 0), 255);
        field->fieldView->connectWhereItLies(card);
        onRows.push_back(card);
    }
    const float below = field->fieldView->rowHead(10)->getPositionY();
    for (int i = 0; i < loose; ++i) {
        const Vec2 at(400 + static_cast<float>(i % 6) * 110, below - static_cast<float>(i / 6) * 80);
        field->fieldView->placeCard(i % 6, 0, at, 255);
    }
    return onRows;
}

struct Folder {
    Folder() {
        FileUtils::getInstance()->setWritablePath(temp.str());
        SaveDataManager::destroyInstance();
        FieldScene::setBoardRegistry(testing_support::quietRegistry());
    }
    ~Folder() {
        SaveDataManager::destroyInstance();
        AutoreleasePool::getInstance()->clear();
        FileUtils::getInstance()->setWritablePath("");
    }
    testing_support::TempDir temp;
};

// One store of the full field after an edit: the program read from the field, written and
// flushed. Target: under 2 ms, as the save of the same cards alone.
void saveFullField(benchmark::State& state) {
    const Folder folder;
    testing_support::Harness harness;
    Scene* scene = Scene::create();
    FieldScene* field = FieldScene::create(nullptr);
    scene->addChild(field);
    harness.runScene(scene);
    layFullField(field, 300);
    // The first store names the program and asks for its thumbnail; later ones only write.
    field->saveField();
    harness.step(2);
    for (auto _ : state)
        field->saveField();
    harness.step(1);
}
BENCHMARK(saveFullField)->Unit(benchmark::kMillisecond);

// The full field's program opened in a new editor: the file read, the cards made and connected,
// and the first frame drawn. Target: under 250 ms, as the tap to the editor's first frame.
void reopenFullField(benchmark::State& state) {
    const Folder folder;
    testing_support::Harness harness;
    RefPtr<SaveData> record;
    {
        Scene* scene = Scene::create();
        FieldScene* field = FieldScene::create(nullptr);
        scene->addChild(field);
        harness.runScene(scene);
        layFullField(field, 300);
        field->saveField();
        harness.step(2);
        record = field->currentData;
    }
    std::size_t cards = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Scene* scene = Scene::create();
        FieldScene* field = FieldScene::create(record.get());
        scene->addChild(field);
        harness.runScene(scene);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cards = field->program->cards().size();
    }
    if (cards != 340) state.SkipWithError("the field did not come back whole");
}
BENCHMARK(reopenFullField)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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
            const Vec2 slot = field->fieldView->rowPoint(row);
            CardSprite* card = field->fieldView->placeCard(row % 6, 0, slot + Vec2(100, 0), 255);
            field->fieldView->connectWhereItLies(card);
            chain.push_back(card);
        }
        // 290 more lying about below the chain, down to the bottom of the field, where the chain
        // passes over them.
        const float below = field->fieldView->rowHead(10)->getPositionY();
        for (int i = 0; i < 290; ++i) {
            const Vec2 at(400 + static_cast<float>(i % 6) * 110, below - static_cast<float>(i / 6) * 80);
            field->fieldView->placeCard(i % 6, 0, at, 255);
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
        if (field->fieldView->movingCards().size() != 10) state.SkipWithError("the chain was not picked up");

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
