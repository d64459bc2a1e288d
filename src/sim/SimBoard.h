#pragma once

#include "cards/CardCode.h"
#include "sim/BoardState.h"
#include "sim/ReceiveBuffer.h"
#include "sim/StopReport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;

static_assert(sizeof(std::size_t) >= 8, "the positions of received characters are counted in 64 bits");

// A board on screen. It receives the characters a transfer types, exactly as a board would, and
// runs what they say in real time: advance() is called with the steady clock's time, reads what
// arrived and runs the program until it waits, ends, or has run its share of statements for this
// call, so that a loop without waits never holds the caller up.
//
// The break (jam: ESC; latte: the first character the program receives) only ends the program:
// the LED, the pins and the pulses stay as the program left them, as on the board on the desk. The
// stop code that follows it turns the pins off, as any OUT 0 would.
class SimBoard {
  public:
    // Statements run by one advance() at most.
    static constexpr int kStepsPerAdvance = 2000;
    // Console lines kept.
    static constexpr std::size_t kConsoleLines = 100;

    static std::unique_ptr<SimBoard> create(Target target);
    virtual ~SimBoard();
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    virtual Target target() const = 0;

    // Characters a board keeps unread, as its receive buffer does: room for the longest program a
    // full field types (2.8 KB: 40 loops nested on latte, each with a long number) several times.
    static constexpr std::size_t kReceiveBufferSize = 16 * 1024;

    // Characters a line typed for the monitor or shell keeps, as a board's line buffer does; the
    // rest of the line is dropped.
    static constexpr std::size_t kLineLength = kReceiveBufferSize;

    // One character from the link, queued; advance() reads it. While the board holds
    // kReceiveBufferSize characters unread (a program runs that reads none of them), what
    // arrives is dropped, as a full receive buffer drops it; it still counts in receivedCount.
    void receive(char c);
    std::size_t receivedCount() const { return received_; }
    // Received and not yet read.
    std::size_t queuedCount() const { return input_.size() + held_.size(); }
    std::size_t droppedCount() const { return dropped_; }
    // Forgets every character received and not yet read (the Simulator's link, at each press).
    void dropUnread();

    void advance(Clock::time_point now);

    // When advance() next has work: at once while a program runs or input waits to be read, the
    // end of the wait while it waits, nothing while the board is idle.
    std::optional<Clock::time_point> nextWork() const;

    const BoardState& state() const { return state_; }
    // What the board printed, oldest line first; the last line may be unfinished.
    const std::deque<std::string>& console() const { return console_; }
    // Changes whenever the console changes. Only ever compared with an earlier value for a change,
    // so going round at the end of 64 bits (which no board reaches) would do no harm.
    std::uint64_t consoleRevision() const { return consoleRevision_; }
    // A stored program (not a typed command) is running.
    bool isRunning() const { return running_ && !direct_; }
    // Where the line being run arrived: the position in the received characters of its first
    // character. Nothing while no stored program runs.
    std::optional<std::size_t> runningInputOffset() const;
    // Why the stored program that ran last stopped; nothing while one runs, and before the first.
    // Typed commands leave it as it is (the stop code's OUT0 among them).
    const std::optional<StopReport>& lastStop() const { return lastStop_; }

    // Tests only: the counters that grow for as long as the board runs start near their ends.
    void startCountersForTest(std::size_t received, std::int64_t beeps, std::uint64_t consoleRevision) {
        received_ = received;
        state_.beeps = beeps;
        consoleRevision_ = consoleRevision;
    }

  protected:
    using Input = ReceiveBuffer::Received;

    SimBoard() = default;

    // Reads queued input: while nothing runs, the next character for the monitor or shell
    // (nextTyped); while a program runs, only what the program takes (the break, a key), holding
    // what it passes over for afterwards. False when there is nothing it can read now. Each
    // character is looked at once, or once more when it was held.
    virtual bool readInput() = 0;
    // Runs one statement of what runs.
    virtual void step() = 0;
    // The arrival of the running line, for runningInputOffset.
    virtual std::optional<std::size_t> runningLineOffset() const = 0;
    // A wait ends early while this holds (latte: a character waits for the program).
    virtual bool waitCutShort() const { return false; }

    // For the targets.
    void startRunning(bool direct);
    // The program or command ends; for a stored program, `report` says why (see lastStop).
    void stopRunning(const StopReport& report = {});
    // A stored program that never started (its text could not be read) says why.
    void reportStop(const StopReport& report) { lastStop_ = report; }
    void waitFor(Clock::duration duration);
    Clock::time_point now() const { return clock_; }
    void print(const std::string& text);
    void printLine(const std::string& text) { print(text + "\n"); }
    // The next character for the monitor or shell: what a program held, then what arrived since.
    std::optional<Input> nextTyped();

    BoardState state_;
    // Received and not yet looked at.
    ReceiveBuffer input_;
    // Passed over by a running program: for the monitor or shell once it has ended, ahead of input_.
    ReceiveBuffer held_;
    bool running_ = false;
    bool direct_ = false;

  private:
    // Both held at their end, which no board reaches: received_ gives the characters' positions,
    // which are compared for order.
    std::size_t received_ = 0;
    std::size_t dropped_ = 0;
    Clock::time_point clock_{}; // when the running statement happens
    Clock::time_point lastAdvance_{};
    bool waiting_ = false;
    Clock::time_point wakeAt_{};
    std::deque<std::string> console_;
    std::uint64_t consoleRevision_ = 0;
    std::optional<StopReport> lastStop_;
};

} // namespace sim
