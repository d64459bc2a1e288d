// The editor open on a program whose file, or whole folder, is deleted behind its back: the child
// keeps laying cards, the next save writes the program back, and the browser shows it on return.
#include "browser/SaveItemView.h"
#include "browser/SaveScene.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Texture2D.h"
#include "field/FieldFixture.h"
#include "locale/LanguageManager.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
using namespace field_test;
namespace fs = std::filesystem;

namespace {

enum class Lost { programFile, folder };

std::string nameOf(const ::testing::TestParamInfo<Lost>& info) {
    return info.param == Lost::programFile ? "ProgramFile" : "WholeFolder";
}

class EditorFaults : public FieldFixture, public ::testing::WithParamInterface<Lost> {
  protected:
    ~EditorFaults() override { SaveScene::setEditorFactory(nullptr); }

    // The real browser on return, and the real editor from it.
    void linkScenes() {
        FieldScene::setBrowserFactory([] {
            Scene* scene = Scene::create();
            if (SaveScene* browser = SaveScene::create()) scene->addChild(browser);
            return scene;
        });
        SaveScene::setEditorFactory([](SaveData* data) -> Node* { return FieldScene::create(data); });
    }

    // A palette card dragged onto a row, as a finger does it, a frame per step.
    void layFromPalette(int index, int row) {
        ASSERT_LT(static_cast<std::size_t>(index), field->palette->paletteItems.size());
        showRowAt(row, 500);
        Vec2 finger = world(field->palette->paletteItems.at(static_cast<std::size_t>(index)));
        harness.touchBegan(finger);
        pass(testing_support::Harness::kFrame);
        moveTo(finger, Vec2(finger.x + 40, finger.y));
        moveTo(finger, Vec2(480, finger.y));
        ASSERT_NE(field->fieldView->paletteDropCard, nullptr);
        // The card trails the finger by the distance the drag took to start.
        moveTo(finger,
               finger + (headAnchor(head(row)) + Vec2(100, 0) - world(field->fieldView->paletteDropCard)));
        harness.touchEnded(finger);
        pass(0.1f);
        ASSERT_NE(cardOn(row), nullptr) << "row " << row;
    }

    void moveTo(Vec2& finger, const Vec2& to) {
        const Vec2 way = to - finger;
        const int steps = std::max(1, static_cast<int>(std::ceil(way.length() / 4)));
        const Vec2 from = finger;
        for (int i = 1; i <= steps; ++i) {
            finger = from + way * (static_cast<float>(i) / static_cast<float>(steps));
            harness.touchMoved(finger);
            pass(testing_support::Harness::kFrame);
        }
    }

    ValueVector storedAt(const std::string& relative) const {
        return FileUtils::getInstance()->getValueVectorFromFile(saved(relative).string());
    }

    SaveScene* runningBrowser() const {
        Scene* running = Director::getInstance()->getRunningScene();
        if (!running || running->getChildrenCount() != 1) return nullptr;
        return dynamic_cast<SaveScene*>(running->getChildren().at(0));
    }
};

TEST_P(EditorFaults, TheNextSaveWritesTheProgramBackAndTheBrowserShowsIt) {
    linkScenes();
    // A program with a card on line 10, its thumbnail written, and another one beside it.
    open();
    layFromPalette(kLed1, 0);
    pass(0.1f);
    RefPtr<SaveData> other(field->currentData);
    open();
    layFromPalette(kLed1, 0);
    pass(0.1f);
    RefPtr<SaveData> record(field->currentData);
    const std::string title = record->title;
    ASSERT_TRUE(fs::exists(saved(record->path)));
    ASSERT_TRUE(fs::exists(saved(record->imagepath)));
    reopen();
    ASSERT_EQ(field->fieldView->placedCards().size(), 1u);

    if (GetParam() == Lost::programFile) {
        fs::remove(saved(record->path));
        fs::remove(saved(record->imagepath));
    } else {
        fs::remove_all(saved("savedatas"));
    }

    // The child goes on: every drop saves, the first one writes the file back whole.
    layFromPalette(kLed0, 1);
    ASSERT_TRUE(fs::exists(saved(record->path)));
    EXPECT_EQ(storedAt(record->path).size(), 2u);
    layFromPalette(kLed1, 2);
    EXPECT_EQ(storedAt(record->path).size(), 3u);
    EXPECT_EQ(field->fieldView->placedCards().size(), 3u);

    // Back to the browser: the thumbnail is written again and the program is listed after the
    // new-program item, newest first, under its own title.
    harness.tap(world(findSprite(field, "res/r_record.png")));
    pass(1.2f);
    SaveScene* browser = runningBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(fs::exists(saved(record->imagepath)));
    EXPECT_EQ(SaveDataManager::getInstance()->getDataCount(), 2);
    EXPECT_EQ(SaveDataManager::getInstance()->getDataAt(0), record.get());
    SaveItemView* shown = nullptr;
    for (SaveItemView* item : browser->visibleItems)
        if (item->cellIndex == 1) shown = item;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->data, record.get());
    EXPECT_EQ(shown->titleLabel->getString(), title);
    const Sprite* picture = dynamic_cast<Sprite*>(shown->thumbnailNode->getChildren().at(0));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->getTexture(), nullptr);
    EXPECT_EQ(picture->getTexture()->getPath(),
              SaveDataManager::getInstance()->getImageFullPath(record.get()));

    // Opened again from the browser it has every card the child laid.
    harness.tap(Vec2(browser->cellX(1) + browser->scrollView->getOffset().x + 150, 384));
    pass(1.0f);
    Scene* running = Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    auto* editor = dynamic_cast<FieldScene*>(running->getChildren().at(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentData, record.get());
    EXPECT_EQ(editor->fieldView->placedCards().size(), 3u);

    // The next start lists it under its title too, with the other program.
    SaveDataManager::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    SaveDataManager* saves = SaveDataManager::getInstance();
    ASSERT_EQ(saves->getDataCount(), 2);
    EXPECT_EQ(saves->getDataAt(0)->identifier, record->identifier);
    EXPECT_EQ(saves->getDataAt(0)->title, title);
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(0)).size(), 3u);
    EXPECT_EQ(saves->getDataAt(1)->identifier, other->identifier);
}

