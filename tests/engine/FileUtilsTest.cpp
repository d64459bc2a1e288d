/*
 * Exercises the FileUtils singleton's property-list writers and readers through files in a
 * per-test temporary folder. Tests check that values round-trip, including XML escaping, reals,
 * empty containers and binary lists written by libplist. Damaged, foreign or wrongly rooted files
 * must read as empty, and failed writes must leave old files and no leftovers. Further tests cover
 * directory helpers, search-path lookup, the writable path and the capped list reader. Search
 * paths and the writable path are singleton state shared by every test, so tests that change them
 * restore them before returning.
 */
#include "engine/FileUtils.h"

#include "engine/PlistXml.h"
#include "support/FakePlatform.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <plist/plist.h>

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

class FileUtilsTest : public ::testing::Test {
  protected:
    // Binary mode keeps the bytes exact, and the temporary stream is flushed and closed at the end
    // of this statement.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    }
    // full("") yields the folder with a trailing separator, because appending an empty path adds
    // one.
    std::string full(const std::string& name) const { return (dir.path() / name).string(); }
    // Reads back through FileUtils itself, so tests see the bytes as the engine would.
    std::string read(const std::string& name) const { return files->getStringFromFile(full(name)); }

    testing_support::TempDir dir;
    FileUtils* files = FileUtils::getInstance();
};

// Covers text that needs escaping, positive and negative integers, a bool, a real, dictionaries
// nested in an array and an empty array. "1.5" is a string, so its type must survive the round
// trip.
ValueMap sampleProgram() {
    ValueVector cards;
    for (int i = 0; i < 3; ++i)
        cards.push_back(Value(ValueMap{{"tab", Value(i)}, {"index", Value(i * 2)}, {"value", Value("1.5")}}));
    return ValueMap{
        {"title", Value("<ロボ&カー> \"quoted\" 'single'")},
        {"id", Value(7)},
        {"negative", Value(-3)},
        {"flag", Value(true)},
        {"ratio", Value(0.5)},
        {"cards", Value(cards)},
        {"empty", Value(ValueVector{})},
    };
}

} // namespace

TEST_F(FileUtilsTest, PropertyListRoundTripKeepsNestedValues) {
    const ValueMap program = sampleProgram();
    ASSERT_TRUE(files->writeValueMapToFile(program, full("p.plist")));
    EXPECT_EQ(files->getValueMapFromFile(full("p.plist")), program);

    const std::string xml = read("p.plist");
    // Checks that the XML carries the standard DOCTYPE and escapes <, & and > in text; the quotes
    // are not checked.
    EXPECT_NE(xml.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""), std::string::npos);
    EXPECT_NE(xml.find("&lt;ロボ&amp;カー&gt;"), std::string::npos);
    EXPECT_NE(xml.find("<integer>7</integer>"), std::string::npos);
    EXPECT_NE(xml.find("<integer>-3</integer>"), std::string::npos);

    // The third item is the whole map, so the vector writer must nest a dictionary inside a list.
    const ValueVector list{Value(1), Value("two"), Value(program)};
    ASSERT_TRUE(files->writeValueVectorToFile(list, full("v.plist")));
    EXPECT_EQ(files->getValueVectorFromFile(full("v.plist")), list);
}

// Output must be byte-stable: two writes of equal maps give identical files.
TEST_F(FileUtilsTest, WritingTheSameMapTwiceGivesTheSameBytes) {
    ASSERT_TRUE(files->writeValueMapToFile(sampleProgram(), full("a.plist")));
    const std::string first = read("a.plist");
    ASSERT_TRUE(files->writeValueMapToFile(sampleProgram(), full("a.plist")));
    EXPECT_EQ(read("a.plist"), first);
}

