// Removing cards and editing rows in the real editor, headless: the card-clean bin with its
// doubled box, the deletion's flight, and rows inserted and deleted with the cards sliding along.
#include "EditingFixture.h"
#include "engine/ActionInterval.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/Ref.h"
#include "locale/LanguageManager.h"

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace editing_test;

namespace {

constexpr Color3B kOverBin{0, 30, 70};
constexpr int kLastRow = 39;

class RowsTest : public EditingTest {
  protected:
    Sprite* bin() const { return field->fieldView->cardCleanSprite; }
    Vec2 binCentre() const { return worldCentre(bin()); }
    Size binSize() const { return bin()->getContentSize(); }

    // Where a card snapped onto `row` lies: its left-edge middle on the row head's anchor.
    Vec2 snappedPosition(const CardSprite* card, int row) const {
        return field->fieldView->rowPoint(row) + Vec2(card->getContentSize().width / 2, 0);
    }

    int count(int index, int tab) const { return field->program->count(program::CardKind{tab, index}); }

    // The row's add or delete button, found in the field by its image and tag.
    Sprite* rowButton(const std::string& image, int row) const {
        for (Node* node : field->fieldView->scrollView->container->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(node);
            if (sprite && sprite->getTag() == row && sprite->getTexture() == texture(image)) return sprite;
        }
        return nullptr;
    }

    // The card in each row, null for an empty one.
    std::vector<CardSprite*> rows() const {
        std::vector<CardSprite*> cards;
        for (int i = 0; i <= kLastRow; ++i)
            cards.push_back(cardOn(i));
        return cards;
    }
};

TEST_F(RowsTest, ACardDroppedOnTheBinFliesIntoItAndLeavesTheField) {
    CardSprite* card = putOnRow(0, kBasic, 0);
    putOnRow(0, kBasic, 1);
    EXPECT_EQ(field->palette->paletteCountLabels.at(0)->getString(), "2");
    const RefPtr<CardSprite> keep(card);

    Vec2 finger = worldCentre(card);
    harness.touchBegan(finger);
    harness.advance(0.1f);
    ASSERT_TRUE(field->fieldView->cardDragActive);
    const Vec2 step = (binCentre() - finger) / 30.0f;
    for (int i = 0; i < 30; ++i) {
        finger += step;
        harness.touchMoved(finger);
        harness.step();
    }
    // Over the bin: the card is tinted and the bin opens.
    EXPECT_EQ(card->face->getColor(), kOverBin);
    EXPECT_EQ(bin()->getTexture(), texture("res/r_card_clean_on.png"));
    EXPECT_TRUE(field->fieldView->overCardClean);

    harness.touchEnded(finger);
    harness.step();
    EXPECT_FALSE(field->fieldView->placedCards().contains(card));
    EXPECT_EQ(count(0, kBasic), 1);
    EXPECT_EQ(field->palette->paletteCountLabels.at(0)->getString(), "1");
    EXPECT_EQ(cardOn(0), nullptr);
    EXPECT_EQ(rowOf(card), -1);
    EXPECT_EQ(card->face->getColor(), Color3B::WHITE);
    EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->hasListenersFor(card));
    // The drop saved a field without it.
    EXPECT_EQ(storedCards().size(), 1u);

    // It flies to the bin while shrinking to a tenth, fades, and is gone after 0.3 s.
    harness.advance(0.2f);
    EXPECT_TRUE(worldCentre(card).fuzzyEquals(binCentre(), 0.5f));
    EXPECT_NEAR(card->getScale(), 0.1f, 1e-4f);
    ASSERT_NE(card->getParent(), nullptr);
    harness.advance(0.12f);
    EXPECT_EQ(card->getParent(), nullptr);
    EXPECT_EQ(card->face->getOpacity(), 0);
}

