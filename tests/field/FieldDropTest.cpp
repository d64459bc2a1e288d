// Where a card comes to rest in the real editor, headless: a card brought from the palette in one,
// two or three moves, put back over the palette, or put down under a panel; cards laid at any
// zoom, reopened; cards picked up while a row edit slides them; and the limits of a field.
#include "FieldFixture.h"
#include "engine/FileUtils.h"
#include "engine/LayerColor.h"
#include "widgets/BoardPanel.h"

#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using namespace field_test;

namespace {

class FieldDrop : public FieldFixture {
  protected:
    FieldDrop() {
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
        DeviceManager::getInstance()->cardSet = kBasic;
        open();
    }

    CardSprite* paletteCard(int index) const {
        return field->palette->paletteItems.at(static_cast<std::size_t>(index));
    }

    // The screen point of a row's connection point.
    Vec2 rowPointOnScreen(int row) const {
        return field->fieldView->scrollView->container->convertToWorldSpace(field->fieldView->rowPoint(row));
    }

    // A quick hand: pressed on a palette card, moved in `moves` equal moves a frame apart to
    // `to` (where the card's centre is to come), and let go three frames later.
    void quickDrop(int index, const Vec2& to, int moves) {
        const Vec2 from = world(paletteCard(index));
        harness.touchBegan(from);
        pass(testing_support::Harness::kFrame);
        for (int i = 1; i <= moves; ++i) {
            harness.touchMoved(from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves)));
            pass(testing_support::Harness::kFrame);
        }
        pass(3 * testing_support::Harness::kFrame);
        harness.touchEnded(to);
        pass(testing_support::Harness::kFrame);
    }

    // A slower hand along a path of points, a frame per point.
    void slowDrop(int index, const std::vector<Vec2>& path) {
        const Vec2 from = world(paletteCard(index));
        harness.touchBegan(from);
        pass(0.1f);
        Vec2 at = from;
        for (const Vec2& next : path) {
            for (int i = 1; i <= 10; ++i) {
                harness.touchMoved(at + (next - at) * (static_cast<float>(i) / 10.0f));
                pass(testing_support::Harness::kFrame);
            }
            at = next;
        }
        harness.touchEnded(at);
        pass(testing_support::Harness::kFrame);
    }

    ValueVector stored() const {
        return FileUtils::getInstance()->getValueVectorFromFile(saved(field->currentData->path).string());
    }

    // The screen rectangle of a card, at the field's zoom.
    static Rect onScreen(const CardSprite* card) {
        const Vec2 low = card->convertToWorldSpace(Vec2::ZERO);
        const Vec2 high =
            card->convertToWorldSpace(Vec2(card->getContentSize().width, card->getContentSize().height));
        return Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
};

// However few moves brought it, a card let go over a free row's snap area is connected, as a slow
// drop there connects it, and it still is after reopening.
TEST_F(FieldDrop, AQuickDropOverAFreeRowConnectsTheCard) {
    const struct {
        const char* name;
        int moves;
        Vec2 off; // from the row's point to where the finger lets the card's left edge go
    } cases[] = {
        {"one move", 1, Vec2(18, -12)},
        {"two moves", 2, Vec2(-25, 20)},
        {"three moves", 3, Vec2(30, 30)},
        {"three moves, right on the point", 3, Vec2(0, 0)},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 to = rowPointOnScreen(row) + Vec2(100, 0) + c.off;
        quickDrop(0, to, c.moves);
        CardSprite* card = cardOn(row);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(leftMiddle(card).fuzzyEquals(headAnchor(head(row)), 0.01f));
        EXPECT_EQ(field->fieldView->placedCards().size(), static_cast<std::size_t>(row + 1));
        EXPECT_EQ(stored().at(static_cast<std::size_t>(row)).asValueMap().at("row").asInt(), row);
        ++row;
    }
    reopen();
    for (int r = 0; r < row; ++r) {
        SCOPED_TRACE(r);
        ASSERT_NE(cardOn(r), nullptr);
        // Its place is kept in whole units.
        EXPECT_TRUE(leftMiddle(cardOn(r)).fuzzyEquals(headAnchor(head(r)), 1));
    }
}

// A card brought out of the palette and back over it goes, as on the bin: it is no card of the
// field, the palette counts none, and nothing is stored.
TEST_F(FieldDrop, ACardBroughtBackOverThePaletteGoes) {
    for (const float backTo : {150.0f, 40.0f}) {
        SCOPED_TRACE(backTo);
        const Vec2 from = world(paletteCard(1));
        slowDrop(1, {Vec2(600, from.y), Vec2(backTo, from.y)});
        EXPECT_TRUE(field->fieldView->placedCards().empty());
        EXPECT_EQ(field->program->count(program::CardKind{kBasic, 1}), 0);
        EXPECT_TRUE(stored().empty());
        EXPECT_EQ(field->fieldView->paletteDropCard, nullptr);
    }
    // Let go just right of the palette, the card stays on the field.
    const Vec2 from = world(paletteCard(1));
    slowDrop(1, {Vec2(600, from.y), Vec2(300, 230)});
    EXPECT_EQ(field->fieldView->placedCards().size(), 1u);
}

