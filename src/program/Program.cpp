#include "program/Program.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

namespace program {

namespace {

// A stored place is truncated toward zero, less than a unit off on each axis; a card within two
// units of a row head's point looks connected to anyone who sees it.
constexpr float kStoredPrecision = 2.0f;

// Toward zero, and inside the range of an int whatever the coordinate.
int truncated(float v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(static_cast<double>(v));
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

// At most `limit` bytes, cut before a character that would not fit whole.
std::string cut(std::string value, std::size_t limit) {
    if (value.size() <= limit) return value;
    std::size_t end = limit;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    value.resize(end);
    return value;
}

// The angle between two directions in whole degrees; -1 when one has no direction.
int angle(const Point& a, const Point& b) {
    const float la = a.length();
    const float lb = b.length();
    if (la == 0 || lb == 0) return -1;
    const float cosine = std::clamp(a.dot(b) / (la * lb), -1.0f, 1.0f);
    return static_cast<int>(std::lround(std::acos(cosine) * 180.0f / std::numbers::pi_v<float>));
}

} // namespace

Program::Program(Layout layout) : layout_(std::move(layout)), rows_(layout_.rowPoints.size(), kNoCard) {}

// ---- reading --------------------------------------------------------------------------------------

const Card* Program::find(CardId id) const {
    if (id == kNoCard) return nullptr;
    if (!placesKnown_) {
        places_.clear();
        places_.reserve(cards_.size());
        for (std::size_t i = 0; i < cards_.size(); ++i)
            places_[cards_[i].id] = i;
        placesKnown_ = true;
    }
    const auto place = places_.find(id);
    return place == places_.end() ? nullptr : &cards_[place->second];
}

Card* Program::findCard(CardId id) {
    return const_cast<Card*>(std::as_const(*this).find(id));
}

CardId Program::rowCard(int row) const {
    if (row < 0 || row >= rowCount()) return kNoCard;
    return rows_[static_cast<std::size_t>(row)];
}

int Program::heldRow(CardId id) const {
    const Card* card = find(id);
    return card ? heldRow(*card) : -1;
}

long long Program::placeOf(CardId id) const {
    const Card* card = find(id);
    return card ? static_cast<long long>(card - cards_.data()) : -1;
}

int Program::heldRow(const Card& card) const {
    if (card.head < 0) return -1;
    return rowCard(card.head) == card.id ? card.head : -1;
}

bool Program::lastRowHoldsCard() const {
    return !rows_.empty() && rows_.back() != kNoCard;
}

int Program::count(CardKind kind) const {
    return static_cast<int>(
        std::count_if(cards_.begin(), cards_.end(), [&](const Card& card) { return card.kind == kind; }));
}

bool Program::isKind(CardKind kind) const {
    if (kind.tab < 0 || kind.tab >= static_cast<int>(layout_.cardsPerSet.size())) return false;
    if (kind.index < 0 || kind.index >= layout_.cardsPerSet[static_cast<std::size_t>(kind.tab)]) return false;
    return !sizeOf(kind).empty();
}

Extent Program::sizeOf(CardKind kind) const {
    const auto known = sizes_.find(kind);
    if (known != sizes_.end()) return known->second;
    const Extent size = layout_.cardSize ? layout_.cardSize(kind) : Extent{};
    sizes_.emplace(kind, size);
    return size;
}

Point Program::connectionPoint(const Card& card) const {
    return card.position - Point{sizeOf(card.kind).width * 0.5f, 0};
}

Point Program::rowPoint(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return layout_.rowPoints[static_cast<std::size_t>(row)];
}

Point Program::snappedPosition(CardKind kind, int row) const {
    return rowPoint(row) + Point{sizeOf(kind).width * 0.5f, 0};
}

int Program::rowCount() const {
    return static_cast<int>(rows_.size());
}

int Program::slotCount(int row) const {
    return row >= 0 && row < rowCount() ? 1 : 0;
}

std::optional<PlacedCard> Program::placedCard(int row, int slot) const {
    if (slot < 0 || slot >= slotCount(row)) return std::nullopt;
    const Card* card = find(rowCard(row));
    if (!card) return std::nullopt;
    return PlacedCard{card->kind.tab, card->kind.index, card->value};
}

// ---- the rules of rows and connections ---------------------------------------------------------------

int Program::nearestFreeRow(const Card& card, float reach, int skip) const {
    const Point p = connectionPoint(card);
    float best = std::numeric_limits<float>::max();
    int found = -1;
    for (int row = 0; row < rowCount(); ++row) {
        const CardId holder = rows_[static_cast<std::size_t>(row)];
        if ((holder != kNoCard && holder != card.id) || row == skip) continue;
        const float d = rowPoint(row).distance(p);
        // Ties keep the upper row.
        if (d < reach && d < best) {
            best = d;
            found = row;
        }
    }
    return found;
}

bool Program::facesRowHeads() const {
    return angle(layout_.cardDirection, layout_.headDirection) == 180;
}

void Program::connect(Card& card, int row) {
    card.head = row;
    rows_[static_cast<std::size_t>(row)] = card.id;
}

std::vector<int> Program::fitGroup(const std::vector<CardId>& group, int row, float reach) const {
    const Card* lead = group.empty() ? nullptr : find(group.front());
    if (!lead) return {};
    const Point shift = rowPoint(row) - connectionPoint(*lead);
    std::vector<int> rows{row};
    for (std::size_t k = 1; k < group.size(); ++k) {
        const Card* m = find(group[k]);
        if (!m) return {};
        const Point p = connectionPoint(*m) + shift;
        float best = std::numeric_limits<float>::max();
        int found = -1;
        for (int r = 0; r < rowCount(); ++r) {
            const CardId holder = rowCard(r);
            const bool free =
                holder == kNoCard || std::find(group.begin(), group.end(), holder) != group.end();
            if (!free || std::find(rows.begin(), rows.end(), r) != rows.end()) continue;
            const float d = rowPoint(r).distance(p);
            if (d < reach && d < best) {
                best = d;
                found = r;
            }
        }
        // A card of the group that would lie over a taken row, or beyond the rows, keeps the whole
        // group loose: a card that looks placed must be in the program.
        if (found < 0) return {};
        rows.push_back(found);
    }
    return rows;
}

void Program::detach(Card& card) {
    if (card.head >= 0 && rowCard(card.head) == card.id) rows_[static_cast<std::size_t>(card.head)] = kNoCard;
    card.head = -1;
}

bool Program::settleLinks() {
    bool changed = false;
    const auto set = [&changed](CardId& link, CardId to) {
        if (link == to) return;
        link = to;
        changed = true;
    };
    // Loose cards first, against the links as they stand: a link stays when it is answered.
    std::vector<std::array<CardId, 4>> kept;
    kept.reserve(cards_.size());
    for (const Card& card : cards_) {
        std::array<CardId, 4> links{};
        if (heldRow(card) < 0) {
            for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
                const Card* other = find(card.links[i]);
                const bool answered = other && other->id != card.id && heldRow(*other) < 0 &&
                                      other->links[(i + 2) % 4] == card.id;
                if (answered) links[i] = card.links[i];
            }
        } else {
            links[0] = rowCard(card.head - 1);
            links[2] = rowCard(card.head + 1);
        }
        kept.push_back(links);
    }
    for (std::size_t k = 0; k < cards_.size(); ++k) {
        for (std::size_t i = 0; i < 4; ++i)
            set(cards_[k].links[i], kept[k][i]);
    }
    // A chain in a circle is cut above its highest card, which heads it then.
    std::set<CardId> seen;
    for (Card& start : cards_) {
        if (seen.count(start.id)) continue;
        Card* at = &start;
        Card* highest = &start;
        while (true) {
            seen.insert(at->id);
            if (at->position.y > highest->position.y) highest = at;
            Card* above = findCard(at->links[0]);
            if (!above) break;
            if (above->id == start.id) {
                Card* cut = findCard(highest->links[0]);
                set(highest->links[0], kNoCard);
                if (cut) set(cut->links[2], kNoCard);
                break;
            }
            if (seen.count(above->id)) break;
            at = above;
        }
    }
    return changed;
}

void Program::removeCard(CardId id) {
    Card* card = findCard(id);
    if (!card) return;
    detach(*card);
    // No row and no card may keep naming a card that is gone.
    for (CardId& holder : rows_) {
        if (holder == id) holder = kNoCard;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        Card* other = findCard(card->links[i]);
        if (other && other->links[(i + 2) % 4] == id) other->links[(i + 2) % 4] = kNoCard;
        card->links[i] = kNoCard;
    }
    for (Card& other : cards_) {
        for (CardId& link : other.links) {
            if (link == id) link = kNoCard;
        }
    }
    cards_.erase(std::find_if(cards_.begin(), cards_.end(), [id](const Card& c) { return c.id == id; }));
    placesKnown_ = false;
}

void Program::moveRowCard(int from, int to, Change& change) {
    if (Card* card = findCard(rowCard(from))) {
        // Onto the destination row's point, from where the card comes to rest.
        const Point destination = card->position + rowPoint(to) - connectionPoint(*card);
        change.moved.push_back({card->id, card->position, destination, true});
        card->position = destination;
        rows_[static_cast<std::size_t>(to)] = card->id;
        card->head = to;
    }
    rows_[static_cast<std::size_t>(from)] = kNoCard;
}

Point Program::clampDelta(const Card& lead, const std::vector<CardId>& group, Point delta,
                          const DragFrame& frame) const {
    const Card* top = &lead;
    const Card* bottom = &lead;
    const Card* left = &lead;
    const Card* right = &lead;
    for (const CardId id : group) {
        const Card* m = find(id);
        if (!m || m->id == lead.id) continue;
        if (m->position.y > top->position.y) top = m;
        if (m->position.y < bottom->position.y) bottom = m;
        if (m->position.x < left->position.x) left = m;
        if (m->position.x > right->position.x) right = m;
    }

    // Across, on the screen: right of the palette, left of the frame. The delta is in content
    // units, the limits on the screen.
    const float screenLeft = frame.screenX(left->position.x - sizeOf(left->kind).width * 0.5f);
    const float screenRight = frame.screenX(right->position.x + sizeOf(right->kind).width * 0.5f);
    if (screenLeft + delta.x * frame.zoom < frame.left) {
        delta.x = frame.contentWidth(frame.left - screenLeft);
    } else if (screenRight + delta.x * frame.zoom > frame.right) {
        delta.x = frame.contentWidth(frame.right - screenRight);
    }

    // Up and down, within the content's height.
    const float lowest = sizeOf(bottom->kind).height * 0.5f;
    const float highest = layout_.contentHeight - sizeOf(top->kind).height * 0.5f;
    if (bottom->position.y + delta.y < lowest) {
        delta.y = lowest - bottom->position.y;
    } else if (top->position.y + delta.y > highest) {
        delta.y = highest - top->position.y;
    }
    return delta;
}

Point Program::intoContent(const Card& card) const {
    const Extent size = sizeOf(card.kind);
    Point delta;
    const float left = card.position.x - size.width * 0.5f;
    const float right = card.position.x + size.width * 0.5f;
    if (left < layout_.contentLeft) {
        delta.x = layout_.contentLeft - left;
    } else if (right > layout_.contentRight) {
        delta.x = layout_.contentRight - right;
    }
    const float bottom = card.position.y - size.height * 0.5f;
    const float top = card.position.y + size.height * 0.5f;
    if (bottom < 0) {
        delta.y = -bottom;
    } else if (top > layout_.contentHeight) {
        delta.y = layout_.contentHeight - top;
    }
    return delta;
}

void Program::noteRows(const std::vector<CardId>& before, Change& change) const {
    for (std::size_t row = 0; row < rows_.size() && row < before.size(); ++row) {
        if (rows_[row] == before[row]) continue;
        if (rows_[row] != kNoCard) {
            change.rowsTaken.push_back(static_cast<int>(row));
        } else {
            change.rowsFreed.push_back(static_cast<int>(row));
        }
    }
}

std::map<CardId, int> Program::stacking() const {
    std::map<CardId, int> z;
    for (const Card& card : cards_)
        z[card.id] = card.zOrder;
    return z;
}

void Program::noteStacking(const std::map<CardId, int>& before, Change& change) const {
    for (const Card& card : cards_) {
        const auto was = before.find(card.id);
        if (was == before.end() || was->second != card.zOrder) change.restacked.push_back(card.id);
    }
}

// ---- edits ------------------------------------------------------------------------------------------

Change Program::place(CardKind kind, Point position) {
    Change change;
    if (!isKind(kind)) return change;
    if (isFull()) {
        change.refused = true;
        return change;
    }
    Card card;
    card.id = nextId_++;
    card.kind = kind;
    card.position = position;
    cards_.push_back(card);
    if (placesKnown_) places_[card.id] = cards_.size() - 1;
    change.added.push_back(card.id);
    return change;
}

Change Program::remove(CardId id) {
    Change change;
    if (!find(id)) return change;
    const std::vector<CardId> rows = rows_;
    removeCard(id);
    settleLinks();
    change.removed.push_back(id);
    change.linksChanged = true;
    noteRows(rows, change);
    return change;
}

Change Program::setValue(CardId id, std::string value) {
    Change change;
    Card* card = findCard(id);
    if (!card) return change;
    card->value = cut(std::move(value), kValueLimit);
    change.values.push_back(id);
    return change;
}

Change Program::setTarget(int target) {
    Change change;
    if (target == target_) return change;
    target_ = target;
    change.targetChanged = true;
    return change;
}

Change Program::insertRow(int row) {
    Change change;
    const int last = rowCount() - 1;
    if (row < 0 || row > last) return change;
    if (lastRowHoldsCard()) {
        change.refused = true;
        return change;
    }
    const std::vector<CardId> rows = rows_;
    for (int k = last - 1; k >= row; --k)
        moveRowCard(k, k + 1, change);
    change.linksChanged = settleLinks();
    noteRows(rows, change);
    return change;
}

Change Program::deleteRow(int row) {
    Change change;
    const int last = rowCount() - 1;
    if (row < 0 || row > last) return change;
    const std::vector<CardId> rows = rows_;
    if (const CardId gone = rowCard(row); gone != kNoCard && find(gone)) {
        removeCard(gone);
        change.removed.push_back(gone);
        change.linksChanged = true;
    }
    rows_[static_cast<std::size_t>(row)] = kNoCard;
    for (int k = row + 1; k <= last; ++k)
        moveRowCard(k, k - 1, change);
    change.linksChanged = settleLinks() || change.linksChanged;
    noteRows(rows, change);
    return change;
}

Change Program::raise(const std::vector<CardId>& group) {
    Change change;
    const std::map<CardId, int> before = stacking();
    const int top = static_cast<int>(cards_.size());
    for (std::size_t k = group.size(); k-- > 0;) {
        Card* m = findCard(group[k]);
        if (!m) continue;
        const int z = m->zOrder;
        for (Card& other : cards_) {
            if (other.zOrder > z) --other.zOrder;
        }
        m->zOrder = top;
    }
    noteStacking(before, change);
    return change;
}

Change Program::connectWhereItLies(CardId id, float reach) {
    Change change;
    Card* card = findCard(id);
    if (!card) return change;
    const int row = nearestFreeRow(*card, reach);
    if (row < 0 || !facesRowHeads()) return change;
    const std::vector<CardId> rows = rows_;
    const Point from = card->position;
    card->position += rowPoint(row) - connectionPoint(*card);
    if (!(card->position == from)) change.moved.push_back({id, from, card->position, false});
    connect(*card, row);
    change.linksChanged = settleLinks();
    noteRows(rows, change);
    return change;
}

bool Program::liesOnRowPoint(const std::vector<CardId>& cards) const {
    for (const CardId id : cards) {
        const Card* card = find(id);
        if (!card) continue;
        const Point p = connectionPoint(*card);
        for (int row = 0; row < rowCount(); ++row) {
            if (p.distance(rowPoint(row)) < kStoredPrecision) return true;
        }
    }
    return false;
}

std::vector<CardId> Program::chainFrom(CardId id) const {
    std::vector<CardId> chain;
    // Depth first, as the cards hang below one another; the list guards against cycles.
    std::vector<CardId> pending{id};
    while (!pending.empty()) {
        const CardId x = pending.back();
        pending.pop_back();
        const Card* card = find(x);
        if (!card || std::find(chain.begin(), chain.end(), x) != chain.end()) continue;
        chain.push_back(x);
        std::vector<CardId> next;
        if (card->head >= 0) {
            // The cards of the rows below, whatever the card's own links say.
            if (card->head + 1 < rowCount()) next.push_back(rowCard(card->head + 1));
        } else {
            next.push_back(card->links[2]);
        }
        // Reversed onto the stack so that links 1, 2, 3 are visited in that order.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
    return chain;
}

// ---- files and undo --------------------------------------------------------------------------------

Change Program::restore(const std::vector<StoredCard>& stored) {
    Change change;
    change.whole = true;
    for (const Card& card : cards_)
        change.removed.push_back(card.id);
    cards_.clear();
    placesKnown_ = false;
    std::fill(rows_.begin(), rows_.end(), kNoCard);

    // By their places in the file; kNoCard where an entry was left out.
    std::vector<CardId> restored(stored.size(), kNoCard);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredCard& entry = stored[i];
        const Point at{static_cast<float>(entry.x), static_cast<float>(entry.y)};
        // A card the catalogue does not know is left out rather than shown as nothing.
        const Change placed = place(CardKind{entry.tab, entry.index}, at);
        if (placed.added.empty()) continue;
        Card& card = cards_.back();
        card.zOrder = entry.zOrder;
        card.value = cut(entry.value, kValueLimit);
        // Where it was laid, whatever the zoom then and now; only a card no zoom could show (a
        // file written by hand) is brought inside.
        card.position += intoContent(card);
        restored[i] = card.id;
        change.added.push_back(card.id);
    }

    // The row a card held, when its entry says: -1 for a loose card, nothing for an entry that does
    // not say (written before rows were kept, or damaged).
    const auto storedRow = [&](std::size_t i) -> std::optional<int> {
        const std::optional<long long>& row = stored[i].row;
        if (!row || *row < -1 || *row >= rowCount()) return std::nullopt;
        return static_cast<int>(*row);
    };
    // Connected to the row where it lies on the row head's point, or moved onto that point.
    const auto connectOnRow = [this](Card& card, int row) {
        if (connectionPoint(card).distance(rowPoint(row)) >= kStoredPrecision)
            card.position += rowPoint(row) - connectionPoint(card);
        connect(card, row);
    };
    // First the rows the file names; a second card naming a row already held stays loose.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::optional<int> row = storedRow(i);
        Card* card = findCard(restored[i]);
        if (!card || !row || *row < 0) continue;
        if (rowCard(*row) == kNoCard) connectOnRow(*card, *row);
    }
    // Then the cards left loose. A card that held a row was stored right on its row head's point
    // (but for the truncation of its place), and a card that lies there looks connected: it is,
    // where the row is free, whatever an older file says. A loose card merely within reach of a
    // free row stays loose, as it was. One lying on a row another card holds is moved a little
    // aside, so that both show.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        Card* card = findCard(restored[i]);
        if (!card || heldRow(*card) >= 0) continue;
        const int row = nearestFreeRow(*card, kStoredPrecision);
        if (row >= 0) {
            connectOnRow(*card, row);
            continue;
        }
        if (liesOnRowPoint({card->id})) {
            card->position += kAside;
            card->position += intoContent(*card);
        }
    }
    // The links of cards moved together, loose ones too, as the file has them; then those that
    // break the rules go.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        Card* card = findCard(restored[i]);
        if (!card || !stored[i].links) continue;
        const auto& links = *stored[i].links;
        for (std::size_t k = 0; k < card->links.size(); ++k) {
            const long long linked = k < links.size() && links[k] ? *links[k] : -1;
            const bool valid = linked >= 0 && linked < static_cast<long long>(restored.size()) &&
                               static_cast<std::size_t>(linked) != i;
            card->links[k] = valid ? restored[static_cast<std::size_t>(linked)] : kNoCard;
        }
    }
    settleLinks();
    for (int row = 0; row < rowCount(); ++row) {
        if (rowCard(row) != kNoCard) change.rowsTaken.push_back(row);
    }
    change.linksChanged = true;
    return change;
}

