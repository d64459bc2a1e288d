// How the editor reads to a child and a teacher, headless on the real renderer: every text against
// what lies behind it, the title above the rows, the picture of a program, the rows holding cards,
// the hint on a new program's first row, the palette's first set in one view, the names of the
// buttons and counts.
#include "UndoFixture.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LayerColor.h"
#include "locale/LanguageManager.h"
#include "widgets/Theme.h"

#include <SDL_image.h>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace field_test;

namespace {

constexpr int kPaprika = static_cast<int>(CardSet::paprika);

// What a label is drawn in: its text colour tinted by its node colour.
Color3B drawnColour(const Label* label) {
    const Color4B text = label->getTextColor();
    const Color3B tint = label->getColor();
    return Color3B(static_cast<std::uint8_t>(text.r * tint.r / 255),
                   static_cast<std::uint8_t>(text.g * tint.g / 255),
                   static_cast<std::uint8_t>(text.b * tint.b / 255));
}

Rect worldBox(const Node* node) {
    Rect r = node->getBoundingBox();
    r.origin = node->getParent()->convertToWorldSpace(r.origin);
    return r;
}

// The first label below `root` that says `text`.
Label* findLabel(Node* root, const std::string& text) {
    for (Node* child : root->getChildren()) {
        if (auto* label = dynamic_cast<Label*>(child); label && label->getString() == text) return label;
        if (Label* found = findLabel(child, text)) return found;
    }
    return nullptr;
}

bool isDark(const Color4B& c) {
    return theme::relativeLuminance(Color3B(c.r, c.g, c.b)) < 0.1;
}

class LookTest : public UndoFixture {
  protected:
    ~LookTest() override {
        platform.setLocales({"en_US"});
        LanguageManager::getInstance()->reload();
    }

    void useLanguage(const std::string& locale) {
        platform.setLocales({locale});
        LanguageManager::getInstance()->reload();
    }

    // What lies behind a label: the frame drawn without it, read at its middle and at a quarter
    // from each end.
    std::vector<Color3B> groundOf(Label* label) {
        const Rect box = worldBox(label);
        label->setVisible(false);
        harness.step();
        std::vector<Color3B> ground;
        for (const float f : {0.25f, 0.5f, 0.75f}) {
            const Color4B c = harness.pixelAt(Vec2(box.getMinX() + box.size.width * f, box.getMidY()));
            ground.emplace_back(c.r, c.g, c.b);
        }
        label->setVisible(true);
        return ground;
    }

    // Every label of the scene whose text is `text`.
    std::vector<Label*> labelsSaying(const std::string& text, Node* root = nullptr) const {
        std::vector<Label*> found;
        std::function<void(Node*)> walk = [&](Node* node) {
            for (Node* child : node->getChildren()) {
                if (auto* label = dynamic_cast<Label*>(child); label && label->getString() == text)
                    found.push_back(label);
                walk(child);
            }
        };
        walk(root ? root : field->getParent());
        return found;
    }

    // The saved thumbnail, read back; null when there is none.
    SDL_Surface* thumbnail() {
        const std::string path = saved(field->currentData->imagepath).string();
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return nullptr;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return rgba;
    }
};

// ---- texts ----------------------------------------------------------------------------------------

struct Text {
    const char* what;
    std::function<Label*(FieldScene*)> label;
    Color3B colour;
};

// Each text is drawn in its theme colour, and that colour keeps 4.5:1 against the pixels
// actually behind it.
TEST_F(LookTest, EveryTextReadsAgainstWhatLiesBehindIt) {
    open();
    layOnRow(kLed1, kBasic, 0);
    field->saveField();
    pass(0.1f);
    field->settings->showSettingsBar();
    pass(0.3f);
    harness.tap(world(field->settings->programViewButton));
    pass(0.3f);
    ASSERT_NE(field->programView, nullptr);

    const Text texts[] = {
        {"the program's title", [](FieldScene* f) { return f->topBar->titleLabel; }, theme::kDeepBlue},
        {"the version", [](FieldScene* f) { return findLabel(f, "Ver 1.2.0"); }, theme::kDeepBlue},
        {"the copyright", [](FieldScene* f) { return f->settings->copyright; }, theme::kDeepBlue},
        {"the chosen board", [](FieldScene* f) { return f->boards->portLabel; }, theme::kInk},
        {"a program line",
         [](FieldScene* f) {
             return f->programView->lineLabels.empty() ? nullptr : f->programView->lineLabels.at(0);
         },
         theme::kInk},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.what);
        Label* label = t.label(field);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(drawnColour(label), t.colour);
        for (const Color3B& ground : groundOf(label)) {
            EXPECT_GE(theme::contrastRatio(drawnColour(label), ground), theme::kMinimumContrast)
                << int(ground.r) << " " << int(ground.g) << " " << int(ground.b);
        }
    }

