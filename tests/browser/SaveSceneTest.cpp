// The browser on the headless engine over real saved-program files in a temporary folder.
#include "BrowserFixture.h"
#include "browser/SaveItemAddView.h"
#include "browser/SaveItemSavedView.h"
#include "engine/EditBox.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/NodeGeometry.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TransitionScene.h"
#include "engine/sdl/GLViewImpl.h"
#include "locale/LanguageManager.h"
#include "support/Fixtures.h"
#include "widgets/AlertView.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace engine;

namespace {

// Screen points of cell n at the current offset, and of the fixed buttons.
const Vec2 kDeleteButton(412, 634);
const Vec2 kCancelDeleteButton(612, 634);
const Vec2 kAlertOk(362, 284);
const Vec2 kAlertCancel(662, 284);
const Vec2 kOutsideAlert(60, 60);

class SaveSceneTest : public BrowserFixture {
  protected:
    float offset() const { return browser->scrollView->getOffset().x; }
    Vec2 picture(int n) const { return Vec2(browser->cellX(n) + offset() + 150, 384); }
    Vec2 title(int n) const { return Vec2(browser->cellX(n) + offset() + 150, 200); }

    std::vector<int> visibleCells() const {
        std::vector<int> cells;
        for (SaveItemView* item : browser->visibleItems)
            cells.push_back(item->cellIndex);
        return cells;
    }

    SaveItemView* cell(int n) const {
        for (SaveItemView* item : browser->visibleItems)
            if (item->cellIndex == n) return item;
        return nullptr;
    }

    void longPress(const Vec2& point) {
        harness.touchBegan(point);
        harness.advance(2.4f);
        harness.touchEnded(point);
        harness.step(1);
    }

    // The titles of the programs as the list file holds them, in order.
    std::vector<std::string> storedTitles() {
        std::vector<std::string> titles;
        const ValueMap list =
            FileUtils::getInstance()->getValueMapFromFile((temp.path() / "savedatas/list.plist").string());
        const auto it = list.find("datas");
        if (it == list.end()) return titles;
        for (const Value& v : it->second.asValueVector())
            titles.push_back(v.asValueMap().at("title").asString());
        return titles;
    }

    // The texts shown: every visible label with something written, at any depth.
    std::vector<Label*> shownLabels() const {
        std::vector<Label*> found;
        std::vector<Node*> nodes{browser};
        while (!nodes.empty()) {
            Node* node = nodes.back();
            nodes.pop_back();
            if (!node->isVisible()) continue;
            if (auto* label = dynamic_cast<Label*>(node); label != nullptr && !label->getString().empty())
                found.push_back(label);
            for (Node* child : node->getChildren())
                nodes.push_back(child);
        }
        return found;
    }

    AlertView* alert() const {
        for (Node* child : browser->getChildren())
            if (auto* a = dynamic_cast<AlertView*>(child)) return a;
        return nullptr;
    }

