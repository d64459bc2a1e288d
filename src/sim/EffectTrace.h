#pragma once

#include "sim/Effect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// The effects a board made, oldest first, numbered from 0 in the order they happened. It keeps the
// last `capacity()` of them: when full, each new effect takes the place of the oldest, and first()
// moves on, so a reader that fell behind sees how many it missed. Recording is a copy into a
// buffer that is allocated once, so a board that nobody reads pays next to nothing; capacity 0
// keeps none (the numbers still count).
//
// A reader that follows the board keeps the number it read up to:
//     for (const sim::Effect& effect : board.effects().since(readUpTo)) show(effect);
//     readUpTo = board.effects().end();
class EffectTrace {
  public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    // Forgets what is kept; the numbering goes on.
    void setCapacity(std::size_t capacity);
    std::size_t capacity() const { return capacity_; }

    // The number the next effect will get: how many were recorded in all.
    std::uint64_t end() const { return recorded_; }
    // The number of the oldest effect kept; those before it are gone.
    std::uint64_t first() const { return recorded_ - kept_; }
    std::size_t size() const { return kept_; }
    bool empty() const { return kept_ == 0; }
    // The effect numbered `number`, first() <= number < end().
    const Effect& at(std::uint64_t number) const;
    // The kept effects numbered `from` and after, oldest first (from first() when `from` is gone).
    std::vector<Effect> since(std::uint64_t from) const;

    void record(const Effect& effect);
    // Forgets what is kept; the numbering goes on.
    void clear() { kept_ = 0; }

  private:
    std::vector<Effect> ring_; // grows to capacity_, then each effect goes at its number modulo it
    std::size_t capacity_ = kDefaultCapacity;
    std::uint64_t recorded_ = 0;
    std::size_t kept_ = 0;
};

} // namespace sim
