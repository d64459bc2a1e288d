#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace sim {

inline constexpr int kPinCount = 6;

// What can be seen of a simulated board from outside.
struct BoardState {
    bool led = false;
    // Output pins 1 to 6 as the bits 1, 2, 4, 8, 16 and 32.
    int outputs = 0;
    // Pulse width per pin (index 1 to 6) in units of 10 µs: 60 is 0.6 ms, 145 the centre, 230
    // 2.3 ms. 0: no pulses.
    std::array<int, kPinCount + 1> pwm{};
    // Beeps since the board started; held at the end of 64 bits, which no board reaches.
    std::int64_t beeps = 0;

    void beep() {
        if (beeps < std::numeric_limits<std::int64_t>::max()) ++beeps;
    }

    bool pin(int number) const { return number >= 1 && number <= kPinCount && (outputs >> (number - 1)) & 1; }
    bool operator==(const BoardState&) const = default;
};

} // namespace sim
