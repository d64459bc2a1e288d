// The editor's node tree, layout and shared controls, driven through the real engine.
#include "FieldFixture.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "field/BoardChooser.h"
#include "field/RunControls.h"
#include "field/SettingsBar.h"
#include "field/TargetChooser.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;
using namespace field_test;
namespace fs = std::filesystem;

namespace {

// The screen size in points that every expected position here is worked out from. The palette
// takes the first 275 of W, and the field takes the rest.
constexpr float W = 1024;
constexpr float H = 768;
const double kContentHeight = 768.0 * 7.33;

// A failed ASSERT_NE inside a void helper returns from the helper only. The caller's test keeps
// running, and `what` labels which node's position failed.
void expectAt(const Node* node, float x, float y, const char* what) {
    ASSERT_NE(node, nullptr) << what;
    EXPECT_NEAR(node->getPositionX(), x, 1e-3) << what;
    EXPECT_NEAR(node->getPositionY(), y, 1e-3) << what;
}

// Compares red, green and blue only, so alpha never matters. Each channel may differ by up to
// `tolerance`: (105, 208, 238) matches (110, 203, 243), but a red of 112 does not.
bool near(const Color4B& a, const Color4B& b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The frame colour as read back from the rendered screen by harness.pixelAt, not the theme
// constant itself.
const Color4B kThemeBlue{105, 208, 238, 255};

// Adds nothing of its own. open, pass, head, cardOn, world, findSprite, imageSize, harness and
// platform all come from FieldFixture.
class FieldStructure : public FieldFixture {};

// A new program has identifier 0 and an empty path, so it has no record on disk until the first
// save.
TEST_F(FieldStructure, NewProgramShowsFortyNumberedRowsFromTheTopOfTheField) {
    open();
    ASSERT_NE(field->currentData, nullptr);
    EXPECT_EQ(field->currentData->identifier, 0);
    EXPECT_TRUE(field->currentData->path.empty());
    ASSERT_EQ(field->fieldView->rowHeads.size(), 40u);
    ASSERT_EQ(field->program->rowCount(), 40);

    const Size plate = imageSize("res/r_field_no.png");
    const Size headSize = imageSize("res/r_field.png");
    const Size button = imageSize("res/r_btn_add.png");
    // The centre of the field area right of the palette is (1024 - 275) / 2 + 275 = 649.5. The
    // plates stand 142 left of it, at 507.5.
    const float plateX = (W - 275) * 0.5f + 275 - 142;
    std::vector<std::string> numbers;
    std::vector<Sprite*> adds;
    std::vector<Sprite*> deletes;
    // Collects the labels and buttons in child order, so the i-th one found is taken to belong to
    // row i. Buttons are told apart only by the end of their texture path.
    for (Node* child : field->fieldView->scrollView->container->getChildren()) {
        if (auto* label = dynamic_cast<LabelAtlas*>(child)) numbers.push_back(label->getString());
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            const std::string& path = sprite->getTexture()->getPath();
            if (path.ends_with("res/r_btn_add.png")) adds.push_back(sprite);
            if (path.ends_with("res/r_btn_delete.png")) deletes.push_back(sprite);
        }
    }
    ASSERT_EQ(numbers.size(), 40u);
    ASSERT_EQ(adds.size(), 40u);
    ASSERT_EQ(deletes.size(), 40u);

    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(numbers[static_cast<std::size_t>(i)], std::to_string(10 * (i + 1)));
        // Row i's plate centre: 50 below the content's top, then one plate height per row. Row 0
        // sits at kContentHeight - 50 - plate.height / 2.
        const float plateY = static_cast<float>(kContentHeight - 50.0 - plate.height * (i + 0.5));
        CardSprite* rowHead = head(i);
        // The head touches the plate's right edge: plate centre plus half the plate plus half the
        // head.
        expectAt(rowHead, plateX + plate.width / 2 + headSize.width / 2, plateY, "row head");
        // Cards snap 5 right of the row head's left edge, halfway up; rows follow one another.
        EXPECT_EQ(field->fieldView->rowPoint(i), rowHead->getPosition() + Vec2(5 - headSize.width / 2, 0));
        // Line numbers go 10, 20, ... 400 for rows 0 to 39.
        EXPECT_EQ(program::Program::lineNumber(i), 10 * (i + 1));
        EXPECT_EQ(cardOn(i), nullptr);

        Sprite* add = adds[static_cast<std::size_t>(i)];
        Sprite* remove = deletes[static_cast<std::size_t>(i)];
        // Each button's tag is its row index. The touch test further down finds a row's buttons by
        // this tag.
        EXPECT_EQ(add->getTag(), i);
        EXPECT_EQ(remove->getTag(), i);
        // Both buttons share one x, left of the plate. The add button is centred on the plate's
        // top edge and the delete button on its middle.
        expectAt(add, plateX - plate.width / 2 - button.width / 2, plateY + plate.height / 2, "add");
        expectAt(remove, plateX - plate.width / 2 - button.width / 2, plateY, "delete");
        EXPECT_FALSE(field->program->placedCard(i, 0).has_value());
    }