std::vector<StoredCard> Program::stored() const {
    std::vector<StoredCard> out;
    out.reserve(cards_.size());
    for (const Card& card : cards_) {
        StoredCard entry;
        entry.tab = card.kind.tab;
        entry.index = card.kind.index;
        entry.x = truncated(card.position.x);
        entry.y = truncated(card.position.y);
        entry.zOrder = card.zOrder;
        entry.value = card.value;
        // The row each card holds and the cards it is linked to, so that a reopen gives back these
        // very connections rather than guessing them from the places.
        entry.row = heldRow(card);
        std::vector<std::optional<long long>> links;
        for (const CardId linked : card.links)
            links.emplace_back(placeOf(linked));
        entry.links = std::move(links);
        out.push_back(std::move(entry));
    }
    return out;
}

ProgramState Program::state() const {
    ProgramState state;
    state.target = target_;
    state.cards.reserve(cards_.size());
    for (const Card& card : cards_) {
        ProgramState::CardState c;
        c.id = card.id;
        c.kind = card.kind;
        c.value = card.value;
        c.position = card.position;
        c.zOrder = card.zOrder;
        c.row = heldRow(card);
        for (std::size_t i = 0; i < 4; ++i)
            c.links[i] = static_cast<int>(placeOf(card.links[i]));
        state.cards.push_back(std::move(c));
    }
    return state;
}

