// The effects a board on screen makes, recorded with the board's time and the row of the line that
// made them; the bounded trace that keeps them.
#include "sim/EffectTrace.h"

#include "BoardDriver.h"
#include "GeneratedProgram.h"

#include <gtest/gtest.h>

using namespace sim_test;
using Kind = sim::Effect::Kind;

namespace {

sim::Effect beepAt(int second) {
    sim::Effect effect;
    effect.kind = Kind::beep;
    effect.at = sim::Clock::time_point(std::chrono::seconds(second));
    return effect;
}

} // namespace

// Every effect of a program run by the clock, in order, at the time it happened and with the row of
// its card; the stop code's OUT 0 before it as a typed command.
TEST(EffectTrace, EveryVisibleEffectIsRecordedWithItsTimeAndRow) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        BoardDriver board(target);
        GeneratedProgram program(target, {kLedOn, kForward, kServo3Left, kBeep, kWait1, kLedOff});
        program.typeInto(*board.board);
        const sim::Clock::time_point start = board.now;
        board.board->advance(board.now);
        board.pass(1500ms);
        ASSERT_FALSE(board.board->isRunning());

        struct Expected {
            Kind kind;
            int pin;
            int value;
            sim::Clock::duration length;
            sim::Clock::duration at;
            int row; // -1: typed
        };
        const Expected expected[] = {
            {Kind::outputs, 0, 0, 0s, 0s, -1}, // the stop code
            {Kind::led, 0, 1, 0s, 0s, 0},       {Kind::outputs, 0, 33, 0s, 0s, 1},
            {Kind::pwm, 3, 60, 0s, 0s, 2},      {Kind::beep, 0, 0, 0s, 0s, 3},
            {Kind::waitStart, 0, 0, 1s, 0s, 4}, {Kind::waitEnd, 0, 0, 1s, 1s, 4},
            {Kind::led, 0, 0, 0s, 1s, 5},
        };
        const std::vector<sim::Effect> effects = board.board->effects().since(0);
        ASSERT_EQ(effects.size(), std::size(expected));
        for (std::size_t i = 0; i < effects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(effects[i].kind, expected[i].kind);
            EXPECT_EQ(effects[i].pin, expected[i].pin);
            EXPECT_EQ(effects[i].value, expected[i].value);
            EXPECT_EQ(effects[i].length, expected[i].length);
            EXPECT_EQ(effects[i].at - start, expected[i].at);
            EXPECT_EQ(effects[i].typed, expected[i].row < 0);
            EXPECT_EQ(program.rowAt(effects[i].inputOffset), expected[i].row);
        }
    }
}

// A wait that the stop key ends (jam's ESC) or cuts short (a key a latte program receives) ends in
// the trace too, with the time it lasted.
TEST(EffectTrace, AWaitEndedEarlyEndsInTheTraceWithTheTimeItLasted) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        BoardDriver board(target);
        GeneratedProgram program(target, {kWait3, kLedOn});
        program.typeInto(*board.board);
        board.board->advance(board.now);
        board.pass(400ms);
        board.type(target == Target::jam ? "\x1b" : " ");
        const std::vector<sim::Effect> effects = board.board->effects().since(0);
        const auto end = std::find_if(effects.begin(), effects.end(),
                                      [](const sim::Effect& e) { return e.kind == Kind::waitEnd; });
        ASSERT_NE(end, effects.end());
        EXPECT_EQ(end->length, 400ms);
        EXPECT_EQ(program.rowAt(end->inputOffset), 0);
        // jam's break ends the program; latte's key only cuts the wait short, and the LED goes on.
        EXPECT_EQ(board.state().led, target == Target::latte);
    }
}

// The trace keeps the last effects: full, each new one takes the oldest one's place, and a reader
// that follows it by number learns how many it missed. With no room it keeps none and still counts.
TEST(EffectTrace, WhenFullItKeepsTheLastEffectsAndCountsThoseItLost) {
    sim::EffectTrace trace;
    trace.setCapacity(4);
    EXPECT_TRUE(trace.since(0).empty());
    for (int second = 0; second < 3; ++second)
        trace.record(beepAt(second));
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace.first(), 0u);
    std::uint64_t readUpTo = 1;
    std::vector<sim::Effect> read = trace.since(readUpTo);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], beepAt(1));
    readUpTo = trace.end();

    for (int second = 3; second < 10; ++second)
        trace.record(beepAt(second));
    EXPECT_EQ(trace.end(), 10u);
    EXPECT_EQ(trace.first(), 6u) << "0 to 5 are gone";
    EXPECT_EQ(trace.size(), 4u);
    read = trace.since(readUpTo);
    ASSERT_EQ(read.size(), 4u) << "3 to 5 were missed";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read[static_cast<std::size_t>(i)], beepAt(6 + i));
    EXPECT_EQ(trace.at(9), beepAt(9));
    EXPECT_TRUE(trace.since(trace.end()).empty());

    trace.setCapacity(0);
    trace.record(beepAt(10));
    EXPECT_EQ(trace.end(), 11u);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(trace.since(0).empty());

    // A board's trace is bounded the same way while a loop without waits fills it.
    BoardDriver jam(Target::jam);
    jam.board->effects().setCapacity(16);
    jam.type("10 BEEP\r\n20 GOTO 10\r\nRUN\r\n");
    jam.pass(100ms);
    const sim::EffectTrace& kept = jam.board->effects();
    EXPECT_EQ(kept.size(), 16u);
    EXPECT_EQ(kept.end(), static_cast<std::uint64_t>(jam.state().beeps));
    EXPECT_EQ(kept.since(0).back().kind, Kind::beep);
}
