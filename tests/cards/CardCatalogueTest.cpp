/*
 * Checks the card catalogue returned by CardCatalogue::get() directly, without DeviceManager in
 * between. Its tables are indexed as [set][target][card], with the set and target taken as the int
 * values of the CardSet and Target enums. The tests cover table sizes, which cards carry a number,
 * placeholder, range and label boxes, which carry loop marks, the loop counter names and a sample
 * of card texts. The tests only read the catalogue, so they need no setup and no restore.
 */
#include "cards/CardCatalogue.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Every test below reads the catalogue through this helper.
const CardCatalogue& catalogue() {
    return CardCatalogue::get();
}

// Integer forms of the enums, because the catalogue's arrays are indexed by int.
constexpr int kJam = static_cast<int>(Target::jam);
constexpr int kLatte = static_cast<int>(Target::latte);
constexpr int kFull = static_cast<int>(CardSet::full);

} // namespace

TEST(CardCatalogue, EverySetHasItsCardsForBothTargets) {
    // Card counts for basic, paprika and full, in enum order; DeviceManagerTest treats indices 6,
    // 15 and 22 as just past the ends of these sets.
    const int expected[kCardSetCount] = {6, 15, 22};
    for (int set = 0; set < kCardSetCount; ++set) {
        SCOPED_TRACE(set);
        // Pictures have no target dimension, so a card's front is the same on both targets; code
        // pictures, codes and input rects are kept per target.
        EXPECT_EQ(catalogue().pictures[set].size(), expected[set]);
        for (int target = 0; target < kTargetCount; ++target) {
            EXPECT_EQ(catalogue().codePictures[set][target].size(), expected[set]);
            EXPECT_EQ(catalogue().codes[set][target].size(), expected[set]);
            EXPECT_EQ(catalogue().inputRects[set][target].size(), expected[set]);
        }
    }
}

// Only the two number cards of the full set carry a number, a placeholder, a range and label
// boxes; only loop cards carry a loop mark; every other card has its text alone.
TEST(CardCatalogue, NumberCardsAreTheOnlyOnesWithPlaceholdersAndBoxes) {
    // The mark both targets give card 8 of the full set, the loop whose count is typed in.
    const LoopMark typedStart{LoopEdge::opens, LoopKind::typed};
    struct Expected {
        int target;
        int index;
        CardCode code;
        InputRects rects;
    };
    // Each row holds a target, a card index, the whole expected CardCode in field order (kind,
    // text, delayMs, appendNewline, echo, placeholder, scale, loop, range) and the card's three
    // input rects.
    const Expected numberCards[] = {
        {kJam,
         2,
         {1, "WAIT @", -1, true, true, "@", 60.0f, {}, {0, 5460, 1, 6, NumberUnit::seconds}},
         {{0, -13, 50, 30}, {-30, -47, 40, 13}, {-47, 0, 60, 20}}},
        {kLatte,
         2,
         {1, "sleep(@*go);", -1, true, true, "@", 1000.0f, {}, {0, 600000, 3, 1, NumberUnit::seconds}},
         {{0, -13, 50, 30}, {-30, -47, 40, 13}, {-31, 0, 55, 20}}},
        {kJam,
         8,
         {1, "FOR $ = 1 TO @", -1, true, true, "@", 1.0f, typedStart, {1, 32766, 0, 1, NumberUnit::times}},
         {{0, 3, 50, 30}, {-76, -47, 25, 13}, {-77, 0, 20, 20}}},
        {kLatte,
         8,
         {1,
          "$=0;\nwhile($<@&go){",
          -1,
          true,
          true,
          "@",
          1.0f,
          typedStart,
          {1, 999999, 0, 1, NumberUnit::times}},
         {{0, 3, 50, 30}, {-76, -47, 25, 13}, {-37, -9, 15, 20}}},
    };
    for (const Expected& e : numberCards) {
        SCOPED_TRACE(e.code.text);
        EXPECT_EQ(catalogue().codes[kFull][e.target][e.index], e.code);
        EXPECT_EQ(catalogue().inputRects[kFull][e.target][e.index], e.rects);
        // The back label shows the number times the scale: the board's number.
        const NumberRange& range = e.code.range;
        // Jam WAIT: its range has decimals 1 and unitsPerStep 6, so 6 × 10^1 = 60, its scale;
        // latte WAIT gives 1 × 10^3 = 1000; both loop cards give 1 × 10^0 = 1.
        EXPECT_EQ(e.code.scale, range.unitsPerStep * std::pow(10.0, range.decimals));
    }

    for (int set = 0; set < kCardSetCount; ++set)
        for (int target = 0; target < kTargetCount; ++target)
            for (std::size_t i = 0; i < catalogue().codes[set][target].size(); ++i) {
                // Skips the four number cards checked above: indices 2 and 8 of the full set, on
                // both targets.
                if (set == kFull && (i == 2 || i == 8)) continue;
                SCOPED_TRACE(testing::Message() << set << "/" << target << "/" << i);
                const CardCode& code = catalogue().codes[set][target][i];
                // A default CardCode with only the text and loop copied in, so the comparison
                // fails if any other field strays from its default.
                CardCode textOnly;
                textOnly.text = code.text;
                textOnly.loop = code.loop;
                EXPECT_EQ(code, textOnly); // only the text is set, and the loop mark
                EXPECT_FALSE(code.text.empty());
                // Cards without a number have no label boxes.
                EXPECT_TRUE(catalogue().inputRects[set][target][i].empty());
            }
}