    SaveScene* browser = nullptr;
};

TEST_F(SaveSceneTest, NoProgramsShowsOnlyTheNewProgramItemCentred) {
    browser = showBrowser();
    EXPECT_EQ(browser->scrollView->getContentSize(), Size(1024, 768));
    EXPECT_EQ(visibleCells(), std::vector<int>{0});
    EXPECT_EQ(browser->visibleItems.front(), browser->addItem.get());
    EXPECT_EQ(browser->addItem->getPositionX(), 362);
    EXPECT_EQ(offset(), 0);
    // The theme blue around the item.
    const Color4B corner = harness.pixelAt(Vec2(30, 30));
    EXPECT_EQ((std::vector<int>{corner.r, corner.g, corner.b}), (std::vector<int>{105, 208, 238}));

    // A drag moves the row with resistance, and it springs back.
    harness.touchBegan(Vec2(800, 600));
    harness.step(1);
    for (int i = 1; i <= 10; ++i) {
        harness.touchMoved(Vec2(800.0f - 30.0f * static_cast<float>(i), 600));
        harness.step(1);
    }
    EXPECT_LT(offset(), -10);
    EXPECT_GT(offset(), -300 * 0.5f);
    harness.touchEnded(Vec2(500, 600));
    harness.advance(2.0f);
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(SaveScene::savedScrollX, 0);
}

TEST_F(SaveSceneTest, ProgramsFollowTheNewProgramItemNewestFirst) {
    addProgram("first");
    addProgram("second");
    addProgram("third");
    browser = showBrowser();
    EXPECT_EQ(browser->scrollView->getContentSize().width, 204 * 2 + 4 * 300 + 3 * 50);
    EXPECT_EQ(visibleCells(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(cell(1)->titleLabel->getString(), "third");

    browser->scrollView->setOffset(Vec2(-700, 0), false);
    EXPECT_EQ(visibleCells(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cell(2)->titleLabel->getString(), "second");
    EXPECT_EQ(cell(2)->getPosition(), Vec2(204 + 700, 0));
    EXPECT_EQ(cell(3)->titleLabel->getString(), "first");
}

// The new-program item stays centred while the row fits beside it; a longer row shows its next
// item cut at the right edge, so that a child sees there is more. With four programs only two
// items showed, whole, and nothing hinted at the rest.
TEST_F(SaveSceneTest, TheNextItemShowsCutAtTheRightEdge) {
    struct Case {
        int programs;
        float firstX;
    };
    for (const Case& c : {Case{0, 362}, Case{1, 362}, Case{2, 204}, Case{4, 204}, Case{30, 204}}) {
        SCOPED_TRACE(c.programs);
        while (manager()->getDataCount() < c.programs)
            addProgram("p" + std::to_string(manager()->getDataCount()));
        browser = showBrowser();
        harness.step(1);
        EXPECT_EQ(browser->addItem->getPositionX(), c.firstX);
        if (browser->cellX(c.programs) + 300 <= 1024) {
            EXPECT_EQ(visibleCells().size(), static_cast<std::size_t>(c.programs + 1)); // all whole
            continue;
        }
        // The third item is in view, cut by the edge; its picture shows there.
        SaveItemView* next = cell(2);
        ASSERT_NE(next, nullptr);
        EXPECT_LT(next->getPositionX(), 1024 - 100);
        EXPECT_GT(next->getPositionX() + 300, 1024);
        const Color4B edge = harness.pixelAt(Vec2(1016, 384));
        EXPECT_NE((std::vector<int>{edge.r, edge.g, edge.b}), (std::vector<int>{105, 208, 238}));
    }
}

// Only the cells in view are in the row; those that scroll out wait in the pool and come back.
TEST_F(SaveSceneTest, RecyclesItemsThroughThePool) {
    for (int i = 1; i <= 30; ++i)
        addProgram("p" + std::to_string(i));
    browser = showBrowser();
    std::vector<SaveItemView*> seen;
    for (int x = 0; x >= -9000; x -= 25) {
        browser->scrollView->setOffset(Vec2(static_cast<float>(x), 0), false);
        const std::vector<int> cells = visibleCells();
        ASSERT_FALSE(cells.empty());
        // Contiguous, and exactly the cells in view.
        for (std::size_t i = 1; i < cells.size(); ++i)
            ASSERT_EQ(cells[i], cells[i - 1] + 1);
        for (int n = 0; n <= 30; ++n)
            ASSERT_EQ(std::find(cells.begin(), cells.end(), n) != cells.end(),
                      browser->isCellInView(n, static_cast<float>(x)))
                << "cell " << n << " at " << x;
        EXPECT_EQ(browser->scrollView->container->getChildrenCount(), cells.size());
        for (SaveItemView* item : browser->visibleItems) {
            if (std::find(seen.begin(), seen.end(), item) == seen.end()) seen.push_back(item);
            if (item->cellIndex > 0) {
                ASSERT_EQ(item->data, manager()->getDataAt(item->cellIndex - 1));
            }
        }
    }
    EXPECT_LE(seen.size(), 6u); // a handful of items served all 31 cells
    EXPECT_EQ(SaveScene::savedScrollX, -9000);

    // A jump back home: the row is filled again, the items not needed wait in the pool.
    browser->scrollView->setOffset(Vec2(0, 0), false);
    EXPECT_EQ(visibleCells(), (std::vector<int>{0, 1, 2}));
    EXPECT_GE(browser->itemPool.size(), 2u);
}

// The thumbnails in memory are those of the cells in view, however far the row was scrolled;
// cells that come back into view still show their own pictures.
TEST_F(SaveSceneTest, OnlyThumbnailsInViewStayCached) {
    std::vector<SaveData*> records;
    for (int i = 0; i < 14; ++i) {
        records.push_back(addProgram("p" + std::to_string(i)));
        ASSERT_TRUE(writeThumbnail(records.back(), SDL_Color{static_cast<Uint8>(10 + 15 * i), 90, 160, 255}));
    }
    TextureCache* cache = Director::getInstance()->getTextureCache();
    browser = showBrowser();
    const std::size_t atStart = cache->getTextureCount();

    auto expectCachedOnlyInView = [&] {
        for (int n = 1; n <= 14; ++n) {
            SaveData* record = manager()->getDataAt(n - 1);
            const bool cached = cache->getTextureForKey(manager()->getImageFullPath(record)) != nullptr;
            ASSERT_EQ(cached, cell(n) != nullptr) << "cell " << n << " at " << offset();
        }
    };
    auto expectOwnColours = [&] {
        harness.step(1);
        for (SaveItemView* item : browser->visibleItems) {
            const Vec2 at = picture(item->cellIndex);
            if (item->cellIndex == 0 || at.x < 0 || at.x > 1024) continue;
            const int i = 14 - item->cellIndex; // newest first
            EXPECT_EQ(harness.pixelAt(at), (Color4B{static_cast<Uint8>(10 + 15 * i), 90, 160, 255}))
                << "cell " << item->cellIndex;
        }
    };

    expectCachedOnlyInView();
    for (int turn = 0; turn < 30 && offset() > 1024 - browser->scrollView->getContentSize().width; ++turn) {
        harness.mouseScroll(Vec2(512, 384), 0, 3);
        harness.advance(0.3f);
        expectCachedOnlyInView();
    }
    expectOwnColours();
    for (int turn = 0; turn < 30 && offset() < 0; ++turn) {
        harness.mouseScroll(Vec2(512, 384), 0, -3);
        harness.advance(0.3f);
        expectCachedOnlyInView();
    }
    EXPECT_EQ(offset(), 0);
    expectOwnColours();
    EXPECT_EQ(cache->getTextureCount(), atStart);
}

// Deleted programs and a closed browser leave none of their thumbnails behind.
TEST_F(SaveSceneTest, DeletingAndClosingDropThumbnails) {
    for (const char* t : {"a", "b", "c"})
        ASSERT_TRUE(writeThumbnail(addProgram(t), SDL_Color{200, 30, 30, 255}));
    std::vector<std::string> keys;
    for (int i = 0; i < 3; ++i)
        keys.push_back(manager()->getImageFullPath(manager()->getDataAt(i)));
    TextureCache* cache = Director::getInstance()->getTextureCache();
    auto cached = [&](int i) { return cache->getTextureForKey(keys[i]) != nullptr; };

    browser = showBrowser();
    browser->scrollView->setOffset(Vec2(-700, 0), false); // cells 1 to 3 in view
    ASSERT_TRUE(cached(0) && cached(1) && cached(2));
    longPress(picture(1)); // "c"
    harness.tap(kDeleteButton);
    harness.tap(kAlertOk);
    harness.advance(0.1f);
    ASSERT_EQ(storedTitles(), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(cached(0));
    EXPECT_TRUE(cached(1) && cached(2));

    harness.runScene(Scene::create());
    harness.step(2);
    browser = nullptr;
    EXPECT_FALSE(cached(1) || cached(2));
}

// One notch of the mouse wheel moves the row by one program (it moved a sixth of one), smoothly;
// quick notches add up, a drag's odd offset comes back to whole items, and the row stays within
// its ends. Not while a rename or the alert is open.
TEST_F(SaveSceneTest, WheelMovesTheRowOneProgramANotch) {
    for (int i = 1; i <= 8; ++i)
        addProgram("p" + std::to_string(i));
    browser = showBrowser();
    const float lowest = 1024 - (204 * 2 + 9 * 300 + 8 * 50);
    harness.mouseScroll(Vec2(512, 384), 0, 1);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), -350);
    EXPECT_EQ(SaveScene::savedScrollX, -350);
    EXPECT_EQ(visibleCells(), (std::vector<int>{0, 1, 2, 3}));

    harness.mouseScroll(Vec2(512, 384), 0, 1);
    harness.step(2);
    harness.mouseScroll(Vec2(512, 384), 0, 1);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), -1050);

    harness.mouseScroll(Vec2(512, 384), 0, -1);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), -700);

    browser->scrollView->setOffset(Vec2(-500, 0), false);
    harness.mouseScroll(Vec2(512, 384), 0, 1);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), -700);

    harness.mouseScroll(Vec2(512, 384), 0, 100);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), lowest);
    EXPECT_EQ(visibleCells().back(), 8);
    harness.mouseScroll(Vec2(512, 384), 0, -100);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), 0);

    harness.tap(title(1));
    ASSERT_NE(browser->renameOverlay, nullptr);
    harness.mouseScroll(Vec2(512, 384), 0, 2);
    harness.advance(0.5f);
    EXPECT_EQ(offset(), 0);
}

