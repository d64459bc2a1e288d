/*
 * Tests PaperSize::fromLocaleVariables, which picks Letter or A4 from locale variables read
 * through a lookup callback, and checks the two sizes in points.
 */
#include "print/PaperSize.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

TEST(PaperSize, LetterWhereTheLocalesTerritoryPrintsOnLetterA4Elsewhere) {
    const struct {
        std::map<std::string, std::string> variables;
        const char* expected;
    } cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, "Letter"},
        {{{"LANG", "fr_CA.UTF-8"}}, "Letter"},
        {{{"LANG", "es_MX"}}, "Letter"},
        {{{"LANG", "fil_PH.UTF-8"}}, "Letter"},
        {{{"LANG", "en_GB.UTF-8"}}, "A4"},
        {{{"LANG", "ja_JP.UTF-8"}}, "A4"},
        {{{"LANG", "de_DE@euro"}}, "A4"},
        {{{"LANG", "C"}}, "A4"},
        {{{"LANG", "C.UTF-8"}}, "A4"},
        {{}, "A4"},
        // LC_PAPER decides over LANG, and LC_ALL over both; an empty one does not count.
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_PAPER", "en_US.UTF-8"}}, "Letter"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_PAPER", "en_GB.UTF-8"}}, "A4"},
        {{{"LC_ALL", "en_CA.UTF-8"}, {"LC_PAPER", "ja_JP.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "Letter"},
        {{{"LC_ALL", ""}, {"LC_PAPER", "en_US.UTF-8"}}, "Letter"},
    };
    for (const auto& c : cases) {
        // The lookup returns nullptr for a variable the case does not set. An unset variable
        // therefore differs from an empty one, as in the case where LC_ALL is "".
        const PaperSize& paper = PaperSize::fromLocaleVariables([&](const char* name) -> const char* {
            const auto it = c.variables.find(name);
            return it == c.variables.end() ? nullptr : it->second.c_str();
        });
        // `said` lists the case's variables, to name the failing case in the message.
        std::string said;
        for (const auto& [name, value] : c.variables)
            said += name + "=" + value + " ";
        EXPECT_STREQ(paper.name, c.expected) << said;
    }
    // Points are 1/72 inch, so width / 72 * 25.4 is millimetres: A4's 595.276 points come to about
    // 210 mm.
    EXPECT_NEAR(PaperSize::a4.width / 72 * 25.4, 210, 0.01);
    EXPECT_NEAR(PaperSize::a4.height / 72 * 25.4, 297, 0.01);
    // Letter is 8.5 by 11 inches, which is 612 by 792 points.
    EXPECT_EQ(PaperSize::letter.width, 612);
    EXPECT_EQ(PaperSize::letter.height, 792);
}

} // namespace
