// Inputs the fuzz targets found, read the way the application reads them.
#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using engine::FileUtils;
using engine::Value;

// Reals that no integer can hold read as 0 instead of being cast (undefined behaviour).
TEST(FuzzRegression, RealsBeyondIntegersReadAsZero) {
    const testing_support::TempDir temp;
    const std::string file = temp.str() + "reals.plist";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                           "<key>nan</key><real>nan</real>"
                           "<key>inf</key><real>+infinity</real>"
                           "<key>big</key><real>1e300</real>"
                           "<key>small</key><real>-1e300</real>"
                           "<key>edge</key><real>9223372036854775808.0</real>"
                           "<key>fits</key><real>-4.5e18</real>"
                           "</dict>\n</plist>\n";
    const engine::ValueMap map = FileUtils::getInstance()->getValueMapFromFile(file);
    ASSERT_EQ(map.size(), 6u);
    for (const char* key : {"nan", "inf", "big", "small", "edge"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(map.at(key).getType(), Value::Type::DOUBLE);
        EXPECT_EQ(map.at(key).asInt64(), 0);
        EXPECT_EQ(map.at(key).asInt(), 0);
    }
    EXPECT_EQ(map.at("fits").asInt64(), -4'500'000'000'000'000'000LL);
}

// A string holding a NUL byte made libplist's string getter assert and abort the application
// while it loaded a damaged list; it reads up to that byte instead.
TEST(FuzzRegression, AStringHoldingANulByteReadsUpToIt) {
    const testing_support::TempDir temp;
    const std::string file = temp.str() + "string-with-nul.plist";
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
           "<dict><key>title</key><string>"
        << std::string("2019/12/1\0 23:59:7", 18) << "</string></dict>\n</plist>\n";
    const engine::ValueMap map = FileUtils::getInstance()->getValueMapFromFile(file);
    ASSERT_EQ(map.count("title"), 1u);
    EXPECT_EQ(map.at("title").asString(), "2019/12/1");
}

// Dates and data read as null items; writing such a value twice must give the same bytes, so a
// container of nothing but nulls is written as the empty one it reads back as.
TEST(FuzzRegression, ContainersOfNullsWriteAsEmptyOnes) {
    const testing_support::TempDir temp;
    std::ofstream(temp.str() + "nulls.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
        << "<array><array><date>2020-01-01T00:00:00Z</date><data>AA==</data></array></array>"
        << "\n</plist>\n";
    FileUtils* files = FileUtils::getInstance();
    const engine::ValueVector read = files->getValueVectorFromFile(temp.str() + "nulls.plist");
    ASSERT_FALSE(read.empty());

    struct Case {
        const char* name;
        engine::ValueVector value;
    };
    const std::vector<Case> cases = {
        {"dates and data", read},
        {"array of nulls", {Value(engine::ValueVector{Value(), Value()})}},
        {"dictionary of nulls", {Value(engine::ValueMap{{"a", Value()}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files->writeValueVectorToFile(c.value, temp.str() + "first.plist"));
        const engine::ValueVector again = files->getValueVectorFromFile(temp.str() + "first.plist");
        ASSERT_TRUE(files->writeValueVectorToFile(again, temp.str() + "second.plist"));
        EXPECT_EQ(files->getStringFromFile(temp.str() + "first.plist"),
                  files->getStringFromFile(temp.str() + "second.plist"));
    }
}

// Keys holding control characters were written with U+FFFD in their place, so they sorted
// elsewhere, or became one key, at the next read, and the next write gave other bytes. Keys read
// as they will be written.
TEST(FuzzRegression, KeysWithControlCharactersReadAsTheyAreWritten) {
    const testing_support::TempDir temp;
    std::ofstream(temp.str() + "keys.plist", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
           "<key>\x01title</key><string>first</string><key>identifier</key><integer>3</integer>"
           "<key>\x02title</key><string>second</string></dict>\n</plist>\n";
    FileUtils* files = FileUtils::getInstance();
    const engine::ValueMap map = files->getValueMapFromFile(temp.str() + "keys.plist");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count("\xEF\xBF\xBDtitle"), 1u);

    ASSERT_TRUE(files->writeValueMapToFile(map, temp.str() + "first.plist"));
    const engine::ValueMap again = files->getValueMapFromFile(temp.str() + "first.plist");
    EXPECT_EQ(again, map);
    ASSERT_TRUE(files->writeValueMapToFile(again, temp.str() + "second.plist"));
    EXPECT_EQ(files->getStringFromFile(temp.str() + "first.plist"),
              files->getStringFromFile(temp.str() + "second.plist"));
}

// A key holding a NUL byte made libplist's key getter assert and abort the application while it
// walked a dictionary, in a binary list as in XML: such a list is damaged and reads as nothing.
TEST(FuzzRegression, AKeyHoldingANulByteMakesTheListDamaged) {
    const testing_support::TempDir temp;
    // {"a\0b": 1, "ok": 2}, binary: the dictionary, its two keys, its two values.
    const std::string keyWithNul("a\0b", 3);
    std::string binary = "bplist00";
    std::vector<std::size_t> offsets;
    offsets.push_back(binary.size());
    binary += std::string("\xD2\x01\x02\x03\x04", 5);
    offsets.push_back(binary.size());
    // UTF-16, the way the damaged file held it: libplist's converted key keeps the NUL.
    binary += std::string("\x63\x00"
                          "a\x00\x00\x00"
                          "b",
                          7);
    offsets.push_back(binary.size());
    binary += "\x52ok";
    offsets.push_back(binary.size());
    binary += std::string("\x10\x01", 2);
    offsets.push_back(binary.size());
    binary += std::string("\x10\x02", 2);
    const std::size_t table = binary.size();
    for (const std::size_t at : offsets)
        binary += static_cast<char>(at);
    std::string trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = static_cast<char>(offsets.size());
    trailer[23] = 0; // root
    trailer[31] = static_cast<char>(table);
    binary += trailer;

    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>" + keyWithNul +
        "</key><integer>1</integer><key>ok</key><integer>2</integer></dict>\n</plist>\n";
    const std::string xmlEntity =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
        "<dict><key>a&#0;b</key><integer>1</integer><key>ok</key><integer>2</integer>"
        "</dict>\n</plist>\n";
    for (const auto& [name, bytes] :
         {std::pair{"binary", binary}, std::pair{"xml", xml}, std::pair{"xml-entity", xmlEntity}}) {
        SCOPED_TRACE(name);
        const std::string file = temp.str() + name + ".plist";
        std::ofstream(file, std::ios::binary) << bytes;
        const engine::ValueMap map = FileUtils::getInstance()->getValueMapFromFile(file);
        // Nothing, or the key cut at its NUL: never an abort.
        for (const auto& [key, value] : map)
            EXPECT_EQ(key.find('\0'), std::string::npos);
    }
}
