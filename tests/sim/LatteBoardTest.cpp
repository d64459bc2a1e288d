// The latte board's shell and language, typed into by hand.
#include "BoardDriver.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

struct Latte : BoardDriver {
    Latte() : BoardDriver(Target::latte) {}
    // Stores the text as "." and runs it.
    void run(const std::string& text) { type("cat uart > .\n" + text + "\x04\nms .\n"); }
};

} // namespace

TEST(LatteBoard, CatStoresUpToCodeFourAndMsRunsTheFile) {
    Latte latte;
    latte.type("cat uart > .\nled(1);\nout(5);\n");
    EXPECT_FALSE(latte.state().led) << "stored, not run";
    latte.type("\x04\n");
    EXPECT_FALSE(latte.state().led);
    latte.type("ms .\n");
    EXPECT_TRUE(latte.state().led);
    EXPECT_EQ(latte.state().outputs, 5);
    EXPECT_EQ(latte.console(), "");

    latte.type("ms other\nls\n");
    EXPECT_EQ(latte.console(), "ms: other: no such file\nls: command not found\n");
}

TEST(LatteBoard, MsWithoutAFileRunsEachLineUntilExit) {
    Latte latte;
    latte.type(" ms\nout(3)\nled(1);pwm(3, 1450)\nexit()\nout(1)\n");
    EXPECT_EQ(latte.state().outputs, 3);
    EXPECT_TRUE(latte.state().led);
    EXPECT_EQ(latte.state().pwm[3], 145);
    EXPECT_EQ(latte.console(), "out(1): command not found\n");
}

TEST(LatteBoard, ExpressionsWorkOutAsJavaScriptWould) {
    struct Case {
        const char* expression;
        int outputs;
    };
    const Case cases[] = {
        {"2+3", 5},
        {"7-2-1", 4},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"9/2*2", 9},
        {"1|2|8", 11},
        {"15&~4", 11},
        {"(3<4)+(4<3)", 1},
        {"(2==2)*2", 2},
        {"(2!=2)+4", 4},
        {"o=o|1", 1},
        {"o=o|32", 33},
        {"o=o&~1", 32},
        {"-1&7", 7},
        {"1.9|0", 1},
        {"1e1", 10},
        {"2.5*2", 5},
        // The logical operators give one of their operands, and the right one only when needed.
        {"1&&6", 6},
        {"0||5", 5},
        {"2>1&&3>2", 1},
        {"3^5|8", 14},
        {"(o=3)||(o=8)", 3},
        {"o", 3},
        {"0&&(o=8)", 0},
        {"o", 3},
    };
    Latte latte;
    latte.type("ms\nvar i=0;var o=0;\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        latte.type(std::string("out(") + c.expression + ");\n");
        EXPECT_EQ(latte.state().outputs, c.outputs);
    }
    EXPECT_EQ(latte.console(), "");
}

TEST(LatteBoard, WhileLoopsAndSleepsRunOnTheClock) {
    Latte latte;
    latte.run("var i=0;\ni=0;\nwhile(i<3){\n  beep();\n  sleep(1000);\ni=i+1;\n}\nled(1);\n");
    EXPECT_EQ(latte.state().beeps, 1);
    latte.pass(1s);
    EXPECT_EQ(latte.state().beeps, 2);
    latte.pass(1s);
    EXPECT_EQ(latte.state().beeps, 3);
    EXPECT_FALSE(latte.state().led);
    latte.pass(1s);
    EXPECT_TRUE(latte.state().led);
    EXPECT_FALSE(latte.board->isRunning());

    // A fraction counts: i<2.5 runs for 0, 1 and 2.
    Latte fraction;
    fraction.run("var i=0;\nwhile(i<2.5){\nbeep();\ni=i+1;\n}\n");
    EXPECT_EQ(fraction.state().beeps, 3);
}

TEST(LatteBoard, TheFirstCharacterAProgramReceivesIsItsKey) {
    Latte latte;
    latte.run(
        "var o=0;\nout(o=o|1);\nwhile(uart()==-1){\n  led(1);\n  sleep(1000);\n  led(0);\n  sleep(1000);\n}\n"
        "pwm(3, 600);\nwhile(uart()!=-1);\n");
    latte.pass(500ms);
    ASSERT_TRUE(latte.state().led);
    ASSERT_TRUE(latte.board->isRunning());

    // The space ends the loop at once: the key cuts the waits short. What follows it is for the
    // shell, after the program: the drain at the end does not swallow it.
    latte.type(" ms\nout(0)\nexit()\n");
    EXPECT_FALSE(latte.board->isRunning());
    EXPECT_FALSE(latte.state().led);
    EXPECT_EQ(latte.state().pwm[3], 60) << "the program ran on to its end after the loop";
    EXPECT_EQ(latte.state().outputs, 0);
    EXPECT_EQ(latte.console(), "");
}

TEST(LatteBoard, EachUartLoopNeedsAKeyOfItsOwn) {
    Latte latte;
    latte.run(
        "while(uart()==-1){\n  sleep(100);\n}\nbeep();\nwhile(uart()==-1){\n  sleep(100);\n}\nbeep();\n");
    latte.type(" ms\nout(1)\nexit()\n");
    latte.pass(500ms);
    EXPECT_EQ(latte.state().beeps, 1);
    EXPECT_TRUE(latte.board->isRunning()) << "what the shell was sent is no key";
    EXPECT_EQ(latte.state().outputs, 0);
    latte.type(" ");
    latte.pass(100ms);
    EXPECT_EQ(latte.state().beeps, 2);
    EXPECT_FALSE(latte.board->isRunning());
    EXPECT_EQ(latte.state().outputs, 1);
}

