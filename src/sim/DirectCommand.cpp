/*
 * Builds the text typed to a jam or latte board so that it does one thing at once. enter() and
 * leave() wrap the lines, and forEffect() turns a recorded effect into one statement. forCode()
 * accepts a card's code only after checking it: jam code is checked by tokenizing it, latte code
 * by compiling it. tryCode() chains forCode() between enter() and leave().
 */
#include "sim/DirectCommand.h"

#include "sim/JamBoard.h"
#include "sim/LatteScript.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

constexpr const char* kJamNewline = "\r\n";
constexpr const char* kLatteNewline = "\n";

// Strips spaces, tabs, CR and LF from both ends; text made only of these gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// jam: statements separated by ':', each one that does its work and ends: no loop, label or jump.
bool jamRunsAlone(std::string_view code) {
    // Code spread over several lines is refused outright, since each line end would enter a
    // separate line on the monitor.
    if (code.find_first_of("\r\n") != std::string_view::npos) return false;
    static constexpr std::array<std::string_view, 5> kAlone = {"LED", "WAIT", "OUT", "PWM", "BEEP"};
    const std::vector<JamBoard::Token> tokens = JamBoard::tokenize(std::string(code));
    // True at the start and after each ':', so the first token of every statement must be one of
    // the five keywords: "LED 1:WAIT 30" passes, while "FOR A=1 TO 3", "GOTO 10" or "@X" fail
    // here.
    bool statementStart = true;
    for (const JamBoard::Token& token : tokens) {
        if (token.kind == JamBoard::Token::symbol && token.value == ':') {
            if (statementStart) return false; // an empty statement
            statementStart = true;
            continue;
        }
        if (statementStart) {
            if (token.kind != JamBoard::Token::keyword ||
                std::find(kAlone.begin(), kAlone.end(), token.text) == kAlone.end())
                return false;
            statementStart = false;
        }
    }
    // Refuses code with no tokens and code ending in ':' ("LED 1:"), where the last statement is
    // empty.
    return !tokens.empty() && !statementStart;
}

// latte: text the reader reads as one line, calling only the board's functions that act, without
// a loop.
bool latteRunsAlone(const std::string& line) {
    static constexpr std::array<std::string_view, 5> kAlone = {"led", "sleep", "out", "pwm", "beep"};
    std::optional<LatteScript::Error> error;
    const LatteScript script = LatteScript::compile(line, error);
    // Text that fails to compile, or compiles to nothing, cannot be typed as one command.
    if (error || script.instructions().empty()) return false;
    for (const LatteScript::Instruction& instruction : script.instructions()) {
        // Any instruction that jumps, with or without a condition, refuses the line.
        if (instruction.kind == LatteScript::Instruction::jump ||
            instruction.kind == LatteScript::Instruction::jumpUnless)
            return false;
    }
    // Only call expressions are checked; other expression kinds, such as the assignment in
    // out(o=5), pass.
    for (const LatteScript::Expression& expression : script.expressions()) {
        if (expression.kind == LatteScript::Expression::call &&
            std::find(kAlone.begin(), kAlone.end(), expression.name) == kAlone.end())
            return false;
    }
    return true;
}

} // namespace

std::string DirectCommand::enter(Target target, int outputs) {
    if (target == Target::jam) return kJamNewline;
    // For outputs 5 this gives "ms\nvar i=0;var o=5;var go=1;\n": the reader is started before the
    // declarations are typed.
    return std::string("ms") + kLatteNewline + "var i=0;var o=" + std::to_string(outputs) + ";var go=1;" +
           kLatteNewline;
}

std::string DirectCommand::leave(Target target) {
    if (target == Target::jam) return {};
    return std::string("exit()") + kLatteNewline;
}

std::optional<std::string> DirectCommand::forEffect(Target target, const Effect& effect) {
    const bool jam = target == Target::jam;
    std::string line;
    switch (effect.kind) {
    case Effect::Kind::led:
        // Any nonzero value is sent as 1, so LED 7 goes out as "LED 1".
        line = jam ? "LED " + std::to_string(effect.value != 0 ? 1 : 0)
                   : "led(" + std::to_string(effect.value != 0 ? 1 : 0) + ");";
        break;
    case Effect::Kind::outputs:
        // latte assigns `o` as it sets the pins, so later card code such as out(o=o|4) builds on
        // the same value.
        line = jam ? "OUT " + std::to_string(effect.value) : "out(o=" + std::to_string(effect.value) + ");";
        break;
    case Effect::Kind::pwm:
        line = jam ? "PWM " + std::to_string(effect.pin) + ", " + std::to_string(effect.value)
                   : "pwm(" + std::to_string(effect.pin) + ", " + std::to_string(effect.value * 10) + ");";
        break;
    case Effect::Kind::beep:
        line = jam ? "BEEP" : "beep();";
        break;
    // Waits give no line; every other kind sets `line` above, so the value returned below is never
    // empty.
    case Effect::Kind::waitStart:
    case Effect::Kind::waitEnd:
        return std::nullopt;
    }
    return line + (jam ? kJamNewline : kLatteNewline);
}

std::optional<std::string> DirectCommand::forCode(Target target, std::string_view code) {
    const std::string_view text = trimmed(code);
    if (text.empty()) return std::nullopt;
    if (target == Target::jam) {
        if (!jamRunsAlone(text)) return std::nullopt;
        return std::string(text) + kJamNewline;
    }
    // The reader takes a line: the code's lines joined.
    std::string line(text);
    // Joins the lines: "led(1);\nbeep();" becomes "led(1); beep();", which is then checked and
    // sent as one line.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (!latteRunsAlone(line)) return std::nullopt;
    return line + kLatteNewline;
}

// The whole text, or nothing when forCode() refuses the code; enter() and leave() are never sent
// without a line between them.
std::optional<std::string> DirectCommand::tryCode(Target target, std::string_view code, int outputs) {
    const std::optional<std::string> line = forCode(target, code);
    if (!line) return std::nullopt;
    return enter(target, outputs) + *line + leave(target);
}

} // namespace sim