    // The hint of an empty program text, in quiet ink.
    field->fieldView->deleteCard(cardOn(0));
    pass(0.5f);
    Label* hint = field->programView->emptyHint;
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(drawnColour(hint), theme::kQuietInk);
    for (const Color3B& ground : groundOf(hint))
        EXPECT_GE(theme::contrastRatio(drawnColour(hint), ground), theme::kMinimumContrast);
}

TEST_F(LookTest, TheCopyrightNamesItsHolderInTheUsersLanguage) {
    for (const auto& [locale, text] : {std::pair{"en_US", "© 2026 Kestrel Cards developers"},
                                       std::pair{"ja_JP", "© 2026 Kestrel Cards を つくった ひとたち"}}) {
        SCOPED_TRACE(locale);
        useLanguage(locale);
        open();
        EXPECT_EQ(field->settings->copyright->getString(), text);
    }
}

// ---- the title ------------------------------------------------------------------------------------

// The title has a bar of its own: the field is shown below it, so nothing scrolls under the title,
// and at the start the first row and its buttons lie whole below the bar.
TEST_F(LookTest, TheTitleHasABarOfItsOwnThatTheFieldStaysBelow) {
    open();
    layOnRow(kLed1, kBasic, 0);
    field->saveField();
    pass(0.1f);
    const Label* title = field->topBar->titleLabel;
    ASSERT_FALSE(title->getString().empty());
    const Rect titleBox = worldBox(title);
    const float fieldTop = field->fieldView->scrollView->viewRectInWorld().getMaxY();
    EXPECT_LE(fieldTop, titleBox.getMinY() - 4);
    const Rect firstAdd = worldBox(field->fieldView->insertButtons.front());
    EXPECT_LE(firstAdd.getMaxY(), fieldTop);

    // Scrolled so that the card of row 10 would reach up behind the title: the title's line shows
    // the bar, and no card, no row plate and no row button.
    for (const float shift : {30.0f, 60.0f, 90.0f}) {
        SCOPED_TRACE(shift);
        showRowAt(0, titleBox.getMidY() - 56 + shift);
        pass(0.1f);
        for (float x = 290; x < 760; x += 10) {
            if (x > titleBox.getMinX() - 6 && x < titleBox.getMaxX() + 6) continue;
            const Color4B c = harness.pixelAt(Vec2(x, titleBox.getMidY()));
            EXPECT_TRUE(c.r > 245 && c.g > 245 && c.b > 245)
                << x << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b);
        }
    }
}

// ---- the thumbnail --------------------------------------------------------------------------------

