// Undo and redo on the model alone: every kind of edit is one step that puts back the stored
// program and the generated text exactly, cards keep their names across steps, and the history
// keeps its steps, drops what could be redone after a new edit and forgets the oldest past its
// limit.
#include "ProgramFixture.h"
#include "program/UndoHistory.h"

#include <functional>
#include <string>
#include <vector>

using namespace program_test;

namespace {

class Undo : public ProgramFixture {
  protected:
    // Rows 10 to 30 hold LED on, LED off and a wait of 5.
    void layThree() {
        program = Program(fieldLayout());
        useTarget(Target::jam);
        layOnRow(kLed1, 0);
        layOnRow(kLed0, 1);
        layOnRow(kWaitAny, 2, "5");
    }

    struct Saved {
        std::vector<StoredCard> file;
        std::string text;
        bool operator==(const Saved&) const = default;
    };
    Saved saved() const { return {program.stored(), text()}; }

    // The target as the editor keeps it: the program's and the generator's.
    void applyStep(const ProgramState& state) {
        program.apply(state);
        DeviceManager::getInstance()->target = program.target();
    }
};

TEST_F(Undo, EveryKindOfEditIsOneStepPutBackExactly) {
    struct Edit {
        const char* what;
        std::function<void()> make;
    };
    const Edit edits[] = {
        {"a card laid", [this] { drop(kLed1, onRow(4)); }},
        {"a card moved to another row",
         [this] {
             Drag drag(program, program.rowCard(0));
             dragBy(drag, rowPoint(3) - rowPoint(0), frame);
         }},
        {"a chain moved",
         [this] {
             moveChain(program.rowCard(0), rowPoint(3) - rowPoint(0) + Point{40, 0});
         }},
        {"a card removed", [this] { program.remove(program.rowCard(1)); }},
        {"a number changed", [this] { program.setValue(program.rowCard(2), "12"); }},
        {"a row inserted", [this] { program.insertRow(1); }},
        {"a row deleted", [this] { program.deleteRow(0); }},
        {"the target switched",
         [this] {
             program.setTarget(static_cast<int>(Target::latte));
             DeviceManager::getInstance()->target = static_cast<int>(Target::latte);
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        layThree();
        UndoHistory history;
        history.reset(program.state());
        const Saved before = saved();
        edit.make();
        EXPECT_TRUE(history.record(program.state())) << "one step";
        const Saved after = saved();
        ASSERT_NE(after, before) << "the edit changed nothing";

        applyStep(*history.undo());
        EXPECT_EQ(saved(), before);
        applyStep(*history.redo());
        EXPECT_EQ(saved(), after);
        // And back once more: the steps hold however often they are taken.
        applyStep(*history.undo());
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(history.undoCount(), 0u);
    }
}

// Undo puts back the cards themselves: rows, links and counts; a card the step did not touch keeps
// its name, and one brought back has its old name.
TEST_F(Undo, CardsKeepTheirNamesAcrossSteps) {
    layThree();
    const CardId first = program.rowCard(0);
    const CardId off = program.rowCard(1);
    const CardId wait = program.rowCard(2);
    const ProgramState before = program.state();
    program.deleteRow(1); // LED off goes, the wait moves up
    ASSERT_EQ(program.count(kLed0), 0);
    ASSERT_EQ(program.rowCard(1), wait);

    const Change back = program.apply(before);
    EXPECT_TRUE(back.whole);
    EXPECT_EQ(back.added, std::vector<CardId>{off});
    EXPECT_TRUE(back.removed.empty());
    EXPECT_EQ(program.rowCard(0), first);
    EXPECT_EQ(program.rowCard(1), off);
    EXPECT_EQ(program.rowCard(2), wait);
    EXPECT_EQ(card(off).head, 1);
    EXPECT_EQ(card(wait).value, "5");
    EXPECT_EQ(card(first).links[2], off);
    EXPECT_EQ(card(off).links[2], wait);
    EXPECT_EQ(program.count(kLed0), 1);
    EXPECT_EQ(program.cards().size(), 3u);

    // A new card never takes a name a step still knows.
    const CardId fresh = lay(kLed1, Point{800, 3000});
    EXPECT_GT(fresh, wait);
    for (const ProgramState::CardState& c : before.cards)
        EXPECT_NE(c.id, fresh);

    // Forward again: the card brought back goes, and a card of the later step is taken away.
    const ProgramState withFresh = program.state();
    const Change forward = program.apply(before);
    EXPECT_EQ(forward.removed, std::vector<CardId>{fresh});
    program.apply(withFresh);
    EXPECT_EQ(program.find(fresh)->kind, kLed1);
}

// The same edit twice is no step; only the stacking is brought up to date.
TEST_F(Undo, AnEditThatChangesNothingIsNoStep) {
    layThree();
    UndoHistory history;
    history.reset(program.state());
    Drag drag(program, program.rowCard(0));
    drag.raise();
    drag.move({}, frame);
    EXPECT_FALSE(history.record(program.state()));
    EXPECT_EQ(history.current().cards[0].zOrder, 3);
    EXPECT_FALSE(history.canUndo());
}

// More than a hundred steps, all the way back and forth again.
TEST_F(Undo, AHundredStepsAndMore) {
    layThree();
    UndoHistory history;
    history.reset(program.state());
    const CardId wait = program.rowCard(2);
    constexpr int kSteps = 120;
    for (int i = 1; i <= kSteps; ++i) {
        program.setValue(wait, std::to_string(i));
        ASSERT_TRUE(history.record(program.state()));
    }
    EXPECT_EQ(history.undoCount(), static_cast<std::size_t>(kSteps));
    for (int i = kSteps - 1; i >= 0; --i) {
        applyStep(*history.undo());
        EXPECT_EQ(card(wait).value, i == 0 ? "5" : std::to_string(i));
    }
    EXPECT_EQ(program.stored()[2].value, "5");
    for (int i = 1; i <= kSteps; ++i)
        applyStep(*history.redo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(program.stored()[2].value, std::to_string(kSteps));
}

// The history alone: a step only for a change, redo dropped by a new step, the oldest step going
// past the limit.
TEST(UndoHistoryTest, StepsRedoAndLimit) {
    const auto state = [](float x, int z = 0) {
        ProgramState s;
        ProgramState::CardState c;
        c.position = Point{x, 0};
        c.zOrder = z;
        s.cards.push_back(c);
        return s;
    };
    UndoHistory history(3);
    history.reset(state(0));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.record(state(0.001f, 7))) << "stacking alone is no step";
    EXPECT_EQ(history.current().cards[0].zOrder, 7);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        EXPECT_TRUE(history.record(state(x)));
    EXPECT_EQ(history.undoCount(), 3u) << "the oldest went";
    ASSERT_NE(history.undo(), nullptr);
    EXPECT_EQ(history.current().cards[0].position.x, 3.0f);
    EXPECT_TRUE(history.canRedo());
    EXPECT_TRUE(history.record(state(9)));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undo()->cards[0].position.x, 3.0f);
    EXPECT_EQ(history.undo()->cards[0].position.x, 2.0f);
    EXPECT_EQ(history.undo()->cards[0].position.x, 1.0f);
    EXPECT_EQ(history.undo(), nullptr);
    EXPECT_EQ(history.redo()->cards[0].position.x, 2.0f);
}

} // namespace
