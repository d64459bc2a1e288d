// The backend-neutral part of a frame and of a touch on the field editor's worst case: 40 row
// plates, 40 row heads with numbers and 300 cards with labels, each card with its own touch
// listener, drawn through a renderer that only counts quads. The SDL backend's own benchmark
// adds the software rasterising.
//
// Opening and closing N cards (1,000, 10,000, 40,000): N sprites, each with its own touch
// listener and a z-order of its own (many equal), added under a node of the running scene and
// drawn once; then that node taken out of the scene and destroyed. Target: both linear in N, that
// is the time per card about the same for every N.
#include "engine/AutoreleasePool.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "support/FakeGraphicsBackend.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

using namespace engine;

namespace {

// Every hook is a no-op except drawQuad. quads is never reset, so it totals every frame drawn
// since the view was made.
class CountingRenderer : public Renderer {
  public:
    void beginFrame(const Color4B&) override {}
    void endFrame() override {}
    void drawQuad(Texture2D*, const Rect&, const std::array<Vec2, 4>&, const Color4B&) override { ++quads; }
    void setScissor(const Rect&) override {}
    void clearScissor() override {}
    void beginRenderTarget(Texture2D*, const Color4B&, bool) override {}
    void endRenderTarget() override {}
    bool readRenderTarget(Texture2D*, std::vector<std::uint8_t>&) override { return false; }
    long quads = 0;
};

// getRenderer hands out the embedded renderer, so the renderer lives exactly as long as the view.
class CountingView : public GLView {
  public:
    bool init() { return true; }
    Renderer* getRenderer() override { return &renderer; }
    CountingRenderer renderer;
};

// dir and backend are members so the image files and fake backend outlive the scene built from
// them. Being declared first, they are ready before the constructor body runs.
struct Field {
    testing_support::TempDir dir;
    testing_support::FakeGraphicsBackend backend;
    CountingView* view = nullptr;

    Field() {
        Director* director = Director::getInstance();
        director->reset();
        view = createRef<CountingView>();
        view->setFrameSize(1024, 768);
        director->setOpenGLView(view);
        // The scale factor is set before any sprite is created, so every texture and label is made
        // at this factor.
        director->setContentScaleFactor(2.0f);
        const std::string plate = dir.str() + "plate.png", head = dir.str() + "head.png",
                          card = dir.str() + "card.png", digits = dir.str() + "digits.png";
        // Only PNG headers are written, which gives the fake backend each image's size without
        // pixel data.
        testing_support::FakeGraphicsBackend::writePngHeader(plate, 1400, 180);
        testing_support::FakeGraphicsBackend::writePngHeader(head, 200, 180);
        testing_support::FakeGraphicsBackend::writePngHeader(card, 200, 180);
        testing_support::FakeGraphicsBackend::writePngHeader(digits, 180, 22);

        Scene* scene = Scene::create();
        Node* container = Node::create();
        container->setScale(0.75f);
        scene->addChild(container);
        for (int row = 0; row < 40; ++row) {
            Sprite* p = Sprite::create(plate);
            // Rows sit 130 units apart going down, so row 39 lies at 5600 - 39 × 130 = 530.
            p->setPosition(700, 5600 - row * 130);
            container->addChild(p);
            Sprite* h = Sprite::create(head);
            h->setPosition(80, 5600 - row * 130);
            LabelAtlas* number = LabelAtlas::create(std::to_string((row + 1) * 10), digits, 9, 11, '0');
            number->setScale(1.5f);
            h->addChild(number);
            container->addChild(h);
        }
        for (int i = 0; i < 300; ++i) {
            Sprite* c = Sprite::create(card);
            // Cards fill 12 columns per row, so 300 cards take 25 rows; card 299 lands at (1300,
            // 5600 - 24 × 130 = 2480).
            c->setPosition(200 + (i % 12) * 100, 5600 - (i / 12) * 130);
            Label* label = Label::createWithSystemFont(std::to_string(i), "Helvetica", 12);
            c->addChild(label);
            container->addChild(c, i);
            auto* listener = EventListenerTouchOneByOne::create();
            // The listener claims a touch only when the point, converted into the parent's space,
            // falls inside that card's bounding box.
            listener->onTouchBegan = [c](Touch* t, Event*) {
                return c->getBoundingBox().containsPoint(
                    c->getParent()->convertToNodeSpace(t->getLocation()));
            };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, c);
        }
        director->runWithScene(scene);
        // One frame is drawn here, and CountingRenderer::quads counts it too.
        director->mainLoop(1.0f / 60);
    }
    // The director is reset before dir and backend are destroyed, so the scene is torn down while
    // its files and backend still exist.
    ~Field() { Director::getInstance()->reset(); }
};

