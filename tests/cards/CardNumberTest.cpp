// The numbers of the two number cards: their ranges on each target, what a child's typing becomes,
// what a stored number shows and what the board is told.
#include "cards/CardNumber.h"

#include "CardsFixture.h"
#include "cards/ProgramGenerator.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

using Verdict = CardNumberVerdict;

// Lets gtest print a failed CardNumberEntry as its verdict and text. The array is indexed by the
// verdict's integer value, so its order must follow the enum's declaration order.
void PrintTo(const CardNumberEntry& entry, std::ostream* os) {
    static const char* const kVerdicts[] = {"accepted", "not a number", "below the minimum",
                                            "above the maximum"};
    *os << '{' << kVerdicts[static_cast<int>(entry.verdict)] << ", \"" << entry.text << "\"}";
}

namespace {

// The full set, where the two number cards sit: index 2 is the wait card and index 8 is the loop
// with a typed count.
constexpr int kFull = static_cast<int>(CardSet::full);
constexpr int kWait = 2;
constexpr int kLoop = 8;

using CardNumberTest = CardsFixture;

// Each number card reports the range that its current target accepts.
TEST_F(CardNumberTest, EachNumberCardHasTheRangeItsTargetTakes) {
    struct Case {
        Target target;
        int index;
        CardNumberRange expected;
    };
    // Fields in order: minimum, maximum, step, decimals, unit and the two label texts. Jam WAIT
    // counts 5460 tenths in the catalogue and shows up here as 0 to 546 seconds with a step of
    // 0.1.
    const Case cases[] = {
        // WAIT counts sixtieths in 16 bits: 546 s is 32760; a tenth of a second is 6 of them.
        {Target::jam, kWait, {0, 546, 0.1, 1, NumberUnit::seconds, "0", "546"}},
        // FOR counts in 16 bits and steps once past its limit.
        {Target::jam, kLoop, {1, 32766, 1, 0, NumberUnit::times, "1", "32766"}},
        {Target::latte, kWait, {0, 600, 0.001, 3, NumberUnit::seconds, "0", "600"}},
        {Target::latte, kLoop, {1, 999999, 1, 0, NumberUnit::times, "1", "999999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.target) << "/" << c.index);
        // cardNumberRange takes no target argument; it follows the fixture's current target.
        useTarget(c.target);
        const std::optional<CardNumberRange> range = cardNumberRange(c.index, kFull);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(range);
        EXPECT_EQ(range->minimum, c.expected.minimum);
        EXPECT_EQ(range->maximum, c.expected.maximum);
        EXPECT_DOUBLE_EQ(range->step, c.expected.step);
        EXPECT_EQ(range->decimals, c.expected.decimals);
        EXPECT_EQ(range->unit, c.expected.unit);
        EXPECT_EQ(range->minimumText, c.expected.minimumText);
        EXPECT_EQ(range->maximumText, c.expected.maximumText);
    }
    for (const Target target : {Target::jam, Target::latte}) {
        useTarget(target);
        // A card without a number (basic card 0), a full card without a number, an index past the
        // end and a set outside the catalogue all give no range.
        EXPECT_FALSE(cardNumberRange(0, 0)); // LED on
        EXPECT_FALSE(cardNumberRange(4, kFull));
        EXPECT_FALSE(cardNumberRange(99, kFull));
        EXPECT_FALSE(cardNumberRange(kWait, 7));
    }
}

TEST_F(CardNumberTest, TypedNumbersAreRoundedToTheStepAndCheckedAgainstTheRange) {
    // Rejected entries carry empty text.
    const CardNumberEntry notANumber{Verdict::notANumber, ""};
    const CardNumberEntry below{Verdict::belowMinimum, ""};
    const CardNumberEntry above{Verdict::aboveMaximum, ""};
    const auto ok = [](const char* text) { return CardNumberEntry{Verdict::accepted, text}; };
    struct Case {
        const char* typed;
        CardNumberEntry jamWait, latteWait, jamLoop, latteLoop;
    };
    // Columns run jamWait, latteWait, jamLoop, latteLoop, unlike the call order below. Only plain
    // decimals pass: one optional sign, digits with at most one point, and surrounding spaces;
    // exponents, commas and trailing letters do not. Rounding to the step happens before the range
    // check. For example, "2.25" becomes 2.3 on jam WAIT (step 0.1), stays 2.25 on latte (step
    // 0.001) and becomes 2 on the loops. "546.05" rounds to 546.1 and is then above 546, while
    // "600.0004" rounds to 600 and is accepted. Overlong digit strings come out above or below the
    // range, never as notANumber.
    const Case cases[] = {
        {"", notANumber, notANumber, notANumber, notANumber},
        {" ", notANumber, notANumber, notANumber, notANumber},
        {"abc", notANumber, notANumber, notANumber, notANumber},
        {"1e3", notANumber, notANumber, notANumber, notANumber},
        {"1,5", notANumber, notANumber, notANumber, notANumber},
        {"1.2.3", notANumber, notANumber, notANumber, notANumber},
        {"12abc", notANumber, notANumber, notANumber, notANumber},
        {".", notANumber, notANumber, notANumber, notANumber},
        {"-", notANumber, notANumber, notANumber, notANumber},
        {"3", ok("3"), ok("3"), ok("3"), ok("3")},
        {" 12 ", ok("12"), ok("12"), ok("12"), ok("12")},
        {"+4", ok("4"), ok("4"), ok("4"), ok("4")},
        {"007", ok("7"), ok("7"), ok("7"), ok("7")},
        {"5.", ok("5"), ok("5"), ok("5"), ok("5")},
        {"3.0", ok("3"), ok("3"), ok("3"), ok("3")},
        {".5", ok("0.5"), ok("0.5"), ok("1"), ok("1")},
        {"2.5", ok("2.5"), ok("2.5"), ok("3"), ok("3")},
        {"2.25", ok("2.3"), ok("2.25"), ok("2"), ok("2")},
        {"0.35", ok("0.4"), ok("0.35"), below, below},
        {"0", ok("0"), ok("0"), below, below},
        {"-0", ok("0"), ok("0"), below, below},
        {"0.0004", ok("0"), ok("0"), below, below},
        {"0.0005", ok("0"), ok("0.001"), below, below},
        {"0.04", ok("0"), ok("0.04"), below, below},
        {"0.05", ok("0.1"), ok("0.05"), below, below},
        {"-1", below, below, below, below},
        {"-0.06", below, below, below, below},
        {"546", ok("546"), ok("546"), ok("546"), ok("546")},
        {"546.04", ok("546"), ok("546.04"), ok("546"), ok("546")},
        {"546.05", above, ok("546.05"), ok("546"), ok("546")},
        {"600.0004", above, ok("600"), ok("600"), ok("600")},
        {"600.0005", above, above, ok("600"), ok("600")},
        {"32766.4", above, above, ok("32766"), ok("32766")},
        {"32767", above, above, above, ok("32767")},
        {"999999", above, above, above, ok("999999")},
        {"1000000", above, above, above, above},
        {"99999999999999999999999999", above, above, above, above},
        {"0.00000000000000000000000001", ok("0"), ok("0"), below, below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        useTarget(Target::jam);
        // Each typed text is run through all four cards, switching the target between pairs.
        EXPECT_EQ(checkCardNumber(kWait, kFull, c.typed), c.jamWait);
        EXPECT_EQ(checkCardNumber(kLoop, kFull, c.typed), c.jamLoop);
        useTarget(Target::latte);
        EXPECT_EQ(checkCardNumber(kWait, kFull, c.typed), c.latteWait);
        EXPECT_EQ(checkCardNumber(kLoop, kFull, c.typed), c.latteLoop);
    }
    // A card with no number rejects even a well-formed number.
    EXPECT_EQ(checkCardNumber(0, 0, "3"), notANumber); // LED on holds no number
}

// A stored number (typed now, or written by an older version) shows as the number that will run,
// and the board is told that number in its unit: a plain whole number.
TEST_F(CardNumberTest, StoredNumbersShowWhatRunsAndTellTheBoardAPlainWholeNumber) {
    struct Shown {
        const char* text;
        const char* board;
    };
    struct Case {
        const char* stored;
        Shown jamWait, latteWait, jamLoop, latteLoop;
    };
    // Stored text is forgiving: trailing junk is ignored, exponents are read, and an unreadable
    // text goes to the range's bottom (0 for waits, 1 for loops). Out-of-range values are clamped.
    // The board number is derived from the shown, rounded number: "2.25" on jam WAIT shows 2.3,
    // and 2.3 × 60 = 138, not 135. "1e3" is clamped to jam WAIT's 546, and the board gets 32760.
    const Case cases[] = {
        {"", {"0", "0"}, {"0", "0"}, {"1", "1"}, {"1", "1"}},
        {"abc", {"0", "0"}, {"0", "0"}, {"1", "1"}, {"1", "1"}},
        {"3", {"3", "180"}, {"3", "3000"}, {"3", "3"}, {"3", "3"}},
        {"2.5", {"2.5", "150"}, {"2.5", "2500"}, {"3", "3"}, {"3", "3"}},
        {"2.25", {"2.3", "138"}, {"2.25", "2250"}, {"2", "2"}, {"2", "2"}},
        {"12abc", {"12", "720"}, {"12", "12000"}, {"12", "12"}, {"12", "12"}},
        {" 7", {"7", "420"}, {"7", "7000"}, {"7", "7"}, {"7", "7"}},
        {"1e3", {"546", "32760"}, {"600", "600000"}, {"1000", "1000"}, {"1000", "1000"}},
        {"1E-2", {"0", "0"}, {"0.01", "10"}, {"1", "1"}, {"1", "1"}},
        {"-3", {"0", "0"}, {"0", "0"}, {"1", "1"}, {"1", "1"}},
        {"0.001", {"0", "0"}, {"0.001", "1"}, {"1", "1"}, {"1", "1"}},
        {"20000", {"546", "32760"}, {"600", "600000"}, {"20000", "20000"}, {"20000", "20000"}},
        {"99999", {"546", "32760"}, {"600", "600000"}, {"32766", "32766"}, {"99999", "99999"}},
        {"1e400", {"546", "32760"}, {"600", "600000"}, {"32766", "32766"}, {"999999", "999999"}},
        {"1e-400", {"0", "0"}, {"0", "0"}, {"1", "1"}, {"1", "1"}},
        {"inf", {"0", "0"}, {"0", "0"}, {"1", "1"}, {"1", "1"}},
        {"0x10", {"0", "0"}, {"0", "0"}, {"1", "1"}, {"1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.stored + "\"");
        const struct {
            Target target;
            int index;
            Shown expected;
        } cards[] = {{Target::jam, kWait, c.jamWait},
                     {Target::latte, kWait, c.latteWait},
                     {Target::jam, kLoop, c.jamLoop},
                     {Target::latte, kLoop, c.latteLoop}};
        for (const auto& card : cards) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(card.target) << "/" << card.index);
            useTarget(card.target);
            // cardNumberText uses the current target's step and range, like checkCardNumber.
            EXPECT_EQ(cardNumberText(card.index, kFull, c.stored), card.expected.text);
            // The card's range comes from the live code lookup, so boardNumber is checked against
            // what the device manager actually hands out.
            const CardCode code = devices->getCardCode(card.index, kFull);
            EXPECT_EQ(boardNumber(code.range, c.stored), card.expected.board);
            // The card's back label multiplies the shown number by the scale: the board's number.
            EXPECT_EQ(std::llround(std::atof(card.expected.text) * code.scale),
                      std::atoll(card.expected.board));
        }
    }
    // For a card without a number, the stored text comes back unchanged.
    EXPECT_EQ(cardNumberText(0, 0, "x"), "x");
}

// A stored text is read as the C library's atof reads it, in decimal: what it gives, rounded to
// hundredths, is what a wide range keeps. (A text atof reads no number from is the bottom of the
// range instead, above.)
TEST(CardNumber, StoredTextReadsAsAtofReadsIt) {
    // Two decimals and one unit per step, so the board number is the value in hundredths; the huge
    // limits keep clamping out of the way.
    const NumberRange wide{-1'000'000'000'000, 1'000'000'000'000, 2, 1, NumberUnit::times};
    const char* values[] = {"0",     "1",      "3",       "2.5",    "0.75",    "12abc", "  7", "1e3",
                            "1E-2",  "003.1",  "1234.5",  "33.3",   "-0.5",    "7e",    "9x",  "1.5e5",
                            "6e+1",  ".25",    "1000000", "+4",     "-2",      "1e",    "1e+", "2E2x",
                            "1.2.3", "\t\n 8", "5.",      "4.2e-7", "-12.5e-1"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // The expectation comes from atof itself, so exponents, leading whitespace, signs and
        // trailing junk are all judged exactly as atof judges them. For example, "-12.5e-1" gives
        // -1.25, which becomes -125.
        const long long expected = std::llround(std::atof(value) * 100);
        EXPECT_EQ(boardNumber(wide, value), std::to_string(expected));
    }
}

// Every occurrence is replaced, and the search resumes after the inserted number. So "a@b@" with
// "@@" gives "a@@b@@" instead of replacing its own output, and an empty placeholder leaves the
// text untouched.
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

} // namespace