    // The view, below the title's bar, shows the content at zoom 1 from 30 below its top: the first
    // row starts 20 below the bar, room for its add button.
    const float bar = FieldScene::kTitleBarHeight;
    // -768 * 6.33 is the content height less one screen. The bar and the 30 are then applied, and
    // the wheel test later reads this same place as minOffset().y + 30.
    EXPECT_NEAR(field->fieldView->scrollView->getOffset().y, -768.0 * 6.33 - bar + 30, 1e-2);
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getZoom(), 1.0f);
    EXPECT_NEAR(field->fieldView->scrollView->getContentSize().height, kContentHeight, 1e-2);
    // The content is 1.5 screens wide.
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getContentSize().width, 1536);
    // In screen coordinates, row 0's head has its top edge 20 below the bar.
    EXPECT_NEAR(world(head(0)).y + headSize.height / 2, H - bar - 20, 1e-2);
    EXPECT_EQ(field->program->rowCount(), 40);
    // A real row has one slot. Row 40, one past the last row, has none.
    EXPECT_EQ(field->program->slotCount(0), 1);
    EXPECT_EQ(field->program->slotCount(40), 0);
}

TEST_F(FieldStructure, ControlsArePlacedFromTheirImageSizes) {
    open();
    const Size clean = imageSize("res/r_card_clean.png");
    // The clean sprite sits 50 from the right and 70 from the top. It starts at opacity 0 rather
    // than hidden.
    expectAt(field->fieldView->cardCleanSprite, W - clean.width / 2 - 50, H - clean.height / 2 - 70,
             "card clean");
    EXPECT_EQ(field->fieldView->cardCleanSprite->getOpacity(), 0);

    // The palette spans the full screen height. Its scroll view is inset 5 at the left and bottom,
    // and 265 = 275 - 2 * 5.
    EXPECT_EQ(field->palette->palettePanel->getContentSize(), Size(275, 768));
    expectAt(field->palette->paletteView, 5, 5, "palette view");
    EXPECT_EQ(field->palette->paletteView->getViewSize(), Size(265, 710));

    const Size up = imageSize("res/menuup.png");
    const Size down = imageSize("res/menudown.png");
    // Both arrows are centred on the 275-wide panel. The up arrow's top edge is 48 below the
    // screen's top, and the down arrow rests on the bottom.
    expectAt(findSprite(field->palette->palettePanel, "res/menuup.png"), 137.5f, H - up.height / 2 - 53 + 5,
             "up arrow");
    expectAt(findSprite(field->palette->palettePanel, "res/menudown.png"), 137.5f, down.height / 2,
             "down arrow");

    ASSERT_EQ(field->palette->cardSetTabs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        Sprite* tab = field->palette->cardSetTabs.at(static_cast<std::size_t>(i));
        const Size s = tab->getContentSize();
        // Tab 0 sits 5 from the panel's left edge, tab 1 at its centre and tab 2 5 from its right
        // edge. The tag gives the card set's number.
        const float x = i == 0 ? s.width / 2 + 5 : i == 1 ? 137.5f : 275 - s.width / 2 - 5;
        expectAt(tab, x, H - s.height / 2 - 5, "tab");
        EXPECT_EQ(tab->getTag(), i);
    }

    // The settings bar, closed.
    expectAt(field->settings->settingsBar, 0, -92, "settings bar");
    EXPECT_FALSE(field->settings->settingsBarOpen);
    const Size port = imageSize("res/r_port.png");
    const Size box = imageSize("res/r_port_input.png");
    // The port icon's left edge is 5 right of the palette's edge at 275. The box sits 10 past the
    // icon, and everything lies on the line y = 61.
    const float portX = 275 + 5 + port.width / 2;
    // Its picture follows the chosen board (the Simulator has its own): found as the icon, not by picture.
    expectAt(field->boards->portIcon, portX, 61, "port");
    expectAt(field->boards->portBox, portX + port.width / 2 + 10 + box.width / 2, 61, "port box");
    expectAt(field->boards->portLabel, portX + port.width / 2 + 20, 61, "port label");
    // Beside the box, 8 clear of its end.
    const Size reload = imageSize("res/r_reload.png");
    // The reload button is placed from the box's actual x, so it follows the box wherever the box
    // is put.
    expectAt(field->boards->reloadButton,
             field->boards->portBox->getPositionX() + box.width / 2 + 8 + reload.width / 2, 61, "reload");
    const Size back = imageSize("res/r_setting_back1.png");
    const Size gear = imageSize("res/r_setting.png");
    // These positions are in the bar's own coordinates. The backdrop and gear sit flush right,
    // above y 96.
    expectAt(findSprite(field->settings->settingsBar, "res/r_setting_back1.png"), W - back.width / 2,
             96 + back.height / 2, "settings back");
    expectAt(findSprite(field->settings->settingsBar, "res/r_setting.png"), W - gear.width / 2 - 10,
             96 + gear.height / 2 + 10, "settings button");

    // The right-hand controls and the return button.
    const Size player = imageSize("res/r_player.png");
    // The right-hand controls line up on the screen's vertical middle. Stop sits 120 below it and
    // target 120 above it, both 10 from the right edge.
    expectAt(findSprite(field, "res/r_player.png"), W - player.width / 2, H / 2, "player");
    const Size play = field->run->playButton->getContentSize();
    expectAt(field->run->playButton, W - play.width / 2 - 30, H / 2, "play");
    const Size stop = field->run->stopButton->getContentSize();
    expectAt(field->run->stopButton, W - stop.width / 2 - 10, H / 2 - 120, "stop");
    const Size target = field->target->targetButton->getContentSize();
    expectAt(field->target->targetButton, W - target.width / 2 - 10, H / 2 + 120, "target");
    const Size recordBack = imageSize("res/r_record_back.png");
    const Size record = imageSize("res/r_record.png");
    expectAt(findSprite(field, "res/r_record_back.png"), W - recordBack.width / 2, H - recordBack.height / 2,
             "return back");
    expectAt(findSprite(field, "res/r_record.png"), W - record.width / 2 - 10, H - record.height / 2 - 10,
             "return");

    // Drawing order: the field first, the palette above it, the bar above both.
    ASSERT_GE(field->getChildrenCount(), 3u);
    // Child order gives the drawing order: the scroll view first and the settings bar third. The
    // palette at index 1 is not asserted.
    EXPECT_EQ(field->getChildren().at(0), field->fieldView->scrollView);
    EXPECT_EQ(field->getChildren().at(2), field->settings->settingsBar);

    // The blue frame around the field, on top of everything beside it.
    for (const Vec2 p : {Vec2(272, 400), Vec2(600, 766), Vec2(1021, 300), Vec2(600, 2)}) {
        // One sample point inside each side of the field's frame: left next to x 275, then top,
        // right and bottom. pixelAt reads the drawn screen.
        const Color4B pixel = harness.pixelAt(p);
        EXPECT_TRUE(near(pixel, kThemeBlue))
            << p.x << "," << p.y << ": " << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
}

TEST_F(FieldStructure, SettingsButtonSlidesTheBarAndReversesAMoveAtOnce) {
    open();
    Sprite* gear = findSprite(field->settings->settingsBar, "res/r_setting.png");
    ASSERT_NE(gear, nullptr);

    // The open flag flips at the tap, but the bar moves afterwards. Within 0.25 s it reaches y 0
    // from -92.
    harness.tap(world(gear));
    EXPECT_TRUE(field->settings->settingsBarOpen);
    pass(0.25f);
    expectAt(field->settings->settingsBar, 0, 0, "open");

    harness.tap(world(gear));
    EXPECT_FALSE(field->settings->settingsBarOpen);
    pass(0.1f);
    // After 0.1 s of closing, the bar must be strictly between -10 and -82, so it is still moving.
    const float midway = field->settings->settingsBar->getPositionY();
    EXPECT_LT(midway, -10);
    EXPECT_GT(midway, -82);

    // Reversed from where it is: up again without reaching the bottom first.
    harness.touchBegan(world(gear));
    // Pressed and released in the same frame, the bar is reversed at once, with no frame passing
    // first.
    harness.touchEnded(world(gear));
    EXPECT_TRUE(field->settings->settingsBarOpen);
    // Tracks the lowest y over 20 frames. Had the bar gone on down to -92 before turning back,
    // this would fall below the midpoint.
    float lowest = field->settings->settingsBar->getPositionY();
    for (int i = 0; i < 20; ++i) {
        pass(testing_support::Harness::kFrame);
        lowest = std::min(lowest, field->settings->settingsBar->getPositionY());
    }
    EXPECT_GE(lowest, midway - 1);
    expectAt(field->settings->settingsBar, 0, 0, "open again");
}

TEST_F(FieldStructure, CopyrightLabelOpensTheMakersPage) {
    open();
    // Opens the bar without a tap, and 0.3 s lets the slide finish.
    field->settings->showSettingsBar();
    pass(0.3f);
    Label* copyright = nullptr;
    for (Node* child : field->settings->settingsBar->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(child);
            label && label->getString() == "© 2026 Kestrel Cards developers")
            copyright = label;
    }
    ASSERT_NE(copyright, nullptr);
    // With anchor (1, 0), the position is the label's bottom-right corner, so it ends 8 from the
    // right edge.
    EXPECT_EQ(copyright->getAnchorPoint(), Vec2(1, 0));
    expectAt(copyright, W - 8, 10, "copyright");
    const Size s = copyright->getContentSize();
    // Taps the label's centre: half its width left of the anchor and half its height up.
    harness.tap(Vec2(W - 8 - s.width / 2, 10 + s.height / 2));
    // The fixture's platform records each URL it is asked to open. Exactly one must be opened.
    ASSERT_EQ(platform.urls.size(), 1u);
    EXPECT_TRUE(platform.urls[0].starts_with("https://"));
}

