// Saved-program folders left damaged or hostile: lists nested past any use, links, leftovers of
// interrupted writes, identifiers at their end, text that is not UTF-8, very long titles.
#include "SaveFixture.h"
#include "engine/Utf8.h"
#include "faults/FaultSupport.h"
#include "support/DeepPlists.h"
#include "support/Fixtures.h"

#include <chrono>
#include <functional>

using engine::RefPtr;
using testing_support::fixtureBytes;

namespace {

void writeProgram(const fs::path& file, const std::string& name) {
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueVectorToFile(cardsNamed(name), file.string()));
}

} // namespace

// A list nested 200,000 levels deep crashed the application at every start. Each such list is
// kept aside and the list is rebuilt from the program files.
TEST_F(SaveFixture, ListsNestedPastAnyUseAreKeptAsideAndRebuilt) {
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
    };
    const std::vector<Case> cases = {
        {"65 levels, XML", [] { return fixtureBytes("damaged/list-nested-65.plist"); }},
        {"65 levels, binary", [] { return fixtureBytes("damaged/list-nested-65.bplist"); }},
        {"items shared 2^40 times", [] { return fixtureBytes("damaged/list-shared-references.bplist"); }},
        {"an array holding itself", [] { return fixtureBytes("damaged/list-reference-cycle.bplist"); }},
        {"200,000 levels, XML", [] { return testing_support::nestedXml(200'000, true); }},
        {"100,000 levels, binary", [] { return testing_support::nestedBinary(100'000, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file("savedatas"));
        fs::create_directories(file("savedatas"));
        writeProgram(file("savedatas/1.plist"), "one");
        writeProgram(file("savedatas/2.plist"), "two");
        const std::string list = c.bytes();
        put("savedatas/list.plist", list);

        SaveDataManager* saves = restart();
        EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{2, 1}));
        EXPECT_EQ(listedIdentifiers(), (std::vector<int>{2, 1}));
        EXPECT_TRUE(bytes("savedatas/list.plist.damaged") == list);
        EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("one"));
    }
}

// A program nested as deep crashed the editor: it opens empty, and its file stays as it was.
TEST_F(SaveFixture, ProgramsNestedPastAnyUseOpenEmptyAndAreKept) {
    const std::vector<std::string> programs = {fixtureBytes("damaged/program-nested-65.plist"),
                                               testing_support::nestedXml(200'000),
                                               testing_support::nestedBinary(100'000)};
    for (const std::string& program : programs) {
        fs::remove_all(file("savedatas"));
        restart();
        RefPtr<SaveData> data = newProgram("to be damaged");
        put(data->path, program);
        SaveDataManager* saves = restart();
        ASSERT_EQ(saves->getDataCount(), 1);
        EXPECT_TRUE(saves->loadProgram(saves->getDataAt(0)).empty());
        EXPECT_TRUE(bytes("savedatas/1.plist") == program);
        EXPECT_FALSE(fs::exists(file("savedatas/list.plist.damaged")));
    }
}

// A linked list replaced the real one in the browser. Nothing in the folder is read through a
// link: a linked list is damaged, a linked program is missing, and the files linked to are never
// touched.
TEST_F(SaveFixture, LinksInTheFolderAreNeverReadThrough) {
    const testing_support::TempDir elsewhere;
    const fs::path foreignList = elsewhere.path() / "list.plist";
    std::ofstream(foreignList) << fixtureBytes("damaged/list-last-identifier.plist");
    const fs::path foreignProgram = elsewhere.path() / "program.plist";
    writeProgram(foreignProgram, "foreign");
    const std::string foreignBefore = fixtureBytes("damaged/list-last-identifier.plist");

    fs::create_directories(file("savedatas"));
    writeProgram(file("savedatas/1.plist"), "one");
    fs::create_symlink(foreignProgram, file("savedatas/2.plist"));
    fs::create_symlink(foreignProgram, file("savedatas/3.plist"));
    fs::create_symlink(foreignList, file("savedatas/list.plist"));

    SaveDataManager* saves = restart();
    // The linked list is kept aside as the link it is; the rebuilt list knows only real files.
    EXPECT_TRUE(fs::is_symlink(file("savedatas/list.plist.damaged")));
    EXPECT_FALSE(fs::is_symlink(file("savedatas/list.plist")));
    EXPECT_EQ(memoryIdentifiers(), std::vector<int>{1});

    // A list that names a linked program: listed, but it opens empty.
    RefPtr<SaveData> two = SaveData::create();
    saves->saveProgram(two, cardsNamed("two"));
    ASSERT_EQ(two->identifier, 4); // 2 and 3 are taken by the links
    fs::remove(file("savedatas/4.plist"));
    fs::create_symlink(foreignProgram, file("savedatas/4.plist"));
    saves = restart();
    ASSERT_EQ(memoryIdentifiers(), (std::vector<int>{4, 1}));
    EXPECT_TRUE(saves->loadProgram(saves->getDataAt(0)).empty());
    // Saving it replaces the link itself.
    saves->saveProgram(saves->getDataAt(0), cardsNamed("four"));
    EXPECT_FALSE(fs::is_symlink(file("savedatas/4.plist")));

    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(foreignList).rdbuf()), {}),
              foreignBefore);
    EXPECT_EQ(engine::FileUtils::getInstance()->getValueVectorFromFile(foreignProgram.string()),
              cardsNamed("foreign"));
}

// Every interrupted write left a temporary file (581 after 1,000 kills) that nothing removed. At
// start the manager removes its own, from before the start; nothing else.
TEST_F(SaveFixture, LeftoversOfInterruptedWritesAreRemovedAtStart) {
    fs::create_directories(file("savedatas"));
    writeProgram(file("savedatas/1.plist"), "one");
    const std::vector<std::string> leftovers = {"list.plist.tmp-a1B2c3", "1.plist.tmp-XyZ123",
                                                "img1.png.tmp-000aaa", "img1.png.tmp3-12345",
                                                "7.plist.tmp-a1b2c3"};
    const std::vector<std::string> others = {
        "notes.txt.tmp-a1b2c3", "01.plist.tmp-a1b2c3", "1.plist.tmpx", "list.plist.damaged",
        "1.plist.bak",          "img.png.tmp-a1b2c3",  "1.plist.tmp-",
    };
    for (const std::string& name : leftovers)
        put("savedatas/" + name, "half a file");
    for (const std::string& name : others)
        put("savedatas/" + name, "not ours");
    // One being written by another copy of the application right now: newer than this start.
    put("savedatas/2.plist.tmp-n3w3r1", "in progress");
    fs::last_write_time(file("savedatas/2.plist.tmp-n3w3r1"),
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
    // Named like one, but no file.
    fs::create_directories(file("savedatas/3.plist.tmp-d1r3ct"));
    fs::create_symlink(file("savedatas/1.plist"), file("savedatas/4.plist.tmp-l1nk3d"));

    restart();
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file("savedatas/" + name)))) << name;
    for (const std::string& name : others)
        EXPECT_EQ(bytes("savedatas/" + name), "not ours") << name;
    EXPECT_TRUE(fs::exists(file("savedatas/2.plist.tmp-n3w3r1")));
    EXPECT_TRUE(fs::is_directory(file("savedatas/3.plist.tmp-d1r3ct")));
    EXPECT_TRUE(fs::is_symlink(file("savedatas/4.plist.tmp-l1nk3d")));
    EXPECT_EQ(memoryIdentifiers(), std::vector<int>{1});
}

