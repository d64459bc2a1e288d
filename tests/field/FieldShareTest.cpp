// The editor's Share and Print buttons on the settings bar: the program as a shared file and as a
// printed sheet in the documents folder, and a notice that says where and opens the folder.
#include "FieldFixture.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NodeGeometry.h"
#include "field/ShareButtons.h"
#include "save/SharedProgramFile.h"
#include "share/ShareActions.h"
#include "share/ShareNotice.h"
#include "support/ScopedEnv.h"

#include <array>
#include <cstdio>
#include <fstream>

using namespace engine;
using namespace field_test;

namespace {

// Runs a shell command and returns everything it printed; the exit status is ignored, and a failed
// popen gives an empty string, so a missing tool shows up as failed find checks rather than an
// error here.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// Points the documents folder into this test's temporary directory and swaps the folder opener for
// one that records each URL and reports success, so tapping Open starts nothing outside the test.
class FieldShareTest : public FieldFixture {
  protected:
    FieldShareTest() {
        FileUtils::getInstance()->setDocumentsPath((temp.path() / "Documents").string());
        ShareNotice::setFolderOpener([this](const std::string& url) {
            openedFolders.push_back(url);
            return true;
        });
    }
    // Both are reset because the opener's lambda captures this fixture and would dangle in later
    // tests.
    ~FieldShareTest() override {
        ShareNotice::setFolderOpener(nullptr);
        FileUtils::getInstance()->setDocumentsPath("");
    }

    // Lays the card at the snapped spot for that row at full opacity, joins it to its neighbours,
    // checks it landed on the row, then saves the field so the saved data that Share and Print
    // read includes it; a failed ASSERT returns from this helper only.
    void layOnRow(int index, int tab, int row) {
        const program::Point at = field->program->snappedPosition(program::CardKind{tab, index}, row);
        CardSprite* card = field->fieldView->placeCard(index, tab, Vec2(at.x, at.y), 255);
        ASSERT_NE(card, nullptr);
        field->fieldView->connectWhereItLies(card);
        ASSERT_EQ(cardOn(row), card);
        field->saveField();
    }

    void openBar() {
        field->settings->showSettingsBar();
        harness.advance(0.3f);
    }

    // Linear scan of the field's direct children for the first ShareNotice; null when none is
    // showing.
    ShareNotice* notice() const {
        for (Node* child : field->getChildren())
            if (auto* found = dynamic_cast<ShareNotice*>(child)) return found;
        return nullptr;
    }

    // The subfolder of the temporary Documents folder where both Share and Print write.
    std::filesystem::path folder() const { return temp.path() / "Documents" / "Kestrel Cards"; }

    std::vector<std::string> openedFolders;
};

TEST_F(FieldShareTest, ShareWritesTheProgramAsAFileBesideAnyOlderOne) {
    open();
    layOnRow(kLed1, kBasic, 0);
    layOnRow(kLed0, kBasic, 1);
    field->currentData->title = "Blink";
    ASSERT_NE(field->shareButtons->shareButton, nullptr);
    EXPECT_FALSE(worldRect(field->shareButtons->shareButton).intersectsRect(Rect(0, 0, 1024, 768)))
        << "hidden with the settings bar";
    openBar();
    const Rect share = worldRect(field->shareButtons->shareButton);
    EXPECT_TRUE(
        Rect(0, 0, 1024, 768).containsPoint(share.origin) &&
        Rect(0, 0, 1024, 768).containsPoint(share.origin + Vec2(share.size.width, share.size.height)));

    // The same title shared twice: the second file gets " (2)" instead of replacing the first.
    for (const char* name : {"Blink.kcards", "Blink (2).kcards"}) {
        SCOPED_TRACE(name);
        harness.tap(world(field->shareButtons->shareButton));
        harness.step(3);
        const SharedProgramFile::ReadResult read = SharedProgramFile::readFile((folder() / name).string());
        ASSERT_EQ(read.refusal, SharedProgramFile::Refusal::none);
        EXPECT_EQ(read.program.title, "Blink");
        // The shared cards must equal the field's saved file read back, an empty vector if no
        // program is open.
        EXPECT_EQ(read.program.cards, field->currentData ? FileUtils::getInstance()->getValueVectorFromFile(
                                                               saved(field->currentData->path).string())
                                                         : ValueVector());
        EXPECT_FALSE(read.program.picture.empty()) << "the picture goes with it";
        ASSERT_NE(notice(), nullptr);
        EXPECT_EQ(notice()->messageLabel->getString(),
                  std::string("Saved as a file to open on another computer:\n") + name);
        EXPECT_EQ(notice()->folderLabel->getString(), folder().string());
        ASSERT_NE(notice()->openButton, nullptr);
        // A point 8 units in from the button's lower-left corner lands inside it; the tap at (20,
        // 20) that follows lies outside the notice and closes it.
        harness.tap(worldRect(notice()->openButton).origin + Vec2(8, 8));
        harness.tap(Vec2(20, 20));
        EXPECT_EQ(notice(), nullptr);
    }
    // One recorded URL per loop pass; the folder URL has its space percent-encoded and ends with a
    // slash.
    EXPECT_EQ(openedFolders.size(), 2u);
    EXPECT_EQ(openedFolders.front(),
              "file://" + (temp.path() / "Documents").generic_string() + "/Kestrel%20Cards/");
}

TEST_F(FieldShareTest, PrintWritesASheetOfTheProgramForTheChosenTarget) {
    // LC_ALL is unset so that LC_PAPER decides the paper size; a British locale should give A4.
    const testing_support::ScopedEnv all("LC_ALL", nullptr);
    const testing_support::ScopedEnv paper("LC_PAPER", "en_GB.UTF-8");
    open();
    layOnRow(kLed1, kBasic, 0);
    layOnRow(kLed0, kBasic, 1);
    field->currentData->title = "ひかる";
    openBar();
    harness.tap(world(field->shareButtons->printButton));
    harness.step(2);

    const std::filesystem::path pdf = folder() / "ひかる.pdf";
    ASSERT_TRUE(std::filesystem::is_regular_file(pdf));
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(), "Made a page to print:\nひかる.pdf");
    ASSERT_NE(notice()->openButton, nullptr) << "the same folder, the same button";
    // The path is single-quoted for the shell, and the checks match the aligned "Pages:" line of
    // pdfinfo's output exactly.
    const std::string info = run("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string text = run("pdftotext -enc UTF-8 -layout '" + pdf.string() + "' -");
    EXPECT_NE(text.find("ひかる"), std::string::npos) << text;
    EXPECT_NE(text.find("10 LED 1"), std::string::npos) << text;
    EXPECT_NE(text.find("20 LED 0"), std::string::npos) << text;

    // Printed again: a second sheet beside the first.
    harness.tap(Vec2(20, 20));
    harness.tap(world(field->shareButtons->printButton));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() / "ひかる (2).pdf"));
}