// x is the pointer's x: left of 275 the wheel scrolls the palette a card a notch, from 275 the
// field a row a notch, never past the ends. Each turn eases in over a few frames.
TEST_F(FieldStructure, MouseWheelScrollsThePaletteLeftOf275AndTheFieldFrom275) {
    open();
    // The wheel steps by one row's spacing over the field and by one palette item's spacing over
    // the palette.
    const float row = head(0)->getPositionY() - head(1)->getPositionY();
    const float card = field->palette->paletteItems.at(0)->getPositionY() -
                       field->palette->paletteItems.at(1)->getPositionY();
    struct Case {
        float x;
        float wheel;
        bool palette;
    };
    // x 274 is the palette's last column and 275 the field's first. x 10 checks the palette far
    // from that border.
    for (const Case c : {Case{274, 1, true}, Case{274, -1, true}, Case{275, 1, false}, Case{600, 2, false},
                         Case{600, -2, false}, Case{600, -1, false}, Case{10, 1, true}}) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.wheel);
        FieldScrollView* moved = c.palette ? field->palette->paletteView : field->fieldView->scrollView;
        FieldScrollView* still = c.palette ? field->fieldView->scrollView : field->palette->paletteView;
        const Vec2 before = moved->getOffset();
        const Vec2 other = still->getOffset();
        harness.mouseScroll(Vec2(c.x, 400), 0, c.wheel);
        // The step, clamped to [minOffset, maxOffset]. When the view is already at an end,
        // expected equals before and the easing check is skipped.
        const float expected =
            std::max(moved->minOffset().y,
                     std::min(moved->maxOffset().y, before.y + (c.palette ? card : row) * c.wheel));
        if (expected != before.y) {
            // Smoothly: part of the way after a frame, all of it a little later.
            harness.step();
            // After one frame the view has moved, but less than the full step.
            EXPECT_GT(std::abs(moved->getOffset().y - before.y), 0.0f);
            EXPECT_LT(std::abs(moved->getOffset().y - before.y), std::abs(expected - before.y));
        }
        harness.advance(0.3f);
        EXPECT_NEAR(moved->getOffset().y, expected, 1e-3);
        // The wheel only ever moves a view vertically, and only the view under the pointer.
        EXPECT_EQ(moved->getOffset().x, before.x);
        EXPECT_EQ(still->getOffset(), other);
    }
    // The field opened 30 short of its top: a step upward goes no further than the top, and
    // another stays put.
    EXPECT_NEAR(field->fieldView->scrollView->getOffset().y, field->fieldView->scrollView->minOffset().y + 30,
                1e-3);
    // The field steps net +1, +2, -2, -1 rows, so it is back 30 from its top. The first upward
    // step stops at minOffset, and the second does not move it.
    for (int step = 0; step < 2; ++step) {
        harness.mouseScroll(Vec2(600, 400), 0, -1);
        harness.advance(0.3f);
        EXPECT_NEAR(field->fieldView->scrollView->getOffset().y, field->fieldView->scrollView->minOffset().y,
                    1e-3);
    }
}

