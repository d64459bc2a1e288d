// The program as a file keeps it and back, on the model alone: places in whole units, stacking,
// numbers, the rows the cards held and their links; older files without rows and links, damaged
// entries and cards stored out of reach.
#include "ProgramFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace program_test;

namespace {

class Storage : public ProgramFixture {
  protected:
    // The stored cards reopened in a new program, as the editor reopens a file.
    void reopen() {
        const std::vector<StoredCard> stored = program.stored();
        program = Program(fieldLayout());
        program.setTarget(DeviceManager::getInstance()->target.load());
        program.restore(stored);
    }

    void open(const std::vector<StoredCard>& stored) {
        program = Program(fieldLayout());
        program.restore(stored);
    }

    static StoredCard entry(CardKind kind, Point at, int z = 1, const std::string& value = {}) {
        StoredCard stored;
        stored.tab = kind.tab;
        stored.index = kind.index;
        stored.x = static_cast<int>(at.x);
        stored.y = static_cast<int>(at.y);
        stored.zOrder = z;
        stored.value = value;
        return stored;
    }
    static StoredCard withRow(StoredCard stored, std::optional<long long> row) {
        stored.row = row;
        return stored;
    }
    static StoredCard withLinks(StoredCard stored, std::vector<std::optional<long long>> links) {
        stored.links = std::move(links);
        return stored;
    }
};

TEST_F(Storage, AnEmptyProgramIsStoredAsNothingAndReopensEmpty) {
    EXPECT_TRUE(program.stored().empty());
    reopen();
    EXPECT_TRUE(program.cards().empty());
    for (int row = 0; row < program.rowCount(); ++row)
        EXPECT_FALSE(program.placedCard(row, 0).has_value());
}

TEST_F(Storage, AReopenedProgramHasTheSameCardsPlacesOrderValuesAndRows) {
    const CardId first = lay(kLed1, program.snappedPosition(kLed1, 0) + Point{0.7f, 0.4f});
    program.connectWhereItLies(first, frame.snapReach());
    const CardId number = layOnRow(kWaitAny, 2, "30");
    const CardId loose = lay(kLed0, Point{800.9f, 5000.6f});
    program.apply([&] {
        ProgramState s = program.state();
        s.cards[0].zOrder = 3;
        s.cards[1].zOrder = 1;
        s.cards[2].zOrder = 2;
        return s;
    }());
    ASSERT_EQ(program.rowCard(0), first);
    ASSERT_EQ(program.rowCard(2), number);
    ASSERT_EQ(card(loose).head, -1);

    const std::vector<StoredCard> stored = program.stored();
    ASSERT_EQ(stored.size(), 3u);
    const int expectedX[] = {static_cast<int>(position(first).x), static_cast<int>(position(number).x), 800};
    const int expectedY[] = {static_cast<int>(position(first).y), static_cast<int>(position(number).y), 5000};
    const int expectedZ[] = {3, 1, 2};
    const std::string values[] = {"", "30", ""};
    const long long expectedRows[] = {0, 2, -1};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].x, expectedX[i]);
        EXPECT_EQ(stored[i].y, expectedY[i]);
        EXPECT_EQ(stored[i].zOrder, expectedZ[i]);
        EXPECT_EQ(stored[i].value, values[i]);
        EXPECT_EQ(stored[i].row, expectedRows[i]);
    }

    reopen();
    ASSERT_EQ(program.cards().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Card& c = program.cards()[i];
        EXPECT_EQ(c.kind.tab, stored[i].tab);
        EXPECT_EQ(c.kind.index, stored[i].index);
        // At the truncated place, and connected without moving.
        EXPECT_EQ(c.position, (Point{static_cast<float>(expectedX[i]), static_cast<float>(expectedY[i])}));
        EXPECT_EQ(c.zOrder, expectedZ[i]);
        EXPECT_EQ(c.value, values[i]);
        EXPECT_EQ(program.heldRow(c.id), expectedRows[i]);
    }
    EXPECT_EQ(program.count(kLed1), 1);
    EXPECT_EQ(program.count(kWaitAny), 1);
    const auto generated = program.placedCard(2, 0);
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(generated->value, "30");
    EXPECT_EQ(lines(), (std::vector<std::string>{"10 LED 1", "30 WAIT 1800"}));
}

