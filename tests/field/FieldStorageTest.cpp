// The field stored as its record's program file and thumbnail, and re-created from them, on real
// files in a temporary writable folder.
#include "FieldFixture.h"
#include "engine/FileUtils.h"
#include "engine/LabelAtlas.h"
#include "support/Fixtures.h"
#include "widgets/Theme.h"

#include <SDL_image.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    Vec2 slot(int row) const { return field->fieldView->rowPoint(row); }

    // The card of the sprite in the program, for what the view does not show.
    const program::Card* card(const CardSprite* sprite) const {
        return field->program->find(field->fieldView->cardOf(sprite));
    }

    static std::string bytesOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(FieldStorage, AnEmptyFieldIsStoredAsAnEmptyArrayAndReopensEmpty) {
    open();
    field->saveField();
    ASSERT_FALSE(field->currentData->path.empty());
    ASSERT_TRUE(fs::exists(saved(field->currentData->path)));
    EXPECT_TRUE(stored().empty());
    pass(0.1f);
    reopen();
    EXPECT_TRUE(field->fieldView->placedCards().empty());
    for (int row = 0; row < 40; ++row)
        EXPECT_FALSE(field->program->placedCard(row, 0).has_value());
}

TEST_F(FieldStorage, FirstSaveWritesTheProgramThenTheListThenTheThumbnail) {
    open();
    field->fieldView->placeCard(kLed1, kBasic, Vec2(700, 5400), 255);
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
    field->fieldView->placeCard(kLed0, kBasic, Vec2(800, 5300), 255);
    field->saveField();
    pass(testing_support::Harness::kFrame * 2);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(fs::last_write_time(list), listTime);
}

// The thumbnail is a square as high as the screen, centred 137 right of its centre, with the top of
// the field's content at its top: the field, not the palette. A card's row head is found where the
// content has it.
TEST_F(FieldStorage, ThumbnailShowsTheFieldRightOfThePalette) {
    open();
    field->saveField();
    pass(0.1f);
    const fs::path image = saved(field->currentData->imagepath);
    // A blue row head at the top of the field, and white paper elsewhere.
    CardSprite* card = field->fieldView->placeCard(kLed1, kBasic, slot(0) + Vec2(100, 0), 255);
    field->fieldView->connectWhereItLies(card);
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
    // Content point (x, y) -> thumbnail pixel, 2 pixels per unit: the square spans x 265 to 1033
    // and the content's top 768.
    const float top = field->fieldView->scrollView->getContentSize().height - 768;
    auto pixel = [rgba, top](float x, float y) {
        const float s = 285.0f / 768;
        const int px = static_cast<int>(2 * (142.5f - s * 137 + (x - 512) * s));
        const int py = static_cast<int>(2 * (285 - (142.5f + (y - top - 384) * s)));
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + py * rgba->pitch + px * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    // The palette is not in it: left of the field lies the field's white paper.
    const Color4B paper = pixel(300, top + 300);
    EXPECT_GT(paper.r, 240);
    EXPECT_GT(paper.b, 240);
    // The occupied row head is in the theme blue where it is not covered by the card.
    const Vec2 headRight = head(0)->getPosition() + Vec2(head(0)->getContentSize().width / 2 - 2, 50);
    const Color4B blue = pixel(headRight.x, headRight.y);
    EXPECT_TRUE(blue.r < 140 && blue.b > 200) << int(blue.r) << " " << int(blue.g) << " " << int(blue.b);
    SDL_FreeSurface(rgba);
}

TEST_F(FieldStorage, ReopenedFieldHasTheSameCardsPlacesOrderValuesAndRows) {
    open();
    CardSprite* first = field->fieldView->placeCard(kLed1, kBasic, slot(0) + Vec2(100.7f, 0.4f), 255);
    field->fieldView->raise({first});
    field->fieldView->connectWhereItLies(first);
    auto* number = dynamic_cast<InputCardSprite*>(
        field->fieldView->placeCard(kWaitAny, kFull, slot(2) + Vec2(100, 0), 255));
    ASSERT_NE(number, nullptr);
    field->fieldView->raise({number});
    field->fieldView->connectWhereItLies(number);
    setValue(number, "30");
    CardSprite* loose = field->fieldView->placeCard(kLed0, kBasic, Vec2(800.9f, 5000.6f), 255);
    field->fieldView->raise({loose});
    // Stacked anew: the loose card lowest, the first on top.
    field->fieldView->raise({number});
    field->fieldView->raise({first});
    ASSERT_EQ(first->getLocalZOrder(), 3);
    ASSERT_EQ(number->getLocalZOrder(), 2);
    ASSERT_EQ(loose->getLocalZOrder(), 1);
    ASSERT_EQ(cardOn(0), first);
    ASSERT_EQ(cardOn(2), number);
    field->saveField();
    pass(0.1f);

    struct Expected {
        int tab, index, x, y, z;
        std::string value;
    };
    std::vector<Expected> expected;
    for (CardSprite* c : field->fieldView->placedCards()) {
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
    ASSERT_EQ(field->fieldView->placedCards().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CardSprite* c = field->fieldView->placedCards().at(i);
        EXPECT_EQ(c->tab, expected[i].tab);
        EXPECT_EQ(c->index, expected[i].index);
        EXPECT_NEAR(c->getPositionX(), static_cast<float>(expected[i].x), 1e-3);
        EXPECT_NEAR(c->getPositionY(), static_cast<float>(expected[i].y), 1e-3);
        EXPECT_EQ(c->getLocalZOrder(), expected[i].z);
        EXPECT_EQ(c->value, expected[i].value);
        EXPECT_EQ(c->face->getOpacity(), 255);
    }
    EXPECT_EQ(cardOn(0), field->fieldView->placedCards().at(0));
    EXPECT_EQ(cardOn(2), field->fieldView->placedCards().at(1));
    EXPECT_EQ(head(0)->face->getColor(), theme::kBlue);
    EXPECT_EQ(head(1)->face->getColor(), Color3B::WHITE);
    EXPECT_EQ(rowOf(field->fieldView->placedCards().at(2)), -1);
    auto* restoredNumber = dynamic_cast<InputCardSprite*>(field->fieldView->placedCards().at(1));
    ASSERT_NE(restoredNumber, nullptr);
    EXPECT_EQ(restoredNumber->largeLabel->getString(), "30");
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, kLed1}), 1);
    EXPECT_EQ(field->program->count(program::CardKind{kFull, kWaitAny}), 1);
    const auto generated = field->program->placedCard(2, 0);
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(generated->value, "30");
}

