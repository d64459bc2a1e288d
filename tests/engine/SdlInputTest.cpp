// The window's SDL events as the engine sees them: touches, mouse, keys, text, lifecycle.
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Touch.h"
#include "engine/sdl/GLViewImpl.h"
#include "support/Harness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

// One recorded event: its kind, then a number (a touch id, a mouse button, a key code or an edit
// cursor) and a point (a location or a scroll amount).
struct Seen {
    std::string what;
    int id = -1;
    Vec2 at;
};

// A scene whose one layer records every touch, mouse and keyboard event it gets.
class Recorder {
  public:
    // Builds and runs a scene whose layer listens for touches, mouse, keys and text. The Harness
    // is taken by reference for runScene.
    explicit Recorder(Harness& harness) {
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto* touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [this](Touch* t, Event*) {
            seen.push_back({"began", t->getID(), t->getLocation()});
            // Returning true claims the touch, so that its moves, end and cancel reach this
            // listener too.
            return true;
        };
        touch->onTouchMoved = [this](Touch* t, Event*) {
            seen.push_back({"moved", t->getID(), t->getLocation()});
        };
        touch->onTouchEnded = [this](Touch* t, Event*) {
            seen.push_back({"ended", t->getID(), t->getLocation()});
        };
        touch->onTouchCancelled = [this](Touch* t, Event*) {
            seen.push_back({"cancelled", t->getID(), t->getLocation()});
        };
        auto* mouse = EventListenerMouse::create();
        mouse->onMouseDown = [this](EventMouse* e) {
            seen.push_back({"down", static_cast<int>(e->getMouseButton()), e->getLocation()});
        };
        mouse->onMouseScroll = [this](EventMouse* e) {
            // The scroll amounts are stored in the point field.
            seen.push_back({"scroll", 0, Vec2(e->getScrollX(), e->getScrollY())});
        };
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
            seen.push_back({"key", static_cast<int>(code), {}});
        };
        keys->onTextInput = [this](const std::string& text, Event*) {
            seen.push_back({"text:" + text, 0, {}});
        };
        keys->onTextEditing = [this](const std::string& text, int cursor, Event*) {
            // The cursor position from the composition is kept in the id field.
            seen.push_back({"editing:" + text, cursor, {}});
        };
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->addEventListenerWithSceneGraphPriority(touch, layer);
        dispatcher->addEventListenerWithSceneGraphPriority(mouse, layer);
        dispatcher->addEventListenerWithSceneGraphPriority(keys, layer);
        harness.runScene(scene);
    }
    std::vector<Seen> seen;
};

// Builds a mouse-button event; which defaults to 0, an ordinary mouse, and SDL_TOUCH_MOUSEID marks
// one that SDL made up from a finger.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Builds a finger event; x and y are fractions of the window, and the touch device id is a fixed
// 7.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Addresses the event to the view's own window through its SDL window id.
SDL_Event windowEvent(GLViewImpl* view, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(view->getWindow());
    e.window.event = what;
    return e;
}

void expectNear(const Vec2& seen, const Vec2& expected) {
    EXPECT_NEAR(seen.x, expected.x, 0.01f);
    EXPECT_NEAR(seen.y, expected.y, 0.01f);
}

// A 1600 by 900 window shows the design area 1200 wide from x = 200, 1.171875 pixels a unit.
TEST(SdlInput, MouseTouchesMapThroughTheLetterBox) {
    Harness harness(1600, 900);
    Recorder recorder(harness);
    GLViewImpl* view = harness.view();
    // (500, 450) maps to ((500 - 200) / 1.171875, 768 - 450 / 1.171875) = (256, 384).
    view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 450));
    view->handleEvent(mouseMotion(800, 225));
    view->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1400, 900));
    // This motion comes after the button was released, so it produces no touch event.
    view->handleEvent(mouseMotion(900, 300)); // released: no touch
    harness.step(1);

    // The left button is both touch 0 and a mouse-down at the same point. The move at (800, 225)
    // maps to (512, 576), and the release at the frame's bottom-right corner maps to (1024, 0).
    const std::vector<std::pair<std::string, Vec2>> expected = {{"began", Vec2(256, 384)},
                                                                {"down", Vec2(256, 384)},
                                                                {"moved", Vec2(512, 576)},
                                                                {"ended", Vec2(1024, 0)}};
    ASSERT_EQ(recorder.seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(recorder.seen[i].what, expected[i].first);
        expectNear(recorder.seen[i].at, expected[i].second);
        // For a mouse-down the id field holds the button, not a touch id, so it is skipped.
        if (recorder.seen[i].what != "down") {
            EXPECT_EQ(recorder.seen[i].id, 0);
        }
    }
}