// Places are whole units in the file; a card is re-created at its stored place, and one stored
// outside the content (which no zoom shows) is brought just inside it.
TEST_F(Storage, RestoredCardsKeepTheirPlaceAndNoneIsOutOfReach) {
    open({entry(kLed1, Point{700, 5000}, 1), entry(kLed0, Point{120, -40}, 2),
          entry(kLed0, Point{5000, 9000}, 3), entry(kWaitAny, Point{900, 2000}, 4, "12.5"),
          entry(kLed1, Point{1800, 300}, 5)});
    ASSERT_EQ(program.cards().size(), 5u);
    EXPECT_EQ(program.cards()[0].position, (Point{700, 5000}));
    // Left of the content and below it; far right and above it.
    EXPECT_NEAR(program.cards()[1].position.x - kCardWidth / 2, kContentLeft, 1e-3);
    EXPECT_NEAR(program.cards()[1].position.y, kCardHeight / 2, 1e-3);
    EXPECT_NEAR(program.cards()[2].position.x + kCardWidth / 2, kContentRight, 1e-3);
    EXPECT_NEAR(program.cards()[2].position.y, kContentHeight - kCardHeight / 2, 1e-3);
    EXPECT_EQ(program.cards()[3].value, "12.5");
    // Right of the screen at full size, but shown at a smaller zoom: it stays.
    EXPECT_EQ(program.cards()[4].position, (Point{1800, 300}));
}

// Cards laid at any zoom, with the field centred or moved aside for the program as text, come back
// where they were laid, at any zoom.
TEST_F(Storage, CardsLaidAtAnyZoomComeBackWhereTheyWereLaid) {
    struct Shown {
        float zoom;
        float originX;
    };
    // Centred, and moved aside as far as the field ever goes (its rows' left edge, x 435.5, at the
    // palette's edge).
    const Shown shown[] = {
        {1, 0}, {0.7f, 512 * 0.3f}, {0.5f, 256}, {1, 277 - 435.5f}, {0.5f, 277 - 435.5f * 0.5f}};
    std::vector<Point> laid;
    for (const Shown& s : shown) {
        DragFrame at;
        at.zoom = s.zoom;
        at.originX = s.originX;
        // Dragged far right, far left, to the top and the bottom; put down there.
        for (const Point way : {Point{3000, -800}, Point{-3000, 900}, Point{900, 6000}, Point{-200, -6000}}) {
            const CardId id = lay(kLed0, Point{900, 3000});
            Drag drag(program, id);
            dragBy(drag, way, at, 50);
            drag.putDown(at);
            if (program.heldRow(id) >= 0) {
                program.remove(id);
                continue;
            }
            laid.push_back(position(id));
        }
    }
    ASSERT_GE(laid.size(), 15u);
    reopen();
    ASSERT_EQ(program.cards().size(), laid.size());
    for (std::size_t i = 0; i < laid.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(program.cards()[i].position.x, std::trunc(laid[i].x));
        EXPECT_EQ(program.cards()[i].position.y, std::trunc(laid[i].y));
    }
}