// The offset is kept for the next browser, and pulled back when the row got shorter.
TEST_F(SaveSceneTest, OffsetIsKeptAcrossBrowsersAndPulledBack) {
    for (int i = 1; i <= 12; ++i)
        addProgram("p" + std::to_string(i));
    browser = showBrowser();
    harness.drag(Vec2(900, 600), Vec2(100, 600), 10);
    harness.advance(3.0f);
    browser->scrollView->setOffset(Vec2(-3100, 0), false);
    harness.tap(picture(10));
    ASSERT_EQ(opened, std::vector<SaveData*>{manager()->getDataAt(9)});
    harness.advance(0.6f);

    browser = showBrowser(); // as the editor's return does
    EXPECT_EQ(offset(), -3100);
    EXPECT_EQ(visibleCells(), (std::vector<int>{8, 9, 10, 11}));

    for (int i = 0; i < 6; ++i)
        manager()->removeData(manager()->getDataAt(0));
    browser = showBrowser();
    const float width = 204 * 2 + 7 * 300 + 6 * 50;
    EXPECT_EQ(offset(), -(width - 1024));
    EXPECT_EQ(SaveScene::savedScrollX, static_cast<int>(-(width - 1024)));
    EXPECT_EQ(visibleCells().back(), 6);
}

TEST_F(SaveSceneTest, TapOpensTheEditorSlidingInFromTheBottom) {
    SaveData* record = addProgram("blink");
    struct Case {
        int cell;
        SaveData* data;
    };
    for (const Case& c : {Case{1, record}, Case{0, nullptr}}) {
        opened.clear();
        browser = showBrowser();
        harness.tap(picture(c.cell));
        harness.tap(picture(c.cell)); // a second tap during the slide opens nothing more
        EXPECT_EQ(opened, std::vector<SaveData*>{c.data});
        EXPECT_NE(dynamic_cast<TransitionSlideInB*>(Director::getInstance()->getRunningScene()), nullptr);
        harness.advance(0.6f);
        Scene* running = Director::getInstance()->getRunningScene();
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(dynamic_cast<TransitionScene*>(running), nullptr);
        ASSERT_EQ(running->getChildrenCount(), 1u);
    }
}

