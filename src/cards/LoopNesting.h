#pragma once

#include "cards/CardCode.h"

#include <optional>
#include <vector>

// Pairs loop starts with their ends in the order the cards come, top row first. An end closes the
// innermost open start of its own kind; starts opened inside that one and still open lack their
// end, and an end with no open start of its kind lacks its start.
class LoopNesting {
  public:
    struct Loop {
        LoopKind kind = LoopKind::none;
        int row = 0;
        int slot = 0;
        // Counted loops: 1 for the outermost, one more for each counted loop around it. 0 for a
        // forever loop.
        int countedDepth = 0;
        // Forever loops: how many forever loops started before this one. 0 for a counted loop.
        int foreverOrdinal = 0;
    };

    void reset();
    // A start; the loop it opens.
    const Loop& open(LoopKind kind, int row, int slot);
    // An end: the loop it closes, or nothing when no open loop has its kind. The loops opened
    // inside the closed one are closed with it and, when `abandoned` is given, added to it.
    std::optional<Loop> close(LoopKind kind, std::vector<Loop>* abandoned = nullptr);
    // Innermost last.
    const std::vector<Loop>& openLoops() const { return open_; }

  private:
    std::vector<Loop> open_;
    int foreverCount_ = 0;
};
