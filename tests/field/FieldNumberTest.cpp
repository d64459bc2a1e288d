// Number entry in the real editor, headless: a tap on a number card opens the entry over the
// card, typed text is checked, accepted values are shown and stored, the rest shakes the entry.
#include "EditingFixture.h"
#include "engine/EditBox.h"
#include "engine/Event.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "engine/Ref.h"
#include "locale/LanguageManager.h"

#include <string>

using namespace editing_test;

namespace {

using Key = EventKeyboard::KeyCode;

// The "wait any" card: 200 by 112, its number 13 below the centre; the back shows 60 times it.
constexpr int kWaitAny = 2;
// "Repeat any times": a count of passes.
constexpr int kLoopAny = 8;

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
        // Over the card's number, as large as the number's place: a long number scrolls inside it.
        EXPECT_EQ(box->getContentSize(), Size(50, 30));
        EXPECT_TRUE(box->getPosition().fuzzyEquals(image->getPosition() + Vec2(0, -13), 0.01f));
        // What the card takes is shown while the entry is open.
        ASSERT_NE(field->numberEntry->rangeLabel, nullptr);
        EXPECT_EQ(field->numberEntry->rangeLabel->getString(), "A number from 0 to 546");
        EXPECT_TRUE(field->numberEntry->rangeLabel->isVisible());
        EXPECT_EQ(box->getText(), "5");
        EXPECT_TRUE(box->isEditing());
        EXPECT_EQ(box->getDelegate(), field->numberEntry.get());

        harness.pressKey(Key::KEY_ENTER);
        harness.advance(0.2f);
        EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    }
}

// The box takes only what can make a number: digits and one point. Return accepts a number in the
// card's range, rounded to its step; anything else shakes the entry, which stays open with a short
// notice saying why, and the card keeps its number. Full-width digits from a Japanese input method
// count as digits.
TEST_F(NumberTest, TheBoxTakesOnlyNumbersInTheCardsRange) {
    struct Case {
        const char* typed;
        const char* shown;  // in the box
        const char* value;  // stored; nullptr: refused
        const char* back;   // the back's number
        const char* notice; // when refused
    };
    const Case cases[] = {
        {"12", "12", "12", "720", nullptr},
        {".5", ".5", "0.5", "30", nullptr},
        {"007", "007", "7", "420", nullptr},
        {"1.2.3", "1.23", "1.2", "72", nullptr},
        {"1a", "1", "1", "60", nullptr},
        {"-3", "3", "3", "180", nullptr},
        {"1 2", "12", "12", "720", nullptr},
        {"0", "0", "0", "0", nullptr},
        {"546", "546", "546", "32760", nullptr},
        {"\xef\xbc\x92\xef\xbc\x8e\xef\xbc\x95", "2.5", "2.5", "150", nullptr}, // full-width 2.5
        {"", "", nullptr, nullptr, "Type a number."},
        {".", ".", nullptr, nullptr, "Type a number."},
        {"546.1", "546.1", nullptr, nullptr, "Too big. 546 at most."},
        {"1234567890123", "1234567890123", nullptr, nullptr, "Too big. 546 at most."},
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
        if (!c.value) {
            EXPECT_EQ(field->numberEntry->numberEditOverlay, overlay.get());
            harness.step(2);
            EXPECT_LT(overlay->getPositionX(), 0);
            ASSERT_NE(field->numberEntry->noticeLabel, nullptr);
            EXPECT_TRUE(field->numberEntry->noticeLabel->isVisible());
            EXPECT_EQ(field->numberEntry->noticeLabel->getString(), c.notice);
            EXPECT_TRUE(editBox()->isEditing());
            EXPECT_EQ(card->value, "5");
            harness.pressKey(Key::KEY_ESCAPE);
            EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
            EXPECT_EQ(card->value, "5");
            harness.advance(0.3f);
            continue;
        }
        EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
        EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
        EXPECT_EQ(card->value, c.value);
        EXPECT_EQ(card->largeLabel->getString(), c.value);
        EXPECT_EQ(card->backLabel->getString(), c.back);
        const ValueVector stored = storedCards();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].asValueMap().at("value").asString(), c.value);
        // Fades out, then leaves the scene.
        harness.advance(0.15f);
        EXPECT_EQ(overlay->getParent(), nullptr);
    }
}

