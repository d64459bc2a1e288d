// Undo and redo in the real editor, headless: every kind of finished edit is one step that puts
// back the stored program and the generated text exactly, keeping zoom and scroll; the buttons and
// the keys; a hundred steps and more; and the history on its own.
#include "UndoFixture.h"
#include "engine/EditBox.h"
#include "engine/LabelAtlas.h"
#include "field/TargetChooser.h"
#include "field/TopBar.h"
#include "widgets/Theme.h"

#include <functional>
#include <string>

using namespace engine;
using namespace field_test;

namespace {

class UndoTest : public UndoFixture {
  protected:
    // Rows 10 to 30 hold LED on, LED off and a wait of 5, stored; the field zoomed and scrolled.
    void openWithCards() {
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
        open();
        layOnRow(kLed1, kBasic, 0);
        layOnRow(kLed0, kBasic, 1);
        layOnRow(kWaitAny, kFull, 2, "5");
        field->saveField();
        field->fieldView->scrollView->setZoom(0.8f);
        showRowAt(0, 680);
        pass(0.1f);
    }

    struct Program {
        ValueVector file;
        std::string text;
        bool operator==(const Program&) const = default;
    };
    Program program() const { return {storedCards(), programText()}; }

    void tapButton(const Node* button) {
        harness.tap(world(button));
        pass(0.05f);
    }

    Sprite* choice(int target) const {
        return static_cast<Sprite*>(field->target->targetPopup->getChildByTag(target));
    }
};

TEST_F(UndoTest, EveryKindOfEditIsOneStepUndoneAndRedoneExactly) {
    struct Edit {
        const char* what;
        std::function<void()> make;
    };
    const Edit edits[] = {
        {"a card laid from the palette", [this] { dragFromPalette(kLed1, 4); }},
        {"a card moved to another row",
         [this] {
             const Vec2 from = grip(cardOn(0));
             holdAndDrag(from, from + Vec2(0, world(head(3)).y - world(head(0)).y), 0.1f, 24);
         }},
        {"a chain moved",
         [this] {
             const Vec2 from = grip(cardOn(0));
             holdAndDrag(from, from + Vec2(40, world(head(3)).y - world(head(0)).y), 0.5f, 24);
         }},
        {"a card removed on the bin",
         [this] { holdAndDrag(grip(cardOn(1)), world(field->fieldView->cardCleanSprite), 0.1f, 30); }},
        {"a number changed",
         [this] {
             harness.tap(grip(cardOn(2)));
             ASSERT_NE(field->numberEntry->numberEditOverlay, nullptr);
             harness.pressKey(KeyCode::KEY_BACKSPACE);
             harness.typeText("12");
             harness.pressKey(KeyCode::KEY_ENTER);
         }},
        {"a row inserted", [this] { tapButton(rowButton("res/r_btn_add.png", 1)); }},
        {"a row deleted", [this] { tapButton(rowButton("res/r_btn_delete.png", 0)); }},
        {"the target switched",
         [this] {
             tapButton(field->target->targetButton);
             ASSERT_NE(field->target->targetPopup, nullptr);
             pass(0.1f);
             tapButton(choice(static_cast<int>(Target::latte)));
         }},
    };
    int i = 0;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        openWithCards();
        const Program before = program();
        const std::size_t steps = field->undoHistory.undoCount();
        edit.make();
        pass(0.5f);
        const Program after = program();
        ASSERT_NE(after, before) << "the edit changed nothing";
        EXPECT_EQ(field->undoHistory.undoCount(), steps + 1) << "one step";

        const float zoom = field->fieldView->scrollView->getZoom();
        const Vec2 offset = field->fieldView->scrollView->getOffset();
        ctrlKey(KeyCode::KEY_Z);
        EXPECT_EQ(program(), before);
        EXPECT_EQ(field->fieldView->scrollView->getZoom(), zoom);
        EXPECT_EQ(field->fieldView->scrollView->getOffset(), offset);
        EXPECT_EQ(field->undoHistory.undoCount(), steps);

        // Both ways of redoing.
        if (i++ % 2 == 0) {
            ctrlKey(KeyCode::KEY_Y);
        } else {
            ctrlKey(KeyCode::KEY_Z, true);
        }
        EXPECT_EQ(program(), after);
        EXPECT_EQ(field->fieldView->scrollView->getZoom(), zoom);
        EXPECT_EQ(field->fieldView->scrollView->getOffset(), offset);
        // And back once more: the steps hold however often they are taken.
        ctrlKey(KeyCode::KEY_Z);
        EXPECT_EQ(program(), before);
    }
}

