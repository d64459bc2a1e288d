// Effects and cards as direct commands: the text a board of each target runs at once, typed into
// the boards on screen.
#include "sim/DirectCommand.h"

#include "cards/CardNumber.h"

#include "BoardDriver.h"
#include "GeneratedProgram.h"

#include <gtest/gtest.h>

using namespace sim_test;
using Kind = sim::Effect::Kind;
using sim::DirectCommand;

namespace {

sim::Effect effect(Kind kind, int value = 0, int pin = 0) {
    sim::Effect e;
    e.kind = kind;
    e.value = value;
    e.pin = pin;
    return e;
}

} // namespace

TEST(DirectCommand, EachEffectIsALineTheBoardRunsAtOnce) {
    struct Case {
        sim::Effect effect;
        const char* jam;
        const char* latte;
    };
    const Case cases[] = {
        {effect(Kind::led, 1), "LED 1\r\n", "led(1);\n"},
        {effect(Kind::led, 0), "LED 0\r\n", "led(0);\n"},
        {effect(Kind::outputs, 5), "OUT 5\r\n", "out(o=5);\n"},
        {effect(Kind::outputs, 0), "OUT 0\r\n", "out(o=0);\n"},
        {effect(Kind::pwm, 145, 3), "PWM 3, 145\r\n", "pwm(3, 1450);\n"},
        {effect(Kind::pwm, 60, 4), "PWM 4, 60\r\n", "pwm(4, 600);\n"},
        {effect(Kind::beep), "BEEP\r\n", "beep();\n"},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        BoardDriver board(target);
        board.type(DirectCommand::enter(target));
        sim::BoardState expected;
        for (const Case& c : cases) {
            SCOPED_TRACE(targetName(target) + " " + (target == Target::jam ? c.jam : c.latte));
            const std::optional<std::string> line = DirectCommand::forEffect(target, c.effect);
            ASSERT_TRUE(line.has_value());
            EXPECT_EQ(*line, target == Target::jam ? c.jam : c.latte);
            board.type(*line);
            switch (c.effect.kind) {
            case Kind::led:
                expected.led = c.effect.value != 0;
                break;
            case Kind::outputs:
                expected.outputs = c.effect.value;
                break;
            case Kind::pwm:
                expected.pwm[static_cast<std::size_t>(c.effect.pin)] = c.effect.value;
                break;
            default:
                expected.beep();
            }
            EXPECT_EQ(board.state(), expected);
        }
        board.type(DirectCommand::leave(target));
        EXPECT_EQ(board.console(), "");
        EXPECT_FALSE(board.board->isRunning());
        EXPECT_EQ(DirectCommand::forEffect(target, effect(Kind::waitStart)), std::nullopt);
        EXPECT_EQ(DirectCommand::forEffect(target, effect(Kind::waitEnd)), std::nullopt);
    }
    EXPECT_EQ(DirectCommand::enter(Target::latte, 12), "ms\nvar i=0;var o=12;\n");
    EXPECT_EQ(DirectCommand::leave(Target::latte), "exit()\n");
    EXPECT_EQ(DirectCommand::leave(Target::jam), "");
}

