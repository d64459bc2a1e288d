/*
 * Runs the latte board's shell and the interpreter for its programs. readInput either gives a
 * running program its key or feeds one typed character to the shell, which on a newline passes the
 * line to enterLine to store a file, run a file, enter the reader or run a reader line. start
 * compiles the text with LatteScript::compile and starts the run; each runStatement then executes
 * the one instruction at pc_, with evaluate walking the expression tree by recursion and call
 * handling the board's functions. end reports the run as ended, or as broken when a key came, and
 * lineOffset maps an instruction's line back to where it arrived. Variables are cleared when `ms`
 * starts the reader or a file, so they carry over between reader lines.
 */
#include "sim/LatteBoard.h"

#include "sim/DepthGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <sstream>

namespace sim {

namespace {

// Closes the text stored by `cat uart > NAME`; this character is not stored itself.
constexpr char kEndOfText = 4;

// Strips spaces and tabs at both ends, and text that is all blank gives an empty string: "  ms a
// \t" gives "ms a".
std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Splits on whitespace as stream extraction does, so a run of spaces counts once: "cat  uart > f"
// gives four words.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// A number as the bit operators see it: whole, in 32 bits, as JavaScript takes it.
std::int32_t int32(double value) {
    if (!std::isfinite(value)) return 0;
    // Truncates toward zero and wraps into 32 bits; the unsigned cast then wraps the sign, so -1
    // stays -1, 4294967297 gives 1 and 2147483648 gives -2147483648.
    const double whole = std::fmod(std::trunc(value), 4294967296.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(whole)));
}

// A result kept finite: the board has no infinities to show.
double finite(double value) {
    // An overflow such as 1e308 * 10 gives 0 instead of infinity.
    return std::isfinite(value) ? value : 0;
}

} // namespace

// ---- the shell ----------------------------------------------------------------------------------

bool LatteBoard::readInput() {
    if (running_) {
        // The first character received since the start, or since the last key; what arrived with
        // a key is typed for the shell and waits for it.
        if (key_ || input_.empty()) return false;
        // Only the first key of a run sets the line, so the run reports "broken" at the line that
        // was running when that key came.
        if (!keyLine_) keyLine_ = line_;
        key_ = input_.front().c;
        input_.pop();
        input_.moveTo(held_);
        // Its loops read the key and end: a held program runs on by the clock, as on Run.
        if (!direct_) releaseHold();
        return true;
    }

    // Nothing runs, so the character belongs to the shell: it goes either into a file being stored
    // or into the typed line.
    const std::optional<Input> next = nextTyped();
    if (!next) return false;
    const Input in = *next;
    const char c = in.c;
    if (storing_) {
        if (c == kEndOfText) {
            // A new name needs one of the kFiles slots. An existing name is overwritten even when
            // every slot is full. A file that is refused is dropped.
            if (files_.size() < kFiles || files_.count(storeName_) != 0) {
                files_[storeName_] = stored_;
            } else {
                printLine("cat: " + storeName_ + ": no space left");
            }
            storing_ = false;
            return true;
        }
        // Characters past kFileSize are dropped, but storing goes on until code 4 closes the file.
        if (stored_.text.size() >= kFileSize) return true;
        // Records where the first character of each line arrived, so lineOffsets[k] belongs to
        // line k of the file and fault reports can point there.
        if (storeLineStart_) stored_.lineOffsets.push_back(in.offset);
        stored_.text += c;
        storeLineStart_ = c == '\n';
        return true;
    }
    // The line is copied and cleared before enterLine runs it, so a program started from it begins
    // with an empty shell line.
    if (c == '\n') {
        const std::string line = typed_;
        typed_.clear();
        enterLine(line);
    } else if (c == '\b' || c == 127) {
        if (!typed_.empty()) typed_.pop_back();
    } else if ((static_cast<unsigned char>(c) >= ' ' || c == '\t') && typed_.size() < kLineLength) {
        typed_ += c;
    }
    return true;
}

void LatteBoard::enterLine(const std::string& line) {
    const std::string text = trimmed(line);
    if (text.empty()) return;
    // In the reader every non-empty line is compiled and run without line offsets, and `ms` and
    // `cat` are not commands there, so calling exit() is the only way back to the shell.
    if (reader_) {
        start(text, nullptr);
        return;
    }
    const std::vector<std::string> parts = words(text);
    if (parts.size() == 1 && parts[0] == "ms") {
        reader_ = true;
        variables_.clear();
    } else if (parts.size() == 2 && parts[0] == "ms") {
        const auto file = files_.find(parts[1]);
        if (file == files_.end()) {
            printLine("ms: " + parts[1] + ": no such file");
            return;
        }
        const File& program = file->second;
        variables_.clear();
        start(program.text, &program.lineOffsets);
    } else if (parts.size() == 4 && parts[0] == "cat" && parts[1] == "uart" && parts[2] == ">") {
        storing_ = true;
        storeName_ = parts[3];
        stored_ = File{};
        storeLineStart_ = true;
    } else {
        printLine(parts[0] + ": command not found");
    }
}

