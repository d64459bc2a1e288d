/*
 * Interprets the jam board's line-numbered BASIC. Typed characters build a line in readInput(),
 * and enterLine() either stores it under its number in program_ or runs it at once as directLine_.
 * Each runStatement() call runs one statement at position_ in the current line, through
 * statement() and a recursive-descent reader (expression, term, factor). The reader and runner
 * share line_, position_, direct_ and jumped_, with FOR loops kept in loops_ and labels cached in
 * labels_.
 */
#include "sim/JamBoard.h"

#include "sim/DepthGuard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>

namespace sim {

namespace {

// The break key: it stops a running program and clears a partly typed line.
constexpr char kEscape = 27;
// The highest line number and the largest number the board reads: 32767, the top of a signed
// 16-bit count.
constexpr int kHighestLine = 32767;

// Longest first, so that a keyword is never read as a shorter one it starts with.
constexpr std::array<std::string_view, 14> kKeywords = {"GOTO", "BEEP", "NEXT", "SAVE", "STEP", "WAIT", "END",
                                                        "FOR",  "LED",  "NEW",  "OUT",  "PWM",  "RUN",  "TO"};

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII letters only, independent of the locale.
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Kept inside an int: the board's numbers never grow past what the program typed.
int clampToInt(long long value) {
    // Every arithmetic result passes through here, so a sum or product beyond an int saturates
    // instead of overflowing.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Only spaces are skipped here; a leading tab stays part of the line.
std::string trimmedLeft(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace

// ---- reading a line -----------------------------------------------------------------------------

std::vector<JamBoard::Token> JamBoard::tokenize(const std::string& line) {
    std::vector<Token> tokens;
    // Every character is either skipped as a space or tab or becomes a token; unknown characters
    // become `bad` tokens, which the runner then refuses.
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (isDigit(c)) {
            const std::size_t start = i;
            long long value = 0;
            while (i < line.size() && isDigit(line[i])) {
                // Capped so that value * 10 + 9 can never overflow; the value is only compared
                // with kHighestLine afterwards.
                value = std::min<long long>(value * 10 + (line[i] - '0'), LLONG_MAX / 20);
                ++i;
            }
            Token token{Token::number, 0, {}};
            // "40000" becomes numberTooLarge, and its value is clamped to 32767 further down.
            if (value > kHighestLine) token.kind = Token::numberTooLarge; // the board counts in 16 bits
            // A point or an exponent: the board reads none, and the number is one token it refuses.
            std::size_t end = i;
            // A point and any digits after it are taken into the same token, so "3." and "1.5" are
            // one refused number.
            if (end < line.size() && line[end] == '.') {
                ++end;
                while (end < line.size() && isDigit(line[end]))
                    ++end;
            }
            // The exponent is taken only with digits after it; in "3E" the E stays behind and is
            // read as the next token.
            if (end < line.size() && (line[end] == 'e' || line[end] == 'E')) {
                std::size_t digits = end + 1;
                if (digits < line.size() && (line[digits] == '+' || line[digits] == '-')) ++digits;
                if (digits < line.size() && isDigit(line[digits])) {
                    end = digits;
                    while (end < line.size() && isDigit(line[end]))
                        ++end;
                }
            }
            if (end != i) {
                double written = 0;
                const auto result = std::from_chars(line.data() + start, line.data() + end, written);
                // Out of a double's range: too large unless the exponent is negative (1e-400).
                const bool beyond =
                    result.ec == std::errc::result_out_of_range && line.find('-', start) >= end;
                // Any point or exponent refuses the number: "40000.5" is too large, and even
                // "2.5e3", which is 2500, is numberNotWhole.
                const bool tooLarge = beyond || std::fabs(written) > kHighestLine;
                token.kind = tooLarge ? Token::numberTooLarge : Token::numberNotWhole;
                i = end;
            }
            // Even a refused number carries a value within 0 to 32767.
            token.value = static_cast<int>(std::min<long long>(value, kHighestLine));
            tokens.push_back(token);
        } else if (c == '@') {
            // Label names are uppercased and end at the first character that is not a letter,
            // digit or '_': "@loop1 x" gives "@LOOP1"; a bare "@" gives "@".
            std::string name = "@";
            ++i;
            while (i < line.size() && (isLetter(line[i]) || isDigit(line[i]) || line[i] == '_'))
                name += upper(line[i++]);
            tokens.push_back({Token::label, 0, name});
        } else if (isLetter(c)) {
            // Matches by prefix with no word boundary, so "LEDA" reads as LED then the variable A,
            // and "FORI" as FOR then I.
            const auto matches = [&](std::string_view keyword) {
                if (line.size() - i < keyword.size()) return false;
                for (std::size_t k = 0; k < keyword.size(); ++k)
                    if (upper(line[i + k]) != keyword[k]) return false;
                return true;
            };
            const auto keyword = std::find_if(kKeywords.begin(), kKeywords.end(), matches);
            if (keyword != kKeywords.end()) {
                tokens.push_back({Token::keyword, 0, std::string(*keyword)});
                i += keyword->size();
            } else {
                // A word that is no keyword becomes one variable per letter: "PRINT" is the
                // variables P, R, I, N, T. The value is the index 0 to 25.
                tokens.push_back({Token::variable, upper(c) - 'A', {}});
                ++i;
            }
        } else if (std::string_view("=,:+-*/()<>").find(c) != std::string_view::npos) {
            tokens.push_back({Token::symbol, c, {}});
            ++i;
        } else {
            tokens.push_back({Token::bad, c, {}});
            ++i;
        }
    }
    return tokens;
}

// ---- the monitor --------------------------------------------------------------------------------

bool JamBoard::readInput() {
    // While a program runs, the whole queue is drained at once. Only Escape acts; every other
    // input moves to held_ for the monitor later. The return is true only for a break.
    if (running_) {
        // A running program reads nothing but the break; what else arrives waits for the monitor.
        while (!input_.empty()) {
            const Input in = input_.front();
            input_.pop();
            if (in.c == kEscape) {
                // A direct line reports "Break"; a program reports the line it was in, such as
                // "Break in 20".
                printLine(direct_ ? "Break" : "Break in " + std::to_string(line_));
                stopRunning({StopReport::Reason::broken, Fault::none, runningLineOffset()});
                return true;
            }
            held_.push(in);
        }
        return false;
    }

    // One character is taken per call; false when nothing is waiting.
    const std::optional<Input> next = nextTyped();
    if (!next) return false;
    const Input in = *next;
    const char c = in.c;
    if (c == kEscape) {
        typed_.clear();
    } else if (c == '\r' || c == '\n') {
        // The line is copied and cleared before it is entered; it is entered with the offset where
        // its first character arrived.
        const std::string line = typed_;
        typed_.clear();
        enterLine(line, typedOffset_);
    } else if (c == '\b' || c == 127) {
        if (!typed_.empty()) typed_.pop_back();
    } else if (static_cast<unsigned char>(c) >= ' ') {
        // Recorded at the first printable character, so a line's offset points to its start even
        // after backspaces.
        if (typed_.empty()) typedOffset_ = in.offset;
        // Characters beyond kLineLength are dropped without notice.
        if (typed_.size() < kLineLength) typed_ += c;
    }
    return true;
}

void JamBoard::enterLine(const std::string& text, std::size_t offset) {
    const std::string line = trimmedLeft(text);
    if (line.empty()) return;
    if (isDigit(line[0])) {
        std::size_t end = 0;
        long long number = 0;
        while (end < line.size() && isDigit(line[end])) {
            // Capped at one above the limit, so "99999" reads as 32768 without overflow and is
            // refused; "0" is refused too.
            number = std::min<long long>(number * 10 + (line[end] - '0'), kHighestLine + 1);
            ++end;
        }
        if (number < 1 || number > kHighestLine) {
            printLine("Line error");
            return;
        }
        const std::string rest = trimmedLeft(line.substr(end));
        // Any stored or deleted line may move a label, so GOTO rebuilds its label map before the
        // next search.
        labelsChanged_ = true;
        if (rest.empty()) {
            // Erasing a number with no line is harmless.
            program_.erase(static_cast<int>(number)); // a number alone deletes its line
        } else {
            // A line with the same number is replaced; its tokens and offset are kept for running
            // and for the editor.
            program_[static_cast<int>(number)] = Line{tokenize(rest), offset};
        }
        return;
    }
    // A line without a number runs at once from its first token as a direct line.
    directLine_ = Line{tokenize(line), offset};
    position_ = 0;
    startRunning(true);
}

// ---- running ------------------------------------------------------------------------------------

const JamBoard::Line& JamBoard::currentLine() const {
    // When line_ is no longer in the program, directLine_ stands in, so callers always get a Line.
    if (direct_) return directLine_;
    const auto found = program_.find(line_);
    return found != program_.end() ? found->second : directLine_;
}

std::optional<std::size_t> JamBoard::runningLineOffset() const {
    const auto found = program_.find(line_);
    if (found == program_.end()) return std::nullopt;
    return found->second.offset;
}

void JamBoard::nextLine() {
    if (direct_) {
        stopRunning();
        return;
    }
    // Program lines run in ascending number order, whatever order they were typed in; after the
    // last one the program ends with a report.
    const auto next = program_.upper_bound(line_);
    if (next == program_.end()) {
        stopRunning({StopReport::Reason::ended, Fault::none, runningLineOffset()});
        return;
    }
    line_ = next->first;
    position_ = 0;
}

void JamBoard::run() {
    // RUN forgets every open loop, including those of a stopped program that a typed NEXT could
    // otherwise still find.
    loops_.clear();
    if (program_.empty()) {
        reportStop({StopReport::Reason::ended, Fault::none, std::nullopt});
        stopRunning();
        return;
    }
    // Set so that, when RUN runs as a statement, runStatement() does not check the statement's end
    // against the new line's position.
    jumped_ = true;
    startRunning(false);
    line_ = program_.begin()->first;
    position_ = 0;
}

bool JamBoard::jumpTo(int line) {
    // Line numbers start at 1, so the -1 GOTO uses for an unknown label always fails here.
    if (program_.find(line) == program_.end()) return false;
    jumped_ = true;
    startRunning(false);
    line_ = line;
    position_ = 0;
    return true;
}

void JamBoard::fail(Fault fault) {
    // The board's own words, which say less than the report.
    const char* what = "Syntax error";
    // Every fault not named below prints "Syntax error", including tooDeep, unknownStatement and
    // out-of-range numbers.
    if (fault == Fault::noSuchPin) what = "Illegal argument";
    if (fault == Fault::noSuchLine) what = "Line error";
    if (fault == Fault::nextWithoutFor) what = "NEXT without FOR";
    printLine(direct_ ? std::string(what) : std::string(what) + " in " + std::to_string(line_));
    stopRunning({StopReport::Reason::fault, fault, runningLineOffset()});
}

void JamBoard::runStatement() {
    const Line& line = currentLine();
    if (position_ >= line.tokens.size()) {
        nextLine();
        return;
    }
    // A ':' on its own is skipped as an empty statement, so "LED 1::LED 0" runs both LEDs.
    if (takeSymbol(':')) return;
    // Both flags are reset before each statement, because jumped_ and tooDeep_ describe only the
    // statement just run.
    jumped_ = false;
    tooDeep_ = false;
    const Fault fault = statement();
    if (fault != Fault::none) {
        // A bare syntax fault is refined by the token where reading stopped.
        fail(fault == Fault::syntax ? syntaxFault() : fault);
        return;
    }
    // A jump has its own position; otherwise the statement ends at the line's end or a ':'.
    if (!running_ || jumped_) return;
    // Tokens left over, as in "LED 1 2", are a syntax fault.
    if (!atStatementEnd()) fail(syntaxFault());
}

JamBoard::Fault JamBoard::syntaxFault() const {
    if (tooDeep_) return Fault::tooDeep;
    const Token* token = peek();
    // "LED 40000" reports numberOutOfRange and "WAIT 1.5" reports notWholeNumber, instead of a
    // plain syntax fault.
    if (token->kind == Token::numberTooLarge) return Fault::numberOutOfRange;
    if (token->kind == Token::numberNotWhole) return Fault::notWholeNumber;
    return Fault::syntax;
}

bool JamBoard::atStatementEnd() const {
    const Token* token = peek();
    return position_ >= currentLine().tokens.size() || (token->kind == Token::symbol && token->value == ':');
}

JamBoard::Fault JamBoard::statement() {
    const Token* token = peek();
    if (token->kind == Token::label) {
        // A label is skipped, so in "@A LED 1" the LED statement runs next.
        ++position_; // a label marks the line and does nothing
        return Fault::none;
    }
    // A word that is no statement, such as "PRINT 5" (read as variables), is an unknownStatement.
    if (token->kind == Token::variable) return Fault::unknownStatement; // a word, but no statement
    if (token->kind != Token::keyword) return Fault::syntax;
    const std::string word = token->text;
    ++position_;

    int a = 0;
    int b = 0;
    if (word == "LED") {
        if (!expression(a)) return Fault::syntax;
        setLed(a != 0);
    } else if (word == "WAIT") {
        if (!expression(a)) return Fault::syntax;
        // Counts sixtieths of a second: WAIT 30 waits 30 * 1000000 / 60 = 500000 µs, half a
        // second.
        waitFor(std::chrono::microseconds(static_cast<long long>(a) * 1000000 / 60));
    } else if (word == "OUT") {
        if (!expression(a)) return Fault::syntax;
        if (takeSymbol(',')) {
            if (!expression(b)) return Fault::syntax;
            // The pin is checked only after both values are read. For pin 3 the bit is 4: with
            // outputs 1, "OUT 3,1" gives 5, and "OUT 3,0" clears it again.
            if (a < 1 || a > kPinCount) return Fault::noSuchPin;
            const int bit = 1 << (a - 1);
            setOutputs(b != 0 ? state_.outputs | bit : state_.outputs & ~bit);
        } else {
            // The single-value form keeps the low six bits: OUT 70 sets 70 & 63 = 6.
            setOutputs(a & ((1 << kPinCount) - 1));
        }
    } else if (word == "PWM") {
        if (!expression(a) || !takeSymbol(',') || !expression(b)) return Fault::syntax;
        if (a < 1 || a > kPinCount) return Fault::noSuchPin;
        // Negative widths become 0, no pulses.
        setPulse(a, std::max(0, b));
    } else if (word == "BEEP") {
        // Pitch and length, when given, are read and not used: the buzzer has one tone.
        if (!atStatementEnd()) {
            if (!expression(a)) return Fault::syntax;
            if (takeSymbol(',') && !expression(b)) return Fault::syntax;
        }
        beep();
    } else if (word == "FOR") {
        const Token* variable = peek();
        if (variable->kind != Token::variable) return Fault::syntax;
        const int index = variable->value;
        ++position_;
        int stepBy = 1;
        // Reads "FOR I=1 TO 3 STEP 2"; STEP is optional and defaults to 1.
        if (!takeSymbol('=') || !expression(a) || !takeKeyword("TO") || !expression(b)) return Fault::syntax;
        if (takeKeyword("STEP") && !expression(stepBy)) return Fault::syntax;
        // The loop on this variable, and every loop opened inside it, give way to the new one.
        const auto same = std::find_if(loops_.begin(), loops_.end(),
                                       [index](const Loop& loop) { return loop.variable == index; });
        // Erases from the first loop on this variable to the end: with loops A, B and C open, FOR
        // B leaves A, then B is pushed again.
        loops_.erase(same, loops_.end());
        variables_[static_cast<std::size_t>(index)] = a;
        // The loop keeps position_ after its limit and step, so NEXT resumes with the statement
        // after the FOR; it also keeps the line and whether it is direct.
        loops_.push_back({index, a, b, stepBy, direct_, line_, position_});
    } else if (word == "NEXT") {
        // A bare NEXT closes the innermost loop.
        int index = -1;
        if (peek()->kind == Token::variable) {
            index = peek()->value;
            ++position_;
        }
        if (index >= 0) {
            // Loops opened inside the named one end with it.
            const auto named = std::find_if(loops_.rbegin(), loops_.rend(),
                                            [index](const Loop& loop) { return loop.variable == index; });
            if (named == loops_.rend()) return Fault::nextWithoutFor;
            // base() points past the named loop, so the loops inside it are erased and it becomes
            // the innermost.
            loops_.erase(named.base(), loops_.end());
        }
        // A typed NEXT cannot close a program's loop, nor a program's NEXT a typed loop.
        if (loops_.empty() || loops_.back().direct != direct_) return Fault::nextWithoutFor;
        const Loop loop = loops_.back();
        int& counter = variables_[static_cast<std::size_t>(loop.variable)];
        counter = clampToInt(static_cast<long long>(counter) + loop.stepBy);
        const bool again = loop.stepBy >= 0 ? counter <= loop.limit : counter >= loop.limit;
        if (!again) {
            loops_.pop_back();
        } else if (loop.direct || program_.count(loop.line) != 0) {
            jumped_ = true;
            line_ = loop.direct ? line_ : loop.line;
            position_ = loop.position;
        } else {
            return Fault::noSuchLine;
        }
    } else if (word == "GOTO") {
        const Token* where = peek();
        int target = -1;
        if (where->kind == Token::label) {
            ++position_;
            // The map is rebuilt only after the program changed. Walking from the highest line
            // down, lower lines overwrite, so the lowest-numbered line starting with a label wins.
            // Only labels at the start of a line count.
            if (labelsChanged_) {
                // The first line that starts with each label: a loop of GOTOs does not search.
                labels_.clear();
                for (auto line = program_.rbegin(); line != program_.rend(); ++line) {
                    const std::vector<Token>& tokens = line->second.tokens;
                    if (!tokens.empty() && tokens[0].kind == Token::label)
                        labels_[tokens[0].text] = line->first;
                }
                labelsChanged_ = false;
            }
            const auto label = labels_.find(where->text);
            if (label != labels_.end()) target = label->second;
        } else if (!expression(target)) {
            return Fault::syntax;
        }
        if (!jumpTo(target)) return Fault::noSuchLine;
    } else if (word == "END") {
        stopRunning({StopReport::Reason::ended, Fault::none, runningLineOffset()});
    } else if (word == "NEW") {
        // The offset is taken before the program is cleared, because runningLineOffset() finds
        // nothing afterwards.
        const std::optional<std::size_t> at = runningLineOffset();
        program_.clear();
        labelsChanged_ = true;
        loops_.clear();
        variables_.fill(0);
        stopRunning({StopReport::Reason::ended, Fault::none, at});
    } else if (word == "RUN") {
        // Both from a direct line and from inside a program, RUN restarts at the first line.
        run();
    } else if (word == "SAVE") {
        // Accepted: the program is already kept until the board is closed.
        if (peek()->kind == Token::number && !expression(a)) return Fault::syntax;
    } else {
        // Reached only for TO and STEP, which cannot start a statement.
        return Fault::syntax;
    }
    return Fault::none;
}

// ---- what a program can be asked ---------------------------------------------------------------

std::optional<double> JamBoard::variable(std::string_view name) const {
    // Case does not matter: "a" returns A's value.
    if (name.size() != 1 || !isLetter(name[0])) return std::nullopt;
    return variables_[static_cast<std::size_t>(upper(name[0]) - 'A')];
}

std::vector<ForLoop> JamBoard::openForLoops() const {
    std::vector<ForLoop> open;
    // A stopped program's loops stay with the board (a typed NEXT finds them), but none is open.
    if (!running_) return open;
    for (const Loop& loop : loops_) {
        if (loop.direct != direct_) continue;
        ForLoop shown;
        shown.variable = static_cast<char>('A' + loop.variable);
        shown.start = loop.start;
        shown.value = variables_[static_cast<std::size_t>(loop.variable)];
        shown.limit = loop.limit;
        shown.stepBy = loop.stepBy;
        if (!loop.direct) {
            const auto line = program_.find(loop.line);
            if (line != program_.end()) shown.inputOffset = line->second.offset;
        }
        open.push_back(shown);
    }
    return open;
}

// ---- expressions --------------------------------------------------------------------------------

const JamBoard::Token* JamBoard::peek() const {
    // Past the line's end peek() returns this `bad` token, which no rule accepts, so readers never
    // need their own bounds check.
    static const Token end{Token::bad, 0, {}};
    const Line& line = currentLine();
    return position_ < line.tokens.size() ? &line.tokens[position_] : &end;
}

bool JamBoard::takeSymbol(char symbol) {
    const Token* token = peek();
    if (token->kind != Token::symbol || token->value != symbol) return false;
    ++position_;
    return true;
}

bool JamBoard::takeKeyword(const char* keyword) {
    const Token* token = peek();
    if (token->kind != Token::keyword || token->text != keyword) return false;
    ++position_;
    return true;
}

bool JamBoard::expression(int& value) {
    // Sums left to right: 10-3-2 gives 5. There are no comparisons, although '<', '>' and '=' are
    // tokens.
    if (!term(value)) return false;
    for (;;) {
        const bool plus = takeSymbol('+');
        if (!plus && !takeSymbol('-')) return true;
        int right = 0;
        if (!term(right)) return false;
        value =
            clampToInt(plus ? static_cast<long long>(value) + right : static_cast<long long>(value) - right);
    }
}

bool JamBoard::term(int& value) {
    if (!factor(value)) return false;
    for (;;) {
        char op = 0;
        if (takeSymbol('*'))
            op = '*';
        else if (takeSymbol('/'))
            op = '/';
        if (op == 0) return true;
        int right = 0;
        if (!factor(right)) return false;
        if (op == '*') {
            value = clampToInt(static_cast<long long>(value) * right);
        } else {
            // Division by zero gives 0; other quotients truncate toward zero (-7/2 gives -3), and
            // INT_MIN / -1 saturates at INT_MAX.
            value = right == 0 ? 0 : clampToInt(static_cast<long long>(value) / right);
        }
    }
}

bool JamBoard::factor(int& value) {
    // Brackets and signs nest; a line of nothing else must not run the board out of stack.
    const DepthGuard nesting(depth_);
    if (nesting.tooDeep()) {
        tooDeep_ = true;
        return false;
    }
    const Token* token = peek();
    if (token->kind == Token::number) {
        ++position_;
        value = token->value;
        return true;
    }
    if (token->kind == Token::variable) {
        ++position_;
        value = variables_[static_cast<std::size_t>(token->value)];
        return true;
    }
    // A minus sign negates the factor after it, so "--5" is 5 and "-(2+3)" is -5.
    if (takeSymbol('-')) {
        if (!factor(value)) return false;
        value = clampToInt(-static_cast<long long>(value));
        return true;
    }
    // A missing ')' fails the whole expression.
    if (takeSymbol('(')) return expression(value) && takeSymbol(')');
    return false;
}

} // namespace sim
