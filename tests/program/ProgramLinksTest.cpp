// The links between cards moved together, and the rows, stay consistent whatever the edits: the
// cards lying on a row head's point are exactly the cards that hold rows, every link is answered
// by its partner, and no chain runs in a circle. Links read from a file are checked against these
// rules and dropped where they break them.
#include "ProgramFixture.h"

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace program_test;

namespace {

// A card this close to a row head's point looks connected to anyone who sees it.
constexpr float kOnPoint = 2;

::testing::AssertionResult consistent(const Program& program) {
    const auto fail = [](const std::string& what) { return ::testing::AssertionFailure() << what; };
    for (const Card& card : program.cards()) {
        const std::string name = "card " + std::to_string(card.id);
        const int held = program.heldRow(card.id);
        if (card.head != held)
            return fail(name + " names row " + std::to_string(card.head) + " but holds " +
                        std::to_string(held));
        for (int row = 0; row < program.rowCount(); ++row) {
            const bool onPoint = program.connectionPoint(card).distance(program.rowPoint(row)) < kOnPoint;
            if (onPoint != (held == row))
                return fail(name + (onPoint ? " lies on row " : " holds but lies off row ") +
                            std::to_string(row));
        }
        for (std::size_t i = 0; i < 4; ++i) {
            const CardId linked = card.links[i];
            if (linked == kNoCard) continue;
            const Card* other = program.find(linked);
            if (!other) return fail(name + " is linked to a card that is gone");
            if (linked == card.id) return fail(name + " is linked to itself");
            if (other->links[(i + 2) % 4] != card.id)
                return fail(name + "'s link " + std::to_string(i) + " is not answered");
        }
        // A card that holds a row hangs below no loose card.
        if (held >= 0 && card.links[0] != kNoCard && program.heldRow(card.links[0]) < 0)
            return fail(name + " holds a row but hangs below a loose card");
        // Down the chain no card comes twice.
        std::set<CardId> seen{card.id};
        for (const Card* below = program.find(card.links[2]); below; below = program.find(below->links[2])) {
            if (!seen.insert(below->id).second) return fail(name + " starts a chain that runs in a circle");
        }
    }
    for (int row = 0; row < program.rowCount(); ++row) {
        const CardId holder = program.rowCard(row);
        if (holder != kNoCard && !program.find(holder))
            return fail("row " + std::to_string(row) + " holds a card that is gone");
    }
    return ::testing::AssertionSuccess();
}

class Links : public ProgramFixture {
  protected:
    void open(const std::vector<StoredCard>& stored) {
        program = Program(fieldLayout());
        program.restore(stored);
    }