// A program shared, taken in on another computer and opened after a restart is the same program:
// the same text for both boards.
TEST_F(FieldShareTest, AProgramSharedAndTakenInIsTheSameProgramForBothBoards) {
    open();
    layOnRow(kLed1, kBasic, 0);
    layOnRow(kWaitAny, kFull, 1);
    // The value change is not saved by layOnRow, so the field is saved again before more cards go
    // down.
    setValue(cardOn(1), "3");
    field->saveField();
    layOnRow(kLed0, kBasic, 2);
    field->currentData->title = "Blink";
    DeviceManager* devices = DeviceManager::getInstance();
    std::vector<std::string> texts;
    // Records the program text for targets 0 and 1 so the imported copy can be compared against
    // both.
    for (const int target : {0, 1}) {
        devices->target = target;
        texts.push_back(program());
    }
    devices->target = 0;
    ASSERT_NE(texts[0].find("LED 1"), std::string::npos) << texts[0];
    ASSERT_NE(texts[1].find("led(1)"), std::string::npos) << texts[1];
    openBar();
    harness.tap(world(field->shareButtons->shareButton));
    harness.step(3);
    ASSERT_TRUE(std::filesystem::is_regular_file(folder() / "Blink.kcards"));

    // Another computer: a fresh folder of saved programs.
    testing_support::TempDir other;
    // Another computer is imitated by dropping the editor, clearing the autorelease pool so it is
    // freed, moving the writable path to an empty folder and discarding the save manager so it
    // reloads from there.
    field = nullptr;
    harness.runScene(Scene::create());
    engine::AutoreleasePool::getInstance()->clear();
    FileUtils::getInstance()->setWritablePath(other.str());
    SaveDataManager::destroyInstance();
    const std::vector<ShareActions::Imported> imported =
        ShareActions::importFiles({(folder() / "Blink.kcards").string()});
    ASSERT_TRUE(ShareActions::anyTaken(imported));
    // Discarded once more so the next getInstance reads the folder again with the imported program
    // in it, at index 0.
    SaveDataManager::destroyInstance();
    SaveData* taken = SaveDataManager::getInstance()->getDataAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->title, "Blink");
    open(taken);
    for (const int target : {0, 1}) {
        devices->target = target;
        EXPECT_EQ(program(), texts[static_cast<std::size_t>(target)]) << "target " << target;
    }
    devices->target = 0;
    // Undoes the move: the editor goes, and the writable path returns to the fixture's own folder
    // before teardown.
    field = nullptr;
    harness.runScene(Scene::create());
    engine::AutoreleasePool::getInstance()->clear();
    SaveDataManager::destroyInstance();
    FileUtils::getInstance()->setWritablePath(temp.str());
}

// No documents folder to write in: the notice says so, and offers no folder to open.
TEST_F(FieldShareTest, AFolderThatCannotBeMadeIsSaid) {
    open();
    layOnRow(kLed1, kBasic, 0);
    // A plain file where the Documents folder belongs makes creating the folder fail.
    std::ofstream((temp.path() / "Documents").string()) << "a file where the folder should be";
    openBar();
    harness.tap(world(field->shareButtons->shareButton));
    harness.step(3);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->messageLabel->getString(), "Can't write in the Documents folder.");
    // A failure notice names no folder, so it offers neither the folder line nor the button to
    // open it.
    EXPECT_EQ(notice()->openButton, nullptr);
    EXPECT_EQ(notice()->folderLabel, nullptr);
}

} // namespace
