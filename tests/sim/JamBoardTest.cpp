// The jam board's monitor and BASIC, typed into by hand.
#include "BoardDriver.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

// The ESC character, sent as its own keystroke; it breaks a running program and, on a board at
// rest, clears the line being typed.
constexpr char kEsc = 27;

// A board driver fixed to the jam target, so each test starts from a fresh board with no stored
// program.
struct Jam : BoardDriver {
    Jam() : BoardDriver(Target::jam) {}
};

} // namespace

TEST(JamBoard, NumberedLinesAreStoredAndRunRunsThemInOrder) {
    Jam jam;
    // Lines are typed out of order; RUN sorts by number, so 10 lights the LED and waits before 20
    // turns it off.
    jam.type("20 LED 0\r\n10 LED 1:WAIT 60\r\n");
    EXPECT_FALSE(jam.state().led) << "stored, not run";
    jam.type("RUN\r\n");
    EXPECT_TRUE(jam.state().led);
    EXPECT_TRUE(jam.board->isRunning());
    // WAIT 60 ends between 990 ms and 1010 ms after RUN, so the wait counts sixtieths of a second.
    jam.pass(990ms);
    EXPECT_TRUE(jam.state().led);
    jam.pass(20ms);
    EXPECT_FALSE(jam.state().led);
    EXPECT_FALSE(jam.board->isRunning());
    EXPECT_EQ(jam.console(), "");
}

TEST(JamBoard, ANumberAloneDeletesItsLineAndNewDeletesThemAll) {
    Jam jam;
    jam.type("10 LED 1\r\n20 OUT 3\r\n30 PWM 3,60\r\n20\r\n30 \r\nRUN\r\n");
    EXPECT_TRUE(jam.state().led);
    EXPECT_EQ(jam.state().outputs, 0);
    EXPECT_EQ(jam.state().pwm[3], 0);

    // The typed LED 0 runs at once; after NEW, RUN has nothing to run, so the LED stays off.
    jam.type("LED 0\r\nNEW\r\nSAVE 0\r\nRUN\r\n");
    EXPECT_FALSE(jam.state().led);
    EXPECT_EQ(jam.console(), "") << "SAVE 0 is accepted";
}

TEST(JamBoard, ALineWithoutANumberRunsAtOnceStatementByStatement) {
    Jam jam;
    // Keywords match in either case and spaces are optional. out0 clears all pins, then OUT 2,1
    // sets 2 and OUT 5,1 sets 16, so a pin's value is 1 shifted left by its number less one.
    jam.type("led 1:out0:OUT 2,1:OUT 5, 1:PWM 3, 60:pwm 4,230:BEEP:beep\r\n");
    EXPECT_TRUE(jam.state().led);
    EXPECT_EQ(jam.state().outputs, 2 | 16);
    EXPECT_EQ(jam.state().pwm[3], 60);
    EXPECT_EQ(jam.state().pwm[4], 230);
    EXPECT_EQ(jam.state().beeps, 2);
    EXPECT_FALSE(jam.board->isRunning()) << "a typed command is not a program";
    EXPECT_EQ(jam.board->runningInputOffset(), std::nullopt);

    // OUT 2,0 clears a single bit; OUT0 then clears whatever is left.
    jam.type("OUT 2,0:OUT0\r\n");
    EXPECT_EQ(jam.state().outputs, 0);
}

