// The program as text in the real editor, headless: exactly the generator's row lines, following
// an edit in the frame it is made, the row under the finger and the running row highlighted, the
// clipboard, and the rows of the field moving aside for the panel.
#include "UndoFixture.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "field/ProgramView.h"
#include "locale/LanguageManager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using namespace field_test;

namespace {

constexpr int kLoopForever = 4; // basic
constexpr int kLoopEnd = 5;     // basic
constexpr int kCountedLoop = 8; // full, a number card
constexpr int kCountedEnd = 9;  // full

class ProgramViewTest : public UndoFixture {
  protected:
    ProgramViewTest() {
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
        open();
    }

    ProgramView* openView() {
        harness.tap(world(field->settings->programViewButton));
        pass(0.3f);
        EXPECT_TRUE(field->isProgramViewOpen());
        return field->programView;
    }

    // The lines the panel shows, top down.
    std::vector<std::string> shown() const {
        std::vector<std::pair<float, std::string>> lines;
        for (Label* label : field->programView->lineLabels)
            if (label->isVisible()) lines.emplace_back(-label->getPositionY(), label->getString());
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> text;
        for (const auto& line : lines)
            text.push_back(line.second);
        return text;
    }

    // The generator's row chunks, cut into lines without their ends.
    std::vector<std::string> generatedRowLines() const {
        ProgramGenerator generator(*field->program);
        std::vector<std::string> lines;
        while (const auto chunk = generator.next()) {
            if (generator.lastRow() < 0) continue;
            std::string text = chunk->text;
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(start, end - start);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
                start = end + 1;
            }
        }
        return lines;
    }

    // The lines a highlight bar lies behind.
    std::vector<std::string> behind(const LayerColor* bar) const {
        std::vector<std::string> lines;
        if (!bar->isVisible()) return lines;
        const Rect box = bar->getBoundingBox();
        for (Label* label : field->programView->lineLabels)
            if (label->isVisible() && box.containsPoint(label->getPosition()))
                lines.push_back(label->getString());
        return lines;
    }

    Rect panel() const {
        const Size size = field->programView->getContentSize();
        return Rect(world(field->programView), size);
    }
};

TEST_F(ProgramViewTest, ShowsTheGeneratorsRowLinesForEachTarget) {
    struct Card {
        int row;
        int index;
        int tab;
        const char* value;
    };
    struct Case {
        const char* what;
        Target target;
        std::vector<Card> cards;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"jam: numbered lines, a gap keeps the numbers",
         Target::jam,
         {{0, kLed1, kBasic, ""}, {1, kWaitAny, kFull, "2.5"}, {3, kLed0, kBasic, ""}},
         {"10 LED 1", "20 WAIT 150", "40 LED 0"}},
        {"latte: indented, a text of two lines",
         Target::latte,
         {{0, kLoopForever, kBasic, ""},
          {1, kCountedLoop, kFull, "2"},
          {2, kLed1, kBasic, ""},
          {3, kCountedEnd, kFull, ""},
          {4, kLoopEnd, kBasic, ""}},
         {"while(go){", "  i=0;", "while(i<2&go){", "    led(1);", "  i=i+1;", "go=go&uart()<0;}",
          "go=go&uart()<0;}"}},
        {"an empty field", Target::jam, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceManager::getInstance()->target = static_cast<int>(c.target);
        open();
        for (const Card& card : c.cards)
            layOnRow(card.index, card.tab, card.row, card.value);
        openView();
        EXPECT_EQ(shown(), generatedRowLines());
        EXPECT_EQ(shown(), c.expected);
        EXPECT_EQ(field->programView->emptyHint->isVisible(), c.expected.empty());
        // In the console font.
        for (Label* label : field->programView->lineLabels)
            EXPECT_TRUE(label->isTTF());
    }
}

// The line of a loop card without its partner shows in the fault's colour until the partner comes.
TEST_F(ProgramViewTest, TheLineOfALoopWithoutItsPartnerIsMarked) {
    layOnRow(kLoopForever, kBasic, 0);
    layOnRow(kLed1, kBasic, 1);
    field->saveField();
    openView();
    const auto colourOf = [this](const std::string& text) {
        for (Label* label : field->programView->lineLabels)
            if (label->isVisible() && label->getString() == text) return label->getColor();
        ADD_FAILURE() << "no line " << text;
        return Color3B();
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{"10 @LOOP", "20 LED 1"}));
    EXPECT_EQ(colourOf("10 @LOOP"), ProgramView::kUnpairedLoopInk);
    EXPECT_NE(colourOf("20 LED 1"), ProgramView::kUnpairedLoopInk);

    layOnRow(kLoopEnd, kBasic, 2);
    field->saveField();
    harness.step();
    for (Label* label : field->programView->lineLabels) {
        if (label->isVisible()) {
            EXPECT_NE(label->getColor(), ProgramView::kUnpairedLoopInk) << label->getString();
        }
    }
}