TEST_F(SaveSceneTest, LongPressAndTapRulesInDeleteMode) {
    addProgram("older");
    addProgram("newest");
    SaveData* newest = manager()->getDataAt(0);
    SaveData* older = manager()->getDataAt(1);
    browser = showBrowser();
    browser->scrollView->setOffset(Vec2(-350, 0), false); // cells 0 to 2 in view

    longPress(picture(0)); // the new-program item has nothing to delete
    EXPECT_FALSE(browser->deleteMode);
    EXPECT_EQ(browser->deleteOverlay, nullptr);

    longPress(picture(1));
    EXPECT_TRUE(browser->deleteMode);
    ASSERT_NE(browser->deleteOverlay, nullptr);
    EXPECT_EQ(browser->selection.size(), 1u);
    EXPECT_TRUE(cell(1)->selected);
    EXPECT_TRUE(cell(1)->selectedMark->isVisible());
    EXPECT_TRUE(opened.empty());

    harness.tap(picture(0)); // nothing to open or select
    harness.tap(title(1));   // no renaming in delete mode
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(browser->renameOverlay, nullptr);

    harness.tap(picture(2));
    EXPECT_EQ(std::vector<SaveData*>(browser->selection.begin(), browser->selection.end()),
              (std::vector<SaveData*>{newest, older}));
    harness.tap(picture(1));
    EXPECT_FALSE(cell(1)->selectedMark->isVisible());
    EXPECT_TRUE(browser->deleteMode);

    // Deselecting the last one leaves delete mode.
    harness.tap(picture(2));
    EXPECT_FALSE(browser->deleteMode);
    EXPECT_EQ(browser->deleteOverlay, nullptr);
    EXPECT_TRUE(browser->selection.empty());
    EXPECT_TRUE(opened.empty());

    // The cancel button leaves it too, with every mark cleared.
    longPress(picture(1));
    harness.tap(picture(2));
    harness.tap(kCancelDeleteButton);
    EXPECT_FALSE(browser->deleteMode);
    EXPECT_TRUE(browser->selection.empty());
    EXPECT_FALSE(cell(1)->selected || cell(2)->selected);
    EXPECT_EQ(manager()->getDataCount(), 2);
}

