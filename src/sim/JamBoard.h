#pragma once

#include "sim/SimBoard.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace sim {

// The jam board: a line-numbered BASIC monitor. A numbered line is stored (a number alone deletes
// it), any other line runs at once. ESC stops a running program.
//
// Statements: LED n, WAIT n (sixtieths of a second), OUT n, OUT p,v, PWM p,v, BEEP, FOR v = a TO b
// [STEP s] ... NEXT [v], @LABEL, GOTO @LABEL or GOTO n, END, NEW, RUN, SAVE [n]; several on a line
// separated by ':'. Keywords may be written without spaces and in either case (OUT0, forI=1to3).
// A FOR on a variable that an open loop uses replaces that loop and the loops inside it.
class JamBoard : public SimBoard {
  public:
    JamBoard() = default;
    Target target() const override { return Target::jam; }

    struct Token {
        // A number the board cannot take is one token of its own (1e+06, 2.5, 40000).
        enum Kind { number, keyword, variable, label, symbol, bad, numberTooLarge, numberNotWhole };
        Kind kind = bad;
        int value = 0;    // number, variable (0 for A), symbol (the character)
        std::string text; // keyword and label, upper case
    };
    static std::vector<Token> tokenize(const std::string& line);

    // A to Z, in either case.
    std::optional<double> variable(std::string_view name) const override;
    // Those of what runs: the program's, or a typed line's.
    std::vector<ForLoop> openForLoops() const override;

  protected:
    bool readInput() override;
    void runStatement() override;
    std::optional<std::size_t> runningLineOffset() const override;

  private:
    struct Line {
        std::vector<Token> tokens;
        std::size_t offset = 0; // where the line arrived
    };
    struct Loop {
        int variable;
        int start;
        int limit;
        int stepBy;
        bool direct;
        int line;
        std::size_t position; // just after the FOR statement
    };
    using Fault = StopReport::Fault;

    void enterLine(const std::string& text, std::size_t offset);
    const Line& currentLine() const;
    void nextLine();
    void run();
    bool jumpTo(int line);
    void fail(Fault fault);
    Fault statement();
    bool atStatementEnd() const;
    // What a statement the board cannot read stumbled on.
    Fault syntaxFault() const;

    // Over the tokens of the current line, from `position_`.
    const Token* peek() const;
    bool takeSymbol(char symbol);
    bool takeKeyword(const char* keyword);
    bool expression(int& value);
    bool term(int& value);
    bool factor(int& value);

    std::map<int, Line> program_;
    // The first line that starts with each label, for GOTO; made again after the program changes.
    std::map<std::string, int> labels_;
    bool labelsChanged_ = true;
    Line directLine_;
    int line_ = 0; // the program line that runs
    std::size_t position_ = 0;
    std::array<int, 26> variables_{};
    std::vector<Loop> loops_;
    bool jumped_ = false;  // the running statement moved the position elsewhere
    int depth_ = 0;        // of the expression being read
    bool tooDeep_ = false; // the statement being read nests deeper than the board reads

    std::string typed_; // the line being typed
    std::size_t typedOffset_ = 0;
};

} // namespace sim
