#include "link/Transfer.h"

#include "cards/DeviceManager.h"
#include "link/ExactWakeups.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

// Sleeps on the steady clock; the boards need at least this much between characters.
void pause(int delayMs) {
    if (delayMs <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    std::this_thread::sleep_until(until);
}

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
