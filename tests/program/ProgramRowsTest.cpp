// Cards taken off the field, and rows inserted and deleted, on the model alone: the rows each card
// ends on, where it comes to rest, what the change says for the views, and the generated text.
#include "ProgramFixture.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace program_test;

namespace {

// Adds nothing to ProgramFixture; each test below starts from the fixture's program, frame and
// helpers.
class Rows : public ProgramFixture {};

TEST_F(Rows, ARemovedCardLeavesItsRowItsLinksAndTheCounts) {
    const CardId above = layOnRow(kLed1, 0);
    const CardId gone = layOnRow(kLed0, 1);
    // A loose pair, linked.
    const CardId upper = layOnRow(kLed0, 10);
    const CardId lower = layOnRow(kWait1, 11);
    // Moving the chain from row 10 sideways by 300 carries both cards off the rows together, so
    // they stay linked as a loose pair: the lower card's link 0 names the upper, just as the row-0
    // card's link 2 names the row-1 card.
    moveChain(upper, Point{300, 0});
    ASSERT_EQ(card(above).links[2], gone);
    ASSERT_EQ(card(lower).links[0], upper);
    // Removing a card on a row frees that row in the change and clears the link the card above
    // held to it.
    const Change change = program.remove(gone);
    EXPECT_EQ(change.removed, std::vector<CardId>{gone});
    EXPECT_EQ(change.rowsFreed, std::vector<int>{1});
    EXPECT_EQ(program.find(gone), nullptr);
    EXPECT_EQ(program.rowCard(1), kNoCard);
    EXPECT_EQ(card(above).links[2], kNoCard);
    EXPECT_EQ(program.count(kLed0), 1);
    // Only row 0 still generates a line: the loose pair lies off the rows, though its LED 0 card
    // keeps the count at 1.
    EXPECT_EQ(lines(), std::vector<std::string>{"10 LED 1"});
    // Removing the upper card of the loose pair must clear the answering link on the card it held
    // below.
    program.remove(upper);
    EXPECT_EQ(card(lower).links[0], kNoCard);
}

// A second removal of the same id, and a removal of kNoCard, both report an empty change and leave
// the counts as they are.
TEST_F(Rows, ACardIsRemovedOnceAndOnlyWhenOnTheField) {
    const CardId id = layOnRow(kWait1, 0);
    EXPECT_FALSE(program.remove(id).empty());
    EXPECT_TRUE(program.remove(id).empty());
    EXPECT_TRUE(program.remove(kNoCard).empty());
    EXPECT_EQ(program.count(kWait1), 0);
    EXPECT_TRUE(program.cards().empty());
}

// A table of row edits: the cards laid on rows (by name), one edit, the rows after it and the
// lines sent for each target.
TEST_F(Rows, RowEditsMoveTheCardsAndTheProgram) {
    // Row r generates line number (r + 1) * 10, so inserting at row 2 moves the card there to row
    // 3 and its line to "40". slides says whether the change lists any moves; removed is how many
    // cards the edit took off.
    struct Case {
        const char* name;
        std::map<int, char> laid; // row -> A (LED 1) or B (LED 0) or W (wait 1 s)
        std::function<Change(Program&)> edit;
        std::map<int, char> after;
        std::vector<std::string> jam;
        std::vector<std::string> latte;
        bool slides;
        std::size_t removed;
    };
    const Case cases[] = {
        {"the add button at line 30 pushes the cards down",
         {{0, 'W'}, {2, 'A'}, {3, 'B'}, {4, 'A'}},
         [](Program& p) { return p.insertRow(2); },
         {{0, 'W'}, {3, 'A'}, {4, 'B'}, {5, 'A'}},
         {"10 WAIT 60", "40 LED 1", "50 LED 0", "60 LED 1"},
         {"sleep(1000*go);", "led(1);", "led(0);", "led(1);"},
         true,
         0},
        {"deleting the top row removes its card and lifts the rest",
         {{0, 'A'}, {1, 'B'}, {kLastRow, 'W'}},
         [](Program& p) { return p.deleteRow(0); },
         {{0, 'B'}, {kLastRow - 1, 'W'}},
         {"10 LED 0", "390 WAIT 60"},
         {"led(0);", "sleep(1000*go);"},
         true,
         1},
        {"deleting an empty row lifts the rows below",
         {{0, 'A'}, {2, 'B'}},
         [](Program& p) { return p.deleteRow(1); },
         {{0, 'A'}, {1, 'B'}},
         {"10 LED 1", "20 LED 0"},
         {"led(1);", "led(0);"},
         true,
         0},
        {"an insert below the last card moves nothing",
         {{0, 'A'}},
         [](Program& p) { return p.insertRow(5); },
         {{0, 'A'}},
         {"10 LED 1"},
         {"led(1);"},
         false,
         0},
        {"an insert while the last row holds a card is refused",
         {{1, 'A'}, {kLastRow, 'B'}},
         [](Program& p) { return p.insertRow(0); },
         {{1, 'A'}, {kLastRow, 'B'}},
         {"20 LED 1", "400 LED 0"},
         {"led(1);", "led(0);"},
         false,
         0},
        {"rows outside the field change nothing",
         {{0, 'A'}, {kLastRow, 'B'}},
         [](Program& p) {
             // Rows -1, 40 and 1000 lie outside the field; their inserts and deletes are gathered
             // into one change, which must leave the cards where they were and slide nothing.
             Change all;
             for (const int row : {-1, 40, 1000}) {
                 all.append(p.insertRow(row));
                 all.append(p.deleteRow(row));
             }
             return all;
         },
         {{0, 'A'}, {kLastRow, 'B'}},
         {"10 LED 1", "400 LED 0"},
         {"led(1);", "led(0);"},
         false,
         0},
    };
    const std::map<char, CardKind> kinds = {{'A', kLed1}, {'B', kLed0}, {'W', kWait1}};
    for (const Case& c : cases) {
        for (const Target target : {Target::jam, Target::latte}) {
            SCOPED_TRACE(testing::Message() << c.name << (target == Target::jam ? ", jam" : ", latte"));
            // A fresh program for each case and target, so cards laid in one run cannot sit on the
            // rows of the next.
            program = Program(fieldLayout());
            useTarget(target);
            std::map<CardId, char> names;
            for (const auto& [row, name] : c.laid)
                names[layOnRow(kinds.at(name), row)] = name;
            const std::vector<StoredCard> before = program.stored();

            const Change change = c.edit(program);
            std::map<int, char> after;
            for (int row = 0; row < program.rowCount(); ++row) {
                // Each row card must name its row and already rest at its snapped position, even
                // while a view may still be showing it slide.
                if (const CardId id = program.rowCard(row)) {
                    after[row] = names.at(id);
                    EXPECT_EQ(card(id).head, row);
                    // At rest on its row, as the model has it at once.
                    EXPECT_EQ(position(id), program.snappedPosition(card(id).kind, row));
                }
            }
            EXPECT_EQ(after, c.after);
            EXPECT_EQ(lines(), target == Target::jam ? c.jam : c.latte);
            EXPECT_EQ(change.removed.size(), c.removed);
            EXPECT_EQ(!change.moved.empty(), c.slides);
            for (const Change::Move& move : change.moved) {
                EXPECT_TRUE(move.slide);
                EXPECT_EQ(move.to, position(move.card));
                // Each move spans exactly one row pitch of 128 in either direction; a card pushed
                // down by an insert ends at a y 128 lower than where it started.
                EXPECT_NEAR(move.from.y - move.to.y, move.to.y < move.from.y ? 128 : -128, 1e-3);
            }
            // Rows taken and freed are those whose card changed.
            for (int row = 0; row < program.rowCount(); ++row) {
                // A row counts as freed exactly when it had a card before the edit and none after;
                // a row that gains a card only has to appear among those taken.
                const bool taken = std::count(change.rowsTaken.begin(), change.rowsTaken.end(), row) > 0;
                const bool freed = std::count(change.rowsFreed.begin(), change.rowsFreed.end(), row) > 0;
                const bool had = c.laid.count(row) > 0;
                const bool has = c.after.count(row) > 0;
                EXPECT_EQ(freed, had && !has) << row;
                if (!had && has) {
                    EXPECT_TRUE(taken) << row;
                }
            }
            // The refused case is recognised by its name; a refused edit must leave the stored
            // file exactly as it was before the edit.
            if (std::string(c.name).find("refused") != std::string::npos) {
                EXPECT_TRUE(change.refused);
                EXPECT_EQ(program.stored(), before);
            } else {
                EXPECT_FALSE(change.refused);
            }
        }
    }
}

// The file holds the cards where a row edit leaves them at once, whatever a view still shows.
TEST_F(Rows, RowEditsAreStoredWhereTheCardsEndUp) {
    // The card on row 5 is pushed to row 6 by the insert at 3, while the card on row 1 lies above
    // the insert and stays put.
    const CardId moved = layOnRow(CardKind{kBasic, 4}, 5);
    const CardId stays = layOnRow(CardKind{kBasic, 5}, 1);
    const Point end = program.snappedPosition(CardKind{kBasic, 4}, 6);
    program.insertRow(3);
    std::vector<StoredCard> stored = program.stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].index, 4);
    EXPECT_EQ(stored[0].x, static_cast<int>(end.x));
    EXPECT_EQ(stored[0].y, static_cast<int>(end.y));
    EXPECT_EQ(stored[0].row, 6);
    EXPECT_EQ(stored[1].y, static_cast<int>(position(stays).y));

    // Deleting row 1 removes the card lying there and lifts the other card from row 6 back to row
    // 5.
    program.deleteRow(1);
    stored = program.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].y, static_cast<int>(program.snappedPosition(card(moved).kind, 5).y));
}

