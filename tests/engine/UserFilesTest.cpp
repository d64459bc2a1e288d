// Files the user hands the app (opened, dropped) and files it hands back (shared, printed): bytes
// in property lists, reading without following links, writing without replacing, the documents
// folder.
#include "engine/FileUtils.h"
#include "engine/PlistXml.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::FileUtils;
using engine::NewFileWrite;
using engine::UserFileRead;
using engine::Value;
using engine::ValueMap;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Copies the string's chars into a byte vector, the input type that getValueMapFromData takes.
std::vector<std::uint8_t> asBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Reads the whole file in binary; a file that can't be opened yields an empty string.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UserFiles, BytesGoIntoAPropertyListAsDataAndComeBackTheSame) {
    // The explicit length keeps the embedded control bytes. The appended bytes from i * 7 include
    // a zero at i = 0, so the data can't be handled as a C string.
    std::string picture("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 300; ++i)
        picture += static_cast<char>(i * 7);
    const ValueMap map{
        {"picture", Value::data(picture)}, {"none", Value::data("")}, {"title", Value("ロボ")}};
    const std::string xml = engine::toPlistXml(Value(map));
    // The bytes must be written as a <data> element rather than as a string.
    EXPECT_NE(xml.find("<data>"), std::string::npos);
    const ValueMap back = FileUtils::getInstance()->getValueMapFromData(asBytes(xml));
    EXPECT_EQ(back, map);
    EXPECT_EQ(back.at("picture").asData(), picture);
    // Bytes are no text, and text no bytes.
    EXPECT_EQ(back.at("picture").asString(), "");
    EXPECT_EQ(back.at("title").asData(), "");
}

TEST(UserFiles, OnlyAPlainFileWithinTheSizeIsRead) {
    TempDir dir;
    const fs::path plain = dir.path() / "Blink.kcards";
    // Ten bytes, exactly the size that the first case allows.
    std::ofstream(plain) << "0123456789";
    fs::create_symlink(plain, dir.path() / "link.kcards");
    fs::create_directory(dir.path() / "folder.kcards");
    const struct {
        const char* name;
        std::uintmax_t maxSize;
        UserFileRead expected;
        std::size_t bytes;
    } cases[] = {
        {"Blink.kcards", 10, UserFileRead::read, 10},
        {"Blink.kcards", 9, UserFileRead::tooLarge, 0},
        {"missing.kcards", 10, UserFileRead::missing, 0},
        {"link.kcards", 10, UserFileRead::notPlainFile, 0},
        {"folder.kcards", 10, UserFileRead::notPlainFile, 0},
    };
    for (const auto& c : cases) {
        // data starts with three bytes, so every refusal must leave it empty rather than leave
        // stale content behind.
        std::vector<std::uint8_t> data{1, 2, 3};
        EXPECT_EQ(FileUtils::getInstance()->readUserFile((dir.path() / c.name).string(), c.maxSize, data),
                  c.expected)
            << c.name;
        EXPECT_EQ(data.size(), c.bytes) << c.name;
    }
}

TEST(UserFiles, ANewFileNeverReplacesWhatHasItsName) {
    TempDir dir;
    FileUtils* files = FileUtils::getInstance();
    const fs::path target = dir.path() / "Blink.kcards";
    EXPECT_EQ(files->writeNewFile("first", target.string()), NewFileWrite::written);
    // The second write is refused and the first content stays.
    EXPECT_EQ(files->writeNewFile("second", target.string()), NewFileWrite::exists);
    EXPECT_EQ(contentOf(target), "first");
    // A link to nowhere and a folder hold their names too.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.kcards");
    // The dangling link counts as taken, and writing must not follow it to create its target.
    EXPECT_EQ(files->writeNewFile("x", (dir.path() / "dangling.kcards").string()), NewFileWrite::exists);
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    fs::create_directory(dir.path() / "folder.kcards");
    EXPECT_EQ(files->writeNewFile("x", (dir.path() / "folder.kcards").string()), NewFileWrite::exists);
    // A missing parent folder is a failure, not an existing name.
    EXPECT_EQ(files->writeNewFile("x", (dir.path() / "no-folder" / "a.kcards").string()),
              NewFileWrite::failed);
    // Nothing but the files written is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    // Three entries remain: the written file, the dangling link and the folder, so no temporary
    // files are left behind.
    EXPECT_EQ(entries, 3u);
}

TEST(UserFiles, TheDocumentsFolderIsTheOneTheUserDirectoriesName) {
    TempDir home;
    // HOME points at a fresh folder, and XDG_CONFIG_HOME is cleared so the lookup falls back to
    // HOME/.config.
    const ScopedEnv homeVariable("HOME", home.path().c_str());
    const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    FileUtils* files = FileUtils::getInstance();
    // Without user-dirs.dirs: Documents in the home folder.
    EXPECT_EQ(files->getDocumentsPath(), home.str() + "Documents/");

    fs::create_directories(home.path() / ".config");
    // The file mixes a comment, another key and a $HOME-relative value; only XDG_DOCUMENTS_DIR is
    // used, with $HOME expanded.
    std::ofstream(home.path() / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n";
    // A trailing slash is added to the configured folder.
    EXPECT_EQ(files->getDocumentsPath(), home.str() + "ドキュメント/");

    TempDir elsewhere;
    // XDG_CONFIG_HOME, once set, is read instead of HOME/.config.
    const ScopedEnv otherConfig("XDG_CONFIG_HOME", elsewhere.path().c_str());
    std::ofstream(elsewhere.path() / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/class 3b/\"\n";
    // An absolute value is kept as written, spaces included, and is not joined to HOME.
    EXPECT_EQ(files->getDocumentsPath(), "/srv/class 3b/");

    // FileUtils is one shared instance, so the explicit override is set back to an empty path
    // before the test ends.
    files->setDocumentsPath(elsewhere.str());
    EXPECT_EQ(files->getDocumentsPath(), elsewhere.str());
    files->setDocumentsPath("");
}

} // namespace