// A card dragged into a row shows as a line in the frame it snaps; a number typed, an undo and a
// change of target show at once too.
TEST_F(ProgramViewTest, FollowsAnEditInTheSameFrame) {
    layOnRow(kLed1, kBasic, 0);
    field->saveField();
    openView();
    ASSERT_EQ(shown(), (std::vector<std::string>{"10 LED 1"}));

    CardSprite* item = field->palette->paletteItems.at(kLed0);
    Vec2 finger = world(item);
    harness.touchBegan(finger);
    pass(testing_support::Harness::kFrame);
    moveFinger(finger, Vec2(480, finger.y));
    ASSERT_NE(field->fieldView->paletteDropCard, nullptr);
    CardSprite* card = field->fieldView->paletteDropCard;
    const Vec2 target = headAnchor(head(1)) + Vec2(100, 0);
    const Vec2 way = finger + (target - world(card)) - finger;
    bool seen = false;
    for (int i = 1; i <= 40 && !seen; ++i) {
        harness.touchMoved(finger + way * (static_cast<float>(i) / 40.0f));
        harness.step();
        if (cardOn(1) == card) {
            // Snapped in this frame, still under the finger: already in the text.
            EXPECT_EQ(shown(), (std::vector<std::string>{"10 LED 1", "20 LED 0"}));
            seen = true;
        } else {
            EXPECT_EQ(shown(), (std::vector<std::string>{"10 LED 1"}));
        }
    }
    EXPECT_TRUE(seen);
    harness.touchEnded(finger + way);
    harness.step();

    field->undo();
    harness.step();
    EXPECT_EQ(shown(), (std::vector<std::string>{"10 LED 1"}));
    DeviceManager::getInstance()->target = static_cast<int>(Target::latte);
    harness.step();
    EXPECT_EQ(shown(), (std::vector<std::string>{"led(1);"}));
}

TEST_F(ProgramViewTest, TheRowUnderTheFingerOrThePointerAndTheRunningRowAreHighlighted) {
    layOnRow(kLed1, kBasic, 0);
    layOnRow(kCountedLoop, kFull, 1, "3");
    layOnRow(kLed0, kBasic, 2);
    field->setRunningRow(2);
    ProgramView* view = openView();
    // Highlighted behind the text, in two colours.
    EXPECT_EQ(behind(view->runningBar), (std::vector<std::string>{"30 LED 0"}));
    EXPECT_NE(view->runningBar->getColor(), view->pointedBar->getColor());

    harness.mouseMove(Vec2(600, world(head(1)).y));
    harness.step();
    EXPECT_EQ(view->getPointedRow(), 1);
    EXPECT_EQ(behind(view->pointedBar), (std::vector<std::string>{"20 FOR I = 1 TO 3"}));
    // A finger on the field, moved to another row.
    harness.touchBegan(Vec2(500, world(head(0)).y));
    harness.step();
    EXPECT_EQ(behind(view->pointedBar), (std::vector<std::string>{"10 LED 1"}));
    harness.touchMoved(Vec2(500, world(head(2)).y));
    harness.step();
    EXPECT_EQ(behind(view->pointedBar), (std::vector<std::string>{"30 LED 0"}));
    harness.touchEnded(Vec2(500, world(head(2)).y));
    harness.step();
    // Off the rows, over the palette: nothing.
    harness.mouseMove(Vec2(100, 400));
    harness.step();
    EXPECT_FALSE(view->pointedBar->isVisible());

    field->setRunningRow(0);
    EXPECT_EQ(behind(view->runningBar), (std::vector<std::string>{"10 LED 1"}));
    field->setRunningRow(-1);
    EXPECT_FALSE(view->runningBar->isVisible());
}

