// Program files through the model: files written (and re-saved) by the editor before it kept the
// program as data come out byte for byte the same when read into the model and written again, and
// the entries of older or damaged files read as they always did.
#include "save/ProgramFile.h"

#include "ProgramFixture.h"
#include "engine/FileUtils.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace program_test;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgramFileTest : public ProgramFixture {
  protected:
    // The file read into a new program and written again.
    std::string resaved(const std::string& fixture) {
        const ValueVector cards = engine::FileUtils::getInstance()->getValueVectorFromFile(
            testing_support::fixture(fixture).string());
        program = Program(fieldLayout());
        program.restore(ProgramFile::read(cards));
        const std::filesystem::path out = temp.path() / "resaved.plist";
        EXPECT_TRUE(engine::FileUtils::getInstance()->writeValueVectorToFile(
            ProgramFile::write(program.stored()), out.string()));
        return bytesOf(out);
    }

    testing_support::TempDir temp;
};

// Each written by the editor as it was: the empty field, cards on rows with numbers and loose ones
// about them, a chain moved and rows inserted and deleted, a loose chain over taken rows, and a
// full field of 340 cards. Re-saved, each stays byte for byte, but for the links that the editor
// as it was left behind after row edits (between rows 10 and 30 once row 20 was deleted): they
// go. What is re-saved comes out the same again.
TEST_F(ProgramFileTest, FilesTheEditorWroteComeOutTheSame) {
    const struct {
        const char* name;
        const char* resaved;
    } files[] = {{"empty", "empty"},
                 {"rows-and-loose", "rows-and-loose"},
                 {"chain-moved", "chain-moved-resaved"},
                 {"loose-chain", "loose-chain"},
                 {"full-field", "full-field"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string expected =
            testing_support::fixtureBytes(std::string("programs/") + f.resaved + ".plist");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(resaved(std::string("programs/") + f.name + ".plist"), expected);
        EXPECT_EQ(resaved(std::string("programs/") + f.resaved + ".plist"), expected);
    }
}

// Files without rows and links (older ones), and damaged ones (unknown cards, an entry that is no
// dictionary, rows and links that are not numbers or out of range, cards outside the content), come
// out as the editor as it was re-saved them, but that a card outside the content is brought just
// inside it (not inside the screen), and a link not answered goes.
TEST_F(ProgramFileTest, OlderAndDamagedFilesAreResavedAsTheEditorResavedThem) {
    for (const char* name : {"older-format", "damaged"}) {
        SCOPED_TRACE(name);
        const std::string expected =
            testing_support::fixtureBytes(std::string("programs/") + name + "-resaved.plist");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(resaved(std::string("programs/") + name + ".plist"), expected);
    }
}

TEST_F(ProgramFileTest, EntriesReadAsTheyAlwaysDid) {
    const ValueVector cards = {
        Value(ValueMap{{"tab", Value(2)},
                       {"index", Value(3)},
                       {"x", Value(120)},
                       {"y", Value(-40)},
                       {"zorder", Value(7)},
                       {"value", Value("2.5")},
                       {"row", Value(4)},
                       {"links", Value(ValueVector{Value(1), Value(-1), Value("2"), Value(9)})}}),
        // Numbers as text and as doubles read as numbers where they always did; a row or a link
        // that is not a whole number says nothing.
        Value(ValueMap{{"tab", Value("1")},
                       {"x", Value(12.9)},
                       {"y", Value("30")},
                       {"row", Value("7")},
                       {"links", Value("1")}}),
        Value("not a card"),
    };
    const std::vector<StoredCard> read = ProgramFile::read(cards);
    ASSERT_EQ(read.size(), 3u);
    StoredCard first;
    first.tab = 2;
    first.index = 3;
    first.x = 120;
    first.y = -40;
    first.zOrder = 7;
    first.value = "2.5";
    first.row = 4;
    first.links = std::vector<std::optional<long long>>{1, -1, std::nullopt, 9};
    EXPECT_EQ(read[0], first);
    StoredCard second;
    second.tab = 1;
    second.x = 12;
    second.y = 30;
    EXPECT_EQ(read[1], second);
    EXPECT_EQ(read[2], StoredCard{});

    // Written with every key: a loose card's row as -1, and four links, -1 where there is none.
    const ValueVector written = ProgramFile::write({first, StoredCard{}});
    ASSERT_EQ(written.size(), 2u);
    const ValueMap expected{
        {"tab", Value(2)},    {"index", Value(3)},
        {"x", Value(120)},    {"y", Value(-40)},
        {"zorder", Value(7)}, {"value", Value("2.5")},
        {"row", Value(4)},    {"links", Value(ValueVector{Value(1), Value(-1), Value(-1), Value(9)})}};
    EXPECT_EQ(written[0], Value(expected));
    const ValueMap& loose = written[1].asValueMap();
    EXPECT_EQ(loose.at("row"), Value(-1));
    EXPECT_EQ(loose.at("links"), Value(ValueVector{Value(-1), Value(-1), Value(-1), Value(-1)}));
    EXPECT_EQ(loose.size(), 8u);
}

} // namespace
