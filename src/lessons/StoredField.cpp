/*
 * Turns stored cards into a field with one slot per row for the generator to read, and turns a
 * row-by-row card list back into stored cards that name their rows.
 */
#include "lessons/StoredField.h"

namespace lessons {

StoredField::StoredField(const std::vector<program::StoredCard>& cards) : rows_(kRows) {
    for (const program::StoredCard& card : cards) {
        // A card with no row, or a row outside 0 to 39, is skipped.
        if (!card.row || *card.row < 0 || *card.row >= kRows) continue;
        std::optional<PlacedCard>& row = rows_[static_cast<std::size_t>(*card.row)];
        // When several cards name the same row, the first one keeps it.
        if (!row) row = PlacedCard{card.tab, card.index, card.value};
    }
}

std::optional<PlacedCard> StoredField::placedCard(int row, int slot) const {
    // Each row has only slot 0; any other slot, or a row out of range, is empty.
    if (row < 0 || row >= kRows || slot != 0) return std::nullopt;
    return rows_[static_cast<std::size_t>(row)];
}

std::vector<program::StoredCard> onRows(const std::vector<RowCard>& rows) {
    std::vector<program::StoredCard> cards;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].empty) continue;
        program::StoredCard card;
        card.tab = rows[i].kind.tab;
        card.index = rows[i].kind.index;
        card.value = rows[i].value;
        // zOrder counts placed cards only. The rows {A, empty, B} give A zOrder 0 on row 0 and B
        // zOrder 1 on row 2.
        card.zOrder = static_cast<int>(cards.size());
        card.row = static_cast<long long>(i);
        cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace lessons
