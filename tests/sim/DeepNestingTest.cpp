// Text nested without end, typed into both boards: every construct that nests ends with an error
// on the console, never with the board out of stack; text nested as deep as the app's programs
// runs.
#include "BoardDriver.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// `open` n times, then `middle`, then `close` n times.
std::string nested(const std::string& open, const std::string& middle, const std::string& close, int n) {
    return repeated(open, n) + middle + repeated(close, n);
}

constexpr int kDeep = 2000;

} // namespace

TEST(DeepNesting, EveryConstructNestedWithoutEndIsAnErrorOnBothBoards) {
    struct Case {
        const char* construct;
        Target target;
        std::string text; // one line
    };
    const Case cases[] = {
        {"calls", Target::latte, nested("led(", "1", ")", kDeep)},
        {"calls in arguments", Target::latte, nested("pwm(3, ", "1", ")", kDeep)},
        {"brackets", Target::latte, "out(" + nested("(", "1", ")", kDeep) + ")"},
        {"unary signs", Target::latte, "out(" + repeated("-~!+", kDeep / 4) + "1)"},
        {"assignments", Target::latte, repeated("a=", kDeep) + "1"},
        {"operators", Target::latte, "out(" + repeated("1|", kDeep) + "1)"},
        {"calls in brackets", Target::latte, nested("led(-(", "1", "))", kDeep)},
        {"blocks", Target::latte, nested("{", "led(1)", "}", kDeep)},
        {"while", Target::latte, repeated("while(0)", kDeep) + "led(1)"},
        {"while blocks", Target::latte, nested("while(0){", "led(1)", "}", kDeep / 2)},
        {"brackets", Target::jam, "LED " + nested("(", "1", ")", kDeep)},
        {"signs", Target::jam, "LED " + repeated("-", kDeep) + "1"},
        {"signs in brackets", Target::jam, "LED " + nested("-(", "1", ")", kDeep)},
        {"operators in brackets", Target::jam, "LED " + nested("1+(", "1", ")", kDeep)},
    };
    for (const Case& c : cases) {
        const bool jam = c.target == Target::jam;
        SCOPED_TRACE(std::string(jam ? "jam " : "latte ") + c.construct);
        {
            SCOPED_TRACE("typed");
            BoardDriver board(c.target);
            board.type(jam ? c.text + "\r\n" : "ms\n" + c.text + "\n");
            board.pass(100ms);
            EXPECT_EQ(board.console(), "Syntax error\n");
            EXPECT_FALSE(board.state().led);
        }
        {
            SCOPED_TRACE("stored");
            BoardDriver board(c.target);
            board.type(jam ? "10 " + c.text + "\r\nRUN\r\n" : "cat uart > .\n" + c.text + "\n\x04\nms .\n");
            board.pass(100ms);
            EXPECT_EQ(board.console(), jam ? "Syntax error in 10\n" : "Syntax error in line 1\n");
            EXPECT_FALSE(board.board->isRunning());
            EXPECT_FALSE(board.state().led);
        }
    }
}

// As deep as a full field nests (twenty loops, one inside the other, around a card) and as deep
// as its expressions go, with some to spare.
TEST(DeepNesting, TextAsDeepAsTheAppsProgramsRuns) {
    BoardDriver latte(Target::latte);
    std::string program = "var i=0;var o=0;var k=0;\n";
    for (int depth = 0; depth < 24; ++depth)
        program += repeated("  ", depth) + "i=0;\n" + repeated("  ", depth) +
                   "while(((k=k|(uart()!=-1))==0)&(i<1)){\n";
    program += repeated("  ", 24) + "out(o=o|(((((((((((32)))))))))))&~-~1);\n";
    for (int depth = 23; depth >= 0; --depth)
        program += repeated("  ", depth) + "i=i+1;\n" + repeated("  ", depth) + "}\n";
    latte.type("cat uart > .\n" + program + "\x04\nms .\n");
    latte.pass(100ms);
    EXPECT_EQ(latte.console(), "");
    EXPECT_EQ(latte.state().outputs, 32);

    BoardDriver jam(Target::jam);
    jam.type("10 OUT " + nested("(", "-(-32+1)-1", ")", 30) + "\r\nRUN\r\n");
    EXPECT_EQ(jam.console(), "");
    EXPECT_EQ(jam.state().outputs, 30);
}
