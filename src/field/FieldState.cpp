/*
 * Compares two undo states card by card in list order: same target and count, and each pair alike
 * in everything but zOrder and node, with positions within 0.01.
 */
#include "field/FieldState.h"

#include <cmath>

namespace {

constexpr float kSamePlace = 0.01f;

bool samePlace(const CardState& a, const CardState& b) {
    return a.tab == b.tab && a.index == b.index && a.value == b.value && a.row == b.row &&
           a.links == b.links && std::fabs(a.position.x - b.position.x) <= kSamePlace &&
           std::fabs(a.position.y - b.position.y) <= kSamePlace;
}

} // namespace

bool FieldState::sameEdit(const FieldState& other) const {
    // Cards are matched by list position, so the same cards in another order count as a different
    // edit.
    if (target != other.target || cards.size() != other.cards.size()) return false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (!samePlace(cards[i], other.cards[i])) return false;
    }
    return true;
}
