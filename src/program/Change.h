#pragma once

#include "program/Card.h"
#include "program/Geometry.h"

#include <vector>

namespace program {

// What one operation of the program changed, for the views to follow. The program is already in
// its end state; a view may animate from where it showed a card to where the card now is.
struct Change {
    struct Move {
        CardId card = kNoCard;
        Point from;
        Point to;
        // A row edit carried the card to another row: it slides there rather than jumping.
        bool slide = false;
    };

    // Cards laid on the field, and cards taken off it.
    std::vector<CardId> added;
    std::vector<CardId> removed;
    std::vector<Move> moved;
    // Rows whose head took a card, and rows whose head no longer holds one.
    std::vector<int> rowsTaken;
    std::vector<int> rowsFreed;
    // Cards whose number changed, and cards whose stacking changed.
    std::vector<CardId> values;
    std::vector<CardId> restacked;
    bool linksChanged = false;
    bool targetChanged = false;
    // An insert the program refused: the last row holds a card, which nothing may push out.
    bool refused = false;
    // The whole program was put in place (opened, or an undo step): every card may differ.
    bool whole = false;

    bool empty() const {
        return added.empty() && removed.empty() && moved.empty() && rowsTaken.empty() && rowsFreed.empty() &&
               values.empty() && restacked.empty() && !linksChanged && !targetChanged && !refused && !whole;
    }
    // The program as the generator reads it may differ: a row took, lost or changed its card.
    bool rowsChanged() const { return !rowsTaken.empty() || !rowsFreed.empty() || whole; }

    // This change followed by `later`.
    void append(Change later);
};

} // namespace program
