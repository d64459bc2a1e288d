// Cards laid, dragged, snapped onto row heads, held and let loose, chains taken, stacking, and the
// program the generator reads, on the model alone.
#include "ProgramFixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace program_test;

namespace {

class Placement : public ProgramFixture {};

TEST_F(Placement, TheSnapDistanceFollowsTheZoom) {
    for (const auto& [zoom, reach] : {std::pair{1.0f, 60.0f}, {0.7f, 85.0f}, {0.5f, 120.0f}})
        EXPECT_FLOAT_EQ(shownAt(zoom).snapReach(), reach) << zoom;
}

TEST_F(Placement, ACardBroughtToLine10SnapsAndIsStoredAndGeneratedForBothTargets) {
    const CardId id = lay(kLed1, rowPoint(0) + Point{100 + 130, 20});
    Drag drag(program, id);
    const Change change = dragBy(drag, Point{-127, -18}, frame);
    EXPECT_EQ(program.rowCard(0), id);
    EXPECT_EQ(card(id).head, 0);
    EXPECT_EQ(drag.heldRow(), 0);
    EXPECT_EQ(change.rowsTaken, std::vector<int>{0});
    // Its connection point on the row head's, its centre on the row.
    EXPECT_EQ(program.connectionPoint(card(id)), rowPoint(0));
    EXPECT_EQ(position(id), program.snappedPosition(kLed1, 0));
    EXPECT_EQ(program.count(kLed1), 1);

    const std::vector<StoredCard> stored = program.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].index, kLed1.index);
    EXPECT_EQ(stored[0].tab, kLed1.tab);
    EXPECT_EQ(stored[0].row, 0);
    const auto placed = program.placedCard(0, 0);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->index, kLed1.index);
    EXPECT_EQ(lines(), std::vector<std::string>{"10 LED 1"});
    useTarget(Target::latte);
    EXPECT_EQ(lines(), std::vector<std::string>{"led(1);"});
}

TEST_F(Placement, ADraggedCardSnapsOnlyWithinTheSnapDistance) {
    struct Case {
        float dx; // where the connection point is brought, right of the row head's point
        bool snaps;
    };
    for (const Case c : {Case{59, true}, Case{30, true}, Case{62, false}, Case{90, false}}) {
        SCOPED_TRACE(c.dx);
        // Laid to the right, out of reach, and dragged leftward onto the spot.
        const CardId id = lay(kLed0, rowPoint(1) + Point{300, 0});
        Drag drag(program, id);
        dragBy(drag, Point{c.dx - (program.connectionPoint(card(id)).x - rowPoint(1).x), 0}, frame);
        EXPECT_EQ(program.rowCard(1) == id, c.snaps);
        if (c.snaps) {
            EXPECT_NEAR(program.connectionPoint(card(id)).x, rowPoint(1).x, 1e-2);
        } else {
            EXPECT_NEAR(program.connectionPoint(card(id)).x, rowPoint(1).x + c.dx, 0.5);
        }
        program.remove(id);
    }
}

// Within reach from any side: a card dropped a little left of or below the row head's point (as
// one brought from the palette often is) snaps as well as one to its right.
TEST_F(Placement, ACardWithinReachSnapsFromEverySide) {
    for (const Point v :
         {Point{-12, 0}, Point{-6, -4}, Point{-30, -20}, Point{20, -30}, Point{-40, 30}, Point{45, 5}}) {
        SCOPED_TRACE(testing::Message() << v.x << "," << v.y);
        const CardId id = drop(kLed1, program.snappedPosition(kLed1, 1) + v);
        EXPECT_EQ(program.rowCard(1), id);
        EXPECT_NEAR(program.connectionPoint(card(id)).distance(rowPoint(1)), 0, 1e-2);
        program.remove(id);
    }
}

// At zoom 0.5 the reach (120) spans two rows: the nearer row head wins.
TEST_F(Placement, TheNearestRowHeadWithinReachIsTaken) {
    frame = shownAt(0.5f);
    const CardId id = lay(kLed1, program.snappedPosition(kLed1, 2) + Point{30, 20});
    ASSERT_LT(program.connectionPoint(card(id)).distance(rowPoint(1)), frame.snapReach());
    Drag drag(program, id);
    drag.move({}, frame);
    EXPECT_EQ(program.rowCard(2), id);
    EXPECT_EQ(program.rowCard(1), kNoCard);
    EXPECT_EQ(drag.heldRow(), 2);
}

