// The field scroll view on the real engine, headless: frames stepped by a fixed time step,
// touches injected through the engine's dispatch, clipping read back from the pixels.
#include "widgets/FieldScrollView.h"

#include "engine/ActionTween.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace engine;
using testing_support::FakePlatform;
using testing_support::Harness;

namespace {

// Counts each delegate callback so tests can check how many scroll and zoom reports a call
// produced. The fixture resets both counters after setup.
struct CountingDelegate : FieldScrollViewDelegate {
    void onFieldScrolled(FieldScrollView*) override { ++scrolled; }
    void onFieldZoomed(FieldScrollView*) override { ++zoomed; }
    int scrolled = 0;
    int zoomed = 0;
};

// A 400 by 300 view at (100, 100) onto 800 by 1000 of content, scrolled to the middle.
// Offsets allowed: x in [-400, 0], y in [-700, 0].
class ScrollViewTest : public ::testing::Test {
  protected:
    // The window size defaults to 1024 by 768, the size the mouse events in the fling test assume
    // when they flip y with 768 minus the design y.
    explicit ScrollViewTest(int windowWidth = 1024, int windowHeight = 768)
        : harness(windowWidth, windowHeight) {
        // At 160 dpi on a 1024-wide window, the drag threshold comes to 7 design points. This is
        // the first case of the threshold suite.
        platform.dpiValue = 160.0f;
        scene = Scene::create();
        view = FieldScrollView::create(Size(400, 300));
        view->setPosition(100, 100);
        view->delegate = &counts;
        view->setContentSize(Size(800, 1000));
        // A y of -350 is the middle of the allowed range [-700, 0], so the content can be dragged
        // either way.
        view->setOffset(Vec2(0, -350), false);
        view->minZoom = 0.5f;
        view->maxZoom = 1.0f;
        // With only the vertical axis scrolling, clamping and dragging below leave x alone unless
        // a test switches to both axes.
        view->setScrollAxis(ScrollAxis::Vertical);
        scene->addChild(view);
        harness.runScene(scene);
        // Assigning in place zeroes the counters while the view's delegate pointer still points at
        // the same object. Without this, the reports from the setOffset above and from starting
        // the scene would count against every test.
        counts = CountingDelegate();
    }