// Undo puts back the cards themselves: counts, connections, links, tints; a card the step did not
// touch stays the same card, turned over as it was.
TEST_F(UndoTest, UndoPutsBackTheCardsAndLeavesTheOthersAlone) {
    openWithCards();
    CardSprite* first = cardOn(0);
    first->flip();
    pass(0.5f);
    ASSERT_TRUE(first->showingBack);
    tapButton(rowButton("res/r_btn_delete.png", 1)); // LED off goes, the wait moves up
    pass(0.3f);
    ASSERT_EQ(field->program->count(program::CardKind{kBasic, kLed0}), 0);
    ASSERT_EQ(cardOn(1)->index, kWaitAny);

    ASSERT_TRUE(field->undo());
    EXPECT_EQ(cardOn(0), first);
    EXPECT_TRUE(first->showingBack);
    ASSERT_NE(cardOn(1), nullptr);
    EXPECT_EQ(cardOn(1)->index, kLed0);
    EXPECT_EQ(rowOf(cardOn(1)), 1);
    EXPECT_EQ(cardOn(2)->value, "5");
    EXPECT_EQ(head(1)->face->getColor(), theme::kBlue);
    EXPECT_EQ(head(3)->face->getColor(), Color3B::WHITE);
    EXPECT_EQ(field->fieldView->linked(cardOn(0), 2), cardOn(1));
    EXPECT_EQ(field->fieldView->linked(cardOn(1), 2), cardOn(2));
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, kLed0}), 1);
    EXPECT_EQ(field->palette->paletteCountLabels.at(kLed0)->getString(), "1");
    EXPECT_EQ(field->fieldView->placedCards().size(), 3u);
    // The cards taken away by the undo are gone from the field, not only from the lists.
    int cards = 0;
    for (Node* child : field->fieldView->scrollView->container->getChildren())
        if (field->fieldView->placedCards().contains(dynamic_cast<CardSprite*>(child))) ++cards;
    EXPECT_EQ(cards, 3);
}

// A card an undo made again is the one the steps further back use: turned over, it stays so.
TEST_F(UndoTest, ACardMadeAgainIsTheOneFurtherStepsUse) {
    openWithCards();
    setValue(cardOn(2), "7");
    field->saveField(); // a step that keeps LED off
    tapButton(rowButton("res/r_btn_delete.png", 1));
    pass(0.3f);
    ASSERT_TRUE(field->undo());
    CardSprite* remade = cardOn(1);
    ASSERT_EQ(remade->index, kLed0);
    remade->flip();
    pass(0.5f);
    ASSERT_TRUE(field->undo()); // the wait back to 5
    EXPECT_EQ(cardOn(2)->value, "5");
    EXPECT_EQ(cardOn(1), remade);
    EXPECT_TRUE(remade->showingBack);
}

TEST_F(UndoTest, TheButtonsLookDisabledWhenThereIsNothingToUndoOrRedo) {
    DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
    open();
    ASSERT_NE(field->topBar->undoButton, nullptr);
    ASSERT_NE(field->topBar->redoButton, nullptr);
    EXPECT_TRUE(picture(field->topBar->undoButton).ends_with("res/r_undo_off.png"));
    EXPECT_TRUE(picture(field->topBar->redoButton).ends_with("res/r_redo_off.png"));
    // Beside the return button, at the top of the field.
    EXPECT_GT(world(field->topBar->undoButton).y, 700);
    EXPECT_LT(world(field->topBar->undoButton).x, world(field->topBar->redoButton).x);
    EXPECT_LT(world(field->topBar->redoButton).x + field->topBar->redoButton->getContentSize().width / 2,
              904);

    // Greyed, a press neither dims nor does anything.
    harness.touchBegan(world(field->topBar->undoButton));
    harness.step();
    EXPECT_EQ(field->topBar->undoButton->getOpacity(), 255);
    harness.touchEnded(world(field->topBar->undoButton));
    harness.step();

    dragFromPalette(kLed1, 0);
    EXPECT_TRUE(picture(field->topBar->undoButton).ends_with("res/r_undo.png"));
    EXPECT_TRUE(picture(field->topBar->redoButton).ends_with("res/r_redo_off.png"));
    tapButton(field->topBar->undoButton);
    EXPECT_TRUE(field->fieldView->placedCards().empty());
    EXPECT_TRUE(picture(field->topBar->undoButton).ends_with("res/r_undo_off.png"));
    EXPECT_TRUE(picture(field->topBar->redoButton).ends_with("res/r_redo.png"));
    tapButton(field->topBar->redoButton);
    ASSERT_EQ(field->fieldView->placedCards().size(), 1u);
    EXPECT_EQ(cardOn(0), field->fieldView->placedCards().at(0));

    // A new edit after an undo drops what could have been redone.
    tapButton(field->topBar->undoButton);
    dragFromPalette(kLed0, 1);
    EXPECT_FALSE(field->undoHistory.canRedo());
    EXPECT_TRUE(picture(field->topBar->redoButton).ends_with("res/r_redo_off.png"));
    EXPECT_EQ(field->fieldView->placedCards().size(), 1u);
    EXPECT_EQ(cardOn(1)->index, kLed0);
}

