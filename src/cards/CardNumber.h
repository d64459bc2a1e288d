#pragma once

#include "cards/CardCode.h"

#include <optional>
#include <string>
#include <string_view>

// The numbers of number cards: what a card can hold on the current target, what a child typed
// made into what the card holds, what a card shows, and what the board is told. The card, its
// back label and the board all see the same number: the card's text rounded to the card's step
// and kept inside its range.

// What a number card can hold, for the number entry.
struct CardNumberRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;  // 10^-decimals
    int decimals = 0; // places after the point the card keeps
    NumberUnit unit = NumberUnit::times;
    std::string minimumText; // as the card shows them: "0", "546"
    std::string maximumText;

    bool operator==(const CardNumberRange&) const = default;
};

enum class CardNumberVerdict { accepted, notANumber, belowMinimum, aboveMaximum };

struct CardNumberEntry {
    CardNumberVerdict verdict = CardNumberVerdict::notANumber;
    // Accepted: the text the card holds from now on, the number rounded to the step and written
    // short ("2.5", "3", "0.5"). Empty otherwise.
    std::string text;

    bool operator==(const CardNumberEntry&) const = default;
};

// For card `index` of card set `set` on the current target. A card that holds no number has no
// range; checking a number for it answers notANumber, and its text is shown as it is.
std::optional<CardNumberRange> cardNumberRange(int index, int set);
// What a child typed: optional spaces around, an optional sign, digits with at most one point
// ("3", "2.5", ".5", "5."). Anything else, the empty text among it, is not a number. A number is
// rounded to the card's step (half away from zero) before its range is checked.
CardNumberEntry checkCardNumber(int index, int set, std::string_view typed);
// The text the card shows for the number it stores: the number that will run. A stored text is
// read as the C library's atof reads it ("12abc" is 12, "1e3" is 1000); one that gives no number
// (the empty text too) stands for the bottom of the range, and a number outside the range for the
// nearer end of it.
std::string cardNumberText(int index, int set, std::string_view stored);
// What the board is told for it, as boardNumber says; nothing for a card that holds no number.
std::optional<std::string> cardBoardNumber(int index, int set, std::string_view stored);

// The same for a given range.
CardNumberRange describeNumberRange(const NumberRange& range);
CardNumberEntry checkTypedNumber(const NumberRange& range, std::string_view typed);
std::string shownNumber(const NumberRange& range, std::string_view stored);
// What the board is told for a stored number: a plain decimal integer in the board's unit.
std::string boardNumber(const NumberRange& range, std::string_view stored);