TEST_F(FileUtilsTest, DamagedOrForeignFilesReadAsEmpty) {
    ASSERT_TRUE(files->writeValueMapToFile(sampleProgram(), full("good.plist")));
    const std::string xml = read("good.plist");
    const std::string binaryHeader = "bplist00";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case is written to its own file and must read as empty from both readers, never as a
    // partial value.
    const Case cases[] = {
        {"truncated", xml.substr(0, xml.size() / 2)},
        {"empty", ""},
        {"text", "hello, world\n"},
        {"binary-garbage", binaryHeader + std::string(40, '\xff')},
        {"zeros", std::string(64, '\0')},
        {"unclosed", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><array><dict>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.bytes);
        EXPECT_TRUE(files->getValueMapFromFile(full(c.name)).empty());
        EXPECT_TRUE(files->getValueVectorFromFile(full(c.name)).empty());
    }
    EXPECT_TRUE(files->getValueMapFromFile(full("missing.plist")).empty());
    // dir.str() names a folder, which must read as empty rather than fail some other way.
    EXPECT_TRUE(files->getValueMapFromFile(dir.str()).empty()); // a folder
}

// A root of the wrong kind is not converted: an array read as a map, or a dict read as a list,
// gives empty.
TEST_F(FileUtilsTest, WrongRootTypeReadsAsEmpty) {
    ASSERT_TRUE(files->writeValueVectorToFile({Value(1)}, full("array.plist")));
    EXPECT_TRUE(files->getValueMapFromFile(full("array.plist")).empty());
    ASSERT_TRUE(files->writeValueMapToFile({{"a", Value(1)}}, full("dict.plist")));
    EXPECT_TRUE(files->getValueVectorFromFile(full("dict.plist")).empty());
}

// Builds a binary list with libplist, so an unsigned integer must read back as an int and UTF-8
// text must be kept.
TEST_F(FileUtilsTest, ReadsBinaryPropertyLists) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "id", plist_new_uint(3));
    plist_dict_set_item(dict, "title", plist_new_string("ロボ"));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bin, &length);
    plist_free(dict);
    ASSERT_NE(bin, nullptr);
    // The libplist buffer is copied into the string before it is freed.
    write("bin.plist", std::string(bin, length));
    plist_to_bin_free(bin);

    const ValueMap map = files->getValueMapFromFile(full("bin.plist"));
    // The count guards keep a missing key from throwing in at(); it fails the comparison instead.
    EXPECT_EQ(map.count("id") ? map.at("id").asInt() : -1, 3);
    EXPECT_EQ(map.count("title") ? map.at("title").asString() : "", "ロボ");
}

TEST_F(FileUtilsTest, FailedWriteLeavesTheOldFileAndNoLeftovers) {
    ASSERT_TRUE(files->writeStringToFile("old", full("keep.txt")));
    // A folder where the file should go: the rename cannot replace it, whatever our privileges.
    std::filesystem::create_directory(dir.path() / "blocked");
    // The write must fail and must not replace the folder.
    EXPECT_FALSE(files->writeValueMapToFile(sampleProgram(), full("blocked")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "blocked"));
    // A missing folder: the temporary file cannot be made.
    EXPECT_FALSE(files->writeStringToFile("new", full("nowhere/keep.txt")));
    // Neither failed write touched keep.txt.
    EXPECT_EQ(read("keep.txt"), "old");

    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Only keep.txt and the blocked folder may remain; any third entry is a stray temporary file.
    EXPECT_EQ(entries, 2u) << "temporary files were left behind";
}

TEST_F(FileUtilsTest, DirectoriesAndRemoval) {
    const std::string nested = full("a/b/c");
    EXPECT_FALSE(files->isDirectoryExist(nested));
    // createDirectory makes the missing parents and returns true again when the folder already
    // exists.
    EXPECT_TRUE(files->createDirectory(nested));
    EXPECT_TRUE(files->createDirectory(nested));
    EXPECT_TRUE(files->isDirectoryExist(nested));
    ASSERT_TRUE(files->writeStringToFile("x", nested + "/f.txt"));
    EXPECT_TRUE(files->isFileExist(nested + "/f.txt"));
    EXPECT_TRUE(files->removeFile(nested + "/f.txt"));
    EXPECT_FALSE(files->isFileExist(nested + "/f.txt"));
    // Removing a file that is already gone returns false.
    EXPECT_FALSE(files->removeFile(nested + "/f.txt"));
    EXPECT_FALSE(files->removeFile(nested)); // never a folder
}

