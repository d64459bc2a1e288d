#include "link/SerialLink.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

bool applyFraming(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, B115200) != 0 || cfsetospeed(&settings, B115200) != 0) return false;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) return false;

    // tcsetattr succeeds when any part of the change took; read back what the device accepted.
    termios applied{};
    if (tcgetattr(fd, &applied) != 0) return false;
    return cfgetospeed(&applied) == B115200 && cfgetispeed(&applied) == B115200 &&
           (applied.c_cflag & CSIZE) == CS8 && (applied.c_cflag & (PARENB | CSTOPB | CRTSCTS)) == 0 &&
           (applied.c_iflag & (IXON | IXOFF)) == 0;
}

} // namespace

bool SerialLink::open(const std::string& path) {
    close();
    cancelled_.clear();
    // Non-blocking so that neither the open nor a full device can stall the caller.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // TIOCEXCL keeps other programs out (root excepted); the lock also refuses a second open by
    // root or by this process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    // A port left at another speed or framing would garble every character: refuse it.
    if (!applyFraming(fd)) {
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

bool SerialLink::writeByte(unsigned char byte) {
    if (handle_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + writeTimeout_;
    for (;;) {
        const ssize_t written = ::write(descriptor(handle_), &byte, 1);
        if (written == 1) return true;
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false; // EIO, ENXIO, ...

        // The device takes no more bytes for now: wait for room, but not forever, and not past a
        // cancel.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const auto wait = cancelled_.waitForRoom(descriptor(handle_), POLLERR | POLLHUP | POLLNVAL, left);
        if (wait == WakeSignal::RoomWait::interrupted) continue;
        if (wait == WakeSignal::RoomWait::stop) return false;
    }
}

void SerialLink::close() {
    if (handle_ < 0) return;
    // The exclusive mark belongs to the device, not to this descriptor: lift it for the next open.
    ioctl(descriptor(handle_), TIOCNXCL);
    ::close(descriptor(handle_));
    handle_ = -1;
}
