// Cards on the field: placing, dragging, snapping onto row heads, picking up chains, the tap that
// opens the number entry, auto-scroll and the program the generator reads.
#include "FieldFixture.h"
#include "engine/LabelAtlas.h"
#include "widgets/Theme.h"

#include <string>
#include <vector>

using namespace engine;
using namespace field_test;
namespace fs = std::filesystem;

namespace {

// A row head holding a card is tinted with the theme blue.
constexpr Color3B kOccupied = theme::kBlue;

class FieldPlacement : public FieldFixture {
  protected:
    Vec2 toContent(const Vec2& worldPoint) const {
        return field->fieldView->scrollView->container->convertToNodeSpace(worldPoint);
    }

    // As the palette leaves a new card: on top of the others.
    void raise(CardSprite* card) { field->fieldView->raise({card}); }

    // A card lying free with its centre at a point of the screen.
    CardSprite* layFree(int index, int tab, const Vec2& worldPoint) {
        CardSprite* card = field->fieldView->placeCard(index, tab, toContent(worldPoint), 255);
        EXPECT_NE(card, nullptr);
        if (card) raise(card);
        return card;
    }

    // A card snapped onto a row, as a restored one is.
    CardSprite* layOnRow(int index, int tab, int row) {
        const program::Point at = field->program->snappedPosition(program::CardKind{tab, index}, row);
        CardSprite* card = field->fieldView->placeCard(index, tab, Vec2(at.x, at.y), 255);
        EXPECT_NE(card, nullptr);
        if (!card) return nullptr;
        raise(card);
        field->fieldView->connectWhereItLies(card);
        EXPECT_EQ(cardOn(row), card);
        return card;
    }

    ValueVector storedCards() const {
        return FileUtils::getInstance()->getValueVectorFromFile(saved(field->currentData->path).string());
    }

    // Moves the touch in steps of at most `stride` units, a frame each.
    void moveTouch(Vec2& finger, const Vec2& to, float stride = 4) {
        const Vec2 way = to - finger;
        const int steps = std::max(1, static_cast<int>(std::ceil(way.length() / stride)));
        const Vec2 from = finger;
        for (int i = 1; i <= steps; ++i) {
            finger = from + way * (static_cast<float>(i) / static_cast<float>(steps));
            harness.touchMoved(finger);
            pass(testing_support::Harness::kFrame);
        }
    }
};

// The program is told how the field is shown: its zoom (and so the snap distance) and where its
// content lies across the screen.
TEST_F(FieldPlacement, TheDragFrameFollowsTheView) {
    open();
    for (const auto& [zoom, reach] : {std::pair{1.0f, 60.0f}, {0.7f, 85.0f}, {0.5f, 120.0f}}) {
        field->fieldView->scrollView->setZoom(zoom);
        const program::DragFrame frame = field->fieldView->frame();
        EXPECT_FLOAT_EQ(frame.snapReach(), reach) << zoom;
        EXPECT_NEAR(frame.screenX(600),
                    field->fieldView->scrollView->container->convertToWorldSpace(Vec2(600, 0)).x, 1e-3);
        EXPECT_EQ(frame.left, 275);
        EXPECT_EQ(frame.right, 1019);
    }
}

TEST_F(FieldPlacement, ACardFromThePaletteSnapsIntoLine10AndIsStoredAndGenerated) {
    open();
    ASSERT_FALSE(field->palette->paletteItems.empty());
    CardSprite* item = field->palette->paletteItems.at(kLed1);
    ASSERT_EQ(item->index, kLed1);
    const Vec2 target = headAnchor(head(0)) + Vec2(100, 0);

    Vec2 finger = world(item);
    harness.touchBegan(finger);
    pass(testing_support::Harness::kFrame);
    moveTouch(finger, Vec2(finger.x + 40, finger.y));
    moveTouch(finger, Vec2(480, finger.y));
    ASSERT_NE(field->fieldView->paletteDropCard, nullptr);
    // The card trails the finger by the distance the drag took to start; aim the card.
    moveTouch(finger, finger + (target - world(field->fieldView->paletteDropCard)));
    harness.touchEnded(finger);
    pass(0.1f);

    ASSERT_EQ(field->fieldView->placedCards().size(), 1u);
    CardSprite* card = field->fieldView->placedCards().at(0);
    EXPECT_EQ(cardOn(0), card);
    EXPECT_EQ(rowOf(card), 0);
    // Its left edge's middle sits 5 right of the row head's left edge.
    const Rect headBox = head(0)->getBoundingBox();
    EXPECT_NEAR(card->getPositionX() - card->getContentSize().width / 2, headBox.getMinX() + 5, 1e-3);
    EXPECT_NEAR(card->getPositionY(), head(0)->getPositionY(), 1e-3);
    EXPECT_EQ(head(0)->face->getColor(), kOccupied);
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, kLed1}), 1);
    EXPECT_EQ(field->palette->paletteCountLabels.at(kLed1)->getString(), "1");

    const ValueVector stored = storedCards();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].asValueMap().at("index").asInt(), kLed1);
    EXPECT_EQ(stored[0].asValueMap().at("tab").asInt(), kBasic);
    const auto placed = field->program->placedCard(0, 0);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->index, kLed1);
    EXPECT_NE(program().find("10 LED 1"), std::string::npos) << program();
}