// Every card of every set, tried on a board at rest, does what it does in a program; loop cards,
// which cannot run alone, give nothing. Latte's output cards build on the pins as they are.
TEST(DirectCommand, TryingACardDoesWhatItDoesInAProgram) {
    const std::vector<std::pair<int, int>> loops = {{kBasic, 4}, {kBasic, 5}, {kFull, 4}, {kFull, 5},
                                                    {kFull, 6},  {kFull, 7},  {kFull, 8}, {kFull, 9}};
    const int setSizes[] = {6, 15, 22};
    for (const Target target : {Target::jam, Target::latte}) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
        for (int tab = kBasic; tab <= kFull; ++tab) {
            for (int index = 0; index < setSizes[tab]; ++index) {
                SCOPED_TRACE(targetName(target) + " card " + std::to_string(tab) + "," +
                             std::to_string(index));
                CardCode code = DeviceManager::getInstance()->getCardCode(index, tab);
                ASSERT_FALSE(code.text.empty());
                if (!code.placeholder.empty())
                    code.text =
                        replacePlaceholder(code.text, code.placeholder, boardNumber(code.range, "0.25"));
                const bool loop =
                    std::find(loops.begin(), loops.end(), std::make_pair(tab, index)) != loops.end();
                const std::optional<std::string> text = DirectCommand::tryCode(target, code.text, 5);
                ASSERT_EQ(text.has_value(), !loop) << code.text;
                if (loop) continue;

                // The same card in a program, on a board whose pins were 5.
                BoardDriver inProgram(target);
                inProgram.type(target == Target::jam ? "OUT 5\r\n" : "ms\nout(5)\nexit()\n");
                const std::string program = target == Target::jam
                                                ? "10 " + code.text + "\r\nRUN\r\n"
                                                : "cat uart > .\nvar o=5;\n" + code.text + "\n\x04\nms .\n";
                inProgram.type(program);
                inProgram.pass(11s); // the longest wait card is 10 s
                ASSERT_FALSE(inProgram.board->isRunning());

                BoardDriver tried(target);
                tried.type(target == Target::jam ? "OUT 5\r\n" : "ms\nout(5)\nexit()\n");
                tried.type(*text);
                tried.pass(11s);
                EXPECT_EQ(tried.state(), inProgram.state());
                EXPECT_EQ(tried.console(), "");
                EXPECT_FALSE(tried.board->isRunning());
                // latte: the reader was left; the shell takes its commands again.
                tried.type(target == Target::jam ? "" : "ls\n");
                EXPECT_EQ(tried.console(), target == Target::jam ? "" : "ls: command not found\n");
            }
        }
    }
    DeviceManager::getInstance()->init();
}

// What cannot run alone gives nothing: loops, labels and jumps, ends and starts, text the reader
// cannot read, calls of what is not an effect.
TEST(DirectCommand, CodeThatCannotRunAloneGivesNothing) {
    const char* const jam[] = {
        "",    "  ",  "FOR I = 1 TO 3", "NEXT",        "@LOOP",       "GOTO @LOOP", "END",
        "RUN", "NEW", "LED 1:GOTO 10",  "LED 1::BEEP", "LED 1\nBEEP", "10 LED 1",   ":LED 1"};
    for (const char* code : jam)
        EXPECT_EQ(DirectCommand::forCode(Target::jam, code), std::nullopt) << code;
    const char* const latte[] = {"",          "i=0;\nwhile(i<3){",
                                 "i=i+1;\n}", "while(uart()==-1){",
                                 "}",         "while(1){beep();}",
                                 "exit();",   "uart();",
                                 "blink();",  "led(1"};
    for (const char* code : latte)
        EXPECT_EQ(DirectCommand::forCode(Target::latte, code), std::nullopt) << code;
    EXPECT_EQ(DirectCommand::forCode(Target::jam, "  LED 1:BEEP \n"), "LED 1:BEEP\r\n");
    EXPECT_EQ(DirectCommand::forCode(Target::latte, "out(o=o|1);\nbeep();"), "out(o=o|1); beep();\n");
}

// Step on a real board: the program runs held on the board on screen, and each step's effects are
// typed as direct commands to the other board, which then shows what the held one shows. Its
// loops and waits are the held board's alone.
TEST(DirectCommand, AHeldProgramsEffectsTypedToAnotherBoardKeepItInStep) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        BoardDriver held(target);
        held.board->hold(held.now);
        GeneratedProgram program(target, {kServo3Left,
                                          kFor3,
                                          kLedOn,
                                          kForward,
                                          kWait1,
                                          kLedOff,
                                          {kFull, 10},
                                          kBeep,
                                          {kPaprika, 1},
                                          kNext3});
        program.typeInto(*held.board);
        held.board->advance(held.now);

        BoardDriver real(target);
        std::string typed = DirectCommand::enter(target);
        real.type(DirectCommand::enter(target));
        for (int steps = 0;; ++steps) {
            ASSERT_LT(steps, 100);
            const sim::HeldStep step = held.board->step();
            for (const sim::Effect& effect : step.effects) {
                if (const std::optional<std::string> line = DirectCommand::forEffect(target, effect)) {
                    real.type(*line);
                    typed += *line;
                }
            }
            // The mirror is at rest between lines: its time passes, nothing more happens.
            real.pass(100ms);
            EXPECT_EQ(real.state(), held.state()) << typed;
            if (step.kind == sim::HeldStep::Kind::stopped) break;
        }
        EXPECT_EQ(held.state().beeps, 3);
        real.type(DirectCommand::leave(target));
        EXPECT_EQ(real.console(), "");
        EXPECT_FALSE(real.board->isRunning());
    }
}
