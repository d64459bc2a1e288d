#include "EngineTestFixture.h"
#include "engine/ActionInterval.h"
#include "engine/ActionManager.h"
#include "engine/EventListener.h"
#include "engine/GLView.h"
#include "engine/LayerColor.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/TransitionScene.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using Phase = EventDispatcher::TouchPhase;

namespace {

// Counts live instances and logs its lifecycle.
class Tracked : public Node {
  public:
    static inline int alive = 0;
    static inline std::vector<std::string> events;
    static Tracked* create(const std::string& name) {
        auto* node = createRef<Tracked>();
        node->setName(name);
        return node;
    }
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
    void onEnter() override {
        Node::onEnter();
        events.push_back(getName() + " enter");
    }
    void onExit() override {
        Node::onExit();
        events.push_back(getName() + " exit");
    }
};

// A scene holding a full-size layer whose listener claims every touch and counts it.
Scene* touchableScene(const std::string& name, int& touches) {
    Scene* s = Scene::create();
    Tracked* layer = Tracked::create(name);
    layer->setContentSize(Size(1024, 768));
    s->addChild(layer);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [&touches](Touch*, Event*) {
        ++touches;
        return true;
    };
    layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
    return s;
}

} // namespace

class DirectorTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Tracked::alive = 0;
        Tracked::events.clear();
    }
};

TEST_F(DirectorTest, ReplaceSceneSwapsAtTheNextFrameAndFreesTheOldScene) {
    int oldTouches = 0, newTouches = 0;
    director->replaceScene(touchableScene("old", oldTouches));
    step(1);
    Scene* old = director->getRunningScene();
    // The old scene's node runs an endless action and a scheduled callback: both must go with it.
    old->getChildren().at(0)->runAction(RepeatForever::create(RotateBy::create(1.0f, 90)));
    old->getChildren().at(0)->schedule([](float) {}, "tick");
    tap(Vec2(500, 300));
    EXPECT_EQ(oldTouches, 1);

    director->replaceScene(touchableScene("new", newTouches));
    EXPECT_EQ(director->getRunningScene(), old) << "the swap waits for the frame";
    step(1);
    EXPECT_NE(director->getRunningScene(), old);
    EXPECT_EQ(Tracked::events, (std::vector<std::string>{"old enter", "old exit", "new enter"}));
    EXPECT_EQ(Tracked::alive, 1) << "the old scene and its layer are freed";
    tap(Vec2(500, 300));
    EXPECT_EQ(oldTouches, 1);
    EXPECT_EQ(newTouches, 1);
}

TEST_F(DirectorTest, ANodeLeftWithoutCleanupIsNotKeptAliveByItsActions) {
    Tracked* spinner = Tracked::create("spinner");
    scene->addChild(spinner);
    spinner->runAction(RepeatForever::create(RotateBy::create(0.2f, 45)));
    step(2);
    spinner->removeFromParentAndCleanup(false);
    step(1);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(director->getActionManager()->hasRunningActions());
}

TEST_F(DirectorTest, SlideTransitionTakesHalfASecondAndBlocksTouchesToBothScenes) {
    int oldTouches = 0, newTouches = 0;
    director->replaceScene(touchableScene("old", oldTouches));
    step(1);
    Tracked::events.clear();
    Scene* next = touchableScene("new", newTouches);
    director->replaceScene(TransitionSlideInB::create(0.5f, next));
    step(1);
    EXPECT_TRUE(director->isInTransition());
    EXPECT_EQ(Tracked::events, (std::vector<std::string>{"new enter"}));
    // The new scene starts below the window and rises.
    step(14);
    EXPECT_LT(next->getPositionY(), 0.0f);
    EXPECT_GT(next->getPositionY(), -768.0f);
    tap(Vec2(500, 300));
    touch(Phase::BEGAN, Vec2(500, 300), 3);
    EXPECT_EQ(oldTouches + newTouches, 0);

    step(16); // 0.5 s of slide plus the frame that swaps
    EXPECT_FALSE(director->isInTransition());
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_EQ(next->getPosition(), Vec2::ZERO);
    EXPECT_EQ(Tracked::events, (std::vector<std::string>{"new enter", "old exit"}));
    EXPECT_EQ(Tracked::alive, 1);
    touch(Phase::ENDED, Vec2(500, 300), 3); // a touch begun during the slide is not delivered
    EXPECT_EQ(newTouches, 0);
    tap(Vec2(500, 300));
    EXPECT_EQ(newTouches, 1);
    EXPECT_EQ(oldTouches, 0);
}

