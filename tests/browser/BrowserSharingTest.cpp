// Handing programs on from the browser: shared files dropped on the window or named at start-up
// taken in first in the row, and the chosen programs shared into the documents folder.
#include "browser/BrowserSharing.h"

#include "BrowserFixture.h"
#include "browser/SaveItemView.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "engine/sdl/GLViewImpl.h"
#include "save/SharedProgramFile.h"
#include "share/ShareNotice.h"

#include <SDL.h>
#include <fstream>
#include <set>

using namespace engine;

namespace {

// Tapped only after a long press has put the browser into choosing mode, where this button shares
// the chosen programs.
const Vec2 kShareButton(212, 634);

class BrowserSharingTest : public BrowserFixture {
  protected:
    BrowserSharingTest() {
        // Shared files land inside the temporary folder; the trailing slash matches the folder URL
        // expected later.
        FileUtils::getInstance()->setDocumentsPath((temp.path() / "Documents").string() + "/");
        // Records each folder URL and reports success, so no real file browser opens during a
        // test.
        ShareNotice::setFolderOpener([this](const std::string& url) {
            openedFolders.push_back(url);
            return true;
        });
    }
    ~BrowserSharingTest() override {
        ShareNotice::setFolderOpener(nullptr);
        // The files named at start are static state; clearing them keeps one test's files from
        // being taken in by the next browser shown.
        BrowserSharing::setFilesToOpen({});
        FileUtils::getInstance()->setDocumentsPath("");
    }

    // A shared program file in the temporary folder, as another machine wrote it.
    std::string sharedFile(const std::string& name, const std::string& title, const std::string& value) {
        SharedProgram program;
        program.title = title;
        program.cards = ValueVector{Value(ValueMap{{"tab", Value(0)},
                                                   {"index", Value(0)},
                                                   {"x", Value(400)},
                                                   {"y", Value(5000)},
                                                   {"zorder", Value(0)},
                                                   {"value", Value(value)}})};
        // The bytes come from the same writer the app uses, so the browser reads them as a
        // well-formed program.
        return writeFile(name, SharedProgramFile::write(program));
    }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = (temp.path() / name).string();
        // Binary mode writes the bytes unchanged; the temporary stream closes at the end of this
        // statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The files of one drop, as SDL reports them to the window.
    void drop(const std::vector<std::string>& paths) {
        // Mirrors one drop as the window sees it: a begin event, one file event per path, then a
        // complete event with no file.
        SDL_Event event{};
        event.type = SDL_DROPBEGIN;
        harness.view()->handleEvent(event);
        for (const std::string& path : paths) {
            event.type = SDL_DROPFILE;
            event.drop.file = SDL_strdup(path.c_str());
            harness.view()->handleEvent(event);
        }
        event.type = SDL_DROPCOMPLETE;
        event.drop.file = nullptr;
        harness.view()->handleEvent(event);
        // Two frames let the browser act on the finished drop and put up its notice.
        harness.step(2);
    }

    // In the manager's stored order, which lists the newest first.
    std::vector<std::string> titlesShown() const {
        std::vector<std::string> titles;
        for (int i = 0; i < manager()->getDataCount(); ++i)
            titles.push_back(manager()->getDataAt(i)->title);
        return titles;
    }
    // Empty when no visible item has cell index 1.
    std::string firstCellTitle() const {
        for (SaveItemView* item : browser->visibleItems)
            if (item->cellIndex == 1) return item->titleLabel->getString();
        return {};
    }

    // Null once the notice has closed and left the browser.
    ShareNotice* notice() const {
        for (Node* child : browser->getChildren())
            if (auto* found = dynamic_cast<ShareNotice*>(child)) return found;
        return nullptr;
    }

    // Every file under the saved programs' folder with its size: what "nothing changed" means.
    std::set<std::pair<std::string, std::uintmax_t>> savedFiles() const {
        std::set<std::pair<std::string, std::uintmax_t>> files;
        const std::filesystem::path folder = temp.path() / "savedatas";
        // Before anything is stored the folder may be missing; that counts as an empty set rather
        // than an error.
        if (!std::filesystem::exists(folder)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.emplace(entry.path().string(), entry.file_size());
        return files;
    }

    SaveDataManager* manager() const { return SaveDataManager::getInstance(); }

    SaveScene* browser = nullptr;
    std::vector<std::string> openedFolders;
};

// Files are taken in one by one, each going in first, so the two good ones end up in reverse
// order. The notice still reports them in drop order, with the damaged file's line between them.
TEST_F(BrowserSharingTest, DroppedFilesAreTakenInFirstInTheRowAndTheNoticeSaysWhich) {
    addProgram("older");
    browser = showBrowser();
    const std::string blink = sharedFile("Blink.kcards", "Blink", "1");
    const std::string light = sharedFile("ひかる.kcards", "ひかる", "2");
    // Cut-off text under a program file's name, which must be refused as damaged.
    const std::string junk = writeFile("junk.kcards", "<?xml version=\"1.0\"?><plist><dict><key>");

    drop({blink, junk, light});
    // The last one taken in is first, and the row shows its start.
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"ひかる", "Blink", "older"}));
    EXPECT_EQ(firstCellTitle(), "ひかる");
    EXPECT_EQ(browser->scrollView->getOffset().x, 0);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(),
              "Added \"Blink\".\n\"junk.kcards\" is not a Kestrel Cards program, or it is damaged.\n"
              "Added \"ひかる\".");
    // Taking files in writes nothing to the documents folder, so there is no folder to open.
    EXPECT_EQ(notice()->openButton, nullptr) << "nothing went into the shared folder";

    // A tap anywhere closes it; the browser answers again.
    harness.tap(Vec2(100, 100));
    EXPECT_EQ(notice(), nullptr);

    // Across a restart, the same order.
    SaveDataManager::destroyInstance();
    browser = showBrowser();
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"ひかる", "Blink", "older"}));
}

