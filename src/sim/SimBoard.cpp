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

void countUp(std::size_t& count) {
    if (count < std::numeric_limits<std::size_t>::max()) ++count;
}
} // namespace

std::unique_ptr<SimBoard> SimBoard::create(Target target) {
    if (target == Target::latte) return std::make_unique<LatteBoard>();
    return std::make_unique<JamBoard>();
}

SimBoard::~SimBoard() = default;

void SimBoard::receive(char c) {
    const std::size_t offset = received_;
    countUp(received_);
    if (queuedCount() >= kReceiveBufferSize) {
        countUp(dropped_);
        return;
    }
    input_.push({c, offset});
}

void SimBoard::dropUnread() {
    input_.clear();
    held_.clear();
}

std::optional<SimBoard::Input> SimBoard::nextTyped() {
    ReceiveBuffer& from = held_.empty() ? input_ : held_;
    if (from.empty()) return std::nullopt;
    const Input in = from.front();
    from.pop();
    return in;
}

void SimBoard::advance(Clock::time_point now) {
    lastAdvance_ = now;
    if (!waiting_) clock_ = now;
    int steps = kStepsPerAdvance;
    for (;;) {
        if (readInput()) continue;
        if (!running_) break;
        if (waiting_) {
            if (now >= wakeAt_) {
                clock_ = now - wakeAt_ < kCatchUp ? wakeAt_ : now;
            } else if (waitCutShort()) {
                clock_ = now;
            } else {
                break;
            }
            waiting_ = false;
        }
        if (steps == 0) break; // still running: the next advance goes on
        --steps;
        step();
    }
}

std::optional<Clock::time_point> SimBoard::nextWork() const {
    if (waiting_) return waitCutShort() ? clock_ : wakeAt_;
    if (running_ || queuedCount() != 0) return clock_;
    return std::nullopt;
}

std::optional<std::size_t> SimBoard::runningInputOffset() const {
    if (!running_ || direct_) return std::nullopt;
    return runningLineOffset();
}

void SimBoard::startRunning(bool direct) {
    if (!direct) lastStop_.reset();
    running_ = true;
    direct_ = direct;
    waiting_ = false;
}

void SimBoard::stopRunning(const StopReport& report) {
    if (running_ && !direct_) lastStop_ = report;
    // A program stopped in the middle of a wait: what comes next happens now, not at the wait's start.
    if (waiting_) clock_ = std::max(clock_, lastAdvance_);
    running_ = false;
    direct_ = false;
    waiting_ = false;
}

void SimBoard::waitFor(Clock::duration duration) {
    if (duration <= Clock::duration::zero()) return;
    waiting_ = true;
    wakeAt_ = clock_ + duration;
}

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