TEST_F(DirectorTest, ASceneAskedForDuringASlideFollowsIt) {
    Scene* sliding = Scene::create();
    sliding->addChild(Tracked::create("sliding"));
    director->replaceScene(TransitionSlideInT::create(0.5f, sliding));
    step(5);
    Scene* later = Scene::create();
    later->addChild(Tracked::create("later"));
    director->replaceScene(later);
    step(26); // to the end of the slide and the swap to the sliding scene
    EXPECT_EQ(director->getRunningScene(), sliding);
    step(1);
    EXPECT_EQ(director->getRunningScene(), later);
    EXPECT_EQ(Tracked::events, (std::vector<std::string>{"sliding enter", "sliding exit", "later enter"}));
    EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(DirectorTest, SlideInFromTheTopStartsAboveTheWindow) {
    Scene* next = Scene::create();
    director->replaceScene(TransitionSlideInT::create(0.5f, next));
    step(2);
    EXPECT_GT(next->getPositionY(), 0.0f);
    EXPECT_LT(next->getPositionY(), 768.0f);
    step(40);
    EXPECT_EQ(director->getRunningScene(), next);
}

// In a window taller than the design a slide starts below all that the window shows.
TEST_F(DirectorTest, SlideInFromTheBottomStartsBelowATallWindow) {
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXPAND);
    view->setFrameSize(1000, 1500);
    const float h = director->getVisibleSize().height;
    ASSERT_GT(h, 1500.0f);
    Scene* next = Scene::create();
    director->replaceScene(TransitionSlideInB::create(0.5f, next));
    step(2);
    EXPECT_LT(next->getPositionY(), -768.0f);
    EXPECT_GT(next->getPositionY(), -h);
    step(40);
    EXPECT_EQ(director->getRunningScene(), next);
}

TEST_F(DirectorTest, AnIdleSceneNeedsNoRedraw) {
    Sprite* sprite = Sprite::create(image("r_play.png", 64, 64));
    scene->addChild(sprite);
    step(1);
    EXPECT_FALSE(director->needsRedraw());
    const int drawn = view->renderer.frames;

    // Input, actions, scheduled callbacks, posted functions and a resize each ask for frames.
    tap(Vec2(1, 1));
    EXPECT_TRUE(director->needsRedraw());
    step(1);
    EXPECT_FALSE(director->needsRedraw());

    sprite->runAction(MoveTo::create(0.1f, Vec2(100, 100)));
    EXPECT_TRUE(director->needsRedraw());
    step(6);
    EXPECT_FALSE(director->needsRedraw()) << "the action ended in the last frame drawn";

    sprite->scheduleOnce([](float) {}, 0.05f, "later");
    EXPECT_TRUE(director->needsRedraw());
    step(3);
    EXPECT_FALSE(director->needsRedraw());

    director->getScheduler()->performFunctionInCocosThread([] {});
    EXPECT_TRUE(director->needsRedraw());
    step(1);
    view->setFrameSize(800, 600);
    EXPECT_TRUE(director->needsRedraw());
    step(1);

    director->stopAnimation();
    sprite->runAction(MoveTo::create(0.1f, Vec2(0, 0)));
    EXPECT_FALSE(director->needsRedraw());
    step(3);
    EXPECT_EQ(view->renderer.frames, drawn + 12);
    EXPECT_EQ(sprite->getPosition(), Vec2(100, 100)) << "nothing runs while animation is stopped";
    director->startAnimation();
    EXPECT_TRUE(director->needsRedraw());
}