TEST_F(FieldStructure, MiddleClickOverTheFieldTogglesTheZoom) {
    open();
    using Button = EventMouse::MouseButton;
    // A middle click at x 600 halves the zoom. Left and right buttons leave it alone, and so does
    // a middle click at 274 over the palette.
    harness.mouseDown(Button::BUTTON_MIDDLE, Vec2(600, 400));
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getZoom(), 0.5f);
    harness.mouseDown(Button::BUTTON_LEFT, Vec2(600, 400));
    harness.mouseDown(Button::BUTTON_RIGHT, Vec2(600, 400));
    harness.mouseDown(Button::BUTTON_MIDDLE, Vec2(274, 400));
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getZoom(), 0.5f);
    // A second middle click over the field, at its first column, restores zoom 1.
    harness.mouseDown(Button::BUTTON_MIDDLE, Vec2(275, 400));
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getZoom(), 1.0f);
    harness.mouseDown(Button::BUTTON_LEFT, Vec2(600, 400));
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getZoom(), 1.0f);
}

TEST_F(FieldStructure, PaletteArrowsScrollBy300AndStopAtBothEnds) {
    open();
    Sprite* up = findSprite(field->palette->palettePanel, "res/menuup.png");
    Sprite* down = findSprite(field->palette->palettePanel, "res/menudown.png");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    FieldScrollView* palette = field->palette->paletteView;
    // The most negative offset the palette can take: its view height less its content height.
    const float lowest = palette->getViewSize().height - palette->getContentSize().height;

    // The palette opens on its first cards: the up arrow has nothing more to show.
    const Vec2 start = palette->getOffset();
    harness.tap(world(up));
    // 1.1 s lets each 300-point scroll animation finish before the offset is read.
    pass(1.1f);
    EXPECT_NEAR(palette->getOffset().y, std::max(lowest, start.y - 300), 1e-2);

    // Down in steps of 300 until the offset reaches 0, and no further.
    float expected = palette->getOffset().y;
    for (int i = 0; i < 6; ++i) {
        harness.tap(world(down));
        pass(1.1f);
        // Each press of down adds 300, capped at 0. Once the palette reaches 0, further presses
        // leave it there.
        expected = std::min(0.0f, expected + 300);
        EXPECT_NEAR(palette->getOffset().y, expected, 1e-2) << i;
    }
    EXPECT_NEAR(palette->getOffset().y, 0, 1e-2);

    harness.tap(world(up));
    pass(1.1f);
    EXPECT_NEAR(palette->getOffset().y, std::max(lowest, -300.0f), 1e-2);

    // Acts on the press, before any release.
    const float before = palette->getOffset().y;
    // Only the press is sent, then time passes: the scroll must already have happened.
    harness.touchBegan(world(down));
    pass(1.1f);
    EXPECT_NEAR(palette->getOffset().y, std::min(0.0f, before + 300), 1e-2);
    harness.touchEnded(world(down));
}

