#pragma once

#include "sim/Effect.h"
#include "sim/StopReport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// What SimBoard::runFor() found: how the program's span of board time went, and its effects.
struct VirtualRun {
    enum class Outcome {
        // What was typed started no stored program: nothing typed, no RUN or ms, or (latte, which
        // reads the whole text first) a program it could not read, for which `stop` says why.
        noProgram,
        // It stopped within the span: `stop` says why (ended, fault, or broken by a key or ESC
        // that was typed after it).
        stopped,
        // It was still running when the span ended; the board holds it there.
        stillRunning,
        // The step budget ran out before the span ended (steps without waits that take no board
        // time cannot, so this means a budget smaller than the span needs); the board holds it.
        budgetSpent,
    };

    Outcome outcome = Outcome::noProgram;
    // For `stopped`: the program's stop report. For `noProgram`: the report of a program that
    // could not start, made during the run, if any (a fault, or jam's RUN without a program).
    std::optional<StopReport> stop;
    // The board's time when the program started, and when the run ended (its stop, or the end of
    // the span). An effect happened `effect.at - start` into the program.
    Clock::time_point start{};
    Clock::time_point end{};
    // The program's effects from its start, in order, at most the run's `keep` of them; typed
    // commands before it (the stop code's) are not among them.
    std::vector<Effect> effects;
    // Effects past `keep`, made and not kept.
    std::uint64_t effectsNotKept = 0;
    // Interpreter steps run, from the first character read.
    std::uint64_t steps = 0;

    bool faulted() const { return stop && stop->reason == StopReport::Reason::fault; }
};

} // namespace sim
