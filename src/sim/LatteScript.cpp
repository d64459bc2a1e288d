/*
 * Compiles the board's script text into a flat list of instructions over a pool of expressions.
 * LatteParser first lexes the whole text into tokens, each with its zero-based line and whether a
 * newline came before it. It then parses statements by recursive descent, appending expressions
 * and instructions to the script and linking child expressions by their index. A while loop
 * becomes a jumpUnless at its head and a jump back, and the head's target is patched once the body
 * is emitted. Nesting is bounded twice, by a DepthGuard on the parser's own recursion and by a
 * height check on each expression against kMaxNesting, which keeps the runner's recursion bounded
 * too. The first failure is kept, and compile then returns an empty script together with the
 * error.
 */
#include "sim/LatteScript.h"

#include "sim/DepthGuard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace sim {

namespace {

// newlineBefore lets a line break end a statement that has no ';'; line counts from zero.
struct Token {
    enum Kind { number, name, symbol, end };
    Kind kind = end;
    std::string text;
    double value = 0;
    int line = 0;
    bool newlineBefore = false;
};

// As in JavaScript, `_` and `$` may start a name.
bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool isNamePart(char c) {
    return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// A number as JavaScript writes it: digits, a point, an exponent. Read in the C locale's way
// whatever the process locale, as the text always uses a point.
double numberValue(const std::string& text) {
    double value = 0;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    // Extraction stops at the first character that does not fit, so the token "1.2.3" reads as
    // 1.2.
    return std::isfinite(value) ? value : 0;
}

} // namespace

// Reads the text into instructions; the first fault ends it.
class LatteParser {
  public:
    // The whole text is lexed up front, and an end token always comes last, so assignment() can
    // look one token past a name.
    LatteParser(std::string_view text, LatteScript& script) : script_(script) { lex(text); }

    bool parse(std::optional<LatteScript::Error>& error) {
        while (peek().kind != Token::end && !failed_)
            statement();
        // error is set only on failure, so a caller's reset value stays when parsing succeeds.
        if (failed_) error = LatteScript::Error{failLine_, failMessage_, failFault_};
        return !failed_;
    }