TEST(SdlInput, FingersAreTouchesWithTheirOwnIds) {
    Harness harness(1600, 900);
    Recorder recorder(harness);
    GLViewImpl* view = harness.view();
    view->handleEvent(finger(SDL_FINGERDOWN, 41, 0.75f, 0.25f));
    view->handleEvent(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    view->handleEvent(finger(SDL_FINGERMOTION, 41, 0.5f, 0.25f));
    view->handleEvent(finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
    view->handleEvent(finger(SDL_FINGERUP, 41, 0.5f, 0.25f));
    // The mouse events SDL makes up for a finger are not a second touch.
    view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 800, 450, SDL_TOUCH_MOUSEID));
    // The finger events and the SDL_TOUCH_MOUSEID press are delivered by this frame.
    harness.step(1);

    // Only the five finger events are recorded; the made-up mouse press adds nothing.
    ASSERT_EQ(recorder.seen.size(), 5u);
    const int first = recorder.seen[0].id;
    const int second = recorder.seen[1].id;
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(recorder.seen[0].what, "began");
    // Finger (0.75, 0.25) is frame (1200, 225), which maps to ((1200 - 200) / 1.171875, 768 - 225
    // / 1.171875).
    expectNear(recorder.seen[0].at, Vec2(1000 / 1.171875f, 768 - 225 / 1.171875f));
    expectNear(recorder.seen[1].at, Vec2(512, 384));
    EXPECT_EQ(recorder.seen[2].what, "moved");
    EXPECT_EQ(recorder.seen[2].id, first);
    EXPECT_EQ(recorder.seen[3].what, "ended");
    EXPECT_EQ(recorder.seen[3].id, second);
    EXPECT_EQ(recorder.seen[4].what, "ended");
    EXPECT_EQ(recorder.seen[4].id, first);
}

// Whatever the mouse's report rate, a frame sees one move per pointer and finger, at its latest
// position, and every other event in its place after the moves that came before it.
TEST(SdlInput, EachFrameMovesEachPointerOnceToWhereItWentLast) {
    Harness harness;
    Recorder recorder(harness);
    GLViewImpl* view = harness.view();
    // The events go through SDL's own queue, so they pass through pollEvents as real ones would.
    const auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };
    push(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 668));
    push(mouseMotion(150, 668));
    push(mouseMotion(200, 668));
    push(finger(SDL_FINGERDOWN, 41, 0.5f, 0.5f));
    push(finger(SDL_FINGERMOTION, 41, 0.5f, 0.4f));
    push(mouseMotion(300, 668));
    push(finger(SDL_FINGERMOTION, 41, 0.5f, 0.3f));
    push(mouseMotion(400, 668));
    push(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 668));
    push(mouseMotion(500, 668)); // released: a hover, no touch
    push(finger(SDL_FINGERMOTION, 41, 0.5f, 0.2f));
    push(finger(SDL_FINGERUP, 41, 0.5f, 0.2f));
    // Reads the whole queue in one go, so that the frame below sees the merged result.
    view->pollEvents();
    harness.step(1);

    // With the default window, one pixel is one design unit: (100, 668) maps to (100, 100).
    // Consecutive moves between other events merge into one per pointer, at its last place. The
    // finger's 0.4 and 0.3 become one move to 768 - 0.3 * 768 = 537.6. The mouse's 300 and 400
    // become one move at 400, placed after the finger's because the finger moved first.
    const std::vector<std::pair<std::string, Vec2>> expected = {
        {"began", Vec2(100, 100)}, {"down", Vec2(100, 100)},     {"moved", Vec2(200, 100)},
        {"began", Vec2(512, 384)}, {"moved", Vec2(512, 537.6f)}, {"moved", Vec2(400, 100)},
        {"ended", Vec2(400, 100)}, {"moved", Vec2(512, 614.4f)}, {"ended", Vec2(512, 614.4f)},
    };
    ASSERT_EQ(recorder.seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.seen[i].what, expected[i].first);
        expectNear(recorder.seen[i].at, expected[i].second);
    }
}

