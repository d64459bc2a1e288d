// The palette of the real editor, headless: the cards of each set with their counts, offsets kept
// per set, and cards taken to the field by a long press or a rightward drag.
#include "EditingFixture.h"
#include "cards/CardCatalogue.h"
#include "engine/EventDispatcher.h"
#include "engine/LabelAtlas.h"
#include "engine/Ref.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace editing_test;

namespace {

class PaletteTest : public EditingTest {
  protected:
    CardSprite* item(int index) const {
        return field->palette->paletteItems.at(static_cast<std::size_t>(index));
    }
    // The palette card nearest the middle of the palette's view.
    CardSprite* middleItem() const {
        CardSprite* best = nullptr;
        for (CardSprite* card : field->palette->paletteItems) {
            if (!best || std::abs(worldCentre(card).y - view().getMidY()) <
                             std::abs(worldCentre(best).y - view().getMidY()))
                best = card;
        }
        return best;
    }
    std::string count(int index) const {
        return field->palette->paletteCountLabels.at(static_cast<std::size_t>(index))->getString();
    }
    Rect worldBox(const Node* node) const {
        Rect r = node->getBoundingBox();
        r.origin = node->getParent()->convertToWorldSpace(r.origin);
        return r;
    }
    // The palette's view on the screen: 265 by 710 at (5, 5).
    Rect view() const { return field->palette->paletteView->viewRectInWorld(); }

    // A finger on a palette card moved by `steps` of `step` each, one frame apart, still down.
    void pressAndMove(const Vec2& from, const Vec2& step, int steps) {
        harness.touchBegan(from);
        harness.step();
        Vec2 at = from;
        for (int i = 0; i < steps; ++i) {
            at += step;
            harness.touchMoved(at);
            harness.step();
        }
        finger = at;
    }

    Vec2 finger;
};

TEST_F(PaletteTest, EachSetShowsItsCardsFromTheTopWithZeroCounts) {
    for (int set : {kBasic, static_cast<int>(CardSet::paprika), kFull}) {
        SCOPED_TRACE(set);
        field->palette->selectTab(set);
        const std::size_t n = CardCatalogue::get().pictures[static_cast<std::size_t>(set)].size();
        ASSERT_EQ(field->palette->paletteItems.size(), n);
        ASSERT_EQ(field->palette->paletteCountLabels.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            CardSprite* card = field->palette->paletteItems.at(i);
            EXPECT_EQ(card->index, static_cast<int>(i));
            EXPECT_EQ(card->tab, set);
            EXPECT_EQ(card->face->getTexture(),
                      texture(DeviceManager::getInstance()->getCardPicture(static_cast<int>(i), set)));
            // Right-aligned 5 from the view's right edge, 16 between cards, first on top.
            EXPECT_FLOAT_EQ(card->getBoundingBox().getMaxX(), 265 - 5);
            if (i > 0) {
                EXPECT_NEAR(field->palette->paletteItems.at(i - 1)->getBoundingBox().getMinY(),
                            card->getBoundingBox().getMaxY() + 16, 0.01f);
            }
            EXPECT_EQ(field->palette->paletteCountLabels.at(i)->getString(), "0");
            // The count sits on the badge left of its card.
            const Vec2 label = worldCentre(field->palette->paletteCountLabels.at(i));
            EXPECT_LT(label.x, world(card, Vec2::ZERO).x);
            EXPECT_FLOAT_EQ(label.y, worldCentre(card).y);
        }
        // A first showing starts at the top: the first card 40 below the view's top edge.
        CardSprite* first = item(0);
        EXPECT_FLOAT_EQ(world(first, Vec2(0, first->getContentSize().height)).y, view().getMaxY() - 40);
    }
}

TEST_F(PaletteTest, RebuildingDropsTheListenersOfTheOldCards) {
    const RefPtr<CardSprite> old(item(0));
    EXPECT_TRUE(Director::getInstance()->getEventDispatcher()->hasListenersFor(old.get()));
    field->palette->selectTab(kFull);
    EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->hasListenersFor(old.get()));
    EXPECT_EQ(old->getParent(), nullptr);
}

