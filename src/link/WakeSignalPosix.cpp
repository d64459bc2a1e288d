/*
 * Wakes a waiting thread through a non-blocking pipe: raise writes one byte, clear drains every
 * byte, and isRaised polls the read end without waiting. Because raise never reads, the signal
 * stays raised for every waiter until clear runs. waitForRoom polls the watched descriptor and the
 * read end together, so a raise from another thread ends a wait for write room at once.
 */
#include "link/WakeSignal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

WakeSignal::WakeSignal() {
    int ends[2];
    // Both ends are non-blocking, so raise on a full pipe and the drain in clear return at once
    // instead of blocking. If the pipe cannot be made, both ends stay -1 and every method does
    // nothing.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_ = ends[0];
    write_ = ends[1];
}

WakeSignal::~WakeSignal() {
    if (read_ >= 0) ::close(static_cast<int>(read_));
    if (write_ >= 0) ::close(static_cast<int>(write_));
}

void WakeSignal::raise() {
    if (write_ < 0) return;
    const char byte = 1;
    // A full pipe is raised already.
    while (::write(static_cast<int>(write_), &byte, 1) < 0 && errno == EINTR) {
    }
}

void WakeSignal::clear() {
    if (read_ < 0) return;
    char drain[64];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(read_), drain, sizeof drain);
        // Reads until the pipe is empty (EAGAIN) or reports end of file; a read cut by a signal is
        // tried again.
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        return;
    }
}

bool WakeSignal::isRaised() const {
    if (read_ < 0) return false;
    pollfd waiter{static_cast<int>(read_), POLLIN, 0};
    return ::poll(&waiter, 1, 0) > 0;
}

WakeSignal::RoomWait WakeSignal::waitForRoom(int fd, short failures, std::chrono::milliseconds timeout) const {
    pollfd waiters[2] = {{fd, POLLOUT, 0}, {static_cast<int>(read_), POLLIN, 0}};
    const int ready = ::poll(waiters, 2, static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR) return RoomWait::interrupted;
    // A poll that times out returns 0 and so gives stop. When there is no pipe, read_ is -1, which
    // poll ignores, so only `fd` and the timeout count.
    if (ready <= 0 || waiters[1].revents != 0 || (waiters[0].revents & failures) != 0) return RoomWait::stop;
    return RoomWait::room;
}
