#pragma once

#include "sim/StopReport.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The JavaScript-like text of the latte board, compiled for a small machine that runs one
// instruction at a time (so that it can stop between any two, to wait or to let a frame be drawn).
//
// The language: `var` declarations, variables holding numbers, assignment, the operators
// + - * / % | ^ & ~ ! && || < > <= >= == != (=== and !== alike), `while (...) statement`, blocks,
// and calls of the board's functions. A ';' may be left out at the end of a line.
class LatteScript {
  public:
    struct Expression {
        enum Kind { number, variable, assign, unary, binary, call };
        Kind kind = number;
        double value = 0; // number
        std::string name; // variable, assign, call
        std::string op;   // unary, binary
        int left = -1;    // unary and assign operand, binary left
        int right = -1;   // binary right
        std::vector<int> arguments;
        int line = 0;
    };
    struct Instruction {
        enum Kind { evaluate, declare, jumpUnless, jump };
        Kind kind = evaluate;
        int expression = -1; // evaluate, jumpUnless
        std::string name;    // declare
        std::size_t target = 0;
        int line = 0; // 0-based line of the text
    };
    struct Error {
        int line = 0; // 0-based
        std::string message;
        StopReport::Fault fault = StopReport::Fault::syntax; // or tooDeep
    };

    // The compiled text, or where it cannot be read.
    static LatteScript compile(std::string_view text, std::optional<Error>& error);

    const std::vector<Instruction>& instructions() const { return instructions_; }
    const Expression& expression(int index) const { return expressions_[static_cast<std::size_t>(index)]; }
    const std::vector<Expression>& expressions() const { return expressions_; }

  private:
    friend class LatteParser;
    std::vector<Instruction> instructions_;
    std::vector<Expression> expressions_;
};

} // namespace sim
