#pragma once

#include "cards/ProgramGenerator.h"
#include "program/Card.h"
#include "program/StoredCard.h"

#include <optional>
#include <string>
#include <vector>

namespace lessons {

// A program as a file keeps it, read as the generator reads a field: the card each row holds, by
// the row its entry names (the first entry naming a row takes it; loose cards, and rows beyond
// the field, take none). For a lesson's start, a made lesson's source and the tests.
class StoredField : public CardField {
  public:
    static constexpr int kRows = 40;

    explicit StoredField(const std::vector<program::StoredCard>& cards);

    int rowCount() const override { return kRows; }
    int slotCount(int) const override { return 1; }
    std::optional<PlacedCard> placedCard(int row, int slot) const override;

  private:
    std::vector<std::optional<PlacedCard>> rows_;
};

// One card of a program laid row after row; `empty` leaves its row without a card.
struct RowCard {
    program::CardKind kind;
    std::string value{}; // a number card's number
    bool empty = false;
};
inline const RowCard kEmptyRow{{}, {}, true};

// The cards on rows 0, 1, 2... as a program file keeps them (the row named, no place of their own:
// Program::restore puts each on its row).
std::vector<program::StoredCard> onRows(const std::vector<RowCard>& rows);

} // namespace lessons