TEST_F(PaletteTest, OffsetIsRememberedPerSet) {
    field->palette->selectTab(kFull);
    const float top = field->palette->paletteView->getOffset().y;
    // A wheel over the palette scrolls it, a card a notch.
    harness.mouseScroll(Vec2(100, 300), 0, 2);
    harness.advance(0.3f);
    const float scrolled = field->palette->paletteView->getOffset().y;
    const float pitch = item(0)->getPositionY() - item(1)->getPositionY();
    ASSERT_FLOAT_EQ(scrolled, top + 2 * pitch);

    field->palette->selectTab(kBasic);
    EXPECT_FLOAT_EQ(field->palette->paletteView->getOffset().y, field->palette->paletteView->minOffset().y);
    field->palette->selectTab(kFull);
    EXPECT_FLOAT_EQ(field->palette->paletteView->getOffset().y, scrolled);
    field->palette->selectTab(kBasic);
    EXPECT_FLOAT_EQ(field->palette->paletteView->getOffset().y, field->palette->paletteView->minOffset().y);
}

TEST_F(PaletteTest, CountsFollowTheCardsOfTheirOwnSet) {
    field->fieldView->placeCard(0, kBasic, Vec2(800, 5000), 255);
    field->fieldView->placeCard(0, kBasic, Vec2(800, 4800), 255);
    field->fieldView->placeCard(3, kFull, Vec2(800, 4600), 255);
    EXPECT_EQ(count(0), "2");
    EXPECT_EQ(count(3), "0");
    field->palette->selectTab(kFull);
    EXPECT_EQ(count(3), "1");
    EXPECT_EQ(count(0), "0");

    // A count of another set changes nothing on the shown one.
    for (int i = 0; i < 7; ++i)
        field->program->place(program::CardKind{kBasic, 3}, program::Point{800, 4000});
    field->palette->updatePaletteCount(3, kBasic);
    EXPECT_EQ(count(3), "1");
    // And one taken off the field counts down.
    field->fieldView->deleteCard(field->fieldView->placedCards().at(2));
    EXPECT_EQ(count(3), "0");
}