    // Members are built in declaration order, so the fake platform exists before the harness is
    // constructed.
    FakePlatform platform;
    Harness harness;
    Scene* scene = nullptr;
    FieldScrollView* view = nullptr;
    CountingDelegate counts;
};

// --- offsets ---------------------------------------------------------------------------------------

TEST_F(ScrollViewTest, OffsetBoundsFollowContentAndZoom) {
    // Minimum offset is the view size minus the content size: 400 - 800 = -400 and 300 - 1000 =
    // -700.
    EXPECT_EQ(view->minOffset(), Vec2(-400, -700));
    EXPECT_EQ(view->maxOffset(), Vec2(0, 0));
    view->setZoom(0.5f);
    // At zoom 0.5 the content is 400 by 500, so min x = 400 - 400 = 0 and min y = 300 - 500 =
    // -200.
    EXPECT_EQ(view->minOffset(), Vec2(0, -200));
}

// On the vertical axis only y is clamped to [-700, 0]. An x of -1000 is kept even though it lies
// outside [-400, 0].
TEST_F(ScrollViewTest, SetOffsetClampsYOnlyAndReports) {
    struct Case {
        Vec2 asked;
        Vec2 placed;
    };
    // The first case clamps y 500 down to 0 and the second clamps -5000 up to -700. The third is
    // already inside and is placed as asked.
    const Case cases[] = {
        {{-1000, 500}, {-1000, 0}},
        {{50, -5000}, {50, -700}},
        {{-10, -20}, {-10, -20}},
    };
    for (const Case& c : cases) {
        const int before = counts.scrolled;
        view->setOffset(c.asked, false);
        EXPECT_EQ(view->getOffset(), c.placed);
        // Every call reports exactly once, whether or not it was clamped.
        EXPECT_EQ(counts.scrolled, before + 1);
    }
}

// An animated setOffset takes 0.3 s in all. animateOffset(target, d) takes 2d, so an argument of
// 0.5 runs for 1.0 s.
TEST_F(ScrollViewTest, AnimatedOffsetsLastTwiceTheirDurationAndEaseOut) {
    struct Case {
        bool viaSetOffset;
        float seconds;
    };
    for (const Case c : {Case{true, 0.3f}, Case{false, 1.0f}}) {
        // Each case starts from the same place, 300 below the target.
        view->setOffset(Vec2(0, -350), false);
        const Vec2 target(0, -50);
        if (c.viaSetOffset)
            view->setOffset(target, true);
        else
            view->animateOffset(target, c.seconds / 2);
        harness.advance(c.seconds / 2);
        // Exponential ease-out: far more than half-way at half the time, not there yet.
        const float progress = (view->getOffset().y + 350.0f) / 300.0f;
        EXPECT_GT(progress, 0.9f);
        EXPECT_LT(progress, 1.0f);
        // This brings the clock to two frames short of the end, where the offset must not yet have
        // arrived. Three more frames then pass the end.
        harness.advance(c.seconds / 2 - 2 * Harness::kFrame);
        EXPECT_NE(view->getOffset(), target);
        harness.step(3);
        EXPECT_EQ(view->getOffset(), target);
        // Finished: the per-frame reports stop.
        const int reports = counts.scrolled;
        // Five idle frames must add no reports once the animation has ended.
        harness.step(5);
        EXPECT_EQ(counts.scrolled, reports);
    }
}

// Starting a new animation while one runs reports once at once, before any frame is stepped.
TEST_F(ScrollViewTest, SecondAnimationStopsTheFirstWithOneReport) {
    view->animateOffset(Vec2(0, 0), 0.5f);
    harness.step(10);
    const int reports = counts.scrolled;
    view->animateOffset(Vec2(0, -700), 0.5f);
    EXPECT_EQ(counts.scrolled, reports + 1);
    // 1.05 s is just past the second animation's 2 × 0.5 = 1.0 s.
    harness.advance(1.05f);
    EXPECT_EQ(view->getOffset(), Vec2(0, -700));
}

// --- zoom ------------------------------------------------------------------------------------------

// Quick turns of a wheel add up: each smooth move starts from where the one under way is headed;
// the end stays within the bounds and the other axis does not move.
TEST_F(ScrollViewTest, SmoothScrollsAddUpAndStayWithinBounds) {
    // An x of -30 lets the test confirm the smooth scroll leaves the other axis where it was.
    view->setOffset(Vec2(-30, -350), false);
    view->scrollBySmoothly(Vec2(0, 100), 0.08f);
    harness.step();
    EXPECT_TRUE(view->isAnimatingOffset());
    // After one frame the first move is partway between -350 and its target of -250.
    const float partWay = view->getOffset().y;
    EXPECT_GT(partWay, -350.0f);
    EXPECT_LT(partWay, -250.0f);
    // This move starts from -250, where the first one is headed, not from partWay. That gives a
    // final -150.
    view->scrollBySmoothly(Vec2(0, 100), 0.08f);
    harness.advance(0.3f);
    EXPECT_FALSE(view->isAnimatingOffset());
    EXPECT_FLOAT_EQ(view->getOffset().y, -150.0f);
    EXPECT_FLOAT_EQ(view->getOffset().x, -30.0f);
    // A step of 1000 would reach 850, so it is clamped to the maximum of 0.
    view->scrollBySmoothly(Vec2(0, 1000), 0.08f);
    harness.advance(0.3f);
    EXPECT_FLOAT_EQ(view->getOffset().y, 0.0f);
    EXPECT_FLOAT_EQ(view->getOffset().x, -30.0f);
}

// Zooming at a point keeps the content under it in place along the scroll axis; across it the
// zoom is about the centre, as setZoom's.
TEST_F(ScrollViewTest, ZoomAtAPointKeepsItAlongTheScrollAxis) {
    // In world space. The view spans x 100..500 and y 100..400, so this point is 50 in from the
    // left and 100 up from the bottom.
    const Vec2 point(150, 200); // in the view's lower left
    const Vec2 content = view->container->convertToNodeSpace(point);
    // A second, unplaced view with the same offset and setZoom gives the x offset a zoom about the
    // centre would produce.
    FieldScrollView* centred = FieldScrollView::create(Size(400, 300));
    centred->setContentSize(Size(800, 1000));
    centred->setOffset(view->getOffset(), false);
    centred->minZoom = 0.5f;
    centred->setZoom(0.8f);
    view->setZoomAt(0.8f, point);
    EXPECT_FLOAT_EQ(view->getZoom(), 0.8f);
    // Along the scroll axis, the content point that was under the finger must still be there after
    // zooming.
    EXPECT_NEAR(view->container->convertToWorldSpace(content).y, point.y, 1e-3);
    EXPECT_FLOAT_EQ(view->getOffset().x, centred->getOffset().x);
    // A request below minZoom is clamped to 0.5.
    view->setZoomAt(0.1f, point);
    EXPECT_FLOAT_EQ(view->getZoom(), 0.5f);
}

// The zoom already starts at 1.0, so asking for 1.0 must produce neither report.
TEST_F(ScrollViewTest, ZoomToTheCurrentScaleReportsNothing) {
    view->setZoom(1.0f);
    EXPECT_EQ(counts.zoomed, 0);
    EXPECT_EQ(counts.scrolled, 0);
}

// 2.0 clamps to 1.0, which is the current zoom, yet the count below shows it still reported. Only
// a request equal to the current zoom is silent. Each zoom also reports a scroll, hence two of
// each.
TEST_F(ScrollViewTest, ZoomIsClampedToTheLimits) {
    view->setZoom(2.0f);
    EXPECT_FLOAT_EQ(view->getZoom(), 1.0f);
    view->setZoom(0.1f);
    EXPECT_FLOAT_EQ(view->getZoom(), 0.5f);
    EXPECT_EQ(counts.zoomed, 2);
    EXPECT_EQ(counts.scrolled, 2);
}

TEST_F(ScrollViewTest, ZoomKeepsTheViewCentreInPlaceHorizontally) {
    // The view's centre: (100 + 400/2, 100 + 300/2) = (300, 250).
    const Vec2 centre(300, 250); // world
    const Vec2 before = view->container->convertToNodeSpace(centre);
    view->setZoom(0.75f);
    const Vec2 after = view->container->convertToNodeSpace(centre);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    // At 0.75 the content is 750 high, so y may go down to 300 - 750 = -450. The centred offset
    // fits inside that, so y is kept too.
    EXPECT_NEAR(after.y, before.y, 1e-3); // y stays inside its bounds here
    EXPECT_EQ(counts.zoomed, 1);
}

TEST_F(ScrollViewTest, ATweenOnTheViewDrivesTheZoom) {
    // The tween drives the view's "zoom" key from 1.0 to 0.5 over 0.5 s. Halfway through it should
    // be near 0.75, then land exactly on 0.5 after the end.
    view->runAction(ActionTween::create(0.5f, "zoom", 1.0f, 0.5f));
    harness.advance(0.25f);
    EXPECT_NEAR(view->getZoom(), 0.75f, 0.02f);
    harness.advance(0.3f);
    EXPECT_FLOAT_EQ(view->getZoom(), 0.5f);
}

TEST_F(ScrollViewTest, ARunningAnimationDiesWithTheView) {
    // Holding a reference keeps the container alive after the view is gone, so its remaining
    // actions can be inspected.
    RefPtr<Layer> container(view->container);
    view->animateOffset(Vec2(0, 0), 0.5f);
    harness.step(2);
    view->removeFromParent();
    harness.step(1); // the view is gone; its container, kept here, must not call back into it
    EXPECT_EQ(container->getNumberOfRunningActions(), 0u);
}

// --- one-finger drag -------------------------------------------------------------------------------

struct ThresholdCase {
    // Window width in pixels; the harness height is three quarters of it.
    int windowWidth;
    float dpi;
    float thresholdPoints; // 7/160 inch in design points on that display
};

// Builds its own harness per case, because the window size and dpi differ from the fixture's.
class ScrollThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ScrollThresholdTest, ShortDragMovesNothingAndTheFirstAcceptedMoveDoesNotShift) {
    const ThresholdCase c = GetParam();
    FakePlatform platform;
    platform.dpiValue = c.dpi;
    // 1024 gives 768 and 2048 gives 1536, keeping the 4:3 shape.
    Harness harness(c.windowWidth, c.windowWidth * 3 / 4);
    Scene* scene = Scene::create();
    FieldScrollView* view = FieldScrollView::create(Size(400, 300));
    view->setPosition(100, 100);
    view->setContentSize(Size(800, 1000));
    view->setOffset(Vec2(0, -350), false);
    view->setScrollAxis(ScrollAxis::Vertical);
    scene->addChild(view);
    harness.runScene(scene);

