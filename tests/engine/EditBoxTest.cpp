// The edit box on the real backend: typing through text input, composition, the delegate's
// order of calls, taps inside and outside, and what it draws.
#include "engine/EditBox.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/GraphicsBackend.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using engine::ui::EditBox;
using engine::ui::EditBoxDelegate;
using engine::ui::Widget;
using testing_support::Harness;
using testing_support::TempDir;
using KeyCode = EventKeyboard::KeyCode;

namespace {

class RecordingDelegate : public EditBoxDelegate {
  public:
    void editBoxEditingDidBegin(EditBox* box) override { calls.push_back("begin:" + box->getText()); }
    void editBoxEditingDidEnd(EditBox* box) override { calls.push_back("end:" + box->getText()); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed:" + text);
    }
    void editBoxReturn(EditBox* box) override { calls.push_back("return:" + box->getText()); }
    std::vector<std::string> calls;
};

std::string imageFile(const TempDir& dir, const Color4B& colour) {
    const std::vector<std::uint8_t> rgba = [&] {
        std::vector<std::uint8_t> p;
        for (int i = 0; i < 10 * 10; ++i)
            p.insert(p.end(), {colour.r, colour.g, colour.b, colour.a});
        return p;
    }();
    const std::string path = (dir.path() / "back.png").string();
    EXPECT_TRUE(getGraphicsBackend()->savePNG(path, 10, 10, rgba));
    return path;
}

// A scene with a swallowing full-screen overlay that records taps, and an edit box on it at
// (512, 384), 300 by 100.
struct Fixture {
    explicit Fixture(Harness& harness) {
        Scene* scene = Scene::create();
        overlay = Layer::create();
        scene->addChild(overlay);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch*, Event*) {
            overlayTouches++;
            return true;
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                              overlay);
        box = EditBox::create(Size(300, 100), imageFile(dir, Color4B(255, 0, 0, 255)));
        box->setPosition(512, 384);
        box->setDelegate(&delegate);
        box->setFont("Arial", 30);
        box->setFontColor(Color4B::WHITE);
        box->setTextHorizontalAlignment(TextHAlignment::CENTER);
        box->setReturnType(EditBox::KeyboardReturnType::DONE);
        box->setInputMode(EditBox::InputMode::SINGLE_LINE);
        overlay->addChild(box);
        harness.runScene(scene);
    }
    TempDir dir;
    RecordingDelegate delegate;
    Layer* overlay = nullptr;
    EditBox* box = nullptr;
    int overlayTouches = 0;
};

TEST(EditBox, TypingThroughTextInputWithCompositionAndReturn) {
    Harness harness;
    Fixture f(harness);
    f.box->setText("7");
    f.box->touchDownAction(nullptr, Widget::TouchEventType::ENDED);
    EXPECT_TRUE(f.box->isEditing());
    EXPECT_TRUE(harness.view()->isTextInputActive());
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);

    harness.typeText("12");
    harness.composeText("にほ", 2);
    EXPECT_EQ(f.box->getText(), "712");
    EXPECT_EQ(f.box->getComposition(), "にほ");
    harness.pressKey(KeyCode::KEY_ENTER); // the input method's, while it composes
    EXPECT_TRUE(f.box->isEditing());
    harness.typeText("日本");
    EXPECT_EQ(f.box->getComposition(), "");
    harness.pressKey(KeyCode::KEY_BACKSPACE); // a whole character
    harness.pressKey(KeyCode::KEY_ENTER);
    harness.step(1);

    EXPECT_EQ(f.box->getText(), "712日");
    EXPECT_FALSE(f.box->isEditing());
    EXPECT_FALSE(harness.view()->isTextInputActive());
    EXPECT_EQ(f.delegate.calls, (std::vector<std::string>{"begin:7", "changed:712", "changed:712日本",
                                                          "changed:712日", "end:712日", "return:712日"}));
    harness.typeText("9"); // no longer typing
    EXPECT_EQ(f.box->getText(), "712日");
}

TEST(EditBox, TapOutsideEndsTypingAndReachesTheOverlay) {
    Harness harness;
    Fixture f(harness);
    f.box->touchDownAction(nullptr, Widget::TouchEventType::ENDED);
    harness.tap(Vec2(512, 384)); // inside: the box keeps it
    EXPECT_EQ(f.overlayTouches, 0);
    EXPECT_TRUE(f.box->isEditing());
    harness.tap(Vec2(100, 100));
    EXPECT_EQ(f.overlayTouches, 1);
    EXPECT_FALSE(f.box->isEditing());
    EXPECT_EQ(f.delegate.calls, (std::vector<std::string>{"begin:", "end:"}));
    // A tap on the box starts typing again.
    harness.tap(Vec2(400, 350));
    EXPECT_TRUE(f.box->isEditing());
    EXPECT_EQ(f.overlayTouches, 1);
}