TEST_F(FileUtilsTest, ResourcesResolveThroughSearchPathsInOrder) {
    // Search paths belong to the singleton, so they are saved here and restored at the end.
    const auto saved = files->getSearchPaths();
    std::filesystem::create_directories(dir.path() / "first/res");
    std::filesystem::create_directories(dir.path() / "second/res");
    write("first/res/a.txt", "first");
    write("second/res/a.txt", "second");
    write("second/res/b.txt", "only second");
    files->setSearchPaths({full("first"), full("second")});
    // a.txt exists under both paths, and the first path wins.
    EXPECT_EQ(files->getStringFromFile("res/a.txt"), "first");
    EXPECT_EQ(files->getStringFromFile("res/b.txt"), "only second");
    // A name found under no search path resolves to an empty path and reads as an empty string.
    EXPECT_EQ(files->fullPathForFilename("res/c.txt"), "");
    EXPECT_EQ(files->getStringFromFile("res/c.txt"), "");
    // Only EXPECTs come before this line, so the restore always runs.
    files->setSearchPaths(saved);
}

// A path from the root is taken as it is, not looked up in the search paths, with or without a
// drive before it: Windows calls "/x" relative (to the current drive).
TEST_F(FileUtilsTest, ARootedPathIsTakenAsItIs) {
    const auto saved = files->getSearchPaths();
    write("a.txt", "rooted");
    files->setSearchPaths({full("")});
    const std::filesystem::path file = dir.path() / "a.txt";
    // Dropping root_name removes any drive; on POSIX the result equals `file`.
    const std::filesystem::path rooted = file.root_directory() / file.relative_path();
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path()); // the drive the rooted path is on
    // Returning the input unchanged shows that the search path set above was not prepended.
    EXPECT_EQ(files->fullPathForFilename(rooted.string()), rooted.string());
    EXPECT_EQ(files->getStringFromFile(rooted.string()), "rooted");
    // Restores the working directory before the search paths; only EXPECTs precede, so both
    // restores run.
    std::filesystem::current_path(cwd);
    files->setSearchPaths(saved);
}

// With an empty setting, the path comes from the platform with a "/" added.
TEST_F(FileUtilsTest, WritablePathComesFromThePlatformUnlessSet) {
    testing_support::FakePlatform platform;
    platform.writable = "/tmp/from-platform";
    files->setWritablePath("");
    EXPECT_EQ(files->getWritablePath(), "/tmp/from-platform/");
    files->setWritablePath(dir.path().string());
    // An explicit path without a trailing separator comes back with one (dir.str()).
    EXPECT_EQ(files->getWritablePath(), dir.str());
    files->setWritablePath("");
}