// A card taken from a row stays put until the finger has moved more than the snap distance, then
// comes loose and is back under the finger.
TEST_F(Placement, ACardHeldOnItsRowComesLooseBeyondTheSnapDistance) {
    for (const float zoom : {1.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        frame = shownAt(zoom);
        const CardId id = layOnRow(kLed1, 1);
        const Point rest = position(id);
        Drag drag(program, id);
        ASSERT_EQ(drag.heldRow(), 1);
        // Rightward in screen steps of 2: in content units 2 / zoom each.
        const float step = 2;
        float moved = 0;
        while ((moved + step) / zoom <= frame.snapReach()) {
            const Change change = drag.move({step / zoom, 0}, frame);
            moved += step;
            EXPECT_TRUE(change.moved.empty()) << moved;
            EXPECT_EQ(position(id), rest) << moved;
        }
        EXPECT_EQ(program.rowCard(1), id);
        const Change loose = drag.move({step / zoom, 0}, frame);
        moved += step;
        EXPECT_EQ(program.rowCard(1), kNoCard);
        EXPECT_EQ(card(id).head, -1);
        EXPECT_EQ(loose.rowsFreed, std::vector<int>{1});
        ASSERT_EQ(loose.moved.size(), 1u);
        EXPECT_EQ(loose.moved[0].from, rest);
        EXPECT_NEAR(position(id).x - rest.x, moved / zoom, 0.01);
        EXPECT_NEAR(position(id).y, rest.y, 0.01);
        program.remove(id);
    }
}

// Dragged down across several rows, the card snaps at each and still ends under the finger.
TEST_F(Placement, ACardDraggedAcrossRowsStaysWithTheFinger) {
    const CardId id = layOnRow(kLed1, 0);
    const Point start = position(id);
    Drag drag(program, id);
    dragBy(drag, Point{150, -3.5f * 128}, frame, 2);
    EXPECT_EQ(program.rowCard(0), kNoCard);
    EXPECT_NEAR(position(id).x - start.x, 150, 0.5);
    EXPECT_NEAR(position(id).y - start.y, -3.5f * 128, 0.5);
}

// However few the moves, a card ends where the finger is: from the field and off a row.
TEST_F(Placement, AFastDragEndsWithTheCardUnderTheFinger) {
    struct Path {
        const char* name;
        bool fromRow;
        Point start; // where a free card lies
        Point to;
    };
    const Path paths[] = {
        {"free to free", false, Point{900, 5400}, Point{420, 5030}},
        {"free, past row heads, to free", false, Point{780, 4950}, Point{400, 5440}},
        {"off a row to free", true, Point{}, Point{850, 5000}},
        {"off a row, down the rows, to free", true, Point{}, Point{860, 4920}},
    };
    for (const Path& path : paths) {
        for (const int moves : {2, 5, 40}) {
            SCOPED_TRACE(testing::Message() << path.name << ", " << moves << " moves");
            const CardId id = path.fromRow ? layOnRow(kLed1, 0) : lay(kLed0, path.start);
            const Point from = position(id);
            Drag drag(program, id);
            for (int i = 0; i < moves; ++i)
                drag.move((path.to - from) * (1.0f / static_cast<float>(moves)), frame);
            EXPECT_NEAR(position(id).x, path.to.x, 0.5);
            EXPECT_NEAR(position(id).y, path.to.y, 0.5);
            EXPECT_EQ(card(id).head, -1);
            program.remove(id);
        }
    }
}

TEST_F(Placement, AChainIsTheRowsBelowUpToTheFirstEmptyOneAndMovesTogether) {
    const CardId third = layOnRow(kLed1, 2);
    const CardId fourth = layOnRow(kLed0, 3);
    const CardId fifth = layOnRow(kLed1, 4);
    const CardId beyond = layOnRow(kLed0, 9); // row 6 (index 5) is empty
    EXPECT_EQ(card(third).links[2], fourth);
    EXPECT_EQ(card(fifth).links[0], fourth);

    Drag drag(program, third);
    EXPECT_EQ(drag.cards(), std::vector<CardId>{third});
    drag.takeChain();
    EXPECT_EQ(drag.cards(), (std::vector<CardId>{third, fourth, fifth}));
    // The held card on top, the others of the chain right below it.
    EXPECT_EQ(card(third).zOrder, 4);
    EXPECT_EQ(card(fourth).zOrder, 3);
    EXPECT_EQ(card(fifth).zOrder, 2);

    // Onto rows 7 to 9.
    dragBy(drag, Point{0, -4 * 128}, frame, 3);
    EXPECT_EQ(program.rowCard(6), third);
    EXPECT_EQ(program.rowCard(7), fourth);
    EXPECT_EQ(program.rowCard(8), fifth);
    for (const int row : {2, 3, 4, 5})
        EXPECT_EQ(program.rowCard(row), kNoCard) << row;
    EXPECT_EQ(card(fifth).links[2], beyond);
    EXPECT_EQ(card(beyond).links[0], fifth);
    EXPECT_EQ(lines(), (std::vector<std::string>{"70 LED 1", "80 LED 0", "90 LED 1", "100 LED 0"}));
    useTarget(Target::latte);
    EXPECT_EQ(lines(), (std::vector<std::string>{"led(1);", "led(0);", "led(1);", "led(0);"}));
}

TEST_F(Placement, AChainFromALooseCardFollowsItsLinks) {
    const CardId top = layOnRow(kLed1, 10);
    const CardId middle = layOnRow(kLed0, 11);
    const CardId bottom = layOnRow(kLed1, 12);
    moveChain(top, Point{300, 40});
    ASSERT_EQ(card(top).head, -1);
    EXPECT_EQ(program.chainFrom(top), (std::vector<CardId>{top, middle, bottom}));
    EXPECT_EQ(program.chainFrom(middle), (std::vector<CardId>{middle, bottom}));
    EXPECT_EQ(program.chainFrom(kNoCard), std::vector<CardId>{});
}

TEST_F(Placement, DraggedCardsStayInsideTheField) {
    for (const float zoom : {1.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        frame = shownAt(zoom);
        const CardId id = lay(kLed1, Point{700, 3000});
        Drag drag(program, id);
        const auto screenLeft = [&] { return frame.screenX(position(id).x - kCardWidth / 2); };
        const auto screenRight = [&] { return frame.screenX(position(id).x + kCardWidth / 2); };
        dragBy(drag, Point{-2000, 0}, frame, 40);
        EXPECT_NEAR(screenLeft(), 275, 1e-2);
        dragBy(drag, Point{4000, 0}, frame, 40);
        EXPECT_NEAR(screenRight(), 1019, 1e-2);
        // No higher than half its height below the top of the content, no lower than half its
        // height above its bottom.
        dragBy(drag, Point{0, 4000}, frame, 80);
        EXPECT_NEAR(position(id).y, kContentHeight - kCardHeight / 2, 1e-2);
        dragBy(drag, Point{0, -8000}, frame, 80);
        EXPECT_NEAR(position(id).y, kCardHeight / 2, 1e-2);
        program.remove(id);
    }
}

// A group is kept inside by its outermost cards, and a held group by where it would be.
TEST_F(Placement, AGroupIsKeptInsideByItsOutermostCards) {
    const CardId top = layOnRow(kLed1, 0);
    layOnRow(kLed0, 1);
    const CardId low = layOnRow(kLed1, 2);
    Drag drag(program, top);
    drag.takeChain();
    // Held at its row, the group is pulled loose upward by the finger, though the top card can
    // rise only 58 units, half its height below the content's top; the chain keeps its shape.
    dragBy(drag, Point{0, 400}, frame, 20);
    ASSERT_EQ(drag.heldRow(), -1);
    EXPECT_EQ(program.rowCard(0), kNoCard);
    EXPECT_NEAR(position(top).y, kContentHeight - kCardHeight / 2, 1e-2);
    EXPECT_NEAR(position(top).y - position(low).y, 256, 1e-2);
    // Leftward: all of them stop at the palette's edge together.
    dragBy(drag, Point{-600, 0}, frame, 20);
    EXPECT_NEAR(position(low).x - kCardWidth / 2, 275, 1e-2);
    EXPECT_NEAR(position(top).x, position(low).x, 1e-2);
}

TEST_F(Placement, AnOccupiedRowHeadTakesNoSecondCard) {
    const CardId first = layOnRow(kLed1, 0);
    // Brought in from the right along the row, past no other row head.
    const CardId second = lay(kLed0, position(first) + Point{255, 0});
    Drag drag(program, second);
    dragBy(drag, position(first) - position(second), frame);
    EXPECT_EQ(program.rowCard(0), first);
    EXPECT_EQ(card(second).head, -1);
    EXPECT_NEAR(position(second).x, position(first).x, 0.5);
}

TEST_F(Placement, CardsLyingBetweenRowsAreStoredButNotGenerated) {
    layOnRow(kLed1, 0);
    const CardId loose = lay(kLed0, Point{900, rowPoint(0).y - 64});
    EXPECT_EQ(card(loose).head, -1);
    EXPECT_EQ(program.stored().size(), 2u);
    EXPECT_EQ(lines(), std::vector<std::string>{"10 LED 1"});
    useTarget(Target::latte);
    EXPECT_EQ(lines(), std::vector<std::string>{"led(1);"});
}

TEST_F(Placement, RaisingPutsTheGroupOnTopAndKeepsTheOthersInOrder) {
    const CardId a = lay(kLed1, Point{600, 3000});
    const CardId b = lay(kLed0, Point{700, 2950});
    const CardId c = lay(kLed1, Point{800, 2900});
    EXPECT_EQ(card(a).zOrder, 1);
    EXPECT_EQ(card(b).zOrder, 2);
    EXPECT_EQ(card(c).zOrder, 3);
    Drag drag(program, a);
    const Change change = drag.raise();
    EXPECT_EQ(card(a).zOrder, 3);
    EXPECT_EQ(card(b).zOrder, 1);
    EXPECT_EQ(card(c).zOrder, 2);
    EXPECT_EQ(change.restacked.size(), 3u);
    EXPECT_TRUE(Drag(program, a).raise().empty()) << "already on top";
    // A new card lies over everything until it is raised.
    const CardId fresh = program.place(kLed0, Point{900, 3000}).added.at(0);
    EXPECT_GT(card(fresh).zOrder, card(a).zOrder);
}

// Only catalogue entries with a picture are laid.
TEST_F(Placement, OnlyKindsOfTheCatalogueAreLaid) {
    for (const CardKind kind : {CardKind{kBasic, 99}, CardKind{7, 0}, CardKind{-1, 0}, CardKind{kBasic, -1}})
        EXPECT_TRUE(program.place(kind, Point{700, 3000}).empty());
    Layout layout = fieldLayout();
    layout.cardSize = [](CardKind kind) { return kind.index == 3 ? Extent{} : Extent{200, 112}; };
    Program pictured(layout);
    EXPECT_TRUE(pictured.place(CardKind{kBasic, 3}, Point{}).added.empty());
    EXPECT_EQ(pictured.place(CardKind{kBasic, 2}, Point{}).added.size(), 1u);
    EXPECT_TRUE(program.cards().empty());
}

// The connectors of a card and a row head must point opposite ways for the card to snap.
TEST_F(Placement, ACardSnapsOnlyWhereItsConnectorFacesTheRowHeads) {
    Layout layout = fieldLayout();
    layout.headDirection = Point{1, 0};
    Program turned(layout);
    const CardId id = turned.place(kLed1, turned.snappedPosition(kLed1, 3)).added.at(0);
    Drag drag(turned, id);
    drag.move({}, frame);
    EXPECT_EQ(turned.rowCard(3), kNoCard);
    EXPECT_TRUE(turned.connectWhereItLies(id, 60).empty());
}

TEST_F(Placement, CountsFollowTheCardsOfEachKind) {
    layOnRow(kLed1, 0);
    const CardId second = lay(kLed1, Point{800, 3000});
    lay(kWaitAny, Point{800, 2800});
    EXPECT_EQ(program.count(kLed1), 2);
    EXPECT_EQ(program.count(kWaitAny), 1);
    EXPECT_EQ(program.count(kLed0), 0);
    program.remove(second);
    EXPECT_EQ(program.count(kLed1), 1);
}

} // namespace
