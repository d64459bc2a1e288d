#include "link/Transfer.h"

#include "cards/DeviceManager.h"

#include <chrono>
#include <sys/prctl.h>
#include <thread>
#include <utility>

namespace {

// Sleeps on the steady clock; the boards need at least this much between characters.
void pause(int delayMs) {
    if (delayMs <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    std::this_thread::sleep_until(until);
}

// The kernel may stretch every sleep by the thread's timer slack (50 µs by default); over
// thousands of pauses that adds up, so the sending thread asks for exact wake-ups while it sends.
class ExactWakeups {
  public:
    ExactWakeups() : previous_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
    ~ExactWakeups() {
        if (previous_ > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
    }
    ExactWakeups(const ExactWakeups&) = delete;
    ExactWakeups& operator=(const ExactWakeups&) = delete;

  private:
    const int previous_;
};

} // namespace

Transfer::Transfer(BoardLink& link, const std::atomic<bool>& cancelRequested, EchoSink echo)
    : link_(link), cancelRequested_(cancelRequested), echo_(std::move(echo)) {}

void Transfer::sendProgram(ChunkSource& source, const ErrorCallback& onError,
                           const FinishCallback& onFinish) {
    if (!link_.openLink()) {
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
    if (!link_.openLink()) {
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
    const ExactWakeups wakeups;
    for (const char character : text) {
        if (echo && echo_) echo_(character);
        if (!link_.writeByte(static_cast<unsigned char>(character))) {
            error = KestrelAppsError::writeFailure();
            return false;
        }
        // Checked after the character in flight, so a cancel never cuts a write short.
        if (cancelRequested_.load(std::memory_order_relaxed)) {
            error = KestrelAppsError::cancellation();
            return false;
        }
        pause(delayMs);
    }
    return true;
}
