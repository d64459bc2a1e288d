// Held running, for Step, Slow, Pause and Resume: the program runs on request, one visible effect
// at a time; waits are the caller's to show; the board's time is held; Stop works at once.
#include "BoardDriver.h"
#include "GeneratedProgram.h"

#include <gtest/gtest.h>

using namespace sim_test;
using Kind = sim::Effect::Kind;
using StepKind = sim::HeldStep::Kind;

namespace {

// A board holding, with the generator's program typed and read: held before its first statement.
struct Held : BoardDriver {
    Held(Target target, const std::vector<Card>& cards) : BoardDriver(target), program(target, cards) {
        board->hold(now);
        program.typeInto(*board);
        board->advance(now);
    }
    GeneratedProgram program;
};

} // namespace

// Each step runs to the next visible effect and holds there, with the row of its card; a wait is
// reported and held at its start, and the step after it skips it whole. The clock moves nothing.
TEST(HeldRun, EachStepRunsToTheNextVisibleEffectOrWait) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Held held(target, {kLedOn, kWait1, kForward, kServo3Left, kBeep, kLedOff});
        ASSERT_TRUE(held.board->isProgramHeld());
        EXPECT_FALSE(held.state().led) << "held before its first statement";
        EXPECT_EQ(held.board->nextWork(), std::nullopt) << "no frames while held";

        struct Expected {
            StepKind kind;
            Kind effect;
            int value;
            int row;
        };
        const Expected expected[] = {
            {StepKind::effect, Kind::led, 1, 0},      {StepKind::wait, Kind::waitStart, 0, 1},
            {StepKind::effect, Kind::outputs, 33, 2}, {StepKind::effect, Kind::pwm, 60, 3},
            {StepKind::effect, Kind::beep, 0, 4},     {StepKind::effect, Kind::led, 0, 5},
        };
        sim::BoardState before = held.state();
        for (const Expected& e : expected) {
            SCOPED_TRACE(held.program.rowAt(held.board->runningInputOffset()));
            held.pass(5s); // the clock runs nothing
            EXPECT_EQ(held.state(), before);
            const sim::HeldStep step = held.board->step();
            EXPECT_EQ(step.kind, e.kind);
            ASSERT_FALSE(step.effects.empty());
            EXPECT_EQ(step.effects.back().kind, e.effect);
            EXPECT_EQ(step.effects.back().value, e.value);
            EXPECT_EQ(held.program.rowAt(step.inputOffset), e.row);
            EXPECT_EQ(held.program.rowAt(held.board->runningInputOffset()), e.row);
            if (e.kind == StepKind::wait) {
                EXPECT_EQ(step.effects.back().length, 1s);
                EXPECT_EQ(held.board->remainingWait(), 1s);
            }
            before = held.state();
        }
        EXPECT_FALSE(held.state().led);
        EXPECT_EQ(held.state().outputs, 33);
        EXPECT_EQ(held.state().beeps, 1);

        // The wait was skipped whole: its end, then the output pins, a second of board time later.
        const std::vector<sim::Effect> trace = held.board->effects().since(0);
        const auto end = std::find_if(trace.begin(), trace.end(),
                                      [](const sim::Effect& e) { return e.kind == Kind::waitEnd; });
        ASSERT_NE(end, trace.end());
        EXPECT_EQ(end->length, 1s);
        EXPECT_EQ((end - 1)->kind, Kind::waitStart);
        EXPECT_EQ(end->at - (end - 1)->at, 1s);
        EXPECT_EQ((end + 1)->kind, Kind::outputs);
        EXPECT_LE((end + 1)->at - end->at, 2 * sim::SimBoard::kStepTime);

        const sim::HeldStep last = held.board->step();
        EXPECT_EQ(last.kind, StepKind::stopped);
        EXPECT_FALSE(held.board->isRunning());
        ASSERT_TRUE(held.board->lastStop().has_value());
        EXPECT_EQ(held.board->lastStop()->reason, sim::StopReport::Reason::ended);
        EXPECT_EQ(held.board->step().kind, StepKind::notHeld);
        // What the program passed over is read at the next advance, and then the board rests.
        held.pass(1ms);
        EXPECT_EQ(held.board->nextWork(), std::nullopt);
    }
}

