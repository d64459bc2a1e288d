#pragma once

#include "program/Geometry.h"

#include <array>
#include <climits>
#include <compare>
#include <cstdint>
#include <string>

namespace program {

// A card's name for as long as the editor is open: never given to another card, kept by undo and
// redo, so that whatever shows the card (its sprite, a mark) stays its own.
using CardId = std::uint32_t;
constexpr CardId kNoCard = 0;

// Which catalogue entry a card is: its card set (palette tab) and its place in that set.
struct CardKind {
    int tab = 0;
    int index = 0;

    auto operator<=>(const CardKind&) const = default;
};

// One card lying on the field.
struct Card {
    CardId id = kNoCard;
    CardKind kind;
    // The number typed into a number card; empty for other cards.
    std::string value;
    // The card's centre, in content units.
    Point position;
    // Stacking: a higher one is drawn over a lower one; equal ones in the order they were laid.
    int zOrder = INT_MAX;
    // The row head the card's connector is on, -1 for none. Normally that row holds the card back
    // (Program::rowCard); only a card that does both is in the program.
    int head = -1;
    // The cards it is linked to: 0 the card in the line above, 2 the card in the line below; 1
    // pairs with 3. A chain picked up from a loose card follows them.
    std::array<CardId, 4> links{};
};

} // namespace program