// A card put down under the program as text or the board on screen comes to rest left of the
// panel, where it is seen, whether it came from the palette or from the field.
TEST_F(FieldDrop, ACardPutDownUnderAPanelComesToRestWhereItIsSeen) {
    const struct {
        const char* name;
        std::function<void()> openPanel;
        float panelLeft;
    } cases[] = {
        {"the program as text", [this] { field->openProgramView(); }, 620},
        {"the board on screen", [this] { field->simulator->run(); }, 1024 - BoardPanel::kWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.openPanel();
        pass(0.5f);
        // Between two rows, where no row head reaches, and under the panel.
        const float y = (rowPointOnScreen(1).y + rowPointOnScreen(2).y) / 2;
        const Vec2 from = world(paletteCard(0));
        slowDrop(0, {Vec2(500, from.y), Vec2(c.panelLeft + 120, y)});
        ASSERT_EQ(field->fieldView->placedCards().size(), 1u);
        CardSprite* card = field->fieldView->placedCards().at(0);
        EXPECT_EQ(rowOf(card), -1);
        EXPECT_LE(onScreen(card).getMaxX(), c.panelLeft);
        EXPECT_GE(onScreen(card).getMinX(), 275 - 0.01f);

        // Taken again and put under the panel: back beside it.
        const Vec2 at = world(card);
        holdAndDrag(at, at + Vec2(200, 0), 0.1f);
        EXPECT_LE(onScreen(card).getMaxX(), c.panelLeft);
        EXPECT_EQ(field->program->find(field->fieldView->cardOf(card))->position,
                  (program::Point{card->getPositionX(), card->getPositionY()}));
    }
}

// Loose cards laid at the far edges at every zoom, with the rows centred or moved aside for the
// program as text, come back exactly where they were laid, whatever the zoom at reopening.
TEST_F(FieldDrop, CardsLaidAtAnyZoomComeBackWhereTheyWereLaid) {
    const float zooms[] = {1.0f, 0.7f, 0.5f};
    for (const bool aside : {false, true}) {
        for (const float zoom : zooms) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (aside ? ", text open" : ""));
            field->fieldView->scrollView->setZoom(zoom);
            if (aside) {
                field->openProgramView();
            } else {
                field->closeProgramView();
            }
            pass(0.5f);
            // Far right and far left, low and high on the screen.
            for (const Vec2 to : {Vec2(1010, 200), Vec2(280, 560)}) {
                const Vec2 from = world(paletteCard(2));
                slowDrop(2, {Vec2(500, from.y), to});
            }
        }
    }
    std::vector<Vec2> laid;
    for (CardSprite* card : field->fieldView->placedCards())
        laid.push_back(card->getPosition());
    ASSERT_EQ(laid.size(), 12u);
    for (const bool aside : {false, true}) {
        for (const float zoom : zooms) {
            SCOPED_TRACE(testing::Message() << "reopened at zoom " << zoom << (aside ? ", text open" : ""));
            reopen();
            field->fieldView->scrollView->setZoom(zoom);
            if (aside) field->openProgramView();
            pass(0.5f);
            reopen();
            ASSERT_EQ(field->fieldView->placedCards().size(), laid.size());
            for (std::size_t i = 0; i < laid.size(); ++i) {
                SCOPED_TRACE(i);
                const Vec2 at = field->fieldView->placedCards().at(i)->getPosition();
                EXPECT_EQ(at.x, std::trunc(laid[i].x));
                EXPECT_EQ(at.y, std::trunc(laid[i].y));
            }
        }
    }
}

// At a zoom, a card dragged past the palette or the frame stops right at its edge.
TEST_F(FieldDrop, AtAZoomADraggedCardStopsAtTheEdges) {
    for (const float zoom : {0.5f, 0.8f}) {
        SCOPED_TRACE(zoom);
        open();
        field->fieldView->scrollView->setZoom(zoom);
        const Vec2 from = world(paletteCard(0));
        slowDrop(0, {Vec2(500, from.y), Vec2(600, 230)});
        CardSprite* card = field->fieldView->placedCards().at(0);
        const Vec2 at = world(card);
        holdAndDrag(at, at + Vec2(-700, 0), 0.1f, 2);
        EXPECT_NEAR(onScreen(card).getMinX(), 275, 0.01f);
        const Vec2 back = world(card);
        holdAndDrag(back, back + Vec2(1000, 0), 0.1f, 2);
        EXPECT_NEAR(onScreen(card).getMaxX(), 1019, 0.01f);
    }
}

