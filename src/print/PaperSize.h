#pragma once

#include <functional>
#include <string>

// The sheet a printed program is laid out for: A4, or Letter where the custom of the user's
// territory is Letter (the Americas' Letter countries and the Philippines).
struct PaperSize {
    const char* name;
    // In PDF points (1/72 inch).
    double width;
    double height;

    static const PaperSize a4;
    static const PaperSize letter;

    // From the locale variables as POSIX programs read the paper size: the first of LC_ALL,
    // LC_PAPER and LANG that is set; its territory ("en_US.UTF-8" gives US) decides.
    using Lookup = std::function<const char*(const char* name)>;
    static const PaperSize& fromLocaleVariables(const Lookup& lookup);
    // Whether a territory ("US", "ph") prints on Letter.
    static bool usesLetter(const std::string& territory);
    // This system's: the locale variables on Linux; on Windows the regional settings.
    static const PaperSize& forThisSystem();
};