// With "lastid" at 999999999 every new program failed to save, unseen. Identifiers never run out:
// past the last one, the smallest free one is taken.
TEST_F(SaveFixture, IdentifiersNeverRunOut) {
    put("savedatas/list.plist", fixtureBytes("damaged/list-last-identifier.plist"));
    writeProgram(file("savedatas/1.plist"), "one");
    writeProgram(file("savedatas/999999999.plist"), "last");
    put("savedatas/img2.png", "a thumbnail left behind");
    SaveDataManager* saves = restart();
    ASSERT_EQ(memoryIdentifiers(), (std::vector<int>{999'999'999, 1}));

    RefPtr<SaveData> first = SaveData::create();
    bool written = false;
    saves->saveProgram(first, cardsNamed("first"), &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(first->identifier, 3); // 1 is listed; 2 has a file
    RefPtr<SaveData> second = SaveData::create();
    saves->saveProgram(second, cardsNamed("second"), &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(second->identifier, 4);
    EXPECT_EQ(saves->getLastId(), 999'999'999);

    saves = restart();
    EXPECT_EQ(memoryIdentifiers(), (std::vector<int>{4, 3, 999'999'999, 1}));
    EXPECT_EQ(saves->loadProgram(saves->getDataAt(1)), cardsNamed("first"));
}

// The save reports whether the cards are stored, whatever made it fail.
TEST_F(SaveFixture, SavesTellWhetherTheCardsAreStored) {
    SaveDataManager* saves = manager();
    bool written = false;
    RefPtr<SaveData> data = SaveData::create();
    saves->saveProgram(data, cardsNamed("new"), &written);
    EXPECT_TRUE(written);
    saves->saveProgram(data, cardsNamed("again"), &written);
    EXPECT_TRUE(written);
    {
        const faults::FileSizeLimit limit(4096);
        saves->saveProgram(data, cardsNamed("too large", 200), &written);
        EXPECT_FALSE(written);
        RefPtr<SaveData> fresh = SaveData::create();
        saves->saveProgram(fresh, cardsNamed("too large", 200), &written);
        EXPECT_FALSE(written);
    }
    saves->saveProgram(data, cardsNamed("after"), &written);
    EXPECT_TRUE(written);
}

// A title that is not UTF-8 was written back raw, and other readers then refused the whole list.
TEST_F(SaveFixture, TitlesThatAreNotUtf8AreWrittenBackAsUtf8) {
    put("savedatas/list.plist", fixtureBytes("damaged/list-invalid-utf8-title.plist"));
    writeProgram(file("savedatas/1.plist"), "one");
    SaveDataManager* saves = restart();
    ASSERT_EQ(saves->getDataCount(), 1);
    const std::string title = saves->getDataAt(0)->title;
    EXPECT_EQ(engine::validUtf8(title), title);
    EXPECT_NE(title.find("robo\xEF\xBF\xBD car"), std::string::npos);

    newProgram("another"); // rewrites the list
    const std::string list = bytes("savedatas/list.plist");
    EXPECT_EQ(engine::validUtf8(list), list);
    EXPECT_EQ(restart()->getDataAt(1)->title, title);
}

// Titles of any length are kept; what is shown is cut to 200 whole characters.
TEST_F(SaveFixture, LongTitlesAreShownCutToWholeCharacters) {
    put("savedatas/list.plist", fixtureBytes("damaged/list-title-300-characters.plist"));
    writeProgram(file("savedatas/1.plist"), "one");
    SaveDataManager* saves = restart();
    ASSERT_EQ(saves->getDataCount(), 1);
    const SaveData* data = saves->getDataAt(0);
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += "\xE3\x81\x82"
                    "a";
    EXPECT_EQ(data->shownTitle(), expected);
    EXPECT_EQ(data->title.size(), 600u);
    EXPECT_EQ(SaveData::create()->shownTitle(), "");
}

// Values of 100 KB on 40 cards cost the editor a quarter of a second a frame, and a file of 40,000
// cards took seconds to open and to close. A value is read up to what a number card can hold (16
// bytes, whole characters); a file is read up to 400 cards, and the reader says what it left out.
TEST_F(SaveFixture, LongValuesAndCardsPastTheLimitAreLeftOutWhenRead) {
    const auto withValues = [](const std::vector<std::string>& values) {
        engine::ValueVector cards = cardsNamed("values", static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            cards[i].asValueMap()["value"] = engine::Value(values[i]);
        return cards;
    };
    const std::string a = "\xE3\x81\x82";         // 3 bytes
    const std::string emoji = "\xF0\x9F\x90\xA6"; // 4 bytes
    struct Case {
        const char* name;
        std::string stored;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"100 KB of digits", std::string(100 * 1024, '7'), std::string(16, '7')},
        {"1 MB of digits", std::string(1024 * 1024, '9'), std::string(16, '9')},
        {"16 bytes, kept whole", "1234567890123456", "1234567890123456"},
        {"a short number", "-25", "-25"},
        {"empty", "", ""},
        {"three-byte characters", a + a + a + a + a + a, a + a + a + a + a},
        {"a character across the 16th byte", "12345678901234" + emoji, "12345678901234"},
    };
    std::vector<std::string> stored, read;
    for (const Case& c : cases) {
        stored.push_back(c.stored);
        read.push_back(c.read);
    }

    SaveDataManager* saves = manager();
    RefPtr<SaveData> data = newProgram("placeholder");
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueVectorToFile(withValues(stored),
                                                                         file(data->path).string()));
    SaveDataManager::LoadReport report;
    EXPECT_TRUE(saves->loadProgram(data, &report) == withValues(read));
    EXPECT_EQ(report.cardsLeftOut, 0u);
    EXPECT_EQ(report.valuesCut, 4u);

    // 4,000 cards: the first 400 as stored, the rest left out and counted.
    engine::ValueVector many = cardsNamed("many", 4'000);
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueVectorToFile(many, file(data->path).string()));
    const engine::ValueVector first = saves->loadProgram(data, &report);
    EXPECT_EQ(first.size(), SaveDataManager::kMaxCards);
    EXPECT_TRUE(first == engine::ValueVector(many.begin(), many.begin() + SaveDataManager::kMaxCards));
    EXPECT_EQ(report.cardsLeftOut, 4'000u - SaveDataManager::kMaxCards);
    EXPECT_EQ(report.valuesCut, 0u);

    // A program within the limits reads back whole, and is written back byte for byte.
    many.resize(SaveDataManager::kMaxCards);
    saves->saveProgram(data, many);
    const std::string written = bytes(data->path);
    const engine::ValueVector back = saves->loadProgram(data, &report);
    EXPECT_TRUE(back == many);
    EXPECT_EQ(report.cardsLeftOut, 0u);
    EXPECT_EQ(report.valuesCut, 0u);
    saves->saveProgram(data, back);
    EXPECT_TRUE(bytes(data->path) == written);
}