TEST(SdlInput, WheelAndMiddleButtonReachMouseListeners) {
    Harness harness;
    Recorder recorder(harness);
    GLViewImpl* view = harness.view();
    view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 100, 668));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    view->handleEvent(wheel);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    view->handleEvent(wheel);
    harness.step(1);

    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].what, "down");
    EXPECT_EQ(recorder.seen[0].id, static_cast<int>(EventMouse::MouseButton::BUTTON_MIDDLE));
    expectNear(recorder.seen[0].at, Vec2(100, 100));
    // Turned away from the user: negative in the engine's sense; a flipped wheel the other way.
    EXPECT_EQ(recorder.seen[1].what, "scroll");
    // A normal wheel turned with y = 1 reports -1; the flipped one reverses that to +1.
    EXPECT_FLOAT_EQ(recorder.seen[1].at.y, -1.0f);
    EXPECT_FLOAT_EQ(recorder.seen[2].at.y, 1.0f);
}

TEST(SdlInput, KeysTextAndCompositionReachKeyboardListeners) {
    Harness harness;
    Recorder recorder(harness);
    GLViewImpl* view = harness.view();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    view->handleEvent(key);
    key.key.keysym.sym = SDLK_7;
    view->handleEvent(key);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "にほ", sizeof(editing.edit.text));
    // The composition's start is passed on as the cursor, 2.
    editing.edit.start = 2;
    view->handleEvent(editing);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "日本", sizeof(text.text.text));
    view->handleEvent(text);
    harness.step(1);

    ASSERT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen[0].id, static_cast<int>(EventKeyboard::KeyCode::KEY_ENTER));
    EXPECT_EQ(recorder.seen[1].id, static_cast<int>(EventKeyboard::KeyCode::KEY_7));
    EXPECT_EQ(recorder.seen[2].what, "editing:にほ");
    EXPECT_EQ(recorder.seen[2].id, 2);
    EXPECT_EQ(recorder.seen[3].what, "text:日本");
}

TEST(SdlInput, LosingFocusMidPressCancelsTheTouch) {
    Harness harness;
    Recorder recorder(harness);
    GLViewImpl* view = harness.view();
    view->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_FOCUS_LOST));
    view->handleEvent(mouseMotion(20, 20));
    harness.step(1);
    // The press gives began and down; losing focus cancels the touch, and the motion after it adds
    // no move.
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[2].what, "cancelled");
}

// Records which lifecycle callbacks arrive; launching reports success and does nothing else.
class LifecycleApp : public Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

TEST(SdlInput, MinimiseAndRestoreDriveBackgroundAndForegroundOnce) {
    Harness harness;
    LifecycleApp app;
    GLViewImpl* view = harness.view();
    // A restore while not minimised makes no call.
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_RESTORED)); // not minimised: nothing
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_MINIMIZED));
    // A second minimise while already minimised makes no second call.
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_MINIMIZED));
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_RESTORED));
    // Showing the window after the restore makes no further call.
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_SHOWN));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
}

