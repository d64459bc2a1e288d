#pragma once

#include "sim/Effect.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace sim {

// What one SimBoard::step() did to a held program.
struct HeldStep {
    enum class Kind {
        // It made a visible effect (the last of `effects`) and holds after it.
        effect,
        // A wait began (the last of `effects`, a waitStart with its length). The board holds at
        // its start: the next step() skips it whole, resume() spends it on the clock.
        wait,
        // The program stopped (ended, faulted, or was broken by the stop key): lastStop() says why.
        // Nothing is held any more.
        stopped,
        // The statement budget ran out before any of these (a loop without effects or waits). The
        // program is still held, at the statement after the last that ran; step again to go on.
        budgetSpent,
        // No stored program is held: none runs, it runs by the clock (hold() first), or a key a
        // latte program received let it run on by the clock to its end.
        notHeld,
    };

    Kind kind = Kind::notHeld;
    // Every effect the step made, in order: a skipped wait's end first, then the effect or the
    // wait's start it stopped at; more than one only when one statement makes several.
    std::vector<Effect> effects;
    // Where the line the board holds at arrived (as runningInputOffset); for `stopped`, the line
    // it stopped in (as the stop report). Nothing for `notHeld`.
    std::optional<std::size_t> inputOffset;
    // Steps of the interpreter it ran.
    int steps = 0;
};

} // namespace sim
