// The target chooser and the card-set tabs: what a change of target shows on every field card and
// which language the program is then written in; palette offsets kept per card set.
#include "engine/Director.h"
#include "engine/LabelAtlas.h"
#include "engine/TextureCache.h"
#include "field/BoardFixture.h"

#include <gmock/gmock.h>

using namespace board_test;
using ::testing::EndsWith;

namespace {

// Card indices within a card set, passed with kBasic or kFull to putOnRow and getCodePicture;
// ledLine finds the line generated for the kLed1 card.
constexpr int kLed1 = 0;    // basic
constexpr int kWaitAny = 2; // full: a number card
// The CardSet enum value as an int, so it can index cardSetTabs and be compared with
// DeviceManager's cardSet.
constexpr int kPaprika = static_cast<int>(CardSet::paprika);

class FieldTargetTest : public BoardFixture {
  protected:
    // Each test starts with the port list set empty and the field already open, so every test
    // begins from the same setting.
    FieldTargetTest() {
        ports->set({});
        open();
    }

    // Only usable while the chooser is open, because targetPopup is dereferenced unchecked. In
    // these tests tag 0 is the jam choice and tag 1 the latte choice.
    Sprite* choice(int i) const { return static_cast<Sprite*>(field->target->targetPopup->getChildByTag(i)); }

    // The ASSERT_NE leaves only this helper, not the calling test. The 0.1 s advance lets the
    // chooser reach full opacity, which the first test checks.
    void openChooser() {
        harness.tap(world(field->target->targetButton));
        ASSERT_NE(field->target->targetPopup, nullptr);
        harness.advance(0.1f);
    }

    // The line the generator writes for the LED card of the first row.
    std::string ledLine() const {
        // Generates the program from the start after reset() and pulls chunks until next() returns
        // an empty optional. Matching "LED" or "led" finds the line in either target's language,
        // such as "10 LED 1\r\n" or "led(1);\n". It returns an empty string when no chunk matches.
        ProgramGenerator generator(*field->program);
        generator.reset();
        while (const std::optional<TextChunk> chunk = generator.next())
            if (chunk->text.find("LED") != std::string::npos || chunk->text.find("led") != std::string::npos)
                return chunk->text;
        return {};
    }

    // addImage returns the texture the cache holds for that file, so comparing pointers shows
    // whether a label draws that file.
    static Texture2D* texture(const std::string& file) {
        return Director::getInstance()->getTextureCache()->addImage(file);
    }
};

} // namespace

TEST_F(FieldTargetTest, TheChooserShowsBothTargetsFromTheRightAboveTheButton) {
    openChooser();
    Sprite* jam = choice(0);
    Sprite* latte = choice(1);
    ASSERT_NE(jam, nullptr);
    ASSERT_NE(latte, nullptr);
    EXPECT_THAT(texturePath(jam), EndsWith("res/r_to_jam.png"));
    EXPECT_THAT(texturePath(latte), EndsWith("res/r_to_latte_on.png"));

    const Vec2 button = field->target->targetButton->getPosition();
    EXPECT_EQ(jam->getPosition(), Vec2(button.x, button.y + 100));
    // Latte sits left of jam with 20 between them. For example, with both choices 80 wide and jam
    // at x 900, jam's left edge is at 860 and latte's right edge at 840, so latte is centred at
    // 800.
    const float gap = (jam->getPositionX() - jam->getContentSize().width / 2) -
                      (latte->getPositionX() + latte->getContentSize().width / 2);
    EXPECT_FLOAT_EQ(gap, 20);
    EXPECT_FLOAT_EQ(latte->getPositionY(), button.y + 100);
    EXPECT_EQ(field->target->targetPopup->getOpacity(), 255);
    settle();
}