// Work paced by the clock: a callback that follows the frames keeps none coming by itself; a frame
// asked for at a time is due from then on, and the frame that answers it clears the request.
TEST_F(DirectorTest, CallbacksFollowingFramesAndFramesAskedForAtATimeLetTheWindowSleepInBetween) {
    step(1);
    ASSERT_FALSE(director->needsRedraw());
    int calls = 0;
    director->getScheduler()->scheduleFollowingFrames([&calls](float) { ++calls; }, this, "follow");
    EXPECT_FALSE(director->needsRedraw());
    step(3);
    EXPECT_EQ(calls, 3) << "it runs in every frame that runs";
    EXPECT_FALSE(director->needsRedraw());

    const auto now = std::chrono::steady_clock::now();
    director->requestFrameAt(now + std::chrono::hours(1));
    EXPECT_FALSE(director->needsRedraw()) << "not yet due";
    EXPECT_EQ(director->getRequestedFrameTime(), now + std::chrono::hours(1));
    director->requestFrameAt(now - std::chrono::milliseconds(1));
    EXPECT_EQ(director->getRequestedFrameTime(), now - std::chrono::milliseconds(1)) << "the earliest counts";
    EXPECT_TRUE(director->needsRedraw());
    step(1);
    EXPECT_FALSE(director->needsRedraw());
    EXPECT_EQ(director->getRequestedFrameTime(), std::nullopt);

    // The same key scheduled again as a timer of its own starts over as one: it keeps frames coming.
    director->getScheduler()->schedule([](float) {}, this, 0.0f, 0, 1.0f, false, "follow");
    EXPECT_TRUE(director->needsRedraw());

    director->getScheduler()->unschedule("follow", this);
    director->requestFrameAt(now + std::chrono::hours(1));
    director->reset();
    EXPECT_EQ(director->getRequestedFrameTime(), std::nullopt);
}

// Frames are counted in 64 bits: at 60 a second, 32 would run out after 2.3 years.
TEST_F(DirectorTest, TheFrameCountGoesOnPastThirtyTwoBits) {
    director->setTotalFramesForTest(0xFFFFFFFFull - 1);
    step(3);
    EXPECT_EQ(director->getTotalFrames(), 0xFFFFFFFFull + 2);
}

