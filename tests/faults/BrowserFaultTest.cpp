// The browser over a folder whose list cannot be written: a rename or a delete that does not reach
// the disk says so in the child's words, in both languages, and a rename that failed shows the
// title that is kept.
#include "browser/BrowserFixture.h"
#include "browser/SaveItemSavedView.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "locale/LanguageManager.h"
#include "widgets/AlertView.h"

#include <filesystem>
#include <string>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Fixed screen points that the tests tap: the delete button shown in delete mode, and the alert's
// OK button.
const Vec2 kDeleteButton(412, 634);
const Vec2 kAlertOk(362, 284);

class BrowserFaults : public BrowserFixture, public ::testing::WithParamInterface<const char*> {
  protected:
    // Each parameter switches the platform locale and reloads the language manager before the test
    // body runs, so the alerts come in that language.
    BrowserFaults() {
        platform.setLocales({GetParam()});
        LanguageManager::getInstance()->reload();
    }
    ~BrowserFaults() override {
        // The locale goes back to en_US so that later tests start in English.
        platform.setLocales({"en_US"});
        LanguageManager::getInstance()->reload();
    }

    bool japanese() const { return std::string(GetParam()) == "ja_JP"; }
    float offset() const { return browser->scrollView->getOffset().x; }
    // The cell's screen x is its content x plus the scroll offset, with 150 added for its middle;
    // y 384 hits the picture and y 200 hits the title.
    Vec2 picture(int n) const { return Vec2(browser->cellX(n) + offset() + 150, 384); }
    Vec2 title(int n) const { return Vec2(browser->cellX(n) + offset() + 150, 200); }

    AlertView* alert() const {
        // The first AlertView among the browser's direct children, or null when no alert is shown.
        for (Node* child : browser->getChildren())
            if (auto* a = dynamic_cast<AlertView*>(child)) return a;
        return nullptr;
    }

    // The list file replaced by a folder: nothing can write it any more.
    void breakTheList() {
        fs::remove(temp.path() / "savedatas/list.plist");
        // A folder with the list's name makes every later write of the list fail, while the
        // program files stay readable.
        fs::create_directory(temp.path() / "savedatas/list.plist");
    }

    SaveScene* browser = nullptr;
};

TEST_P(BrowserFaults, ARenameThatIsNotStoredSaysSoAndKeepsTheOldTitle) {
    SaveData* data = addProgram("lamp");
    browser = showBrowser();
    breakTheList();
    // Tapping the title opens the rename overlay, and Enter submits the new name.
    harness.tap(title(1));
    ASSERT_NE(browser->renameOverlay, nullptr);
    harness.typeText("new name");
    harness.pressKey(EventKeyboard::KeyCode::KEY_ENTER);
    harness.advance(0.2f);
    EXPECT_EQ(browser->renameOverlay, nullptr);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message->getString(),
              japanese() ? "なまえを かえられませんでした。\nもとの なまえの ままです。"
                         : "Can't change the name.\nIt stays as it was.");
    // What shows is what a new start shows.
    EXPECT_EQ(data->title, "lamp");
    // The program sits in visible item 1, where the rename was tapped.
    auto* item = dynamic_cast<SaveItemSavedView*>(browser->visibleItems.at(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->titleLabel->getString(), "lamp");
    harness.tap(kAlertOk);
    harness.advance(0.1f);
    EXPECT_EQ(alert(), nullptr);
}

TEST_P(BrowserFaults, ADeleteThatFailsSaysSo) {
    addProgram("kept");
    browser = showBrowser();
    breakTheList();
    harness.touchBegan(picture(1));
    // Holding the picture for 2.4 s puts the browser into delete mode.
    harness.advance(2.4f);
    harness.touchEnded(picture(1));
    harness.step();
    harness.tap(kDeleteButton);
    ASSERT_NE(alert(), nullptr);
    // The first alert is answered with OK, and a second alert then carries the failure message.
    harness.tap(kAlertOk);
    harness.advance(0.1f);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message->getString(), japanese() ? "けせませんでした。\nプログラムは のこって います。"
                                                        : "Can't delete it.\nThe program is still kept.");
    // The program's file is still there, and delete mode has ended after the last OK.
    EXPECT_TRUE(fileExists("savedatas/1.plist"));
    harness.tap(kAlertOk);
    harness.advance(0.1f);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(browser->deleteMode);
}

// Every test runs once in en_US and once in ja_JP, with the names English and Japanese as
// suffixes.
INSTANTIATE_TEST_SUITE_P(Languages, BrowserFaults, ::testing::Values("en_US", "ja_JP"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "ja_JP" ? "Japanese" : "English";
                         });

} // namespace