TEST_F(SaveSceneTest, DeletesEverySelectedProgramAfterOk) {
    for (const char* t : {"a", "b", "c"})
        addProgram(t);
    browser = showBrowser();
    browser->scrollView->setOffset(Vec2(-350, 0), false);
    longPress(picture(1));   // "c"
    harness.tap(picture(2)); // "b"

    // Cancel and a tap outside keep both selected and delete mode on.
    for (const Vec2& answer : {kAlertCancel, kOutsideAlert}) {
        harness.tap(kDeleteButton);
        ASSERT_NE(alert(), nullptr);
        harness.tap(answer);
        harness.advance(0.1f);
        EXPECT_EQ(alert(), nullptr);
        EXPECT_TRUE(browser->deleteMode);
        EXPECT_EQ(browser->selection.size(), 2u);
        EXPECT_EQ(manager()->getDataCount(), 3);
    }

    harness.tap(kDeleteButton);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message->getString(), "Delete the code you have chosen?");
    harness.tap(kAlertOk);
    harness.advance(0.1f);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(browser->deleteMode);
    EXPECT_TRUE(browser->selection.empty());
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"a"});
    EXPECT_TRUE(fileExists("savedatas/1.plist"));
    EXPECT_FALSE(fileExists("savedatas/2.plist"));
    EXPECT_FALSE(fileExists("savedatas/3.plist"));
    EXPECT_EQ(visibleCells(), (std::vector<int>{0, 1}));
    EXPECT_EQ(cell(1)->titleLabel->getString(), "a");
    EXPECT_FALSE(cell(1)->selectedMark->isVisible());
}

// Renaming ends either by a tap outside the box or by the end of editing; whichever comes
// first applies the title, and only once.
TEST_F(SaveSceneTest, RenameAppliesTheTitleOnceByEitherPath) {
    addProgram("old");
    addProgram("other");
    browser = showBrowser(); // cell 1 "other", cell 2 "old"
    browser->scrollView->setOffset(Vec2(-350, 0), false);

    struct Case {
        const char* name;
        bool enterFirst;
        bool tapOutside;
    };
    const Case cases[] = {{"tap outside", false, true}, {"return key", true, false}, {"both", true, true}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.tap(title(2));
        ASSERT_NE(browser->renameOverlay, nullptr);
        auto* box = dynamic_cast<ui::EditBox*>(browser->renameOverlay->getChildren().back());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isEditing());
        EXPECT_EQ(box->getPosition(), Vec2(browser->cellX(2) + offset() + 150, 107));
        while (!box->getText().empty())
            harness.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
        const std::string typed = round++ == 0 ? "" : "光る" + std::to_string(round);
        if (!typed.empty()) {
            harness.composeText("ひかる", 3);
            harness.typeText(typed);
        }
        if (c.enterFirst) harness.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
        if (c.tapOutside) harness.tap(Vec2(900, 700));
        harness.advance(0.2f);

        EXPECT_EQ(browser->renameOverlay, nullptr);
        EXPECT_EQ(browser->renameItem, nullptr);
        EXPECT_EQ(manager()->getDataAt(1)->title, typed);
        EXPECT_EQ(cell(2)->titleLabel->getString(), typed);
        EXPECT_EQ(storedTitles(), (std::vector<std::string>{"other", typed}));
    }

    // The return key's late apply must not fall on a rename opened meanwhile.
    harness.tap(title(2));
    ASSERT_NE(browser->renameOverlay, nullptr);
    harness.pressKey(EventKeyboard::KeyCode::KEY_END);
    harness.typeText("x");
    harness.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    harness.tap(Vec2(900, 700)); // applies at once
    harness.tap(title(1));       // opens the next, within the 0.1 s
    ASSERT_NE(browser->renameOverlay, nullptr);
    harness.advance(0.2f);
    EXPECT_NE(browser->renameOverlay, nullptr);
    EXPECT_EQ(manager()->getDataAt(0)->title, "other");
    harness.tap(Vec2(900, 700));
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"other", "光る3x"}));
}

