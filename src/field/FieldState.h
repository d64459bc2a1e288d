#pragma once

#include "engine/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One card of the field as an undo step keeps it.
struct CardState {
    // The card node it was: a hint for reusing that node, compared but never followed.
    std::uintptr_t node = 0;
    int tab = 0;
    int index = 0;
    engine::Vec2 position;
    int zOrder = 0;
    std::string value;
    // The row whose head it is snapped to; -1 when it lies free.
    int row = -1;
    // The cards it is linked to above and below (positions in the state's list), -1 for none.
    std::array<int, 4> links{-1, -1, -1, -1};
};

// What an undo step puts back: the field's cards in their order (that of the program file) and
// the target.
struct FieldState {
    std::vector<CardState> cards;
    int target = 0;

    // The same program and the same places: only the stacking of the cards and the nodes that
    // show them may differ. Positions count as the same within a hundredth of a unit.
    bool sameEdit(const FieldState& other) const;
};