// Tab, line feed and carriage return survive, as does markup including a CDATA terminator. The
// other control bytes, 0x01, 0x1f and 0x7f, each read back as one U+FFFD (EF BF BD).
TEST_F(FileUtilsTest, TextsThatXmlCannotCarryStillReadBack) {
    struct Case {
        const char* name;
        std::string written;
        std::string readBack;
    };
    const Case cases[] = {
        {"carriage return", "a\r\nb", "a\r\nb"},
        {"tab and line feed", "a\tb\nc", "a\tb\nc"},
        {"markup", "]]><![CDATA[ </string>", "]]><![CDATA[ </string>"},
        {"control characters",
         std::string("a\x01"
                     "b\x1f"
                     "c\x7f",
                     6),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is also written as a key, with "k" standing in when it is empty, so the writer
        // must accept odd keys. Only the title value is checked.
        const ValueMap map{{"title", Value(c.written)}, {c.written.empty() ? "k" : c.written, Value(1)}};
        ASSERT_TRUE(files->writeValueMapToFile(map, full("t.plist")));
        const ValueMap back = files->getValueMapFromFile(full("t.plist"));
        ASSERT_EQ(back.count("title"), 1u);
        EXPECT_EQ(back.at("title").asString(), c.readBack);
    }
}

TEST_F(FileUtilsTest, RealsAndEmptyContainersReadBack) {
    // 3.0 must stay a real rather than become an integer, and 1e-300 needs full precision. The
    // empty list and empty map must keep their kinds.
    const ValueMap map{{"half", Value(0.5)},       {"whole", Value(3.0)},
                       {"tiny", Value(1e-300)},    {"list", Value(ValueVector{})},
                       {"map", Value(ValueMap{})}, {"flags", Value(ValueVector{Value(true), Value(false)})}};
    ASSERT_TRUE(files->writeValueMapToFile(map, full("r.plist")));
    EXPECT_EQ(files->getValueMapFromFile(full("r.plist")), map);
}

// A list of 40,000 items was parsed whole to be cut to a few hundred afterwards. Read up to a
// number of items, an XML list is cut before it is parsed; every way gives the first items as the
// whole reading would, and the number left out.
TEST_F(FileUtilsTest, AListReadUpToANumberOfItemsGivesTheFirstOnesAndCountsTheRest) {
    // Each item holds an escaped string and an array nested with an empty array, so any cut must
    // respect nesting.
    const auto items = [](int n) {
        ValueVector list;
        for (int i = 0; i < n; ++i)
            list.emplace_back(ValueMap{{"index", Value(i)},
                                       {"value", Value("<" + std::to_string(i) + ">")},
                                       {"links", Value(ValueVector{Value(i), Value(ValueVector{})})}});
        return list;
    };
    // The top-level items are a dict, a CDATA string, an empty string, an empty dict and an array:
    // five in all. The comment and the CDATA each hide a "<dict>" that must not count, so keeping
    // 2 leaves out 3.
    const std::string comments =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<array>\n"
        "<!-- <dict> "
        "--><dict><key>index</key><integer>0</integer></dict>\n<string><![CDATA[<dict>]]></string>"
        "<string/><dict/><array><integer>2</integer></array>\n</array>\n</plist>\n";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> write;
        std::size_t keep;
        std::size_t expectKept;
        std::size_t expectLeftOut;
    };
    // Returns a writer that holds n by value and `items` and `files` by reference; both outlive
    // the loop.
    const auto xml = [&](int n) {
        return [&, n](const std::string& path) { files->writeValueVectorToFile(items(n), path); };
    };
    // Converts the same items to XML, then to binary through libplist, so the capped reader also
    // sees a binary list.
    const auto binary = [&](int n) {
        return [&, n](const std::string& path) {
            plist_t root = nullptr;
            const std::string text = engine::toPlistXml(Value(items(n)));
            plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
            char* bytes = nullptr;
            uint32_t length = 0;
            plist_to_bin(root, &bytes, &length);
            std::ofstream(path, std::ios::binary) << std::string(bytes, length);
            plist_to_bin_free(bytes);
            plist_free(root);
        };
    };
    // For example, 1000 items capped at 40 keep 40 and leave out 960; a cap of 0 on 5 items keeps
    // none and leaves out 5.
    const std::vector<Case> cases = {
        {"XML, more than kept", xml(1000), 40, 40, 960},
        {"XML, as many as kept", xml(40), 40, 40, 0},
        {"XML, fewer", xml(3), 40, 3, 0},
        {"XML, none kept", xml(5), 0, 0, 5},
        {"binary, more than kept", binary(1000), 40, 40, 960},
        {"comments, CDATA and empty items",
         [&](const std::string& path) { std::ofstream(path, std::ios::binary) << comments; }, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = full("list.plist");
        c.write(path);
        const ValueVector whole = files->getValueVectorFromFile(path);
        // Starts at a sentinel, so a call that never writes leftOut fails the check below.
        std::size_t leftOut = 12345;
        const ValueVector first = files->getValueVectorFromFileUpTo(path, c.keep, &leftOut);
        EXPECT_EQ(first.size(), c.expectKept);
        EXPECT_EQ(leftOut, c.expectLeftOut);
        // The capped result must match the first items of the full read, item for item.
        EXPECT_TRUE(first ==
                    ValueVector(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.expectKept)));
    }

    // Not a list: nothing, and nothing left out.
    files->writeValueMapToFile(ValueMap{{"datas", Value(items(50))}}, full("map.plist"));
    // Starts at 1, so the non-list case must actively write 0.
    std::size_t leftOut = 1;
    EXPECT_TRUE(files->getValueVectorFromFileUpTo(full("map.plist"), 10, &leftOut).empty());
    EXPECT_EQ(leftOut, 0u);
}