TEST_F(SaveSceneTest, RenameDarkensEverythingButTheColumn) {
    addProgram("lamp");
    browser = showBrowser();
    const Color4B before = harness.pixelAt(Vec2(100, 700));
    harness.tap(title(1));
    harness.step(1);
    const Color4B left = harness.pixelAt(Vec2(100, 700));
    const Color4B column = harness.pixelAt(Vec2(browser->cellX(1) + offset() + 20, 700));
    const Color4B right = harness.pixelAt(Vec2(1018, 700));
    EXPECT_LT(left.b, before.b);
    EXPECT_LT(right.b, before.b);
    EXPECT_EQ(column, before);

    // The title shows in the box, dark on its white picture.
    const float boxLeft = browser->cellX(1) + offset();
    int dark = 0;
    for (float x = boxLeft + 20; x < boxLeft + 280; x += 1)
        if (harness.pixelAt(Vec2(x, 107)).r < 100) ++dark;
    EXPECT_GT(dark, 5);
}

} // namespace

// Escape answers the topmost thing: the alert as its Cancel (delete mode stays), then delete mode
// is left with nothing deleted.
TEST_F(SaveSceneTest, EscapeCancelsTheAlertThenLeavesDeleteMode) {
    for (const char* t : {"a", "b"})
        addProgram(t);
    browser = showBrowser();
    longPress(picture(1));
    ASSERT_TRUE(browser->deleteMode);
    harness.tap(kDeleteButton);
    ASSERT_NE(alert(), nullptr);

    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    harness.advance(0.1f);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(browser->deleteMode);
    EXPECT_EQ(browser->selection.size(), 1u);

    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_FALSE(browser->deleteMode);
    EXPECT_TRUE(browser->selection.empty());
    EXPECT_EQ(browser->deleteOverlay, nullptr);
    EXPECT_FALSE(cell(1)->selectedMark->isVisible());
    EXPECT_EQ(manager()->getDataCount(), 2);
}

// The rename box takes the arrows, Home and End; Escape cancels the rename and writes nothing.
TEST_F(SaveSceneTest, TheRenameBoxEditsAtTheCaretAndEscapeCancels) {
    using Key = EventKeyboard::KeyCode;
    addProgram("lamp");
    browser = showBrowser();
    const auto listFile = temp.path() / "savedatas/list.plist";
    const auto written = std::filesystem::last_write_time(listFile);

    harness.tap(title(1));
    ASSERT_NE(browser->renameOverlay, nullptr);
    auto* box = dynamic_cast<ui::EditBox*>(browser->renameOverlay->getChildren().back());
    ASSERT_NE(box, nullptr);
    harness.pressKey(Key::KEY_HOME);
    harness.typeText("red ");
    harness.pressKey(Key::KEY_END);
    harness.pressKey(Key::KEY_LEFT_ARROW);
    harness.pressKey(Key::KEY_BACKSPACE);
    harness.pressKey(Key::KEY_RIGHT_ARROW);
    harness.typeText("s");
    EXPECT_EQ(box->getText(), "red laps");

    harness.pressKey(Key::KEY_ESCAPE);
    harness.advance(0.2f);
    EXPECT_EQ(browser->renameOverlay, nullptr);
    EXPECT_EQ(manager()->getDataAt(0)->title, "lamp");
    EXPECT_EQ(cell(1)->titleLabel->getString(), "lamp");
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"lamp"});
    EXPECT_EQ(std::filesystem::last_write_time(listFile), written);
    // The browser goes on: the next rename applies.
    harness.tap(title(1));
    harness.pressKey(Key::KEY_END);
    harness.typeText("s");
    harness.pressKey(Key::KEY_ENTER);
    harness.advance(0.2f);
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"lamps"});
}