// A loop without effects or waits spends the step budget and holds, so the caller is never held
// up; stepping on gets through it.
TEST(HeldRun, ALoopWithoutEffectsSpendsTheBudgetAndHoldsInsteadOfHanging) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Held held(target, {forAny("3000"), kNextAny, kLedOn});
        int budgets = 0;
        sim::HeldStep step = held.board->step();
        while (step.kind == StepKind::budgetSpent && budgets < 100) {
            EXPECT_EQ(step.steps, sim::SimBoard::kStepBudget);
            EXPECT_TRUE(step.effects.empty());
            EXPECT_EQ(held.program.rowAt(step.inputOffset) >= 0, true);
            ++budgets;
            step = held.board->step();
        }
        EXPECT_GE(budgets, 2);
        EXPECT_EQ(step.kind, StepKind::effect);
        EXPECT_EQ(held.program.rowAt(step.inputOffset), 2);

        // An endless loop without effects: every step comes back after its budget.
        BoardDriver endless(target);
        endless.board->hold(endless.now);
        endless.type(target == Target::jam ? "10 GOTO 10\r\nRUN\r\n"
                                           : "cat uart > .\nwhile(1){\n}\n\x04\nms .\n");
        for (int i = 0; i < 3; ++i) {
            const sim::HeldStep spent = endless.board->step(50);
            EXPECT_EQ(spent.kind, StepKind::budgetSpent);
            EXPECT_EQ(spent.steps, 50);
        }
    }
}

// Pause holds the board's time: a wait paused half-way still has its other half on resume, however
// long the pause; the program's effects then come at the times they would have.
TEST(HeldRun, PauseAndResumeKeepWhatRemainsOfAWait) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        BoardDriver board(target);
        GeneratedProgram program(target, {kLedOn, kWait3, kLedOff});
        program.typeInto(*board.board);
        board.board->advance(board.now);
        board.pass(1s);
        ASSERT_TRUE(board.state().led);

        board.board->hold(board.now);
        EXPECT_TRUE(board.board->isProgramHeld());
        EXPECT_EQ(board.board->remainingWait(), 2s);
        const sim::Clock::time_point heldAt = board.board->boardTime();
        board.pass(60s);
        EXPECT_TRUE(board.state().led);
        EXPECT_EQ(board.board->remainingWait(), 2s);
        EXPECT_EQ(board.board->boardTime(), heldAt);
        EXPECT_EQ(board.board->nextWork(), std::nullopt);

        board.board->resume(board.now);
        EXPECT_FALSE(board.board->isProgramHeld());
        ASSERT_TRUE(board.board->nextWork().has_value());
        EXPECT_EQ(*board.board->nextWork(), board.now + 2s) << "on the caller's clock";
        board.pass(1900ms);
        EXPECT_TRUE(board.state().led);
        board.pass(200ms);
        EXPECT_FALSE(board.state().led);
        const std::vector<sim::Effect> trace = board.board->effects().since(0);
        EXPECT_EQ(trace.back().kind, Kind::led);
        EXPECT_EQ(trace[trace.size() - 2].kind, Kind::waitEnd);
        EXPECT_EQ(trace[trace.size() - 2].length, 3s) << "in board time, without the pause";
    }
}

// Between held and clock running at any moment: paused in a wait, a step skips what remains of it;
// a wait a step stopped at runs whole on the clock after resume.
TEST(HeldRun, SteppingAndRunningByTheClockTakeTurns) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        BoardDriver board(target);
        GeneratedProgram program(target, {kLedOn, kWait3, kLedOff, kWait1, kLedOn, kBeep});
        program.typeInto(*board.board);
        board.board->advance(board.now);
        board.pass(1s);
        board.board->hold(board.now);

        sim::HeldStep step = board.board->step();
        EXPECT_EQ(step.kind, StepKind::effect);
        ASSERT_EQ(step.effects.size(), 2u);
        EXPECT_EQ(step.effects[0].kind, Kind::waitEnd);
        EXPECT_EQ(step.effects[0].length, 3s);
        EXPECT_FALSE(board.state().led);

        step = board.board->step();
        EXPECT_EQ(step.kind, StepKind::wait);
        EXPECT_EQ(program.rowAt(step.inputOffset), 3);
        board.board->resume(board.now);
        board.pass(900ms);
        EXPECT_FALSE(board.state().led);
        board.pass(200ms);
        EXPECT_TRUE(board.state().led);
        EXPECT_EQ(board.state().beeps, 1);
        EXPECT_FALSE(board.board->isRunning());
    }
}