// A reopened program holds the very connections it was saved with, and what it sends is the same
// byte for byte, for both targets: each row keeps its card, a card that lay loose stays loose
// wherever it lies (within reach of a free row; a card put down right over a connected one is
// moved a little aside), and a loose chain keeps its links.
TEST_F(Storage, AReopenedProgramKeepsItsConnectionsAndSendsTheSameProgram) {
    struct Field {
        const char* name;
        std::function<void()> lay;
        int lines; // rows that hold a card
    };
    const std::vector<Field> fields = {
        {"an older loose card within reach of a row taken later",
         [this] {
             const CardId first = drop(kLed0, onRow(1));
             drop(kLed0, onRow(1, Point{25, -20})); // loose: the row was taken
             program.remove(first);
             drop(kLed1, onRow(1));
         },
         1},
        {"loose cards around occupied rows, and one between them",
         [this] {
             drop(kLed1, onRow(0));
             drop(kWaitAny, onRow(1), "0.5");
             drop(kLed0, onRow(2));
             drop(kLoopAny, onRow(3), "3");
             drop(kWait1, onRow(4));
             for (const auto& [row, off] :
                  {std::pair{1, Point{-20, 30}}, {3, Point{40, -25}}, {0, Point{10, -40}}})
                 drop(kLed0, onRow(row, off));
             drop(kLed1, onRow(2, Point{250, 64}));
         },
         5},
        {"a chain moved down, loose cards beside its new rows",
         [this] {
             const CardId top = drop(kLed1, onRow(2));
             drop(kWaitAny, onRow(3), "12");
             drop(kLed0, onRow(4));
             moveChain(top, rowPoint(4) - rowPoint(0));
             drop(kLed0, onRow(6, Point{30, 20}));
             drop(kLed1, onRow(8, Point{-15, -30}));
             drop(kWait1, onRow(2));
         },
         4},
        {"rows inserted and deleted, then loose cards laid by the rows",
         [this] {
             for (int row = 0; row < 6; ++row)
                 drop(row % 2 ? kLed0 : kLed1, onRow(row));
             program.insertRow(2);
             program.deleteRow(5);
             for (const int row : {0, 3, 5})
                 drop(kWait1, onRow(row, Point{35, 15}));
         },
         5},
        {"a loose card by line 10, whose card went to the bin",
         [this] {
             const CardId a = drop(kLed1, onRow(0));
             drop(kLed0, onRow(0, Point{25, 20}));
             program.remove(a);
         },
         0},
        {"a loose card by a row whose card an insert moved down",
         [this] {
             drop(kLed1, onRow(3));
             drop(kLed0, onRow(3, Point{40, 5}));
             program.insertRow(1);
         },
         1},
        {"a loose card under the free end of a chain moved up",
         [this] {
             const CardId top = drop(kLed1, onRow(2));
             drop(kLed0, onRow(3));
             drop(kLed1, onRow(4));
             drop(kLed0, onRow(4, Point{20, 30}));
             moveChain(top, rowPoint(1) - rowPoint(2));
         },
         3},
        {"a loose chain over taken rows, its last card by a free one",
         [this] {
             drop(kLed1, onRow(0));
             drop(kLed1, onRow(1));
             const CardId top = drop(kLed0, onRow(10));
             drop(kWaitAny, onRow(11), "2");
             drop(kLed1, onRow(12));
             moveChain(top, rowPoint(0) - rowPoint(10) + Point{30, -10});
         },
         2},
        {"a loose card laid exactly over a connected one, whose card then left",
         [this] {
             const CardId a = drop(kLed1, onRow(5));
             drop(kLed0, onRow(5));
             Drag drag(program, a);
             drag.move(rowPoint(7) - rowPoint(5), frame);
         },
         1},
        {"a loose card older in the file laid exactly over a connected one",
         [this] {
             const CardId older = drop(kLed0, onRow(20, Point{250, 0}));
             drop(kLed1, onRow(6));
             Drag drag(program, older);
             drag.move(onRow(6) - position(older), frame);
         },
         1},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(testing::Message() << f.name << (target == Target::jam ? ", jam" : ", latte"));
            program = Program(fieldLayout());
            useTarget(target);
            f.lay();
            int held = 0;
            for (int row = 0; row < program.rowCount(); ++row)
                held += program.placedCard(row, 0).has_value() ? 1 : 0;
            EXPECT_EQ(held, f.lines);
            const std::string links = connections();
            const std::string sent = text();
            reopen();
            EXPECT_EQ(connections(), links);
            EXPECT_EQ(text(), sent);
        }
    }
}

