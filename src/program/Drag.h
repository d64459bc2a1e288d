#pragma once

#include "program/Card.h"
#include "program/Change.h"
#include "program/DragFrame.h"
#include "program/Geometry.h"

#include <vector>

namespace program {

class Program;

// Cards moved together by a finger, fed with the finger's moves in content units. The group is
// kept inside the field; its first card snaps onto a free row head within reach when every other
// card of the group comes onto a free row too, each onto the row nearest it. A group snapped onto
// a row (or taken from one) is held there until the finger has pulled it further than the snap
// distance, whichever way; it then comes loose and catches up with the finger as far as the field
// lets it, and snaps back onto the row it left only once put down there or brought back to it.
class Drag {
  public:
    // The group of the one card under the finger; held at its row when its connector is on one.
    Drag(Program& program, CardId grabbed);

    CardId grabbed() const { return cards_.empty() ? kNoCard : cards_.front(); }
    const std::vector<CardId>& cards() const { return cards_; }
    bool contains(CardId id) const;
    // The row the group is held at; -1 while it moves freely.
    int heldRow() const { return heldRow_; }
    // How far the finger has moved since the group was held.
    Point heldOffset() const { return heldOffset_; }
    // The row the group came loose from while it still lies within reach of it; -1 for none.
    int rowLeft() const { return rowLeft_; }

    // Restacks so that the group is on top.
    Change raise();
    // The grabbed card and the cards it carries (Program::chainFrom) become the group, on top.
    Change takeChain();
    // The finger moved by `delta`.
    Change move(Point delta, const DragFrame& frame);
    // The finger let go: where the group comes to rest decides. A loose group that a panel would
    // cover moves left of it; it snaps wherever a slow drop there would have snapped.
    Change putDown(const DragFrame& frame);

  private:
    Program& program_;
    std::vector<CardId> cards_;
    int heldRow_ = -1;
    Point heldOffset_;
    // How far the last snap moved the group; taken back when it comes loose, so that the group is
    // back under the finger instead of running ahead of it by a snap per row crossed.
    Point snapShift_;
    int rowLeft_ = -1;
};

} // namespace program
