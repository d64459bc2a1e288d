// Loop cards without a partner, found on the field as the editor will badge them.
#include "cards/UnpairedLoops.h"

#include "CardsFixture.h"
#include "support/FakeCardField.h"

#include <ostream>

using testing_support::FakeCardField;
using Row = FakeCardField::Row;
using Fault = UnpairedLoopCard::Fault;

// Failure output gives the row, the slot, the loop edge and kind as numbers, and which partner is
// missing.
void PrintTo(const UnpairedLoopCard& card, std::ostream* os) {
    *os << "{row " << card.row << ", slot " << card.slot << ", edge " << static_cast<int>(card.loop.edge)
        << ", kind " << static_cast<int>(card.loop.kind)
        << (card.fault == Fault::startWithoutEnd ? ", start without end}" : ", end without start}");
}

namespace {

// Cards as {set, index, value}: a forever loop in set 0, loops of 3, of 5 and of a typed count in
// set 2, and a beep that is no loop.
const PlacedCard kForever{0, 4, ""};
const PlacedCard kForeverEnd{0, 5, ""};
const PlacedCard kThree{2, 4, ""};
const PlacedCard kThreeEnd{2, 5, ""};
const PlacedCard kFive{2, 6, ""};
const PlacedCard kFiveEnd{2, 7, ""};
const PlacedCard kTyped{2, 8, "4"};
const PlacedCard kTypedEnd{2, 9, ""};
const PlacedCard kBeep{2, 3, ""};

// Marks as the expectations write them: which edge of the loop and which kind.
constexpr LoopMark opens(LoopKind kind) {
    return {LoopEdge::opens, kind};
}
constexpr LoopMark closes(LoopKind kind) {
    return {LoopEdge::closes, kind};
}

// One card per row, always in slot 0, so a card's row is its place in the list.
std::vector<Row> column(const std::vector<PlacedCard>& cards) {
    std::vector<Row> rows;
    for (const PlacedCard& card : cards)
        rows.push_back(Row{card});
    return rows;
}

using UnpairedLoopsTest = CardsFixture;

// Results are listed in field order, row then slot. As the cases show, an end pairs only with the
// latest open start of its own kind, and any start opened after that one and still open is
// reported as lacking its end. An end with no open start of its kind is reported and leaves the
// open starts as they were.
TEST_F(UnpairedLoopsTest, FindsEveryLoopCardWithoutItsPartner) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<UnpairedLoopCard> expected;
    };
    // Slot numbers count empty slots too: in the row {empty, 3, empty, forever end} the end is at
    // slot 3. Non-loop cards, and sets or indices outside the catalogue, including -1, are
    // ignored.
    const Case cases[] = {
        {"an empty field", {Row{std::nullopt}, Row{}}, {}},
        {"a forever loop", column({kForever, kBeep, kForeverEnd}), {}},
        {"loops of every kind nested",
         column({kForever, kThree, kFive, kTyped, kBeep, kTypedEnd, kFiveEnd, kThreeEnd, kForeverEnd}),
         {}},
        {"loops one after the other", column({kThree, kThreeEnd, kThree, kThreeEnd}), {}},
        {"a start alone",
         column({kBeep, kForever, kBeep}),
         {{1, 0, opens(LoopKind::forever), Fault::startWithoutEnd}}},
        {"an end alone", column({kTypedEnd}), {{0, 0, closes(LoopKind::typed), Fault::endWithoutStart}}},
        {"an end before its start",
         column({kForeverEnd, kBeep, kForever}),
         {{0, 0, closes(LoopKind::forever), Fault::endWithoutStart},
          {2, 0, opens(LoopKind::forever), Fault::startWithoutEnd}}},
        {"the inner end forgotten: only the inner start lacks it",
         column({kForever, kThree, kBeep, kForeverEnd}),
         {{1, 0, opens(LoopKind::three), Fault::startWithoutEnd}}},
        {"a counted end does not close a forever loop",
         column({kForever, kBeep, kThreeEnd}),
         {{0, 0, opens(LoopKind::forever), Fault::startWithoutEnd},
          {2, 0, closes(LoopKind::three), Fault::endWithoutStart}}},
        {"nor a forever end a counted loop",
         column({kTyped, kBeep, kForeverEnd}),
         {{0, 0, opens(LoopKind::typed), Fault::startWithoutEnd},
          {2, 0, closes(LoopKind::forever), Fault::endWithoutStart}}},
        {"the end of 3 does not close a loop of 5",
         column({kFive, kBeep, kThreeEnd}),
         {{0, 0, opens(LoopKind::five), Fault::startWithoutEnd},
          {2, 0, closes(LoopKind::three), Fault::endWithoutStart}}},
        {"two starts, one end: the end closes the inner one",
         column({kForever, kForever, kForeverEnd}),
         {{0, 0, opens(LoopKind::forever), Fault::startWithoutEnd}}},
        {"crossed loops",
         column({kForever, kThree, kForeverEnd, kThreeEnd}),
         {{1, 0, opens(LoopKind::three), Fault::startWithoutEnd},
          {3, 0, closes(LoopKind::three), Fault::endWithoutStart}}},
        {"in field order",
         column({kTypedEnd, kForever, kThree, kFiveEnd}),
         {{0, 0, closes(LoopKind::typed), Fault::endWithoutStart},
          {1, 0, opens(LoopKind::forever), Fault::startWithoutEnd},
          {2, 0, opens(LoopKind::three), Fault::startWithoutEnd},
          {3, 0, closes(LoopKind::five), Fault::endWithoutStart}}},
        {"several slots in a row, empty ones between",
         {Row{std::nullopt, kThree, std::nullopt, kForeverEnd}, Row{kThreeEnd, kForever}},
         {{0, 3, closes(LoopKind::forever), Fault::endWithoutStart},
          {1, 1, opens(LoopKind::forever), Fault::startWithoutEnd}}},
        {"cards that are no loop, and cards outside the catalogue",
         {Row{kBeep}, Row{PlacedCard{0, 99, ""}}, Row{PlacedCard{7, 4, ""}}, Row{PlacedCard{-1, 5, ""}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pairing must not depend on the target, so each case is checked under both.
        for (const Target target : {Target::jam, Target::latte}) {
            useTarget(target);
            EXPECT_EQ(findUnpairedLoops(FakeCardField(c.rows)), c.expected);
        }
    }
}

} // namespace