    const Vec2 press(300, 200);
    harness.touchBegan(press);
    // 95 % of the threshold is not yet a drag, so nothing moves.
    harness.touchMoved(press + Vec2(0, c.thresholdPoints * 0.95f));
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(view->getOffset(), Vec2(0, -350));
    // Still measured from the press point: just over the threshold from there is accepted.
    harness.touchMoved(press + Vec2(0, c.thresholdPoints * 1.05f));
    EXPECT_TRUE(view->isTouchMoved());
    // Crossing the threshold starts the drag without a jump. The distance already travelled is not
    // applied.
    EXPECT_EQ(view->getOffset(), Vec2(0, -350));
    harness.touchMoved(press + Vec2(0, c.thresholdPoints * 1.05f + 20));
    // 20 further up moves the content up by 20: -350 + 20 = -330.
    EXPECT_FLOAT_EQ(view->getOffset().y, -330.0f);
    EXPECT_EQ(view->getOffset().x, 0.0f);
    harness.touchEnded(press + Vec2(0, c.thresholdPoints * 1.05f + 20));
}

// 7/160 inch is 7 pixels at 160 dpi and 14 at 320. On a 1024 window that is 7 and 14 points. On a
// 2048 window each point is 2 pixels, so 7 pixels is 3.5 points.
INSTANTIATE_TEST_SUITE_P(Displays, ScrollThresholdTest,
                         ::testing::Values(ThresholdCase{1024, 160, 7.0f}, ThresholdCase{1024, 320, 14.0f},
                                           ThresholdCase{2048, 160, 3.5f}));

