/*
 * Implements the pseudo-terminal board with POSIX calls: the constructor opens and unlocks a
 * master, opens the slave once to keep it alive, and starts the reader thread. That thread polls
 * the master, appends each read's bytes with one arrival time under the mutex and wakes waiters.
 * stopReading sets the stop flag and joins the thread, and stall, unplug and the destructor all
 * call it before touching descriptors.
 */
#include "support/PtyBoard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

PtyBoard::PtyBoard() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw std::runtime_error("posix_openpt failed");
    char name[128] = {};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw std::runtime_error("pseudo-terminal setup failed");
    }
    slavePath_ = name;
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveKeeper_ < 0) {
        ::close(master_);
        throw std::runtime_error("cannot open the slave side");
    }
    // The thread starts last, so each earlier failure throws while no joinable thread exists,
    // which would otherwise end the program when the member is destroyed.
    reader_ = std::thread([this] { readLoop(); });
}

PtyBoard::~PtyBoard() {
    stopReading();
    if (master_ >= 0) ::close(master_);
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
}

void PtyBoard::readLoop() {
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd waiter{master_, POLLIN, 0};
        // The 10 ms timeout bounds how long stopReading waits for the loop to see the flag.
        const int ready = ::poll(&waiter, 1, 10);
        if (ready <= 0) continue;
        unsigned char buffer[256];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        // All bytes of one read share this time, taken just after the read returns.
        const auto at = std::chrono::steady_clock::now();
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // Nothing more will come; avoid spinning on a hangup.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < got; ++i)
                bytes_.push_back({buffer[i], at});
        }
        arrived_.notify_all();
    }
}

std::vector<PtyBoard::Byte> PtyBoard::received() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::string PtyBoard::text() const {
    const std::lock_guard lock(mutex_);
    std::string result;
    for (const Byte& byte : bytes_)
        result.push_back(static_cast<char>(byte.value));
    return result;
}

size_t PtyBoard::count() const {
    const std::lock_guard lock(mutex_);
    return bytes_.size();
}

bool PtyBoard::waitForBytes(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before waiting, so a count already reached returns true at once.
    return arrived_.wait_for(lock, timeout, [&] { return bytes_.size() >= count; });
}

void PtyBoard::stopReading() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (reader_.joinable()) reader_.join();
}

size_t PtyBoard::stall() {
    stopReading();
    const int fd = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    termios raw{};
    // Raw mode turns off echo and line processing, so the filler bytes pass through unchanged.
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    const std::string block(256, 'x');
    size_t total = 0;
    // Ten seconds caps the fill in case room keeps coming back.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n > 0) {
            total += static_cast<size_t>(n);
            continue;
        }
        // The kernel moves bytes on to the other side's buffer in the background and so makes
        // room again for a while: full is when no room has come for a good moment.
        pollfd waiter{fd, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && ::poll(&waiter, 1, 300) > 0) continue;
        break;
    }
    ::close(fd);
    return total;
}

void PtyBoard::unplug() {
    stopReading();
    if (master_ >= 0) ::close(master_);
    // Marked closed so the destructor does not close it a second time.
    master_ = -1;
}

} // namespace testing_support
