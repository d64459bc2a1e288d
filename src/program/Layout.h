#pragma once

#include "program/Card.h"
#include "program/Geometry.h"

#include <functional>
#include <limits>
#include <vector>

namespace program {

// The geometry the rules need, given by whoever shows the field: where each row head takes a
// card, how large the field and each card are, and how many cards each card set has.
struct Layout {
    // Each row head's connection point, top row first: a snapped card's connection point (the
    // middle of its left edge) lies on it.
    std::vector<Point> rowPoints;
    // The field's content height: no card goes below half its height over 0, nor above half its
    // height under this.
    float contentHeight = 0;
    // The content x that the field can show at some zoom and shift: a card reopened beyond them is
    // brought back inside, and only such a card, so that every card comes back where it was laid.
    float contentLeft = -std::numeric_limits<float>::infinity();
    float contentRight = std::numeric_limits<float>::infinity();
    // The size of a card of a kind; an empty size means that no such card can be laid.
    std::function<Extent(CardKind)> cardSize;
    // Cards per card set: a kind outside them is no card.
    std::vector<int> cardsPerSet;
    // Which way the connectors point: a card's to its right, a row head's to its left. A card
    // snaps only where the two point opposite ways.
    Point cardDirection{1, 0};
    Point headDirection{-1, 0};
};

} // namespace program