TEST_F(DirectorTest, RenderTextureDrawsANodeAndSavesItAsPngDuringTheNextFrame) {
    RenderTexture* thumbnail = RenderTexture::create(285, 285);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->getTexture()->getPixelsWide(), 570);
    EXPECT_EQ(thumbnail->getTexture()->getPixelsHigh(), 570);
    EXPECT_EQ(thumbnail->getSprite()->getContentSize(), Size(285, 285));

    LayerColor* content = LayerColor::create(Color4B(255, 255, 255, 255), 100, 100);
    content->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    content->setPosition(10, 20);
    content->setScale(0.5f);
    // The scene's own scissor must not leak into the texture.
    view->setScissorInPoints(0, 0, 50, 50);
    view->renderer.clear();
    thumbnail->begin();
    content->visit();
    thumbnail->end();
    EXPECT_TRUE(view->isScissorEnabled()) << "the scene's scissor state comes back";
    const auto& ops = view->renderer.ops;
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, testing_support::RecordingRenderer::Kind::BEGIN_TARGET);
    EXPECT_EQ(ops[0].texture, thumbnail->getTexture());
    EXPECT_EQ(ops[0].color, Color4B(0, 0, 0, 0));
    EXPECT_EQ(ops[1].kind, testing_support::RecordingRenderer::Kind::QUAD);
    // Drawn with its own position and scale only.
    EXPECT_EQ(ops[1].corners[0], Vec2(10, 20));
    EXPECT_EQ(ops[1].corners[2], Vec2(60, 70));
    EXPECT_EQ(ops[2].kind, testing_support::RecordingRenderer::Kind::END_TARGET);
    view->disableScissor();

    // Its sprite is a plain sprite of the texture, anchored at its centre, drawn into another.
    RenderTexture* field = RenderTexture::create(1024, 768, Texture2D::PixelFormat::RGB888);
    Sprite* picture = field->getSprite();
    picture->setPosition(142.5f, 142.5f);
    picture->setScale(285.0f / 768);
    view->renderer.clear();
    thumbnail->begin();
    picture->visit();
    thumbnail->end();
    ASSERT_EQ(view->renderer.ops.size(), 3u);
    EXPECT_EQ(view->renderer.ops[1].texture, field->getTexture());
    EXPECT_EQ(view->renderer.ops[1].rect, Rect(0, 0, 2048, 1536));
    const Vec2 middle = view->renderer.ops[1].corners[0].getMidpoint(view->renderer.ops[1].corners[2]);
    EXPECT_NEAR(middle.x, 142.5f, 1e-3);
    EXPECT_NEAR(middle.y, 142.5f, 1e-3);

    std::string reported;
    int calls = 0;
    ASSERT_TRUE(thumbnail->saveToFile("savedatas/1.png", Image::Format::PNG, true,
                                      [&](RenderTexture* rt, const std::string& path) {
                                          EXPECT_EQ(rt, thumbnail);
                                          reported = path;
                                          ++calls;
                                      }));
    std::filesystem::create_directories(dir.path() / "savedatas");
    EXPECT_TRUE(backend.saved.empty()) << "written during the next frame";
    step(1);
    ASSERT_EQ(backend.saved.size(), 1u);
    EXPECT_EQ(backend.saved[0].path, dir.str() + "savedatas/1.png");
    EXPECT_EQ(backend.saved[0].width, 570);
    EXPECT_EQ(backend.saved[0].height, 570);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, dir.str() + "savedatas/1.png");
    EXPECT_TRUE(std::filesystem::exists(reported));
    step(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(DirectorTest, AnOpaqueRenderTextureStartsBlackAndSavesWithoutAlpha) {
    RenderTexture* field = RenderTexture::create(10, 10, Texture2D::PixelFormat::RGB888);
    ASSERT_NE(field, nullptr);
    field->begin();
    field->end();
    EXPECT_EQ(view->renderer.lastTargetClear, Color4B(0, 0, 0, 255));
    RenderTexture* rgba = RenderTexture::create(10, 10);
    rgba->begin();
    rgba->end();
    ASSERT_TRUE(rgba->saveToFile("a.png", Image::Format::PNG, false, nullptr));
    EXPECT_FALSE(rgba->saveToFile("a.jpg", Image::Format::JPG, true, nullptr));
    step(1);
    ASSERT_EQ(backend.saved.size(), 1u);
    EXPECT_EQ(backend.saved[0].rgba.at(3), 255) << "isRGBA false drops the alpha";
}

TEST_F(DirectorTest, TheCallbackComesEvenWhenTheFileCannotBeWritten) {
    RenderTexture* rt = RenderTexture::create(10, 10);
    // A folder where the file should be.
    std::filesystem::create_directories(dir.path() / "blocked.png");
    bool called = false;
    rt->saveToFile("blocked.png", Image::Format::PNG, true,
                   [&](RenderTexture*, const std::string&) { called = true; });
    step(1);
    EXPECT_TRUE(called);
}

TEST_F(DirectorTest, ScheduledCallbacksRunEveryFrameUntilUnscheduled) {
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<float> dts;
    int once = 0;
    node->schedule([&](float dt) { dts.push_back(dt); }, "step");
    node->scheduleOnce([&](float) { ++once; }, 0.05f, "once");
    step(2);
    EXPECT_EQ(dts.size(), 2u);
    EXPECT_FLOAT_EQ(dts[0], kFrame);
    EXPECT_TRUE(node->isScheduled("step"));
    node->unschedule("step");
    step(3);
    EXPECT_EQ(dts.size(), 2u);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(node->isScheduled("once"));

    // A callback unscheduling itself and scheduling another: the new one starts next frame.
    int first = 0, second = 0;
    node->schedule(
        [&](float) {
            ++first;
            node->unschedule("first");
            node->schedule([&](float) { ++second; }, "second");
        },
        "first");
    step(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    step(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // A node removed with cleanup stops its callbacks.
    node->removeFromParent();
    step(1);
    EXPECT_EQ(second, 2);
}

// Scheduling once under a key already in use starts the key over: the new delay counts from the
// call and the callback runs once, however often the old one had run.
TEST_F(DirectorTest, SchedulingOnceOverAKeyInUseWaitsTheNewDelay) {
    struct Case {
        const char* name;
        std::function<void(Node*, int&)> before; // schedules "k" the first time
        int framesBefore;
    };
    const std::vector<Case> cases = {
        {"over a callback run every frame",
         [](Node* node, int& runs) { node->schedule([&runs](float) { ++runs; }, "k"); }, 3},
        {"over a pending once",
         [](Node* node, int& runs) { node->scheduleOnce([&runs](float) { ++runs; }, 0.05f, "k"); }, 2},
        {"over a longer once",
         [](Node* node, int& runs) { node->scheduleOnce([&runs](float) { ++runs; }, 5.0f, "k"); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        scene->addChild(node);
        int oldRuns = 0;
        int newRuns = 0;
        c.before(node, oldRuns);
        step(c.framesBefore);
        const int oldRunsBefore = oldRuns;
        node->scheduleOnce([&](float) { ++newRuns; }, 0.5f, "k");
        step(29); // 0.48 s
        EXPECT_EQ(newRuns, 0);
        step(2);
        EXPECT_EQ(newRuns, 1);
        step(60);
        EXPECT_EQ(newRuns, 1);
        EXPECT_EQ(oldRuns, oldRunsBefore);
        EXPECT_FALSE(node->isScheduled("k"));
        node->removeFromParent();
    }

    // Scheduled again from a callback of the same frame: waits for the next frame like a new one.
    Node* node = Node::create();
    scene->addChild(node);
    int runs = 0;
    node->schedule([&](float) { node->scheduleOnce([&](float) { ++runs; }, 0.0f, "later"); }, "first");
    node->schedule([&](float) {}, "later");
    step(1);
    EXPECT_EQ(runs, 0);
    node->unschedule("first");
    step(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(DirectorTest, ForegroundEventAfterAnimationRestarts) {
    std::vector<std::string> seen;
    dispatcher()->addCustomEventListener("KESTREL_EVENT_ENTER_FORGROUND", [&](EventCustom*) {
        seen.push_back(director->isAnimating() ? "animating" : "stopped");
    });
    director->stopAnimation();
    director->startAnimation();
    dispatcher()->dispatchCustomEvent("KESTREL_EVENT_ENTER_FORGROUND");
    EXPECT_EQ(seen, std::vector<std::string>{"animating"});
}

// The window for a screen: the largest of the design's shape that fits its usable area, between
// half the design and the design itself.
TEST(GLViewFit, LargestDesignShapeWithinTheUsableArea) {
    struct Case {
        Size usable;
        Size window;
    };
    const Case cases[] = {
        {Size(1920, 1050), Size(1024, 768)}, // room to spare: the design size, never larger
        {Size(1366, 740), Size(986, 740)},   // a 768-pixel laptop with a panel: the height decides
        {Size(800, 1280), Size(800, 600)},   // a portrait screen: the width decides
        {Size(1024, 768), Size(1024, 768)},  {Size(480, 320), Size(512, 384)}, // never below half
        {Size(0, 0), Size(1024, 768)},                                         // unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usable.width);
        EXPECT_EQ(GLView::fitWindowSize(Size(1024, 768), c.usable), c.window);
    }
}
