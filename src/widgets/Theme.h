#pragma once

#include "engine/Types.h"

#include <array>
#include <cmath>
#include <string_view>

// The app's colours, in one place so that every text is chosen against what lies behind it. A
// child reads from a distance on a classroom screen: every text keeps at least 4.5:1 against its
// ground (the WCAG measure), which the light theme blue never gives with white.
namespace theme {

// Grounds.
inline constexpr engine::Color3B kBlue{105, 208, 238};       // the browser, the editor's bands and frames
inline constexpr engine::Color3B kPaper{255, 255, 255};      // the field, the palette, the bars, the boxes
inline constexpr engine::Color3B kPaleBlue{205, 240, 251};   // the column behind the run controls
inline constexpr engine::Color3B kCountBadge{255, 246, 204}; // the badge of a palette card's count
// Paper under the grey veil of an open chooser.
inline constexpr engine::Color3B kVeiledPaper{191, 191, 191};

// Texts.
inline constexpr engine::Color3B kInk{22, 52, 78};        // on the blue and on paper
inline constexpr engine::Color3B kDeepBlue{0, 96, 138};   // the theme's hue where it must read on paper
inline constexpr engine::Color3B kQuietInk{96, 108, 120}; // hints on paper

inline constexpr engine::Color4B opaque(engine::Color3B colour) {
    return engine::Color4B(colour, 255);
}

struct TextOnGround {
    std::string_view where;
    engine::Color3B text;
    engine::Color3B ground;
};

// Every text of the app's screens with the colour it is drawn in and what lies behind it.
inline constexpr std::array kTexts{
    TextOnGround{"browser: the app's name", kInk, kBlue},
    TextOnGround{"browser: where to begin", kInk, kBlue},
    TextOnGround{"browser: a program's title", kInk, kBlue},
    TextOnGround{"browser: the title being renamed", kInk, kPaper},
    TextOnGround{"editor: the program's title", kDeepBlue, kPaper},
    TextOnGround{"editor: version and copyright", kDeepBlue, kPaper},
    TextOnGround{"editor: board list and chosen board", kInk, kPaper},
    TextOnGround{"editor: the number being typed", kInk, kPaper},
    TextOnGround{"editor: the program as text", kInk, kPaper},
    TextOnGround{"editor: the hint over an empty program text", kQuietInk, kPaper},
    TextOnGround{"editor: the note over the program text", kPaper, kInk},
    TextOnGround{"editor: the note under a built-in port", kQuietInk, kPaper},
    TextOnGround{"editor: the hint on a new program's first row", kDeepBlue, kPaper},
    TextOnGround{"editor: the name of the board button", kInk, kPaleBlue},
    TextOnGround{"editor: the names of the boards in their chooser", kInk, kVeiledPaper},
    TextOnGround{"editor: a palette card's count", kInk, kCountBadge},
};

// WCAG 2 relative luminance, 0 for black to 1 for white.
inline double relativeLuminance(engine::Color3B colour) {
    const auto channel = [](std::uint8_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b);
}

// From 1 (the same) to 21 (black on white), whichever of the two is lighter.
inline double contrastRatio(engine::Color3B a, engine::Color3B b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::fmax(la, lb) + 0.05) / (std::fmin(la, lb) + 0.05);
}

inline constexpr double kMinimumContrast = 4.5;

} // namespace theme
