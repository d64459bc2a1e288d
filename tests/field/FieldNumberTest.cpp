// Number entry in the real editor, headless: a tap on a number card opens the entry over the
// card, typed text is checked, accepted values are shown and stored, the rest shakes the entry.
#include "EditingFixture.h"
#include "engine/EditBox.h"
#include "engine/Event.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/Ref.h"

#include <string>

using namespace editing_test;

namespace {

using Key = EventKeyboard::KeyCode;

// The "wait any" card: 200 by 112, its number 13 below the centre; the back shows 60 times it.
constexpr int kWaitAny = 2;

class NumberTest : public EditingTest {
  protected:
    NumberTest() {
        card = dynamic_cast<InputCardSprite*>(putOnRow(kWaitAny, kFull, 1));
        setValue(card, "5");
    }

    ui::EditBox* editBox() const {
        if (!field->numberEntry->numberEditOverlay) return nullptr;
        for (Node* node : field->numberEntry->numberEditOverlay->getChildren()) {
            if (auto* box = dynamic_cast<ui::EditBox*>(node)) return box;
        }
        return nullptr;
    }

    // A short tap on the middle of the card, away from its flip button.
    void tapCard() { harness.tap(worldCentre(card) + Vec2(-40, 20)); }

    // Replaces the text as a child would: erase what is there, type the new text.
    void retype(const std::string& text) {
        for (std::size_t i = 0, n = editBox()->getText().size(); i < n; ++i)
            harness.pressKey(Key::KEY_BACKSPACE);
        harness.typeText(text);
        harness.step();
    }

    InputCardSprite* card = nullptr;
};

TEST_F(NumberTest, ATapOpensTheEntryOverTheCardAtAnyZoom) {
    for (float zoom : {1.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        field->fieldView->scrollView->setZoom(zoom);
        field->fieldView->scrollView->setOffset(Vec2(0, -(head(1)->getPositionY() * zoom) + 400), false);
        harness.step();
        tapCard();
        ASSERT_NE(field->numberEntry->numberEditOverlay, nullptr);
        EXPECT_EQ(field->numberEntry->numberEditCard, card);
        EXPECT_EQ(field->numberEntry->numberEditOverlay->getParent(), field);

        // A dimmed screen, the card's picture at its own size where the card lies, and the box.
        auto* dim = dynamic_cast<LayerColor*>(field->numberEntry->numberEditOverlay->getChildren().at(0));
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->getColor(), Color3B::BLACK);
        EXPECT_EQ(dim->getOpacity(), 128);
        EXPECT_EQ(dim->getContentSize(), Size(1024, 768));
        auto* image = dynamic_cast<Sprite*>(field->numberEntry->numberEditOverlay->getChildren().at(1));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getTexture(),
                  texture(DeviceManager::getInstance()->getCardPicture(kWaitAny, kFull)));
        EXPECT_TRUE(image->getPosition().fuzzyEquals(worldCentre(card), 0.01f));
        EXPECT_EQ(image->getScale(), 1.0f);

        ui::EditBox* box = editBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getContentSize(), Size(200, 112 - 26));
        EXPECT_TRUE(box->getPosition().fuzzyEquals(image->getPosition() + Vec2(0, -13), 0.01f));
        EXPECT_EQ(box->getText(), "5");
        EXPECT_TRUE(box->isEditing());
        EXPECT_EQ(box->getDelegate(), field->numberEntry.get());

        harness.pressKey(Key::KEY_ENTER);
        harness.advance(0.2f);
        EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    }
}

// The box takes only what can make a number: digits and one point, so what a child types is
// always accepted. Full-width digits from a Japanese input method count as digits.
TEST_F(NumberTest, TheBoxTakesOnlyDigitsAndOnePointAndReturnAcceptsThem) {
    struct Case {
        const char* typed;
        const char* shown; // in the box
        const char* value; // stored
        const char* back;
    };
    const Case cases[] = {
        {"12", "12", "12", "720"},
        {".5", ".5", "0.5", "30"},
        {"", "", "", ""},
        {"007", "007", "007", "420"},
        {"1234567890123", "1234567890123", "1234567890123", nullptr},
        {"1.2.3", "1.23", "1.23", nullptr},
        {"1a", "1", "1", "60"},
        {"-3", "3", "3", "180"},
        {"1 2", "12", "12", "720"},
        {"\xef\xbc\x92\xef\xbc\x8e\xef\xbc\x95", "2.5", "2.5", "150"}, // full-width 2.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setValue(card, "5");
        tapCard();
        ASSERT_NE(editBox(), nullptr);
        const RefPtr<Layer> overlay(field->numberEntry->numberEditOverlay);
        retype(c.typed);
        EXPECT_EQ(editBox()->getText(), c.shown);
        harness.pressKey(Key::KEY_ENTER);
        EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
        EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
        EXPECT_EQ(card->value, c.value);
        EXPECT_EQ(card->largeLabel->getString(), c.value);
        if (c.back) {
            EXPECT_EQ(card->backLabel->getString(), c.back);
        }
        const ValueVector stored = storedCards();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].asValueMap().at("value").asString(), c.value);
        // Fades out, then leaves the scene.
        harness.advance(0.15f);
        EXPECT_EQ(overlay->getParent(), nullptr);
    }
}