// Titles had no limit: a 50 MB one froze the browser for good. A title read from the list shows
// cut to 200 whole characters, and the rename box holds no more than that.
TEST_F(SaveSceneTest, LongTitlesShowAndRenameWithin200Characters) {
    std::filesystem::create_directories(temp.path() / "savedatas");
    std::ofstream(temp.path() / "savedatas/list.plist", std::ios::binary)
        << testing_support::fixtureBytes("damaged/list-title-300-characters.plist");
    std::string shown;
    for (int i = 0; i < 100; ++i)
        shown += "あa";
    browser = showBrowser();
    ASSERT_NE(cell(1), nullptr);
    EXPECT_EQ(cell(1)->titleLabel->getString(), shown);
    harness.step(1);

    harness.tap(title(1));
    ASSERT_NE(browser->renameOverlay, nullptr);
    auto* box = dynamic_cast<ui::EditBox*>(browser->renameOverlay->getChildren().back());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), shown);
    harness.pressKey(EventKeyboard::KeyCode::KEY_END);
    harness.typeText("xyz");
    EXPECT_EQ(box->getText(), shown);
    harness.pressKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
    harness.typeText("光る");
    EXPECT_EQ(box->getText(), shown.substr(0, shown.size() - 1) + "光");
    harness.tap(Vec2(900, 700));
    EXPECT_EQ(storedTitles(), std::vector<std::string>{shown.substr(0, shown.size() - 1) + "光"});
}

// Every text of the browser reads against the theme blue behind it: the titles were white on it
// (1.8:1).
TEST_F(SaveSceneTest, EveryTextReadsAgainstTheBlue) {
    for (int programs : {0, 3}) {
        SCOPED_TRACE(programs);
        while (manager()->getDataCount() < programs)
            addProgram("2026/12/13 01:38:0" + std::to_string(manager()->getDataCount()));
        browser = showBrowser();
        const std::vector<Label*> labels = shownLabels();
        EXPECT_GE(labels.size(), static_cast<std::size_t>(programs + 1));
        for (Label* label : labels) {
            const Color4B text = label->getTextColor();
            const Color3B tint = label->getDisplayedColor();
            const Color3B shown(static_cast<std::uint8_t>(text.r * tint.r / 255),
                                static_cast<std::uint8_t>(text.g * tint.g / 255),
                                static_cast<std::uint8_t>(text.b * tint.b / 255));
            EXPECT_GE(theme::contrastRatio(shown, theme::kBlue), theme::kMinimumContrast)
                << label->getString();
        }
    }
}

