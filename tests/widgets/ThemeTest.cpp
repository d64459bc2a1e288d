// The theme's texts against their grounds, by the WCAG contrast ratio.
#include "widgets/Theme.h"

#include <gtest/gtest.h>

using engine::Color3B;

TEST(Theme, TheContrastRatioIsTheWcagOne) {
    EXPECT_DOUBLE_EQ(theme::contrastRatio(Color3B(0, 0, 0), Color3B(255, 255, 255)), 21.0);
    EXPECT_DOUBLE_EQ(theme::contrastRatio(Color3B(255, 255, 255), Color3B(0, 0, 0)), 21.0);
    EXPECT_DOUBLE_EQ(theme::contrastRatio(theme::kBlue, theme::kBlue), 1.0);
    // White on the theme blue, as the browser's titles were.
    EXPECT_NEAR(theme::contrastRatio(Color3B(255, 255, 255), theme::kBlue), 1.77, 0.01);
    EXPECT_NEAR(theme::contrastRatio(Color3B(118, 118, 118), Color3B(255, 255, 255)), 4.54, 0.01);
}

TEST(Theme, EveryTextReadsAgainstItsGround) {
    for (const theme::TextOnGround& text : theme::kTexts) {
        EXPECT_GE(theme::contrastRatio(text.text, text.ground), theme::kMinimumContrast) << text.where;
    }
}