// Starting at y = -20, the 10-point move passes the 7-point threshold without a shift. The next
// 100 up would reach 80, so it stops at 0, and the 40 across is ignored.
TEST_F(ScrollViewTest, VerticalDragStopsAtTheBoundsAndNeverMovesX) {
    view->setOffset(Vec2(0, -20), false);
    harness.touchBegan(Vec2(300, 150));
    harness.touchMoved(Vec2(300, 160));
    harness.touchMoved(Vec2(340, 260)); // 100 up, 40 across
    EXPECT_EQ(view->getOffset(), Vec2(0, 0));
    harness.touchCancelled(Vec2(340, 260));
    // A cancelled touch must end the drag just as a lifted one does.
    EXPECT_FALSE(view->isDragging());
}

// Three 10-point moves one frame apart. The first only crosses the threshold; the last two are the
// accepted moves the velocity is taken from.
TEST_F(ScrollViewTest, FlingOfAVerticalDragPushesXByAHundredthThenStops) {
    harness.touchBegan(Vec2(300, 150));
    harness.step(1);
    harness.touchMoved(Vec2(300, 160));
    harness.step(1);
    harness.touchMoved(Vec2(300, 170));
    harness.step(1);
    harness.touchMoved(Vec2(300, 180));
    harness.step(1);
    const float y = view->getOffset().y;
    harness.touchEnded(Vec2(300, 180));
    // The last two accepted moves went 20 together: half of it, pushed 0.01 away from zero.
    EXPECT_FLOAT_EQ(view->getInertiaVelocity().x, -0.01f);
    EXPECT_FLOAT_EQ(view->getInertiaVelocity().y, 10.01f);
    harness.step(1);
    // Each frame applies the velocity times 0.96: -0.01 × 0.96 = -0.0096 in x, and 10.01 × 0.96 in
    // y.
    EXPECT_FLOAT_EQ(view->getOffset().x, -0.0096f);
    EXPECT_FLOAT_EQ(view->getOffset().y, y + 10.01f * 0.96f);
    harness.step(1);
    // By the next frame the tiny x velocity is gone and x stays where it was.
    EXPECT_EQ(view->getInertiaVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(view->getOffset().x, -0.0096f);
    // Friction brings it to rest.
    const int reports = counts.scrolled;
    harness.advance(5.0f);
    EXPECT_EQ(view->getInertiaVelocity(), Vec2(0, 0));
    // The offset must have moved and reported during the slowdown.
    EXPECT_GT(counts.scrolled, reports);
    const Vec2 rest = view->getOffset();
    harness.step(5);
    EXPECT_EQ(view->getOffset(), rest);
}

// The same hand movement, reported by mice of different rates through the window's event queue:
// 60 points upward over six frames, then the button goes up.
TEST_F(ScrollViewTest, FlingDoesNotDependOnHowOftenTheMouseReports) {
    // Fails the test at once if SDL's queue refuses the event.
    const auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };
    // SDL's window y runs down from the top while design y runs up. The fixture's 768-high window
    // turns design y into 768 - y, rounded.
    const auto button = [](Uint32 type, float designY) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 300;
        e.button.y = static_cast<Sint32>(std::lround(768 - designY));
        return e;
    };
    // Motion with the left button held, as during a mouse drag.
    const auto motion = [](float designY) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = 300;
        e.motion.y = static_cast<Sint32>(std::lround(768 - designY));
        return e;
    };
    // Queued events are dispatched by pollEvents, then one frame is stepped. The events pushed
    // before a frame all arrive in that frame.
    const auto frame = [this] {
        harness.view()->pollEvents();
        harness.step(1);
    };

    std::vector<float> flings;
    // Every rate ends frame f at 150 + 10(f + 1). For example, at 2 a frame, frame 0 sends 155
    // then 160. The same hand path is only sampled more or less finely.
    for (const int perFrame : {1, 2, 16}) {
        SCOPED_TRACE(perFrame);
        view->setOffset(Vec2(0, -350), false);
        // A settling frame so the reset offset is in place before the press.
        harness.step(1);
        push(button(SDL_MOUSEBUTTONDOWN, 150));
        frame();
        for (int f = 0; f < 6; ++f) {
            for (int i = 1; i <= perFrame; ++i)
                push(motion(150.0f + 10.0f * (static_cast<float>(f) + static_cast<float>(i) / perFrame)));
            frame();
        }
        // Released at 210, where the last motion of the sixth frame ended.
        push(button(SDL_MOUSEBUTTONUP, 210));
        frame();
        const float released = view->getOffset().y;
        harness.advance(5.0f);
        ASSERT_EQ(view->getInertiaVelocity(), Vec2(0, 0));
        // The fling is measured as the distance travelled after release until it has come to rest.
        flings.push_back(view->getOffset().y - released);
    }
    ASSERT_GT(flings[0], 50.0f) << "a fling that goes anywhere";
    // Both higher rates must travel within 5 % of the once-a-frame fling.
    EXPECT_NEAR(flings[1], flings[0], flings[0] * 0.05f);
    EXPECT_NEAR(flings[2], flings[0], flings[0] * 0.05f);
}