// The browser names the app, and on a first start says where to begin, in the child's language;
// once there are programs the hint goes.
TEST_F(SaveSceneTest, NamesTheAppAndWhereToBegin) {
    auto shownTexts = [this] {
        std::vector<std::string> texts;
        for (Label* label : shownLabels())
            texts.push_back(label->getString());
        return texts;
    };
    auto shows = [&](const std::string& text) {
        const std::vector<std::string> texts = shownTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    struct Case {
        const char* locale;
        const char* hint;
        const char* newItem;
    };
    for (const Case& c :
         {Case{"en_US", "Tap + to make your first program!", "Create new code"},
          Case{"ja_JP", "＋を タップして、はじめての プログラムを つくろう！", "あたらしくはじめる"}}) {
        SCOPED_TRACE(c.locale);
        platform.setLocales({c.locale});
        LanguageManager::getInstance()->reload();
        browser = showBrowser();
        EXPECT_TRUE(shows("Kestrel Cards"));
        EXPECT_TRUE(shows(c.hint));
        EXPECT_TRUE(shows(c.newItem));
    }
    platform.setLocales({"en_US"});
    LanguageManager::getInstance()->reload();

    addProgram("blink");
    browser = showBrowser();
    EXPECT_TRUE(shows("Kestrel Cards"));
    EXPECT_EQ(shownTexts().size(), 3u); // the name, the new-program item and the program
}

// The selection mark is a large picture that a first start never shows: it is read when an item
// is first marked, not with every item.
TEST_F(SaveSceneTest, TheSelectionMarkIsReadWhenFirstShown) {
    addProgram("a");
    addProgram("b");
    TextureCache* cache = Director::getInstance()->getTextureCache();
    cache->removeAllTextures();
    browser = showBrowser();
    harness.step(1);
    EXPECT_EQ(cache->getTextureForKey("res/r_record_selected.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("res/r_record_beginning.png"), nullptr);

    longPress(picture(1));
    ASSERT_TRUE(cell(1)->selectedMark->isVisible());
    EXPECT_NE(cache->getTextureForKey("res/r_record_selected.png"), nullptr);
    EXPECT_EQ(cell(1)->selectedMark->getContentSize(), Size(330, 330));
}

// In a window of another shape the strip is as wide as the window and centred in its height:
// blue to every edge, the new-program item and the name in the middle, the row reaching the right
// edge, and a click where an item is drawn opens it.
TEST_F(SaveSceneTest, TheStripFitsWindowsOfEveryShape) {
    harness.view()->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXPAND);
    struct Case {
        int width;
        int height;
    };
    const Case windows[] = {{1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1080}, {1000, 1500}};
    for (const int programs : {0, 6}) {
        while (manager()->getDataCount() < programs)
            addProgram("p" + std::to_string(manager()->getDataCount()));
        browser = showBrowser();
        for (const Case& w : windows) {
            SCOPED_TRACE(std::to_string(programs) + " programs at " + std::to_string(w.width));
            harness.resizeWindow(w.width, w.height);
            harness.step(1);
            const Size v = Director::getInstance()->getVisibleSize();
            const Size frame = harness.frameSize();
            for (const Vec2 pixel : {Vec2(1, 1), Vec2(frame.width - 2, frame.height - 2)}) {
                const Color4B seen = harness.framePixel(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
                EXPECT_EQ((std::vector<int>{seen.r, seen.g, seen.b}), (std::vector<int>{105, 208, 238}));
            }
            EXPECT_NEAR(worldRect(browser->nameLabel).getMidX(), v.width / 2, 0.5);
            const float lift = std::floor((v.height - 768) / 2);
            EXPECT_NEAR(worldPosition(browser->nameLabel).y, 712 + lift, 0.01);
            const Rect first = worldRect(browser->addItem.get());
            if (programs == 0) {
                EXPECT_NEAR(first.getMidX(), v.width / 2, 0.5);
            } else {
                const Rect last = worldRect(browser->visibleItems.back());
                EXPECT_GT(last.getMaxX(), v.width) << "the row reaches the right edge";
            }
            EXPECT_NEAR(first.getMinY(), lift, 0.01) << "the items in the middle of the height";
            opened.clear();
            harness.clickFramePixel(harness.view()->designToFrame(Vec2(first.getMinX() + 150, lift + 384)));
            EXPECT_EQ(opened, std::vector<SaveData*>{nullptr});
            harness.advance(0.6f);
            browser = showBrowser();
        }
    }
}

// In a wide window the delete alert covers the whole window, its buttons in the middle: a tap
// right of the design area is a tap outside the alert, not on the row behind it.
TEST_F(SaveSceneTest, TheDeleteAlertCoversAWideWindow) {
    harness.view()->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXPAND);
    harness.resizeWindow(1920, 1080);
    for (const char* t : {"a", "b"})
        addProgram(t);
    browser = showBrowser();
    const Size v = Director::getInstance()->getVisibleSize();
    const Vec2 centre(v.width / 2, v.height / 2);
    longPress(picture(1));
    ASSERT_TRUE(browser->deleteMode);
    const Vec2 deleteButton = centre + Vec2(-100, 250);
    harness.tap(deleteButton);
    ASSERT_NE(alert(), nullptr);
    EXPECT_NEAR(worldRect(alert()->window).getMidX(), centre.x, 0.5);
    harness.tap(Vec2(v.width - 20, 60));
    harness.advance(0.1f);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(browser->deleteMode);
    EXPECT_EQ(manager()->getDataCount(), 2);

    harness.tap(deleteButton);
    ASSERT_NE(alert(), nullptr);
    harness.tap(centre + Vec2(-150, -100)); // OK
    harness.advance(0.1f);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(manager()->getDataCount(), 1);
}