  private:
    void lex(std::string_view text) {
        int line = 0;
        // Starts true so the first token counts as coming after a line break.
        bool newline = true;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            // Each \n counts a line. \r is skipped as a space, so text with CRLF endings numbers
            // its lines the same way.
            if (c == '\n') {
                ++line;
                newline = true;
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            // A // comment runs up to the line break, and the \n is left in place so the line is
            // still counted.
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
                continue;
            }
            Token token;
            token.line = line;
            token.newlineBefore = newline;
            newline = false;
            // A number starts with a digit, or with a point that has a digit after it, so ".5" is
            // a number and a lone "." is a symbol.
            if (std::isdigit(static_cast<unsigned char>(c)) ||
                (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
                std::size_t end = i;
                // Digits and points are taken greedily, so "1.2.3" makes a single token.
                while (end < text.size() &&
                       (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                    ++end;
                // The exponent is taken only when digits follow it: "2e" lexes as the number 2
                // followed by the name e.
                if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
                    std::size_t exponent = end + 1;
                    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                        ++exponent;
                    if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent]))) {
                        end = exponent;
                        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                            ++end;
                    }
                }
                token.kind = Token::number;
                token.text = std::string(text.substr(i, end - i));
                token.value = numberValue(token.text);
                i = end;
            } else if (isNameStart(c)) {
                std::size_t end = i;
                while (end < text.size() && isNamePart(text[end]))
                    ++end;
                token.kind = Token::name;
                token.text = std::string(text.substr(i, end - i));
                i = end;
            } else {
                token.kind = Token::symbol;
                // Longer operators are tried first, so "===" is not read as "==" then "=". Any
                // other character, such as '@', becomes a one-character symbol that the parser
                // then rejects.
                static const char* const kLong[] = {"===", "!==", "==", "!=", "<=", ">=", "&&", "||"};
                token.text = std::string(1, c);
                for (const char* op : kLong) {
                    if (text.substr(i).starts_with(op)) {
                        token.text = op;
                        break;
                    }
                }
                i += token.text.size();
            }
            tokens_.push_back(token);
        }
        // The end token carries the last line and counts as coming after a newline, so the last
        // statement needs no ';'.
        Token end;
        end.line = line;
        end.newlineBefore = true;
        tokens_.push_back(end);
    }

    const Token& peek() const { return tokens_[position_]; }
    Token take() {
        const Token token = tokens_[position_];
        // take() never moves past the end token, so peek() at the end stays in range.
        if (token.kind != Token::end) ++position_;
        return token;
    }
    bool isSymbol(const char* symbol) const { return peek().kind == Token::symbol && peek().text == symbol; }
    bool takeSymbol(const char* symbol) {
        if (!isSymbol(symbol)) return false;
        ++position_;
        return true;
    }
    bool isName(const char* name) const { return peek().kind == Token::name && peek().text == name; }

    // Only the first failure is kept, on the line of the current token; later calls do nothing.
    void fail(const std::string& message, StopReport::Fault fault = StopReport::Fault::syntax) {
        if (failed_) return;
        failed_ = true;
        failLine_ = peek().line;
        failMessage_ = message;
        failFault_ = fault;
    }
    void failTooDeep() { fail("nested too deeply", StopReport::Fault::tooDeep); }
    void expect(const char* symbol) {
        if (!takeSymbol(symbol)) fail(std::string("'") + symbol + "' expected");
    }
    // A statement ends with ';', or where a line, a block or the text ends.
    void endStatement() {
        // "x = 1 y = 2" on one line fails with "';' expected", while the same two statements on
        // separate lines pass.
        if (takeSymbol(";")) return;
        if (peek().newlineBefore || isSymbol("}") || peek().kind == Token::end) return;
        fail("';' expected");
    }

    LatteScript::Instruction& emit(LatteScript::Instruction::Kind kind, int line) {
        LatteScript::Instruction instruction;
        instruction.kind = kind;
        instruction.line = line;
        script_.instructions_.push_back(instruction);
        return script_.instructions_.back();
    }
    // Adds the expression; one taller than the runner nests (a long chain of operators, which the
    // reader reads without nesting) is refused here.
    int add(LatteScript::Expression expression) {
        // Height is that of the tallest child plus one, so a leaf is 1; in -(1+2) the + node is 2
        // and the sign is 3.
        int height = 0;
        const auto below = [&](int index) {
            if (index >= 0) height = std::max(height, heights_[static_cast<std::size_t>(index)]);
        };
        below(expression.left);
        below(expression.right);
        for (const int argument : expression.arguments)
            below(argument);
        // heights_ stays parallel to expressions_ by index. The expression is still added when too
        // tall, so indexes stay in step after a failure.
        heights_.push_back(height + 1);
        if (height + 1 > kMaxNesting) failTooDeep();
        script_.expressions_.push_back(std::move(expression));
        return static_cast<int>(script_.expressions_.size()) - 1;
    }

    void statement() {
        if (failed_) return;
        // The guard bounds how deeply statements recurse through blocks and loop bodies.
        const DepthGuard nesting(depth_);
        if (nesting.tooDeep()) {
            failTooDeep();
            return;
        }
        const int line = peek().line;
        // An empty statement emits nothing.
        if (takeSymbol(";")) {
        } else if (takeSymbol("{")) {
            while (!failed_ && !isSymbol("}") && peek().kind != Token::end)
                statement();
            expect("}");
        } else if (isName("var")) {
            take();
            // `var a, b = 2` emits a declare for a and an evaluate of the assignment b = 2.
            do {
                const Token name = take();
                if (name.kind != Token::name) {
                    fail("name expected");
                    break;
                }
                if (takeSymbol("=")) {
                    LatteScript::Expression assign;
                    assign.kind = LatteScript::Expression::assign;
                    assign.name = name.text;
                    assign.left = expression();
                    assign.line = line;
                    emit(LatteScript::Instruction::evaluate, line).expression = add(assign);
                } else {
                    emit(LatteScript::Instruction::declare, line).name = name.text;
                }
            } while (!failed_ && takeSymbol(","));
            endStatement();
        } else if (isName("while")) {
            take();
            expect("(");
            // Only expressions are added while the condition is read, so head is the index of the
            // jumpUnless that follows.
            const std::size_t head = script_.instructions_.size();
            const int condition = expression();
            expect(")");
            emit(LatteScript::Instruction::jumpUnless, line).expression = condition;
            statement();
            // The jump back belongs to where the body ends: the closing brace's line.
            const int closing = position_ > 0 ? tokens_[position_ - 1].line : line;
            emit(LatteScript::Instruction::jump, closing).target = head;
            // Points the jumpUnless just past the jump back. In `while (x) x = x - 1` the
            // instructions are jumpUnless(target 3), evaluate and jump(target 0).
            script_.instructions_[head].target = script_.instructions_.size();
        } else {
            emit(LatteScript::Instruction::evaluate, line).expression = expression();
            endStatement();
        }
    }

    // Lowest precedence first, as JavaScript orders them.
    int expression() { return assignment(); }

    // Every way an expression nests (brackets, call arguments, assignments) comes back through
    // here, and signs through unary().
    int assignment() {
        const DepthGuard nesting(depth_);
        // Once parsing has failed or nested too deeply, an empty node is returned so the caller
        // still gets a valid index.
        if (failed_ || nesting.tooDeep()) {
            failTooDeep();
            return add({});
        }
        // A name followed by a lone "=" is an assignment, and it binds to the right, so a = b = 3
        // sets b, then a. "==" lexes as its own token, so a == b is not taken here.
        if (peek().kind == Token::name && tokens_[position_ + 1].kind == Token::symbol &&
            tokens_[position_ + 1].text == "=") {
            const Token name = take();
            take();
            LatteScript::Expression assign;
            assign.kind = LatteScript::Expression::assign;
            assign.name = name.text;
            assign.line = name.line;
            assign.left = assignment();
            return add(assign);
        }
        return binary(0);
    }

    int binary(int level) {
        static const std::vector<std::vector<std::string>> kLevels = {{"||"},
                                                                      {"&&"},
                                                                      {"|"},
                                                                      {"^"},
                                                                      {"&"},
                                                                      {"==", "!=", "===", "!=="},
                                                                      {"<", ">", "<=", ">="},
                                                                      {"+", "-"},
                                                                      {"*", "/", "%"}};
        // Past the last level come the operands with their signs.
        if (level == static_cast<int>(kLevels.size())) return unary();
        // The loop builds each chain to the left without recursion: 1 - 2 - 3 becomes (1 - 2) - 3.
        int left = binary(level + 1);
        for (;;) {
            const auto& ops = kLevels[static_cast<std::size_t>(level)];
            const Token& next = peek();
            if (next.kind != Token::symbol || std::find(ops.begin(), ops.end(), next.text) == ops.end())
                return left;
            take();
            LatteScript::Expression node;
            node.kind = LatteScript::Expression::binary;
            node.op = next.text;
            node.line = next.line;
            node.left = left;
            node.right = binary(level + 1);
            left = add(node);
        }
    }

    int unary() {
        const DepthGuard nesting(depth_);
        if (failed_ || nesting.tooDeep()) {
            failTooDeep();
            return add({});
        }
        // Signs nest to the right, so - - x negates twice.
        if (isSymbol("-") || isSymbol("~") || isSymbol("!") || isSymbol("+")) {
            const Token op = take();
            LatteScript::Expression node;
            node.kind = LatteScript::Expression::unary;
            node.op = op.text;
            node.line = op.line;
            node.left = unary();
            return add(node);
        }
        return primary();
    }

    int primary() {
        const Token token = take();
        LatteScript::Expression node;
        node.line = token.line;
        if (token.kind == Token::number) {
            node.kind = LatteScript::Expression::number;
            node.value = token.value;
            return add(node);
        }
        if (token.kind == Token::name) {
            // Backing up keeps the keyword as the current token, so the error carries its line.
            if (token.text == "var" || token.text == "while") {
                --position_;
                fail("unexpected '" + token.text + "'");
                return add(node);
            }
            // Any name followed by "(" is a call; whether it exists is only checked when it runs.
            if (takeSymbol("(")) {
                node.kind = LatteScript::Expression::call;
                node.name = token.text;
                if (!takeSymbol(")")) {
                    do {
                        node.arguments.push_back(expression());
                    } while (!failed_ && takeSymbol(","));
                    expect(")");
                }
                return add(node);
            }
            node.kind = LatteScript::Expression::variable;
            node.name = token.text;
            return add(node);
        }
        // Brackets add no node of their own; the inner expression's index is returned.
        if (token.kind == Token::symbol && token.text == "(") {
            const int inner = expression();
            expect(")");
            return inner;
        }
        // Backing up makes fail() report the line of the offending token; the end token was never
        // taken, so there is nothing to back up.
        if (token.kind != Token::end) --position_;
        fail(token.kind == Token::end ? "unexpected end" : "unexpected '" + token.text + "'");
        return add(node);
    }

    LatteScript& script_;
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    int depth_ = 0;            // of the reader's nesting
    std::vector<int> heights_; // of each expression's tree, by index
    bool failed_ = false;
    int failLine_ = 0;
    std::string failMessage_;
    StopReport::Fault failFault_ = StopReport::Fault::syntax;
};

LatteScript LatteScript::compile(std::string_view text, std::optional<Error>& error) {
    LatteScript script;
    error.reset();
    LatteParser parser(text, script);
    // On failure the partly built script is dropped and an empty one returned.
    if (!parser.parse(error)) return {};
    return script;
}

} // namespace sim