Change Program::apply(const ProgramState& state) {
    Change change;
    change.whole = true;
    change.targetChanged = state.target != target_;
    target_ = state.target;

    // The cards still on the field are used again where the state has them, so that a card the
    // step did not touch stays the very same; the others come back under their own names.
    std::vector<Card> cards;
    std::vector<CardId> ids;
    for (const ProgramState::CardState& c : state.cards) {
        const Card* kept = find(c.id);
        if (!kept && !isKind(c.kind)) {
            ids.push_back(kNoCard);
            continue;
        }
        Card card = kept && kept->kind == c.kind ? *kept : Card{};
        if (!kept || kept->kind != c.kind) change.added.push_back(c.id);
        card.id = c.id;
        card.kind = c.kind;
        cards.push_back(std::move(card));
        ids.push_back(c.id);
        nextId_ = std::max(nextId_, c.id + 1);
    }
    for (const Card& old : cards_) {
        if (std::find(ids.begin(), ids.end(), old.id) == ids.end()) change.removed.push_back(old.id);
    }
    cards_ = std::move(cards);
    placesKnown_ = false;
    std::fill(rows_.begin(), rows_.end(), kNoCard);

    std::size_t k = 0;
    for (std::size_t i = 0; i < state.cards.size(); ++i) {
        if (ids[i] == kNoCard) continue;
        const ProgramState::CardState& c = state.cards[i];
        Card& card = cards_[k++];
        card.position = c.position;
        card.zOrder = c.zOrder;
        card.value = c.value;
        card.head = -1;
        for (std::size_t j = 0; j < 4; ++j) {
            const int linked = c.links[j];
            card.links[j] = linked >= 0 && linked < static_cast<int>(ids.size())
                                ? ids[static_cast<std::size_t>(linked)]
                                : kNoCard;
        }
        if (c.row >= 0 && c.row < rowCount() && rowCard(c.row) == kNoCard) connect(card, c.row);
    }
    settleLinks();
    for (int row = 0; row < rowCount(); ++row) {
        if (rowCard(row) != kNoCard) change.rowsTaken.push_back(row);
    }
    change.linksChanged = true;
    return change;
}

} // namespace program