// A card picked up while a row edit slides it: whatever the edit and whatever the hand does next,
// the screen, the program and the file agree once the cards are at rest, and after reopening.
TEST_F(FieldDrop, ACardGrabbedDuringASlideLeavesScreenProgramAndFileInAgreement) {
    struct Edit {
        const char* name;
        std::function<void()> edit;
        int grabbed; // the row whose card slides and is grabbed, after the edit
    };
    const Edit edits[] = {
        {"a row deleted above", [this] { field->fieldView->deleteRow(1); }, 3},
        {"a row inserted above", [this] { field->fieldView->insertRow(1); }, 5},
        {"a row deleted, the cards below coming up", [this] { field->fieldView->deleteRow(2); }, 2},
    };
    struct Hand {
        const char* name;
        float hold;
        Vec2 way;
    };
    const Hand hands[] = {
        {"put down in place", 0.1f, Vec2(0, 0)},
        {"pulled aside", 0.1f, Vec2(120, 0)},
        {"pulled a row down", 0.1f, Vec2(0, -128)},
        {"its chain held and moved", 0.6f, Vec2(0, -256)},
    };
    for (const Edit& e : edits) {
        for (const Hand& h : hands) {
            SCOPED_TRACE(testing::Message() << e.name << ", " << h.name);
            open();
            for (const int row : {1, 2, 3, 4})
                slowDrop(row % 2, {Vec2(500, 300), rowPointOnScreen(row) + Vec2(100, 0)});
            ASSERT_NE(cardOn(4), nullptr);
            e.edit();
            pass(testing_support::Harness::kFrame);
            CardSprite* card = cardOn(e.grabbed);
            ASSERT_NE(card, nullptr);
            ASSERT_TRUE(card->getNumberOfRunningActions() > 0) << "still sliding";
            // Where the card is seen now, mid-slide.
            const Vec2 at = world(card) + Vec2(-40, 0);
            holdAndDrag(at, at + h.way, h.hold);
            pass(0.5f);
            const std::vector<program::StoredCard> model = field->program->stored();
            for (CardSprite* shown : field->fieldView->placedCards()) {
                const program::Card* c = field->program->find(field->fieldView->cardOf(shown));
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(shown->getPosition(), Vec2(c->position.x, c->position.y));
                // A card lying on a row head holds that row, and a card that holds a row lies on it.
                const program::Point p = field->program->connectionPoint(*c);
                for (int row = 0; row < field->program->rowCount(); ++row) {
                    const program::Point head = field->program->rowPoint(row);
                    const bool onHead = std::abs(p.x - head.x) < 0.5f && std::abs(p.y - head.y) < 0.5f;
                    EXPECT_EQ(onHead, field->program->rowCard(row) == c->id) << "row " << row;
                }
            }
            const ValueVector file = stored();
            ASSERT_EQ(file.size(), model.size());
            for (std::size_t i = 0; i < file.size(); ++i) {
                EXPECT_EQ(file[i].asValueMap().at("x").asInt(), model[i].x);
                EXPECT_EQ(file[i].asValueMap().at("y").asInt(), model[i].y);
                EXPECT_EQ(file[i].asValueMap().at("row").asInt(), model[i].row.value_or(-2));
            }
            const std::string sent = program();
            reopen();
            EXPECT_EQ(field->program->stored(), model);
            EXPECT_EQ(program(), sent);
        }
    }
}

// A file of more cards than a field holds opens with the first of them and says so; and a full
// field takes no more cards from the palette, saying why.
TEST_F(FieldDrop, AFieldHoldsAtMostItsLimitOfCardsAndSaysSo) {
    ValueVector cards;
    for (int i = 0; i < 450; ++i) {
        cards.push_back(Value(ValueMap{{"tab", Value(kBasic)},
                                       {"index", Value(i % 2)},
                                       {"x", Value(900)},
                                       {"y", Value(300 + i)},
                                       {"zorder", Value(i)},
                                       {"value", Value("")}}));
    }
    engine::RefPtr<SaveData> data(SaveData::create());
    SaveDataManager::getInstance()->saveProgram(data.get(), cards);
    open(data.get());
    EXPECT_EQ(field->fieldView->placedCards().size(), 400u);
    ASSERT_NE(field->notices->briefNotice, nullptr);
    EXPECT_TRUE(field->notices->briefNotice->isVisible());
    EXPECT_EQ(field->notices->briefText, "This program had too many cards;\nthe first 400 are shown.");
    pass(9);
    EXPECT_EQ(field->notices->briefNotice, nullptr);

    // One more from the palette: refused, and said.
    const Vec2 from = world(paletteCard(0));
    slowDrop(0, {Vec2(500, from.y), Vec2(600, 400)});
    EXPECT_EQ(field->fieldView->placedCards().size(), 400u);
    ASSERT_NE(field->notices->briefNotice, nullptr);
    EXPECT_EQ(field->notices->briefText, "There is room for 400 cards, no more.");
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, 0}), 200);
}

} // namespace