// Positions are whole units in the file; a card is re-created at its stored place, and one stored
// outside the field's content (where no zoom shows it) is brought just inside it.
TEST_F(FieldStorage, RestoredCardsKeepTheirPlaceAndNoneIsOutOfReach) {
    const RefPtr<SaveData> data = recordWith({
        card(kBasic, kLed1, 700, 5000, 1),
        card(kBasic, kLed0, 120, -40, 2),   // left of the content and below it
        card(kBasic, kLed0, 5000, 9000, 3), // far right and above it
        card(kFull, kWaitAny, 900, 2000, 4, "12.5"),
        card(kBasic, kLed1, 1500, 3000, 5), // right of the screen, but seen at a smaller zoom
    });
    open(data.get());
    ASSERT_EQ(field->fieldView->placedCards().size(), 5u);
    EXPECT_EQ(field->fieldView->placedCards().at(0)->getPosition(), Vec2(700, 5000));
    EXPECT_EQ(field->fieldView->placedCards().at(4)->getPosition(), Vec2(1500, 3000));

    const program::Layout layout = field->fieldView->layout();
    const float top = layout.contentHeight;
    CardSprite* low = field->fieldView->placedCards().at(1);
    CardSprite* high = field->fieldView->placedCards().at(2);
    EXPECT_NEAR(low->getPositionX() - low->getContentSize().width / 2, layout.contentLeft, 1e-3);
    EXPECT_NEAR(low->getPositionY(), low->getContentSize().height / 2, 1e-3);
    EXPECT_NEAR(high->getPositionX() + high->getContentSize().width / 2, layout.contentRight, 1e-3);
    EXPECT_NEAR(high->getPositionY(), top - high->getContentSize().height / 2, 1e-3);
    // Each of them is on the screen at the smallest zoom.
    field->fieldView->scrollView->setZoom(field->fieldView->scrollView->minZoom);
    for (CardSprite* c : {low, high}) {
        EXPECT_GE(c->convertToWorldSpace(Vec2::ZERO).x, 275 - 1e-3);
    }
    EXPECT_EQ(field->fieldView->placedCards().at(3)->value, "12.5");
}

// Program files written by the editor before it kept the program as data, opened in it and stored
// again: byte for byte what they were, or, for an older or damaged file, what that editor made of
// it; links that editor left behind after row edits go. The cards are shown where the file has
// them.
TEST_F(FieldStorage, ProgramFilesOpenedAndStoredAgainStayByteForByte) {
    const struct {
        const char* file;
        const char* expected;
    } files[] = {
        {"empty", "empty"},
        {"rows-and-loose", "rows-and-loose"},
        {"chain-moved", "chain-moved-resaved"},
        {"loose-chain", "loose-chain"},
        {"full-field", "full-field"},
        {"older-format", "older-format-resaved"},
        {"damaged", "damaged-resaved"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const ValueVector cards = FileUtils::getInstance()->getValueVectorFromFile(
            testing_support::fixture(std::string("programs/") + f.file + ".plist").string());
        const RefPtr<SaveData> data = recordWith(cards);
        open(data.get());
        const std::string expected =
            testing_support::fixtureBytes(std::string("programs/") + f.expected + ".plist");
        ASSERT_FALSE(expected.empty());
        field->saveField();
        EXPECT_EQ(bytesOf(saved(data->path)), expected);
        // Every card of the program has its sprite, at its place.
        const engine::Vector<CardSprite*> shown = field->fieldView->placedCards();
        ASSERT_EQ(shown.size(), field->program->cards().size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const program::Card& c = field->program->cards()[i];
            EXPECT_EQ(shown.at(i)->getPosition(), Vec2(c.position.x, c.position.y));
            EXPECT_EQ(shown.at(i)->getLocalZOrder(), c.zOrder);
            EXPECT_EQ(shown.at(i)->value, c.value);
        }
        for (int row = 0; row < field->program->rowCount(); ++row)
            EXPECT_EQ(head(row)->face->getColor(), cardOn(row) ? theme::kBlue : Color3B::WHITE) << row;
    }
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
    ASSERT_EQ(field->fieldView->placedCards().size(), 2u);
    EXPECT_EQ(field->fieldView->placedCards().at(0)->index, 0);
    EXPECT_EQ(field->fieldView->placedCards().at(1)->index, kLed0);
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, kLed0}), 1);
}

TEST_F(FieldStorage, AMissingProgramFileOpensAnEmptyFieldThatTheNextSaveWritesAgain) {
    const RefPtr<SaveData> data = recordWith({card(kBasic, kLed1, 700, 5000, 1)});
    fs::remove(saved(data->path));
    open(data.get());
    EXPECT_TRUE(field->fieldView->placedCards().empty());
    field->fieldView->placeCard(kLed0, kBasic, Vec2(700, 5000), 255);
    field->saveField();
    EXPECT_EQ(stored().size(), 1u);
}

} // namespace
