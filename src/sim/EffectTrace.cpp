/*
 * Keeps recent effects in a ring whose slots are chosen by each effect's running number modulo the
 * capacity. record() counts every effect in recorded_. It writes each one into its slot, growing
 * the vector only as far as it has been filled. kept_ is capped at the capacity, so first() =
 * recorded_ - kept_ marks the oldest effect still stored.
 */
#include "sim/EffectTrace.h"

#include <algorithm>

namespace sim {

// Drops the storage as well as the count, so first() equals end() until new effects arrive;
// recorded_ is untouched.
void EffectTrace::setCapacity(std::size_t capacity) {
    capacity_ = capacity;
    ring_.clear();
    ring_.shrink_to_fit();
    kept_ = 0;
}

const Effect& EffectTrace::at(std::uint64_t number) const {
    // The slot is the number modulo the capacity: with capacity 4096, number 5000 is in slot 904.
    return ring_[static_cast<std::size_t>(number % capacity_)];
}

std::vector<Effect> EffectTrace::since(std::uint64_t from) const {
    std::vector<Effect> effects;
    // A reader that fell behind starts at first(): with capacity 4 and 10 recorded, since(2)
    // returns numbers 6 to 9.
    const std::uint64_t begin = std::max(from, first());
    if (begin >= end()) return effects;
    effects.reserve(static_cast<std::size_t>(end() - begin));
    for (std::uint64_t number = begin; number < end(); ++number)
        effects.push_back(at(number));
    return effects;
}

void EffectTrace::record(const Effect& effect) {
    const std::uint64_t number = recorded_++;
    if (capacity_ == 0) return;
    // The buffer grows as it first fills, and is never allocated for a board without effects.
    const auto slot = static_cast<std::size_t>(number % capacity_);
    // Slots are filled in order, so this grows the vector one element at a time until it reaches
    // capacity_, then never again.
    if (slot >= ring_.size()) ring_.resize(slot + 1);
    ring_[slot] = effect;
    kept_ = std::min(kept_ + 1, capacity_);
}

} // namespace sim