// Deeply nested loops make lines longer than the panel is wide: they go on in the lines under
// them, inside the panel, highlighted with their row; the copy keeps them whole.
TEST_F(ProgramViewTest, ALineTooLongForThePanelGoesOnInTheLinesUnderIt) {
    DeviceManager::getInstance()->target = static_cast<int>(Target::latte);
    open();
    const int depth = 6;
    for (int row = 0; row < depth; ++row)
        layOnRow(kLoopForever, kBasic, row);
    layOnRow(kLed1, kBasic, depth);
    for (int row = depth + 1; row <= 2 * depth; ++row)
        layOnRow(kLoopEnd, kBasic, row);
    // The innermost loop's end runs: its line is among the cut ones.
    field->setRunningRow(depth + 1);
    ProgramView* view = openView();

    const std::vector<std::string> whole = generatedRowLines();
    ASSERT_EQ(whole.at(depth + 1), std::string(2 * (depth - 1), ' ') + "go=go&uart()<0;}");
    // Every piece inside the panel; put back together, the pieces are the lines.
    const float right = view->textView->getViewSize().width;
    // Each row here makes one line, so a piece of the row before goes on with its line.
    std::vector<std::string> joined;
    int lastRow = -1;
    for (const ListingLine& piece : view->getShownLines()) {
        if (piece.row == lastRow) {
            joined.back() += piece.text.substr(piece.text.find_first_not_of(' '));
        } else {
            joined.push_back(piece.text);
        }
        lastRow = piece.row;
    }
    EXPECT_EQ(joined, whole);
    EXPECT_GT(view->getShownLines().size(), whole.size()) << "the deepest lines are cut";
    for (Label* label : view->lineLabels) {
        if (!label->isVisible()) continue;
        EXPECT_LE(label->getPositionX() + label->getContentSize().width, right) << label->getString();
    }
    // The running row's bar lies behind all of its pieces.
    std::string behindRunning;
    for (const std::string& piece : behind(view->runningBar))
        behindRunning += piece.substr(piece.find_first_not_of(' '));
    EXPECT_EQ(behindRunning, "go=go&uart()<0;}");

    harness.tap(world(view->copyButton));
    std::string all;
    for (const std::string& line : whole)
        all += line + "\n";
    EXPECT_EQ(platform.clipboard, all);
}

TEST_F(ProgramViewTest, TheCopyButtonPutsTheTextOnTheClipboard) {
    layOnRow(kLed1, kBasic, 0);
    layOnRow(kLed0, kBasic, 1);
    ProgramView* view = openView();
    EXPECT_FALSE(view->copiedNote->isVisible());
    harness.tap(world(view->copyButton));
    EXPECT_EQ(platform.clipboard, "10 LED 1\n20 LED 0\n");
    EXPECT_TRUE(view->copiedNote->isVisible()) << "it says so";
    pass(2.0f);
    EXPECT_FALSE(view->copiedNote->isVisible());
}

// Copying says so beside the copy button, where the eyes are, in the user's language; a clipboard
// that refuses the text says that instead.
TEST_F(ProgramViewTest, CopyingSaysSoBesideTheButton) {
    struct RefusingPlatform : testing_support::FakePlatform {
        bool setClipboardText(const std::string&) override { return false; }
    };
    struct Case {
        const char* locale;
        bool refused;
        const char* note;
    };
    for (const Case& c :
         {Case{"en_US", false, "Copied"}, Case{"ja_JP", false, "コピーしました"},
          Case{"en_US", true, "Can't copy"}, Case{"ja_JP", true, "コピー できませんでした"}}) {
        SCOPED_TRACE(std::string(c.locale) + (c.refused ? " refused" : ""));
        platform.setLocales({c.locale});
        LanguageManager::getInstance()->reload();
        open();
        layOnRow(kLed1, kBasic, 0);
        std::optional<RefusingPlatform> refusing;
        if (c.refused) refusing.emplace();
        ProgramView* view = openView();
        harness.tap(world(view->copyButton));
        pass(0.05f);
        ASSERT_TRUE(view->copiedNote->isVisible());
        const Label* text = nullptr;
        for (Node* child : view->copiedNote->getChildren())
            if (auto* label = dynamic_cast<Label*>(child)) text = label;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), c.note);

        const Rect note = worldRect(view->copiedNote);
        const Rect button = worldRect(view->copyButton);
        const float gapX =
            std::max({0.0f, note.getMinX() - button.getMaxX(), button.getMinX() - note.getMaxX()});
        const float gapY =
            std::max({0.0f, note.getMinY() - button.getMaxY(), button.getMinY() - note.getMaxY()});
        EXPECT_LE(std::hypot(gapX, gapY), 24) << "beside the button";
        EXPECT_FALSE(note.intersectsRect(button));
        const Rect close = worldRect(view->closeButton);
        EXPECT_FALSE(note.intersectsRect(close));
        EXPECT_GE(note.getMinX(), 0);
        EXPECT_LE(note.getMaxX(), 1024);
        EXPECT_LE(note.getMaxY(), 768);
        pass(2.0f);
        EXPECT_FALSE(view->copiedNote->isVisible());
        refusing.reset();
    }
    platform.setLocales({"en_US"});
    LanguageManager::getInstance()->reload();
}