TEST_F(FieldTargetTest, ChoosingLatteChangesEveryFieldCardAndTheLanguage) {
    CardSprite* led = putOnRow(kLed1, kBasic, 0);
    auto* wait = dynamic_cast<InputCardSprite*>(putOnRow(kWaitAny, kFull, 1));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(ledLine(), "10 LED 1\r\n");

    openChooser();
    Sprite* latte = choice(1);
    RefPtr<Node> chooser(field->target->targetPopup);
    harness.tap(world(latte));
    // The target changes at once; the choice slides onto the button while the chooser fades.
    EXPECT_EQ(DeviceManager::getInstance()->target.load(), static_cast<int>(Target::latte));
    // The pointer is cleared as soon as the tap lands, even though the node is still fading.
    EXPECT_EQ(field->target->targetPopup, nullptr);
    harness.advance(0.05f);
    EXPECT_THAT(texturePath(field->target->targetButton), EndsWith("res/r_to_jam_on.png")) << "still fading";
    harness.advance(0.1f);
    EXPECT_EQ(latte->getPosition(), field->target->targetButton->getPosition());
    EXPECT_EQ(chooser->getParent(), nullptr) << "the chooser is removed";

    DeviceManager* device = DeviceManager::getInstance();
    EXPECT_THAT(texturePath(field->target->targetButton), EndsWith("res/r_to_latte_on.png"));
    EXPECT_TRUE(field->run->stopButton->isVisible());
    EXPECT_EQ(led->backImageName, device->getCodePicture(kLed1, kBasic));
    EXPECT_NE(led->backImageName.find("latte"), std::string::npos);
    EXPECT_EQ(wait->backImageName, device->getCodePicture(kWaitAny, kFull));
    ASSERT_NE(wait->backLabel, nullptr);
    // Checks the texture pointer against the cached one for the latte input picture.
    EXPECT_EQ(wait->backLabel->getTexture(), texture("res/r_input_num_latte_l.png"));
    EXPECT_FLOAT_EQ(wait->valueScale, 1000.0f);
    EXPECT_EQ(ledLine(), "led(1);\n");
    settle();
}

TEST_F(FieldTargetTest, TheDimmedAreaOrTheCurrentTargetClosesTheChooserWithoutChange) {
    CardSprite* led = putOnRow(kLed1, kBasic, 0);
    const std::string back = led->backImageName;
    for (const bool onCurrent : {false, true}) {
        SCOPED_TRACE(onCurrent ? "current target" : "dimmed area");
        openChooser();
        // (600, 200) lies on neither choice, so it hits the dimmed area; choice 0 is the current
        // target, jam.
        harness.tap(onCurrent ? world(choice(0)) : Vec2(600, 200));
        harness.advance(0.2f);
        EXPECT_EQ(field->target->targetPopup, nullptr);
        // Closing also clears the chooser's touch listeners, not just the popup.
        EXPECT_TRUE(field->target->targetPopupListeners.empty());
        EXPECT_EQ(DeviceManager::getInstance()->target.load(), static_cast<int>(Target::jam));
        EXPECT_THAT(texturePath(field->target->targetButton), EndsWith("res/r_to_jam_on.png"));
        EXPECT_EQ(led->backImageName, back);
    }
    // A press that slides off a choice keeps the chooser open.
    openChooser();
    // Pressing a choice dims it to 128. Ending the touch elsewhere restores 255 and leaves the
    // chooser open.
    harness.touchBegan(world(choice(1)));
    EXPECT_EQ(choice(1)->getOpacity(), 128);
    harness.touchEnded(Vec2(600, 200));
    harness.advance(0.2f);
    ASSERT_NE(field->target->targetPopup, nullptr);
    EXPECT_EQ(choice(1)->getOpacity(), 255);
    settle();
}

TEST_F(FieldTargetTest, EachCardSetKeepsItsPaletteOffsetAcrossTabs) {
    FieldScrollView* palette = field->palette->paletteView;
    // The y offset at which the palette shows its top. For example, a view 700 high over content
    // 1200 high gives -500, so scrolled is -300.
    const auto top = [palette] { return palette->getViewSize().height - palette->getContentSize().height; };
    const auto tab = [this](int set) {
        harness.tap(world(field->palette->cardSetTabs.at(static_cast<size_t>(set))));
    };

    tab(kPaprika);
    EXPECT_EQ(DeviceManager::getInstance()->cardSet.load(), kPaprika);
    EXPECT_FLOAT_EQ(palette->getOffset().y, top()) << "first shown at its top";
    // Checked while paprika is selected, for each of the three tabs.
    for (int set = 0; set < 3; ++set)
        EXPECT_THAT(texturePath(field->palette->cardSetTabs.at(static_cast<size_t>(set))),
                    EndsWith(DeviceManager::getInstance()->getCardSetButtonImage(set)));
    const float scrolled = top() + 200;
    palette->setOffset(Vec2(0, scrolled), false);

    // Full is shown from its top, and paprika then returns to its own stored offset.
    tab(kFull);
    EXPECT_FLOAT_EQ(palette->getOffset().y, top());
    tab(kPaprika);
    EXPECT_FLOAT_EQ(palette->getOffset().y, scrolled);
    // The current tab redraws the palette where it is.
    tab(kPaprika);
    EXPECT_FLOAT_EQ(palette->getOffset().y, scrolled);
    EXPECT_EQ(DeviceManager::getInstance()->cardSet.load(), kPaprika);
    settle();
}
