#pragma once

#include "program/Card.h"
#include "program/Geometry.h"

#include <array>
#include <vector>

namespace program {

// The program as an undo step keeps it: its cards in their order (that of the program file), where
// they lie and what they hold, and the target.
struct ProgramState {
    struct CardState {
        CardId id = kNoCard;
        CardKind kind;
        std::string value;
        Point position;
        int zOrder = 0;
        // The row it holds (its connector on the row head, and the row head holding it back); -1
        // when it lies free.
        int row = -1;
        // The cards it is linked to, by their places in the list, -1 for none.
        std::array<int, 4> links{-1, -1, -1, -1};
    };

    std::vector<CardState> cards;
    int target = 0;

    // The same program and the same places: only the stacking and the names of the cards may
    // differ. Places count as the same within a hundredth of a unit.
    bool sameEdit(const ProgramState& other) const;
};

} // namespace program