// The refusals and the range speak the child's language.
TEST_F(NumberTest, TheRangeAndTheRefusalsAreSaidInJapaneseToo) {
    platform.setLocales({"ja_JP"});
    LanguageManager::getInstance()->reload();
    struct Case {
        const char* typed;
        const char* notice;
    };
    for (const Case& c : {Case{"600", "おおきすぎます。546 まで です。"}, Case{"", "かずを いれてね。"}}) {
        SCOPED_TRACE(c.typed);
        tapCard();
        ASSERT_NE(editBox(), nullptr);
        EXPECT_EQ(field->numberEntry->rangeLabel->getString(), "0 から 546 までの かず");
        EXPECT_FALSE(field->numberEntry->noticeLabel->isVisible());
        retype(c.typed);
        harness.pressKey(Key::KEY_ENTER);
        EXPECT_EQ(field->numberEntry->noticeLabel->getString(), c.notice);
        harness.pressKey(Key::KEY_ESCAPE);
        harness.advance(0.3f);
    }
    platform.setLocales({"en_US"});
    LanguageManager::getInstance()->reload();
}

// A loop count starts at one: nothing below it runs.
TEST_F(NumberTest, ANumberBelowTheRangeIsRefused) {
    auto* count = dynamic_cast<InputCardSprite*>(putOnRow(kLoopAny, kFull, 2));
    ASSERT_NE(count, nullptr);
    setValue(count, "3");
    harness.tap(worldCentre(count) + Vec2(-40, 20));
    ASSERT_NE(editBox(), nullptr);
    EXPECT_EQ(field->numberEntry->rangeLabel->getString(), "A number from 1 to 32766");
    retype("0");
    harness.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(field->numberEntry->noticeLabel->getString(), "Too small. 1 at least.");
    EXPECT_EQ(count->value, "3");
    harness.pressKey(Key::KEY_ESCAPE);
}

// A number that came with the card (a file written elsewhere, an older version) shows as the
// number that will run, and the entry opens on it.
TEST_F(NumberTest, AStoredNumberShowsWhatRuns) {
    struct Case {
        const char* stored;
        const char* shown;
        const char* back;
    };
    const Case cases[] = {
        {"1a", "1", "60"}, {"1e3", "546", "32760"}, {"", "0", "0"}, {"2.25", "2.3", "138"}, {"-4", "0", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        setValue(card, c.stored);
        EXPECT_EQ(card->value, c.stored);
        EXPECT_EQ(card->largeLabel->getString(), c.shown);
        EXPECT_EQ(card->smallLabel->getString(), c.shown);
        EXPECT_EQ(card->backLabel->getString(), c.back);
        tapCard();
        ASSERT_NE(editBox(), nullptr);
        EXPECT_EQ(editBox()->getText(), c.shown);
        harness.pressKey(Key::KEY_ESCAPE);
        harness.advance(0.3f);
        EXPECT_EQ(card->value, c.stored);
    }
}

TEST_F(NumberTest, ARefusedNumberShakesAndEscapeLeavesTheCardAsItWas) {
    setValue(card, "7");
    tapCard();
    ASSERT_NE(editBox(), nullptr);
    const RefPtr<Layer> overlay(field->numberEntry->numberEditOverlay);
    retype("9999");
    harness.pressKey(Key::KEY_ENTER);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, overlay.get());
    // Shaken three times in 0.24 s, then back in place, still open and still typing.
    harness.step(2);
    EXPECT_LT(overlay->getPositionX(), 0);
    harness.advance(0.3f);
    EXPECT_EQ(overlay->getPosition(), Vec2::ZERO);
    EXPECT_EQ(overlay->getParent(), field);
    EXPECT_TRUE(editBox()->isEditing());
    EXPECT_EQ(card->value, "7");

    harness.pressKey(Key::KEY_ESCAPE);
    EXPECT_EQ(field->numberEntry->numberEditOverlay, nullptr);
    EXPECT_EQ(field->numberEntry->numberEditCard, nullptr);
    EXPECT_EQ(card->value, "7");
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
