// The edit box on the real backend: typing through text input, composition, the delegate's
// order of calls, taps inside and outside, and what it draws.
#include "engine/EditBox.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/GraphicsBackend.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/sdl/GLViewImpl.h"
#include "support/Harness.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <functional>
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
    harness.pressKey(KeyCode::KEY_END); // typing goes after the 7, not over it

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
        harness.pressKey(KeyCode::KEY_END);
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
    harness.pressKey(KeyCode::KEY_END);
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
    harness.pressKey(KeyCode::KEY_END);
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
    harness.pressKey(KeyCode::KEY_END);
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

// The nodes the box draws its text with, wherever it keeps them.
Label* textOf(Node* box) {
    std::vector<Node*> nodes{box};
    while (!nodes.empty()) {
        Node* node = nodes.back();
        nodes.pop_back();
        if (auto* label = dynamic_cast<Label*>(node)) return label;
        for (Node* child : node->getChildren())
            nodes.push_back(child);
    }
    return nullptr;
}

// The caret: the box's two-unit-wide colour layer that shows.
Node* caretOf(Node* box) {
    std::vector<Node*> nodes{box};
    while (!nodes.empty()) {
        Node* node = nodes.back();
        nodes.pop_back();
        if (dynamic_cast<LayerColor*>(node) != nullptr && node->isVisible() &&
            node->getContentSize().width == 2.0f)
            return node;
        for (Node* child : node->getChildren())
            nodes.push_back(child);
    }
    return nullptr;
}

Rect worldBox(Node* node) {
    const Size size = node->getContentSize();
    const Vec2 a = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 b = node->convertToWorldSpace(Vec2(size.width, size.height));
    return Rect(a.x, a.y, b.x - a.x, b.y - a.y);
}

// Typing begins with the whole text selected, as a tap on a title or a number shows it, so that
// what a child types replaces it (the date of a new program took eighteen Backspaces); Ctrl+A
// selects it again. The moving keys leave the selection at its start or end.
TEST(EditBox, TypingStartsWithEverythingSelected) {
    Harness harness;
    Fixture f(harness);
    f.box->setFontColor(Color4B::BLACK);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text;
        std::size_t caret;
    };
    const std::string date = "2026/12/13 1:38:4";
    const Case cases[] = {
        {"typing replaces it", [&] { harness.typeText("Blink"); }, "Blink", 5},
        {"Backspace clears it", [&] { harness.pressKey(KeyCode::KEY_BACKSPACE); }, "", 0},
        {"Delete clears it", [&] { harness.pressKey(KeyCode::KEY_DELETE); }, "", 0},
        {"a composition replaces it",
         [&] {
             harness.composeText("ひ", 1);
             harness.typeText("光");
         },
         "光", 3},
        {"Left goes to its start",
         [&] {
             harness.pressKey(KeyCode::KEY_LEFT_ARROW);
             harness.typeText("x");
         },
         "x2026/12/13 1:38:4", 1},
        {"Home goes to its start",
         [&] {
             harness.pressKey(KeyCode::KEY_HOME);
             harness.typeText("x");
         },
         "x2026/12/13 1:38:4", 1},
        {"Right goes to its end",
         [&] {
             harness.pressKey(KeyCode::KEY_RIGHT_ARROW);
             harness.pressKey(KeyCode::KEY_BACKSPACE);
         },
         "2026/12/13 1:38:", 16},
        {"End goes to its end",
         [&] {
             harness.pressKey(KeyCode::KEY_END);
             harness.typeText("!");
         },
         "2026/12/13 1:38:4!", 18},
        {"Ctrl+A selects it again",
         [&] {
             harness.pressKey(KeyCode::KEY_HOME);
             harness.pressKey(KeyCode::KEY_A, KeyModifiers{false, true, false});
             harness.typeText("Lamp");
         },
         "Lamp", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.box->setText(date);
        f.box->openKeyboard();
        c.act();
        EXPECT_EQ(f.box->getText(), c.text);
        EXPECT_EQ(f.box->getCursorPosition(), c.caret);
        f.box->closeKeyboard();
    }

    // The selection shows behind the text; Escape takes back what typing began with.
    f.box->setText(date);
    f.box->openKeyboard();
    harness.step(1);
    int highlighted = 0;
    for (float x = 370; x < 655; x += 1)
        if (harness.pixelAt(Vec2(x, 384)) == Color4B(178, 215, 255, 255)) ++highlighted;
    EXPECT_GT(highlighted, 50);
    harness.typeText("new");
    harness.pressKey(KeyCode::KEY_ESCAPE);
    EXPECT_EQ(f.box->getText(), date);

    // Keys the box does not take leave the selection as it was.
    f.box->setText("12");
    f.box->setInputMode(EditBox::InputMode::NUMERIC);
    f.box->openKeyboard();
    harness.typeText("a");
    harness.typeText("7");
    EXPECT_EQ(f.box->getText(), "7");
}