TEST_F(BrowserSharingTest, FilesNamedAtStartAreTakenInWhenTheBrowserFirstShows) {
    addProgram("older");
    // Set before the browser first shows, as the app's start-up would.
    BrowserSharing::setFilesToOpen({sharedFile("Blink.kcards", "Blink", "1")});
    browser = showBrowser();
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"Blink", "older"}));
    EXPECT_EQ(firstCellTitle(), "Blink");
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(), "Added \"Blink\".");

    // Once: a browser shown again (back from the editor) takes nothing in.
    harness.tap(Vec2(100, 100));
    // The files were taken in once already, so this showing adds nothing and shows no notice.
    browser = showBrowser();
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"Blink", "older"}));
    EXPECT_EQ(notice(), nullptr);
}

// Each refusal gets its own line in drop order, and the stored files keep their names and sizes.
TEST_F(BrowserSharingTest, RefusedDropsChangeNothing) {
    addProgram("older");
    browser = showBrowser();
    std::filesystem::create_directories(temp.path() / "folder.kcards");
    const std::string big = writeFile("big.kcards", std::string(SharedProgramFile::kMaxFileSize + 1, ' '));
    const std::string link = (temp.path() / "link.kcards").string();
    // The link points to a valid program but is still refused as not a file.
    std::filesystem::create_symlink(sharedFile("real.kcards", "Real", "1"), link);
    SharedProgram future;
    future.title = "Future";
    std::string newer = SharedProgramFile::write(future);
    const std::string minimum = "<key>minimum-version</key>\n\t<integer>1</integer>";
    // Stops the test if the writer's layout changed, before replace is called with a position that
    // was not found.
    ASSERT_NE(newer.find(minimum), std::string::npos);
    newer.replace(newer.find(minimum), minimum.size(), "<key>minimum-version</key><integer>9</integer>");
    const std::string newerFile = writeFile("future.kcards", newer);
    // Names and sizes of the stored files, compared after the drop to show that nothing was
    // written.
    const auto before = savedFiles();

    drop({(temp.path() / "folder.kcards").string(), big, link, newerFile,
          (temp.path() / "gone.kcards").string()});
    EXPECT_EQ(titlesShown(), std::vector<std::string>{"older"});
    EXPECT_EQ(savedFiles(), before);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(),
              "\"folder.kcards\" is not a file.\n\"big.kcards\" is too large to open.\n"
              "\"link.kcards\" is not a file.\n"
              "\"future.kcards\" was made by a newer Kestrel Cards. Update the app to open it.\n"
              "Can't find \"gone.kcards\".");
}

TEST_F(BrowserSharingTest, SharingTheChosenProgramsWritesFilesAndTheNoticeOpensTheirFolder) {
    addProgram("Blink");
    browser = showBrowser();
    // The cell's x plus the scroll offset gives a screen point 150 units inside the first
    // program's cell.
    const float x = browser->cellX(1) + browser->scrollView->getOffset().x + 150;
    harness.touchBegan(Vec2(x, 384));
    // Held for 2.4 seconds, long enough to enter choosing mode.
    harness.advance(2.4f);
    harness.touchEnded(Vec2(x, 384));
    harness.step(1);
    ASSERT_TRUE(browser->deleteMode);

    harness.tap(kShareButton);
    EXPECT_FALSE(browser->deleteMode) << "sharing ends the choice";
    const std::filesystem::path folder = temp.path() / "Documents" / "Kestrel Cards";
    ASSERT_TRUE(std::filesystem::is_regular_file(folder / "Blink.kcards"));
    const SharedProgramFile::ReadResult read =
        SharedProgramFile::readFile((folder / "Blink.kcards").string());
    ASSERT_EQ(read.refusal, SharedProgramFile::Refusal::none);
    EXPECT_EQ(read.program.title, "Blink");
    ASSERT_EQ(read.program.cards.size(), 1u);
    EXPECT_EQ(read.program.cards[0].asValueMap().at("value").asString(), "Blink");

    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(),
              "Saved as a file to open on another computer:\nBlink.kcards");
    EXPECT_EQ(notice()->folderLabel->getString(), folder.string());
    ASSERT_NE(notice()->openButton, nullptr);
    // Ten units inside the button's lower-left corner, so the tap lands on the button.
    harness.tap(worldRect(notice()->openButton).origin + Vec2(10, 10));
    ASSERT_EQ(openedFolders.size(), 1u);
    // The folder goes out as a file URL with a forward-slash path, the space percent-encoded and a
    // trailing slash.
    EXPECT_EQ(openedFolders[0],
              "file://" + (temp.path() / "Documents").generic_string() + "/Kestrel%20Cards/");
    EXPECT_NE(notice(), nullptr) << "the button leaves the notice up";
    harness.pressKey(EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(notice(), nullptr);

    // Shared again: a second file beside the first, which stays as it was.
    const auto firstSize = std::filesystem::file_size(folder / "Blink.kcards");
    harness.touchBegan(Vec2(x, 384));
    harness.advance(2.4f);
    harness.touchEnded(Vec2(x, 384));
    harness.step(1);
    harness.tap(kShareButton);
    // The name is taken, so the new file gets a " (2)" suffix.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Blink (2).kcards"));
    EXPECT_EQ(std::filesystem::file_size(folder / "Blink.kcards"), firstSize);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(),
              "Saved as a file to open on another computer:\nBlink (2).kcards");
}

} // namespace
