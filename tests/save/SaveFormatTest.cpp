#include "SaveFixture.h"

#include <plist/plist.h>

using engine::RefPtr;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// The file as libplist reads it, to check element types independently of the engine's reader.
plist_t parse(const std::string& text) {
    plist_t root = nullptr;
    plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
    return root;
}

} // namespace

TEST_F(SaveFixture, EmptyFieldIsStoredAsEmptyArray) {
    RefPtr<SaveData> data = SaveData::create();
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
    manager()->setClock([] { return localTm(2019, 12, 1, 23, 59, 7); });
    RefPtr<SaveData> data = SaveData::create();
    const ValueVector cards{ValueMap{{"tab", Value(2)},
                                     {"index", Value(21)},
                                     {"x", Value(120)},
                                     {"y", Value(-40)},
                                     {"zorder", Value(3)},
                                     {"value", Value("30")}}};
    manager()->saveProgram(data, cards);
    EXPECT_EQ(data->title, "2019/12/1 23:59:7");
    EXPECT_EQ(data->modify, "2019/12/1 23:59:7");
    EXPECT_EQ(manager()->loadProgram(data), cards);

    plist_t list = parse(bytes("savedatas/list.plist"));
    ASSERT_EQ(plist_get_node_type(list), PLIST_DICT);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(list, "lastid")), PLIST_UINT);
    plist_t entry = plist_array_get_item(plist_dict_get_item(list, "datas"), 0);
    ASSERT_EQ(plist_get_node_type(entry), PLIST_DICT);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(entry, "identifier")), PLIST_UINT);
    for (const char* key : {"title", "path", "imagepath", "modify"})
        EXPECT_EQ(plist_get_node_type(plist_dict_get_item(entry, key)), PLIST_STRING) << key;
    char* modify = nullptr;
    plist_get_string_val(plist_dict_get_item(entry, "modify"), &modify);
    EXPECT_STREQ(modify, "2019/12/1 23:59:7");
    std::free(modify);
    plist_free(list);

    plist_t program = parse(bytes("savedatas/1.plist"));
    plist_t card = plist_array_get_item(program, 0);
    for (const char* key : {"tab", "index", "x", "y", "zorder"})
        EXPECT_EQ(plist_get_node_type(plist_dict_get_item(card, key)), PLIST_UINT) << key;
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(card, "value")), PLIST_STRING);
    plist_free(program);
}

TEST_F(SaveFixture, TimestampsHaveNoLeadingZeros) {
    const struct {
        std::tm time;
        const char* text;
    } cases[] = {
        {localTm(2019, 12, 1, 23, 59, 7), "2019/12/1 23:59:7"},
        {localTm(2018, 3, 7, 9, 5, 3), "2018/3/7 9:5:3"},
        {localTm(2020, 1, 1, 0, 0, 0), "2020/1/1 0:0:0"},
        {localTm(2031, 10, 31, 10, 10, 10), "2031/10/31 10:10:10"},
        // The whole year, also outside 2010-2099.
        {localTm(2009, 6, 2, 1, 2, 3), "2009/6/2 1:2:3"},
        {localTm(2100, 6, 2, 1, 2, 3), "2100/6/2 1:2:3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveDataManager::makeTimestamp(c.time), c.text);
}

TEST_F(SaveFixture, TitlesRoundTripExactly) {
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
    manager()->writeList();
    EXPECT_EQ(bytes("savedatas/list.plist").find("<ロボ&"), std::string::npos);

    SaveDataManager* saves = restart();
    ASSERT_EQ(saves->getDataCount(), static_cast<int>(titles.size()));
    // Newest first: the last title set is at the front.
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(saves->getDataAt(static_cast<int>(titles.size() - 1 - i))->title, titles[i]);
}
