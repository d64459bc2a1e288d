#include "cards/CardCatalogue.h"

#include <gtest/gtest.h>

namespace {

const CardCatalogue& catalogue() {
    return CardCatalogue::get();
}

constexpr int kJam = static_cast<int>(Target::jam);
constexpr int kLatte = static_cast<int>(Target::latte);
constexpr int kFull = static_cast<int>(CardSet::full);

} // namespace

TEST(CardCatalogue, EverySetHasItsCardsForBothTargets) {
    const int expected[kCardSetCount] = {6, 15, 22};
    for (int set = 0; set < kCardSetCount; ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(catalogue().pictures[set].size(), expected[set]);
        for (int target = 0; target < kTargetCount; ++target) {
            EXPECT_EQ(catalogue().codePictures[set][target].size(), expected[set]);
            EXPECT_EQ(catalogue().codes[set][target].size(), expected[set]);
            EXPECT_EQ(catalogue().inputRects[set][target].size(), expected[set]);
        }
    }
}

// Only the two number cards of the full set carry a number, a placeholder and label boxes.
TEST(CardCatalogue, NumberCardsAreTheOnlyOnesWithPlaceholdersAndBoxes) {
    struct Expected {
        int target;
        int index;
        CardCode code;
        InputRects rects;
    };
    const Expected numberCards[] = {
        {kJam,
         2,
         {1, "WAIT @", -1, true, true, "@", 60.0f},
         {{0, -13, 50, 30}, {-30, -47, 40, 13}, {-47, 0, 60, 20}}},
        {kLatte,
         2,
         {1, "sleep(@);", -1, true, true, "@", 1000.0f},
         {{0, -13, 50, 30}, {-30, -47, 40, 13}, {-31, 0, 55, 20}}},
        {kJam,
         8,
         {1, "FOR I = 1 TO @", -1, true, true, "@", 1.0f},
         {{0, 3, 50, 30}, {-76, -47, 25, 13}, {-77, 0, 20, 20}}},
        {kLatte,
         8,
         {1, "i=0;\nwhile(i<@){", -1, true, true, "@", 1.0f},
         {{0, 3, 50, 30}, {-76, -47, 25, 13}, {-37, -9, 15, 20}}},
    };
    for (const Expected& e : numberCards) {
        SCOPED_TRACE(e.code.text);
        EXPECT_EQ(catalogue().codes[kFull][e.target][e.index], e.code);
        EXPECT_EQ(catalogue().inputRects[kFull][e.target][e.index], e.rects);
    }

    for (int set = 0; set < kCardSetCount; ++set)
        for (int target = 0; target < kTargetCount; ++target)
            for (std::size_t i = 0; i < catalogue().codes[set][target].size(); ++i) {
                if (set == kFull && (i == 2 || i == 8)) continue;
                SCOPED_TRACE(testing::Message() << set << "/" << target << "/" << i);
                const CardCode& code = catalogue().codes[set][target][i];
                CardCode textOnly;
                textOnly.text = code.text;
                EXPECT_EQ(code, textOnly); // only the text is set
                EXPECT_FALSE(code.text.empty());
                EXPECT_TRUE(catalogue().inputRects[set][target][i].empty());
            }
}

TEST(CardCatalogue, SpotChecksOfCodes) {
    struct Case {
        int set;
        int target;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {0, kJam, 4, "@LOOP"},
        {0, kJam, 5, "GOTO @LOOP"},
        {0, kLatte, 4, "while(uart()==-1){"},
        {1, kJam, 0, "OUT 33"},
        {1, kLatte, 9, "pwm(3, 600);"},
        {1, kJam, 14, "PWM 4, 60"},
        {1, kLatte, 10, "pwm(3, 1450);"},
        {2, kLatte, 5, "i=i+1;\n}"},
        {2, kLatte, 9, "i=i+1;\n}"},
        {2, kJam, 9, "NEXT"},
        {2, kLatte, 17, "out(o=o&~8);"},
        {2, kLatte, 20, "out(o=o|32);"},
        {2, kJam, 21, "OUT 6, 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue().codes[c.set][c.target][c.index].text, c.text) << c.set << "/" << c.index;
}

TEST(CardCatalogue, TargetButtonImages) {
    EXPECT_EQ(catalogue().profiles[kJam].targetButtonImage, "res/r_to_jam.png");
    EXPECT_EQ(catalogue().profiles[kJam].targetButtonImageOn, "res/r_to_jam_on.png");
    EXPECT_EQ(catalogue().profiles[kLatte].targetButtonImage, "res/r_to_latte.png");
    EXPECT_EQ(catalogue().profiles[kLatte].targetButtonImageOn, "res/r_to_latte_on.png");
}
