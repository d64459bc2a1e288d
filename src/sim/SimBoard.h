#pragma once

#include "cards/CardCode.h"
#include "sim/BoardState.h"
#include "sim/Effect.h"
#include "sim/EffectTrace.h"
#include "sim/ForLoop.h"
#include "sim/HeldStep.h"
#include "sim/ReceiveBuffer.h"
#include "sim/StopReport.h"
#include "sim/VirtualRun.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

static_assert(sizeof(std::size_t) >= 8, "the positions of received characters are counted in 64 bits");

// A board on screen. It receives the characters a transfer types, exactly as a board would, and
// runs what they say in real time: advance() is called with the steady clock's time, reads what
// arrived and runs the program until it waits, ends, or has run its share of statements for this
// call, so that a loop without waits never holds the caller up.
//
// The break (jam: ESC; latte: the first character the program receives) only ends the program:
// the LED, the pins and the pulses stay as the program left them, as on the board on the desk. The
// stop code that follows it turns the pins off, as any OUT 0 would.
//
// Time. The board keeps its own time (boardTime()). While it runs by the clock it follows the
// caller's: at first the two are the same. Held, it stops, and moves only as the held program
// runs: each step of the interpreter (a statement, the jump back of a loop, the move to the next
// line) takes kStepTime, and a wait skipped by step() or runFor() takes its whole length, so that
// effects carry the times they would have on the clock. Back on the clock (resume(), or the held
// program's end) it goes on from where it stood, so a wait paused half-way still has its other half.
//
// Held running, for stepping through a program:
//     board.hold(now);                       // the running program stops where it is; a program
//                                            // started later starts held
//     HeldStep s = board.step();             // runs to the next effect, the start of a wait, the
//                                            // end, or kStepBudget steps; s.inputOffset: the row
//     ...                                    // for s.kind == wait: a short countdown, then
//     board.step();                          // skips the wait and goes on
//     board.resume(now);                     // runs by the clock again from here
// advance() goes on being called every frame while held: it reads what arrives, so that Stop
// works at once in every mode (jam's ESC ends the held program; a key a latte program receives
// lets it run on by the clock, as its loops read the key and end; the stop code then runs as any
// typed command does). Typed commands always run by the clock; only a stored program is held.
//
// Effects. Every visible effect (LED, output pins, a PWM pin's pulse, a beep) and the start and end
// of every wait is recorded in effects(), with the board's time and the line that made it.
//
// A board is used from one thread at a time; boards are independent of one another.
class SimBoard {
  public:
    // Statements run by one advance() at most.
    static constexpr int kStepsPerAdvance = 2000;
    // The board time one step of the interpreter takes while the board runs on its own time
    // (held, or in runFor()): about what a small board's interpreter takes for a statement. On
    // the clock a step takes no time of its own: a frame's statements all happen at its time.
    static constexpr Clock::duration kStepTime = std::chrono::microseconds(100);
    // Steps one step() runs at most unless told otherwise: as many as one frame runs by the clock.
    static constexpr int kStepBudget = kStepsPerAdvance;
    // Steps one runFor() runs at most unless told otherwise: 100 s of steps without a wait, so
    // that a span of up to that long ends by its time, not by the budget.
    static constexpr std::uint64_t kRunBudget = 1'000'000;
    // Effects one runFor() keeps unless told otherwise.
    static constexpr std::size_t kRunEffects = 10'000;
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

    // Runs the board up to `now` on the caller's clock (which never goes back): reads what arrived,
    // then runs typed commands, and the stored program unless it is held.
    void advance(Clock::time_point now);

    // When advance() next has work, on the caller's clock: at once while a program runs or input
    // waits to be read, the end of the wait while it waits, nothing while the board is idle or
    // its program is held with nothing to read.
    std::optional<Clock::time_point> nextWork() const;

    // ---- held running: Step, Slow, Pause -------------------------------------------------------

    // From now on the stored program runs only when asked (step(), runFor()): a program running
    // now stops where it is, with the board's time as it is at `now`; one started later starts
    // held, before its first statement. Typed commands still run by the clock. Holding outlasts
    // the program: Run after Step calls resume() first, or its program starts held too.
    void hold(Clock::time_point now);
    // Back to running by the clock from `now`: the board's time goes on from where it stood, a
    // wait with what remained of it.
    void resume(Clock::time_point now);
    // hold() was called and resume() not since.
    bool isHolding() const { return hold_; }
    // A stored program runs and waits for step().
    bool isProgramHeld() const { return hold_ && running_ && !direct_ && !released_; }
    // Runs the held program on its own time until it makes a visible effect, a wait starts, it
    // stops, or `budget` steps have run, whichever comes first, and holds it there. A wait the
    // board holds in (one step() stopped at, or one the program was in when held) is skipped
    // whole first: the caller shows it as it likes (a short countdown) and steps on. A break or
    // key that arrived and was not yet read is read first. Reads nothing else: what was typed is
    // read by advance().
    HeldStep step(int budget = kStepBudget);
    // While the running program waits: what is left of the wait, in board time (held, all of what
    // was left when it was held).
    std::optional<Clock::duration> remainingWait() const;

    // ---- virtual clock: Check ------------------------------------------------------------------

