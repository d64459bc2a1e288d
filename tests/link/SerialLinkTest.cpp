#include "LinkTestSupport.h"
#include "support/PtyBoard.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using link_test::managerWith;
using testing_support::PtyBoard;

namespace {

std::vector<PortInfo> boardPort(const PtyBoard& board) {
    return {{board.slavePath(), "Kestrel Board"}};
}

} // namespace

TEST(SerialLink, OpensTheBoardRawAt115200With8N1) {
    PtyBoard board;
    auto manager = managerWith(boardPort(board));
    ASSERT_TRUE(manager->openLink());

    // The master reports the settings of its slave.
    termios applied{};
    ASSERT_EQ(tcgetattr(board.masterFd(), &applied), 0);
    EXPECT_EQ(cfgetospeed(&applied), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetispeed(&applied), static_cast<speed_t>(B115200));
    EXPECT_EQ(applied.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(applied.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(applied.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(applied.c_oflag & OPOST, 0u);
    EXPECT_EQ(applied.c_lflag & (ICANON | ECHO | ISIG), 0u);

    // Raw: line feeds and control characters pass unchanged.
    const std::string bytes = "A\n\r\x1b\x04z";
    for (const char c : bytes)
        ASSERT_TRUE(manager->writeByte(static_cast<unsigned char>(c)));
    ASSERT_TRUE(board.waitForBytes(bytes.size(), std::chrono::seconds(5)));
    EXPECT_EQ(board.text(), bytes);
}

TEST(SerialLink, APortHeldElsewhereDoesNotOpenUntilItIsFree) {
    PtyBoard board;
    auto manager = managerWith(boardPort(board));

    // Another program that locked the device.
    const int other = ::open(board.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(manager->openLink());
    ::close(other);
    EXPECT_TRUE(manager->openLink());

    // A second manager of ours, while the first holds the port.
    auto second = managerWith(boardPort(board));
    EXPECT_FALSE(second->openLink());
    EXPECT_FALSE(second->writeByte('x'));
    manager->closeLink();
    EXPECT_TRUE(second->openLink());
}

TEST(SerialLink, DevicesThatAreGoneOrNoTerminalDoNotOpen) {
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "plain-file") << "not a terminal";
    PtyBoard unplugged;
    const std::string goneBoard = unplugged.slavePath();
    unplugged.unplug();

    struct Case {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"board unplugged after the search", goneBoard},
        {"no such device", (dir.path() / "ttyUSB9").string()},
        {"a file that takes no serial settings", (dir.path() / "plain-file").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = managerWith({{c.path, "Kestrel Board"}});
        EXPECT_FALSE(manager->openLink());
        EXPECT_FALSE(manager->writeByte('x'));
    }
}

namespace {

// The kernel's own termios layout, which the termios lock ioctls take.
struct KernelTermios {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
};

} // namespace

// A port stuck at another speed: the system accepts the request without applying it, so only
// reading the settings back shows that the board would receive garbage.
TEST(SerialLink, APortThatKeepsAnotherSpeedDoesNotOpen) {
    PtyBoard board;
    termios slow{};
    ASSERT_EQ(tcgetattr(board.masterFd(), &slow), 0);
    cfsetispeed(&slow, B9600);
    cfsetospeed(&slow, B9600);
    ASSERT_EQ(tcsetattr(board.masterFd(), TCSANOW, &slow), 0);
    KernelTermios locked{};
    locked.c_cflag = CBAUD | CBAUDEX;
    if (ioctl(board.masterFd(), TIOCSLCKTRMIOS, &locked) != 0) GTEST_SKIP() << "locking the speed needs root";

    auto manager = managerWith(boardPort(board));
    EXPECT_FALSE(manager->openLink());
    EXPECT_FALSE(manager->writeByte('x'));

    // Unlocked, the same port opens, and the next open is not refused by a leftover exclusive mark.
    locked.c_cflag = 0;
    ASSERT_EQ(ioctl(board.masterFd(), TIOCSLCKTRMIOS, &locked), 0);
    EXPECT_TRUE(manager->openLink());
}

TEST(SerialLink, AWriteFailsOnceTheBoardIsGone) {
    PtyBoard board;
    auto manager = managerWith(boardPort(board));
    ASSERT_TRUE(manager->openLink());
    ASSERT_TRUE(manager->writeByte('a'));
    board.unplug();
    EXPECT_FALSE(manager->writeByte('b'));
}

TEST(SerialLink, AWriteToABoardThatTakesNothingGivesUpAfterItsWait) {
    PtyBoard board;
    board.stopReading();
    LinkSettings settings = link_test::loopbackSettings();
    settings.serialWriteTimeout = std::chrono::milliseconds(150);
    auto manager = managerWith(boardPort(board), 0, settings);
    ASSERT_TRUE(manager->openLink());

    // Fill the pseudo-terminal until it takes no more; the last write must come back false.
    constexpr int kLimit = 1 << 20;
    int written = 0;
    auto failedAfter = std::chrono::steady_clock::duration::zero();
    while (written < kLimit) {
        const auto start = std::chrono::steady_clock::now();
        if (!manager->writeByte('x')) {
            failedAfter = std::chrono::steady_clock::now() - start;
            break;
        }
        ++written;
    }
    EXPECT_LT(written, kLimit);
    EXPECT_GT(written, 0);
    EXPECT_GE(failedAfter, settings.serialWriteTimeout);
}

// A cancel wakes a write that waits for the board, and any later one, until the link is opened
// again; then writes wait as before.
TEST(SerialLink, ACancelWakesWaitingWritesUntilTheNextOpen) {
    PtyBoard board;
    ASSERT_GT(board.stall(), 0u);
    LinkSettings settings = link_test::loopbackSettings();
    settings.serialWriteTimeout = std::chrono::milliseconds(600);
    auto manager = managerWith(boardPort(board), 0, settings);
    ASSERT_TRUE(manager->openLink());
    link_test::expectACancelWakesWaitingWritesUntilTheNextOpen(*manager, settings.serialWriteTimeout,
                                                               std::chrono::milliseconds(400));
}