// The row buttons take touches over their picture widened by half, and over at least 44 points
// square whatever the zoom, centred on them; between two buttons the nearer one takes the touch.
TEST_F(FieldStructure, RowButtonsTakeTouchesOverAtLeast44PointsWhateverTheZoom) {
    open();
    const auto button = [this](const char* image, int row) -> Sprite* {
        for (Node* child : field->fieldView->scrollView->container->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite && sprite->getTag() == row && sprite->getTexture()->getPath().ends_with(image))
                return sprite;
        }
        return nullptr;
    };
    // The add button of the second row; the delete button of that row lies 64 below it at zoom 1.
    Sprite* add = button("res/r_btn_add.png", 1);
    Sprite* remove = button("res/r_btn_delete.png", 1);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);
    struct Case {
        float zoom;
        Vec2 fromAdd; // from the add button's centre, on the screen
        Sprite* pressed;
    };
    // At zoom 1 a touch 29 from the add button hits and 31 misses. At -36 it falls nearer the
    // delete button 64 below. At zoom 0.5 the buttons shrink, and the 44-point minimum gives a
    // reach of 22, so 21 hits and 23 misses. The delete button is then 32 below, so -14 picks add
    // and -18 picks delete.
    const std::vector<Case> cases = {
        {1.0f, Vec2(0, 0), add},      {1.0f, Vec2(29, 0), add},     {1.0f, Vec2(-29, 0), add},
        {1.0f, Vec2(31, 0), nullptr}, {1.0f, Vec2(0, 29), add},     {1.0f, Vec2(0, -33), nullptr},
        {1.0f, Vec2(0, -36), remove}, {0.5f, Vec2(9, 0), add},      {0.5f, Vec2(21, 0), add},
        {0.5f, Vec2(-21, 0), add},    {0.5f, Vec2(23, 0), nullptr}, {0.5f, Vec2(0, -14), add},
        {0.5f, Vec2(0, -18), remove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " at (" + std::to_string(c.fromAdd.x) + ", " +
                     std::to_string(c.fromAdd.y) + ")");
        field->fieldView->scrollView->setZoom(c.zoom);
        const Vec2 at = world(add) + c.fromAdd;
        harness.touchBegan(at);
        // A pressed button shows opacity 192, and an unpressed one 255.
        EXPECT_EQ(add->getOpacity(), c.pressed == add ? 192 : 255);
        EXPECT_EQ(remove->getOpacity(), c.pressed == remove ? 192 : 255);
        // Lifted far away: released without acting.
        harness.touchEnded(Vec2(700, 700));
        EXPECT_EQ(add->getOpacity(), 255);
        EXPECT_EQ(remove->getOpacity(), 255);
    }
}

