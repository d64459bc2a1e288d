// Any text typed into the board on screen, for both targets, with time passing in uneven steps and
// the board run by the clock, held and stepped, paused and resumed, or run on a virtual clock: the
// board must neither crash nor run away, each advance and step must end after its share of
// statements, and what it shows and keeps must stay in range.
//
// Input: [mode byte][step byte][text]. The mode byte's lowest bit is the target; the next two say
// how the board runs: by the clock, held and stepped at every advance, held and resumed by turns,
// or in short virtual runs. The step byte sets how far the clock moves between advances (0 to
// 255 ms).
#include "FuzzCheck.h"
#include "sim/SimBoard.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace {

enum class Mode { clock, stepped, takingTurns, virtualRuns };

constexpr int kStepBudget = 300;
constexpr std::uint64_t kRunBudget = 5000;
constexpr std::size_t kRunKeep = 50;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Target target = (data[0] & 1) != 0 ? Target::latte : Target::jam;
    const auto mode = static_cast<Mode>((data[0] >> 1) & 3);
    const auto step = std::chrono::milliseconds(data[1]);
    auto board = sim::SimBoard::create(target);
    board->effects().setCapacity(64);
    sim::Clock::time_point now{std::chrono::seconds(1000)};
    sim::Clock::time_point boardTime = board->boardTime();
    std::uint64_t effectsSeen = 0;
    sim::Clock::time_point lastEffect{};
    // Typed in a few bursts, with the board running in between, as Run and Stop would.
    std::size_t at = 2;
    for (int advance = 0; advance < 64; ++advance) {
        const std::size_t burst = (size - 2) / 4 + 1;
        for (std::size_t i = 0; i < burst && at < size; ++i)
            board->receive(static_cast<char>(data[at++]));
        if (mode == Mode::stepped && advance == 0) board->hold(now);
        if (mode == Mode::takingTurns) {
            if (advance % 2 == 0) {
                board->hold(now);
            } else {
                board->resume(now);
            }
        }
        board->advance(now);
        if (mode == Mode::stepped || (mode == Mode::takingTurns && advance % 2 == 0)) {
            const sim::HeldStep held = board->step(kStepBudget);
            FUZZ_CHECK(held.steps <= kStepBudget, "a step keeps to its budget");
            FUZZ_CHECK(held.kind != sim::HeldStep::Kind::effect || !held.effects.empty(),
                       "a step that stopped at an effect names it");
            FUZZ_CHECK(held.kind != sim::HeldStep::Kind::wait || board->remainingWait(),
                       "a step that stopped at a wait holds in it");
        }
        if (mode == Mode::virtualRuns) {
            const sim::VirtualRun run =
                board->runFor(step * 4 + std::chrono::milliseconds(1), kRunBudget, kRunKeep);
            FUZZ_CHECK(run.steps <= kRunBudget, "a run keeps to its budget");
            FUZZ_CHECK(run.effects.size() <= kRunKeep, "a run keeps what it was asked to");
            FUZZ_CHECK(run.end >= run.start, "a run ends after it starts");
        }
        now += step;

        const sim::BoardState& state = board->state();
        FUZZ_CHECK(state.outputs >= 0 && state.outputs < 64, "outputs are six pins");
        for (const int pulse : state.pwm)
            FUZZ_CHECK(pulse >= 0, "pulses are never negative");
        FUZZ_CHECK(board->console().size() <= sim::SimBoard::kConsoleLines + 1, "the console is bounded");
        FUZZ_CHECK(board->receivedCount() == at - 2, "every character is received");
        if (const auto offset = board->runningInputOffset())
            FUZZ_CHECK(*offset < board->receivedCount(), "the running line arrived");
        FUZZ_CHECK(board->queuedCount() <= sim::SimBoard::kReceiveBufferSize,
                   "the receive buffer is bounded");
        FUZZ_CHECK(!board->isRunning() || !board->lastStop(), "no stop report while a program runs");
        if (const auto& stop = board->lastStop(); stop && stop->inputOffset)
            FUZZ_CHECK(*stop->inputOffset < board->receivedCount(), "the line it stopped in arrived");
        FUZZ_CHECK(board->boardTime() >= boardTime, "the board's time never goes back");
        boardTime = board->boardTime();
        const sim::EffectTrace& trace = board->effects();
        FUZZ_CHECK(trace.size() <= trace.capacity(), "the trace is bounded");
        for (const sim::Effect& effect : trace.since(effectsSeen)) {
            FUZZ_CHECK(effect.at >= lastEffect, "effects come in the order of their times");
            FUZZ_CHECK(!effect.inputOffset || *effect.inputOffset < board->receivedCount(),
                       "an effect's line arrived");
            lastEffect = effect.at;
        }
        effectsSeen = trace.end();
    }
    return 0;
}