TEST(SdlInput, CloseRequestEndsTheLoop) {
    Harness harness;
    GLViewImpl* view = harness.view();
    EXPECT_FALSE(view->windowShouldClose());
    view->handleEvent(windowEvent(view, SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(view->windowShouldClose());
}

TEST(SdlInput, ResizingTheWindowMovesTheLetterBox) {
    Harness harness;
    GLViewImpl* view = harness.view();
    view->setWindowSize(1600, 900);
    EXPECT_EQ(view->getFrameSize(), Size(1600, 900));
    // A 1600 by 900 window letterboxes as in the SHOW_ALL case: scale 1.171875, a 1200-wide
    // viewport with 200 on each side.
    EXPECT_EQ(view->getViewPortRect(), Rect(200, 0, 1200, 900));
    view->setWindowSize(800, 1000);
    // Scale 800 / 1024 = 0.78125 gives a 600-high viewport with 200 above and below; the window's
    // centre is still the design centre.
    EXPECT_EQ(view->getViewPortRect(), Rect(0, 200, 800, 600));
    expectNear(view->convertFramePointToDesign(Vec2(400, 500)), Vec2(512, 384));
}

// Shortcuts: the key with the modifiers held, and the wheel with those held while it turns.
TEST(SdlInput, ModifiersComeWithKeysAndTheWheel) {
    // The key listener records each key with its modifiers; the wheel listener records only the
    // modifiers.
    Harness harness;
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    std::vector<std::pair<EventKeyboard::KeyCode, KeyModifiers>> keys;
    std::vector<KeyModifiers> wheels;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&keys](EventKeyboard::KeyCode code, Event* event) {
        keys.emplace_back(code, static_cast<EventKeyboard*>(event)->getModifiers());
    };
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseScroll = [&wheels](EventMouse* event) { wheels.push_back(event->getModifiers()); };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(keyboard, layer);
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, layer);
    harness.runScene(scene);

    using Key = EventKeyboard::KeyCode;
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        Key key;
        KeyModifiers modifiers;
    };
    // The flags run shift, ctrl, alt. Left and right keys count the same, so KMOD_RCTRL |
    // KMOD_LSHIFT sets shift and ctrl. Keypad plus, minus and 0 map to the same codes as the main
    // keys.
    const Case cases[] = {
        {SDLK_z, KMOD_LCTRL, Key::KEY_Z, {false, true, false}},
        {SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, Key::KEY_Z, {true, true, false}},
        {SDLK_y, KMOD_CTRL, Key::KEY_Y, {false, true, false}},
        {SDLK_EQUALS, KMOD_CTRL, Key::KEY_EQUAL, {false, true, false}},
        {SDLK_PLUS, KMOD_CTRL | KMOD_SHIFT, Key::KEY_PLUS, {true, true, false}},
        {SDLK_KP_PLUS, KMOD_CTRL, Key::KEY_PLUS, {false, true, false}},
        {SDLK_SEMICOLON, KMOD_NONE, Key::KEY_SEMICOLON, {}},
        {SDLK_KP_MINUS, KMOD_CTRL, Key::KEY_MINUS, {false, true, false}},
        {SDLK_KP_0, KMOD_CTRL, Key::KEY_0, {false, true, false}},
        {SDLK_F11, KMOD_NONE, Key::KEY_F11, {}},
        {SDLK_ESCAPE, KMOD_LALT, Key::KEY_ESCAPE, {false, false, true}},
    };
    for (const Case& c : cases) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = c.sym;
        key.key.keysym.mod = c.mod;
        harness.view()->handleEvent(key);
    }
    ASSERT_EQ(keys.size(), std::size(cases));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].first, cases[i].key);
        EXPECT_EQ(keys[i].second, cases[i].modifiers);
    }

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.0f;
    // SDL's wheel event carries no modifier field, so the modifiers come from SDL's current
    // modifier state, set here before each wheel event.
    SDL_SetModState(KMOD_LCTRL);
    harness.view()->handleEvent(wheel);
    SDL_SetModState(KMOD_NONE);
    harness.view()->handleEvent(wheel);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_TRUE(wheels[0].ctrl);
    EXPECT_FALSE(wheels[1].ctrl);
}

// Full screen on and off, and the window's icon from a picture.
TEST(SdlInput, FullScreenAndIcon) {
    // Fullscreen switches both ways. setIcon reports success for a found picture and failure for a
    // missing path.
    Harness harness;
    GLViewImpl* view = harness.view();
    EXPECT_FALSE(view->isFullScreen());
    view->setFullScreen(true);
    EXPECT_TRUE(view->isFullScreen());
    view->setFullScreen(false);
    EXPECT_FALSE(view->isFullScreen());
    EXPECT_TRUE(view->setIcon(FileUtils::getInstance()->fullPathForFilename("icon/kestrel-cards.png")));
    EXPECT_FALSE(view->setIcon("/nonexistent/icon.png"));
}

} // namespace