void BM_FieldFrame(benchmark::State& state) {
    Field field;
    Director* director = Director::getInstance();
    for (auto _ : state) {
        // Marks the frame for redraw on every iteration, so each mainLoop call is measured as a
        // drawn frame.
        director->setNeedsRedraw();
        director->mainLoop(1.0f / 60);
    }
    // Adds one to iterations for the constructor's frame, e.g. 1,200 quads over 3 iterations and 1
    // setup frame gives 300.
    state.counters["quads_per_frame"] =
        benchmark::Counter(static_cast<double>(field.view->renderer.quads) / (state.iterations() + 1));
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMicrosecond);

void BM_FieldTouch(benchmark::State& state) {
    Field field;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (auto _ : state) {
        // Each iteration is one began/ended pair at the same point, and every card's listener
        // tests that point.
        dispatcher->dispatchTouch(EventDispatcher::TouchPhase::BEGAN, 0, Vec2(500, 300));
        dispatcher->dispatchTouch(EventDispatcher::TouchPhase::ENDED, 0, Vec2(500, 300));
    }
}
BENCHMARK(BM_FieldTouch)->Unit(benchmark::kMicrosecond);

void BM_IdleCheck(benchmark::State& state) {
    Field field;
    Director* director = Director::getInstance();
    bool needs = false;
    // DoNotOptimize keeps the call in the loop. The value kept is the answer from the last
    // iteration, reported below.
    for (auto _ : state)
        benchmark::DoNotOptimize(needs = director->needsRedraw());
    state.counters["needs_redraw"] = needs ? 1 : 0;
}
BENCHMARK(BM_IdleCheck);

// A running scene on the counting renderer, and the picture of a card.
struct Stage {
    testing_support::TempDir dir;
    testing_support::FakeGraphicsBackend backend;
    // Relies on dir being declared above it, because members initialise in declaration order.
    std::string card = dir.str() + "card.png";
    Scene* scene = nullptr;

    Stage() {
        Director* director = Director::getInstance();
        director->reset();
        auto* view = createRef<CountingView>();
        view->setFrameSize(1024, 768);
        director->setOpenGLView(view);
        director->setContentScaleFactor(2.0f);
        testing_support::FakeGraphicsBackend::writePngHeader(card, 200, 180);
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop(1.0f / 60);
    }
    ~Stage() { Director::getInstance()->reset(); }

    // N cards under a new node of the scene, drawn once.
    Node* open(int n) {
        Director* director = Director::getInstance();
        Node* container = Node::create();
        scene->addChild(container);
        for (int i = 0; i < n; ++i) {
            Sprite* c = Sprite::create(card);
            c->setPosition(static_cast<float>(200 + (i % 12) * 100),
                           static_cast<float>(5600 - (i / 12) * 130));
            // Gives 50 distinct z-orders, each shared by n/50 cards: 7919 mod 50 is 19, so i = 0,
            // 1, 2, 3 get 0, 19, 38, 7.
            container->addChild(c, (i * 7919) % 50);
            auto* listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [c](Touch* t, Event*) {
                return c->getBoundingBox().containsPoint(
                    c->getParent()->convertToNodeSpace(t->getLocation()));
            };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, c);
        }
        // Forcing a frame here makes each open include the first draw of the new cards.
        director->setNeedsRedraw();
        director->mainLoop(1.0f / 60);
        return container;
    }

    static void close(Node* container) {
        container->removeFromParent();
        // Clearing the autorelease pool inside close counts the release of pending objects in
        // whichever benchmark times close.
        AutoreleasePool::getInstance()->clear();
    }
};

// Microseconds a card, from the time spent in the measured part.
void perCard(benchmark::State& state, int n, std::chrono::steady_clock::duration spent) {
    // Divides the total by every card opened or closed, e.g. 30,000 µs over 3 iterations of 1,000
    // cards gives 10 µs.
    state.counters["us_per_card"] = std::chrono::duration<double, std::micro>(spent).count() /
                                    (static_cast<double>(n) * state.iterations());
}

void BM_OpenCards(benchmark::State& state) {
    Stage stage;
    const int n = static_cast<int>(state.range(0));
    // spent is kept by hand because the per-card counter needs the measured span alone, apart from
    // the framework's own timing.
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Node* container = stage.open(n);
        spent += std::chrono::steady_clock::now() - start;
        // close runs untimed but on every iteration, so each open starts from the same empty
        // scene.
        state.PauseTiming();
        Stage::close(container);
        state.ResumeTiming();
    }
    perCard(state, n, spent);
}
BENCHMARK(BM_OpenCards)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseCards(benchmark::State& state) {
    Stage stage;
    const int n = static_cast<int>(state.range(0));
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        // open is excluded here, so only the removal and pool clearing add to spent.
        Node* container = stage.open(n);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Stage::close(container);
        spent += std::chrono::steady_clock::now() - start;
    }
    perCard(state, n, spent);
}
BENCHMARK(BM_CloseCards)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
