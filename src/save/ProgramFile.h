#pragma once

#include "engine/Value.h"
#include "program/StoredCard.h"

#include <vector>

// The cards of a program file as the property list holds them: one dictionary a card, in the
// program's order, with its catalogue entry ("tab", "index"), its place in whole units ("x", "y"),
// its stacking ("zorder"), its number ("value"), the row it held ("row", -1 when loose) and the
// cards it was linked to ("links", their places in the file, -1 for none). Keys are read the way
// older files and damaged ones need: one that is missing reads as 0 or empty.
class ProgramFile {
  public:
    static std::vector<program::StoredCard> read(const engine::ValueVector& cards);
    static engine::ValueVector write(const std::vector<program::StoredCard>& cards);
};