// A tap while typing puts the caret at the nearest character boundary.
TEST(EditBox, ATapWhileTypingPutsTheCaretThere) {
    Harness harness;
    Fixture f(harness);
    f.box->setTextHorizontalAlignment(TextHAlignment::LEFT);
    f.box->setText("abcdef");
    f.box->openKeyboard();
    const Rect box = worldBox(f.box);
    const float textWidth = textOf(f.box)->getContentSize().width;
    harness.tap(Vec2(box.getMinX() + 2, 384));
    EXPECT_EQ(f.box->getCursorPosition(), 0u);
    harness.typeText("x");
    EXPECT_EQ(f.box->getText(), "xabcdef");
    harness.tap(Vec2(box.getMaxX() - 2, 384));
    EXPECT_EQ(f.box->getCursorPosition(), 7u);
    harness.tap(Vec2(textOf(f.box)->convertToWorldSpace(Vec2::ZERO).x + textWidth * 0.5f, 384));
    EXPECT_GT(f.box->getCursorPosition(), 1u);
    EXPECT_LT(f.box->getCursorPosition(), 7u);
    EXPECT_TRUE(f.box->isEditing());
    EXPECT_EQ(f.overlayTouches, 0);
}

// Text wider than the box scrolls inside it: the caret always shows within the box, at the end
// and after Home, and nothing is drawn outside. Long text ran past both edges of a centred box,
// with the caret out of sight; a long number did so in the editor's number entry.
TEST(EditBox, LongTextScrollsWithinTheBoxWithTheCaretInView) {
    struct Case {
        const char* name;
        Size size;
        int font;
        TextHAlignment alignment;
        EditBox::InputMode mode;
        const char* typed;
    };
    const Case cases[] = {
        {"a title", Size(300, 100), 30, TextHAlignment::CENTER, EditBox::InputMode::SINGLE_LINE,
         "Blinking lights on the board all day long"},
        {"left", Size(300, 100), 30, TextHAlignment::LEFT, EditBox::InputMode::SINGLE_LINE,
         "Blinking lights on the board all day long"},
        {"a number", Size(90, 40), 20, TextHAlignment::CENTER, EditBox::InputMode::DECIMAL,
         "1234567890.1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        Fixture f(harness);
        f.box->setContentSize(c.size);
        f.box->setFont("Arial", c.font);
        f.box->setTextHorizontalAlignment(c.alignment);
        f.box->setInputMode(c.mode);
        f.box->openKeyboard();
        const Rect box = worldBox(f.box);
        auto expectCaretInBox = [&] {
            Node* caret = caretOf(f.box);
            ASSERT_NE(caret, nullptr);
            const Rect at = worldBox(caret);
            EXPECT_GE(at.getMinX(), box.getMinX());
            EXPECT_LE(at.getMaxX(), box.getMaxX());
        };
        for (const char* p = c.typed; *p != '\0'; ++p) {
            harness.typeText(std::string(1, *p));
            expectCaretInBox();
        }
        EXPECT_EQ(f.box->getText(), c.typed);
        Label* text = textOf(f.box);
        ASSERT_GT(text->getContentSize().width, c.size.width);
        // The end of the text shows at the right, within the box.
        EXPECT_LE(worldBox(text).getMaxX(), box.getMaxX());
        EXPECT_GT(worldBox(text).getMaxX(), box.getMaxX() - 20);

        harness.pressKey(KeyCode::KEY_HOME);
        expectCaretInBox();
        EXPECT_GE(worldBox(text).getMinX(), box.getMinX());
        EXPECT_LT(worldBox(text).getMinX(), box.getMinX() + 20);

        // Nothing outside the box on the text's line.
        harness.step(1);
        for (float x : {box.getMinX() - 3, box.getMaxX() + 3}) {
            const Color4B outside = harness.pixelAt(Vec2(x, 384));
            EXPECT_LT(outside.r + outside.g + outside.b, 30) << x;
        }
    }
}

} // namespace