TEST_F(RowsTest, TheBinTakesCardsWithinTwiceItsSize) {
    const Size s = binSize();
    struct Case {
        const char* name;
        Vec2 fromCentre;
        bool deleted;
    };
    const Case cases[] = {
        {"centre", Vec2(0, 0), true},
        {"just outside the image", Vec2(s.width / 2 + 20, 0), true},
        {"near the corner of the doubled box", Vec2(-s.width + 0.5f, -s.height + 0.5f), true},
        {"past the doubled box", Vec2(s.width + 1, 0), false},
        {"below it", Vec2(0, -s.height - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardSprite* card = putOnRow(1, kBasic, 4);
        const Vec2 at = binCentre() + c.fromCentre;
        EXPECT_EQ(field->fieldView->hoverCardClean(card, at), c.deleted);
        EXPECT_EQ(card->face->getColor(), c.deleted ? kOverBin : Color3B::WHITE);
        EXPECT_EQ(bin()->getTexture(),
                  texture(c.deleted ? "res/r_card_clean_on.png" : "res/r_card_clean.png"));
        EXPECT_EQ(field->fieldView->dropOnCardClean(card, at), c.deleted);
        EXPECT_EQ(field->fieldView->placedCards().contains(card), !c.deleted);
        EXPECT_EQ(count(1, kBasic), c.deleted ? 0 : 1);
        if (!c.deleted) field->fieldView->deleteCard(card);
        harness.advance(0.4f);
    }
}

// The bin takes only a card that was dragged there. A card lying under it (parked, or scrolled
// there) is pressed, held and tapped like any other: it is neither tinted nor thrown away, and a
// number card opens its entry.
TEST_F(RowsTest, ACardLyingUnderTheBinIsThrownAwayOnlyWhenDragged) {
    struct Case {
        const char* name;
        int index;
        int tab;
        float hold;  // seconds before the release
        float moved; // how far the finger goes meanwhile
        bool thrown;
    };
    const Case cases[] = {
        {"tap", 0, kBasic, 0, 0, false},
        {"held and released", 0, kBasic, 0.2f, 0, false},
        {"held long", 0, kBasic, 0.7f, 0, false},
        {"moved a little", 0, kBasic, 0.2f, 6, false},
        {"number card tapped", 2, kFull, 0, 0, false},
        {"dragged", 0, kBasic, 0.2f, 40, true},
    };
    const Vec2 parked(900, 640);
    ASSERT_TRUE(
        Rect(binCentre() - Vec2(binSize().width, binSize().height), binSize() * 2).containsPoint(parked));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<CardSprite> card(field->fieldView->placeCard(
            c.index, c.tab, field->fieldView->scrollView->container->convertToNodeSpace(parked), 255));
        const Vec2 finger = parked + Vec2(-40, 20);
        harness.touchBegan(finger);
        harness.advance(0.1f);
        EXPECT_EQ(card->face->getColor(), Color3B::WHITE);
        EXPECT_EQ(bin()->getTexture(), texture("res/r_card_clean.png"));
        EXPECT_FALSE(field->fieldView->overCardClean);
        if (c.moved > 0) {
            harness.touchMoved(finger + Vec2(0, c.moved / 2));
            harness.touchMoved(finger + Vec2(0, c.moved));
            harness.step();
        }
        harness.advance(c.hold);
        harness.touchEnded(finger + Vec2(0, c.moved));
        harness.step();
        EXPECT_EQ(field->fieldView->placedCards().contains(card.get()), !c.thrown);
        if (c.index == 2) {
            EXPECT_EQ(field->numberEntry->numberEditCard, card.get());
            field->numberEntry->applyNumber(nullptr);
            harness.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
        }
        harness.advance(0.35f);
        EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
        field->fieldView->deleteCard(card.get());
    }
}

// Every touch ends with the bin's hover forgotten: a drag from the palette right after a card was
// thrown away still scrolls the field at its edge.
TEST_F(RowsTest, AfterACardIsThrownAwayAPaletteDragStillScrollsTheField) {
    CardSprite* card = putOnRow(0, kBasic, 0);
    Vec2 finger = worldCentre(card);
    harness.touchBegan(finger);
    harness.advance(0.1f);
    harness.touchMoved((finger + binCentre()) / 2);
    harness.touchMoved(binCentre());
    harness.step();
    ASSERT_TRUE(field->fieldView->overCardClean);
    harness.touchEnded(binCentre());
    harness.step();
    ASSERT_FALSE(field->fieldView->placedCards().contains(card));
    EXPECT_FALSE(field->fieldView->overCardClean);

    // A wait card from the palette, brought to the bottom edge, away from the row heads, and held
    // there.
    finger = worldCentre(field->palette->paletteItems.at(2));
    harness.touchBegan(finger);
    harness.step();
    for (const Vec2 to : {finger + Vec2(30, 0), Vec2(850, finger.y), Vec2(850, 200), Vec2(850, 10)}) {
        harness.touchMoved(to);
        harness.step();
    }
    ASSERT_NE(field->fieldView->paletteDropCard, nullptr);
    const float offset = field->fieldView->scrollView->getOffset().y;
    harness.advance(0.2f);
    EXPECT_GT(field->fieldView->scrollView->getOffset().y, offset + 20);
    harness.touchEnded(Vec2(850, 10));
    harness.step();
}

// A card picked up while the bin still fades out after a deletion shows the bin all the same.
TEST_F(RowsTest, TheBinShowsForEveryDragEvenRightAfterADeletion) {
    for (const float after : {0.0f, 0.1f, 0.2f, 0.3f}) {
        SCOPED_TRACE(after);
        CardSprite* gone = putOnRow(0, kBasic, 0);
        CardSprite* next = putOnRow(1, kBasic, 2);
        Vec2 finger = worldCentre(gone);
        harness.touchBegan(finger);
        harness.advance(0.1f);
        harness.touchMoved(binCentre());
        harness.step();
        harness.touchEnded(binCentre());
        ASSERT_FALSE(field->fieldView->placedCards().contains(gone));
        harness.advance(after);

        // Faded in 0.2 s after the pick-up, and there for as long as the drag lasts.
        finger = worldCentre(next);
        harness.touchBegan(finger);
        harness.advance(0.25f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bin()->getOpacity(), 255) << i;
            EXPECT_EQ(bin()->getTexture(), texture("res/r_card_clean.png")) << i;
            harness.touchMoved(finger + Vec2(0, static_cast<float>(20 * (i + 1))));
            harness.advance(0.15f);
        }
        harness.touchEnded(finger + Vec2(0, 60));
        harness.advance(0.25f);
        EXPECT_EQ(bin()->getOpacity(), 0);
        field->fieldView->deleteCard(next);
    }
}