// The console names the line in the board's words; the stop report says what went wrong, for the
// editor to say it in a child's, and where the line arrived (none for the end of the text).
TEST(LatteBoard, FaultsStopTheProgramNamingTheLine) {
    using Fault = sim::StopReport::Fault;
    struct Case {
        std::string text;
        const char* message;
        Fault fault;
        std::optional<std::size_t> line; // its first character in the text
    };
    const Case cases[] = {
        {"led(1);\nout(;\n", "Syntax error in line 2\n", Fault::syntax, 8},
        {"led(1);\nwhile(i<3){\n", "Syntax error in line 3\n", Fault::syntax, std::nullopt},
        {"led(1);\n}\n", "Syntax error in line 2\n", Fault::syntax, 8},
        {"led(1);\nout(" + std::string(300, '(') + "1" + std::string(300, ')') + ");\n",
         "Syntax error in line 2\n", Fault::tooDeep, 8},
        {"led(1);\nx=y+1;\n", "y is not defined in line 2\n", Fault::undefinedVariable, 8},
        {"led(1);\n\nblink(2);\n", "blink is not a function in line 3\n", Fault::unknownFunction, 9},
        {"led(1);\npwm(9, 1000);\n", "pwm: no pin 9 in line 2\n", Fault::noSuchPin, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        Latte latte;
        const std::string head = "cat uart > .\n";
        latte.type(head + c.text + "\x04\nms .\n");
        EXPECT_EQ(latte.console(), c.message);
        EXPECT_FALSE(latte.board->isRunning());
        const auto offset = c.line ? std::optional<std::size_t>(head.size() + *c.line) : std::nullopt;
        EXPECT_EQ(latte.board->lastStop(),
                  (sim::StopReport{sim::StopReport::Reason::fault, c.fault, offset}));
    }
}

// Why the last program stopped, and the line it stopped in: at its end, or by the key (the line
// running when it came). Nothing while one runs; lines typed in the reader (the stop code's
// out(0)) leave the report of the program before.
TEST(LatteBoard, TheStopReportSaysWhyTheLastProgramStoppedAndWhere) {
    using Reason = sim::StopReport::Reason;
    using Fault = sim::StopReport::Fault;
    Latte latte;
    EXPECT_EQ(latte.board->lastStop(), std::nullopt);
    const std::string head = "cat uart > .\n";
    const std::string lines = "led(1);\n";
    latte.type(head + lines + "sleep(1000);\n\x04\nms .\n");
    ASSERT_TRUE(latte.board->isRunning());
    EXPECT_EQ(latte.board->lastStop(), std::nullopt);
    latte.pass(1100ms);
    EXPECT_EQ(latte.board->lastStop(),
              (sim::StopReport{Reason::ended, Fault::none, head.size() + lines.size()}));

    // The key comes while the loop waits in its sleep; the program runs on to its end.
    const std::size_t sleepLine = latte.board->receivedCount() + head.size() + lines.size() + 19;
    latte.type(head + lines +
               "while(uart()==-1){\n  sleep(100);\n}\nled(0);\nwhile(uart()!=-1);\n\x04\nms .\n");
    latte.pass(550ms);
    EXPECT_EQ(latte.board->lastStop(), std::nullopt);
    latte.type(" ms\nout(0)\nexit()\n");
    EXPECT_FALSE(latte.board->isRunning());
    EXPECT_FALSE(latte.state().led);
    EXPECT_EQ(latte.board->lastStop(), (sim::StopReport{Reason::broken, Fault::none, sleepLine}));
}

TEST(LatteBoard, TheRunningLineIsKnownByWhereItArrived) {
    Latte latte;
    const std::string head = "cat uart > .\n";
    const std::string text = "led(1);\nsleep(1000);\nled(0);\n";
    latte.type(head + text + "\x04\nms .\n");
    ASSERT_TRUE(latte.board->isRunning());
    EXPECT_EQ(latte.board->runningInputOffset(), head.size() + text.find("sleep"));
    latte.pass(2s);
    EXPECT_EQ(latte.board->runningInputOffset(), std::nullopt);
}

TEST(LatteBoard, ALoopWithoutWaitsRunsABoundedShareOfInstructionsPerAdvance) {
    Latte latte;
    latte.run("while(1){\n  beep();\n}\n");
    const int first = latte.state().beeps;
    EXPECT_GT(first, 0);
    EXPECT_LE(first, sim::SimBoard::kStepsPerAdvance);
    ASSERT_TRUE(latte.board->nextWork().has_value());
    EXPECT_LE(*latte.board->nextWork(), latte.now);
}

TEST(LatteBoard, DeeplyNestedTextIsASyntaxErrorNotACrash) {
    Latte latte;
    latte.run("out(" + std::string(5000, '(') + "1" + std::string(5000, ')') + ");\n" +
              std::string(3000, '{') + "\n");
    EXPECT_EQ(latte.console(), "Syntax error in line 1\n");
    latte.run("out(" + std::string(3000, '-') + "1);\n");
    EXPECT_EQ(latte.console(), "Syntax error in line 1\nSyntax error in line 1\n");
}
