/*
 * Checks the format of what the save manager writes to disk. Each test starts from the fixture's
 * empty folder with a fresh manager, saves through saveProgram, then reads the files back with
 * libplist to check element types and keys without relying on the engine's reader. The first
 * program saved gets identifier 1, so its cards are in savedatas/1.plist and its entry is in
 * savedatas/list.plist. Other tests cover makeTimestamp formatting, title numbering under a fixed
 * clock set with setClock, and titles surviving writeList and a restart.
 */
#include "SaveFixture.h"

#include <plist/plist.h>

using engine::RefPtr;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The file as libplist reads it, to check element types independently of the engine's reader.
plist_t parse(const std::string& text) {
    // Root starts null, so a failed parse hands back null; the first test asserts on that before
    // using it.
    plist_t root = nullptr;
    plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
    return root;
}

} // namespace

TEST_F(SaveFixture, EmptyFieldIsStoredAsEmptyArray) {
    RefPtr<SaveData> data = SaveData::create();
    // Even with no cards a file is written: it must hold an empty array, not be left out, and
    // loading it must give an empty field.
    manager()->saveProgram(data, {});
    const std::string text = bytes("savedatas/1.plist");
    EXPECT_NE(text.find("<?xml"), std::string::npos);
    plist_t root = parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(plist_get_node_type(root), PLIST_ARRAY);
    EXPECT_EQ(plist_array_get_size(root), 0u);
    plist_free(root);
    EXPECT_TRUE(manager()->loadProgram(data).empty());
}

TEST_F(SaveFixture, KeysAndTypesOfTheFiles) {
    // A fixed clock makes title and modify predictable; the day 1 must come out as "01".
    manager()->setClock([] { return localTm(2019, 12, 1, 23, 59, 7); });
    RefPtr<SaveData> data = SaveData::create();
    const ValueVector cards{ValueMap{{"tab", Value(2)},
                                     {"index", Value(21)},
                                     {"x", Value(120)},
                                     {"y", Value(-40)},
                                     {"zorder", Value(3)},
                                     {"value", Value("30")}}};
    manager()->saveProgram(data, cards);
    EXPECT_EQ(data->title, "2019/12/01 23:59:07");
    EXPECT_EQ(data->modify, "2019/12/01 23:59:07");
    EXPECT_EQ(manager()->loadProgram(data), cards);

    plist_t list = parse(bytes("savedatas/list.plist"));
    ASSERT_EQ(plist_get_node_type(list), PLIST_DICT);
    // Identifiers and lastid must be integer nodes, not strings. Card numbers are integers too,
    // while "value" stays a string ("30" is not turned into a number).
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(list, "lastid")), PLIST_UINT);
    plist_t entry = plist_array_get_item(plist_dict_get_item(list, "datas"), 0);
    ASSERT_EQ(plist_get_node_type(entry), PLIST_DICT);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(entry, "identifier")), PLIST_UINT);
    for (const char* key : {"title", "path", "imagepath", "modify"})
        EXPECT_EQ(plist_get_node_type(plist_dict_get_item(entry, key)), PLIST_STRING) << key;
    char* modify = nullptr;
    plist_get_string_val(plist_dict_get_item(entry, "modify"), &modify);
    EXPECT_STREQ(modify, "2019/12/01 23:59:07");
    std::free(modify);
    plist_free(list);

    plist_t program = parse(bytes("savedatas/1.plist"));
    plist_t card = plist_array_get_item(program, 0);
    for (const char* key : {"tab", "index", "x", "y", "zorder"})
        EXPECT_EQ(plist_get_node_type(plist_dict_get_item(card, key)), PLIST_UINT) << key;
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(card, "value")), PLIST_STRING);
    plist_free(program);
}

// Two digits for every part but the year, so that "1:38:4" reads as a time and titles line up.
TEST_F(SaveFixture, TimestampsHaveTwoDigitsAfterTheYear) {
    const struct {
        std::tm time;
        const char* text;
    } cases[] = {
        {localTm(2019, 12, 1, 23, 59, 7), "2019/12/01 23:59:07"},
        {localTm(2018, 3, 7, 9, 5, 3), "2018/03/07 09:05:03"},
        {localTm(2020, 1, 1, 0, 0, 0), "2020/01/01 00:00:00"},
        {localTm(2031, 10, 31, 10, 10, 10), "2031/10/31 10:10:10"},
        // The whole year, also outside 2010-2099.
        {localTm(2009, 6, 2, 1, 2, 3), "2009/06/02 01:02:03"},
        {localTm(2100, 6, 2, 1, 2, 3), "2100/06/02 01:02:03"},
    };
    // The year is written whole and every other part is padded to two digits, e.g. 9:05:03 on 7
    // March 2018 becomes "2018/03/07 09:05:03".
    for (const auto& c : cases)
        EXPECT_EQ(SaveDataManager::makeTimestamp(c.time), c.text);
}