// A value that is not a number can still come in with the card (a file written elsewhere): it
// shakes the entry, which stays open for typing, and Escape leaves with the card as it was.
TEST_F(NumberTest, ANumberThatCameWithTheCardShakesAndEscapeLeavesItAsItWas) {
    setValue(card, "1a");
    tapCard();
    ASSERT_NE(editBox(), nullptr);
    const RefPtr<Layer> overlay(field->numberEntry->numberEditOverlay);
    EXPECT_EQ(editBox()->getText(), "1a");
    harness.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, overlay.get());
    // Shaken three times in 0.24 s, then back in place, still open and still typing.
    harness.step(2);
    EXPECT_LT(overlay->getPositionX(), 0);
    harness.advance(0.3f);
    EXPECT_EQ(overlay->getPosition(), Vec2::ZERO);
    EXPECT_EQ(overlay->getParent(), field);
    EXPECT_TRUE(editBox()->isEditing());
    EXPECT_EQ(card->value, "1a");

    harness.pressKey(Key::KEY_ESCAPE);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
    EXPECT_EQ(card->value, "1a");
    harness.advance(0.15f);
    EXPECT_EQ(overlay->getParent(), nullptr);
    // The editor is free again: the card can be taken at once.
    harness.touchBegan(worldCentre(card) + Vec2(-40, 20));
    harness.advance(0.1f);
    EXPECT_EQ(field->fieldView->touchedCard, card);
    harness.touchEnded(worldCentre(card) + Vec2(-40, 20));
    harness.step();
}

TEST_F(NumberTest, ATapAnywhereEndsTheEntryButATapOnTheBoxKeepsIt) {
    tapCard();
    retype("30");
    const RefPtr<Layer> overlay(field->numberEntry->numberEditOverlay);
    // On the box itself: typing goes on.
    harness.tap(worldCentre(editBox()));
    EXPECT_EQ(field->numberEntry->numberEditOverlay, overlay.get());
    EXPECT_TRUE(editBox()->isEditing());
    // Anywhere else, even over a button, ends it: the overlay takes the touch.
    harness.tap(Vec2(100, 100));
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    EXPECT_EQ(card->value, "30");
    EXPECT_TRUE(field->fieldView->placedCards().contains(card));
}

// Escape closes the entry: the card keeps its number, nothing is stored and there is nothing new
// to undo.
TEST_F(NumberTest, EscapeClosesTheEntryAndKeepsTheCardsNumber) {
    field->saveField();
    const std::size_t steps = field->undoHistory.undoCount();
    tapCard();
    retype("8");
    const RefPtr<Layer> overlay(field->numberEntry->numberEditOverlay);
    harness.pressKey(Key::KEY_ESCAPE);
    harness.step();
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    EXPECT_EQ(card->value, "5");
    EXPECT_EQ(card->largeLabel->getString(), "5");
    EXPECT_EQ(storedCards()[0].asValueMap().at("value").asString(), "5");
    EXPECT_EQ(field->undoHistory.undoCount(), steps);
    harness.advance(0.15f);
    EXPECT_EQ(overlay->getParent(), nullptr);
    // The next tap opens it again, with the number the card kept.
    tapCard();
    ASSERT_NE(editBox(), nullptr);
    EXPECT_EQ(editBox()->getText(), "5");
}

TEST_F(NumberTest, TheOverlayTakesEveryTouchWhileOpen) {
    tapCard();
    // The row's delete button lies under the overlay: nothing happens to the row.
    const Vec2 elsewhere = worldCentre(head(1)) + Vec2(-200, 0);
    harness.touchBegan(elsewhere);
    harness.step();
    harness.touchEnded(elsewhere);
    harness.step();
    EXPECT_EQ(cardOn(1), card);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
}

TEST_F(NumberTest, ANumberCardWithoutNumberBoxesOpensNothing) {
    // A number card made for an entry whose catalogue lists no boxes.
    auto* odd =
        InputCardSprite::create(DeviceManager::getInstance()->getCardPicture(0, kBasic), "", {}, 1.0f);
    odd->index = 0;
    odd->tab = kBasic;
    field->numberEntry->openNumberEditor(odd, program::kNoCard);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
    field->numberEntry->openNumberEditor(nullptr, program::kNoCard);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
}

TEST_F(NumberTest, APlainCardTappedOpensNothing) {
    CardSprite* plain = putOnRow(0, kBasic, 3);
    harness.tap(worldCentre(plain));
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
}

} // namespace