// A file that does not say which cards held rows (written before the editor kept them): a card
// connects only where it lies on a row head's point, as a connected card is stored; one merely
// within reach of a free row stays loose.
TEST_F(Storage, AFileWithoutRowsConnectsOnlyTheCardsOnARowHeadsPoint) {
    const struct {
        const char* name;
        std::vector<StoredCard> cards;
        std::vector<int> rows;
    } cases[] = {
        {"on the point of a row head", {entry(kLed1, onRow(5))}, {5}},
        {"within reach of a free row, off its point", {entry(kLed1, onRow(5, Point{30, 10}))}, {-1}},
        {"just off the point", {entry(kLed1, onRow(5, Point{3, 0}))}, {-1}},
        {"two on one row head's point", {entry(kLed0, onRow(5)), entry(kLed1, onRow(5))}, {5, -1}},
        {"a row's card and a loose one by the next row",
         {entry(kLed0, onRow(4, Point{25, -5})), entry(kLed1, onRow(3))},
         {-1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.cards);
        EXPECT_EQ(heldRows(), c.rows);
    }
}

// Where the file says which row a card held, that holds over where it lies; a damaged entry is read
// from the places as an older file is.
TEST_F(Storage, RowsAndLinksInTheFileHoldOverThePlaces) {
    using Links = std::vector<std::optional<long long>>;
    const struct {
        const char* name;
        std::vector<StoredCard> cards;
        std::vector<int> rows;
        std::string connections;
    } cases[] = {
        // It looks connected, so it is.
        {"a loose card on a free row head's point", {withRow(entry(kLed1, onRow(5)), -1)}, {5}, ""},
        {"a row card lying away from its row",
         {withRow(entry(kLed1, onRow(5, Point{150, 200})), 5)},
         {5},
         ""},
        {"two cards naming one row",
         {withRow(entry(kLed0, onRow(9)), 9), withRow(entry(kLed1, onRow(9)), 9)},
         {9, -1},
         ""},
        {"rows out of range or not numbers, read from the places",
         {withRow(entry(kLed0, onRow(2)), 40), withRow(entry(kLed1, onRow(3)), std::nullopt),
          withRow(entry(kLed0, onRow(4, Point{20, 20})), -2)},
         {2, 3, -1},
         ""},
        {"a loose chain",
         {withLinks(entry(kLed0, Point{800, 3000}), Links{-1, -1, 1, -1}),
          withLinks(entry(kLed1, Point{800, 2936}), Links{0, -1, -1, -1})},
         {-1, -1},
         "0/1 row -1 links - - 1 -\n0/0 row -1 links 0 - - -\n"},
        {"links to nothing, to itself, not numbers or not answered",
         {withLinks(entry(kLed0, Point{800, 3000}), Links{5, 0, std::nullopt, -7}),
          withLinks(entry(kLed1, Point{800, 2936}), Links{0})},
         {-1, -1},
         "0/1 row -1 links - - - -\n0/0 row -1 links - - - -\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.cards);
        EXPECT_EQ(heldRows(), c.rows);
        if (!c.connections.empty()) {
            EXPECT_EQ(connections(), c.connections);
        }
        // A connected card lies on its row head's point, whatever the file said of its place.
        for (const Card& held : program.cards()) {
            const int r = program.heldRow(held.id);
            if (r >= 0) {
                EXPECT_LT(program.connectionPoint(held).distance(rowPoint(r)), 2);
            }
        }
    }
}

// An older editor reads a new file as if it had no rows and links: its row cards still lie on
// their row heads' points, so they connect there again.
TEST_F(Storage, ANewFileReadWithoutRowsAndLinksKeepsItsRowCards) {
    const CardId top = drop(kLed1, onRow(2));
    drop(kWaitAny, onRow(3), "12");
    drop(kLed0, onRow(4));
    drop(kLed0, onRow(8, Point{0, -64})); // between two rows, out of reach of both
    moveChain(top, rowPoint(6) - rowPoint(2));
    const std::vector<int> held = heldRows();
    ASSERT_EQ(held, (std::vector<int>{6, 7, 8, -1}));
    const std::string sent = text();
    std::vector<StoredCard> cards = program.stored();
    for (StoredCard& stored : cards) {
        stored.row.reset();
        stored.links.reset();
    }
    open(cards);
    EXPECT_EQ(heldRows(), held);
    EXPECT_EQ(text(), sent);
}

TEST_F(Storage, ACardStoredOffItsRowHeadByTruncationStillConnects) {
    const Point at = program.snappedPosition(kLed1, 5) + Point{0.9f, -0.7f};
    open({entry(kLed1, at)});
    ASSERT_EQ(program.cards().size(), 1u);
    const Card& c = program.cards()[0];
    // Re-created at the truncated place and connected without moving.
    EXPECT_EQ(c.position, (Point{std::trunc(at.x), std::trunc(at.y)}));
    EXPECT_EQ(program.rowCard(5), c.id);
    EXPECT_EQ(c.head, 5);
}

TEST_F(Storage, EntriesOfNoCardAreLeftOutAndTheRestIsRestored) {
    StoredCard unknownIndex = entry(CardKind{kBasic, 99}, Point{700, 5000});
    StoredCard unknownSet = entry(CardKind{7, 0}, Point{700, 5000});
    StoredCard zeros; // what an entry that is no dictionary reads as
    open({unknownIndex, unknownSet, zeros, entry(kLed0, Point{800, 4000}, 2)});
    ASSERT_EQ(program.cards().size(), 2u);
    EXPECT_EQ(program.cards()[0].kind, kLed1);
    EXPECT_EQ(program.cards()[1].kind, kLed0);
    EXPECT_EQ(program.count(kLed0), 1);
}

} // namespace