    static StoredCard entry(CardKind kind, Point at, std::optional<long long> row,
                            std::vector<std::optional<long long>> links) {
        StoredCard stored;
        stored.tab = kind.tab;
        stored.index = kind.index;
        stored.x = static_cast<int>(at.x);
        stored.y = static_cast<int>(at.y);
        stored.zOrder = 1;
        stored.row = row;
        stored.links = std::move(links);
        return stored;
    }
};

// Random edits of every kind, at random zooms: after each one (and after each move of a drag) the
// program is consistent.
TEST_F(Links, EveryEditLeavesRowsPlacesAndLinksConsistent) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        program = Program(fieldLayout());
        std::mt19937 random(seed);
        const auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(random);
        };
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const auto anyCard = [&]() -> CardId {
            if (program.cards().empty()) return kNoCard;
            return program.cards()[static_cast<std::size_t>(pick(static_cast<int>(program.cards().size())))]
                .id;
        };
        std::vector<ProgramState> states{program.state()};
        for (int step = 0; step < 80; ++step) {
            const int op = pick(11);
            std::string what;
            if (op <= 2) {
                // A card from the palette, let go near a row or anywhere.
                const int row = pick(40);
                const Point at = op == 0 ? Point{uniform(200, 1400), uniform(0, kContentHeight)}
                                         : onRow(row, Point{uniform(-70, 70), uniform(-70, 70)});
                const CardId id = lay(pick(2) ? kLed1 : kLoop, at);
                Drag drag(program, id);
                drag.putDown(shownAt(uniform(0.5f, 1)));
                what = "drop";
            } else if (op <= 5) {
                // A card or a chain taken and moved in a few steps, at one zoom.
                const CardId id = anyCard();
                if (id == kNoCard) continue;
                const DragFrame zoomed = shownAt(pick(2) ? 1.0f : uniform(0.5f, 1));
                Drag drag(program, id);
                if (pick(2)) drag.takeChain();
                const int moves = 1 + pick(6);
                for (int m = 0; m < moves; ++m) {
                    const Point delta =
                        pick(3) ? Point{uniform(-40, 40), uniform(-40, 40)}
                                : Point{uniform(-300, 300), 128.0f * static_cast<float>(pick(5) - 2)};
                    drag.move(delta, zoomed);
                    ASSERT_TRUE(consistent(program)) << "after move " << m << " of step " << step;
                }
                drag.putDown(zoomed);
                what = "drag";
            } else if (op == 6) {
                // A chain brought right onto a row, where other cards may lie below.
                const CardId id = anyCard();
                if (id == kNoCard) continue;
                Drag drag(program, id);
                drag.takeChain();
                drag.move(Point{400, 0}, frame);
                drag.move(onRow(pick(40), Point{uniform(-20, 20), uniform(-20, 20)}) - position(id), frame);
                drag.putDown(frame);
                what = "chain onto a row";
            } else if (op == 10) {
                program.remove(anyCard());
                what = "remove";
            } else if (op == 7) {
                if (pick(3) == 0) program.remove(anyCard());
                program.insertRow(pick(40));
                what = "insert";
            } else if (op == 8) {
                program.deleteRow(pick(40));
                what = "delete";
            } else {
                if (pick(2)) {
                    const std::vector<StoredCard> stored = program.stored();
                    program = Program(fieldLayout());
                    program.restore(stored);
                    what = "reopen";
                } else {
                    program.apply(states[static_cast<std::size_t>(pick(static_cast<int>(states.size())))]);
                    what = "undo";
                }
            }
            ASSERT_TRUE(consistent(program)) << what << " at step " << step;
            states.push_back(program.state());
        }
    }
}

