/*
 * Keeps the program state after each step in a deque, with current_ indexing the one shown. record
 * trims the redo tail before appending, while undo and redo only move current_.
 */
#include "program/UndoHistory.h"

#include <algorithm>
#include <utility>

namespace program {

// Starts with one default state, so current() is valid before any reset; a limit of 0 becomes 1.
UndoHistory::UndoHistory(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {
    states_.emplace_back();
}

void UndoHistory::reset(ProgramState state) {
    states_.clear();
    states_.push_back(std::move(state));
    current_ = 0;
}

bool UndoHistory::record(ProgramState state) {
    if (state.sameEdit(states_[current_])) {
        states_[current_] = std::move(state);
        return false;
    }
    states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(current_ + 1), states_.end());
    states_.push_back(std::move(state));
    // With limit 200, at most 201 states remain: the current one plus 200 to undo.
    if (states_.size() > limit_ + 1) states_.pop_front();
    current_ = states_.size() - 1;
    return true;
}

const ProgramState* UndoHistory::undo() {
    if (!canUndo()) return nullptr;
    return &states_[--current_];
}

const ProgramState* UndoHistory::redo() {
    if (!canRedo()) return nullptr;
    return &states_[++current_];
}

} // namespace program
