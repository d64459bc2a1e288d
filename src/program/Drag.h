#pragma once

#include "program/Card.h"
#include "program/Change.h"
#include "program/DragFrame.h"
#include "program/Geometry.h"

#include <vector>

namespace program {

class Program;

// Cards moved together by a finger, fed with the finger's moves in content units. The group is
// kept inside the field; its first card snaps onto a free row head within reach, and the others
// take the rows nearest them. A group snapped onto a row (or taken from one) is held there until
// the finger has pulled it further than the snap distance; it then comes loose and catches up
// with the finger.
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

    // Restacks so that the group is on top.
    Change raise();
    // The grabbed card and the cards it carries (Program::chainFrom) become the group, on top.
    Change takeChain();
    // The finger moved by `delta`.
    Change move(Point delta, const DragFrame& frame);

  private:
    Program& program_;
    std::vector<CardId> cards_;
    int heldRow_ = -1;
    Point heldOffset_;
    // How far the last snap moved the group; taken back when it comes loose, so that the group is
    // back under the finger instead of running ahead of it by a snap per row crossed.
    Point snapShift_;
};

} // namespace program