TEST(EditBox, OneBoxTypesAtATime) {
    Harness harness;
    Fixture f(harness);
    RecordingDelegate otherDelegate;
    EditBox* other = EditBox::create(Size(200, 50), (f.dir.path() / "back.png").string());
    other->setPosition(200, 100);
    other->setDelegate(&otherDelegate);
    f.overlay->addChild(other);
    f.box->openKeyboard();
    other->openKeyboard();
    harness.typeText("x");
    EXPECT_FALSE(f.box->isEditing());
    EXPECT_EQ(f.box->getText(), "");
    EXPECT_EQ(other->getText(), "x");
    EXPECT_EQ(f.delegate.calls, (std::vector<std::string>{"begin:", "end:"}));
    EXPECT_TRUE(harness.view()->isTextInputActive());
}

TEST(EditBox, InputModesAndMaximumLength) {
    struct Case {
        EditBox::InputMode mode;
        int maxLength;
        const char* typed;
        const char* expected;
        const char* before = "";
    };
    const Case cases[] = {
        {EditBox::InputMode::SINGLE_LINE, -1, "a1.2 b", "a1.2 b"},
        {EditBox::InputMode::NUMERIC, -1, "a1.2 b", "12"},
        {EditBox::InputMode::DECIMAL, -1, "a1.2 b", "1.2"},
        // A decimal has one point, whether it came in this text or earlier.
        {EditBox::InputMode::DECIMAL, -1, "1.2.3", "1.23"},
        {EditBox::InputMode::DECIMAL, -1, ".5", "3.5", "3."},
        // Full-width digits and point, as a Japanese input method gives them, are digits too.
        {EditBox::InputMode::DECIMAL, -1, "１２．５", "12.5"},
        {EditBox::InputMode::NUMERIC, -1, "０７", "07"},
        {EditBox::InputMode::SINGLE_LINE, -1, "１２", "１２"},
        {EditBox::InputMode::ANY, 3, "日本語です", "日本語"},
        {EditBox::InputMode::SINGLE_LINE, 0, "abc", ""},
    };
    Harness harness;
    Fixture f(harness);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        f.box->setText(c.before);
        f.box->setInputMode(c.mode);
        f.box->setMaxLength(c.maxLength);
        f.box->openKeyboard();
        harness.typeText(c.typed);
        EXPECT_EQ(f.box->getText(), c.expected);
        f.box->closeKeyboard();
    }
}

TEST(EditBox, RemovedWhileTypingStopsQuietly) {
    Harness harness;
    Fixture f(harness);
    f.box->openKeyboard();
    f.overlay->removeFromParent();
    harness.step(1);
    EXPECT_FALSE(harness.view()->isTextInputActive());
    EXPECT_EQ(f.delegate.calls, (std::vector<std::string>{"begin:"}));
}

TEST(EditBox, DrawsItsStretchedBackgroundAndClipsItsText) {
    Harness harness;
    Fixture f(harness);
    f.box->setText(std::string(80, 'W')); // far wider than the box
    harness.step(1);
    // The 10-pixel image fills the 300 by 100 box.
    for (const Vec2 p : {Vec2(364, 336), Vec2(660, 336), Vec2(364, 432), Vec2(660, 432)}) {
        const Color4B c = harness.pixelAt(p);
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 0) << p.x << ", " << p.y;
    }
    // White text over the red; nothing beside the box.
    int white = 0;
    for (float x = 370; x < 655; x += 1) {
        const Color4B c = harness.pixelAt(Vec2(x, 384));
        if (c.g > 200) ++white;
    }
    EXPECT_GT(white, 20);
    for (float x : {300.0f, 340.0f, 690.0f, 720.0f}) {
        const Color4B c = harness.pixelAt(Vec2(x, 384));
        EXPECT_LT(c.r + c.g + c.b, 30) << x;
    }
}

