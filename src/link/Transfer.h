#pragma once

#include "cards/ProgramGenerator.h"
#include "link/BoardLink.h"
#include "link/KestrelAppsError.h"

#include <atomic>
#include <functional>
#include <string>

// Types a program, or the stop sequence, into a board: one character at a time, with the pause
// the board needs after each. Runs on a worker thread; every call ends with exactly one of
// onError or onFinish, called once, as its last action.
class Transfer {
  public:
    using EchoSink = std::function<void(char)>;
    using ErrorCallback = std::function<void(const KestrelAppsError&)>;
    using FinishCallback = std::function<void()>;

    // The link, the flag and the sink must outlive the transfer. The sink gets each echoed
    // character before it is written; it may be empty.
    Transfer(BoardLink& link, const std::atomic<bool>& cancelRequested, EchoSink echo);

    // Opens the link and sends every chunk of the source, asking for the next chunk only after
    // the previous one was sent.
    void sendProgram(ChunkSource& source, const ErrorCallback& onError, const FinishCallback& onFinish);
    // Opens the link and sends the current target's break and stop codes, without echo.
    void sendStopSequence(const ErrorCallback& onError, const FinishCallback& onFinish);
    // Sends text with delayMs after each character. On a failed write or a cancellation fills
    // error and returns false. A cancel ends a pause early and wakes a write that waits for the
    // board (through the link's cancelWrites, which the canceller calls): neither is a failure.
    bool sendText(int delayMs, bool echo, KestrelAppsError& error, const std::string& text);

  private:
    bool openLink();

    BoardLink& link_;
    const std::atomic<bool>& cancelRequested_;
    EchoSink echo_;
};
