// The mouse and the keyboard in the real editor, through the engine's dispatch: Ctrl with the
// wheel and with plus, minus and 0 zooms, Escape closes the topmost thing open, and the program's
// title at the top of the field.
#include "UndoFixture.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "save/SaveData.h"
#include "widgets/Theme.h"

#include <cmath>

using namespace engine;
using namespace field_test;

namespace {

const KeyModifiers kCtrl{false, true, false};
const KeyModifiers kCtrlShift{true, true, false};

class InputTest : public UndoFixture {
  protected:
    InputTest() {
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
        open();
    }
    float zoom() const { return field->fieldView->scrollView->getZoom(); }
    // Sideways the field stays centred whatever the zoom, as a pinch leaves it.
    float centredX() const { return 512 * (1 - zoom()); }
};

// Ctrl and the wheel zoom about the pointer: the row under it stays under it. Turned away from the
// user it zooms in; within 0.5 and 1; not over the palette.
TEST_F(InputTest, CtrlAndTheWheelZoomAboutThePointer) {
    // Away from the ends, which the field is never scrolled past.
    showRowAt(15, 400);
    const Vec2 pointer(600, 300);
    const Vec2 content = field->fieldView->scrollView->container->convertToNodeSpace(pointer);
    harness.mouseScroll(pointer, 0, 2, kCtrl);
    EXPECT_NEAR(zoom(), 1.0f / 1.21f, 1e-4);
    EXPECT_NEAR(field->fieldView->scrollView->container->convertToWorldSpace(content).y, pointer.y, 0.01);
    EXPECT_NEAR(field->fieldView->scrollView->getOffset().x, centredX(), 0.01);

    harness.mouseScroll(pointer, 0, -1, kCtrl);
    EXPECT_NEAR(zoom(), 1.1f / 1.21f, 1e-4);
    EXPECT_NEAR(field->fieldView->scrollView->container->convertToWorldSpace(content).y, pointer.y, 0.01);
    harness.mouseScroll(pointer, 0, 30, kCtrl);
    EXPECT_FLOAT_EQ(zoom(), 0.5f);
    harness.mouseScroll(pointer, 0, -30, kCtrl);
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
    // Over the palette nothing zooms and nothing scrolls.
    const Vec2 palette = field->palette->paletteView->getOffset();
    harness.mouseScroll(Vec2(100, 300), 0, 3, kCtrl);
    pass(0.3f);
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
    EXPECT_EQ(field->palette->paletteView->getOffset(), palette);
}

TEST_F(InputTest, CtrlPlusMinusAndZeroZoomInStepsAndBack) {
    using Key = EventKeyboard::KeyCode;
    struct Press {
        Key key;
        KeyModifiers modifiers;
        float zoom;
    };
    const Press presses[] = {
        {Key::KEY_MINUS, kCtrl, 0.9f},     {Key::KEY_MINUS, kCtrl, 0.8f},
        {Key::KEY_MINUS, {}, 0.8f},        {Key::KEY_MINUS, kCtrl, 0.7f},
        {Key::KEY_MINUS, kCtrl, 0.6f},     {Key::KEY_MINUS, kCtrl, 0.5f},
        {Key::KEY_MINUS, kCtrl, 0.5f},     {Key::KEY_PLUS, kCtrl, 0.6f},
        {Key::KEY_EQUAL, kCtrl, 0.7f},     {Key::KEY_SEMICOLON, kCtrlShift, 0.8f},
        {Key::KEY_SEMICOLON, kCtrl, 0.8f}, {Key::KEY_0, {}, 0.8f},
        {Key::KEY_0, kCtrl, 1.0f},         {Key::KEY_PLUS, kCtrl, 1.0f},
    };
    for (const Press& press : presses) {
        harness.pressKey(press.key, press.modifiers);
        EXPECT_NEAR(zoom(), press.zoom, 1e-4) << static_cast<int>(press.key);
        EXPECT_NEAR(field->fieldView->scrollView->getOffset().x, centredX(), 0.01);
    }
}

// Escape closes the topmost thing that is open, one at a time, and goes no further once it has.
TEST_F(InputTest, EscapeClosesTheTopmostThingOpen) {
    int reachedBehind = 0;
    auto* behind = EventListenerKeyboard::create();
    behind->onKeyPressed = [&reachedBehind](EventKeyboard::KeyCode, Event*) { ++reachedBehind; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(behind, 1);

    field->settings->showSettingsBar();
    field->openProgramView();
    harness.tap(world(field->target->targetButton));
    ASSERT_NE(field->target->targetPopup, nullptr);
    pass(0.3f);

    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(field->target->targetPopup, nullptr);
    EXPECT_TRUE(field->isProgramViewOpen());
    EXPECT_TRUE(field->settings->settingsBarOpen);
    pass(0.3f);
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(field->isProgramViewOpen());
    EXPECT_TRUE(field->settings->settingsBarOpen);
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(field->settings->settingsBarOpen);
    EXPECT_EQ(reachedBehind, 0);
    // Nothing left to close: the key goes on.
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(reachedBehind, 1);
    Director::getInstance()->getEventDispatcher()->removeEventListener(behind);
}

// Under an entry or a chooser the wheel moves nothing.
TEST_F(InputTest, TheWheelLeavesTheFieldStillUnderAChooser) {
    harness.tap(world(field->target->targetButton));
    ASSERT_NE(field->target->targetPopup, nullptr);
    const Vec2 offset = field->fieldView->scrollView->getOffset();
    harness.mouseScroll(Vec2(600, 400), 0, 3);
    harness.mouseScroll(Vec2(600, 400), 0, 3, kCtrl);
    pass(0.3f);
    EXPECT_EQ(field->fieldView->scrollView->getOffset(), offset);
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
}

// The program's title: small, in the theme's deep blue, at the top of the field; a new program has
// none until its first store names it.
TEST_F(InputTest, TheTitleSitsAtTheTopOfTheFieldInThemeBlue) {
    ASSERT_NE(field->topBar->titleLabel, nullptr);
    EXPECT_EQ(field->topBar->titleLabel->getString(), "");
    layOnRow(kLed1, kBasic, 0);
    field->saveField();
    ASSERT_FALSE(field->currentData->title.empty());
    EXPECT_EQ(field->topBar->titleLabel->getString(), field->currentData->title);

    RefPtr<SaveData> data(field->currentData);
    data->title = std::string(200, 'W');
    reopen();
    const Label* title = field->topBar->titleLabel;
    EXPECT_EQ(title->getColor(), theme::kDeepBlue);
    EXPECT_LE(title->getSystemFontSize(), 16.0f);
    const Vec2 at = world(title);
    EXPECT_GT(at.y, 730.0f);
    // Over the field, clear of the palette and of the buttons at the top right.
    const float half = title->getContentSize().width / 2;
    EXPECT_GT(at.x - half, 275.0f);
    EXPECT_LT(at.x + half,
              world(field->topBar->undoButton).x - field->topBar->undoButton->getContentSize().width / 2);
    EXPECT_TRUE(title->getString().ends_with("…")) << "a long title is cut";
    // Drawn: deep blue pixels at its place.
    harness.step();
    int blue = 0;
    for (float x = at.x - half; x < at.x + half; x += 1) {
        const Color4B c = harness.pixelAt(Vec2(x, at.y));
        if (c.b > 100 && c.b > c.r + 60) ++blue;
    }
    EXPECT_GT(blue, 10);
}

} // namespace
