// A program handed on as one file: what the file holds, what a reader refuses, how it is taken in
// as a saved program, and where shared files go and what they are called.
#include "SaveFixture.h"
#include "engine/PlistXml.h"
#include "engine/Utf8.h"
#include "save/SaveData.h"
#include "save/ShareFolder.h"
#include "save/SharedProgramFile.h"
#include "support/Fixtures.h"

#include <algorithm>

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Refusal = SharedProgramFile::Refusal;
using testing_support::fixtureBytes;

namespace {

// A thumbnail's first bytes: the header that says 570 by 570, and a little more.
std::string smallPng() {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\x3a\0\0\x02\x3a\x08\x06\0\0\0", 29);
    return png + std::string(64, '\x11');
}

// The program every test starts from has a multibyte title, three cards, target 1 and PNG bytes,
// so a round trip must keep both UTF-8 text and binary data intact.
SharedProgram sampleProgram() {
    SharedProgram program;
    program.title = "ひかる ライト";
    program.cards = cardsNamed("blink", 3);
    program.target = 1;
    program.picture = smallPng();
    return program;
}

// The reader takes bytes rather than text, so each char is copied into one byte.
std::vector<std::uint8_t> asBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A shared file's dictionary with one entry changed (or removed, for a null value).
std::string sharedWith(const std::string& key, const Value& value) {
    // Each case starts from a file the writer made and the reader accepts, then breaks one key, so
    // any refusal comes from that key alone.
    ValueMap root =
        FileUtils::getInstance()->getValueMapFromData(asBytes(SharedProgramFile::write(sampleProgram())));
    // A null Value removes the key; this is how the cases express a missing entry.
    if (value.isNull()) {
        root.erase(key);
    } else {
        root[key] = value;
    }
    return engine::toPlistXml(Value(root));
}

// The file's "version" said as `version`.
std::string withVersion(std::string bytes, int version) {
    // This edits the text rather than the dictionary, so minimum-version and the other keys stay
    // as written. The pattern is the writer's exact layout, which is checked in
    // AWrittenFileReadsBackAsTheSameProgram.
    const std::string said = "<key>version</key>\n\t<integer>1</integer>";
    bytes.replace(bytes.find(said), said.size(),
                  "<key>version</key>\n\t<integer>" + std::to_string(version) + "</integer>");
    return bytes;
}

class SharedProgramTest : public SaveFixture {
  protected:
    // Shared files are put under elsewhere/, outside savedatas, like a file handed in from
    // outside; the full path is returned for readFile.
    std::string putShared(const std::string& name, const std::string& bytes) {
        put("elsewhere/" + name, bytes);
        return file("elsewhere/" + name).string();
    }
};

TEST_F(SharedProgramTest, AWrittenFileReadsBackAsTheSameProgram) {
    const SharedProgram program = sampleProgram();
    const std::string bytes = SharedProgramFile::write(program);
    // A property list like the saved programs, the picture embedded as data, the versions said.
    EXPECT_NE(bytes.find("<!DOCTYPE plist"), std::string::npos);
    EXPECT_NE(bytes.find("<key>picture</key>"), std::string::npos);
    // Both numbers are 1 here. The version cases below change one of them to decide between
    // reading and refusing.
    EXPECT_NE(bytes.find("<key>version</key>\n\t<integer>1</integer>"), std::string::npos);
    EXPECT_NE(bytes.find("<key>minimum-version</key>\n\t<integer>1</integer>"), std::string::npos);

    const SharedProgramFile::ReadResult read = SharedProgramFile::read(asBytes(bytes));
    ASSERT_EQ(read.refusal, Refusal::none);
    EXPECT_EQ(read.program.title, program.title);
    EXPECT_EQ(read.program.cards, program.cards);
    EXPECT_EQ(read.program.target, 1);
    EXPECT_EQ(read.program.picture, program.picture);
    // Three cards are well under the limit, so none is left out.
    EXPECT_EQ(read.report.cardsLeftOut, 0u);
}

// Anything that is not a whole program of a version this app reads is refused, whole.
TEST_F(SharedProgramTest, DamagedHostileAndNewerFilesAreRefused) {
    // These are inputs that are impractical to build inline: a property list nested 65 deep, and a
    // PNG whose header claims 30000 by 30000.
    const std::string nested = fixtureBytes("damaged/program-nested-65.plist");
    const std::string hugePicture = fixtureBytes("damaged/thumbnail-claims-30000x30000.png");
    // This is the start of another image format, placed as data so that the picture key has the
    // right type but holds no PNG.
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    const struct {
        const char* what;
        std::string bytes;
        Refusal expected;
    } cases[] = {
        {"empty", "", Refusal::damaged},
        {"text", "hello, teacher", Refusal::damaged},
        {"cut in half", SharedProgramFile::write(sampleProgram()).substr(0, 300), Refusal::damaged},
        {"a saved program file, not a shared one", engine::toPlistXml(Value(cardsNamed("x"))),
         Refusal::damaged},
        {"another format", sharedWith("format", Value("Other program")), Refusal::damaged},
        {"no version", sharedWith("version", Value()), Refusal::damaged},
        {"a version in words", sharedWith("version", Value("one")), Refusal::damaged},
        {"a newer version that older apps must not read", sharedWith("minimum-version", Value(2)),
         Refusal::newerVersion},
        {"a newer version without a minimum", withVersion(sharedWith("minimum-version", Value()), 7),
         Refusal::newerVersion},
        {"cards that are no list", sharedWith("cards", Value("cards")), Refusal::damaged},
        {"a card that is no dictionary", sharedWith("cards", Value(ValueVector{Value(3)})), Refusal::damaged},
        {"no title", sharedWith("title", Value()), Refusal::damaged},
        {"a picture as text", sharedWith("picture", Value("png")), Refusal::damaged},
        {"a picture that is no PNG", sharedWith("picture", Value::data(jpeg)), Refusal::damaged},
        {"a picture claiming 30000 by 30000", sharedWith("picture", Value::data(hugePicture)),
         Refusal::damaged},
        {"nested 65 deep", nested, Refusal::damaged},
    };
    // Each case checks both the kind of refusal and that a refused read carries no cards.
    for (const auto& c : cases) {
        const SharedProgramFile::ReadResult read = SharedProgramFile::read(asBytes(c.bytes));
        EXPECT_EQ(read.refusal, c.expected) << c.what;
        EXPECT_TRUE(read.program.cards.empty()) << c.what;
    }
}

TEST_F(SharedProgramTest, ANewerVersionThatOlderAppsMayReadIsRead) {
    // Version 2 added a key this reader does not know, and said that version 1 reads it right.
    const std::string bytes = withVersion(sharedWith("comment", Value("made by version 2")), 2);
    const SharedProgramFile::ReadResult read = SharedProgramFile::read(asBytes(bytes));
    ASSERT_EQ(read.refusal, Refusal::none);
    EXPECT_EQ(read.program.cards, sampleProgram().cards);
}

TEST_F(SharedProgramTest, TheLimitsOfASavedProgramApplyToASharedOne) {
    SharedProgram program = sampleProgram();
    // There are 405 cards against kMaxCards. The checks below expect kMaxCards kept and 5 left
    // out, so kMaxCards is 400.
    program.cards = cardsNamed("many", 405);
    program.cards[0].asValueMap()["value"] = Value("12345678901234567890");
    // The first card's 20 digits are cut to 16 bytes. These 18 bytes are cut to 15, because a
    // sixth three-byte character would not fit whole in 16. Both cuts count in valuesCut, giving
    // 2.
    program.cards[1].asValueMap()["value"] = Value("ああああああ"); // 18 bytes
    program.title = std::string(300, 'T');
    std::string bytes = SharedProgramFile::write(program);
    // A title that is not UTF-8 reads with U+FFFD in place of what is not.
    bytes.replace(bytes.find("TTT"), 3, "\xC3\x28T");
    const SharedProgramFile::ReadResult read = SharedProgramFile::read(asBytes(bytes));
    ASSERT_EQ(read.refusal, Refusal::none);
    EXPECT_EQ(read.program.cards.size(), SaveDataManager::kMaxCards);
    EXPECT_EQ(read.report.cardsLeftOut, 5u);
    EXPECT_EQ(read.report.valuesCut, 2u);
    EXPECT_EQ(read.program.cards[0].asValueMap().at("value").asString(), "1234567890123456");
    EXPECT_EQ(read.program.cards[1].asValueMap().at("value").asString(), "あああああ");
    EXPECT_TRUE(read.program.title.starts_with("\xEF\xBF\xBD("));
    // Counting the bytes that are not continuation bytes counts characters, so the title is cut to
    // kShownTitleLength characters, not bytes.
    const auto characters = std::count_if(read.program.title.begin(), read.program.title.end(),
                                          [](char c) { return !engine::isUtf8Continuation(c); });
    EXPECT_EQ(static_cast<std::size_t>(characters), SaveData::kShownTitleLength);
}

TEST_F(SharedProgramTest, OnlyAPlainFileOfAProgramsSizeIsOpened) {
    // A file the writer made, read from disk, is accepted. The refusals that follow therefore come
    // from the path or the size, not from the content.
    const std::string program = putShared("Blink.kcards", SharedProgramFile::write(sampleProgram()));
    EXPECT_EQ(SharedProgramFile::readFile(program).refusal, Refusal::none);
    // The link points at the accepted file, so its refusal comes from it being a link alone.
    fs::create_symlink(program, file("elsewhere/link.kcards"));
    EXPECT_EQ(SharedProgramFile::readFile(file("elsewhere/link.kcards").string()).refusal,
              Refusal::notPlainFile);
    EXPECT_EQ(SharedProgramFile::readFile(file("elsewhere/none.kcards").string()).refusal, Refusal::missing);
    const std::string large = file("elsewhere/large.kcards").string();
    std::ofstream(large).close();
    // resize_file makes the file one byte over kMaxFileSize and fills it with zeros. Such content
    // would be damaged, so getting tooLarge shows that the size is judged first.
    fs::resize_file(large, SharedProgramFile::kMaxFileSize + 1);
    EXPECT_EQ(SharedProgramFile::readFile(large).refusal, Refusal::tooLarge);
}

TEST_F(SharedProgramTest, AnImportedProgramIsANewSavedProgramFirstInTheList) {
    const engine::RefPtr<SaveData> older = newProgram("older");
    older->title = "ひかる ライト";
    // The list is written so that restart() later sees the older program as well.
    ASSERT_TRUE(manager()->writeList());
    const SharedProgram program = sampleProgram();

    // The imported title equals the older one's, so it gets " (2)". The new record goes to index 0
    // with its own identifier.
    SaveData* imported = manager()->importProgram(program.title, program.cards, program.picture);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(manager()->getDataAt(0), imported);
    EXPECT_EQ(imported->title, "ひかる ライト (2)");
    EXPECT_NE(imported->identifier, older->identifier);
    EXPECT_EQ(manager()->loadProgram(imported), program.cards);
    // The picture bytes land unchanged at the record's imagepath.
    EXPECT_EQ(bytes(imported->imagepath), program.picture);

    // Across a restart: listed first, with its title, cards and picture.
    const int identifier = imported->identifier;
    // After the restart, a count of 2 and the first position show that both the list entry and its
    // order were written to disk.
    SaveDataManager* again = restart();
    ASSERT_EQ(again->getDataCount(), 2);
    SaveData* first = again->getDataAt(0);
    EXPECT_EQ(first->identifier, identifier);
    EXPECT_EQ(first->title, "ひかる ライト (2)");
    EXPECT_EQ(again->loadProgram(first), program.cards);

    // Without a picture, no thumbnail file: the browser shows its placeholder.
    SaveData* bare = again->importProgram("bare", cardsNamed("bare"), "");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(fs::exists(file(bare->imagepath)));
}

TEST_F(SharedProgramTest, AnImportThatCannotBeWrittenChangesNothing) {
    newProgram("kept");
    const std::string listBefore = bytes("savedatas/list.plist");
    // The list cannot be written: a folder has its name.
    fs::remove(file("savedatas/list.plist"));
    fs::create_directories(file("savedatas/list.plist"));
    EXPECT_EQ(manager()->importProgram("x", cardsNamed("x"), smallPng()), nullptr);
    // On failure the import returns null, and the manager still holds only the kept program.
    EXPECT_EQ(manager()->getDataCount(), 1);
    fs::remove(file("savedatas/list.plist"));
    // The list is restored byte for byte before counting. Two .plist files, the kept program's and
    // the list, mean the failed import left no program file of its own.
    std::ofstream(file("savedatas/list.plist"), std::ios::binary) << listBefore;
    std::size_t plists = 0;
    for (const auto& entry : fs::directory_iterator(file("savedatas")))
        if (entry.path().extension() == ".plist") ++plists;
    EXPECT_EQ(plists, 2u) << "the kept program and the list, nothing of the import";
}

TEST_F(SharedProgramTest, FileNamesAreSafeOnEverySystem) {
    const struct {
        std::string title;
        std::string name;
    } cases[] = {
        {"Blink", "Blink"},
        {"ひかる ライト", "ひかる ライト"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\nnewline", "tab_here_newline"},
        {".hidden", "hidden"},
        {"trailing dots...  ", "trailing dots"},
        {"", "Kestrel Cards"},
        {"...", "Kestrel Cards"},
        {"CON", "CON_"},
        {"lpt1", "lpt1_"},
        {"bad\xC3(utf8", "bad\xEF\xBF\xBD(utf8"},
    };
    // Separators and characters reserved on some systems become '_'. Leading dots and trailing
    // dots and spaces are dropped, and a name left empty falls back to the folder's name. Reserved
    // device names get a trailing '_' in any case, and invalid UTF-8 becomes U+FFFD.
    for (const auto& c : cases)
        EXPECT_EQ(ShareFolder::safeFileName(c.title), c.name) << c.title;

    // A title of 200 characters is cut between whole characters.
    std::string japanese;
    for (int i = 0; i < 200; ++i)
        japanese += "あ";
    // Each あ is three UTF-8 bytes, so 200 of them make 600 bytes. The cut must stay within
    // kMaxBaseBytes without splitting a character.
    const std::string cut = ShareFolder::safeFileName(japanese);
    EXPECT_LE(cut.size(), ShareFolder::kMaxBaseBytes);
    EXPECT_EQ(cut, std::string(engine::utf8Prefix(japanese, ShareFolder::kMaxBaseBytes / 3)));
    // With one-byte characters, the cut uses all of kMaxBaseBytes.
    EXPECT_EQ(ShareFolder::safeFileName(std::string(200, 'x')).size(), ShareFolder::kMaxBaseBytes);
}

TEST_F(SharedProgramTest, ASecondShareOfATitleGetsANumber) {
    // The documents path is pointed into the test's own folder, and shared files go into a
    // subfolder under it.
    FileUtils::getInstance()->setDocumentsPath(file("Documents").string());
    const std::string folder = file("Documents/Kestrel Cards/").string();
    EXPECT_EQ(ShareFolder::path(), folder);
    std::vector<std::string> written;
    for (int i = 0; i < 3; ++i) {
        // The same title is written three times. The first takes the plain name and later ones
        // take " (2)" and " (3)", while earlier files keep their content, as the byte checks show.
        const ShareFolder::Written result = ShareFolder::write("Blink", ".kcards", "v" + std::to_string(i));
        ASSERT_EQ(result.outcome, ShareFolder::Outcome::written);
        written.push_back(result.fullPath);
    }
    EXPECT_EQ(written, (std::vector<std::string>{folder + "Blink.kcards", folder + "Blink (2).kcards",
                                                 folder + "Blink (3).kcards"}));
    EXPECT_EQ(bytes("Documents/Kestrel Cards/Blink.kcards"), "v0");
    EXPECT_EQ(bytes("Documents/Kestrel Cards/Blink (3).kcards"), "v2");

    // Bounded: when every number is taken, nothing is written.
    for (int n = 4; n <= ShareFolder::kMaxNumber; ++n)
        put("Documents/Kestrel Cards/Full (" + std::to_string(n) + ").kcards", "");
    put("Documents/Kestrel Cards/Full.kcards", "");
    put("Documents/Kestrel Cards/Full (2).kcards", "");
    put("Documents/Kestrel Cards/Full (3).kcards", "");
    EXPECT_EQ(ShareFolder::write("Full", ".kcards", "x").outcome, ShareFolder::Outcome::noFreeName);

    // A documents folder that cannot be made.
    put("NotAFolder", "file");
    // Here the documents path names a regular file, so no share folder can be made under it and
    // write reports noFolder.
    FileUtils::getInstance()->setDocumentsPath(file("NotAFolder").string());
    EXPECT_EQ(ShareFolder::write("Blink", ".kcards", "x").outcome, ShareFolder::Outcome::noFolder);
    FileUtils::getInstance()->setDocumentsPath("");
}

TEST_F(SharedProgramTest, TheFolderOpensByAFileAddress) {
    // A space becomes %20.
    EXPECT_EQ(ShareFolder::fileUrl("/home/ken/Documents/Kestrel Cards/"),
              "file:///home/ken/Documents/Kestrel%20Cards/");
    // Non-ASCII characters are percent-encoded byte by byte, and '#' becomes %23 so that it is not
    // read as a fragment.
    EXPECT_EQ(ShareFolder::fileUrl("/home/けん/#1"), "file:///home/%E3%81%91%E3%82%93/%231");
    // In a drive path, backslashes become slashes and the drive letter follows the three slashes.
    EXPECT_EQ(ShareFolder::fileUrl("C:\\Users\\Ken\\Documents\\Kestrel Cards/"),
              "file:///C:/Users/Ken/Documents/Kestrel%20Cards/");
}

TEST_F(SharedProgramTest, ASavedProgramIsSharedWithItsTitleCardsAndPicture) {
    const engine::RefPtr<SaveData> record = newProgram("shared");
    record->title = "Blink";
    // The thumbnail is put at the record's own imagepath so that fromRecord has a picture to take.
    put(record->imagepath, smallPng());
    SharedProgram shared;
    // The shared copy gets the record's title, the cards that loadProgram gives, and the picture
    // bytes exactly as put.
    ASSERT_TRUE(SharedProgramFile::fromRecord(record, 0, shared));
    EXPECT_EQ(shared.title, "Blink");
    EXPECT_EQ(shared.cards, manager()->loadProgram(record));
    EXPECT_EQ(shared.picture, smallPng());
    // A record the list does not hold is no saved program.
    const engine::RefPtr<SaveData> unsaved = SaveData::create();
    // A fresh record that is not in the manager's list gives false.
    EXPECT_FALSE(SharedProgramFile::fromRecord(unsaved, 0, shared));
}

} // namespace