// Links from a file are kept only where they keep the rules; the others go, and a loose card
// dragged away carries nothing off the rows.
TEST_F(Links, LinksFromAFileAreCheckedAgainstTheRows) {
    using L = std::vector<std::optional<long long>>;
    const Point loose{900, 3000};
    const struct {
        const char* name;
        std::vector<StoredCard> cards;
        std::string connections;
    } cases[] = {
        {"a loose card over two row cards",
         {entry(kLed0, loose, -1, L{-1, -1, 1, -1}), entry(kLed1, onRow(4), 4, L{0, -1, 2, -1}),
          entry(kLed1, onRow(5), 5, L{1, -1, -1, -1})},
         "0/1 row -1 links - - - -\n0/0 row 4 links - - 2 -\n0/0 row 5 links 1 - - -\n"},
        {"a row card linked to the row card below but not back",
         {entry(kLed1, onRow(4), 4, L{-1, -1, 1, -1}), entry(kLed1, onRow(5), 5, L{-1, -1, -1, -1})},
         "0/0 row 4 links - - 1 -\n0/0 row 5 links 0 - - -\n"},
        {"a chain in a circle",
         {entry(kLed0, loose, -1, L{1, -1, 1, -1}),
          entry(kLed1, loose + Point{0, -128}, -1, L{0, -1, 0, -1})},
         "0/1 row -1 links - - 1 -\n0/0 row -1 links 0 - - -\n"},
        {"two cards over one",
         {entry(kLed0, loose, -1, L{-1, -1, 2, -1}),
          entry(kLed0, loose + Point{300, 0}, -1, L{-1, -1, 2, -1}),
          entry(kLed1, loose + Point{0, -128}, -1, L{0, -1, -1, -1})},
         "0/1 row -1 links - - 2 -\n0/1 row -1 links - - - -\n0/0 row -1 links 0 - - -\n"},
        {"links to itself, aside and one-sided",
         {entry(kLed0, loose, -1, L{0, 1, -1, -1}),
          entry(kLed1, loose + Point{300, 0}, -1, L{-1, -1, -1, 0})},
         "0/1 row -1 links - - - -\n0/0 row -1 links - - - -\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.cards);
        EXPECT_EQ(connections(), c.connections);
        EXPECT_TRUE(consistent(program));
        // Whatever is dragged, as a chain, the rows keep their cards unless it is their own.
        const std::vector<CardId> rowsBefore = rows();
        for (const Card& taken : std::vector<Card>(program.cards())) {
            if (program.heldRow(taken.id) >= 0) continue;
            EXPECT_TRUE(program.chainFrom(taken.id).size() <= 2);
            for (const CardId carried : program.chainFrom(taken.id))
                EXPECT_EQ(program.heldRow(carried), -1);
        }
        EXPECT_EQ(rows(), rowsBefore);
    }
}

// A card snapped where no row neighbours it keeps no link to the card it hung below.
TEST_F(Links, ASnapWithoutNeighboursLeavesNoLinkBehind) {
    const CardId top = layOnRow(kLed1, 10);
    const CardId low = layOnRow(kLed0, 11);
    moveChain(top, Point{300, 0});
    ASSERT_EQ(card(low).links[0], top);
    // The loose pair's upper card alone, onto row 20: nothing above or below it there.
    Drag drag(program, top);
    dragBy(drag, onRow(20) - position(top), frame);
    ASSERT_EQ(program.rowCard(20), top);
    EXPECT_TRUE(consistent(program));
    EXPECT_EQ(card(low).links[0], kNoCard);
}

// After a row edit the row cards are linked to the cards now above and below them, and to no other.
TEST_F(Links, RowEditsLinkTheRowsAnew) {
    const CardId a = layOnRow(kLed1, 2);
    const CardId b = layOnRow(kLed0, 3);
    const CardId c = layOnRow(kLed1, 5);
    program.insertRow(3);
    ASSERT_EQ(rows()[4], b);
    EXPECT_TRUE(consistent(program));
    EXPECT_EQ(card(a).links[2], kNoCard);
    EXPECT_EQ(card(b).links[0], kNoCard);
    program.deleteRow(5);
    ASSERT_EQ(rows()[5], c);
    EXPECT_EQ(card(b).links[2], c);
    EXPECT_EQ(card(c).links[0], b);
    program.deleteRow(3);
    ASSERT_EQ(rows()[3], b);
    EXPECT_TRUE(consistent(program));
    EXPECT_EQ(card(a).links[2], b);
    EXPECT_EQ(card(b).links[0], a);
}

// A held group is held until the finger has gone further than the snap distance, even toward the
// content's top or bottom, where the group itself cannot follow that far.
TEST_F(Links, AHeldGroupComesLooseTowardTheEdgeItLiesAgainst) {
    for (const float zoom : {1.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        program = Program(fieldLayout());
        frame = shownAt(zoom);
        const CardId top = layOnRow(kLed1, 0);
        layOnRow(kLed0, 1);
        Drag drag(program, top);
        drag.takeChain();
        dragBy(drag, Point{0, 80 / zoom}, frame, 5);
        EXPECT_EQ(drag.heldRow(), -1);
        EXPECT_NEAR(position(top).y, kContentHeight - kCardHeight / 2, 1e-2);
        EXPECT_TRUE(consistent(program));
        // Put down where it lies, it is on the rows again.
        drag.putDown(frame);
        EXPECT_EQ(program.rowCard(0), top);
        EXPECT_TRUE(consistent(program));
    }
}

// At a zoom the edges are kept on the screen: one long move ends right at them.
TEST_F(Links, AtAZoomOneMoveEndsAtTheScreensEdges) {
    for (const float zoom : {1.0f, 0.7f, 0.5f}) {
        SCOPED_TRACE(zoom);
        frame = shownAt(zoom);
        const CardId id = lay(kLed1, Point{900, 3000});
        Drag drag(program, id);
        drag.move(Point{-3000, 0}, frame);
        EXPECT_NEAR(frame.screenX(position(id).x - kCardWidth / 2), 275, 1e-2);
        drag.move(Point{6000, 0}, frame);
        EXPECT_NEAR(frame.screenX(position(id).x + kCardWidth / 2), 1019, 1e-2);
        program.remove(id);
    }
}

} // namespace