TEST_F(RowsTest, DeletingIsDoneOnceAndOnlyForCardsOnTheField) {
    CardSprite* card = putOnRow(2, kBasic, 0);
    field->fieldView->deleteCard(card);
    field->fieldView->deleteCard(card);
    field->fieldView->deleteCard(nullptr);
    EXPECT_EQ(count(2, kBasic), 0);
    EXPECT_TRUE(field->fieldView->placedCards().empty());
}

TEST_F(RowsTest, TheAddButtonAtLine30PushesTheCardsDownOneRow) {
    std::vector<CardSprite*> cards = {putOnRow(0, kBasic, 2), putOnRow(1, kBasic, 3), putOnRow(2, kBasic, 4)};
    CardSprite* top = putOnRow(3, kBasic, 0);
    std::vector<Vec2> from, to;
    for (int i = 0; i < 3; ++i) {
        from.push_back(cards[static_cast<std::size_t>(i)]->getPosition());
        to.push_back(snappedPosition(cards[static_cast<std::size_t>(i)], 3 + i));
    }

    Sprite* add = rowButton("res/r_btn_add.png", 2);
    ASSERT_NE(add, nullptr);
    harness.tap(worldCentre(add));

    // At once the rows know their new cards, and the grey moves along.
    std::vector<CardSprite*> expected(40, nullptr);
    expected[0] = top;
    expected[3] = cards[0];
    expected[4] = cards[1];
    expected[5] = cards[2];
    EXPECT_EQ(rows(), expected);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(head(i)->face->getColor(),
                  expected[static_cast<std::size_t>(i)] ? kOccupied : Color3B::WHITE);
        if (CardSprite* c = expected[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(rowOf(c), i);
        }
    }
    // Nothing was deleted: the bin stays hidden.
    EXPECT_EQ(bin()->getOpacity(), 0);

    // The cards slide in 0.1 s.
    EXPECT_GT(cards[0]->getPositionY(), to[0].y);
    harness.advance(0.15f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(cards[i]->getPosition().fuzzyEquals(to[i], 0.01f));
        EXPECT_NE(cards[i]->getPosition(), from[i]);
    }
    EXPECT_EQ(bin()->getOpacity(), 0);
}

