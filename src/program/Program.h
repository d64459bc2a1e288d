#pragma once

#include "cards/ProgramGenerator.h"
#include "program/Card.h"
#include "program/Change.h"
#include "program/DragFrame.h"
#include "program/Geometry.h"
#include "program/Layout.h"
#include "program/ProgramState.h"
#include "program/StoredCard.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace program {

class Drag;

// The program as data: the cards lying on the field (in the order of the program file), the rows
// with the card each row head holds, the links between cards moved together, and the target.
// Its operations keep the rules of the program, not of the pixels, and each says what it changed.
// It is also the generator's view of the program: row i is line 10 * (i + 1), its one slot the
// card its row head holds.
class Program : public CardField {
  public:
    // A field holds at most this many cards, as a program file keeps at most this many.
    static constexpr std::size_t kCardLimit = 400;
    // A card's number is at most this many bytes, cut between whole characters: a number card
    // holds a handful, and a file keeps no more.
    static constexpr std::size_t kValueLimit = 16;

    // How far a loose card lying right over another's row is moved, to show that it is not that
    // row's.
    static constexpr Point kAside{30, -30};

    explicit Program(Layout layout);

    const Layout& layout() const { return layout_; }

    // ---- reading ----------------------------------------------------------------------------
    const std::vector<Card>& cards() const { return cards_; }
    const Card* find(CardId id) const;
    // The card a row head holds, kNoCard for none.
    CardId rowCard(int row) const;
    // The row the card is in the program at (its connector on the row head, the row head holding
    // it back); -1 when it lies loose.
    int heldRow(CardId id) const;
    bool lastRowHoldsCard() const;
    // No more cards can be laid.
    bool isFull() const { return cards_.size() >= kCardLimit; }
    static int lineNumber(int row) { return 10 * (row + 1); }
    // How many cards of a kind lie on the field.
    int count(CardKind kind) const;
    int target() const { return target_; }
    // A kind of the catalogue with a picture: only such a card can be laid.
    bool isKind(CardKind kind) const;
    Extent sizeOf(CardKind kind) const;
    // Where a card connects: the middle of its left edge.
    Point connectionPoint(const Card& card) const;
    Point rowPoint(int row) const;
    // Where a card of that kind lies once snapped onto a row.
    Point snappedPosition(CardKind kind, int row) const;

    // CardField: one slot per row.
    int rowCount() const override;
    int slotCount(int row) const override;
    std::optional<PlacedCard> placedCard(int row, int slot) const override;

    // ---- edits ------------------------------------------------------------------------------
    // A new card at a place, stacked over everything until it is raised; nothing for a kind that
    // cannot be laid, and refused on a full field.
    Change place(CardKind kind, Point position);
    // Takes a card off the field: off its row and out of every link.
    Change remove(CardId id);
    // Longer values are cut to kValueLimit bytes.
    Change setValue(CardId id, std::string value);
    Change setTarget(int target);
    // Pushes the cards of `row` and below down by one row. Refused while the last row holds a card:
    // nothing is ever pushed out of the field.
    Change insertRow(int row);
    // Removes the card of `row` and lifts the cards below it by one row.
    Change deleteRow(int row);
    // Restacks so that the group is on top, its first card uppermost, the others keeping their order.
    Change raise(const std::vector<CardId>& group);
    // Connects the card to the nearest free row head within `reach` of its connection point, and
    // puts it on the row head's point.
    Change connectWhereItLies(CardId id, float reach);
    // One of the cards lies on a row head's point, where a connected card lies.
    bool liesOnRowPoint(const std::vector<CardId>& cards) const;
    // The card and the cards it carries when held long: for a card on a row, the cards of the rows
    // below down to the first empty one; for a loose card, the cards linked to it.
    std::vector<CardId> chainFrom(CardId id) const;

    // ---- files and undo ---------------------------------------------------------------------
    // The program of a file, in place of this one. Each card comes back where it was stored, but
    // one that lies outside the content is brought inside it; a card takes the row its entry names,
    // or, where the entry does not say, the free row on whose point it lies; links come back as the
    // file has them where they keep the rules of links, and not otherwise.
    Change restore(const std::vector<StoredCard>& stored);
    // The cards as a program file keeps them, in order.
    std::vector<StoredCard> stored() const;
    ProgramState state() const;
    // Puts the program back as `state` has it; cards it names keep their names.
    Change apply(const ProgramState& state);

  private:
    friend class Drag;

    Card* findCard(CardId id);
    int heldRow(const Card& card) const;
    // The card's place in the program's order, -1 for none.
    long long placeOf(CardId id) const;
    // The nearest row head within reach that is free or holds the card; -1 for none. `skip` is
    // a row not to take.
    int nearestFreeRow(const Card& card, float reach, int skip = -1) const;
    // Where each card of a group comes when its first card snaps onto `row`: the rows nearest to
    // where the snap carries them, one each, all free. Empty when one of them finds none.
    std::vector<int> fitGroup(const std::vector<CardId>& group, int row, float reach) const;
    // The card's connector and a row head's point opposite ways (180 degrees, to the nearest
    // degree): only then does a card snap.
    bool facesRowHeads() const;
    void connect(Card& card, int row);
    void detach(Card& card);
    // The links kept to their rules after an edit: a card on a row is linked to the cards of the
    // rows above and below it and to no other; loose cards only to loose cards, by links that
    // both cards keep (0 above, 2 below); no card to itself, and no chain in a circle. True when
    // any link changed.
    bool settleLinks();
    void removeCard(CardId id);
    void moveRowCard(int from, int to, Change& change);
    // The delta that keeps the group inside the field: across on the screen, up and down within
    // the content.
    Point clampDelta(const Card& lead, const std::vector<CardId>& group, Point delta,
                     const DragFrame& frame) const;
    // How far a card must move to lie inside the content.
    Point intoContent(const Card& card) const;
    // Rows taken and freed since `before` (each row's card).
    void noteRows(const std::vector<CardId>& before, Change& change) const;
    void noteStacking(const std::map<CardId, int>& before, Change& change) const;
    std::map<CardId, int> stacking() const;

    Layout layout_;
    std::vector<Card> cards_;
    std::vector<CardId> rows_;
    int target_ = 0;
    CardId nextId_ = 1;
    mutable std::map<CardKind, Extent> sizes_;
    // Where each card is in `cards_`, made again after the list changed otherwise than at its end.
    mutable std::unordered_map<CardId, std::size_t> places_;
    mutable bool placesKnown_ = false;
};

} // namespace program