TEST_F(FieldPlacement, ADraggedCardSnapsOnlyWithinTheSnapDistance) {
    open();
    const Vec2 anchor = headAnchor(head(1));
    struct Case {
        float dx; // where the card's left edge's middle is brought, right of the row head's anchor
        bool snaps;
    };
    for (const Case c : {Case{59, true}, Case{30, true}, Case{62, false}, Case{90, false}}) {
        SCOPED_TRACE(c.dx);
        // Laid to the right, out of reach, and dragged leftward onto the spot.
        CardSprite* card = layFree(kLed0, kBasic, anchor + Vec2(300, 0));
        const Vec2 grip = world(card);
        harness.touchBegan(grip);
        pass(0.1f);
        Vec2 finger = grip;
        moveTouch(finger, grip + Vec2(c.dx - (leftMiddle(card).x - anchor.x), 0));
        harness.touchEnded(finger);
        pass(0.1f);
        EXPECT_EQ(cardOn(1) == card, c.snaps);
        if (c.snaps) {
            EXPECT_NEAR(leftMiddle(card).x, anchor.x, 1e-2);
            EXPECT_EQ(head(1)->face->getColor(), kOccupied);
            field->fieldView->deleteCard(card);
            pass(0.5f);
        } else {
            EXPECT_NEAR(leftMiddle(card).x, anchor.x + c.dx, 0.5);
            EXPECT_EQ(head(1)->face->getColor(), Color3B::WHITE);
        }
    }
}

