/*
 * Feeds characters and the caller's clock to a board target and keeps the board's own time, waits,
 * effects and console for it. receive() queues characters with their arrival positions; advance(),
 * step() and runFor() then interleave the target's readInput() and runStatement() with the wait
 * logic here. The target calls back through startRunning(), stopRunning(), waitFor() and the
 * set/print methods, which record each effect at clock_. The board's time is boardNow_; clock_ is
 * when the current statement happens; offset_ links board time to the caller's clock while
 * anchored_. step() and runFor() point collect_ at their own result for as long as they run, so
 * record() copies effects into it.
 */
#include "sim/SimBoard.h"

#include "sim/JamBoard.h"
#include "sim/LatteBoard.h"

#include <algorithm>
#include <limits>

namespace sim {

namespace {
// A wait that ended less than this ago ends at its own time, so that waits one after another do
// not each lose the frame they were noticed in; a board held up for longer starts again from now.
constexpr auto kCatchUp = std::chrono::milliseconds(250);

// Saturates instead of wrapping, so arrival positions keep their order.
void countUp(std::size_t& count) {
    if (count < std::numeric_limits<std::size_t>::max()) ++count;
}
} // namespace

std::unique_ptr<SimBoard> SimBoard::create(Target target) {
    if (target == Target::latte) return std::make_unique<LatteBoard>();
    return std::make_unique<JamBoard>();
}

SimBoard::~SimBoard() = default;

// The position is taken before counting, so the first character is at 0; a dropped character still
// uses up its position, which leaves a jump that ReceiveBuffer keeps as a new run.
void SimBoard::receive(char c) {
    const std::size_t offset = received_;
    countUp(received_);
    if (queuedCount() >= kReceiveBufferSize) {
        countUp(dropped_);
        return;
    }
    input_.push({c, offset});
}

// received_ is left as it is, so later characters keep increasing positions.
void SimBoard::dropUnread() {
    input_.clear();
    held_.clear();
}

// Characters a program passed over come before anything that arrived later, keeping the order they
// were typed in.
std::optional<SimBoard::Input> SimBoard::nextTyped() {
    ReceiveBuffer& from = held_.empty() ? input_ : held_;
    if (from.empty()) return std::nullopt;
    const Input in = from.front();
    from.pop();
    return in;
}

// On re-anchoring, the offset is set so board time goes on from where it stood: held at 10 s and
// resumed at caller time 50 s gives an offset of 40 s, so caller time 50.5 s is board time 10.5 s.
// The max keeps board time from going back after runFor() or step() moved it ahead.
void SimBoard::followClock(Clock::time_point now) {
    if (isProgramHeld()) {
        anchored_ = false;
        return;
    }
    if (!anchored_) {
        offset_ = now - boardNow_;
        anchored_ = true;
    }
    boardNow_ = std::max(boardNow_, now - offset_);
}

void SimBoard::advance(Clock::time_point now) {
    lastNow_ = now;
    followClock(now);
    // While waiting, clock_ stays at the wait's start, and endWait() sets it.
    if (!waiting_ && !isProgramHeld()) clock_ = boardNow_;
    int steps = kStepsPerAdvance;
    for (;;) {
        if (readInput()) {
            followClock(now); // a break ended or let go a held program: its time goes on from here
            continue;
        }
        if (!running_ || isProgramHeld()) break;
        if (waiting_) {
            if (boardNow_ >= wakeAt_ || waitCutShort()) {
                endWait(boardNow_);
            } else {
                break;
            }
        }
        // The budget is checked only after input and waits are handled, so a frame that spent its
        // steps still reads a break.
        if (steps == 0) break; // still running: the next advance goes on
        --steps;
        runStatement();
    }
}

std::optional<Clock::time_point> SimBoard::nextWork() const {
    // Held: only a break or key to read.
    if (isProgramHeld()) return input_.empty() ? std::nullopt : std::optional(lastNow_);
    const bool busy = running_ || queuedCount() != 0;
    // Its time stood still or ran on its own: the next advance anchors it again, at once.
    if (!anchored_) return busy ? std::optional(lastNow_) : std::nullopt;
    // A wait cut short is due at clock_, which is already past on the caller's clock, so the
    // caller advances at once.
    if (waiting_) return (waitCutShort() ? clock_ : wakeAt_) + offset_;
    if (busy) return clock_ + offset_;
    return std::nullopt;
}

void SimBoard::hold(Clock::time_point now) {
    if (hold_) return;
    followClock(now);
    // A waiting program keeps clock_ at its wait's start, so remainingWait() still measures from
    // wakeAt_.
    if (!waiting_) clock_ = boardNow_;
    hold_ = true;
    if (isProgramHeld()) anchored_ = false;
}

void SimBoard::resume(Clock::time_point now) {
    if (!hold_) return;
    const bool held = isProgramHeld();
    hold_ = false;
    if (held || !anchored_) {
        offset_ = now - boardNow_;
        anchored_ = true;
    }
    lastNow_ = std::max(lastNow_, now);
}

// Clamped at zero for a wait that is overdue but not yet ended by an advance().
std::optional<Clock::duration> SimBoard::remainingWait() const {
    if (!running_ || !waiting_) return std::nullopt;
    return std::max(Clock::duration::zero(), wakeAt_ - boardNow_);
}

// A statement that starts a wait leaves clock_ at the wait's start, so wakeAt_ and waitStart_ stay
// consistent.
void SimBoard::ownStep() {
    runStatement();
    if (!waiting_) clock_ += kStepTime;
    boardNow_ = std::max(boardNow_, clock_);
}

HeldStep SimBoard::step(int budget) {
    HeldStep result;
    if (!isProgramHeld()) return result;
    anchored_ = false;
    // No limit here, because a step() stops at the first effect anyway.
    collect_ = &result.effects;
    collectLimit_ = std::numeric_limits<std::size_t>::max();
    const auto finish = [&](HeldStep::Kind kind) {
        collect_ = nullptr;
        result.kind = kind;
        if (kind == HeldStep::Kind::stopped) {
            result.inputOffset = lastStop_ ? lastStop_->inputOffset : std::nullopt;
        } else if (kind != HeldStep::Kind::notHeld) {
            result.inputOffset = runningInputOffset();
        }
        return result;
    };

    // A break or key that came since the last advance.
    readInput();
    // A key can release the program and let it run on by the clock (notHeld), or a break can end
    // it (stopped).
    if (!isProgramHeld()) return finish(isRunning() ? HeldStep::Kind::notHeld : HeldStep::Kind::stopped);
    // The wait is skipped whole, and its waitEnd is recorded before `before` is taken, so it does
    // not count as the step's effect.
    if (waiting_) {
        boardNow_ = std::max(boardNow_, wakeAt_);
        endWait(boardNow_);
    }
    for (;;) {
        // The budget is checked before each step, so a budget of 0 returns budgetSpent after no
        // steps.
        if (result.steps >= budget) return finish(HeldStep::Kind::budgetSpent);
        const std::uint64_t before = trace_.end();
        ++result.steps;
        ownStep();
        if (!isRunning()) return finish(HeldStep::Kind::stopped);
        // A step that starts a wait also records waitStart, so the wait test must come before the
        // effect test.
        if (waiting_) return finish(HeldStep::Kind::wait);
        if (trace_.end() != before) return finish(HeldStep::Kind::effect);
    }
}

VirtualRun SimBoard::runFor(Clock::duration span, std::uint64_t budget, std::size_t keep) {
    VirtualRun run;
    const std::uint64_t reportsBefore = reports_;
    hold_ = true;
    anchored_ = false;
    bool started = false;
    Clock::time_point deadline{};
    const auto begin = [&](Clock::time_point at) {
        started = true;
        run.start = at;
        deadline = at + span;
        collect_ = &run.effects;
        collectLimit_ = keep;
        notCollected_ = 0;
    };
    // A program started later begins at clock_, the time of its first statement; until then
    // collect_ is unset, so effects of typed commands before it are not returned.
    if (isRunning()) begin(boardNow_); // a program already running goes on from here

    for (;;) {
        if (!started && isRunning()) begin(clock_);
        if (started && !isRunning()) {
            run.outcome = VirtualRun::Outcome::stopped;
            run.stop = lastStop_;
            break;
        }
        // The break, a key, or (while nothing runs) the next typed character.
        if (readInput()) continue;
        // running_ also covers typed commands, which run here before a program starts.
        if (!running_) {
            // Idle with nothing left to read.
            run.outcome = VirtualRun::Outcome::noProgram;
            break;
        }
        if (waiting_) {
            if (waitCutShort()) {
                endWait(boardNow_);
            } else if (started && wakeAt_ > deadline) {
                boardNow_ = std::max(boardNow_, deadline);
                run.outcome = VirtualRun::Outcome::stillRunning;
                break;
            } else {
                // Before the program starts, a typed command's wait is also jumped over whole,
                // whatever the deadline.
                boardNow_ = std::max(boardNow_, wakeAt_);
                endWait(boardNow_);
            }
        }
        if (started && clock_ >= deadline) {
            run.outcome = VirtualRun::Outcome::stillRunning;
            break;
        }
        if (run.steps >= budget) {
            // Steps taken by typed commands count against the budget too.
            run.outcome = started ? VirtualRun::Outcome::budgetSpent : VirtualRun::Outcome::noProgram;
            break;
        }
        ++run.steps;
        ownStep();
    }
    if (!started) {
        run.start = boardNow_;
        // A program whose text could not be read never starts, but reportStop() still left a
        // report to return.
        if (reports_ != reportsBefore) run.stop = lastStop_;
    }
    run.end =
        started && run.outcome != VirtualRun::Outcome::stopped ? std::min(boardNow_, deadline) : boardNow_;
    run.effectsNotKept = started ? notCollected_ : 0;
    collect_ = nullptr;
    return run;
}

std::optional<std::size_t> SimBoard::runningInputOffset() const {
    if (!running_ || direct_) return std::nullopt;
    return runningLineOffset();
}

// A typed command keeps the last program's stop report and the release flag; a stored program
// clears both.
void SimBoard::startRunning(bool direct) {
    if (!direct) {
        lastStop_.reset();
        released_ = false;
    }
    running_ = true;
    direct_ = direct;
    waiting_ = false;
}

void SimBoard::stopRunning(const StopReport& report) {
    if (running_ && !direct_) lastStop_ = report;
    // A program stopped in the middle of a wait: what comes next happens now, not at the wait's start.
    if (waiting_) {
        clock_ = std::max(clock_, boardNow_);
        record(Effect::Kind::waitEnd, 0, 0, clock_ - waitStart_);
    }
    running_ = false;
    direct_ = false;
    waiting_ = false;
}

void SimBoard::waitFor(Clock::duration duration) {
    // A zero or negative wait starts nothing and records no effect.
    if (duration <= Clock::duration::zero()) return;
    waiting_ = true;
    waitStart_ = clock_;
    wakeAt_ = clock_ + duration;
    record(Effect::Kind::waitStart, 0, 0, duration);
}

void SimBoard::endWait(Clock::time_point at) {
    // With wakeAt_ at 1.000 s, at 1.016 s gives clock_ 1.000 s, and at 1.4 s gives 1.4 s; a wait
    // cut short, where `at` comes before wakeAt_, ends at `at`.
    clock_ = at >= wakeAt_ && at - wakeAt_ < kCatchUp ? wakeAt_ : at;
    waiting_ = false;
    record(Effect::Kind::waitEnd, 0, 0, clock_ - waitStart_);
}

void SimBoard::record(Effect::Kind kind, int pin, int value, Clock::duration length) {
    Effect effect;
    effect.kind = kind;
    effect.pin = pin;
    effect.value = value;
    effect.length = length;
    effect.at = clock_;
    effect.typed = direct_;
    if (!direct_) effect.inputOffset = runningLineOffset();
    trace_.record(effect);
    if (collect_) {
        // Effects past the limit are counted rather than kept, so runFor() can report how many it
        // dropped.
        if (collect_->size() < collectLimit_) {
            collect_->push_back(effect);
        } else {
            ++notCollected_;
        }
    }
}

void SimBoard::setLed(bool on) {
    state_.led = on;
    record(Effect::Kind::led, 0, on ? 1 : 0, {});
}

void SimBoard::setOutputs(int outputs) {
    state_.outputs = outputs;
    record(Effect::Kind::outputs, 0, outputs, {});
}

void SimBoard::setPulse(int pin, int pulse) {
    state_.pwm[static_cast<std::size_t>(pin)] = pulse;
    record(Effect::Kind::pwm, pin, pulse, {});
}

void SimBoard::beep() {
    state_.beep();
    record(Effect::Kind::beep, 0, 0, {});
}

// Text with no newline extends the last line; each '\n' opens a new empty line, so "ab\n" leaves
// an empty unfinished line last. Empty text leaves the revision unchanged.
void SimBoard::print(const std::string& text) {
    if (text.empty()) return;
    if (console_.empty()) console_.emplace_back();
    for (const char c : text) {
        if (c == '\n') {
            console_.emplace_back();
        } else {
            console_.back() += c;
        }
    }
    while (console_.size() > kConsoleLines)
        console_.pop_front();
    ++consoleRevision_; // unsigned: goes round, see consoleRevision()
}

} // namespace sim