TEST_F(RowsTest, RowEditsAreStoredWhereTheCardsEndUp) {
    CardSprite* moved = putOnRow(4, kBasic, 5);
    CardSprite* stays = putOnRow(5, kBasic, 1);
    const Vec2 end = snappedPosition(moved, 6);
    field->fieldView->insertRow(3);

    // Stored at once, with the slide's end rather than where the card is on its way.
    const ValueVector stored = storedCards();
    ASSERT_EQ(stored.size(), 2u);
    const ValueMap& first = stored[0].asValueMap();
    EXPECT_EQ(first.at("index").asInt(), 4);
    EXPECT_EQ(first.at("y").asInt(), static_cast<int>(end.y));
    EXPECT_EQ(first.at("x").asInt(), static_cast<int>(end.x));
    EXPECT_EQ(stored[1].asValueMap().at("y").asInt(), static_cast<int>(stays->getPositionY()));
    // The card itself still slides from where it was.
    EXPECT_GT(moved->getPositionY(), end.y);
    harness.advance(0.15f);
    EXPECT_TRUE(moved->getPosition().fuzzyEquals(end, 0.01f));

    field->fieldView->deleteRow(1);
    const ValueVector after = storedCards();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].asValueMap().at("y").asInt(), static_cast<int>(snappedPosition(moved, 5).y));
}

TEST_F(RowsTest, RowEditsOnAnEmptyFieldStoreNothing) {
    field->fieldView->insertRow(0);
    field->fieldView->deleteRow(7);
    EXPECT_EQ(SaveDataManager::getInstance()->getDataCount(), 0);
}

// Nothing is ever deleted by an insert: while line 400 holds a card the add buttons are dimmed, and
// a tap on one shakes the last row instead of pushing its card out.
TEST_F(RowsTest, WhileTheLastRowHoldsACardTheAddButtonsAreDimmedAndInsertNothing) {
    // The bottom of the field: lines 390 and 400 in view.
    field->fieldView->scrollView->setOffset(Vec2(0, 0), false);
    const RefPtr<CardSprite> above(putOnRow(0, kBasic, kLastRow - 1));
    const auto addButtonOpacities = [this] {
        std::vector<int> opacities;
        for (int row = 0; row <= kLastRow; ++row)
            opacities.push_back(rowButton("res/r_btn_add.png", row)->getOpacity());
        return opacities;
    };
    EXPECT_EQ(addButtonOpacities(), std::vector<int>(40, 255));

    // A card dragged onto line 400.
    const RefPtr<CardSprite> last(
        field->fieldView->placeCard(5, kBasic, head(kLastRow)->getBoundingBox().origin, 255));
    const Vec2 grip = worldCentre(last.get());
    harness.touchBegan(grip);
    harness.advance(0.1f);
    const Vec2 toSlot = world(head(kLastRow), Vec2(5, head(kLastRow)->getContentSize().height / 2)) -
                        world(last.get(), Vec2(0, last->getContentSize().height / 2)) + Vec2(4, 3);
    harness.touchMoved(grip + toSlot * 0.5f);
    harness.touchMoved(grip + toSlot);
    harness.step();
    harness.touchEnded(grip + toSlot);
    harness.step();
    ASSERT_EQ(cardOn(kLastRow), last.get());
    const std::vector<int> dimmed = addButtonOpacities();
    EXPECT_LT(dimmed.front(), 200);
    EXPECT_EQ(dimmed, std::vector<int>(40, dimmed.front()));

    // A tap on the add button of line 390, and one held and released: nothing moves, the last row
    // shakes and comes back to rest, and the buttons stay dimmed.
    const std::vector<CardSprite*> before = rows();
    const Vec2 lastAt = last->getPosition();
    const Vec2 headFace = head(kLastRow)->face->getPosition();
    const Vec2 cardFace = last->face->getPosition();
    Sprite* add = rowButton("res/r_btn_add.png", kLastRow - 1);
    for (const float hold : {0.0f, 0.3f}) {
        SCOPED_TRACE(hold);
        harness.touchBegan(worldCentre(add));
        harness.advance(hold);
        EXPECT_EQ(add->getOpacity(), dimmed.front()) << "a dimmed button shows no press";
        harness.touchEnded(worldCentre(add));
        harness.step(2);
        EXPECT_NE(head(kLastRow)->face->getPosition(), headFace);
        EXPECT_NE(last->face->getPosition(), cardFace);
        harness.advance(0.3f);
        EXPECT_EQ(head(kLastRow)->face->getPosition(), headFace);
        EXPECT_EQ(last->face->getPosition(), cardFace);
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(last->getPosition(), lastAt);
        EXPECT_TRUE(field->fieldView->placedCards().contains(last.get()));
        EXPECT_EQ(count(5, kBasic), 1);
        EXPECT_EQ(bin()->getOpacity(), 0);
        EXPECT_EQ(addButtonOpacities(), dimmed);
    }
    field->fieldView->insertRow(0);
    EXPECT_EQ(rows(), before);

    // Reopened, the buttons are dimmed at once.
    field->saveField();
    auto* again = Scene::create();
    field = FieldScene::create(field->currentData);
    again->addChild(field);
    harness.runScene(again);
    ASSERT_NE(cardOn(kLastRow), nullptr);
    EXPECT_EQ(addButtonOpacities(), dimmed);

    // With line 400 emptied the buttons are bright again and insert as before.
    field->fieldView->deleteRow(kLastRow);
    EXPECT_EQ(addButtonOpacities(), std::vector<int>(40, 255));
    CardSprite* moved = cardOn(kLastRow - 1);
    field->fieldView->insertRow(kLastRow - 1);
    EXPECT_EQ(cardOn(kLastRow), moved);
    EXPECT_LT(addButtonOpacities().front(), 200);
}

