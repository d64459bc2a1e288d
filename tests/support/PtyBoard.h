#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A board at the far end of a pseudo-terminal. The slave's path is offered as a serial port; a
// reader thread drains the master and stamps each byte with the steady clock on arrival.
class PtyBoard {
  public:
    struct Byte {
        unsigned char value;
        std::chrono::steady_clock::time_point at;
    };

    PtyBoard();
    ~PtyBoard();
    PtyBoard(const PtyBoard&) = delete;
    PtyBoard& operator=(const PtyBoard&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    std::vector<Byte> received() const;
    std::string text() const;
    size_t count() const;
    // True once at least `count` bytes arrived; false after the timeout.
    bool waitForBytes(size_t count, std::chrono::milliseconds timeout) const;

    // Stops reading without closing: the pseudo-terminal fills up like a board that stalls.
    void stopReading();
    // Stops reading and fills the pseudo-terminal until it takes no more, as a board that stopped
    // reading long ago leaves it: the next write waits. The bytes written.
    size_t stall();
    // The board goes away: the master is closed, so writes to the slave fail.
    void unplug();

    // The descriptor of the master, for reading the slave's settings.
    int masterFd() const { return master_; }

  private:
    void readLoop();

    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the slave side open so the master never sees a hangup
    std::string slavePath_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Byte> bytes_;
    bool stop_ = false;
    std::thread reader_;
};

} // namespace testing_support
