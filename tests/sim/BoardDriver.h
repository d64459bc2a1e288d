#pragma once

// A simulated board driven by hand: characters typed in, time passed in frames of a fixed step.
#include "sim/SimBoard.h"

#include <chrono>
#include <memory>
#include <string>

namespace sim_test {

using namespace std::chrono_literals;

struct BoardDriver {
    explicit BoardDriver(Target target) : board(sim::SimBoard::create(target)) {}

    void type(const std::string& text) {
        for (const char c : text)
            board->receive(c);
        board->advance(now);
    }
    // Frames of `frame` until `duration` has passed.
    void pass(sim::Clock::duration duration, sim::Clock::duration frame = std::chrono::microseconds(16667)) {
        const sim::Clock::time_point end = now + duration;
        while (now < end) {
            now = std::min(now + frame, end);
            board->advance(now);
        }
    }
    std::string console() const {
        // The last line is the one being printed: empty after a line end.
        std::string text;
        for (const std::string& line : board->console())
            text += (text.empty() && &line == &board->console().front() ? "" : "\n") + line;
        return text;
    }
    const sim::BoardState& state() const { return board->state(); }

    std::unique_ptr<sim::SimBoard> board;
    sim::Clock::time_point now = sim::Clock::time_point(std::chrono::seconds(1000));
};

} // namespace sim_test