// A snapped card stays put until the finger has moved more than the snap distance, then comes
// loose and is back under the finger.
TEST_F(FieldPlacement, ASnappedCardComesLooseBeyondTheSnapDistance) {
    for (const float zoom : {1.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        open();
        field->fieldView->scrollView->setZoom(zoom);
        CardSprite* card = layOnRow(kLed1, kBasic, 1);
        const Vec2 rest = card->getPosition();
        const float reach = field->fieldView->frame().snapReach();

        Vec2 finger = world(card);
        const Vec2 grip = finger;
        harness.touchBegan(finger);
        pass(0.1f);
        ASSERT_NE(field->fieldView->currentDrag(), nullptr);
        ASSERT_EQ(field->fieldView->currentDrag()->heldRow(), 1);
        // Rightward in screen steps of 2: in field units 2 / zoom each.
        const float step = 2;
        float moved = 0;
        while ((moved + step) / zoom <= reach) {
            moveTouch(finger, finger + Vec2(step, 0), step);
            moved += step;
            EXPECT_EQ(card->getPosition(), rest) << moved;
        }
        EXPECT_EQ(cardOn(1), card);
        moveTouch(finger, finger + Vec2(step, 0), step);
        EXPECT_EQ(cardOn(1), nullptr);
        EXPECT_EQ(rowOf(card), -1);
        EXPECT_EQ(head(1)->face->getColor(), Color3B::WHITE);
        EXPECT_NEAR(world(card).x - grip.x, finger.x - grip.x, 0.01);
        EXPECT_NEAR(world(card).y, grip.y, 0.01);
        harness.touchEnded(finger);
        pass(0.1f);
    }
}

// Dragged down across several rows, the card snaps at each and still ends under the finger.
TEST_F(FieldPlacement, ACardDraggedAcrossRowsStaysWithTheFinger) {
    open();
    CardSprite* card = layOnRow(kLed1, kBasic, 0);
    Vec2 finger = world(card);
    const Vec2 grip = finger;
    harness.touchBegan(finger);
    pass(0.1f);
    // Down by three and a half rows, in small steps.
    const float rowHeight = head(0)->getPositionY() - head(1)->getPositionY();
    moveTouch(finger, grip + Vec2(150, -3.5f * rowHeight), 2);
    EXPECT_EQ(cardOn(0), nullptr);
    EXPECT_NEAR(world(card).x - grip.x, 150, 0.5);
    EXPECT_NEAR(world(card).y - grip.y, -3.5f * rowHeight, 0.5);
    harness.touchEnded(finger);
    pass(0.1f);
}

// However quick the hand and however few the move events, the card ends where the finger is, at
// the offset it was taken at, and stays there while the finger rests: from the palette, from the
// field and off a row.
TEST_F(FieldPlacement, AFastDragEndsWithTheCardUnderTheFinger) {
    enum class From { palette, free, row };
    struct Path {
        const char* name;
        From from;
        Vec2 start; // where a free card lies
        Vec2 to;
    };
    const Path paths[] = {
        {"palette to free", From::palette, Vec2(), Vec2(820, 300)},
        {"palette, past row heads, to free", From::palette, Vec2(), Vec2(850, 600)},
        {"free to free", From::free, Vec2(900, 600), Vec2(420, 230)},
        {"free, past row heads, to free", From::free, Vec2(780, 150), Vec2(400, 640)},
        {"off a row to free", From::row, Vec2(), Vec2(850, 200)},
        {"off a row, down the rows, to free", From::row, Vec2(), Vec2(860, 120)},
    };
    open();
    for (const Path& path : paths) {
        for (const int moves : {2, 5, 40}) {
            SCOPED_TRACE(testing::Message() << path.name << ", " << moves << " moves");
            const Node* taken = path.from == From::palette
                                    ? static_cast<Node*>(field->palette->paletteItems.at(kLed1))
                                : path.from == From::row ? layOnRow(kLed1, kBasic, 0)
                                                         : layFree(kLed0, kBasic, path.start);
            const Vec2 grip = world(taken) + Vec2(-30, 10);
            const Vec2 offset = world(taken) - grip;
            harness.touchBegan(grip);
            // A card on the field is picked up after a short hold; the palette takes a quick swipe.
            if (path.from != From::palette) pass(0.1f);
            for (int i = 1; i <= moves; ++i) {
                harness.touchMoved(grip +
                                   (path.to - grip) * (static_cast<float>(i) / static_cast<float>(moves)));
                // Several moves may come within one frame.
                if (i % 4 == 0 || i == moves) pass(testing_support::Harness::kFrame);
            }
            CardSprite* card = path.from == From::palette ? field->fieldView->paletteDropCard
                                                          : field->fieldView->touchedCard;
            ASSERT_NE(card, nullptr);
            EXPECT_NEAR(world(card).x, path.to.x + offset.x, 0.5);
            EXPECT_NEAR(world(card).y, path.to.y + offset.y, 0.5);
            pass(0.1f);
            EXPECT_NEAR(world(card).x, path.to.x + offset.x, 0.5);
            EXPECT_NEAR(world(card).y, path.to.y + offset.y, 0.5);
            harness.touchEnded(path.to);
            pass(testing_support::Harness::kFrame);
            EXPECT_EQ(rowOf(card), -1);
            // Out of the way of the next drag.
            field->fieldView->deleteCard(card);
        }
    }
}

TEST_F(FieldPlacement, HoldingHalfASecondPicksUpTheRowsBelowUpToTheFirstEmptyOne) {
    open();
    showRowAt(2, 650);
    CardSprite* third = layOnRow(kLed1, kBasic, 2);
    CardSprite* fourth = layOnRow(kLed0, kBasic, 3);
    CardSprite* fifth = layOnRow(kLed1, kBasic, 4);
    CardSprite* beyond = layOnRow(kLed0, kBasic, 9); // row 6 (index 5) is empty
    EXPECT_EQ(field->fieldView->linked(third, 2), fourth);
    EXPECT_EQ(field->fieldView->linked(fifth, 0), fourth);

    Vec2 finger = world(third);
    harness.touchBegan(finger);
    pass(0.1f);
    ASSERT_EQ(field->fieldView->movingCards().size(), 1u);
    EXPECT_EQ(third->face->getOpacity(), 150);
    pass(0.4f);
    ASSERT_EQ(field->fieldView->movingCards().size(), 3u);
    EXPECT_EQ(field->fieldView->movingCards().at(0), third);
    EXPECT_TRUE(field->fieldView->movingCards().contains(fourth));
    EXPECT_TRUE(field->fieldView->movingCards().contains(fifth));
    EXPECT_FALSE(field->fieldView->movingCards().contains(beyond));
    for (CardSprite* card : field->fieldView->movingCards())
        EXPECT_EQ(card->face->getOpacity(), 100);
    // The held card is drawn on top, the others of the chain right below it.
    EXPECT_EQ(third->getLocalZOrder(), 4);

    // Onto rows 7 to 9.
    const float rowHeight = head(0)->getPositionY() - head(1)->getPositionY();
    moveTouch(finger, finger + Vec2(0, -4 * rowHeight), 3);
    harness.touchEnded(finger);
    pass(0.1f);
    EXPECT_EQ(cardOn(6), third);
    EXPECT_EQ(cardOn(7), fourth);
    EXPECT_EQ(cardOn(8), fifth);
    for (int row : {2, 3, 4, 5})
        EXPECT_EQ(cardOn(row), nullptr) << row;
    for (int row : {6, 7, 8})
        EXPECT_EQ(head(row)->face->getColor(), kOccupied) << row;
    EXPECT_EQ(head(2)->face->getColor(), Color3B::WHITE);
    EXPECT_EQ(field->fieldView->linked(fifth, 2), beyond);
    EXPECT_EQ(field->fieldView->linked(beyond, 0), fifth);
    for (CardSprite* card : {third, fourth, fifth})
        EXPECT_EQ(card->face->getOpacity(), 255);
    const std::string text = program();
    EXPECT_NE(text.find("70 LED 1"), std::string::npos) << text;
    EXPECT_NE(text.find("90 LED 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("30 LED 1"), std::string::npos) << text;
}

TEST_F(FieldPlacement, PressHeldAndReleasedInPlaceDropsTheCardThereAndSaves) {
    open();
    CardSprite* card = layFree(kLed1, kBasic, Vec2(800, 400));
    const Vec2 before = card->getPosition();
    harness.touchBegan(Vec2(800, 400));
    pass(0.03f);
    EXPECT_EQ(card->face->getOpacity(), 255);
    pass(0.05f);
    EXPECT_EQ(card->face->getOpacity(), 150);
    EXPECT_TRUE(field->fieldView->cardDragActive);
    pass(0.2f);
    EXPECT_GT(field->fieldView->cardCleanSprite->getOpacity(), 200);
    EXPECT_FALSE(fs::exists(saved("savedatas/1.plist")));
    harness.touchEnded(Vec2(800, 400));
    pass(0.3f);
    EXPECT_EQ(card->face->getOpacity(), 255);
    EXPECT_EQ(card->getPosition(), before);
    EXPECT_EQ(field->fieldView->cardCleanSprite->getOpacity(), 0);
    EXPECT_FALSE(field->fieldView->cardDragActive);
    EXPECT_EQ(field->fieldView->touchedCard, nullptr);
    const ValueVector stored = storedCards();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].asValueMap().at("x").asInt(), static_cast<int>(before.x));
}

// A tap opens a number card's entry when the press lasted under 0.4 s by a steady clock, whatever
// second of the wall clock it began and ended in.
TEST_F(FieldPlacement, ATapIsAShortPressOnTheSteadyClock) {
    struct Case {
        double start; // seconds after a whole second when the press begins
        float held;   // seconds
        float travel; // units the finger moves
        bool opens;
    };
    const Case cases[] = {
        {0.0, 0.02f, 0, true},  {0.95, 0.1f, 0, true},  {0.99, 0.35f, 0, true}, {0.5, 0.38f, 6, true},
        {0.1, 0.42f, 0, false}, {0.9, 0.45f, 0, false}, {0.0, 1.2f, 0, false},  {0.2, 0.1f, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " held " << c.held << " travel " << c.travel);
        open();
        auto* card = dynamic_cast<InputCardSprite*>(layFree(kWaitAny, kFull, Vec2(700, 400)));
        ASSERT_NE(card, nullptr);
        now = Clock::time_point(std::chrono::seconds(2000)) +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.start));
        harness.touchBegan(Vec2(700, 400));
        if (c.travel > 0) harness.touchMoved(Vec2(700 + c.travel, 400));
        pass(c.held);
        harness.touchEnded(Vec2(700 + c.travel, 400));
        EXPECT_EQ(field->numberEntry->numberEditCard == card, c.opens);
    }
}

