#include "link/Transfer.h"

#include "cards/DeviceManager.h"
#include "link/ExactWakeups.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace {

// How long a cancel may wait for a pause to notice it: the longest pauses last two seconds.
constexpr std::chrono::milliseconds kCancelLatency{20};

// Sleeps on the steady clock; the boards need at least this much between characters. Long pauses
// are slept in slices, so that a cancel ends them soon. The slices end at fixed points from the
// start, so that a system that wakes a little early (Windows rounds sleeps down to milliseconds)
// does not add that up; and the pause never ends before its time.
void pause(int delayMs, const std::atomic<bool>& cancelled) {
    if (delayMs <= 0) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + std::chrono::milliseconds(delayMs);
    for (Clock::time_point next = start + kCancelLatency; next < until; next += kCancelLatency) {
        if (cancelled.load(std::memory_order_relaxed)) return;
        std::this_thread::sleep_until(next);
    }
    while (Clock::now() < until && !cancelled.load(std::memory_order_relaxed))
        std::this_thread::sleep_until(until);
}

} // namespace

Transfer::Transfer(BoardLink& link, const std::atomic<bool>& cancelRequested, EchoSink echo)
    : link_(link), cancelRequested_(cancelRequested), echo_(std::move(echo)) {}

bool Transfer::openLink() {
    if (!link_.openLink()) return false;
    // Opening forgets earlier cancels; one of this transfer's, made before the link was open,
    // must still wake its first write.
    if (cancelRequested_.load(std::memory_order_relaxed)) link_.cancelWrites();
    return true;
}

void Transfer::sendProgram(ChunkSource& source, const ErrorCallback& onError,
                           const FinishCallback& onFinish) {
    if (!openLink()) {
        onError(KestrelAppsError::openFailure());
        return;
    }
    source.reset();
    while (const std::optional<TextChunk> chunk = source.next()) {
        KestrelAppsError error;
        if (!sendText(chunk->delayMs, chunk->echo, error, chunk->text)) {
            onError(error);
            return;
        }
    }
    onFinish();
}

void Transfer::sendStopSequence(const ErrorCallback& onError, const FinishCallback& onFinish) {
    if (!openLink()) {
        onError(KestrelAppsError::openFailure());
        return;
    }
    const DeviceManager* device = DeviceManager::getInstance();
    const CardCode breakCode = device->getBreakCode();
    const CardCode stopCode = device->getStopCode();
    KestrelAppsError error;
    if (!sendText(breakCode.delayMs, false, error, breakCode.text) ||
        !sendText(device->getDefaultDelay(), false, error, stopCode.text)) {
        onError(error);
        return;
    }
    onFinish();
}

bool Transfer::sendText(int delayMs, bool echo, KestrelAppsError& error, const std::string& text) {
    if (text.empty()) return true;
    const bool paced = link_.needsPauses();
    std::optional<ExactWakeups> wakeups;
    if (paced) wakeups.emplace();
    const auto cancelled = [this] { return cancelRequested_.load(std::memory_order_relaxed); };
    for (const char character : text) {
        if (echo && echo_) echo_(character);
        if (!link_.writeByte(static_cast<unsigned char>(character))) {
            // A cancel wakes a write that waits for the board; that is no failure of the board.
            error = cancelled() ? KestrelAppsError::cancellation() : KestrelAppsError::writeFailure();
            return false;
        }
        // Checked after the character in flight, so a cancel never cuts a write short.
        if (cancelled()) {
            error = KestrelAppsError::cancellation();
            return false;
        }
        if (paced) pause(delayMs, cancelRequested_);
    }
    return true;
}