// The caret: arrows, Home and End move it by whole characters; typing, Backspace and Delete act
// where it is.
TEST(EditBox, TheCaretMovesAndTypingGoesInWhereItIs) {
    Harness harness;
    Fixture f(harness);
    f.box->setText("日本go");
    f.box->openKeyboard();
    EXPECT_EQ(f.box->getCursorPosition(), f.box->getText().size());
    struct Step {
        KeyCode key;
        const char* typed;
        const char* text;
        std::size_t caret;
    };
    const Step steps[] = {
        {KeyCode::KEY_LEFT_ARROW, "", "日本go", 7},
        {KeyCode::KEY_LEFT_ARROW, "", "日本go", 6},
        {KeyCode::KEY_LEFT_ARROW, "", "日本go", 3}, // a whole character
        {KeyCode::KEY_NONE, "x", "日x本go", 4},
        {KeyCode::KEY_HOME, "", "日x本go", 0},
        {KeyCode::KEY_LEFT_ARROW, "", "日x本go", 0}, // stays at the start
        {KeyCode::KEY_DELETE, "", "x本go", 0},
        {KeyCode::KEY_BACKSPACE, "", "x本go", 0}, // nothing before the caret
        {KeyCode::KEY_RIGHT_ARROW, "", "x本go", 1},
        {KeyCode::KEY_RIGHT_ARROW, "", "x本go", 4},
        {KeyCode::KEY_BACKSPACE, "", "xgo", 1},
        {KeyCode::KEY_END, "", "xgo", 3},
        {KeyCode::KEY_RIGHT_ARROW, "", "xgo", 3}, // stays at the end
        {KeyCode::KEY_DELETE, "", "xgo", 3},
        {KeyCode::KEY_NONE, "!", "xgo!", 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        if (step.key != KeyCode::KEY_NONE) harness.pressKey(step.key);
        if (*step.typed != '\0') harness.typeText(step.typed);
        EXPECT_EQ(f.box->getText(), step.text);
        EXPECT_EQ(f.box->getCursorPosition(), step.caret);
    }
    // A composition shows at the caret.
    harness.pressKey(KeyCode::KEY_HOME);
    harness.composeText("か", 1);
    EXPECT_EQ(f.box->getText(), "xgo!");
    harness.typeText("カ");
    EXPECT_EQ(f.box->getText(), "カxgo!");
    EXPECT_TRUE(f.box->isEditing());
}

// Escape takes back the text typing began with and reports a cancel; by default a delegate hears
// it as an end with that text.
TEST(EditBox, EscapeCancelsTheTyping) {
    Harness harness;
    Fixture f(harness);
    f.box->setText("old");
    f.box->openKeyboard();
    harness.pressKey(KeyCode::KEY_BACKSPACE);
    harness.typeText("new");
    harness.pressKey(KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(f.box->isEditing());
    EXPECT_FALSE(harness.view()->isTextInputActive());
    EXPECT_EQ(f.box->getText(), "old");
    EXPECT_EQ(f.delegate.calls,
              (std::vector<std::string>{"begin:old", "changed:ol", "changed:olnew", "end:old"}));

    struct CancelDelegate : RecordingDelegate {
        void editBoxEditingDidCancel(EditBox* box) override { calls.push_back("cancel:" + box->getText()); }
    } cancelling;
    f.box->setDelegate(&cancelling);
    f.box->openKeyboard();
    harness.typeText("er");
    harness.pressKey(KeyCode::KEY_ESCAPE);
    EXPECT_EQ(cancelling.calls, (std::vector<std::string>{"begin:old", "changed:older", "cancel:old"}));
}

// The keys a typing box uses stop there; the others, and every key while it does not type, go on
// to the listeners behind it.
TEST(EditBox, KeysItUsesGoNoFurther) {
    Harness harness;
    Fixture f(harness);
    std::vector<KeyCode> behind;
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&behind](KeyCode code, Event*) { behind.push_back(code); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, f.overlay);

    f.box->openKeyboard();
    for (KeyCode key : {KeyCode::KEY_LEFT_ARROW, KeyCode::KEY_HOME, KeyCode::KEY_BACKSPACE, KeyCode::KEY_Z,
                        KeyCode::KEY_F11, KeyCode::KEY_ESCAPE, KeyCode::KEY_ESCAPE, KeyCode::KEY_HOME})
        harness.pressKey(key);
    EXPECT_EQ(behind, (std::vector<KeyCode>{KeyCode::KEY_Z, KeyCode::KEY_F11, KeyCode::KEY_ESCAPE,
                                            KeyCode::KEY_HOME}));
}

} // namespace