// The shake of line 400 is far off screen while a child works near the top of the field: a notice
// over the field says why an add button does nothing, and goes by itself.
class InsertNotice : public RowsTest {
  protected:
    ~InsertNotice() override {
        platform.setLocales({"en_US"});
        LanguageManager::getInstance()->reload();
    }

    // A new program in an editor speaking the locale's language, the field at its top.
    void openIn(const std::string& locale) {
        platform.setLocales({locale});
        LanguageManager::getInstance()->reload();
        scene = Scene::create();
        field = FieldScene::create(nullptr);
        field->steadyNow = [this] { return clockNow; };
        scene->addChild(field);
        harness.runScene(scene);
        field->fieldView->scrollView->setOffset(field->fieldView->scrollView->minOffset(), false);
    }

    // Cards on lines 20 and 400, stored as a drop leaves them.
    void fillLastRow() {
        putOnRow(0, kBasic, 1);
        putOnRow(5, kBasic, kLastRow);
        field->saveField();
    }

    bool shown(const LayerColor* notice) const {
        return notice && notice->isVisible() && notice->getDisplayedOpacity() > 0;
    }
    bool shown() const { return shown(field->notices->insertNotice); }

    static Label* label(const LayerColor* notice) {
        for (Node* child : notice->getChildren())
            if (auto* found = dynamic_cast<Label*>(child)) return found;
        return nullptr;
    }

    static Rect box(const LayerColor* notice) {
        return Rect(notice->getParent()->convertToWorldSpace(notice->getPosition()),
                    notice->getContentSize());
    }

    void tapAdd(int row) { harness.tap(worldCentre(rowButton("res/r_btn_add.png", row))); }

    // Undo, redo, their plate and the return button: a notice must leave them in sight.
    std::vector<Rect> topButtons() const {
        std::vector<Rect> rects = {worldRect(field->topBar->undoPlate), worldRect(field->topBar->undoButton),
                                   worldRect(field->topBar->redoButton)};
        for (Node* node : field->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(node);
            if (sprite && (sprite->getTexture() == texture("res/r_record.png") ||
                           sprite->getTexture() == texture("res/r_record_back.png")))
                rects.push_back(worldRect(sprite));
        }
        return rects;
    }

    void expectReadable(const LayerColor* notice) const {
        const Rect card = box(notice);
        EXPECT_GE(card.getMinX(), 275) << "right of the palette";
        EXPECT_LE(card.getMaxY(), 768);
        EXPECT_GE(card.getMinY(), 384) << "over the top half of the field";
        for (const Rect& button : topButtons())
            EXPECT_FALSE(card.intersectsRect(button)) << "covers a button at " << button.getMinX();
        EXPECT_EQ(label(notice)->getScale(), 1.0f) << "the wording fits without squeezing";
        const Rect text = worldRect(label(notice));
        EXPECT_GT(text.size.width, 100);
        EXPECT_GE(text.getMinX(), card.getMinX() + 6);
        EXPECT_LE(text.getMaxX(), card.getMaxX() - 6);
        EXPECT_GE(text.getMinY(), card.getMinY() + 3);
        EXPECT_LE(text.getMaxY(), card.getMaxY() - 3);
    }
};