// The picture of a program starts at its first row, wherever the field was scrolled or zoomed and
// whether the program text was open.
TEST_F(LookTest, TheThumbnailShowsTheProgramFromItsFirstRow) {
    enum class Pose { opened, scrolledToTheEnd, zoomedOut, programTextOpen };
    struct Case {
        const char* what;
        Pose pose;
    };
    const Case cases[] = {
        {"as it opened", Pose::opened},
        {"scrolled to the end", Pose::scrolledToTheEnd},
        {"zoomed out", Pose::zoomedOut},
        {"with the program text open", Pose::programTextOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        const CardSprite* card = layOnRow(kLed1, kBasic, 0);
        layOnRow(kLed0, kBasic, 6);
        field->saveField();
        pass(0.1f);
        FieldScrollView* view = field->fieldView->scrollView;
        switch (c.pose) {
        case Pose::opened:
            break;
        case Pose::scrolledToTheEnd:
            view->setOffset(Vec2(view->getOffset().x, 0), false);
            break;
        case Pose::zoomedOut:
            view->setZoom(0.5f);
            break;
        case Pose::programTextOpen:
            harness.tap(world(field->settings->programViewButton));
            pass(0.4f);
            showRowAt(6, 500);
            break;
        }
        pass(0.1f);
        bool written = false;
        field->captureThumbnail([&written] { written = true; });
        pass(testing_support::Harness::kFrame * 2);
        ASSERT_TRUE(written);

        SDL_Surface* picture = thumbnail();
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->w, 570);
        // The field at zoom 1 with the top of its content at the top of the picture: a square of
        // the screen's height, centred 137 right of the screen's centre.
        const float contentHeight = field->fieldView->scrollView->getContentSize().height;
        const auto pixel = [picture, contentHeight](const Vec2& content) {
            const float s = 285.0f / 768;
            const float x = content.x;
            const float y = content.y - (contentHeight - 768);
            const int px = static_cast<int>(2 * (142.5f - s * 137 + (x - 512) * s));
            const int py = static_cast<int>(2 * (285 - (142.5f + (y - 384) * s)));
            const auto* p = static_cast<const std::uint8_t*>(picture->pixels) + py * picture->pitch + px * 4;
            return Color4B(p[0], p[1], p[2], p[3]);
        };
        // Row 10's card, left of its middle (its picture's pale yellow ground), and row 10's
        // number plate in the theme blue.
        const Color4B led = pixel(card->getPosition() + Vec2(-70, 20));
        EXPECT_TRUE(led.r > 240 && led.g > 230 && led.b > 180 && led.b < 225)
            << int(led.r) << " " << int(led.g) << " " << int(led.b);
        const CardSprite* plateRow = head(0);
        const Color4B plate =
            pixel(plateRow->getPosition() - Vec2(plateRow->getContentSize().width / 2 + 20, 0));
        EXPECT_TRUE(plate.b > 200 && plate.r < 140)
            << int(plate.r) << " " << int(plate.g) << " " << int(plate.b);
        SDL_FreeSurface(picture);
    }
}

// ---- the rows -------------------------------------------------------------------------------------

// A card on a row sits in the middle of the row head, which shows it holds a card in the theme's
// colours, not in a dark box; a free row looks free. Where cards snap is unchanged.
TEST_F(LookTest, ARowHoldingACardFramesItEvenlyInTheThemesColours) {
    open();
    // The connection points: 5 right of the row plate, the plates 128 apart from 50 below the top.
    const float contentHeight = field->fieldView->scrollView->getContentSize().height;
    for (int row : {0, 1, 39}) {
        EXPECT_FLOAT_EQ(field->fieldView->rowPoint(row).x, 507.5f + 32 + 5);
        EXPECT_FLOAT_EQ(field->fieldView->rowPoint(row).y,
                        static_cast<float>(static_cast<double>(contentHeight) - 50 - 128 * (row + 0.5)));
    }

    const CardSprite* card = layOnRow(kLed1, kBasic, 0);
    const Rect cardBox = worldBox(card);
    const Rect headBox = worldBox(head(0));
    EXPECT_NEAR(cardBox.getMidX(), headBox.getMidX(), 0.5f);
    EXPECT_NEAR(cardBox.getMidY(), headBox.getMidY(), 0.5f);
    EXPECT_NEAR(cardBox.getMinX() - headBox.getMinX(), headBox.getMaxX() - cardBox.getMaxX(), 0.5f);

    pass(0.1f);
    // Beside the card on the right, and above it: light, and unlike the same places of a free row.
    const Rect freeBox = worldBox(head(1));
    for (const Vec2 at :
         {Vec2(headBox.getMaxX() - 3, headBox.getMidY()), Vec2(headBox.getMidX(), headBox.getMaxY() - 4)}) {
        const Color4B taken = harness.pixelAt(at);
        const Color4B free = harness.pixelAt(at - Vec2(0, headBox.getMidY() - freeBox.getMidY()));
        SCOPED_TRACE(std::to_string(int(taken.r)) + " " + std::to_string(int(taken.g)) + " " +
                     std::to_string(int(taken.b)));
        EXPECT_FALSE(isDark(taken));
        EXPECT_GT(std::abs(taken.r - free.r) + std::abs(taken.g - free.g) + std::abs(taken.b - free.b), 60);
    }
}

// ---- the first row --------------------------------------------------------------------------------

