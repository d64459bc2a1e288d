// Any text typed into the board on screen, for both targets, with time passing in uneven steps:
// the board must neither crash nor run away, each advance must end after its share of
// statements, and what it shows and keeps must stay in range.
//
// Input: [target bit][step byte][text]. The step byte sets how far the clock moves between
// advances (0 to 255 ms).
#include "FuzzCheck.h"
#include "sim/SimBoard.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Target target = (data[0] & 1) != 0 ? Target::latte : Target::jam;
    const auto step = std::chrono::milliseconds(data[1]);
    auto board = sim::SimBoard::create(target);
    sim::Clock::time_point now{std::chrono::seconds(1000)};
    // Typed in a few bursts, with the board running in between, as Run and Stop would.
    std::size_t at = 2;
    for (int advance = 0; advance < 64; ++advance) {
        const std::size_t burst = (size - 2) / 4 + 1;
        for (std::size_t i = 0; i < burst && at < size; ++i)
            board->receive(static_cast<char>(data[at++]));
        board->advance(now);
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
    }
    return 0;
}
