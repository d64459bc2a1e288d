// Property lists made to hurt the reader: nested past any use, multiplying through shared items,
// or carrying bytes that are not UTF-8. They must read as damaged (empty) or as sound text.
#include "engine/FileUtils.h"
#include "engine/PlistShape.h"
#include "engine/Utf8.h"
#include "support/DeepPlists.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

using testing_support::nestedBinary;
using testing_support::nestedXml;

class HostileFilesTest : public ::testing::Test {
  protected:
    std::string put(const std::string& bytes) {
        const std::string path = temp.str() + "file.plist";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    testing_support::TempDir temp;
    FileUtils* files = FileUtils::getInstance();
};

} // namespace

// Nesting past 64 levels took the parser's stack (a crash at every start); shared items multiplied
// into billions of values. Each reads as damaged, at once.
TEST_F(HostileFilesTest, NestingAndMultiplyingDocumentsReadAsDamaged) {
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
    };
    const std::vector<Case> cases = {
        {"65 levels, XML", [] { return testing_support::fixtureBytes("damaged/list-nested-65.plist"); }},
        {"65 levels, binary", [] { return testing_support::fixtureBytes("damaged/list-nested-65.bplist"); }},
        {"65 levels, program",
         [] { return testing_support::fixtureBytes("damaged/program-nested-65.plist"); }},
        {"200,000 levels, XML", [] { return nestedXml(200'000); }},
        {"100,000 levels, binary", [] { return nestedBinary(100'000); }},
        {"items shared 2^40 times",
         [] { return testing_support::fixtureBytes("damaged/list-shared-references.bplist"); }},
        {"an array holding itself",
         [] { return testing_support::fixtureBytes("damaged/list-reference-cycle.bplist"); }},
        {"a tag hidden in an internal subset",
         [] {
             return "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e "
                    "\"<array>\">]><plist><array/></plist>";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        ASSERT_FALSE(bytes.empty());
        const std::string path = put(bytes);
        EXPECT_TRUE(files->getValueMapFromFile(path).empty());
        EXPECT_TRUE(files->getValueVectorFromFile(path).empty());
    }
}

// Up to the limit, nothing is lost: the string at the bottom reads back.
TEST_F(HostileFilesTest, NestingUpToTheLimitReadsWhole) {
    for (const std::string& bytes : {nestedXml(63), nestedBinary(63)}) {
        ValueVector level = files->getValueVectorFromFile(put(bytes));
        for (int depth = 0; depth < 63; ++depth) {
            ASSERT_EQ(level.size(), 1u) << "at depth " << depth;
            const ValueVector inner = level[0].asValueVector();
            level = inner;
        }
        ASSERT_EQ(level.size(), 1u);
        EXPECT_EQ(level[0].asString(), "deep");
    }
}

// Comments, CDATA and the document type hide no tags from the count, and cost nothing.
TEST(PlistShape, CountsOnlyTheTagsAReaderSees) {
    const auto fits = [](const std::string& text, int maxDepth) {
        return engine::plistFitsLimits(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                       {maxDepth, 1000});
    };
    const std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"x\"><plist><array><!-- </array></array> --><array><string><![CDATA[</array>]]>"
                            "</string></array></array></plist>";
    EXPECT_TRUE(fits(doc, 2));
    EXPECT_FALSE(fits(doc, 1));
    EXPECT_FALSE(fits("<plist><array>", 10));          // never closed
    EXPECT_FALSE(fits("<plist></array></plist>", 10)); // closed before opened
    EXPECT_FALSE(fits("<plist><!-- <array/>", 10));    // comment never ends
    EXPECT_TRUE(fits("<plist><array/><dict/></plist>", 0));
}

// A list or program in the writable folder that links elsewhere was read through (a linked list
// replaced the real one). Nothing there is read through a link; elsewhere links are followed.
TEST_F(HostileFilesTest, NothingInTheWritableFolderIsReadThroughALink) {
    const testing_support::TempDir own;
    files->setWritablePath(own.str());
    const std::string target = put(testing_support::fixtureBytes("damaged/list-last-identifier.plist"));
    ASSERT_FALSE(files->getValueMapFromFile(target).empty());
    std::filesystem::create_directory(own.path() / "savedatas");
    const std::filesystem::path link = own.path() / "savedatas/list.plist";
    const std::filesystem::path linkElsewhere = temp.path() / "link.plist";
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    if (!ec) std::filesystem::create_symlink(target, linkElsewhere, ec);
    if (ec) {
        files->setWritablePath("");
        GTEST_SKIP() << "no symbolic links here (Windows without the right to make them)";
    }

    EXPECT_FALSE(files->isFileExist(link.string()));
    EXPECT_TRUE(files->getValueMapFromFile(link.string()).empty());
    EXPECT_TRUE(files->getDataFromFile(link.string()).empty());
    EXPECT_TRUE(files->isFileExist(linkElsewhere.string()));
    EXPECT_FALSE(files->getValueMapFromFile(linkElsewhere.string()).empty());
    files->setWritablePath("");
}

TEST(Utf8, IllFormedPartsBecomeOneReplacementEach) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"sound text", "ロボ car é 𝄞", "ロボ car é 𝄞"},
        {"a stray byte",
         "a\xFF"
         "b",
         "a" + r + "b"},
        {"a stray continuation",
         "a\x80"
         "b",
         "a" + r + "b"},
        {"an overlong slash", "\xC0\xAF", r + r},
        {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"a character cut at the end", "ok\xE3\x81", "ok" + r},
        {"a character cut by another",
         "\xE3\x81"
         "a",
         r + "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::validUtf8(c.in), c.out);
    }
    EXPECT_EQ(engine::utf8Prefix("あいう", 2), "あい");
    EXPECT_EQ(engine::utf8Prefix("ab", 5), "ab");
}

// A title holding bytes that are not UTF-8 was written back raw into a document that says UTF-8,
// which other readers refuse. Such bytes read as U+FFFD, and nothing written holds them.
TEST_F(HostileFilesTest, TextThatIsNotUtf8ReadsAndWritesAsReplacementCharacters) {
    const ValueMap list = files->getValueMapFromFile(
        put(testing_support::fixtureBytes("damaged/list-invalid-utf8-title.plist")));
    ASSERT_EQ(list.count("datas"), 1u);
    const std::string title = list.at("datas").asValueVector().at(0).asValueMap().at("title").asString();
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(title, "robo" + r + " car" + r + r + " " + r + r + r + " " + r + r + r + r + " " + r);

    // Written from memory, where any bytes can be: the file still holds UTF-8 only.
    const std::string path = temp.str() + "written.plist";
    ASSERT_TRUE(files->writeValueMapToFile(ValueMap{{"bad\xC0key", Value("bad\xFFvalue")}}, path));
    const std::string written = files->getStringFromFile(path);
    EXPECT_EQ(engine::validUtf8(written), written);
    EXPECT_EQ(files->getValueMapFromFile(path).at("bad" + r + "key").asString(), "bad" + r + "value");
}