TEST_F(FieldPlacement, ATapOnAPlainCardOrOnAFlippingCardOpensNothing) {
    open();
    CardSprite* plain = layFree(kLed1, kBasic, Vec2(700, 500));
    harness.tap(Vec2(700, 500));
    EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
    EXPECT_EQ(field->fieldView->touchedCard, nullptr);
    (void)plain;

    // The flip button's tap turns the card over instead.
    auto* number = dynamic_cast<InputCardSprite*>(layFree(kWaitAny, kFull, Vec2(700, 250)));
    ASSERT_NE(number, nullptr);
    Sprite* button = number->getFlipButton();
    ASSERT_NE(button, nullptr);
    const Vec2 onButton = world(button);
    harness.tap(onButton);
    EXPECT_TRUE(number->flipping);
    EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
}

TEST_F(FieldPlacement, DraggedCardsStayInsideTheField) {
    open();
    CardSprite* card = layFree(kLed1, kBasic, Vec2(700, 450));
    const float half = card->getContentSize().width / 2;
    Vec2 finger(700, 450);
    harness.touchBegan(finger);
    pass(0.1f);
    moveTouch(finger, Vec2(-300, 450), 40);
    EXPECT_NEAR(world(card).x - half, 275, 1e-2);
    moveTouch(finger, Vec2(1400, 450), 40);
    EXPECT_NEAR(world(card).x + half, 1019, 1e-2);
    // Above the top of the content: no higher than half its height below the top.
    moveTouch(finger, Vec2(900, 1200), 40);
    const float top = field->fieldView->scrollView->getContentSize().height;
    EXPECT_NEAR(card->getPositionY(), top - card->getContentSize().height / 2, 1e-2);
    harness.touchEnded(finger);
    pass(0.1f);

    // At the bottom of the content: no lower than half its height above it.
    field->fieldView->scrollView->setOffset(Vec2(0, 0), false);
    CardSprite* low = layFree(kLed0, kBasic, Vec2(800, 200));
    finger = Vec2(800, 200);
    harness.touchBegan(finger);
    pass(0.1f);
    moveTouch(finger, Vec2(800, -400), 40);
    EXPECT_NEAR(low->getPositionY(), low->getContentSize().height / 2, 1e-2);
    harness.touchEnded(finger);
    pass(0.1f);
}