// ---- running ------------------------------------------------------------------------------------

void LatteBoard::start(const std::string& text, const std::vector<std::size_t>* lineOffsets) {
    std::optional<LatteScript::Error> error;
    script_ = LatteScript::compile(text, error);
    if (error) {
        // Only a stored file has line numbers to show; error->line counts from zero, hence the +1.
        printLine(lineOffsets ? "Syntax error in line " + std::to_string(error->line + 1) : "Syntax error");
        if (lineOffsets) {
            const auto line = static_cast<std::size_t>(error->line);
            reportStop({StopReport::Reason::fault, error->fault,
                        line < lineOffsets->size() ? std::optional((*lineOffsets)[line]) : std::nullopt});
        }
        return;
    }
    // The offsets are copied, so the run keeps them even if the file is overwritten while it runs.
    lineOffsets_ = lineOffsets ? *lineOffsets : std::vector<std::size_t>{};
    pc_ = 0;
    // With -1, lineOffset gives no position until the first instruction runs.
    line_ = -1;
    key_.reset();
    keyLine_.reset();
    input_.moveTo(held_); // what arrived before the start was typed for the shell
    // The argument is true for a reader line and false for a stored file.
    startRunning(lineOffsets == nullptr);
}

void LatteBoard::end() {
    // A key received during the run makes the stop "broken", reported at the line where the key
    // first came rather than the line that ran last.
    if (keyLine_) {
        end({StopReport::Reason::broken, StopReport::Fault::none, lineOffset(*keyLine_)});
    } else {
        end({StopReport::Reason::ended, StopReport::Fault::none, lineOffset(line_)});
    }
}

void LatteBoard::end(const StopReport& report) {
    key_.reset(); // an unread key goes with the program
    stopRunning(report);
}

std::optional<std::size_t> LatteBoard::lineOffset(int line) const {
    // Gives no offset for -1 (before the first instruction), or for any line of a reader run,
    // whose offsets are empty.
    if (line < 0 || static_cast<std::size_t>(line) >= lineOffsets_.size()) return std::nullopt;
    return lineOffsets_[static_cast<std::size_t>(line)];
}

