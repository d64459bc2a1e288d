#include "cards/ProgramGenerator.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

TEST(CardNumber, TextOfTheScaledNumber) {
    struct Case {
        const char* value;
        double scale;
        const char* expected;
    };
    const Case cases[] = {
        {"3", 60, "180"},
        {"2.5", 60, "150"},
        {"", 60, "0"},
        {"12abc", 60, "720"},
        {" 7", 60, "420"},
        {"1e3", 60, "60000"},
        {"1e3", 1000, "1e+06"},
        {"2.5", 1, "2.5"},
        {"2.5", 1000, "2500"},
        {".5", 1, "0.5"},
        {"5.", 1, "5"},
        {"0.1", 3, "0.3"},
        {"\t\n 8", 1, "8"},
        {"+4", 1, "4"},
        {"-2", 60, "-120"},
        {"abc", 60, "0"},
        {".", 1, "0"},
        {"-", 1, "0"},
        {"1e", 1, "1"},
        {"1e+", 1, "1"},
        {"2E2x", 1, "200"},
        {"1.2.3", 1, "1.2"},
        {"1234567", 1, "1.23457e+06"},
        {"0.00001", 1, "1e-05"},
        {"0.0001", 1, "0.0001"},
        {"999999", 1, "999999"},
        {"9999995", 1, "1e+07"},
        // decimal text only: no hexadecimal, infinity or not-a-number words
        {"0x10", 1, "0"},
        {"inf", 1, "0"},
        {"nan", 1, "0"},
        // too large and too small, as atof gives them
        {"1e400", 1, "inf"},
        {"-1e400", 1, "-inf"},
        {"1e-400", 1, "0"},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "1",
         1, "0"},
        {"1e99999999999999999999", 1, "inf"},
        {"1e-99999999999999999999", 1, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatCardNumber(c.value, c.scale), c.expected) << '"' << c.value << '"';
}

// The same as the C library's atof and a default output stream, for decimal text.
TEST(CardNumber, AgreesWithAtofAndTheOutputStream) {
    const char* values[] = {"0",    "1",     "3",        "2.5",   "0.75",    "12abc",   "  7",   "1e3",
                            "1E-2", "003.1", "123456.5", "33.33", "0.16667", "99.99",   "-0.5",  "7e",
                            "",     "x1",    "1.5e5",    "6e+1",  ".25",     "1000000", "1e100", "4.2e-7"};
    const float scales[] = {1.0f, 60.0f, 1000.0f};
    for (const char* value : values)
        for (const float scale : scales) {
            std::ostringstream expected;
            expected << std::atof(value) * static_cast<double>(scale);
            EXPECT_EQ(formatCardNumber(value, scale), expected.str()) << '"' << value << "\" x " << scale;
        }
}

TEST(CardNumber, PlaceholderReplacementContinuesBehindTheNumber) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* number;
        const char* expected;
    };
    const Case cases[] = {
        {"WAIT @", "@", "180", "WAIT 180"}, {"@ and @", "@", "2", "2 and 2"},
        {"a@b@", "@", "@@", "a@@b@@"},      {"x##y", "#", "#", "x##y"},
        {"@LOOP", "", "1", "@LOOP"},        {"no mark", "@", "1", "no mark"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replacePlaceholder(c.text, c.placeholder, c.number), c.expected);
}
