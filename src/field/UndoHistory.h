#pragma once

#include "field/FieldState.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The editor's undo and redo: the field after each finished edit, for as long as the editor is
// open. An edit after an undo drops the steps that could have been redone; past the limit the
// oldest step goes.
class UndoHistory {
  public:
    static constexpr std::size_t kDefaultLimit = 200;

    explicit UndoHistory(std::size_t limit = kDefaultLimit);

    // Starts again from `state`, with nothing to undo or redo.
    void reset(FieldState state);
    // A finished edit. True when it made a new step; an edit that changed nothing (a card put down
    // where it was) only refreshes the current state, so that its stacking is kept.
    bool record(FieldState state);
    // A card made anew by an undo or redo now shows what `old` showed, in every step.
    void renameNode(std::uintptr_t old, std::uintptr_t now);

    bool canUndo() const { return current_ > 0; }
    bool canRedo() const { return current_ + 1 < states_.size(); }
    std::size_t undoCount() const { return current_; }
    std::size_t redoCount() const { return states_.size() - current_ - 1; }

    // The state to go back to, or null when there is none; it becomes the current one.
    const FieldState* undo();
    // The state to go forward to again, or null when there is none.
    const FieldState* redo();
    const FieldState& current() const { return states_[current_]; }

  private:
    std::deque<FieldState> states_;
    std::size_t current_ = 0;
    std::size_t limit_;
};
