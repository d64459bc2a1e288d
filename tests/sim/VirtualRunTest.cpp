// A program run on a virtual clock, for a lesson's check: thirty seconds of program at once, its
// effects with their times and rows, and how it ended.
#include "BoardDriver.h"
#include "GeneratedProgram.h"

#include <gtest/gtest.h>

using namespace sim_test;
using Kind = sim::Effect::Kind;
using Outcome = sim::VirtualRun::Outcome;

namespace {

std::vector<sim::Effect> only(const std::vector<sim::Effect>& effects, Kind kind) {
    std::vector<sim::Effect> found;
    for (const sim::Effect& effect : effects)
        if (effect.kind == kind) found.push_back(effect);
    return found;
}

double seconds(sim::Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

// The LED on and off every half second, for ever: 30 s of it, each change at its time and row.
TEST(VirtualRun, ThirtySecondsOfABlinkingLedComeBackWithEveryChangeAtItsTime) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        auto board = sim::SimBoard::create(target);
        GeneratedProgram program(target,
                                 {kLoopStart, kLedOn, waitFor("0.5"), kLedOff, waitFor("0.5"), kLoopEnd});
        program.typeInto(*board);

        const sim::VirtualRun run = board->runFor(30s);
        EXPECT_EQ(run.outcome, Outcome::stillRunning);
        EXPECT_EQ(run.end - run.start, 30s);
        EXPECT_EQ(run.effectsNotKept, 0u);
        ASSERT_FALSE(run.effects.empty());
        EXPECT_EQ(run.effects.front().kind, Kind::led) << "the stop code's OUT 0 came before the start";

        const std::vector<sim::Effect> leds = only(run.effects, Kind::led);
        ASSERT_EQ(leds.size(), 60u);
        for (std::size_t i = 0; i < leds.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(leds[i].value, i % 2 == 0 ? 1 : 0);
            EXPECT_EQ(program.rowAt(leds[i].inputOffset), i % 2 == 0 ? 1 : 3);
            // Each half second, and the few steps of each pass (well under a millisecond).
            EXPECT_NEAR(seconds(leds[i].at - run.start), 0.5 * static_cast<double>(i), 0.05);
            if (i > 0) EXPECT_NEAR(seconds(leds[i].at - leds[i - 1].at), 0.5, 0.002);
        }
        const std::vector<sim::Effect> waits = only(run.effects, Kind::waitStart);
        ASSERT_EQ(waits.size(), 60u);
        EXPECT_EQ(waits[0].length, 500ms);
        EXPECT_EQ(program.rowAt(waits[1].inputOffset), 4);
        EXPECT_EQ(only(run.effects, Kind::waitEnd).size(), 59u) << "the last wait goes past the span";
        EXPECT_TRUE(board->isRunning());
        EXPECT_TRUE(board->isProgramHeld()) << "held where the span ended";
    }
}

// A loop without waits still moves the board's time: each step takes kStepTime. The run keeps the
// first effects and counts the rest.
TEST(VirtualRun, ALoopWithoutWaitsTakesItsStepsTimeAndKeepsTheFirstEffects) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        auto board = sim::SimBoard::create(target);
        GeneratedProgram program(target, {kLoopStart, kBeep, kLoopEnd});
        program.typeInto(*board);

        const sim::VirtualRun run = board->runFor(30s);
        EXPECT_EQ(run.outcome, Outcome::stillRunning);
        EXPECT_EQ(run.end - run.start, 30s);
        ASSERT_EQ(run.effects.size(), sim::SimBoard::kRunEffects);
        const sim::Clock::duration pass = run.effects[1].at - run.effects[0].at;
        EXPECT_GT(pass, 0s);
        EXPECT_EQ(pass % sim::SimBoard::kStepTime, 0s) << "a whole number of steps";
        EXPECT_LE(pass, 10 * sim::SimBoard::kStepTime);
        for (std::size_t i = 1; i < run.effects.size(); ++i)
            ASSERT_EQ(run.effects[i].at - run.effects[i - 1].at, pass) << i;
        const std::uint64_t beeps = sim::SimBoard::kRunEffects + run.effectsNotKept;
        EXPECT_EQ(static_cast<std::int64_t>(beeps), board->state().beeps);
        // The passes from the first beep on; the program's declarations come before it.
        EXPECT_NEAR(static_cast<double>(beeps), (run.end - run.effects[0].at) / pass + 1, 1.0);
    }
}