TEST_F(FieldStructure, ARowButtonActsOnItsOwnRow) {
    open();
    // The card is placed at row 1's head height, so connecting it snaps it to row 1.
    CardSprite* card = field->fieldView->placeCard(kLed1, kBasic, Vec2(700, head(1)->getPositionY()), 255);
    ASSERT_NE(card, nullptr);
    field->fieldView->connectWhereItLies(card);
    ASSERT_EQ(cardOn(1), card);

    Sprite* add = nullptr;
    for (Node* child : field->fieldView->scrollView->container->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getTag() == 1 && sprite->getTexture()->getPath().ends_with("res/r_btn_add.png"))
            add = sprite;
    }
    ASSERT_NE(add, nullptr);
    // Row 1's add button moves the card from row 1 to row 2 and leaves row 1 empty.
    harness.tap(world(add));
    pass(0.2f);
    EXPECT_EQ(cardOn(1), nullptr);
    EXPECT_EQ(cardOn(2), card);
}

TEST_F(FieldStructure, PlayButtonSlidOffBeforeLiftingDoesNothing) {
    open();
    const Vec2 play = world(field->run->playButton);
    harness.touchBegan(play);
    // Pressing dims the play button's face to 192.
    EXPECT_EQ(field->run->playButton->face->getOpacity(), 192);
    // Sliding 200 away before lifting cancels the press: no loading or sending overlay is made.
    harness.touchMoved(play + Vec2(0, 200));
    harness.touchEnded(play + Vec2(0, 200));
    pass(0.2f);
    EXPECT_EQ(field->run->playButton->face->getOpacity(), 255);
    EXPECT_EQ(field->run->loadingOverlay, nullptr);
    EXPECT_EQ(field->run->sendingOverlay, nullptr);
    // Passes unless the save folder exists, is not empty and holds img1.png, which would mean a
    // save and thumbnail took place.
    EXPECT_FALSE(fs::exists(saved("savedatas")) && !fs::is_empty(saved("savedatas")) &&
                 fs::exists(saved("savedatas/img1.png")));
}