// Programs made in the same second were titled alike. A new title is the time, then " (2)",
// " (3)"... past any title in the list, also one a child typed; "modify" keeps the time. Titles
// already saved stay as they are.
TEST_F(SaveFixture, NewTitlesNeverRepeatAnExistingOne) {
    // The list already holds the title "... 01:38:04 (3)" and an unpadded "1:38:4" title. The
    // unpadded one does not clash with the padded time, so the first new title is the bare time.
    // The next is "(2)", then "(3)" is taken, which gives "(4)" and "(5)".
    put("savedatas/list.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>lastid</key><integer>2</integer><key>datas</key><array>
<dict><key>identifier</key><integer>2</integer><key>title</key><string>2026/12/13 01:38:04 (3)</string>
<key>path</key><string>savedatas/2.plist</string><key>imagepath</key><string>savedatas/img2.png</string>
<key>modify</key><string>2026/12/13 1:38:4</string></dict>
<dict><key>identifier</key><integer>1</integer><key>title</key><string>2026/12/13 1:38:4</string>
<key>path</key><string>savedatas/1.plist</string><key>imagepath</key><string>savedatas/img1.png</string>
<key>modify</key><string>2026/12/13 1:38:4</string></dict>
</array></dict></plist>
)");
    for (const char* program : {"savedatas/1.plist", "savedatas/2.plist"})
        put(program, R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array/></plist>)");
    SaveDataManager* saves = restart();
    saves->setClock([] { return localTm(2026, 12, 13, 1, 38, 4); });
    std::vector<std::string> titles;
    for (int i = 0; i < 4; ++i) {
        RefPtr<SaveData> data = newProgram("same second");
        titles.push_back(data->title);
        EXPECT_EQ(data->modify, "2026/12/13 01:38:04");
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"2026/12/13 01:38:04", "2026/12/13 01:38:04 (2)",
                                                "2026/12/13 01:38:04 (4)", "2026/12/13 01:38:04 (5)"}));

    // The four new entries come first, newest first. The two old entries follow at indices 4 and
    // 5, with their titles and modify unchanged, for six in all.
    saves = restart();
    ASSERT_EQ(saves->getDataCount(), 6);
    EXPECT_EQ(saves->getDataAt(4)->title, "2026/12/13 01:38:04 (3)");
    EXPECT_EQ(saves->getDataAt(5)->title, "2026/12/13 1:38:4");
    EXPECT_EQ(saves->getDataAt(5)->modify, "2026/12/13 1:38:4");
}

TEST_F(SaveFixture, TitlesRoundTripExactly) {
    // These titles test escaping and encoding: markup characters, a CDATA end marker, an empty
    // title, multibyte text with an emoji, edge spaces, and over 5,000 bytes.
    const std::vector<std::string> titles = {
        "<ロボ&カー>",
        "",
        "\"quotes\" and 'apostrophes' & ]]> <![CDATA[",
        "ひらがな カタカナ 漢字 🚗",
        "  leading and trailing spaces  ",
        std::string(5000, 'x') + "おわり",
    };
    for (const std::string& title : titles) {
        RefPtr<SaveData> data = newProgram("titled");
        data->title = title;
    }
    // The titles were changed after saving, so only writeList puts them on disk.
    manager()->writeList();
    // The raw "<ロボ&" must be absent, which shows that "<" and "&" were escaped in the XML.
    EXPECT_EQ(bytes("savedatas/list.plist").find("<ロボ&"), std::string::npos);

    SaveDataManager* saves = restart();
    ASSERT_EQ(saves->getDataCount(), static_cast<int>(titles.size()));
    // Newest first: the last title set is at the front.
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(saves->getDataAt(static_cast<int>(titles.size() - 1 - i))->title, titles[i]);
}