// How it ended: at its end, at a fault (with the report and the row), never started, or out of
// steps (and going on from there when asked).
TEST(VirtualRun, TheRunSaysHowTheProgramEnded) {
    using Reason = sim::StopReport::Reason;
    using Fault = sim::StopReport::Fault;
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        {
            auto board = sim::SimBoard::create(target);
            GeneratedProgram program(target, {kLedOn, kWait1, kLedOff});
            program.typeInto(*board);
            const sim::VirtualRun run = board->runFor(30s);
            EXPECT_EQ(run.outcome, Outcome::stopped);
            ASSERT_TRUE(run.stop.has_value());
            EXPECT_EQ(run.stop->reason, Reason::ended);
            EXPECT_FALSE(run.faulted());
            EXPECT_NEAR(seconds(run.end - run.start), 1.0, 0.01);
            ASSERT_EQ(run.effects.size(), 4u);
            EXPECT_EQ(run.effects[1].kind, Kind::waitStart);
            EXPECT_EQ(run.effects[2].kind, Kind::waitEnd);
            EXPECT_EQ(run.effects[2].length, 1s);
            EXPECT_FALSE(board->isRunning());
            EXPECT_FALSE(board->state().led);
        }
        {
            // jam takes whole numbers only; latte has no pin 9.
            auto board = sim::SimBoard::create(target);
            GeneratedProgram program(target, target == Target::jam
                                                 ? std::vector<Card>{kLedOn, forAny("2.5"), kBeep, kNextAny}
                                                 : std::vector<Card>{kLedOn, kBeep});
            // Cards never make such text: it is put in by hand.
            if (target == Target::latte) {
                const std::size_t beep = program.text.find("beep();");
                program.text.replace(beep, 7, "pwm(9, 600);");
            } else {
                const std::size_t count = program.text.find("TO 3");
                ASSERT_NE(count, std::string::npos);
                program.text.replace(count, 4, "TO 2.5");
            }
            program.typeInto(*board);
            const sim::VirtualRun run = board->runFor(30s);
            EXPECT_EQ(run.outcome, Outcome::stopped);
            EXPECT_TRUE(run.faulted());
            EXPECT_EQ(run.stop->fault, target == Target::jam ? Fault::notWholeNumber : Fault::noSuchPin);
            EXPECT_EQ(program.rowAt(run.stop->inputOffset), 1);
            EXPECT_EQ(run.effects.size(), 1u);
        }
        {
            auto board = sim::SimBoard::create(target);
            for (const char c : std::string(target == Target::jam ? "LED 1\r\n" : "ms\nled(1)\n"))
                board->receive(c);
            const sim::VirtualRun run = board->runFor(30s);
            EXPECT_EQ(run.outcome, Outcome::noProgram);
            EXPECT_TRUE(run.effects.empty());
            EXPECT_TRUE(board->state().led) << "the typed command ran";
            EXPECT_EQ(sim::SimBoard::create(target)->runFor(30s).outcome, Outcome::noProgram);
            EXPECT_EQ(run.stop, std::nullopt);
        }
        if (target == Target::latte) {
            // latte reads the whole program before it starts: one it cannot read never starts, and
            // the run says why and where.
            auto board = sim::SimBoard::create(target);
            GeneratedProgram program(target, {kLedOn, kBeep, kLedOff});
            program.text.replace(program.text.find("beep();"), 7, "beep(;");
            program.typeInto(*board);
            const sim::VirtualRun run = board->runFor(30s);
            EXPECT_EQ(run.outcome, Outcome::noProgram);
            EXPECT_TRUE(run.faulted());
            ASSERT_TRUE(run.stop.has_value());
            EXPECT_EQ(run.stop->fault, Fault::syntax);
            EXPECT_EQ(program.rowAt(run.stop->inputOffset), 1);
        }
        {
            auto board = sim::SimBoard::create(target);
            GeneratedProgram program(target, {kLoopStart, kBeep, kLoopEnd});
            program.typeInto(*board);
            const sim::VirtualRun first = board->runFor(30s, 1000);
            EXPECT_EQ(first.outcome, Outcome::budgetSpent);
            EXPECT_EQ(first.steps, 1000u);
            EXPECT_LT(first.end - first.start, 1000 * sim::SimBoard::kStepTime);
            const std::int64_t beeps = board->state().beeps;
            EXPECT_GT(beeps, 0);
            const sim::VirtualRun next = board->runFor(1s);
            EXPECT_EQ(next.outcome, Outcome::stillRunning);
            EXPECT_EQ(next.start, first.end);
            EXPECT_EQ(next.end - next.start, 1s);
            EXPECT_EQ(static_cast<std::int64_t>(next.effects.size()), board->state().beeps - beeps);
        }
    }
}

// A run leaves the board holding the program: the clock does not run it until resume().
TEST(VirtualRun, TheBoardHoldsTheProgramAfterTheRunUntilResumed) {
    BoardDriver jam(Target::jam);
    for (const char c : std::string("10 LED 1:WAIT 60\r\n20 LED 0\r\nRUN\r\n"))
        jam.board->receive(c);
    const sim::VirtualRun run = jam.board->runFor(500ms);
    EXPECT_EQ(run.outcome, Outcome::stillRunning);
    ASSERT_TRUE(jam.board->remainingWait().has_value());
    EXPECT_GT(*jam.board->remainingWait(), 500ms);
    EXPECT_LT(*jam.board->remainingWait(), 500ms + 10 * sim::SimBoard::kStepTime);
    jam.pass(2s);
    EXPECT_TRUE(jam.state().led) << "held";
    EXPECT_EQ(jam.board->nextWork(), std::nullopt);
    jam.board->resume(jam.now);
    jam.pass(400ms);
    EXPECT_TRUE(jam.state().led);
    jam.pass(200ms);
    EXPECT_FALSE(jam.state().led) << "the rest of the wait on the clock";
    EXPECT_FALSE(jam.board->isRunning());
}
