#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace sim {

using Clock = std::chrono::steady_clock;

// One thing a board did that can be seen or heard from outside, or a wait of its program: what the
// editor marks while stepping, what a lesson's check compares, and what is typed to a real board
// as a direct command.
struct Effect {
    enum class Kind {
        led,       // `value`: 1 on, 0 off
        outputs,   // `value`: output pins 1 to 6 as the bits 1 to 32, all six as they are now
        pwm,       // `pin` 1 to 6; `value`: the new pulse in units of 10 µs (145: 1.45 ms), 0: none
        beep,      // the buzzer sounded once
        waitStart, // `length`: how long the program asked to wait
        waitEnd,   // `length`: how long it waited (shorter when a key or the stop cut it short)
    };

    Kind kind = Kind::led;
    int pin = 0;
    int value = 0;
    Clock::duration length{};
    // The board's time when it happened (SimBoard::boardTime): the caller's clock while the board
    // runs by it, the board's own time while it is held or runs on a virtual clock.
    Clock::time_point at{};
    // Where the line that made it arrived, counted as SimBoard::runningInputOffset counts, so that
    // the editor finds its row. Nothing for a typed command.
    std::optional<std::size_t> inputOffset;
    // Made by a command typed for the monitor or shell (a try, the stop code's OUT0), not by the
    // stored program.
    bool typed = false;

    bool isWait() const { return kind == Kind::waitStart || kind == Kind::waitEnd; }
    bool operator==(const Effect&) const = default;
};

} // namespace sim
