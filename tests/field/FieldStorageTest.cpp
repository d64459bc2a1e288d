// The field stored as its record's program file and thumbnail, and re-created from them, on real
// files in a temporary writable folder.
#include "FieldFixture.h"
#include "engine/FileUtils.h"
#include "engine/LabelAtlas.h"

#include <SDL_image.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace field_test;
namespace fs = std::filesystem;

namespace {

class FieldStorage : public FieldFixture {
  protected:
    ValueVector stored() const {
        return FileUtils::getInstance()->getValueVectorFromFile(saved(field->currentData->path).string());
    }

    // Writes a program file by hand and registers it, as an earlier run would have left it.
    engine::RefPtr<SaveData> recordWith(const ValueVector& cards) {
        engine::RefPtr<SaveData> data(SaveData::create());
        SaveDataManager::getInstance()->saveProgram(data.get(), cards);
        return data;
    }

    static Value card(int tab, int index, int x, int y, int zorder, const std::string& value = "") {
        return Value(ValueMap{{"tab", Value(tab)},
                              {"index", Value(index)},
                              {"x", Value(x)},
                              {"y", Value(y)},
                              {"zorder", Value(zorder)},
                              {"value", Value(value)}});
    }

    // The content point of a row head's connection point, where a snapped card's left edge's
    // middle lies.
    Vec2 slot(int row) const { return field->fieldPoint(head(row), head(row)->connectors[0].anchor); }

    // Where a card's centre is when it lies on `row`, moved by `off`. Every card is 200 wide.
    Vec2 onRow(int row, Vec2 off = Vec2::ZERO) const { return slot(row) + Vec2(100, 0) + off; }

    // A card let go at a content point as a drop from the palette leaves it: snapped onto a free
    // row head within reach, lying loose otherwise.
    CardSprite* drop(int index, int tab, const Vec2& at, const std::string& value = "") {
        CardSprite* card = field->placeCard(index, tab, at, 255);
        EXPECT_NE(card, nullptr);
        if (!card) return nullptr;
        card->setValue(value);
        field->movingCards.clear();
        field->movingCards.pushBack(card);
        field->raiseMovingCards();
        field->moveCards(card, Vec2::ZERO);
        field->movingCards.clear();
        field->snapTarget = nullptr;
        return card;
    }

    // The card on a row and the rows below it up to the first empty one, held and moved by `rows`.
    void moveChain(CardSprite* first, int rows) {
        field->snapTarget = first->connectors[0].partner;
        field->snapShift = Vec2::ZERO;
        field->pickUpChain(first);
        field->raiseMovingCards();
        field->moveCards(first, slot(rows) - slot(0));
        field->movingCards.clear();
        field->snapTarget = nullptr;
        field->snapOffset = Vec2::ZERO;
    }

    // A move made by hand ends as a drop does.
    void settle() {
        field->movingCards.clear();
        field->snapTarget = nullptr;
        field->snapOffset = Vec2::ZERO;
        field->snapShift = Vec2::ZERO;
    }

    // The row the card holds, -1 when it lies loose.
    int rowOf(const CardSprite* card) const {
        for (int r = 0; r < field->rowCount(); ++r) {
            if (head(r)->connectors[0].partner == card && card->connectors[0].partner == head(r)) return r;
        }
        return -1;
    }

    std::vector<int> rows() const {
        std::vector<int> held;
        for (CardSprite* card : field->placedCards)
            held.push_back(rowOf(card));
        return held;
    }

    // A card entry at the truncated content point `at`, as the field stores it.
    static Value cardAt(int index, const Vec2& at, ValueMap extra = {}) {
        ValueMap map = card(kBasic, index, static_cast<int>(at.x), static_cast<int>(at.y), 1).asValueMap();
        map.merge(extra);
        return Value(std::move(map));
    }

