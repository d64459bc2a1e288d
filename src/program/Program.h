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
    // cannot be laid.
    Change place(CardKind kind, Point position);
    // Takes a card off the field: off its row and out of every link.
    Change remove(CardId id);
    Change setValue(CardId id, std::string value);
    Change setTarget(int target);
    // Pushes the cards of `row` and below down by one row. Refused while the last row holds a card:
    // nothing is ever pushed out of the field.
    Change insertRow(int row);
    // Removes the card of `row` and lifts the cards below it by one row.
    Change deleteRow(int row);
    // Restacks so that the group is on top, its first card uppermost, the others keeping their order.
    Change raise(const std::vector<CardId>& group);
    // Connects the card to the nearest free row head within `reach` of its connection point,
    // without moving it.
    Change connectWhereItLies(CardId id, float reach);
    // The card and the cards it carries when held long: for a card on a row, the cards of the rows
    // below down to the first empty one; for a loose card, the cards linked to it.
    std::vector<CardId> chainFrom(CardId id) const;

    // ---- files and undo ---------------------------------------------------------------------
    // The program of a file, in place of this one. Each card is put back inside the field as a
    // drag would keep it; a card takes the row its entry names, or, where the entry does not say,
    // the free row on whose point it lies; links come back as the file has them.
    Change restore(const std::vector<StoredCard>& stored, const DragFrame& frame);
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
    // The nearest row head within reach that is free or holds the card; -1 for none.
    int nearestFreeRow(const Card& card, float reach) const;
    // The card's connector and a row head's point opposite ways (180 degrees, to the nearest
    // degree): only then does a card snap.
    bool facesRowHeads() const;
    void connect(Card& card, int row);
    void takeRowNeighbours(Card& card, int row);
    void detach(Card& card);
    void removeCard(CardId id);
    void moveRowCard(int from, int to, Change& change);
    // The delta that keeps the group inside the field; `pending` is how far a held group already
    // lies from where the finger would have it.
    Point clampDelta(const Card& lead, const std::vector<CardId>& group, Point delta, Point pending,
                     const DragFrame& frame) const;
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