// With no cards laid, neither edit has anything to move, free or remove, so both changes are
// empty.
TEST_F(Rows, RowEditsOnAnEmptyFieldChangeNothing) {
    EXPECT_TRUE(program.insertRow(0).empty());
    EXPECT_TRUE(program.deleteRow(7).empty());
}

// A second edit right after a first takes the cards on from where the first left them.
TEST_F(Rows, ASecondEditTakesTheCardsOnFromWhereTheFirstLeftThem) {
    // The first insert moves the card from row 2 to row 3 and the second moves it on to row 4. The
    // second move must start where the first one ended, not where the card lay before either edit.
    const CardId id = layOnRow(kLed1, 2);
    const Change first = program.insertRow(2);
    const Change second = program.insertRow(0);
    EXPECT_EQ(program.rowCard(4), id);
    EXPECT_EQ(position(id), program.snappedPosition(kLed1, 4));
    ASSERT_EQ(second.moved.size(), 1u);
    EXPECT_EQ(second.moved[0].from, first.moved.at(0).to);
}

// A last row emptied makes room again.
TEST_F(Rows, TheLastRowEmptiedInsertsAgain) {
    // While the last row holds a card, every insert is refused, even one made at the last row
    // itself.
    layOnRow(kLed1, kLastRow - 1);
    const CardId last = layOnRow(kLed0, kLastRow);
    EXPECT_TRUE(program.lastRowHoldsCard());
    EXPECT_TRUE(program.insertRow(kLastRow - 1).refused);
    EXPECT_TRUE(program.insertRow(kLastRow).refused);
    // Deleting the last row removes its card; the next insert then pushes the card from the row
    // above into the last row, which holds a card again.
    const Change removed = program.deleteRow(kLastRow);
    EXPECT_EQ(removed.removed, std::vector<CardId>{last});
    EXPECT_FALSE(program.lastRowHoldsCard());
    const CardId moved = program.rowCard(kLastRow - 1);
    EXPECT_FALSE(program.insertRow(kLastRow - 1).refused);
    EXPECT_EQ(program.rowCard(kLastRow), moved);
    EXPECT_TRUE(program.lastRowHoldsCard());
}

} // namespace
