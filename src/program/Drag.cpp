#include "program/Drag.h"

#include "program/Program.h"

#include <algorithm>
#include <map>

namespace program {

Drag::Drag(Program& program, CardId grabbed) : program_(program) {
    if (const Card* card = program_.find(grabbed)) {
        cards_.push_back(grabbed);
        heldRow_ = card->head;
    }
}

bool Drag::contains(CardId id) const {
    return std::find(cards_.begin(), cards_.end(), id) != cards_.end();
}

Change Drag::raise() {
    return program_.raise(cards_);
}

Change Drag::takeChain() {
    if (cards_.empty()) return {};
    cards_ = program_.chainFrom(grabbed());
    return raise();
}

Change Drag::move(Point delta, const DragFrame& frame) {
    Change change;
    Card* lead = program_.findCard(grabbed());
    if (!lead) return change;
    const float reach = frame.snapReach();
    const std::vector<CardId> rowsBefore = program_.rows_;
    std::map<CardId, Point> from;
    for (const CardId id : cards_) {
        if (const Card* m = program_.find(id)) from[id] = m->position;
    }

    // While held the group lies away from where the finger would have it.
    const Point pending = heldRow_ >= 0 ? heldOffset_ - snapShift_ : Point{};
    delta = program_.clampDelta(*lead, cards_, delta, pending, frame);

    if (heldRow_ >= 0) {
        heldOffset_ += delta;
        if (heldOffset_.length() <= reach) return change;
        // Pulled far enough: the group comes loose and is back under the finger. The snap's own
        // shift is taken back, and this move's delta follows in the free move below.
        const Point catchUp = heldOffset_ - snapShift_ - delta;
        for (const CardId id : cards_) {
            if (Card* m = program_.findCard(id)) {
                m->position += catchUp;
                program_.detach(*m);
            }
        }
        heldRow_ = -1;
        heldOffset_ = {};
        snapShift_ = {};
    }

    for (const CardId id : cards_) {
        Card* m = program_.findCard(id);
        if (!m) continue;
        // Cards left behind are no longer linked to the group.
        for (std::size_t i = 0; i < 4; ++i) {
            const CardId linked = m->links[i];
            if (linked != kNoCard && !contains(linked)) {
                if (Card* other = program_.findCard(linked)) other->links[(i + 2) % 4] = kNoCard;
                m->links[i] = kNoCard;
                change.linksChanged = true;
            }
        }
        m->position += delta;
    }

    const int row = program_.nearestFreeRow(*lead, reach);
    if (row >= 0 && program_.facesRowHeads()) {
        program_.connect(*lead, row);
        heldRow_ = row;
        program_.takeRowNeighbours(*lead, row);
        change.linksChanged = true;
        const Point shift = program_.rowPoint(row) - program_.connectionPoint(*lead);
        snapShift_ = shift;
        for (const CardId id : cards_) {
            if (Card* m = program_.findCard(id)) m->position += shift;
        }
        for (const CardId id : cards_) {
            if (id != lead->id) program_.connectWhereItLies(id, reach);
        }
    }

    for (const auto& [id, was] : from) {
        const Card* m = program_.find(id);
        if (m && !(m->position == was)) change.moved.push_back({id, was, m->position, false});
    }
    program_.noteRows(rowsBefore, change);
    return change;
}

} // namespace program
