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