// The console names the line in the board's words; the stop report says what went wrong, for the
// editor to say it in a child's, and where the line arrived.
TEST(JamBoard, ALineItCannotReadStopsTheProgramNamingTheLine) {
    using Fault = sim::StopReport::Fault;
    struct Case {
        std::string line20;
        const char* message;
        Fault fault;
    };
    const Case cases[] = {
        {"WAIT 0.6", "Syntax error in 20", Fault::notWholeNumber},
        {"WAIT 1e+06", "Syntax error in 20", Fault::numberOutOfRange},
        {"FOR I = 1 TO 2.5:NEXT", "Syntax error in 20", Fault::notWholeNumber},
        {"WAIT 60000", "Syntax error in 20", Fault::numberOutOfRange},
        {"LED", "Syntax error in 20", Fault::syntax},
        {"LED 1 2", "Syntax error in 20", Fault::syntax},
        {"LED 1+", "Syntax error in 20", Fault::syntax},
        {"HELLO", "Syntax error in 20", Fault::unknownStatement},
        {"LED " + std::string(200, '(') + "1" + std::string(200, ')'), "Syntax error in 20", Fault::tooDeep},
        {"OUT 7,1", "Illegal argument in 20", Fault::noSuchPin},
        {"PWM 0,60", "Illegal argument in 20", Fault::noSuchPin},
        {"GOTO @NOWHERE", "Line error in 20", Fault::noSuchLine},
        {"GOTO 25", "Line error in 20", Fault::noSuchLine},
        {"NEXT", "NEXT without FOR in 20", Fault::nextWithoutFor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line20.substr(0, 20));
        Jam jam;
        const std::string line10 = "10 LED 1\r\n";
        jam.type(line10 + "20 " + c.line20 + "\r\n30 LED 0\r\nRUN\r\n");
        jam.pass(100ms);
        EXPECT_EQ(jam.console(), std::string(c.message) + "\n");
        EXPECT_TRUE(jam.state().led) << "line 30 never ran";
        EXPECT_FALSE(jam.board->isRunning());
        EXPECT_EQ(jam.board->lastStop(),
                  (sim::StopReport{sim::StopReport::Reason::fault, c.fault, line10.size()}));
    }
    // A direct line names no line number in its message, and statements before the bad one have
    // already run.
    Jam direct;
    direct.type("LED 1:HELLO\r\n");
    EXPECT_EQ(direct.console(), "Syntax error\n");
    EXPECT_TRUE(direct.state().led);
}

// Arithmetic stays within an integer at both ends, and each operator stands between two numbers.
TEST(JamBoard, ArithmeticAtTheIntegerEndsNeitherWrapsNorCrashes) {
    Jam jam;
    // The product passes the integer's end, yet the line runs without a message and lights the
    // LED, so the value is neither zero nor an error.
    jam.type("LED -32767*32767*3/-1\r\n"); // the smallest integer divided by -1
    EXPECT_EQ(jam.console(), "");
    EXPECT_TRUE(jam.state().led);
    // LED 0 runs first; the operator pair then fails as a whole line, so the LED stays off.
    jam.type("LED 0\r\nLED 2*/3\r\n");
    EXPECT_EQ(jam.console(), "Syntax error\n");
    EXPECT_FALSE(jam.state().led);
}

TEST(JamBoard, EscStopsARunningProgramAndLeavesTheLedAndPulsesAsTheyAre) {
    Jam jam;
    jam.type(
        "10 PWM 3,60:OUT 33\r\n20 @LOOP\r\n30 LED 1:WAIT 30\r\n40 LED 0:WAIT 30\r\n50 GOTO @LOOP\r\nRUN\r\n");
    jam.pass(200ms);
    ASSERT_TRUE(jam.state().led);
    jam.type(std::string(1, kEsc));
    EXPECT_FALSE(jam.board->isRunning());
    EXPECT_TRUE(jam.state().led);
    EXPECT_EQ(jam.state().pwm[3], 60);
    EXPECT_EQ(jam.state().outputs, 33) << "the pins are the stop code's";
    EXPECT_EQ(jam.console(), "Break in 30\n");
    jam.pass(2s);
    EXPECT_TRUE(jam.state().led) << "line 40 never runs";

    // On a board at rest ESC only clears the line being typed.
    jam.type("LED 0\x1b"
             "OUT 1\r\n");
    EXPECT_TRUE(jam.state().led);
    EXPECT_EQ(jam.state().outputs, 1);
}

TEST(JamBoard, WhatArrivesWhileAProgramRunsWaitsForTheMonitor) {
    Jam jam;
    jam.type("10 WAIT 60\r\nRUN\r\n");
    // The typed OUT 9 is held while the one-second wait runs and only runs after the program ends.
    jam.type("OUT 9\r\n");
    EXPECT_EQ(jam.state().outputs, 0);
    jam.pass(1100ms);
    EXPECT_EQ(jam.state().outputs, 9);
}