    std::string connections() const;
    void dragToBin(const Vec2& from);
};

TEST_F(FieldStorage, AnEmptyFieldIsStoredAsAnEmptyArrayAndReopensEmpty) {
    open();
    field->saveField();
    ASSERT_FALSE(field->currentData->path.empty());
    ASSERT_TRUE(fs::exists(saved(field->currentData->path)));
    EXPECT_TRUE(stored().empty());
    pass(0.1f);
    reopen();
    EXPECT_TRUE(field->placedCards.empty());
    for (int row = 0; row < 40; ++row)
        EXPECT_FALSE(field->placedCard(row, 0).has_value());
}

TEST_F(FieldStorage, FirstSaveWritesTheProgramThenTheListThenTheThumbnail) {
    open();
    field->placeCard(kLed1, kBasic, Vec2(700, 5400), 255);
    field->saveField();
    const int id = field->currentData->identifier;
    ASSERT_GT(id, 0);
    const fs::path program = saved("savedatas/" + std::to_string(id) + ".plist");
    const fs::path list = saved("savedatas/list.plist");
    const fs::path image = saved("savedatas/img" + std::to_string(id) + ".png");
    EXPECT_TRUE(fs::exists(program));
    EXPECT_TRUE(fs::exists(list));
    // The picture is written while the next frame is drawn.
    EXPECT_FALSE(fs::exists(image));
    ASSERT_TRUE(fs::exists(program) && fs::exists(list));
    EXPECT_LE(fs::last_write_time(program), fs::last_write_time(list));
    const ValueMap listed = FileUtils::getInstance()->getValueMapFromFile(list.string());
    ASSERT_FALSE(listed.at("datas").asValueVector().empty());
    EXPECT_EQ(listed.at("datas").asValueVector()[0].asValueMap().at("identifier").asInt(), id);
    pass(testing_support::Harness::kFrame * 2);
    ASSERT_TRUE(fs::exists(image));

    // 285 by 285 at the content scale factor 2.
    SDL_Surface* picture = IMG_Load(image.string().c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 570);
    EXPECT_EQ(picture->h, 570);
    SDL_FreeSurface(picture);

    // A second save rewrites the program file only.
    fs::remove(image);
    const auto listTime = fs::last_write_time(list);
    field->placeCard(kLed0, kBasic, Vec2(800, 5300), 255);
    field->saveField();
    pass(testing_support::Harness::kFrame * 2);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(fs::last_write_time(list), listTime);
}

// The thumbnail is the square of the screen, centred 137 right of its centre: the field, not the
// palette. A card's face is found where the field shows it.
TEST_F(FieldStorage, ThumbnailShowsTheVisibleFieldRightOfThePalette) {
    open();
    field->saveField();
    pass(0.1f);
    const fs::path image = saved(field->currentData->imagepath);
    // A grey row head at the top of the screen, and white paper elsewhere.
    CardSprite* card = field->placeCard(kLed1, kBasic, slot(0) + Vec2(100, 0), 255);
    field->moveCards(card, Vec2::ZERO);
    field->snapTarget = nullptr;
    bool written = false;
    field->captureThumbnail([&written] { written = true; });
    EXPECT_FALSE(written);
    pass(testing_support::Harness::kFrame * 2);
    ASSERT_TRUE(written);

    SDL_Surface* loaded = IMG_Load(image.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    // Screen point (x, y) -> thumbnail pixel, 2 pixels per unit: the square spans x 265 to 1033.
    auto pixel = [rgba](float x, float y) {
        const float s = 285.0f / 768;
        const int px = static_cast<int>(2 * (142.5f - s * 137 + (x - 512) * s));
        const int py = static_cast<int>(2 * (285 - (142.5f + (y - 384) * s)));
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + py * rgba->pitch + px * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    // The palette is not in it: left of the field lies the field's white paper.
    const Color4B paper = pixel(300, 300);
    EXPECT_GT(paper.r, 240);
    EXPECT_GT(paper.b, 240);
    // The occupied row head is dark grey where it is not covered by the card.
    const Vec2 headRight = world(head(0)) + Vec2(head(0)->getContentSize().width / 2 - 8, 50);
    const Color4B grey = pixel(headRight.x, headRight.y);
    EXPECT_LT(grey.r, 120) << int(grey.r) << " " << int(grey.g) << " " << int(grey.b);
    SDL_FreeSurface(rgba);
}

TEST_F(FieldStorage, ReopenedFieldHasTheSameCardsPlacesOrderValuesAndRows) {
    open();
    CardSprite* first = field->placeCard(kLed1, kBasic, slot(0) + Vec2(100.7f, 0.4f), 255);
    field->moveCards(first, Vec2::ZERO);
    field->snapTarget = nullptr;
    auto* number =
        dynamic_cast<InputCardSprite*>(field->placeCard(kWaitAny, kFull, slot(2) + Vec2(100, 0), 255));
    ASSERT_NE(number, nullptr);
    field->moveCards(number, Vec2::ZERO);
    field->snapTarget = nullptr;
    number->setValue("30");
    CardSprite* loose = field->placeCard(kLed0, kBasic, Vec2(800.9f, 5000.6f), 255);
    first->setLocalZOrder(3);
    number->setLocalZOrder(1);
    loose->setLocalZOrder(2);
    ASSERT_EQ(head(0)->connectors[0].partner, first);
    ASSERT_EQ(head(2)->connectors[0].partner, number);
    field->saveField();
    pass(0.1f);

    struct Expected {
        int tab, index, x, y, z;
        std::string value;
    };
    std::vector<Expected> expected;
    for (CardSprite* c : field->placedCards) {
        expected.push_back({c->tab, c->index, static_cast<int>(c->getPositionX()),
                            static_cast<int>(c->getPositionY()), c->getLocalZOrder(), c->value});
    }
    const ValueVector file = stored();
    ASSERT_EQ(file.size(), 3u);
    for (std::size_t i = 0; i < file.size(); ++i) {
        const ValueMap& m = file[i].asValueMap();
        EXPECT_EQ(m.at("x").asInt(), expected[i].x);
        EXPECT_EQ(m.at("y").asInt(), expected[i].y);
        EXPECT_EQ(m.at("zorder").asInt(), expected[i].z);
        EXPECT_EQ(m.at("value").asString(), expected[i].value);
    }
    EXPECT_EQ(file[1].asValueMap().at("value").asString(), "30");
    EXPECT_EQ(file[0].asValueMap().at("value").asString(), "");

    reopen();
    ASSERT_EQ(field->placedCards.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CardSprite* c = field->placedCards.at(i);
        EXPECT_EQ(c->tab, expected[i].tab);
        EXPECT_EQ(c->index, expected[i].index);
        EXPECT_NEAR(c->getPositionX(), static_cast<float>(expected[i].x), 1e-3);
        EXPECT_NEAR(c->getPositionY(), static_cast<float>(expected[i].y), 1e-3);
        EXPECT_EQ(c->getLocalZOrder(), expected[i].z);
        EXPECT_EQ(c->value, expected[i].value);
        EXPECT_EQ(c->face->getOpacity(), 255);
    }
    EXPECT_EQ(head(0)->connectors[0].partner, field->placedCards.at(0));
    EXPECT_EQ(head(2)->connectors[0].partner, field->placedCards.at(1));
    EXPECT_EQ(head(0)->face->getColor(), Color3B(32, 32, 32));
    EXPECT_EQ(head(1)->face->getColor(), Color3B::WHITE);
    EXPECT_EQ(field->placedCards.at(2)->connectors[0].partner, nullptr);
    EXPECT_EQ(field->snapTarget, nullptr);
    auto* restoredNumber = dynamic_cast<InputCardSprite*>(field->placedCards.at(1));
    ASSERT_NE(restoredNumber, nullptr);
    EXPECT_EQ(restoredNumber->largeLabel->getString(), "30");
    EXPECT_EQ(field->cardCounts[kBasic][kLed1], 1);
    EXPECT_EQ(field->cardCounts[kFull][kWaitAny], 1);
    const auto generated = field->placedCard(2, 0);
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(generated->value, "30");
}

// Positions are whole units in the file; a card is re-created at its stored place, and one stored
// out of reach is brought back inside the field.
TEST_F(FieldStorage, RestoredCardsKeepTheirPlaceAndNoneIsOutOfReach) {
    const RefPtr<SaveData> data = recordWith({
        card(kBasic, kLed1, 700, 5000, 1),
        card(kBasic, kLed0, 120, -40, 2),   // left of the palette's edge and below the content
        card(kBasic, kLed0, 5000, 9000, 3), // far right and above the content
        card(kFull, kWaitAny, 900, 2000, 4, "12.5"),
    });
    open(data.get());
    ASSERT_EQ(field->placedCards.size(), 4u);
    CardSprite* inside = field->placedCards.at(0);
    EXPECT_EQ(inside->getPosition(), Vec2(700, 5000));

    const float top = field->fieldView->getContentSize().height;
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        CardSprite* c = field->placedCards.at(i);
        const Size s = c->getContentSize();
        EXPECT_GE(world(c).x - s.width / 2, 275 - 1e-3);
        EXPECT_LE(world(c).x + s.width / 2, 1019 + 1e-3);
        EXPECT_GE(c->getPositionY(), s.height / 2 - 1e-3);
        EXPECT_LE(c->getPositionY(), top - s.height / 2 + 1e-3);
    }
    EXPECT_NEAR(field->placedCards.at(1)->getPositionX() -
                    field->placedCards.at(1)->getContentSize().width / 2,
                275, 1e-3);
    EXPECT_NEAR(field->placedCards.at(1)->getPositionY(),
                field->placedCards.at(1)->getContentSize().height / 2, 1e-3);
    EXPECT_EQ(field->placedCards.at(3)->value, "12.5");
}

// Each card as a line: what it is, the row it holds (-1 loose) and the cards it is linked to, by
// their place in the field's list (the order of the program file).
std::string FieldStorage::connections() const {
    std::string text;
    for (CardSprite* card : field->placedCards) {
        text += std::to_string(card->tab) + "/" + std::to_string(card->index) + " row " +
                std::to_string(rowOf(card)) + " links";
        for (CardSprite* linked : card->links) {
            const auto at = std::find(field->placedCards.begin(), field->placedCards.end(), linked);
            text += " " + (linked && at != field->placedCards.end()
                               ? std::to_string(at - field->placedCards.begin())
                               : std::string("-"));
        }
        text += "\n";
    }
    return text;
}

// A card touched where `from` lies (a content point), held and dragged to the bin.
void FieldStorage::dragToBin(const Vec2& from) {
    holdAndDrag(field->fieldView->container->convertToWorldSpace(from), world(field->cardCleanSprite), 0.1f,
                30);
}

// A reopened field holds the very connections it was saved with, and what it sends is the same
// byte for byte, for both targets: each row keeps its card, a card that lay loose stays loose
// wherever it lies (within reach of a free row, or right on its point), and a loose chain keeps
// its links.
TEST_F(FieldStorage, AReopenedFieldKeepsItsConnectionsAndSendsTheSameProgram) {
    constexpr int kWait1 = 2;
    constexpr int kLoopAny = 8;
    struct Field {
        const char* name;
        std::function<void()> lay;
        int lines; // rows that hold a card
    };
    const std::vector<Field> fields = {
        {"an older loose card within reach of a row taken later",
         [this] {
             CardSprite* first = drop(kLed0, kBasic, onRow(1));
             drop(kLed0, kBasic, onRow(1, Vec2(25, -20))); // loose: the row was taken
             field->deleteCard(first);
             drop(kLed1, kBasic, onRow(1));
         },
         1},
        {"loose cards around occupied rows, and one between them",
         [this] {
             drop(kLed1, kBasic, onRow(0));
             drop(kWaitAny, kFull, onRow(1), "0.5");
             drop(kLed0, kBasic, onRow(2));
             drop(kLoopAny, kFull, onRow(3), "3");
             drop(kWait1, kBasic, onRow(4));
             for (const auto& [row, off] :
                  {std::pair{1, Vec2(-20, 30)}, {3, Vec2(40, -25)}, {0, Vec2(10, -40)}})
                 drop(kLed0, kBasic, onRow(row, off));
             drop(kLed1, kBasic, onRow(2, Vec2(250, 64)));
         },
         5},
        {"a chain moved down, loose cards beside its new rows",
         [this] {
             CardSprite* top = drop(kLed1, kBasic, onRow(2));
             drop(kWaitAny, kFull, onRow(3), "12");
             drop(kLed0, kBasic, onRow(4));
             moveChain(top, 4);
             drop(kLed0, kBasic, onRow(6, Vec2(30, 20)));
             drop(kLed1, kBasic, onRow(8, Vec2(-15, -30)));
             drop(kWait1, kBasic, onRow(2));
         },
         4},
        {"rows inserted and deleted, then loose cards laid by the rows",
         [this] {
             for (int row = 0; row < 6; ++row)
                 drop(row % 2 ? kLed0 : kLed1, kBasic, onRow(row));
             field->insertRow(2);
             field->deleteRow(5);
             pass(0.2f);
             for (const int row : {0, 3, 5})
                 drop(kWait1, kBasic, onRow(row, Vec2(35, 15)));
         },
         5},
        {"a loose card by line 10, whose card went to the bin",
         [this] {
             CardSprite* a = drop(kLed1, kBasic, onRow(0));
             drop(kLed0, kBasic, onRow(0, Vec2(25, 20)));
             dragToBin(a->getPosition() + Vec2(-80, -45));
         },
         0},
        {"a loose card by a row whose card an insert moved down",
         [this] {
             drop(kLed1, kBasic, onRow(3));
             drop(kLed0, kBasic, onRow(3, Vec2(40, 5)));
             field->insertRow(1);
             pass(0.2f);
         },
         1},
        {"a loose card under the free end of a chain moved up",
         [this] {
             CardSprite* top = drop(kLed1, kBasic, onRow(2));
             drop(kLed0, kBasic, onRow(3));
             drop(kLed1, kBasic, onRow(4));
             drop(kLed0, kBasic, onRow(4, Vec2(20, 30)));
             field->snapTarget = head(2);
             field->pickUpChain(top);
             field->moveCards(top, slot(1) - slot(2));
             settle();
         },
         3},
        {"a loose chain over taken rows, its last card by a free one",
         [this] {
             drop(kLed1, kBasic, onRow(0));
             drop(kLed1, kBasic, onRow(1));
             CardSprite* top = drop(kLed0, kBasic, onRow(10));
             drop(kWaitAny, kFull, onRow(11), "2");
             drop(kLed1, kBasic, onRow(12));
             field->snapTarget = head(10);
             field->pickUpChain(top);
             field->moveCards(top, slot(0) - slot(10) + Vec2(30, -10));
             settle();
         },
         2},
        {"a loose card laid exactly over a connected one, whose card then left",
         [this] {
             CardSprite* a = drop(kLed1, kBasic, onRow(5));
             drop(kLed0, kBasic, onRow(5));
             field->snapTarget = head(5);
             field->movingCards.pushBack(a);
             field->moveCards(a, slot(7) - slot(5));
             settle();
         },
         1},
        {"a loose card older in the file laid exactly over a connected one",
         [this] {
             CardSprite* older = drop(kLed0, kBasic, onRow(20, Vec2(250, 0)));
             drop(kLed1, kBasic, onRow(6));
             field->movingCards.pushBack(older);
             field->moveCards(older, onRow(6) - older->getPosition());
             settle();
         },
         1},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(testing::Message() << f.name << (target == Target::jam ? ", jam" : ", latte"));
            DeviceManager::getInstance()->target = static_cast<int>(target);
            open();
            f.lay();
            int lines = 0;
            for (int row = 0; row < field->rowCount(); ++row)
                lines += field->placedCard(row, 0).has_value() ? 1 : 0;
            EXPECT_EQ(lines, f.lines);
            field->saveField();
            const std::string links = connections();
            const std::string sent = program();
            reopen();
            EXPECT_EQ(connections(), links);
            EXPECT_EQ(program(), sent);
        }
    }
}

// A file that does not say which cards held rows (written before the editor kept them): a card
// connects only where it lies on a row head's point, as a connected card is stored; one merely
// within reach of a free row stays loose.
TEST_F(FieldStorage, AFileWithoutRowsConnectsOnlyTheCardsOnARowHeadsPoint) {
    open();
    const struct {
        const char* name;
        ValueVector cards;
        std::vector<int> rows;
    } cases[] = {
        {"on the point of a row head", {cardAt(kLed1, onRow(5))}, {5}},
        {"within reach of a free row, off its point", {cardAt(kLed1, onRow(5, Vec2(30, 10)))}, {-1}},
        {"just off the point", {cardAt(kLed1, onRow(5, Vec2(3, 0)))}, {-1}},
        {"two on one row head's point", {cardAt(kLed0, onRow(5)), cardAt(kLed1, onRow(5))}, {5, -1}},
        {"a row's card and a loose one by the next row",
         {cardAt(kLed0, onRow(4, Vec2(25, -5))), cardAt(kLed1, onRow(3))},
         {-1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<SaveData> data = recordWith(c.cards);
        open(data.get());
        EXPECT_EQ(rows(), c.rows);
    }
}

// Where the file says which row a card held, that holds over where it lies; a damaged entry is read
// from the places as an older file is.
TEST_F(FieldStorage, RowsAndLinksInTheFileHoldOverThePlaces) {
    open();
    const auto row = [](int r) { return ValueMap{{"row", Value(r)}}; };
    const auto links = [](std::vector<Value> l) {
        return ValueMap{{"links", Value(ValueVector(l.begin(), l.end()))}};
    };
    const struct {
        const char* name;
        ValueVector cards;
        std::vector<int> rows;
        std::string connections;
    } cases[] = {
        {"a loose card on a free row head's point", {cardAt(kLed1, onRow(5), row(-1))}, {-1}, ""},
        {"a row card lying away from its row", {cardAt(kLed1, onRow(5, Vec2(150, 200)), row(5))}, {5}, ""},
        {"two cards naming one row",
         {cardAt(kLed0, onRow(9), row(9)), cardAt(kLed1, onRow(9), row(9))},
         {9, -1},
         ""},
        {"rows out of range or not numbers, read from the places",
         {cardAt(kLed0, onRow(2), row(40)), cardAt(kLed1, onRow(3), ValueMap{{"row", Value("7")}}),
          cardAt(kLed0, onRow(4, Vec2(20, 20)), row(-2))},
         {2, 3, -1},
         ""},
        {"a loose chain",
         {cardAt(kLed0, Vec2(800, 3000), links({Value(-1), Value(-1), Value(1), Value(-1)})),
          cardAt(kLed1, Vec2(800, 2936), links({Value(0), Value(-1), Value(-1), Value(-1)}))},
         {-1, -1},
         "0/1 row -1 links - - 1 -\n0/0 row -1 links 0 - - -\n"},
        {"links to nothing, to itself or not numbers",
         {cardAt(kLed0, Vec2(800, 3000), links({Value(5), Value(0), Value("1"), Value(-7)})),
          cardAt(kLed1, Vec2(800, 2936), links({Value(0)}))},
         {-1, -1},
         "0/1 row -1 links - - - -\n0/0 row -1 links 0 - - -\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<SaveData> data = recordWith(c.cards);
        open(data.get());
        EXPECT_EQ(rows(), c.rows);
        if (!c.connections.empty()) {
            EXPECT_EQ(connections(), c.connections);
        }
        // A connected card lies on its row head's point, whatever the file said of its place.
        for (CardSprite* card : field->placedCards) {
            const int r = rowOf(card);
            if (r >= 0) {
                EXPECT_LT(leftMiddle(card).distance(headAnchor(head(r))), 2);
            }
        }
    }
}

// An older editor reads a new file as if it had no rows and links: its row cards still lie on
// their row heads' points, so they connect there again.
TEST_F(FieldStorage, ANewFileReadWithoutRowsAndLinksKeepsItsRowCards) {
    open();
    CardSprite* top = drop(kLed1, kBasic, onRow(2));
    drop(kWaitAny, kFull, onRow(3), "12");
    drop(kLed0, kBasic, onRow(4));
    drop(kLed0, kBasic, onRow(8, Vec2(0, -64))); // between two rows, out of reach of both
    field->snapTarget = head(2);
    field->pickUpChain(top);
    field->moveCards(top, slot(6) - slot(2));
    settle();
    field->saveField();
    const std::vector<int> held = rows();
    ASSERT_EQ(held, (std::vector<int>{6, 7, 8, -1}));
    const std::string sent = program();
    ValueVector cards = stored();
    for (Value& card : cards) {
        EXPECT_EQ(card.asValueMap().erase("row"), 1u);
        EXPECT_EQ(card.asValueMap().erase("links"), 1u);
    }
    const RefPtr<SaveData> data = recordWith(cards);
    open(data.get());
    EXPECT_EQ(rows(), held);
    EXPECT_EQ(program(), sent);
}

TEST_F(FieldStorage, ACardStoredOffItsRowHeadByTruncationStillConnects) {
    open();
    const Vec2 at = slot(5) + Vec2(100.9f, -0.7f);
    const RefPtr<SaveData> data =
        recordWith({card(kBasic, kLed1, static_cast<int>(at.x), static_cast<int>(at.y), 1)});
    open(data.get());
    ASSERT_EQ(field->placedCards.size(), 1u);
    CardSprite* c = field->placedCards.at(0);
    // Re-created at the truncated place and connected without moving.
    EXPECT_EQ(c->getPosition(), Vec2(std::trunc(at.x), std::trunc(at.y)));
    EXPECT_EQ(head(5)->connectors[0].partner, c);
    EXPECT_EQ(c->connectors[0].partner, head(5));
}

TEST_F(FieldStorage, DamagedEntriesAreSkippedAndTheRestIsRestored) {
    ValueVector cards = {
        card(kBasic, 99, 700, 5000, 1), // no such card
        card(7, 0, 700, 5000, 1),       // no such card set
        Value("not a card"),            // not a dictionary: all zeros, the first basic card
        card(kBasic, kLed0, 800, 4000, 2),
    };
    const RefPtr<SaveData> data = recordWith(cards);
    open(data.get());
    ASSERT_EQ(field->placedCards.size(), 2u);
    EXPECT_EQ(field->placedCards.at(0)->index, 0);
    EXPECT_EQ(field->placedCards.at(1)->index, kLed0);
    EXPECT_EQ(field->cardCounts[kBasic][kLed0], 1);
}

TEST_F(FieldStorage, AMissingProgramFileOpensAnEmptyFieldThatTheNextSaveWritesAgain) {
    const RefPtr<SaveData> data = recordWith({card(kBasic, kLed1, 700, 5000, 1)});
    fs::remove(saved(data->path));
    open(data.get());
    EXPECT_TRUE(field->placedCards.empty());
    field->placeCard(kLed0, kBasic, Vec2(700, 5000), 255);
    field->saveField();
    EXPECT_EQ(stored().size(), 1u);
}

} // namespace
