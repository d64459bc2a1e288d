// Picture cards and number cards on the real engine, headless, with the app's own images: frames
// stepped by a fixed time step, touches injected through the engine's dispatch.
#include "widgets/CardSprite.h"

#include "cards/DeviceManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/LabelAtlas.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "support/FakePlatform.h"
#include "support/Harness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using testing_support::FakePlatform;
using testing_support::Harness;

namespace {

// The "wait any" number card of the full set: 200 by 112, flip button 40 by 40.
const std::string kFront = "res/cards/full/r_wait_any.png";
// Back images of the same card for the jam and the latte targets.
const std::string kBackJam = "res/cards/full/jam/r_waita_jam.png";
const std::string kBackLatte = "res/cards/full/latte/r_waita_latte.png";
constexpr int kWaitAny = 2;
constexpr int kFull = static_cast<int>(CardSet::full);

// Placed with its centre at (512, 384): bottom-left (412, 328), flip button (572..612, 328..368).
const Vec2 kCentre(512, 384);
// The centre of the flip button: (412 + 180, 328 + 20).
const Vec2 kOnButton(592, 348);
// On the card but left of the button's 44-point square, which starts at x 570.
const Vec2 kOffButton(540, 348);

Texture2D* texture(const std::string& file) {
    // Goes through the texture cache, so the result compares equal to the texture a card loaded
    // from the same file.
    return Director::getInstance()->getTextureCache()->addImage(file);
}

std::vector<Rect> boxesOf(int index, int set) {
    std::vector<Rect> boxes;
    // Converts the DeviceManager's input boxes for one card and set into engine rectangles, in the
    // order the manager returns them.
    for (const InputRect& r : DeviceManager::getInstance()->getInputRects(index, set))
        boxes.emplace_back(r.x, r.y, r.width, r.height);
    return boxes;
}

// Records what the face showed each time the card said it changed.
struct RecordingCard : CardSprite {
    // Mirrors the card's own create: init then autorelease, so the scene that adds the card owns
    // it. The result of init is not checked here.
    static RecordingCard* create(const std::string& front, const std::string& back) {
        auto* card = new RecordingCard();
        card->init(front, back);
        card->autorelease();
        return card;
    }
    // Records the face texture at the moment of the notice, so a test can tell whether the swap
    // came before it.
    void onFaceChanged() override { seen.push_back(face->getTexture()); }
    std::vector<Texture2D*> seen;
};

class CardTest : public ::testing::Test {
  protected:
    CardTest() {
        scene = Scene::create();
        harness.runScene(scene);
    }
    // The DeviceManager is shared by every test and some tests change its target, so it is reset
    // when each test ends.
    ~CardTest() override { DeviceManager::getInstance()->init(); }

    template <typename Card> Card* place(Card* card) {
        card->setPosition(kCentre);
        scene->addChild(card);
        // One frame after adding, so layout and touch listeners are in place before a test touches
        // the card.
        harness.step();
        return card;
    }

    InputCardSprite* numberCard() {
        // Value scale 60; index and tab are set after create and before the card is placed.
        auto* card = InputCardSprite::create(kFront, kBackJam, boxesOf(kWaitAny, kFull), 60.0f);
        card->index = kWaitAny;
        card->tab = kFull;
        return place(card);
    }

    // A press and release inside the flip button, then the whole 0.4 s turn.
    void flipByButton() {
        harness.tap(kOnButton);
        // 0.4 s covers both 0.2 s half-turns of a flip.
        harness.advance(0.4f);
    }

