#include "program/Drag.h"

#include "program/Program.h"

#include <algorithm>
#include <limits>
#include <map>

namespace program {

Drag::Drag(Program& program, CardId grabbed) : program_(program) {
    if (const Card* card = program_.find(grabbed)) {
        cards_.push_back(grabbed);
        heldRow_ = program_.heldRow(*card);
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

    if (heldRow_ >= 0) {
        // The finger's own way: near the content's edge the group could not follow it that far.
        heldOffset_ += delta;
        if (heldOffset_.length() <= reach) return change;
        // Pulled far enough: the group comes loose and is back under the finger, as far as the
        // field lets it. The snap's own shift is taken back.
        rowLeft_ = heldRow_;
        delta = heldOffset_ - snapShift_;
        for (const CardId id : cards_) {
            if (Card* m = program_.findCard(id)) program_.detach(*m);
        }
        heldRow_ = -1;
        heldOffset_ = {};
        snapShift_ = {};
    }
    delta = program_.clampDelta(*lead, cards_, delta, frame);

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

    // The row just left is not taken again while the group lies within its reach: pulled toward
    // an edge, the group may not get further from it.
    if (rowLeft_ >= 0 && program_.connectionPoint(*lead).distance(program_.rowPoint(rowLeft_)) >= reach)
        rowLeft_ = -1;
    const int row = program_.nearestFreeRow(*lead, reach, rowLeft_);
    const std::vector<int> rows =
        row >= 0 && program_.facesRowHeads() ? program_.fitGroup(cards_, row, reach) : std::vector<int>{};
    if (!rows.empty()) {
        snapShift_ = program_.rowPoint(row) - program_.connectionPoint(*lead);
        for (std::size_t k = 0; k < cards_.size(); ++k) {
            Card* m = program_.findCard(cards_[k]);
            m->position += program_.rowPoint(rows[k]) - program_.connectionPoint(*m);
            program_.connect(*m, rows[k]);
        }
        heldRow_ = row;
        rowLeft_ = -1;
    }
    if (program_.settleLinks()) change.linksChanged = true;

    for (const auto& [id, was] : from) {
        const Card* m = program_.find(id);
        if (m && !(m->position == was)) change.moved.push_back({id, was, m->position, false});
    }
    program_.noteRows(rowsBefore, change);
    return change;
}

Change Drag::putDown(const DragFrame& frame) {
    Change change;
    const Card* lead = program_.find(grabbed());
    if (!lead) return change;
    rowLeft_ = -1;
    Point shift;
    if (heldRow_ < 0) {
        // Left of a panel that covers the field's right, where the child can see it.
        float right = -std::numeric_limits<float>::infinity();
        for (const CardId id : cards_) {
            if (const Card* m = program_.find(id))
                right = std::max(right, frame.screenX(m->position.x + program_.sizeOf(m->kind).width * 0.5f));
        }
        if (right > frame.restRight) shift.x = frame.contentWidth(frame.restRight - right);
    }
    change.append(move(shift, frame));
    // A loose group resting right over a row another card holds would look connected: it moves
    // a little aside.
    if (heldRow_ < 0 && program_.liesOnRowPoint(cards_)) change.append(move(Program::kAside, frame));
    return change;
}

} // namespace program