    // Runs what was typed as fast as the machine allows, on the board's own time: typed commands
    // and the stored program they start, waits jumped over and each step taking kStepTime, until
    // the program has run for `span` of board time from its start, stops, or `budget` steps have
    // run. Effects from the program's start are returned, the first `keep` of them. The board is
    // left holding (as after hold()): call runFor() again to go on, or resume() to run it by the
    // clock. For a check, use a new board: type the program into it (receive(), as the
    // Simulator's link does) and call this, with no advance() before; its time then starts at
    // zero.
    VirtualRun runFor(Clock::duration span, std::uint64_t budget = kRunBudget,
                      std::size_t keep = kRunEffects);

    // The board's own time (see the class comment); the caller's clock is boardTime() plus the
    // offset between them while the board runs by the clock.
    Clock::time_point boardTime() const { return boardNow_; }

    // ---- what it shows ---------------------------------------------------------------------------

    const BoardState& state() const { return state_; }
    // Every visible effect the board made, and every wait, numbered in order; bounded (see
    // EffectTrace). Set its capacity to 0 for a board that nobody reads.
    const EffectTrace& effects() const { return trace_; }
    EffectTrace& effects() { return trace_; }
    // What the board printed, oldest line first; the last line may be unfinished.
    const std::deque<std::string>& console() const { return console_; }
    // Changes whenever the console changes. Only ever compared with an earlier value for a change,
    // so going round at the end of 64 bits (which no board reaches) would do no harm.
    std::uint64_t consoleRevision() const { return consoleRevision_; }
    // A stored program (not a typed command) is running (held or not).
    bool isRunning() const { return running_ && !direct_; }
    // Where the line being run arrived: the position in the received characters of its first
    // character. Nothing while no stored program runs.
    std::optional<std::size_t> runningInputOffset() const;
    // Why the stored program that ran last stopped; nothing while one runs, and before the first.
    // Typed commands leave it as it is (the stop code's OUT0 among them).
    const std::optional<StopReport>& lastStop() const { return lastStop_; }

    // ---- loop passes -------------------------------------------------------------------------------

    // A variable of the program, by name: jam's A to Z (either case; 0 until set), latte's
    // variables (nothing until the program gives it a value; a program's start clears them).
    // Latte's counted loops are `v=0; while(v<N){ ... v=v+1; }`: the pass is v + 1 of N (for the
    // two steps between `v=v+1` and the test, v is already N: show at most N).
    virtual std::optional<double> variable(std::string_view name) const = 0;
    // jam: the FOR loops open now, outermost first; latte: none (see variable()).
    virtual std::vector<ForLoop> openForLoops() const { return {}; }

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
    virtual void runStatement() = 0;
    // The arrival of the running line, for runningInputOffset.
    virtual std::optional<std::size_t> runningLineOffset() const = 0;
    // A wait ends early while this holds (latte: a character waits for the program).
    virtual bool waitCutShort() const { return false; }

    // For the targets.
    void startRunning(bool direct);
    // The program or command ends; for a stored program, `report` says why (see lastStop).
    void stopRunning(const StopReport& report = {});
    // A stored program that never started (its text could not be read) says why.
    void reportStop(const StopReport& report) {
        lastStop_ = report;
        ++reports_;
    }
    void waitFor(Clock::duration duration);
    Clock::time_point now() const { return clock_; }
    // A stored program received the stop key: a held one runs on by the clock to its end.
    void releaseHold() { released_ = true; }
    // The visible effects: the state changes, and the effect is recorded.
    void setLed(bool on);
    void setOutputs(int outputs);
    void setPulse(int pin, int pulse);
    void beep();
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
    void record(Effect::Kind kind, int pin, int value, Clock::duration length);
    // The wait ends with the board's time at `at`: at its own end when that is less than
    // kCatchUp ago, so that waits one after another do not drift, else at `at`.
    void endWait(Clock::time_point at);
    // One step on the board's own time.
    void ownStep();
    // Follows the caller's clock unless a program is held: first from where the board's time
    // stood, after it was held or ran on its own.
    void followClock(Clock::time_point now);

    // Both held at their end, which no board reaches: received_ gives the characters' positions,
    // which are compared for order.
    std::size_t received_ = 0;
    std::size_t dropped_ = 0;
    Clock::time_point clock_{};    // when the running statement happens
    Clock::time_point boardNow_{}; // the board's time now
    // The caller's clock minus the board's time, while anchored_; otherwise the board's time
    // stood still or ran on its own and is anchored again at the next advance().
    Clock::duration offset_{};
    bool anchored_ = true;
    Clock::time_point lastNow_{}; // the caller's time at the last advance()
    bool waiting_ = false;
    Clock::time_point waitStart_{};
    Clock::time_point wakeAt_{};
    bool hold_ = false;
    bool released_ = false; // the held program received the stop key
    std::deque<std::string> console_;
    std::uint64_t consoleRevision_ = 0;
    std::optional<StopReport> lastStop_;
    std::uint64_t reports_ = 0; // stop reports made, for runFor to see one of a program never started
    EffectTrace trace_;
    // While runFor() or step() collects the effects it returns.
    std::vector<Effect>* collect_ = nullptr;
    std::size_t collectLimit_ = 0;
    std::uint64_t notCollected_ = 0;
};

} // namespace sim