// Stop (the break and the stop code, typed) works at once in every mode: running by the clock,
// held at an effect, held at a wait, paused mid-wait, and with a step asked for before the next
// advance read it. jam's ESC ends the held program; a latte program takes its key and runs on by
// the clock to its end, as on Run. Either way the stop code then turns the pins off.
TEST(HeldRun, StopWorksAtOnceInEveryMode) {
    enum class Mode { clock, atEffect, atWait, pausedInWait, stepBeforeAdvance, holdingIdle };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Mode mode : {Mode::clock, Mode::atEffect, Mode::atWait, Mode::pausedInWait,
                                Mode::stepBeforeAdvance, Mode::holdingIdle}) {
            SCOPED_TRACE(targetName(target) + " mode " + std::to_string(static_cast<int>(mode)));
            BoardDriver board(target);
            GeneratedProgram program(target,
                                     {kForward, kLoopStart, kLedOn, kWait1, kLedOff, kWait1, kLoopEnd});
            if (mode != Mode::clock && mode != Mode::pausedInWait) board.board->hold(board.now);
            if (mode == Mode::holdingIdle) {
                board.type(target == Target::jam ? "OUT 33\r\n" : "ms\nout(33)\nexit()\n");
            } else {
                program.typeInto(*board.board);
                board.board->advance(board.now);
            }
            if (mode == Mode::atEffect || mode == Mode::stepBeforeAdvance) {
                board.board->step();
                ASSERT_EQ(board.board->step().kind, StepKind::effect);
            } else if (mode == Mode::atWait) {
                board.board->step();
                board.board->step();
                ASSERT_EQ(board.board->step().kind, StepKind::wait);
            } else if (mode == Mode::pausedInWait) {
                board.pass(500ms);
                board.board->hold(board.now);
            } else if (mode == Mode::holdingIdle) {
                ASSERT_FALSE(board.board->isRunning());
            } else {
                board.pass(500ms);
            }
            ASSERT_EQ(board.state().outputs, 33);

            for (const char c : stopSequence(target))
                board.board->receive(c);
            if (mode == Mode::stepBeforeAdvance) {
                const sim::HeldStep step = board.board->step();
                EXPECT_EQ(step.kind, target == Target::jam ? StepKind::stopped : StepKind::notHeld);
                EXPECT_TRUE(step.effects.empty()) << "nothing ran after the break";
            }
            board.board->advance(board.now);
            EXPECT_FALSE(board.board->isRunning());
            EXPECT_EQ(board.state().outputs, 0);
            if (mode != Mode::holdingIdle) {
                ASSERT_TRUE(board.board->lastStop().has_value());
                EXPECT_EQ(board.board->lastStop()->reason, sim::StopReport::Reason::broken);
            }
            EXPECT_EQ(board.board->nextWork(), std::nullopt);
            EXPECT_EQ(board.board->step().kind, StepKind::notHeld);
        }
    }
}

// Holding applies to stored programs only: a typed command (a try, the stop code) runs at once; a
// program started while holding waits before its first statement; a step on a board that holds
// nothing does nothing.
TEST(HeldRun, TypedCommandsRunWhileHoldingAndProgramsStartHeld) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        BoardDriver board(target);
        EXPECT_EQ(board.board->step().kind, StepKind::notHeld);
        board.board->hold(board.now);
        EXPECT_TRUE(board.board->isHolding());
        EXPECT_EQ(board.board->step().kind, StepKind::notHeld);
        board.type(target == Target::jam ? "LED 1\r\nWAIT 60\r\n" : "ms\nled(1)\nsleep(1000)\n");
        EXPECT_TRUE(board.state().led);
        EXPECT_EQ(board.board->nextWork(), board.now + 1s) << "the typed wait on the clock";
        board.pass(1100ms);
        EXPECT_EQ(board.board->nextWork(), std::nullopt);
        board.type(target == Target::jam ? "BEEP\r\n" : "beep()\nexit()\n");
        EXPECT_EQ(board.state().beeps, 1);

        GeneratedProgram program(target, {kLedOff, kBeep});
        program.typeInto(*board.board);
        board.board->advance(board.now);
        EXPECT_TRUE(board.board->isProgramHeld());
        EXPECT_TRUE(board.state().led);
        EXPECT_EQ(program.rowAt(board.board->runningInputOffset()), target == Target::jam ? 0 : -1);
        EXPECT_EQ(program.rowAt(board.board->step().inputOffset), 0);
        EXPECT_FALSE(board.state().led);

        // On the clock again, the rest runs by it.
        board.board->resume(board.now);
        EXPECT_FALSE(board.board->isHolding());
        board.pass(100ms);
        EXPECT_EQ(board.state().beeps, 2);
        EXPECT_FALSE(board.board->isRunning());
    }
}
