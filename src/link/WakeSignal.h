#pragma once

#include <chrono>
#include <cstdint>

// Wakes a thread that waits on a port: raised from any thread, it stays raised until the waiting
// side clears it. What the waiter watches is the platform's own: on POSIX the read end of a pipe,
// readable once raised (poll it for POLLIN); on Windows a manual-reset event.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise();
    void clear();
    bool isRaised() const;
    // The descriptor or handle to wait on; -1 when the system gave none (nothing then wakes).
    std::intptr_t handle() const { return read_; }

#ifndef _WIN32
    enum class RoomWait { room, interrupted, stop };
    // Waits until descriptor `fd` takes bytes again. `stop`: this signal was raised, the time ran
    // out or `fd` reported one of `failures` (poll events); `interrupted`: a signal cut the wait.
    RoomWait waitForRoom(int fd, short failures, std::chrono::milliseconds timeout) const;
#endif

  private:
    std::intptr_t read_ = -1;
    std::intptr_t write_ = -1;
};