INSTANTIATE_TEST_SUITE_P(EditorFaults, EditorFaults, ::testing::Values(Lost::programFile, Lost::folder),
                         nameOf);

class SaveNotice : public EditorFaults {
  protected:
    ~SaveNotice() override {
        platform.setLocales({"en_US"});
        LanguageManager::getInstance()->reload();
    }

    bool noticeShown() const {
        return field->notices->saveNotice != nullptr && field->notices->saveNotice->isVisible();
    }

    std::string noticeText() const {
        for (Node* child : field->notices->saveNotice->getChildren())
            if (auto* label = dynamic_cast<Label*>(child)) return label->getString();
        return {};
    }
};

// A save that failed said nothing: the child's work was lost unseen. A notice shows from a failed
// save until one succeeds, over the field's top, and the editor goes on working under it.
TEST_F(SaveNotice, ShowsWhileSavesFailAndTakesNoTouch) {
    open();
    EXPECT_FALSE(noticeShown());
    layFromPalette(kLed1, 0);
    EXPECT_FALSE(noticeShown());
    const std::string path = field->currentData->path;

    // Something in the program file's place: every save fails.
    fs::remove(saved(path));
    fs::create_directory(saved(path));
    layFromPalette(kLed0, 1);
    ASSERT_TRUE(noticeShown());
    EXPECT_EQ(noticeText(), "Can't save.\nThis program is not kept yet.");
    const Rect box(world(field->notices->saveNotice), field->notices->saveNotice->getContentSize());
    EXPECT_GE(box.getMinX(), 275);                                                  // right of the palette
    EXPECT_LE(box.getMaxX(), field->topBar->undoPlate->getBoundingBox().getMinX()); // left of undo and redo
    EXPECT_GE(box.getMinY(), 640);
    EXPECT_LE(box.getMaxY(), 768);

    // A card under the notice's right end is still taken by the finger.
    CardSprite* card = field->fieldView->placedCards().at(0);
    const Vec2 under(box.getMaxX() - 20, box.getMidY());
    showRowAt(0, under.y);
    const Vec2 before = world(card);
    holdAndDrag(under, under + Vec2(0, -150), 0.2f);
    EXPECT_LT(world(card).y, before.y - 100);
    EXPECT_TRUE(noticeShown());

    // Saving works again: the notice goes.
    fs::remove(saved(path));
    layFromPalette(kLed1, 2);
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(storedAt(path).size(), 3u);
}

TEST_F(SaveNotice, SpeaksJapaneseOnAJapaneseSystem) {
    platform.setLocales({"ja_JP"});
    LanguageManager::getInstance()->reload();
    open();
    EXPECT_EQ(noticeText(), "ほぞん できません。\nいまの プログラムは まだ のこって いません。");
    // Left of the undo plate: the notice never hides undo and redo.
    EXPECT_LE(world(field->notices->saveNotice).x + field->notices->saveNotice->getContentSize().width,
              field->topBar->undoPlate->getBoundingBox().getMinX());
}

// With the last identifier there is already taken, a new program is still saved.
TEST_F(SaveNotice, ANewProgramPastTheLastIdentifierIsSaved) {
    fs::create_directories(saved("savedatas"));
    std::ofstream(saved("savedatas/list.plist"), std::ios::binary)
        << testing_support::fixtureBytes("damaged/list-last-identifier.plist");
    SaveDataManager::destroyInstance();
    open();
    layFromPalette(kLed1, 0);
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(field->currentData->identifier, 2);
    EXPECT_EQ(storedAt("savedatas/2.plist").size(), 1u);
}

} // namespace