TEST_F(FieldPlacement, HoldingACardAtTheBottomEdgeScrollsTheFieldUnderIt) {
    open();
    CardSprite* card = layFree(kLed1, kBasic, Vec2(850, 300));
    Vec2 finger(850, 300);
    harness.touchBegan(finger);
    pass(0.1f);
    moveTouch(finger, Vec2(850, 10), 20);
    const float y = world(card).y;
    float offset = field->fieldView->scrollView->getOffset().y;
    for (int i = 0; i < 10; ++i) {
        pass(testing_support::Harness::kFrame);
        const float next = field->fieldView->scrollView->getOffset().y;
        EXPECT_GE(next - offset, 5.0f) << i;
        offset = next;
        EXPECT_NEAR(world(card).y, y, 0.05) << i; // under the finger
    }
    harness.touchEnded(finger);
    pass(0.1f);
    const float settled = field->fieldView->scrollView->getOffset().y;
    pass(0.1f);
    EXPECT_EQ(field->fieldView->scrollView->getOffset().y, settled);

    // Near the end of the content the card comes to rest on the content's bottom, just above the
    // edge, and the scrolling stops there.
    field->fieldView->scrollView->setOffset(Vec2(0, -30), false);
    CardSprite* low = layFree(kLed0, kBasic, Vec2(850, 300));
    finger = Vec2(850, 300);
    harness.touchBegan(finger);
    pass(0.1f);
    moveTouch(finger, Vec2(850, 10), 20);
    pass(0.3f);
    const float rest = field->fieldView->scrollView->getOffset().y;
    EXPECT_GT(rest, -30);
    EXPECT_NEAR(low->getPositionY(), low->getContentSize().height / 2, 1e-3);
    EXPECT_GE(world(low).y - low->getContentSize().height / 4, 5);
    pass(0.1f);
    EXPECT_EQ(field->fieldView->scrollView->getOffset().y, rest);
    harness.touchEnded(finger);
    pass(0.1f);
}