TEST_F(PaletteTest, DragToTheRightPlacesACardThatSnapsIntoTheFirstRow) {
    CardSprite* source = item(0);
    const Vec2 start = worldCentre(source);
    // Rightwards by 12: the copy appears at the card's own place once 10 is passed.
    pressAndMove(start, Vec2(12, 0), 1);
    ASSERT_NE(field->palette->paletteGhost, nullptr);
    EXPECT_EQ(field->palette->paletteGhost->face->getOpacity(), 150);
    EXPECT_EQ(field->palette->paletteGhost->getPosition(), start + Vec2(12, 0));
    EXPECT_EQ(field->fieldView->paletteDropCard, nullptr);

    // Past the palette's edge a card is created on the field, translucent, under the copy.
    const Vec2 target = world(head(0), Vec2(5, head(0)->getContentSize().height / 2)) + Vec2(130, 20);
    const int steps = 40;
    const Vec2 step = (target - finger) / static_cast<float>(steps);
    CardSprite* placed = nullptr;
    for (int i = 0; i < steps; ++i) {
        finger += step;
        harness.touchMoved(finger);
        harness.step();
        if (!placed && field->fieldView->paletteDropCard) {
            placed = field->fieldView->paletteDropCard;
            EXPECT_FALSE(field->palette->paletteGhost->isVisible());
            EXPECT_EQ(placed->face->getOpacity(), 150);
            EXPECT_EQ(placed->index, 0);
            EXPECT_EQ(placed->tab, kBasic);
            EXPECT_GE(field->palette->paletteGhost->getPositionX(), 275 + 100);
            EXPECT_TRUE(worldCentre(placed).fuzzyEquals(field->palette->paletteGhost->getPosition(), 0.01f));
        }
    }
    ASSERT_NE(placed, nullptr);
    // A last short move puts the card's left-edge middle just right of the row head's anchor.
    const Vec2 anchor = world(head(0), Vec2(5, head(0)->getContentSize().height / 2));
    finger += anchor + Vec2(3, 2) - world(placed, Vec2(0, placed->getContentSize().height / 2));
    harness.touchMoved(finger);
    harness.step();
    harness.touchEnded(finger);
    harness.step();

    EXPECT_EQ(placed->face->getOpacity(), 255);
    EXPECT_EQ(field->palette->paletteGhost, nullptr);
    EXPECT_EQ(field->fieldView->paletteDropCard, nullptr);
    EXPECT_TRUE(field->fieldView->movingCards().empty());
    EXPECT_FALSE(field->isScheduled("autoScrollStep"));
    // Snapped: its left-edge middle 5 right of the row head's left edge, the head dark.
    EXPECT_EQ(cardOn(0), placed);
    EXPECT_EQ(head(0)->face->getColor(), kOccupied);
    EXPECT_TRUE(world(placed, Vec2(0, placed->getContentSize().height / 2))
                    .fuzzyEquals(world(head(0), Vec2(5, head(0)->getContentSize().height / 2)), 0.01f));
    // The generator sees it as line 10's card.
    const std::optional<PlacedCard> line10 = field->program->placedCard(0, 0);
    ASSERT_TRUE(line10.has_value());
    EXPECT_EQ(line10->tab, kBasic);
    EXPECT_EQ(line10->index, 0);
    EXPECT_EQ(count(0), "1");
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, 0}), 1);
    ASSERT_EQ(field->fieldView->placedCards().size(), 1u);

    // Stored at once.
    const ValueVector stored = storedCards();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].asValueMap().at("index").asInt(), 0);
    EXPECT_EQ(stored[0].asValueMap().at("tab").asInt(), kBasic);
}

TEST_F(PaletteTest, ATabChosenMidDragEndsTheDragAndKeepsItsCard) {
    const Vec2 start = worldCentre(item(2));
    pressAndMove(start, Vec2(20, 0), 20);
    CardSprite* placed = field->fieldView->paletteDropCard;
    ASSERT_NE(placed, nullptr);
    const RefPtr<CardSprite> ghost(field->palette->paletteGhost);

    // A second finger on the full set's tab.
    harness.tap(worldCentre(field->palette->cardSetTabs.at(kFull)), 1);
    EXPECT_EQ(field->fieldView->paletteDropCard, nullptr);
    EXPECT_EQ(field->palette->paletteGhost, nullptr);
    EXPECT_EQ(ghost->getParent(), nullptr);
    EXPECT_EQ(placed->face->getOpacity(), 255);
    EXPECT_EQ(storedCards().size(), 1u);
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, 2}), 1);

    // The first finger's moves and release change nothing more; rows can be edited again.
    const Vec2 at = worldCentre(placed);
    harness.touchMoved(finger + Vec2(0, -100));
    harness.step();
    harness.touchEnded(finger + Vec2(0, -100));
    harness.step();
    EXPECT_EQ(worldCentre(placed), at);
    EXPECT_EQ(field->fieldView->placedCards().size(), 1u);
    CardSprite* onRow = putOnRow(0, kBasic, 0);
    field->fieldView->insertRow(0);
    EXPECT_EQ(cardOn(1), onRow);
}

