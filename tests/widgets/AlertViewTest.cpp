// The alert on the real engine, headless: touches injected through the engine's dispatch over a
// scene whose full-screen layer counts every touch that gets past the alert.
#include "widgets/AlertView.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using testing_support::FakePlatform;
using testing_support::Harness;

namespace {

// Points in the design area: the window picture spans x 212..812, y 204..564; OK x 262..462 and
// Cancel x 562..762, both y 248..320.
const Vec2 kOnWindow(512, 520);
// The centre of the OK button, with Cancel 300 to the right at the same height.
const Vec2 kOnOk(362, 284);
const Vec2 kOnCancel(662, 284);
// Above and left of the window picture, so a touch here lands on the dimming background only.
const Vec2 kOutside(100, 700);

class AlertViewTest : public ::testing::Test {
  protected:
    // The counting layer is added before the alert, so the alert sits above it and must swallow
    // every touch for touchesBehind to stay 0.
    AlertViewTest() {
        scene = Scene::create();
        behind = Layer::create();
        scene->addChild(behind);
        auto* counter = EventListenerTouchOneByOne::create();
        counter->onTouchBegan = [this](Touch*, Event*) {
            ++touchesBehind;
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(counter,
                                                                                              behind);

        alert = AlertView::create("Delete the code you have chosen?");
        // Each callback records its name, or the name with a question mark if it was handed some
        // other alert, so a wrong sender shows up in heard.
        alert->okCallback = [this](AlertView* a) { heard.push_back(a == alert ? "ok" : "ok?"); };
        alert->cancelCallback = [this](AlertView* a) { heard.push_back(a == alert ? "cancel" : "cancel?"); };
        alert->outsideCallback = [this](AlertView* a) {
            heard.push_back(a == alert ? "outside" : "outside?");
        };
        scene->addChild(alert);
        harness.runScene(scene);
    }

    FakePlatform platform;
    Harness harness;
    Scene* scene = nullptr;
    Layer* behind = nullptr;
    AlertView* alert = nullptr;
    int touchesBehind = 0;
    std::vector<std::string> heard;
};

TEST_F(AlertViewTest, LaysItselfOutInTheDesignArea) {
    EXPECT_TRUE(alert->isCascadeOpacityEnabled());
    EXPECT_EQ(alert->background->getContentSize(), Size(1024, 768));
    EXPECT_EQ(alert->window->getPosition(), Vec2(512, 384));
    EXPECT_EQ(alert->okButton->getPosition(), Vec2(362, 284));
    EXPECT_EQ(alert->cancelButton->getPosition(), Vec2(662, 284));
    EXPECT_EQ(alert->message->getPosition(), Vec2(512, 434));
    EXPECT_EQ(alert->message->getDimensions(), Size(500, 200));
    EXPECT_EQ(alert->message->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(alert->message->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_EQ(alert->message->getColor(), Color3B::BLACK);
    EXPECT_EQ(alert->message->getString(), "Delete the code you have chosen?");

    // Drawn on top, in order: the window picture covers the middle, the button its own place.
    const Color4B windowPixel = harness.pixelAt(kOnWindow);
    EXPECT_GT(windowPixel.a, 0);
    // (512, 230) is inside the window picture but below the buttons, so a different colour at OK's
    // centre shows the button is drawn over the window.
    EXPECT_NE(harness.pixelAt(kOnOk), harness.pixelAt(Vec2(512, 230)));
}

TEST_F(AlertViewTest, EachPlaceCallsItsOwnCallbackAndNothingBehindIsTouched) {
    struct Case {
        Vec2 point;
        std::vector<std::string> heard;
    };
    // The window itself calls nothing. Both (100, 700) and (5, 5) are outside the window and count
    // as outside.
    const Case cases[] = {
        {kOnWindow, {}},         {kOnOk, {"ok"}},           {kOnCancel, {"cancel"}},
        {kOutside, {"outside"}}, {Vec2(5, 5), {"outside"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        harness.tap(c.point);
        EXPECT_EQ(heard, c.heard) << c.point.x << "," << c.point.y;
        // The callbacks only record, so the alert must still be in the scene after every tap.
        EXPECT_EQ(alert->getParent(), scene); // no callback closes it here
    }
    // Drags too: nothing ever gets past the alert.
    harness.drag(kOnOk, kOutside);
    harness.drag(kOutside, kOnWindow);
    EXPECT_EQ(touchesBehind, 0);
}

TEST_F(AlertViewTest, ButtonReleasedOffItCallsNothingAndStaysDimmed) {
    harness.touchBegan(kOnOk);
    harness.step(1);
    // A press on OK dims it to 192 at once.
    EXPECT_EQ(alert->okButton->getOpacity(), 192);
    harness.touchEnded(kOnCancel);
    harness.step(1);
    EXPECT_TRUE(heard.empty());
    // Release over Cancel calls nothing, leaves OK dimmed and never touches Cancel.
    EXPECT_EQ(alert->okButton->getOpacity(), 192);
    EXPECT_EQ(alert->cancelButton->getOpacity(), 255);

    harness.tap(kOnOk);
    // A full tap on OK afterwards still works and restores full opacity.
    EXPECT_EQ(heard, std::vector<std::string>{"ok"});
    EXPECT_EQ(alert->okButton->getOpacity(), 255);
}

TEST_F(AlertViewTest, TouchBeganOutsideEndingOnTheWindowIsStillOutside) {
    // The callback follows where the touch began, not where it ended.
    harness.drag(kOutside, kOnWindow);
    EXPECT_EQ(heard, std::vector<std::string>{"outside"});
}

TEST_F(AlertViewTest, CloseFadesOutOverFiftyMillisecondsAndHearsNothingMore) {
    // The callback closes the alert from inside itself, as its owners do.
    int okCalls = 0;
    alert->okCallback = [&](AlertView* a) {
        ++okCalls;
        a->close();
    };
    harness.tap(kOnOk);
    EXPECT_EQ(okCalls, 1);
    // Closing starts a fade, so the alert stays in the scene and is partly transparent right after
    // the tap.
    ASSERT_EQ(alert->getParent(), scene);
    EXPECT_LT(alert->getOpacity(), 255);

    // Still in the fade: the callbacks are gone but touches are still swallowed.
    harness.touchBegan(kOnOk);
    harness.touchEnded(kOnOk);
    harness.touchBegan(kOutside);
    harness.touchEnded(kOutside);
    EXPECT_EQ(okCalls, 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(touchesBehind, 0);

    // Holds a reference so that alert stays valid after the fade removes it from the scene.
    const RefPtr<AlertView> keep(alert);
    // 0.05 s is the whole fade, and one more frame lets the removal take effect.
    harness.advance(0.05f);
    harness.step(1);
    EXPECT_EQ(alert->getParent(), nullptr);
    EXPECT_EQ(alert->getOpacity(), 0);
    harness.tap(kOnOk);
    EXPECT_EQ(okCalls, 1);
    // With the alert gone, the tap reaches the layer behind for the first time.
    EXPECT_EQ(touchesBehind, 1); // the alert is gone
}

TEST_F(AlertViewTest, LongMessageStaysInItsBox) {
    std::string text;
    // Forty copies of "word " make 200 characters, far more than one line of the 500-wide box.
    for (int i = 0; i < 40; ++i)
        text += "word ";
    AlertView* longAlert = AlertView::create(text);
    ASSERT_NE(longAlert, nullptr);
    scene->addChild(longAlert);
    harness.step(1);
    const Size size = longAlert->message->getContentSize();
    // The label's laid-out size must stay within the 500 by 200 box checked by the layout test.
    EXPECT_LE(size.width, 500);
    EXPECT_LE(size.height, 200);
}

} // namespace