TEST_F(ScrollViewTest, APressStopsAFling) {
    // A 100-point upward drag ending in a release, which leaves the content moving.
    harness.drag(Vec2(300, 150), Vec2(300, 250), 5);
    harness.step(2);
    harness.touchBegan(Vec2(300, 200));
    harness.step(1);
    // Once the press has been handled, the offset must hold for the following ten frames.
    const Vec2 held = view->getOffset();
    harness.step(10);
    EXPECT_EQ(view->getOffset(), held);
    harness.touchEnded(Vec2(300, 200));
}

TEST_F(ScrollViewTest, HorizontalContentOutsideItsBoundsIsDraggedAtAThird) {
    // Both axes scroll here, so x takes part in the drag and its bounds apply.
    view->setScrollAxis(ScrollAxis::Both);
    view->setOffset(Vec2(100, -350), false); // x beyond its maximum 0
    harness.touchBegan(Vec2(300, 200));
    // The first 10 only crosses the threshold. The next 20 moves x by 20 × 0.35 = 7, to 107,
    // because x is already past its maximum.
    harness.touchMoved(Vec2(310, 200));
    harness.touchMoved(Vec2(330, 200));
    EXPECT_FLOAT_EQ(view->getOffset().x, 100.0f + 20.0f * 0.35f);
    harness.touchEnded(Vec2(330, 200));
    // Released outside: it settles back within 0.3 s.
    harness.advance(2.0f);
    EXPECT_EQ(view->getOffset().x, 0.0f);
}

// --- which touches are taken -----------------------------------------------------------------------