std::optional<double> LatteBoard::variable(std::string_view name) const {
    const auto found = variables_.find(std::string(name));
    if (found == variables_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::size_t> LatteBoard::runningLineOffset() const {
    return lineOffset(line_);
}

void LatteBoard::fault(StopReport::Fault why, const std::string& message, int line) {
    printLine(direct_ ? message : message + " in line " + std::to_string(line + 1));
    end({StopReport::Reason::fault, why, lineOffset(line)});
}

void LatteBoard::runStatement() {
    const auto& code = script_.instructions();
    // Running past the last instruction ends the program the normal way.
    if (pc_ >= code.size()) {
        end();
        return;
    }
    // pc_ moves on before the instruction runs, so a jump only has to overwrite it.
    const LatteScript::Instruction& instruction = code[pc_++];
    line_ = instruction.line;
    double value = 0;
    switch (instruction.kind) {
    case LatteScript::Instruction::evaluate:
        evaluate(instruction.expression, value);
        break;
    case LatteScript::Instruction::declare:
        // try_emplace keeps a value already there, so `var x` after x = 5 leaves x at 5.
        variables_.try_emplace(instruction.name, 0);
        break;
    case LatteScript::Instruction::jumpUnless:
        // The jump is taken only when the condition evaluated without a fault and is zero; a fault
        // has already stopped the run.
        if (evaluate(instruction.expression, value) && value == 0) pc_ = instruction.target;
        break;
    case LatteScript::Instruction::jump:
        pc_ = instruction.target;
        break;
    }
}

bool LatteBoard::evaluate(int index, double& result) {
    // Returns false at once when nothing runs, so an expression is never evaluated outside a run.
    if (!running_) return false;
    const LatteScript::Expression& e = script_.expression(index);
    // The parser refuses taller expressions; this only keeps the runner safe on its own.
    const DepthGuard nesting(depth_);
    if (nesting.tooDeep()) {
        fault(StopReport::Fault::tooDeep, "Too deep", e.line);
        return false;
    }

    switch (e.kind) {
    case LatteScript::Expression::number:
        result = e.value;
        return true;
    case LatteScript::Expression::variable: {
        const auto found = variables_.find(e.name);
        if (found == variables_.end()) {
            fault(StopReport::Fault::undefinedVariable, e.name + " is not defined", e.line);
            return false;
        }
        result = found->second;
        return true;
    }
    case LatteScript::Expression::assign:
        if (!evaluate(e.left, result)) return false;
        // Assigning creates a variable that was never declared, while reading an unknown name
        // faults.
        variables_[e.name] = result;
        return true;
    case LatteScript::Expression::unary: {
        double operand = 0;
        if (!evaluate(e.left, operand)) return false;
        // The parser makes only these four signs. ~ goes through int32, so ~5 gives -6 and ~2.5
        // gives -3.
        if (e.op == "-") result = -operand;
        if (e.op == "+") result = operand;
        if (e.op == "~") result = ~int32(operand);
        if (e.op == "!") result = operand == 0 ? 1 : 0;
        return true;
    }
    case LatteScript::Expression::binary: {
        const std::string& op = e.op;
        double a = 0;
        double b = 0;
        if (!evaluate(e.left, a)) return false;
        // As in JavaScript: one of the operands, and the right one only when it decides.
        if (op == "&&" || op == "||") {
            // && returns a when it is zero, and || returns a when it is not: 0 || 7 gives 7, 3 &&
            // 0 gives 0, and in 0 && f() f is never called.
            if ((a != 0) == (op == "||")) {
                result = a;
                return true;
            }
            return evaluate(e.right, result);
        }
        if (!evaluate(e.right, b)) return false;
        // Overflow becomes 0 through finite(), and division or remainder by zero gives 0. The bit
        // operators work on int32 values, so 2.7 | 0 is 2. Comparisons give 1 or 0, and === acts
        // like == because every value is a number.
        if (op == "+")
            result = finite(a + b);
        else if (op == "-")
            result = finite(a - b);
        else if (op == "*")
            result = finite(a * b);
        else if (op == "/")
            result = b == 0 ? 0 : finite(a / b);
        else if (op == "%")
            result = b == 0 ? 0 : std::fmod(a, b);
        else if (op == "|")
            result = int32(a) | int32(b);
        else if (op == "&")
            result = int32(a) & int32(b);
        else if (op == "^")
            result = int32(a) ^ int32(b);
        else if (op == "<")
            result = a < b;
        else if (op == ">")
            result = a > b;
        else if (op == "<=")
            result = a <= b;
        else if (op == ">=")
            result = a >= b;
        else if (op == "==" || op == "===")
            result = a == b;
        else if (op == "!=" || op == "!==")
            result = a != b;
        return true;
    }
    case LatteScript::Expression::call:
        return call(e, result);
    }
    return false;
}

bool LatteBoard::call(const LatteScript::Expression& e, double& result) {
    // Arguments are evaluated left to right before the function acts, so a fault in one stops the
    // call before it has any effect.
    std::vector<double> arguments;
    for (const int argument : e.arguments) {
        double value = 0;
        if (!evaluate(argument, value)) return false;
        arguments.push_back(value);
    }
    // A missing argument reads as 0: led() passes false, and pwm(3) sets a pulse of 0 on pin 3.
    const auto arg = [&arguments](std::size_t i) { return i < arguments.size() ? arguments[i] : 0.0; };
    // A function with nothing to return gives 0.
    result = 0;
    if (e.name == "led") {
        setLed(arg(0) != 0);
    } else if (e.name == "sleep") {
        // A key waiting for the program cuts every wait short.
        if (!key_) {
            // The wait is clamped to between 0 and 1e9 ms, so a negative, NaN-free or huge
            // argument still gives a valid duration.
            const double ms = std::clamp(arg(0), 0.0, 1e9);
            waitFor(
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
        }
    } else if (e.name == "out") {
        // Only the low kPinCount bits reach the outputs, but out() returns its argument unchanged:
        // out(-1) sets every pin and returns -1.
        setOutputs(int32(arg(0)) & ((1 << kPinCount) - 1));
        result = arg(0);
    } else if (e.name == "pwm") {
        // Pins are numbered from 1 to kPinCount; any other number faults.
        const int pin = int32(arg(0));
        if (pin < 1 || pin > kPinCount) {
            fault(StopReport::Fault::noSuchPin, "pwm: no pin " + std::to_string(pin), e.line);
            return false;
        }
        // The width is clamped to between 0 and 100000 µs and then divided by ten, so 1500 becomes
        // 150.
        setPulse(pin, static_cast<int>(std::clamp(arg(1), 0.0, 100000.0) / 10));
    } else if (e.name == "beep") {
        beep();
    } else if (e.name == "uart") {
        // Reading uses up the key, so the next uart() gives -1 and sleep() waits again until
        // another character comes. keyLine_ stays set, so the run still ends as broken.
        result = key_ ? static_cast<unsigned char>(*key_) : -1;
        key_.reset();
    } else if (e.name == "exit") {
        // exit() leaves the reader as well, then returns false so the rest of the expression is
        // not evaluated.
        reader_ = false;
        end();
        return false;
    } else {
        // Any name can be called; an unknown one only faults when the call runs.
        fault(StopReport::Fault::unknownFunction, e.name + " is not a function", e.line);
        return false;
    }
    return true;
}

} // namespace sim