// More than a hundred steps, all the way back and forth again; each one stored.
TEST_F(UndoTest, AHundredStepsAndMore) {
    openWithCards();
    auto* wait = dynamic_cast<InputCardSprite*>(cardOn(2));
    ASSERT_NE(wait, nullptr);
    const std::size_t start = field->undoHistory.undoCount();
    constexpr int kSteps = 120;
    for (int i = 1; i <= kSteps; ++i) {
        setValue(wait, std::to_string(i));
        field->saveField();
    }
    EXPECT_EQ(field->undoHistory.undoCount(), start + kSteps);
    for (int i = kSteps - 1; i >= 0; --i) {
        ASSERT_TRUE(field->undo());
        EXPECT_EQ(cardOn(2)->value, i == 0 ? "5" : std::to_string(i));
    }
    EXPECT_EQ(storedCards()[2].asValueMap().at("value").asString(), "5");
    for (int i = 1; i <= kSteps; ++i)
        ASSERT_TRUE(field->redo());
    EXPECT_FALSE(field->redo());
    EXPECT_EQ(storedCards()[2].asValueMap().at("value").asString(), std::to_string(kSteps));
}

// Nothing is pulled from under a finger or an open entry; a press in place is no step.
TEST_F(UndoTest, NoUndoWhileSomethingIsUnderWay) {
    openWithCards();
    const std::size_t steps = field->undoHistory.undoCount();
    ASSERT_GT(steps, 0u);

    harness.touchBegan(grip(cardOn(0)));
    pass(0.1f);
    ASSERT_TRUE(field->fieldView->cardDragActive);
    ctrlKey(KeyCode::KEY_Z);
    harness.tap(world(field->topBar->undoButton), 1); // a second finger
    EXPECT_EQ(field->undoHistory.undoCount(), steps);
    harness.touchEnded(grip(cardOn(0)));
    pass(0.1f);
    // Picked up and put down where it was: the same program, so no new step.
    EXPECT_EQ(field->undoHistory.undoCount(), steps);

    harness.tap(grip(cardOn(2)));
    ASSERT_NE(field->numberEntry->numberEditOverlay, nullptr);
    ctrlKey(KeyCode::KEY_Z);
    EXPECT_EQ(field->undoHistory.undoCount(), steps);
    EXPECT_NE(field->numberEntry->numberEditOverlay, nullptr);
}

// The plates under the undo buttons and under the program-text button take the touches on them: a
// card lying beneath is neither taken nor opened.
TEST_F(UndoTest, TheButtonPlatesTakeTheTouchesOnThem) {
    DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
    open();
    const Vec2 betweenUndoButtons(
        (world(field->topBar->undoButton).x + world(field->topBar->redoButton).x) / 2, 760);
    const Vec2 besideProgramButton(world(field->settings->programViewButton).x, 60);
    for (const Vec2& onPlate : {betweenUndoButtons, besideProgramButton}) {
        SCOPED_TRACE(onPlate.y);
        CardSprite* card = field->fieldView->placeCard(
            kWaitAny, kFull, field->fieldView->scrollView->container->convertToNodeSpace(onPlate), 255);
        ASSERT_NE(card, nullptr);
        harness.tap(onPlate);
        EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
        harness.touchBegan(onPlate);
        pass(0.1f);
        EXPECT_FALSE(field->fieldView->cardDragActive);
        harness.touchEnded(onPlate);
        pass(0.1f);
        field->fieldView->deleteCard(card);
    }
}

TEST_F(UndoTest, AReopenedProgramStartsWithNothingToUndo) {
    openWithCards();
    dragFromPalette(kLed1, 4);
    ASSERT_TRUE(field->undoHistory.canUndo());
    reopen();
    EXPECT_FALSE(field->undoHistory.canUndo());
    EXPECT_FALSE(field->undoHistory.canRedo());
    EXPECT_EQ(field->fieldView->placedCards().size(), 4u);
}

} // namespace