TEST_F(ScrollViewTest, TouchesOutsideTheViewOrHiddenAreRefused) {
    // One point just past each edge of the view (x 100..500, y 100..400): left, right, below and
    // above.
    for (const Vec2 p : {Vec2(50, 200), Vec2(550, 200), Vec2(300, 90), Vec2(300, 410)}) {
        harness.touchBegan(p);
        EXPECT_EQ(view->getTrackedTouchCount(), 0u) << p.x << ", " << p.y;
        harness.touchEnded(p);
    }
    // Hiding an ancestor is enough for the view to refuse new touches.
    scene->setVisible(false);
    harness.touchBegan(Vec2(300, 200));
    EXPECT_EQ(view->getTrackedTouchCount(), 0u);
    harness.touchEnded(Vec2(300, 200));
}

TEST_F(ScrollViewTest, ASecondFingerAfterTheDragStartedIsRefused) {
    harness.touchBegan(Vec2(300, 150), 1);
    harness.touchMoved(Vec2(300, 180), 1);
    ASSERT_TRUE(view->isTouchMoved());
    // Once one finger has started a drag, a new finger is not tracked.
    harness.touchBegan(Vec2(200, 200), 2);
    EXPECT_EQ(view->getTrackedTouchCount(), 1u);
    harness.touchEnded(Vec2(200, 200), 2);
    harness.touchEnded(Vec2(300, 180), 1);
}

TEST_F(ScrollViewTest, HiddenWhilePressedStillForgetsTheTouch) {
    harness.touchBegan(Vec2(300, 150));
    harness.touchMoved(Vec2(300, 180));
    // Hidden between press and release: the release must still clear the tracked touch and the
    // moved flag. Otherwise the next press, once shown again, would not be taken.
    view->setVisible(false);
    harness.touchEnded(Vec2(300, 180));
    EXPECT_EQ(view->getTrackedTouchCount(), 0u);
    EXPECT_FALSE(view->isTouchMoved());
    view->setVisible(true);
    harness.touchBegan(Vec2(300, 150));
    EXPECT_EQ(view->getTrackedTouchCount(), 1u);
    harness.touchEnded(Vec2(300, 150));
}

// --- two and more fingers --------------------------------------------------------------------------

TEST_F(ScrollViewTest, PinchZoomsAboutTheViewCentre) {
    const Vec2 centre(300, 250);
    const float contentX = view->container->convertToNodeSpace(centre).x;
    // The fingers start 120 apart, centred on the view, so a pinch rather than a drag begins.
    harness.touchBegan(centre - Vec2(60, 0), 1);
    harness.touchBegan(centre + Vec2(60, 0), 2);
    EXPECT_FALSE(view->isDragging());
    harness.touchMoved(centre - Vec2(45, 0), 1);
    harness.touchMoved(centre + Vec2(45, 0), 2);
    // The spread goes from 120 to 90: 90 / 120 = 0.75.
    EXPECT_NEAR(view->getZoom(), 0.75f, 1e-4);
    EXPECT_NEAR(view->container->convertToNodeSpace(centre).x, contentX, 1e-2);
    // A spread of 55 would give 55 / 120 ≈ 0.46, below the 0.5 minimum.
    harness.touchMoved(centre - Vec2(10, 0), 1);
    EXPECT_FLOAT_EQ(view->getZoom(), 0.5f); // clamped
    EXPECT_GE(counts.zoomed, 2);
    harness.touchEnded(centre - Vec2(10, 0), 1);
    harness.touchEnded(centre + Vec2(45, 0), 2);
    // After release the zoom stays at its clamped value rather than moving on.
    harness.advance(1.0f);
    EXPECT_FLOAT_EQ(view->getZoom(), 0.5f);
    EXPECT_EQ(view->getTrackedTouchCount(), 0u);
}

// With a starting spread of zero there is no scale to measure against, and the zoom stays at 1.
TEST_F(ScrollViewTest, TwoFingersPressedAtOnePointDoNotZoom) {
    harness.touchBegan(Vec2(300, 250), 1);
    harness.touchBegan(Vec2(300, 250), 2);
    harness.touchMoved(Vec2(350, 250), 2);
    EXPECT_FLOAT_EQ(view->getZoom(), 1.0f);
    harness.touchEnded(Vec2(300, 250), 1);
    harness.touchEnded(Vec2(350, 250), 2);
}

