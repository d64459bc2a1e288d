#pragma once

#include "program/ProgramState.h"

#include <cstddef>
#include <deque>

namespace program {

// The editor's undo and redo: the program after each finished edit, for as long as the editor is
// open. An edit after an undo drops the steps that could have been redone; past the limit the
// oldest step goes. Cards keep their names from step to step, so a card an undo brings back is
// the same card every other step has.
class UndoHistory {
  public:
    static constexpr std::size_t kDefaultLimit = 200;

    explicit UndoHistory(std::size_t limit = kDefaultLimit);

    // Starts again from `state`, with nothing to undo or redo.
    void reset(ProgramState state);
    // A finished edit. True when it made a new step; an edit that changed nothing (a card put down
    // where it was) only refreshes the current state, so that its stacking is kept.
    bool record(ProgramState state);

    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ + 1 < states_.size(); }
    std::size_t undoCount() const { return current_; }
    std::size_t redoCount() const { return states_.size() - current_ - 1; }

    // The state to go back to, or null when there is none; it becomes the current one.
    const ProgramState* undo();
    // The state to go forward to again, or null when there is none.
    const ProgramState* redo();
    const ProgramState& current() const { return states_[current_]; }

  private:
    std::deque<ProgramState> states_;
    std::size_t current_ = 0;
    std::size_t limit_;
};

} // namespace program