TEST_F(FieldStructure, TheStopButtonTakesTouchesOnlyWhileShown) {
    open();
    const Vec2 stop = world(field->run->stopButton);
    // A hidden stop button must not dim under a touch. Once visible, it dims, and sliding 300 away
    // before lifting restores it.
    field->run->stopButton->setVisible(false);
    harness.touchBegan(stop);
    EXPECT_EQ(field->run->stopButton->getOpacity(), 255);
    harness.touchEnded(stop);
    field->run->stopButton->setVisible(true);
    harness.touchBegan(stop);
    EXPECT_EQ(field->run->stopButton->getOpacity(), 192);
    harness.touchMoved(stop + Vec2(0, 300));
    harness.touchEnded(stop + Vec2(0, 300));
    EXPECT_EQ(field->run->stopButton->getOpacity(), 255);
}

TEST_F(FieldStructure, ReturnShowsTheBrowserOnlyAfterTheThumbnailIsWritten) {
    Scene* browser = nullptr;
    // The factory keeps the scene it makes, so the test can check that the browser ends up shown.
    FieldScene::setBrowserFactory([&browser] {
        browser = Scene::create();
        return browser;
    });
    open();
    field->fieldView->placeCard(kLed1, kBasic, Vec2(700, head(0)->getPositionY()), 255);
    field->saveField();
    pass(0.1f);
    const fs::path thumbnail = saved(field->currentData->imagepath);
    ASSERT_TRUE(fs::exists(thumbnail));
    // The thumbnail is removed, so only the return button can write it again.
    fs::remove(thumbnail);

    Scene* editor = Director::getInstance()->getRunningScene();
    harness.tap(world(findSprite(field, "res/r_record.png")));
    bool left = false;
    // Checked every frame for up to 90 frames: on the first frame the editor is no longer running,
    // the thumbnail must already exist.
    for (int i = 0; i < 90 && !left; ++i) {
        if (Director::getInstance()->getRunningScene() != editor) {
            left = true;
            EXPECT_TRUE(fs::exists(thumbnail)) << "left before the thumbnail was written";
        }
        pass(testing_support::Harness::kFrame);
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(fs::exists(thumbnail));
    // The first scene after the editor need not be the browser, but 0.6 s later it must be.
    pass(0.6f);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), browser);
}

TEST_F(FieldStructure, ASecondPressOfReturnWhileLeavingIsIgnored) {
    int browsers = 0;
    FieldScene::setBrowserFactory([&browsers] {
        ++browsers;
        return Scene::create();
    });
    open();
    const Vec2 button = world(findSprite(field, "res/r_record.png"));
    // Two taps in one frame, then a third 0.1 s later. Over the whole second, only one browser may
    // be made.
    harness.touchBegan(button);
    harness.touchEnded(button);
    harness.touchBegan(button);
    harness.touchEnded(button);
    pass(0.1f);
    harness.tap(button);
    pass(1.0f);
    EXPECT_EQ(browsers, 1);
}

TEST_F(FieldStructure, ReturnWithoutABrowserOpensAFreshEditor) {
    open();
    // With no browser factory set in this test, return ends in a scene whose only child is a new
    // FieldScene holding a new record with identifier 0.
    harness.tap(world(findSprite(field, "res/r_record.png")));
    pass(0.8f);
    Scene* running = Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    auto* fresh = dynamic_cast<FieldScene*>(running->getChildren().at(0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, field);
    EXPECT_EQ(fresh->currentData->identifier, 0);
}

} // namespace