TEST_F(PaletteTest, LongPressShowsTheCopyOffsetAndReleasingOverThePaletteDiscardsIt) {
    CardSprite* source = item(1);
    const Vec2 start = worldCentre(source);
    harness.touchBegan(start);
    harness.advance(0.6f);
    EXPECT_EQ(field->palette->paletteGhost, nullptr);
    harness.advance(0.15f);
    ASSERT_NE(field->palette->paletteGhost, nullptr);
    EXPECT_EQ(field->palette->paletteGhost->getPosition(), start + Vec2(3, 3));
    EXPECT_EQ(field->palette->paletteGhost->index, 1);
    EXPECT_EQ(field->palette->paletteGhost->face->getOpacity(), 150);
    const RefPtr<CardSprite> ghost(field->palette->paletteGhost);

    // The copy follows the finger in any direction; the palette does not scroll under it.
    const float offset = field->palette->paletteView->getOffset().y;
    harness.touchMoved(start + Vec2(0, -40));
    harness.step();
    EXPECT_EQ(ghost->getPosition(), start + Vec2(3, -37));
    EXPECT_EQ(field->palette->paletteView->getOffset().y, offset);

    harness.touchEnded(start + Vec2(0, -40));
    harness.step();
    EXPECT_EQ(field->palette->paletteGhost, nullptr);
    EXPECT_EQ(ghost->getParent(), nullptr);
    EXPECT_TRUE(field->fieldView->placedCards().empty());
    EXPECT_EQ(count(1), "0");
}

TEST_F(PaletteTest, ADragAfterAShortHoldTakesTheCopyFromTheCardsOwnPlace) {
    const Vec2 start = worldCentre(item(0));
    harness.touchBegan(start);
    harness.advance(0.6f);
    harness.touchMoved(start + Vec2(10, 0));
    harness.step();
    ASSERT_NE(field->palette->paletteGhost, nullptr);
    EXPECT_EQ(field->palette->paletteGhost->getPosition(), start + Vec2(10, 0));
    // The long press no longer makes a second copy.
    CardSprite* ghost = field->palette->paletteGhost;
    harness.advance(0.5f);
    EXPECT_EQ(field->palette->paletteGhost, ghost);
    harness.touchEnded(start + Vec2(10, 0));
    harness.step();
}

TEST_F(PaletteTest, DragsThatDoNotHeadRightScrollThePalette) {
    struct Case {
        const char* name;
        Vec2 step; // per frame, two frames
    };
    const Case cases[] = {
        {"up", Vec2(0, -8)},
        {"down", Vec2(0, 8)},
        {"steep right", Vec2(3, 8)},
        {"left", Vec2(-8, 0)},
    };
    field->palette->selectTab(kFull);
    field->palette->paletteView->setOffset(Vec2(0, field->palette->paletteView->minOffset().y / 2), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 start = worldCentre(middleItem());
        pressAndMove(start, c.step, 2);
        harness.advance(0.8f);
        EXPECT_EQ(field->palette->paletteGhost, nullptr);
        EXPECT_TRUE(field->palette->paletteDragStarted);
        harness.touchEnded(finger);
        harness.advance(0.5f);
        EXPECT_TRUE(field->fieldView->placedCards().empty());
    }
    // A vertical drag of 15 moved the palette with the finger.
    const float before = field->palette->paletteView->getOffset().y;
    const Vec2 start = worldCentre(middleItem());
    pressAndMove(start, Vec2(0, 15), 3);
    EXPECT_GT(field->palette->paletteView->getOffset().y, before);
    harness.touchEnded(finger);
    harness.step();
}

TEST_F(PaletteTest, CardsScrolledOutOfThePaletteCannotBeTaken) {
    // The first card of the full set, scrolled half up behind the header.
    field->palette->selectTab(kFull);
    field->palette->paletteView->setOffset(Vec2(0, field->palette->paletteView->minOffset().y + 150), false);
    CardSprite* hidden = item(0);
    // In the gap between the second and third tabs, over the header, on the hidden part of the card.
    const Vec2 at(182, 740);
    ASSERT_TRUE(worldBox(hidden).containsPoint(at));
    ASSERT_GT(at.y, view().getMaxY());
    harness.touchBegan(at);
    harness.advance(0.8f);
    EXPECT_EQ(field->palette->paletteGhost, nullptr);
    harness.touchEnded(at);
    harness.step();
}

} // namespace
