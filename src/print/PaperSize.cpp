/*
 * Picks a sheet size from a territory code or from locale variables, using a fixed list of Letter
 * territories. fromLocaleVariables takes the value of the first variable that is set, cuts it down
 * to its territory and passes that to usesLetter. Anything it does not recognise gives A4.
 */
#include "print/PaperSize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

// Sizes in points: A4 is 210 by 297 mm, so 210 / 25.4 * 72 = 595.2756; Letter is 8.5 by 11 inches.
const PaperSize PaperSize::a4{"A4", 595.2756, 841.8898};
const PaperSize PaperSize::letter{"Letter", 612.0, 792.0};

namespace {

// Where Letter is the custom, as the C library's locales have it.
constexpr std::array<std::string_view, 14> kLetterTerritories = {"US", "CA", "MX", "PH", "PR", "CL", "CO",
                                                                 "VE", "CR", "GT", "PA", "SV", "NI", "DO"};

} // namespace

bool PaperSize::usesLetter(const std::string& territory) {
    std::string upper = territory;
    // Upper-cased, so "ph" matches "PH".
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(kLetterTerritories.begin(), kLetterTerritories.end(), upper) != kLetterTerritories.end();
}

const PaperSize& PaperSize::fromLocaleVariables(const Lookup& lookup) {
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = lookup ? lookup(name) : nullptr;
        // Variables that are unset or empty are skipped; a null lookup skips them all.
        if (value == nullptr || value[0] == '\0') continue;
        // language[_territory][.codeset][@modifier]
        std::string_view locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        const std::size_t underscore = locale.find('_');
        // The first variable that is set decides even when it has no territory: "C" or "POSIX"
        // gives A4 without looking at the later variables. "es_MX.UTF-8" is cut to "es_MX", which
        // gives "MX" and so Letter.
        if (underscore == std::string_view::npos) return a4;
        return usesLetter(std::string(locale.substr(underscore + 1))) ? letter : a4;
    }
    return a4;
}