// A new program's first row says where a card goes, in the user's language, until a card is laid;
// the words take no touch and lie under every card.
TEST_F(LookTest, ANewProgramsFirstRowSaysToDragACardThere) {
    for (const auto& [locale, text] :
         {std::pair{"en_US", "Drag a card here"}, std::pair{"ja_JP", "カードを ここへ もってきてね"}}) {
        SCOPED_TRACE(locale);
        useLanguage(locale);
        open();
        const std::vector<Label*> hints = labelsSaying(text, field->fieldView->scrollView->container);
        ASSERT_EQ(hints.size(), 1u);
        Label* hint = hints.front();
        EXPECT_TRUE(hint->isVisible());
        EXPECT_TRUE(worldBox(head(0)).containsPoint(worldBox(hint).origin));
        EXPECT_TRUE(
            worldBox(head(0)).containsPoint(Vec2(worldBox(hint).getMaxX(), worldBox(hint).getMaxY())));
        EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->hasListenersFor(hint));
        EXPECT_GE(theme::contrastRatio(drawnColour(hint), theme::kPaper), theme::kMinimumContrast);

        // A card anywhere, then the hint goes; with the last card gone it comes back.
        CardSprite* card = layOnRow(kLed1, kBasic, 3);
        EXPECT_FALSE(hint->isVisible());
        EXPECT_LT(hint->getLocalZOrder(), card->getLocalZOrder());
        field->fieldView->deleteCard(card);
        pass(0.5f);
        EXPECT_TRUE(hint->isVisible());
    }
}

// ---- the palette ----------------------------------------------------------------------------------

// At the window's own size the first set's cards all show between the palette's arrows, without
// scrolling, each large enough to take with a finger.
TEST_F(LookTest, TheFirstSetsCardsShowWholeWithoutScrolling) {
    open();
    field->palette->selectTab(kBasic);
    const Rect view = field->palette->paletteView->viewRectInWorld();
    const float above = worldBox(field->palette->downArrow).getMaxY();
    const float below = worldBox(field->palette->upArrow).getMinY();
    ASSERT_EQ(field->palette->paletteItems.size(), 6u);
    for (CardSprite* card : field->palette->paletteItems) {
        SCOPED_TRACE(card->index);
        const Rect box = worldBox(card);
        EXPECT_GE(box.getMinY(), std::max(above, view.getMinY()));
        EXPECT_LE(box.getMaxY(), std::min(below, view.getMaxY()));
        EXPECT_GE(box.size.width, 44);
        EXPECT_GE(box.size.height, 44);
        // Captions stay readable: no smaller than three quarters of the card on the field.
        EXPECT_GE(card->getScale(), 0.75f);
    }
}

// The counts read as counts: none is shown for a card not on the field, a card laid shows one.
TEST_F(LookTest, ThePalettesCountsShowOnlyForCardsOnTheField) {
    open();
    for (LabelAtlas* count : field->palette->paletteCountLabels)
        EXPECT_FALSE(count->isVisible()) << count->getString();
    layOnRow(kLed0, kBasic, 0);
    const LabelAtlas* laid = field->palette->paletteCountLabels.at(kLed0);
    EXPECT_TRUE(laid->isVisible());
    EXPECT_EQ(laid->getString(), "1");
    EXPECT_FALSE(field->palette->paletteCountLabels.at(kLed1)->isVisible());
    field->palette->selectTab(kPaprika);
    field->palette->selectTab(kBasic);
    EXPECT_TRUE(field->palette->paletteCountLabels.at(kLed0)->isVisible());
}

// ---- the target button ----------------------------------------------------------------------------

// The button that chooses the board's kind says what it is, in the user's language, above the
// button; it follows the choice.
TEST_F(LookTest, TheTargetButtonIsNamed) {
    struct Case {
        const char* locale;
        const char* jam;
        const char* latte;
    };
    for (const Case& c :
         {Case{"en_US", "Board: jam", "Board: latte"}, Case{"ja_JP", "ボード: ジャム", "ボード: ラテ"}}) {
        SCOPED_TRACE(c.locale);
        useLanguage(c.locale);
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
        open();
        const std::vector<Label*> named = labelsSaying(c.jam);
        ASSERT_EQ(named.size(), 1u);
        const Label* name = named.front();
        const Rect button = worldBox(field->target->targetButton);
        const Rect box = worldBox(name);
        EXPECT_GE(box.getMinY(), button.getMaxY());
        EXPECT_LE(box.getMinY(), button.getMaxY() + 12);
        EXPECT_NEAR(box.getMidX(), button.getMidX(), 1);
        EXPECT_LE(box.size.width, button.size.width);
        EXPECT_EQ(drawnColour(name), theme::kInk);

        DeviceManager::getInstance()->target = static_cast<int>(Target::latte);
        field->refreshTargetVisuals();
        EXPECT_EQ(name->getString(), c.latte);
        DeviceManager::getInstance()->target = static_cast<int>(Target::jam);
    }
}

} // namespace
