#pragma once

#include "cards/CardCode.h"
#include "cards/ProgramGenerator.h"

#include <vector>

// A loop card without a partner: a start whose end is missing, or an end whose start is missing.
struct UnpairedLoopCard {
    enum class Fault { startWithoutEnd, endWithoutStart };

    int row = 0;
    int slot = 0;
    LoopMark loop; // the card's own mark: start or end, and of which loop
    Fault fault = Fault::startWithoutEnd;

    bool operator==(const UnpairedLoopCard&) const = default;
};

// Every loop card of the field that has no partner, in field order (row, then slot). Starts and
// ends pair by nesting, as LoopNesting pairs them; an end closes only a start of its own kind (the
// mark both cards show: forever, 3, 5 or a typed count). Reads the field and the catalogue only.
std::vector<UnpairedLoopCard> findUnpairedLoops(const CardField& field);