// The loop cards: each start and the end card that shows its mark, the same on both targets.
TEST(CardCatalogue, LoopCardsAreMarkedWithTheirKind) {
    struct Case {
        int set;
        int index;
        LoopMark mark;
    };
    // Basic's forever loop is cards 4 and 5; the full set holds the three, five and typed loops as
    // pairs 4/5, 6/7 and 8/9, the start first.
    const Case cases[] = {
        {0, 4, {LoopEdge::opens, LoopKind::forever}}, {0, 5, {LoopEdge::closes, LoopKind::forever}},
        {2, 4, {LoopEdge::opens, LoopKind::three}},   {2, 5, {LoopEdge::closes, LoopKind::three}},
        {2, 6, {LoopEdge::opens, LoopKind::five}},    {2, 7, {LoopEdge::closes, LoopKind::five}},
        {2, 8, {LoopEdge::opens, LoopKind::typed}},   {2, 9, {LoopEdge::closes, LoopKind::typed}},
    };
    // Counts marked cards on jam only; the bool from != adds 1 for each marked card.
    int marked = 0;
    for (int set = 0; set < kCardSetCount; ++set)
        for (const CardCode& code : catalogue().codes[set][kJam])
            marked += code.loop != LoopMark{};
    // Eight marked cards, as many as the rows of cases, so no card outside that table carries a
    // mark.
    EXPECT_EQ(marked, 8);
    for (const Case& c : cases)
        for (int target = 0; target < kTargetCount; ++target)
            EXPECT_EQ(catalogue().codes[c.set][target][c.index].loop, c.mark) << c.set << "/" << c.index;
}

// 20 counters for 20 nested counted loops, the same letters on both targets, none that another
// card uses; and the jam label of the first forever loop.
TEST(CardCatalogue, LoopNames) {
    // Twenty counter names with O left out; on latte, o is the output variable that the prologue
    // declares and the out cards update.
    const std::vector<std::string> jam = {"I", "J", "K", "L", "M", "N", "P", "Q", "R", "S",
                                          "T", "U", "V", "W", "X", "Y", "Z", "A", "B", "C"};
    EXPECT_EQ(catalogue().profiles[kJam].loopVariables, jam);
    std::vector<std::string> latte;
    // The latte names are the jam letters lowered by their ASCII offset, for example "I" becomes
    // "i".
    for (const std::string& name : jam)
        latte.push_back(std::string(1, static_cast<char>(name[0] - 'A' + 'a')));
    EXPECT_EQ(catalogue().profiles[kLatte].loopVariables, latte);
    EXPECT_EQ(catalogue().profiles[kJam].foreverLabel, "@LOOP");
    // The last prologue line declares o, go and all twenty lowercase counters in one statement.
    EXPECT_EQ(catalogue().profiles[kLatte].prologue.back().text,
              "var o=0;var go=1;var i,j,k,l,m,n,p,q,r,s,t,u,v,w,x,y,z,a,b,c;");
}

TEST(CardCatalogue, SpotChecksOfCodes) {
    struct Case {
        int set;
        int target;
        int index;
        const char* text;
    };
    // In these texts "$" stands for the loop's counter or label and "@" for a typed number. The
    // latte loop closes recompute go before the brace, and the sleep texts multiply their
    // milliseconds by go.
    const Case cases[] = {
        {0, kJam, 4, "$"},
        {0, kJam, 5, "GOTO $"},
        {0, kLatte, 4, "while(go){"},
        {0, kLatte, 2, "sleep(1000*go);"},
        {2, kJam, 4, "FOR $ = 1 TO 3"},
        {2, kLatte, 6, "$=0;\nwhile($<5&go){"},
        {1, kJam, 0, "OUT 33"},
        {1, kLatte, 9, "pwm(3, 600);"},
        {1, kJam, 14, "PWM 4, 60"},
        {1, kLatte, 10, "pwm(3, 1450);"},
        {0, kLatte, 5, "go=go&uart()<0;}"},
        {2, kLatte, 5, "$=$+1;\ngo=go&uart()<0;}"},
        {2, kLatte, 9, "$=$+1;\ngo=go&uart()<0;}"},
        {2, kLatte, 1, "sleep(10000*go);"},
        {2, kJam, 9, "NEXT"},
        {2, kLatte, 17, "out(o=o&~8);"},
        {2, kLatte, 20, "out(o=o|32);"},
        {2, kJam, 21, "OUT 6, 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue().codes[c.set][c.target][c.index].text, c.text) << c.set << "/" << c.index;
}

// Each target has a plain and an "_on" image for its switch button.
TEST(CardCatalogue, TargetButtonImages) {
    EXPECT_EQ(catalogue().profiles[kJam].targetButtonImage, "res/r_to_jam.png");
    EXPECT_EQ(catalogue().profiles[kJam].targetButtonImageOn, "res/r_to_jam_on.png");
    EXPECT_EQ(catalogue().profiles[kLatte].targetButtonImage, "res/r_to_latte.png");
    EXPECT_EQ(catalogue().profiles[kLatte].targetButtonImageOn, "res/r_to_latte_on.png");
}