// Three fingers are tracked and a fourth is refused. With a third finger down, moving fingers
// neither zooms nor scrolls.
TEST_F(ScrollViewTest, AThirdFingerIsTrackedButIdleAndAFourthIsRefused) {
    harness.touchBegan(Vec2(250, 250), 1);
    harness.touchBegan(Vec2(350, 250), 2);
    harness.touchBegan(Vec2(300, 200), 3);
    EXPECT_EQ(view->getTrackedTouchCount(), 3u);
    harness.touchBegan(Vec2(300, 300), 4);
    EXPECT_EQ(view->getTrackedTouchCount(), 3u);
    const Vec2 offset = view->getOffset();
    harness.touchMoved(Vec2(200, 250), 1);
    harness.touchMoved(Vec2(300, 150), 3);
    EXPECT_FLOAT_EQ(view->getZoom(), 1.0f);
    EXPECT_EQ(view->getOffset(), offset);
    for (int id = 1; id <= 4; ++id)
        harness.touchEnded(Vec2(300, 250), id);
    EXPECT_EQ(view->getTrackedTouchCount(), 0u);
}

// --- children --------------------------------------------------------------------------------------

TEST_F(ScrollViewTest, ChildrenGoToTheContainerWhichStays) {
    // Children added to the view go to its container, and removal through the view takes them from
    // there. The content size is not touched by any of it.
    Node* a = Node::create();
    Node* b = Node::create();
    view->addChild(a);
    view->addChild(b, 3, "b");
    EXPECT_EQ(a->getParent(), view->container);
    EXPECT_EQ(view->container->getChildByName("b"), b);
    view->removeChild(a);
    EXPECT_EQ(view->container->getChildrenCount(), 1u);
    view->removeAllChildren();
    EXPECT_EQ(view->container->getChildrenCount(), 0u);
    // The container is kept, so that new content still shows and scrolls.
    EXPECT_EQ(view->container->getParent(), view);
    Node* c = Node::create();
    view->addChild(c);
    EXPECT_EQ(c->getParent(), view->container);
    EXPECT_EQ(view->getContentSize(), Size(800, 1000));
}

// --- clipping --------------------------------------------------------------------------------------

const Color4B kBlack{0, 0, 0, 255};
const Color4B kRed{255, 0, 0, 255};
const Color4B kGreen{0, 255, 0, 255};
const Color4B kBlue{0, 0, 255, 255};

