#include "cards/CardNumber.h"

#include "cards/DeviceManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond every range, and small enough that a count of steps times a unit stays in 64 bits.
constexpr long long kSaturated = 100'000'000'000'000'000LL; // 10^17
constexpr int kSaturatedDigits = 17;
constexpr long long kLargestExponent = 1'000'000'000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The white space of the C locale, as atof skips it.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number exactly as written: digits x 10^exponent. Read from the text rather than
// through a double, so that 0.35 is rounded as the child sees it.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    long long exponent = 0;
};

// [sign] digits [. digits] from `at`, moving it behind what was read; false without a digit.
bool readMantissa(std::string_view s, std::size_t& at, Decimal& d) {
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) d.negative = s[at++] == '-';
    bool any = false;
    while (at < s.size() && isDigit(s[at])) {
        d.digits += s[at++];
        any = true;
    }
    if (at < s.size() && s[at] == '.') {
        ++at;
        while (at < s.size() && isDigit(s[at])) {
            d.digits += s[at++];
            --d.exponent;
            any = true;
        }
    }
    d.digits.erase(0, d.digits.find_first_not_of('0'));
    return any;
}

// What a child typed: the whole text a number, spaces around it allowed.
std::optional<Decimal> readTyped(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size() && isSpace(s[at]))
        ++at;
    Decimal d;
    if (!readMantissa(s, at, d)) return std::nullopt;
    while (at < s.size() && isSpace(s[at]))
        ++at;
    if (at != s.size()) return std::nullopt;
    return d;
}

// A stored text, as atof reads it: white space, the number, an exponent with at least one digit;
// the first character that does not fit ends it. Nothing when no digit comes.
std::optional<Decimal> readStored(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size() && isSpace(s[at]))
        ++at;
    Decimal d;
    if (!readMantissa(s, at, d)) return std::nullopt;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        std::size_t e = at + 1;
        bool negative = false;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) negative = s[e++] == '-';
        long long exponent = 0;
        while (e < s.size() && isDigit(s[e]))
            exponent = std::min(exponent * 10 + (s[e++] - '0'), kLargestExponent);
        d.exponent += negative ? -exponent : exponent;
    }
    return d;
}

// value x 10^decimals rounded half away from zero, within +-10^17.
long long toSteps(const Decimal& d, int decimals) {
    if (d.digits.empty()) return 0;
    const long long length = static_cast<long long>(d.digits.size());
    const long long shift = d.exponent + decimals; // the steps are digits x 10^shift
    const long long whole = length + std::min(shift, 0LL);
    if (length + shift > kSaturatedDigits) return d.negative ? -kSaturated : kSaturated;
    long long magnitude = 0;
    for (long long i = 0; i < whole; ++i)
        magnitude = magnitude * 10 + (d.digits[static_cast<std::size_t>(i)] - '0');
    for (long long i = 0; i < shift; ++i)
        magnitude *= 10;
    // The first digit cut off decides; a number whose digits all lie further right rounds to 0.
    if (shift < 0 && whole >= 0 && d.digits[static_cast<std::size_t>(whole)] >= '5') ++magnitude;
    return d.negative ? -magnitude : magnitude;
}

long long storedSteps(const NumberRange& range, std::string_view stored) {
    const std::optional<Decimal> d = readStored(stored);
    if (!d) return range.minimum;
    return std::clamp(toSteps(*d, range.decimals), range.minimum, range.maximum);
}

// "25" steps of tenths is "2.5"; no trailing zeros, no point without decimals.
std::string stepsText(long long steps, int decimals) {
    std::string text = std::to_string(steps < 0 ? -steps : steps);
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
        text.insert(text.size() - places, ".");
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return steps < 0 ? "-" + text : text;
}

std::optional<NumberRange> rangeOf(int index, int set) {
    const CardCode code = DeviceManager::getInstance()->getCardCode(index, set);
    if (code.kind != 1) return std::nullopt;
    return code.range;
}

} // namespace

CardNumberRange describeNumberRange(const NumberRange& range) {
    const double perStep = std::pow(10.0, range.decimals);
    CardNumberRange out;
    out.minimum = static_cast<double>(range.minimum) / perStep;
    out.maximum = static_cast<double>(range.maximum) / perStep;
    out.step = 1.0 / perStep;
    out.decimals = range.decimals;
    out.unit = range.unit;
    out.minimumText = stepsText(range.minimum, range.decimals);
    out.maximumText = stepsText(range.maximum, range.decimals);
    return out;
}

CardNumberEntry checkTypedNumber(const NumberRange& range, std::string_view typed) {
    const std::optional<Decimal> d = readTyped(typed);
    if (!d) return {CardNumberVerdict::notANumber, {}};
    const long long steps = toSteps(*d, range.decimals);
    if (steps < range.minimum) return {CardNumberVerdict::belowMinimum, {}};
    if (steps > range.maximum) return {CardNumberVerdict::aboveMaximum, {}};
    return {CardNumberVerdict::accepted, stepsText(steps, range.decimals)};
}

std::string shownNumber(const NumberRange& range, std::string_view stored) {
    return stepsText(storedSteps(range, stored), range.decimals);
}

std::string boardNumber(const NumberRange& range, std::string_view stored) {
    return std::to_string(storedSteps(range, stored) * range.unitsPerStep);
}

std::optional<CardNumberRange> cardNumberRange(int index, int set) {
    const std::optional<NumberRange> range = rangeOf(index, set);
    if (!range) return std::nullopt;
    return describeNumberRange(*range);
}

CardNumberEntry checkCardNumber(int index, int set, std::string_view typed) {
    const std::optional<NumberRange> range = rangeOf(index, set);
    if (!range) return {CardNumberVerdict::notANumber, {}};
    return checkTypedNumber(*range, typed);
}

std::string cardNumberText(int index, int set, std::string_view stored) {
    const std::optional<NumberRange> range = rangeOf(index, set);
    if (!range) return std::string(stored);
    return shownNumber(*range, stored);
}

std::optional<std::string> cardBoardNumber(int index, int set, std::string_view stored) {
    const std::optional<NumberRange> range = rangeOf(index, set);
    if (!range) return std::nullopt;
    return boardNumber(*range, stored);
}