TEST_F(InsertNotice, ARefusedInsertSaysWhyInTheChildsLanguageAndGoesAfterItsTime) {
    const std::vector<std::pair<std::string, std::string>> languages = {
        {"en_US", "Row 400 has a card.\nMove it away to add a row."},
        {"ja_JP", "400ばんの ぎょうに カードが あるよ。\nカードを うごかすと ぎょうを ふやせるよ。"}};
    for (const auto& [locale, text] : languages) {
        SCOPED_TRACE(locale);
        openIn(locale);
        fillLastRow();
        ASSERT_FALSE(worldRect(head(kLastRow)).intersectsRect(Rect(0, 0, 1024, 768)))
            << "line 400 off screen";
        EXPECT_FALSE(shown());

        const std::vector<CardSprite*> before = rows();
        tapAdd(0);
        harness.step();
        ASSERT_TRUE(shown());
        EXPECT_EQ(label(field->notices->insertNotice)->getString(), text);
        expectReadable(field->notices->insertNotice);
        // Nothing inserted, nothing lost, the buttons still dimmed.
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(field->fieldView->placedCards().size(), 2u);
        EXPECT_EQ(storedCards().size(), 2u);
        EXPECT_LT(rowButton("res/r_btn_add.png", 0)->getOpacity(), 200);

        // A fresh refused tap starts its time again.
        harness.advance(2.0f);
        EXPECT_TRUE(shown());
        tapAdd(2);
        harness.advance(2.5f);
        EXPECT_TRUE(shown()) << "the second tap restarted the time";
        harness.advance(1.0f);
        EXPECT_FALSE(shown());
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(InsertNotice, TakesNoTouch) {
    fillLastRow();
    tapAdd(0);
    harness.step();
    ASSERT_TRUE(shown());
    // Line 20's delete button under the notice's middle: a tap there deletes the row.
    const Rect card = box(field->notices->insertNotice);
    Sprite* remove = rowButton("res/r_btn_delete.png", 1);
    const Vec2 offset = field->fieldView->scrollView->getOffset();
    field->fieldView->scrollView->setOffset(Vec2(offset.x, offset.y + card.getMidY() - worldCentre(remove).y),
                                            false);
    ASSERT_TRUE(card.containsPoint(worldCentre(remove)));
    harness.tap(worldCentre(remove));
    harness.step();
    EXPECT_EQ(cardOn(1), nullptr);
    EXPECT_EQ(field->fieldView->placedCards().size(), 1u);
}

TEST_F(InsertNotice, GoesWithTheLastRowsCardAndAnInsertThenShowsNone) {
    fillLastRow();
    tapAdd(0);
    harness.step();
    ASSERT_TRUE(shown());
    // Line 400 emptied: the reason has gone, and so has the notice.
    field->fieldView->deleteRow(kLastRow);
    EXPECT_FALSE(shown());
    CardSprite* card = cardOn(1);
    tapAdd(0);
    harness.advance(0.2f);
    EXPECT_EQ(cardOn(2), card);
    EXPECT_FALSE(shown());
}

// A failed save is told above the refused insert, both readable, whichever came first; the save
// notice stays when the other goes.
TEST_F(InsertNotice, StandsBelowTheSaveNotice) {
    fillLastRow();
    const std::filesystem::path program = dir.path() / field->currentData->path;
    for (const bool saveFailsFirst : {true, false}) {
        SCOPED_TRACE(saveFailsFirst);
        std::filesystem::remove(program);
        std::filesystem::create_directory(program);
        if (saveFailsFirst) field->saveField();
        tapAdd(0);
        if (!saveFailsFirst) field->saveField();
        harness.step();
        ASSERT_TRUE(shown(field->notices->saveNotice));
        ASSERT_TRUE(shown());
        expectReadable(field->notices->saveNotice);
        expectReadable(field->notices->insertNotice);
        const Rect save = box(field->notices->saveNotice);
        const Rect insert = box(field->notices->insertNotice);
        EXPECT_FALSE(save.intersectsRect(insert));
        EXPECT_GT(save.getMinY(), insert.getMaxY());

        harness.advance(3.5f);
        EXPECT_FALSE(shown());
        EXPECT_TRUE(shown(field->notices->saveNotice));
        std::filesystem::remove(program);
        field->saveField();
        EXPECT_FALSE(shown(field->notices->saveNotice));
    }
}

TEST_F(RowsTest, DeletingTheTopRowRemovesItsCardAndLiftsTheRest) {
    CardSprite* gone = putOnRow(0, kBasic, 0);
    CardSprite* second = putOnRow(1, kBasic, 1);
    CardSprite* bottom = putOnRow(2, kBasic, kLastRow);
    const Vec2 end = snappedPosition(second, 0);
    field->fieldView->deleteRow(0);

    std::vector<CardSprite*> expected(40, nullptr);
    expected[0] = second;
    expected[kLastRow - 1] = bottom;
    EXPECT_EQ(rows(), expected);
    EXPECT_FALSE(field->fieldView->placedCards().contains(gone));
    EXPECT_EQ(count(0, kBasic), 0);
    EXPECT_EQ(head(0)->face->getColor(), kOccupied);
    EXPECT_EQ(head(1)->face->getColor(), Color3B::WHITE);
    EXPECT_EQ(head(kLastRow)->face->getColor(), Color3B::WHITE);
    harness.advance(0.1f);
    EXPECT_EQ(bin()->getOpacity(), 255);
    harness.advance(0.1f);
    EXPECT_TRUE(second->getPosition().fuzzyEquals(end, 0.01f));
}

TEST_F(RowsTest, ASecondEditDuringTheSlideTakesTheCardsOnFromWhereTheyAre) {
    CardSprite* card = putOnRow(0, kBasic, 2);
    field->fieldView->insertRow(2);
    harness.step(3);
    field->fieldView->insertRow(0);
    harness.advance(0.2f);
    EXPECT_EQ(cardOn(4), card);
    EXPECT_TRUE(card->getPosition().fuzzyEquals(snappedPosition(card, 4), 0.01f));
}

// A card pressed while a row edit still slides it is picked up where the program has it: the slide
// ends there, and the drag moves the card the program moves, however soon it comes loose.
TEST_F(RowsTest, ACardPickedUpDuringItsSlideIsWhereTheProgramHasIt) {
    CardSprite* card = putOnRow(0, kBasic, 2);
    field->fieldView->insertRow(0);
    harness.step();
    ASSERT_GT(card->getPositionY(), snappedPosition(card, 3).y + 1) << "still sliding";
    const Vec2 finger = worldCentre(card);
    harness.touchBegan(finger);
    harness.advance(0.06f);
    ASSERT_TRUE(field->fieldView->cardDragActive);
    EXPECT_EQ(card->getPosition(), snappedPosition(card, 3));
    // Pulled loose at once, before the slide would have ended.
    harness.touchMoved(finger + Vec2(80, 0));
    harness.step();
    harness.touchEnded(finger + Vec2(80, 0));
    harness.advance(0.2f);
    const program::Card* held = field->program->find(field->fieldView->cardOf(card));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(rowOf(card), -1);
    EXPECT_EQ(card->getPosition(), Vec2(held->position.x, held->position.y));
    EXPECT_NEAR(card->getPositionX(), snappedPosition(card, 3).x + 80, 0.01);
}

// A loose card lying over a row's + or − button takes the whole touch: neither a click, nor a press
// held and released, nor one held long enough to pick up a chain, reaches the button below.
TEST_F(RowsTest, ATouchOnACardLyingOverARowButtonNeverPressesTheButton) {
    struct Case {
        const char* button;
        float hold; // seconds between press and release
    };
    const Case cases[] = {
        {"res/r_btn_delete.png", 0}, {"res/r_btn_delete.png", 0.2f}, {"res/r_btn_delete.png", 0.6f},
        {"res/r_btn_add.png", 0},    {"res/r_btn_add.png", 0.2f},    {"res/r_btn_add.png", 0.6f},
    };
    const RefPtr<CardSprite> onRow(putOnRow(2, kBasic, 2));
    putOnRow(3, kBasic, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " held " << c.hold);
        Sprite* button = rowButton(c.button, 2);
        ASSERT_NE(button, nullptr);
        // Lying over the button, as a card dropped beside the rows does.
        const RefPtr<CardSprite> loose(
            field->fieldView->placeCard(1, kBasic, button->getPosition() + Vec2(60, 10), 255));
        const Vec2 at = worldCentre(button);
        ASSERT_TRUE(loose->getBoundingBox().containsPoint(
            field->fieldView->scrollView->container->convertToNodeSpace(at)));
        const std::vector<CardSprite*> before = rows();
        const Vec2 looseAt = loose->getPosition();
        const Vec2 onRowAt = onRow->getPosition();

        harness.touchBegan(at);
        harness.advance(c.hold);
        harness.touchEnded(at);
        harness.advance(0.3f);

        EXPECT_EQ(rows(), before);
        EXPECT_EQ(loose->getPosition(), looseAt);
        EXPECT_EQ(onRow->getPosition(), onRowAt);
        EXPECT_EQ(field->fieldView->placedCards().size(), 3u);
        EXPECT_EQ(button->getOpacity(), 255);
        field->fieldView->deleteCard(loose.get());
    }
    // A press on the button itself still works.
    Sprite* remove = rowButton("res/r_btn_delete.png", 2);
    harness.tap(worldCentre(remove));
    EXPECT_FALSE(field->fieldView->placedCards().contains(onRow.get()));
}

// The editor's panels take the touches that land on them: neither a row button nor a card lying
// beneath the open settings bar, the run panel or the palette's header is pressed through them.
TEST_F(RowsTest, ATouchOnAPanelNeverReachesTheFieldBeneath) {
    // Line 60's delete button under the open settings bar, below the board box.
    const RefPtr<CardSprite> onRow(putOnRow(0, kBasic, 5));
    const Vec2 o = field->fieldView->scrollView->getOffset();
    field->fieldView->scrollView->setOffset(Vec2(o.x, o.y + 30), false);
    field->settings->showSettingsBar();
    harness.advance(0.3f);
    const Vec2 onBar(worldCentre(rowButton("res/r_btn_delete.png", 5)).x, 12);
    ASSERT_LT(onBar.distance(worldCentre(rowButton("res/r_btn_delete.png", 5))), 40);
    harness.tap(onBar);
    harness.advance(0.2f);
    EXPECT_EQ(cardOn(5), onRow.get());
    EXPECT_EQ(field->boards->portPanel, nullptr);

    // A number card half under the run panel, pressed on the panel beside the play button.
    const Vec2 onPanel(1010, 420);
    CardSprite* hidden = field->fieldView->placeCard(
        2, kFull, field->fieldView->scrollView->container->convertToNodeSpace(Vec2(915, 420)), 255);
    ASSERT_TRUE(hidden->getBoundingBox().containsPoint(
        field->fieldView->scrollView->container->convertToNodeSpace(onPanel)));
    harness.touchBegan(onPanel);
    harness.advance(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, nullptr);
    harness.touchEnded(onPanel);
    harness.step();
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);

    // A swipe on the palette's header, between two tabs, leaves the field where it is.
    const Vec2 offset = field->fieldView->scrollView->getOffset();
    harness.drag(Vec2(92, 740), Vec2(92, 560), 6);
    harness.advance(0.3f);
    EXPECT_EQ(field->fieldView->scrollView->getOffset(), offset);
}

TEST_F(RowsTest, RowsOutsideTheFieldChangeNothing) {
    CardSprite* card = putOnRow(0, kBasic, kLastRow);
    for (int row : {-1, 40, 1000}) {
        field->fieldView->insertRow(row);
        field->fieldView->deleteRow(row);
    }
    EXPECT_EQ(cardOn(kLastRow), card);
    EXPECT_TRUE(field->fieldView->placedCards().contains(card));
}

TEST_F(RowsTest, RowsStayWhileAFingerHoldsACard) {
    CardSprite* held = putOnRow(0, kBasic, 3);
    const Vec2 at = worldCentre(held);
    harness.touchBegan(at);
    harness.advance(0.1f);
    field->fieldView->insertRow(0);
    field->fieldView->deleteRow(3);
    EXPECT_EQ(cardOn(3), held);
    EXPECT_TRUE(field->fieldView->placedCards().contains(held));
    harness.touchEnded(at);
    harness.step();
    field->fieldView->deleteRow(3);
    EXPECT_FALSE(field->fieldView->placedCards().contains(held));
}

} // namespace
