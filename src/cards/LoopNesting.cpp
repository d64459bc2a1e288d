/*
 * Keeps the open loops as a stack. `open` pushes a start, and `close` cuts the stack back to the
 * innermost start of the same kind. The forever count runs over the whole pass until `reset`, not
 * just over loops still open.
 */
#include "cards/LoopNesting.h"

#include <algorithm>
#include <iterator>

void LoopNesting::reset() {
    open_.clear();
    foreverCount_ = 0;
}

const LoopNesting::Loop& LoopNesting::open(LoopKind kind, int row, int slot) {
    Loop loop{kind, row, slot, 0, 0};
    if (kind == LoopKind::forever) {
        loop.foreverOrdinal = foreverCount_++;
    } else {
        // Counts only the enclosing open loops that are not forever: inside forever, then three, a
        // five gets depth 2.
        loop.countedDepth =
            1 + static_cast<int>(std::count_if(open_.begin(), open_.end(), [](const Loop& outer) {
                return outer.kind != LoopKind::forever;
            }));
    }
    return open_.emplace_back(loop);
}

std::optional<LoopNesting::Loop> LoopNesting::close(LoopKind kind, std::vector<Loop>* abandoned) {
    const auto found =
        std::find_if(open_.rbegin(), open_.rend(), [kind](const Loop& loop) { return loop.kind == kind; });
    if (found == open_.rend()) return std::nullopt;
    // `base()` of a reverse iterator points one element past it, so `prev` gives the matching
    // start itself.
    const auto start = std::prev(found.base());
    const Loop closed = *start;
    if (abandoned) abandoned->insert(abandoned->end(), std::next(start), open_.end());
    open_.erase(start, open_.end());
    return closed;
}