// The panel lies over the right part of the field, left of the run controls; the rows move aside
// so that it hides none of them, at any zoom, and come back when it closes.
TEST_F(ProgramViewTest, TheRowsMoveAsideForThePanelAndBack) {
    const float centred = field->fieldView->scrollView->getOffset().x;
    ProgramView* view = openView();
    const auto rowsLeftAndRight = [this] {
        const Rect head0 = head(0)->getBoundingBox();
        const Node* content = field->fieldView->scrollView->container;
        const float left = content->convertToWorldSpace(Vec2(head0.getMinX(), 0)).x;
        const float right = content->convertToWorldSpace(Vec2(head0.getMaxX(), 0)).x;
        return std::pair{left, right};
    };
    for (float zoom : {1.0f, 0.5f, 0.75f}) {
        SCOPED_TRACE(zoom);
        field->fieldView->scrollView->setZoom(zoom);
        harness.step();
        const auto [left, right] = rowsLeftAndRight();
        EXPECT_LT(right, panel().getMinX());
        EXPECT_GE(rowButton("res/r_btn_add.png", 0)
                      ->getParent()
                      ->convertToWorldSpace(rowButton("res/r_btn_add.png", 0)->getBoundingBox().origin)
                      .x,
                  275.0f);
        EXPECT_GT(left, 275.0f);
    }
    field->fieldView->scrollView->setZoom(1.0f);
    // Left of the run controls, under the buttons at the top, above the settings bar.
    EXPECT_LE(panel().getMaxX(),
              world(field->target->targetButton).x - field->target->targetButton->getContentSize().width / 2);
    EXPECT_LT(panel().getMaxY(),
              world(field->topBar->undoButton).y - field->topBar->undoButton->getContentSize().height / 2);
    EXPECT_GT(panel().getMinY(), 96.0f);

    // Its close button, and the rows are centred again.
    harness.tap(world(view->closeButton));
    pass(0.3f);
    EXPECT_FALSE(field->isProgramViewOpen());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getOffset().x, centred);
    // The button opens it again, and Escape closes it.
    openView();
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    pass(0.3f);
    EXPECT_FALSE(field->isProgramViewOpen());
    EXPECT_FLOAT_EQ(field->fieldView->scrollView->getOffset().x, centred);
}

// A long program scrolls in the panel by the wheel over it, and the field stays; a row pointed at
// below the shown lines scrolls them into view.
TEST_F(ProgramViewTest, ALongProgramScrollsInThePanel) {
    for (int row = 0; row < 40; ++row)
        layOnRow(row % 2 ? kLed0 : kLed1, kBasic, row);
    ProgramView* view = openView();
    ASSERT_EQ(shown().size(), 40u);
    const Vec2 text = view->textView->getOffset();
    const Vec2 rows = field->fieldView->scrollView->getOffset();
    harness.mouseScroll(panel().origin + Vec2(100, 200), 0, 2);
    pass(0.3f);
    EXPECT_GT(view->textView->getOffset().y, text.y);
    EXPECT_EQ(field->fieldView->scrollView->getOffset(), rows);

    // Row 40 pointed at: its line comes into view.
    showRowAt(39, 300);
    harness.mouseMove(Vec2(500, 300));
    pass(0.5f);
    ASSERT_EQ(view->getPointedRow(), 39);
    const Rect shownArea = view->textView->viewRectInWorld();
    const Vec2 last =
        view->lineLabels.at(39)->getParent()->convertToWorldSpace(view->lineLabels.at(39)->getPosition());
    EXPECT_TRUE(shownArea.containsPoint(last));
}

} // namespace