TEST_F(FieldPlacement, AnOccupiedRowHeadTakesNoSecondCard) {
    open();
    CardSprite* first = layOnRow(kLed1, kBasic, 0);
    // Brought in from the right along the row, past no other row head.
    CardSprite* second = layFree(kLed0, kBasic, Vec2(900, 654));
    Vec2 finger(900, 654);
    harness.touchBegan(finger);
    pass(0.1f);
    moveTouch(finger, finger + (world(first) - world(second)));
    harness.touchEnded(finger);
    pass(0.1f);
    EXPECT_EQ(cardOn(0), first);
    EXPECT_EQ(rowOf(second), -1);
    // Put down right over the connected card, it moves a little aside to show that it is loose.
    EXPECT_NEAR(world(second).x, world(first).x + program::Program::kAside.x, 0.5);
    EXPECT_NEAR(world(second).y, world(first).y + program::Program::kAside.y, 0.5);
}

TEST_F(FieldPlacement, CardsLyingBetweenRowsAreStoredButNotGenerated) {
    open();
    layOnRow(kLed1, kBasic, 0);
    CardSprite* loose = layFree(kLed0, kBasic, Vec2(900, 590));
    field->saveField();
    EXPECT_EQ(rowOf(loose), -1);
    const std::string text = program();
    EXPECT_NE(text.find("10 LED 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("LED 0"), std::string::npos) << text;
    EXPECT_EQ(storedCards().size(), 2u);
}

TEST_F(FieldPlacement, RaisingPutsThePickedUpCardOnTopAndKeepsTheOthersInOrder) {
    open();
    CardSprite* a = layFree(kLed1, kBasic, Vec2(600, 500));
    CardSprite* b = layFree(kLed0, kBasic, Vec2(700, 450));
    CardSprite* c = layFree(kLed1, kBasic, Vec2(800, 400));
    EXPECT_EQ(a->getLocalZOrder(), 1);
    EXPECT_EQ(b->getLocalZOrder(), 2);
    EXPECT_EQ(c->getLocalZOrder(), 3);
    // Pressed where only the first card lies.
    harness.touchBegan(Vec2(520, 540));
    pass(0.1f);
    harness.touchEnded(Vec2(520, 540));
    pass(0.1f);
    EXPECT_EQ(a->getLocalZOrder(), 3);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(c->getLocalZOrder(), 2);
}

TEST_F(FieldPlacement, ADroppedCardOnTheBinIsDeletedAndTheIconFlashes) {
    open();
    CardSprite* card = layFree(kLed1, kBasic, Vec2(750, 400));
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, kLed1}), 1);
    Vec2 finger(750, 400);
    harness.touchBegan(finger);
    pass(0.1f);
    moveTouch(finger, world(field->fieldView->cardCleanSprite), 20);
    EXPECT_TRUE(field->fieldView->overCardClean);
    harness.touchEnded(finger);
    EXPECT_FALSE(field->fieldView->placedCards().contains(card));
    EXPECT_EQ(field->program->count(program::CardKind{kBasic, kLed1}), 0);
    EXPECT_TRUE(storedCards().empty());
    pass(0.1f);
    EXPECT_EQ(field->fieldView->cardCleanSprite->getOpacity(), 255);
    pass(0.6f);
    EXPECT_EQ(field->fieldView->cardCleanSprite->getOpacity(), 0);
}