    FakePlatform platform;
    Harness harness;
    Scene* scene = nullptr;
};

// --- the card -------------------------------------------------------------------------------------

TEST_F(CardTest, FaceFillsTheCardWhichIsAnchoredAtItsCentre) {
    CardSprite* card = place(CardSprite::create(kFront, kBackJam));
    EXPECT_EQ(card->getContentSize(), Size(200, 112));
    EXPECT_EQ(card->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The face is centred in the 200 by 112 card.
    EXPECT_EQ(card->face->getPosition(), Vec2(100, 56));
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
    EXPECT_EQ(card->imageName, kFront);
    EXPECT_EQ(card->backImageName, kBackJam);
    ASSERT_NE(card->getFlipButton(), nullptr);
    // Local (180, 20) puts the 40 by 40 button in the bottom-right corner. Its opacity is 0, so it
    // takes touches without being seen.
    EXPECT_EQ(card->getFlipButton()->getPosition(), Vec2(180, 20));
    EXPECT_EQ(card->getFlipButton()->getOpacity(), 0);
    for (const Connector& c : card->connectors) {
        EXPECT_EQ(c.owner, card);
        EXPECT_EQ(c.partner, nullptr);
        EXPECT_EQ(c.anchor, Vec2::ZERO);
        EXPECT_EQ(c.tip, Vec2::ZERO);
    }
    for (CardSprite* link : card->links)
        EXPECT_EQ(link, nullptr);
}

TEST_F(CardTest, MissingImageGivesNoCard) {
    EXPECT_EQ(CardSprite::create("res/no_such_card.png"), nullptr);
    EXPECT_EQ(InputCardSprite::create("res/no_such_card.png", kBackJam, boxesOf(kWaitAny, kFull), 1),
              nullptr);
}

TEST_F(CardTest, OpacityAndColourGoToTheFaceAndItsLabelsButNotTheFlipButton) {
    InputCardSprite* card = numberCard();
    card->setValue("12");
    card->setOpacity(150);
    card->setColor(Color3B(10, 20, 30));
    harness.step();
    // The card keeps full opacity itself and hands the value to the face and its labels.
    EXPECT_EQ(card->getOpacity(), 255);
    EXPECT_EQ(card->face->getOpacity(), 150);
    EXPECT_EQ(card->largeLabel->getDisplayedOpacity(), 150);
    EXPECT_EQ(card->backLabel->getDisplayedOpacity(), 150);
    EXPECT_EQ(card->face->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(card->smallLabel->getDisplayedColor(), Color3B(10, 20, 30));
    // The flip button stays at 0 both in its own and in its displayed opacity, so it never shows.
    EXPECT_EQ(card->getFlipButton()->getOpacity(), 0);
    EXPECT_EQ(card->getFlipButton()->getDisplayedOpacity(), 0);
    EXPECT_EQ(card->getFlipButton()->getColor(), Color3B::WHITE);
}

TEST_F(CardTest, WithoutABackImageThereIsNoFlipButtonAndNoFlip) {
    CardSprite* card = place(CardSprite::create(kFront));
    EXPECT_EQ(card->getFlipButton(), nullptr);
    // With no back image the face is the only child.
    EXPECT_EQ(card->getChildrenCount(), 1u);
    // Both a tap where the button would be and a direct flip must leave the card unchanged.
    flipByButton();
    card->flip();
    harness.advance(0.4f);
    EXPECT_FALSE(card->showingBack);
    EXPECT_FALSE(card->flipping);
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
}

TEST_F(CardTest, PressDimsTheButtonAndReleaseOutsideOnlyRestoresIt) {
    CardSprite* card = place(CardSprite::create(kFront, kBackJam));
    harness.touchBegan(kOffButton);
    // The press beside the button is not claimed, so its release must do nothing either.
    EXPECT_EQ(card->getFlipButton()->getOpacity(), 0) << "a press beside the button is not claimed";
    harness.touchEnded(kOffButton);

    harness.touchBegan(kOnButton);
    EXPECT_EQ(card->getFlipButton()->getOpacity(), 192);
    harness.step();
    harness.touchMoved(kOffButton);
    harness.touchEnded(kOffButton);
    // Moving off and releasing only restores the button's opacity; no flip starts.
    EXPECT_EQ(card->getFlipButton()->getOpacity(), 0);
    harness.advance(0.5f);
    EXPECT_FALSE(card->flipping);
    EXPECT_FALSE(card->showingBack);
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
}

TEST_F(CardTest, ReleaseInsideFlipsWithTheTextureSwappedWhenTheFirstTurnEnds) {
    RecordingCard* card = place(RecordingCard::create(kFront, kBackJam));
    harness.touchBegan(kOnButton);
    harness.touchEnded(kOnButton);
    EXPECT_EQ(card->getFlipButton()->getOpacity(), 0);
    // The flip starts on the release, and showingBack changes at once, before the face turns.
    EXPECT_TRUE(card->flipping);
    EXPECT_TRUE(card->showingBack);

    // 0.2 s is twelve frames.
    harness.step(11);
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
    EXPECT_TRUE(card->seen.empty());
    EXPECT_GT(card->face->getRotation3D().y, 80.0f);
    harness.step();
    // The twelfth frame ends the half-turn at 90 degrees, and the back texture is put on while the
    // face is edge-on.
    EXPECT_EQ(card->face->getTexture(), texture(kBackJam));
    EXPECT_FLOAT_EQ(card->face->getRotation3D().y, 90.0f);
    ASSERT_EQ(card->seen.size(), 1u);
    EXPECT_EQ(card->seen[0], texture(kBackJam)) << "told after the swap";
    EXPECT_TRUE(card->flipping);

    // Twelve more frames turn the face on to 180 degrees and end the flip.
    harness.step(12);
    EXPECT_FALSE(card->flipping);
    EXPECT_FLOAT_EQ(card->face->getRotation3D().y, 180.0f);

    // A flip from the back swaps to the front at the same twelfth frame and returns to 0 degrees.
    card->flip();
    harness.step(11);
    EXPECT_EQ(card->face->getTexture(), texture(kBackJam));
    harness.step();
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
    EXPECT_FALSE(card->showingBack);
    harness.step(12);
    EXPECT_FALSE(card->flipping);
    EXPECT_FLOAT_EQ(card->face->getRotation3D().y, 0.0f);
    // One notice per swap: one for each flip.
    EXPECT_EQ(card->seen.size(), 2u);
}

TEST_F(CardTest, AFlipAskedForMidTurnIsIgnored) {
    CardSprite* card = place(CardSprite::create(kFront, kBackJam));
    card->flip();
    // Six frames is halfway through the first half-turn.
    harness.step(6);
    harness.tap(kOnButton);
    card->flip();
    // If the tap or the second flip had taken, the card would end on its front; it ends at 180
    // degrees on the back.
    harness.advance(0.6f);
    EXPECT_TRUE(card->showingBack);
    EXPECT_FALSE(card->flipping);
    EXPECT_EQ(card->face->getTexture(), texture(kBackJam));
    EXPECT_FLOAT_EQ(card->face->getRotation3D().y, 180.0f);
}

// A child's finger needs 44 points: the button takes touches over a square of 44 centred on it,
// whatever the card's scale, except where another control is, or nearer.
TEST_F(CardTest, TheFlipButtonTakesTouchesOverAtLeast44PointsWhateverTheScale) {
    struct Case {
        const char* name;
        float scale;
        bool neighbour; // a second card that takes touches, right of this one
        Vec2 at;
        bool flips;
    };
    // Scale 1: the button spans (572..612, 328..368), centre (592, 348).
    // Scale 0.5 about (512, 384): the card spans (462..562, 356..412), the button (542..562, 356..376),
    // centre (552, 366); the neighbour, when there is one, starts at x = 566.
    const std::vector<Case> cases = {
        {"scale 1, on the button", 1.0f, false, Vec2(592, 348), true},
        {"scale 1, just outside its image", 1.0f, false, Vec2(613, 348), true},
        {"scale 1, beyond 44", 1.0f, false, Vec2(615, 348), false},
        {"scale 0.5, on the button", 0.5f, false, Vec2(560, 358), true},
        {"scale 0.5, right of the card", 0.5f, false, Vec2(573, 366), true},
        {"scale 0.5, below the card", 0.5f, false, Vec2(552, 345), true},
        {"scale 0.5, beyond 44", 0.5f, false, Vec2(575, 366), false},
        {"scale 0.5, on the neighbour", 0.5f, true, Vec2(568, 366), false},
        {"scale 0.5, nearer the neighbour", 0.5f, true, Vec2(565, 366), false},
        {"scale 0.5, nearer the button", 0.5f, true, Vec2(563, 366), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardSprite* card = place(CardSprite::create(kFront, kBackJam));
        card->setScale(c.scale);
        CardSprite* other = nullptr;
        int otherTouches = 0;
        if (c.neighbour) {
            other = CardSprite::create(kFront);
            other->setScale(0.5f);
            // At scale 0.5 the neighbour is 100 wide, so a centre at x 616 makes its left edge
            // 566.
            other->setPosition(566 + 50, 384);
            scene->addChild(other);
            auto* listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [&otherTouches, other](Touch* touch, Event*) {
                // Claims only touches inside its own box, so the flip button can still claim
                // touches beyond it.
                if (!other->getBoundingBox().containsPoint(touch->getLocation())) return false;
                ++otherTouches;
                return true;
            };
            other->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, other);
        }
        harness.step();
        harness.tap(c.at);
        EXPECT_EQ(card->flipping, c.flips);
        // Lets any flip finish before the card is removed.
        harness.advance(0.5f);
        card->removeFromParent();
        if (other) other->removeFromParent();
    }
}

TEST_F(CardTest, NewBackImageShowsAtOnceOnlyWhileTheBackIsShown) {
    CardSprite* card = place(CardSprite::create(kFront, kBackJam));
    // While the front shows, only the name changes; the new back appears at the next flip.
    card->setBackImage(kBackLatte);
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
    flipByButton();
    EXPECT_EQ(card->face->getTexture(), texture(kBackLatte));

    // While the back shows, a new back image replaces the face texture at once.
    card->setBackImage(kBackJam);
    EXPECT_EQ(card->backImageName, kBackJam);
    EXPECT_EQ(card->face->getTexture(), texture(kBackJam));
}

TEST_F(CardTest, TheListenerGivenToTheCardIsReleasedWithIt) {
    CardSprite* card = place(CardSprite::create(kFront));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->retain();
    // Stands for the card's own reference, which the card is expected to drop when it leaves the
    // scene.
    listener->retain(); // the card's reference
    card->touchListener = listener;
    const unsigned before = listener->getReferenceCount();
    card->removeFromParent();
    EXPECT_EQ(listener->getReferenceCount(), before - 1);
    // Drops the test's own reference.
    listener->release();
}

// --- the number card ------------------------------------------------------------------------------

TEST_F(CardTest, LabelsSitInTheirBoxesFittedAndTheBackOneMirroredAndHidden) {
    InputCardSprite* card = numberCard();
    card->setValue("12");
    const std::vector<Rect> boxes = boxesOf(kWaitAny, kFull);
    // The three boxes are for the large, small and back labels, in that order.
    ASSERT_EQ(boxes.size(), 3u);
    LabelAtlas* labels[] = {card->largeLabel, card->smallLabel, card->backLabel};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(labels[i], nullptr);
        EXPECT_EQ(labels[i]->getParent(), card->face);
        EXPECT_EQ(labels[i]->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // Box origins are offsets from the centre of the face, which sits at (100, 56).
        EXPECT_EQ(labels[i]->getPosition(), Vec2(100 + boxes[i].origin.x, 56 + boxes[i].origin.y));
        const Size content = labels[i]->getContentSize();
        const float scale =
            std::min(boxes[i].size.width / content.width, boxes[i].size.height / content.height);
        EXPECT_FLOAT_EQ(labels[i]->getScaleY(), scale);
        // The back label is mirrored in x, so it reads correctly once the face has turned 180
        // degrees.
        EXPECT_FLOAT_EQ(labels[i]->getScaleX(), i == 2 ? -scale : scale);
    }
    EXPECT_EQ(card->largeLabel->getString(), "12");
    EXPECT_EQ(card->smallLabel->getString(), "12");
    // The back label shows the value times the card's scale: 12 × 60 = 720.
    EXPECT_EQ(card->backLabel->getString(), "720");
    EXPECT_TRUE(card->largeLabel->isVisible());
    EXPECT_TRUE(card->smallLabel->isVisible());
    EXPECT_FALSE(card->backLabel->isVisible());
    // The back label uses the jam target's number atlas.
    EXPECT_EQ(card->backLabel->getTexture(), texture("res/r_input_num_jam_l.png"));

    // A longer number is fitted again, by width this time.
    card->setValue("123.4");
    EXPECT_EQ(card->largeLabel->getString(), "123.4");
    // Five glyphs make this the width-limited case, with the expected scale 50 / (5 * 24).
    EXPECT_FLOAT_EQ(card->largeLabel->getScaleY(), 50.0f / (5 * 24));
}

TEST_F(CardTest, BackLabelShowsTheValueTimesTheScaleRounded) {
    struct Case {
        const char* text;
        float scale;
        const char* back;
    };
    // The expectations: the product is rounded half away from zero (2.5 → 3, -0.5 → -1), large
    // results use an exponent (1e+06), only a leading decimal number is read ("3x" → 30, ".5" × 3
    // → 2), and text that is not a number, hex, infinity or an overflow gives 0. An empty value
    // stays empty.
    const Case cases[] = {
        {"", 60, ""},          {"12", 1, "12"},   {"0.5", 0.5f, "0"},      {"1.5", 60, "90"},
        {"1.5", 1000, "1500"}, {"2.5", 1, "3"},   {"1000000", 1, "1e+06"}, {"999999", 1, "999999"},
        {"-0.5", 1, "-1"},     {"-0.25", 1, "0"}, {"abc", 60, "0"},        {"3x", 10, "30"},
        {".5", 3, "2"},        {"0x10", 1, "0"},  {"inf", 1, "0"},         {"1e999", 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " x " + std::to_string(c.scale));
        auto* card = InputCardSprite::create(kFront, kBackJam, boxesOf(kWaitAny, kFull), c.scale);
        ASSERT_NE(card, nullptr);
        card->setValue(c.text);
        // value and both front labels keep the text exactly as given. Only the back label is
        // computed from it.
        EXPECT_EQ(card->value, c.text);
        EXPECT_EQ(card->largeLabel->getString(), c.text);
        EXPECT_EQ(card->smallLabel->getString(), c.text);
        EXPECT_EQ(card->backLabel->getString(), c.back);
    }
}

TEST_F(CardTest, FlippingShowsTheBackLabelAloneAndBackTheFrontOnes) {
    InputCardSprite* card = numberCard();
    card->setValue("5");
    flipByButton();
    EXPECT_FALSE(card->largeLabel->isVisible());
    EXPECT_FALSE(card->smallLabel->isVisible());
    EXPECT_TRUE(card->backLabel->isVisible());
    flipByButton();
    EXPECT_TRUE(card->largeLabel->isVisible());
    EXPECT_TRUE(card->smallLabel->isVisible());
    EXPECT_FALSE(card->backLabel->isVisible());
}

TEST_F(CardTest, FewerThanThreeBoxesShowNoNumbers) {
    // Only one box is given, so no labels are made; setting a value and flipping still work.
    auto* card = place(InputCardSprite::create(kFront, kBackJam, {Rect(0, 0, 50, 30)}, 60));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->largeLabel, nullptr);
    EXPECT_EQ(card->smallLabel, nullptr);
    EXPECT_EQ(card->backLabel, nullptr);
    EXPECT_EQ(card->face->getChildrenCount(), 0u);
    card->setValue("7");
    EXPECT_EQ(card->value, "7");
    flipByButton();
    EXPECT_TRUE(card->showingBack);
}

TEST_F(CardTest, NewTargetReloadsAtlasBoxesAndScale) {
    InputCardSprite* card = numberCard();
    card->setValue("1.5");
    EXPECT_EQ(card->backLabel->getString(), "90");
    const Vec2 largeAt = card->largeLabel->getPosition();

    // The target is changed directly on the shared manager, and the fixture resets it at the end.
    DeviceManager::getInstance()->target = static_cast<int>(Target::latte);
    card->setBackImage(kBackLatte);
    EXPECT_EQ(card->backImageName, kBackLatte);
    // The front is showing, so the face keeps its front texture.
    EXPECT_EQ(card->face->getTexture(), texture(kFront));
    EXPECT_EQ(card->backLabel->getTexture(), texture("res/r_input_num_latte_l.png"));
    // The latte back box is 31 to the left of the face centre, while the front labels stay where
    // they were.
    EXPECT_EQ(card->backLabel->getPosition(), Vec2(100 - 31, 56));
    EXPECT_EQ(card->largeLabel->getPosition(), largeAt);
    // The latte scale of 1000 turns "1.5" into 1500.
    EXPECT_FLOAT_EQ(card->valueScale, 1000.0f);
    EXPECT_EQ(card->value, "1.5");
    EXPECT_EQ(card->backLabel->getString(), "1500");
    // Fitted into the latte box: 55 by 20 for four glyphs of 24 by 36.
    EXPECT_FLOAT_EQ(card->backLabel->getScaleY(), 20.0f / 36);
    EXPECT_FLOAT_EQ(card->backLabel->getScaleX(), -20.0f / 36);
}

TEST_F(CardTest, BackImageChangedWhileTheNumberCardShowsItsBack) {
    InputCardSprite* card = numberCard();
    card->setValue("2");
    flipByButton();
    DeviceManager::getInstance()->target = static_cast<int>(Target::latte);
    // Changed while the back shows, so both the face and the back label update at once: 2 × 1000 =
    // 2000.
    card->setBackImage(kBackLatte);
    EXPECT_EQ(card->face->getTexture(), texture(kBackLatte));
    EXPECT_TRUE(card->backLabel->isVisible());
    EXPECT_EQ(card->backLabel->getString(), "2000");
}

} // namespace
