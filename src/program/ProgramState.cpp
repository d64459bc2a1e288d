/*
 * Compares two undo states card by card in list order. Positions within kSamePlace count as equal,
 * and ids and zOrder are ignored, so an edit that left everything in place can be told apart.
 */
#include "program/ProgramState.h"

#include <cmath>

namespace program {

namespace {

constexpr float kSamePlace = 0.01f;

bool samePlace(const ProgramState::CardState& a, const ProgramState::CardState& b) {
    return a.kind == b.kind && a.value == b.value && a.row == b.row && a.links == b.links &&
           std::fabs(a.position.x - b.position.x) <= kSamePlace &&
           std::fabs(a.position.y - b.position.y) <= kSamePlace;
}

} // namespace

bool ProgramState::sameEdit(const ProgramState& other) const {
    // A different target or card count ends the check before any card is compared.
    if (target != other.target || cards.size() != other.cards.size()) return false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (!samePlace(cards[i], other.cards[i])) return false;
    }
    return true;
}

} // namespace program