// The second finger on another card is refused while one card is held.
TEST_F(FieldPlacement, OneCardAtATime) {
    open();
    CardSprite* a = layFree(kLed1, kBasic, Vec2(600, 500));
    CardSprite* b = layFree(kLed0, kBasic, Vec2(850, 300));
    harness.touchBegan(Vec2(600, 500), 0);
    harness.touchBegan(Vec2(850, 300), 1);
    pass(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, a);
    EXPECT_EQ(b->face->getOpacity(), 255);
    harness.touchEnded(Vec2(850, 300), 1);
    harness.touchEnded(Vec2(600, 500), 0);
    pass(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, nullptr);
}

// A held card taken away never hears the end of its touch (its listener goes with it); the next
// touch on a card must still be taken.
TEST_F(FieldPlacement, ACardTakenAwayWhileHeldDoesNotBlockLaterTouches) {
    open();
    CardSprite* held = layOnRow(kLed1, kBasic, 1);
    harness.touchBegan(world(held), 0);
    pass(0.1f);
    ASSERT_EQ(field->fieldView->touchedCard, held);

    // Row edits wait for the drag to end; anything else that deletes the card is as good.
    field->fieldView->deleteCard(held);
    EXPECT_FALSE(field->fieldView->placedCards().contains(held));
    harness.touchEnded(world(held), 0);
    pass(0.5f);

    CardSprite* next = layFree(kLed0, kBasic, Vec2(800, 300));
    harness.touchBegan(Vec2(800, 300));
    pass(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, next);
    EXPECT_EQ(next->face->getOpacity(), 150);
    harness.touchEnded(Vec2(800, 300));
    pass(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, nullptr);
}

// The window losing the focus mid-drag cancels the touch: the cards are put down where they are,
// kept, and the next touch is taken as usual.
TEST_F(FieldPlacement, ACancelledDragPutsTheCardsDownAndFreesTheField) {
    open();
    CardSprite* card = layFree(kLed1, kBasic, Vec2(750, 400));
    Vec2 finger(750, 400);
    harness.touchBegan(finger);
    pass(0.1f);
    // Over the bin, then taken away.
    moveTouch(finger, world(field->fieldView->cardCleanSprite), 20);
    ASSERT_TRUE(field->fieldView->overCardClean);
    const Vec2 at = card->getPosition();
    harness.touchCancelled(finger);
    pass(0.3f);
    EXPECT_TRUE(field->fieldView->placedCards().contains(card));
    EXPECT_EQ(card->getPosition(), at);
    EXPECT_EQ(card->face->getOpacity(), 255);
    EXPECT_EQ(card->face->getColor(), Color3B::WHITE);
    EXPECT_EQ(field->fieldView->cardCleanSprite->getOpacity(), 0);
    EXPECT_EQ(field->fieldView->touchedCard, nullptr);
    EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
    ASSERT_EQ(storedCards().size(), 1u);
    EXPECT_EQ(storedCards()[0].asValueMap().at("x").asInt(), static_cast<int>(at.x));

    CardSprite* next = layFree(kLed0, kBasic, Vec2(600, 300));
    harness.touchBegan(Vec2(600, 300));
    pass(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, next);
    harness.touchEnded(Vec2(600, 300));
    pass(0.1f);
}

} // namespace
