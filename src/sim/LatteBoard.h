#pragma once

#include "sim/LatteScript.h"
#include "sim/SimBoard.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The latte board: a small shell and the interpreter of its JavaScript-like language.
//
// Shell lines: `cat uart > NAME` stores what follows, up to the character with code 4, as the file
// NAME; `ms NAME` runs a stored file; `ms` starts a reader that runs each line typed until
// `exit()`. The board's functions: led(n), sleep(ms), out(n), pwm(pin, µs), beep(), uart() (the
// code of the character received, or -1 when none waits) and exit().
//
// While a program runs, the first character it receives is its key: uart() returns it, and while
// it waits unread a sleep() ends at once. What arrives with the key is typed for the shell and
// waits until the program has ended; a character received after that is the next key.
class LatteBoard : public SimBoard {
  public:
    // What the board stores: characters of a file (the rest up to code 4 is dropped), and files.
    static constexpr std::size_t kFileSize = 4 * kReceiveBufferSize;
    static constexpr std::size_t kFiles = 16;

    LatteBoard() = default;
    Target target() const override { return Target::latte; }

    std::optional<double> variable(std::string_view name) const override;

  protected:
    bool readInput() override;
    void runStatement() override;
    std::optional<std::size_t> runningLineOffset() const override;
    bool waitCutShort() const override { return key_.has_value(); }

  private:
    struct File {
        std::string text;
        std::vector<std::size_t> lineOffsets; // where each line arrived
    };

    void enterLine(const std::string& line);
    // Runs the text: a stored file (with where its lines arrived), or a line typed in the reader.
    void start(const std::string& text, const std::vector<std::size_t>* lineOffsets);
    // The program has run to its end (or exit()): ended, or broken when it received a key.
    void end();
    void end(const StopReport& report);
    // False when the program must stop (the fault is printed).
    bool evaluate(int index, double& result);
    bool call(const LatteScript::Expression& call, double& result);
    void fault(StopReport::Fault why, const std::string& message, int line);
    // Where a line of what runs arrived.
    std::optional<std::size_t> lineOffset(int line) const;

    // Shell.
    std::string typed_;
    bool reader_ = false;
    bool storing_ = false;
    std::string storeName_;
    File stored_;
    bool storeLineStart_ = true;
    std::map<std::string, File> files_;

    // What runs.
    LatteScript script_;
    std::vector<std::size_t> lineOffsets_;
    std::size_t pc_ = 0;
    int line_ = -1; // of the instruction that ran last
    std::map<std::string, double> variables_;
    int depth_ = 0;

    // The key: the first character the program receives while none waits unread.
    std::optional<char> key_;
    // The line that ran last when the first key came.
    std::optional<int> keyLine_;
};

} // namespace sim