TEST(JamBoard, ForOnAVariableAnOpenLoopUsesReplacesThatLoop) {
    struct Case {
        const char* name;
        const char* program;
        int beeps;
        const char* console;
    };
    const Case cases[] = {
        {"one loop", "10 FOR I = 1 TO 3\r\n20 BEEP\r\n30 NEXT\r\n", 3, ""},
        {"a loop runs at least once", "10 FOR I = 1 TO 0\r\n20 BEEP\r\n30 NEXT\r\n", 1, ""},
        {"two variables nest", "10 FOR I=1 TO 3\r\n20 FOR J=1 TO 2\r\n30 BEEP\r\n40 NEXT\r\n50 NEXT\r\n", 6,
         ""},
        {"the same variable replaces",
         "10 FOR I=1 TO 3\r\n20 FOR I=1 TO 5\r\n30 BEEP\r\n40 NEXT\r\n50 NEXT\r\n", 5,
         "NEXT without FOR in 50\n"},
        {"a loop on one line", "10 FOR I=1 TO 4:BEEP:NEXT\r\n", 4, ""},
        {"a step", "10 FOR I=10 TO 1 STEP -3:BEEP:NEXT\r\n", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jam jam;
        jam.type(std::string(c.program) + "RUN\r\n");
        jam.pass(100ms);
        EXPECT_EQ(jam.state().beeps, c.beeps);
        EXPECT_EQ(jam.console(), c.console);
        EXPECT_FALSE(jam.board->isRunning());
    }
}

// Ten one-second waits, one per line, take ten seconds in all.
TEST(JamBoard, WaitsEndOnTheClockWithoutAddingUpTheFramesTheyWereSeenIn) {
    Jam jam;
    std::string program;
    for (int line = 1; line <= 10; ++line)
        program += std::to_string(line * 10) + " WAIT 60\r\n";
    jam.type(program + "RUN\r\n");
    const sim::Clock::time_point start = jam.now;
    // While it waits the board needs nothing before the wait's end.
    ASSERT_TRUE(jam.board->nextWork().has_value());
    // The next work is due exactly when the first wait ends, not at the next frame.
    EXPECT_EQ(*jam.board->nextWork(), start + 1s);

    // Frames of 25 ms never meet a second exactly; each wait still starts where the last ended.
    jam.pass(10s - 1ms, 25ms);
    EXPECT_TRUE(jam.board->isRunning());
    jam.pass(25ms, 25ms);
    EXPECT_FALSE(jam.board->isRunning());
    EXPECT_EQ(jam.board->nextWork(), std::nullopt);
}

TEST(JamBoard, ABoardHeldUpForLongStartsItsNextWaitFromNow) {
    Jam jam;
    jam.type("10 WAIT 60\r\n20 LED 1:WAIT 60\r\n30 LED 0\r\nRUN\r\n");
    jam.pass(5s, 5s); // one very late frame
    EXPECT_TRUE(jam.state().led);
    EXPECT_TRUE(jam.board->isRunning());
    jam.pass(900ms);
    EXPECT_TRUE(jam.state().led) << "the second wait counts from the late frame";
    jam.pass(200ms);
    EXPECT_FALSE(jam.state().led);
}

TEST(JamBoard, ALoopWithoutWaitsRunsABoundedShareOfStatementsPerAdvance) {
    Jam jam;
    jam.type("10 @A\r\n20 BEEP\r\n30 GOTO @A\r\nRUN\r\n");
    // The first RUN runs the endless loop only until the per-advance statement limit, so the count
    // is positive and bounded.
    const int first = jam.state().beeps;
    EXPECT_GT(first, 0);
    EXPECT_LE(first, sim::SimBoard::kStepsPerAdvance);
    ASSERT_TRUE(jam.board->nextWork().has_value());
    // A next work time at or before now tells the caller to advance again at once.
    EXPECT_LE(*jam.board->nextWork(), jam.now) << "more work at once";
    jam.board->advance(jam.now);
    EXPECT_GT(jam.state().beeps, first);
    EXPECT_LE(jam.state().beeps - first, sim::SimBoard::kStepsPerAdvance);
    jam.type("\x1b");
    EXPECT_FALSE(jam.board->isRunning());
}

TEST(JamBoard, TheRunningLineIsKnownByWhereItArrived) {
    Jam jam;
    const std::string stored = "10 LED 1\r\n20 WAIT 60\r\n30 LED 0\r\n";
    jam.type(stored + "RUN\r\n");
    ASSERT_TRUE(jam.board->isRunning());
    EXPECT_EQ(jam.board->runningInputOffset(), stored.find("20 WAIT"));
    jam.pass(2s);
    EXPECT_EQ(jam.board->runningInputOffset(), std::nullopt);
}

TEST(JamBoard, DeeplyNestedBracketsAreASyntaxErrorNotACrash) {
    Jam jam;
    // Brackets 5000 deep, and 3000 minus signs, each give a syntax error on the console instead of
    // a crash.
    jam.type("LED " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\r\n");
    EXPECT_EQ(jam.console(), "Syntax error\n");
    jam.type("OUT " + std::string(3000, '-') + "1\r\n");
    EXPECT_EQ(jam.console(), "Syntax error\nSyntax error\n");
}

// Why the last program stopped, and the line it stopped in: at its end, at END, by ESC. Nothing
// while one runs; typed commands (the stop code's OUT0) leave the report of the program before.
TEST(JamBoard, TheStopReportSaysWhyTheLastProgramStoppedAndWhere) {
    using Reason = sim::StopReport::Reason;
    using Fault = sim::StopReport::Fault;
    Jam jam;
    EXPECT_EQ(jam.board->lastStop(), std::nullopt);
    const std::string lines = "10 LED 1\r\n20 WAIT 60\r\n";
    const std::string last = "30 OUT 1\r\n";
    jam.type(lines + last + "RUN\r\n");
    ASSERT_TRUE(jam.board->isRunning());
    EXPECT_EQ(jam.board->lastStop(), std::nullopt);
    jam.pass(1100ms);
    EXPECT_EQ(jam.board->lastStop(), (sim::StopReport{Reason::ended, Fault::none, lines.size()}));

    jam.type("RUN\r\n");
    EXPECT_EQ(jam.board->lastStop(), std::nullopt) << "a program runs";
    jam.type("\x1b\nOUT0\n");
    EXPECT_EQ(jam.board->lastStop(), (sim::StopReport{Reason::broken, Fault::none, 10u}));
    EXPECT_EQ(jam.console(), "Break in 20\n");

    const std::size_t at = jam.board->receivedCount();
    jam.type("NEW\r\n10 BEEP\r\n20 END\r\n30 BEEP\r\nRUN\r\n");
    EXPECT_EQ(jam.board->lastStop(), (sim::StopReport{Reason::ended, Fault::none, at + 14}));
    EXPECT_EQ(jam.state().beeps, 1);

    // RUN without a program: it ended without a line.
    jam.type("NEW\r\nRUN\r\n");
    // With no stored lines the report says ended with no offset.
    EXPECT_EQ(jam.board->lastStop(), (sim::StopReport{Reason::ended, Fault::none, std::nullopt}));
}

// Loops one inside the other on variables of their own, and endless loops with labels that differ
// only in a digit, as the editor writes them.
TEST(JamBoard, NestedLoopsOnTheirOwnVariablesAndNumberedLabelsRun) {
    Jam jam;
    jam.type("10 FOR I = 1 TO 2\r\n20 FOR J = 1 TO 3\r\n30 FOR K = 1 TO 2\r\n40 BEEP\r\n50 NEXT\r\n"
             "60 NEXT\r\n70 NEXT\r\n80 @LOOP\r\n90 @LOOP2\r\n100 LED 1:WAIT 6\r\n110 GOTO @LOOP2\r\n"
             "120 GOTO @LOOP\r\nRUN\r\n");
    jam.pass(1s);
    EXPECT_EQ(jam.state().beeps, 12);
    EXPECT_TRUE(jam.board->isRunning());
    EXPECT_TRUE(jam.state().led);
    EXPECT_EQ(jam.console(), "");
}

// GOTO a label goes to the first line that starts with it, as the program stands when it runs.
TEST(JamBoard, GotoALabelFollowsTheProgramAsItIsEdited) {
    Jam jam;
    jam.type("10 @A\r\n20 BEEP\r\n30 END\r\n40 @A\r\n50 OUT 1\r\n60 GOTO @A\r\n5 GOTO 60\r\nRUN\r\n");
    EXPECT_EQ(jam.state().beeps, 1) << "to line 10";
    jam.type("10 LED 1\r\nRUN\r\n");
    EXPECT_EQ(jam.state().beeps, 1) << "to line 40, then round 40 to 60";
    EXPECT_EQ(jam.state().outputs, 1);
    EXPECT_TRUE(jam.board->isRunning());
    jam.type("\x1b\r\n50\r\n40\r\n60 GOTO @A\r\n7 @A\r\n8 BEEP:END\r\nRUN\r\n");
    EXPECT_EQ(jam.state().beeps, 2) << "to line 7";
    EXPECT_FALSE(jam.board->isRunning());
}