// Each colour channel may differ by up to 3, and alpha is not compared.
bool near(const Color4B& a, const Color4B& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// Reads the screen pixel through the fixture's harness, so it only works inside a fixture test. It
// prints the colour seen when the check fails.
#define EXPECT_PIXEL(point, colour)                                                                          \
    do {                                                                                                     \
        const Color4B seen_ = harness.pixelAt(point);                                                        \
        EXPECT_TRUE(near(seen_, colour)) << "at (" << (point).x << ", " << (point).y << ") saw "             \
                                         << int(seen_.r) << "," << int(seen_.g) << "," << int(seen_.b);      \
    } while (0)

TEST_F(ScrollViewTest, ContentIsClippedToTheView) {
    // Offset (0, -350) puts the content's origin at world (100 + 0, 100 - 350) = (100, -250).
    view->addChild(LayerColor::create(kRed, 800, 1000)); // spans world x 100..900, y -250..750
    harness.step(1);
    EXPECT_PIXEL(Vec2(110, 110), kRed);
    EXPECT_PIXEL(Vec2(490, 390), kRed);
    // Red lies here, but it is right of the view's edge at 500, so it must be clipped. The next
    // two points are above and below the view.
    EXPECT_PIXEL(Vec2(510, 250), kBlack);
    EXPECT_PIXEL(Vec2(300, 410), kBlack);
    EXPECT_PIXEL(Vec2(300, 90), kBlack);
    // Clipping off: the content shows wherever it lies.
    view->setClipToView(false);
    harness.step(1);
    EXPECT_PIXEL(Vec2(510, 250), kRed);
}

TEST_F(ScrollViewTest, NestedViewClipsToTheIntersectionAndRestoresTheParentClip) {
    // 100 - 700 = -600 for the content origin's y.
    view->setOffset(Vec2(0, -700), false); // content origin at world (100, -600)
    FieldScrollView* inner = FieldScrollView::create(Size(200, 100));
    inner->setContentSize(Size(1000, 1000));
    inner->setPosition(300, 750); // world (400, 150): reaches 100 past the outer view's right edge
    inner->addChild(LayerColor::create(kGreen, 1000, 1000));
    // The inner view is 200 by 100, so it covers world x 400..600 and y 150..250, while the outer
    // view ends at x 500.
    view->addChild(inner);
    // Drawn after the inner view, inside the outer one, wider than both.
    auto* band = LayerColor::create(kBlue, 600, 30);
    // Content y 960 plus the origin's -600 puts the band at world y 360.
    band->setPosition(0, 960); // world y 360..390, x 100..700
    view->addChild(band);
    harness.step(1);
    EXPECT_PIXEL(Vec2(450, 200), kGreen);
    EXPECT_PIXEL(Vec2(550, 200), kBlack); // inside the inner view, outside the outer one
    EXPECT_PIXEL(Vec2(450, 280), kBlack); // above the inner view
    EXPECT_PIXEL(Vec2(200, 375), kBlue);  // the outer clip is back, not the inner one
    EXPECT_PIXEL(Vec2(550, 375), kBlack); // and it still clips
}

// The inner view covers world x 600..800, wholly right of the outer view's x 100..500. The
// intersection of the two clips is empty, so no green may appear even where the inner content
// lies.
TEST_F(ScrollViewTest, NestedViewEntirelyOutsideTheParentClipShowsNothing) {
    view->setOffset(Vec2(0, -700), false);
    FieldScrollView* inner = FieldScrollView::create(Size(200, 100));
    inner->setContentSize(Size(1000, 1000));
    inner->setPosition(500, 750); // world (600, 150): right of the outer view
    auto* content = LayerColor::create(kGreen, 1000, 1000);
    content->setPosition(-600, 0); // reaches back into the outer view
    inner->addChild(content);
    view->addChild(inner);
    auto* band = LayerColor::create(kBlue, 600, 30);
    band->setPosition(0, 960);
    view->addChild(band);
    harness.step(1);
    EXPECT_PIXEL(Vec2(300, 200), kBlack);
    EXPECT_PIXEL(Vec2(650, 200), kBlack);
    EXPECT_PIXEL(Vec2(200, 375), kBlue);
    EXPECT_PIXEL(Vec2(550, 375), kBlack);
}

// Visiting the view by itself into a texture draws it at its own position, (100, 100), rather than
// its on-screen place. The clip must follow where it is drawn.
TEST_F(ScrollViewTest, ClipsWhereItIsDrawnIntoARenderTexture) {
    // A thumbnail draws the view from its parent, which sits elsewhere on screen.
    auto* parent = Layer::create();
    parent->setPosition(300, 0);
    // The retain keeps the view alive between its removal and being added to the new parent.
    view->retain();
    view->removeFromParentAndCleanup(false);
    parent->addChild(view);
    view->release();
    scene->addChild(parent);
    view->setOffset(Vec2(-200, -350), false); // content reaches 100 left of the view
    view->addChild(LayerColor::create(kRed, 800, 1000));
    harness.step(1);

    RenderTexture* texture = RenderTexture::create(200, 200);
    ASSERT_NE(texture, nullptr);
    texture->beginWithClear(0, 0, 0, 1);
    view->visit();
    texture->end();
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(texture->readPixels(rgba));
    // Texture row 0 holds the top, so y is flipped. For example, pixel(150, 150) reads row (200 -
    // 150) × 2 - 1 = 99 and column 300, giving byte (99 × 400 + 300) × 4 = 159600.
    const auto pixel = [&](int x, int y) { // design point in the texture, 2 pixels a point
        const std::size_t i = (static_cast<std::size_t>((200 - y) * 2 - 1) * 400 + x * 2) * 4;
        return Color4B(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
    };
    EXPECT_TRUE(near(pixel(150, 150), kRed));
    // Left of the view's x 100 in the texture, and then below its y 100: both must stay black.
    EXPECT_TRUE(near(pixel(50, 150), kBlack));
    EXPECT_TRUE(near(pixel(150, 50), kBlack));
}

} // namespace
