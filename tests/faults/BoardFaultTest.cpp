// Boards that go away mid-run, come back, or stop taking bytes: every run ends with its error
// within a bounded time, and the next run after the board is back goes through.
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "link/KestrelCardSerialManager.h"
#include "link/LinkTestSupport.h"
#include "link/Transfer.h"
#include "support/FakeCardField.h"
#include "support/PtyBoard.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using link_test::Outcome;
using link_test::QuickChunks;
using testing_support::FakeCardField;
using testing_support::PtyBoard;
using Clock = std::chrono::steady_clock;

namespace {

// The system's serial ports, as the test plugs boards in and out.
class PluggablePorts : public PortSource {
  public:
    void set(std::vector<PortInfo> ports) {
        const std::lock_guard lock(mutex_);
        ports_ = std::move(ports);
    }
    bool listPorts(std::vector<PortInfo>& out) override {
        const std::lock_guard lock(mutex_);
        out.insert(out.end(), ports_.begin(), ports_.end());
        return true;
    }

  private:
    std::mutex mutex_;
    std::vector<PortInfo> ports_;
};

// The board list as the selection panel leaves it after a search: the first entry chosen.
void searchAndChooseFirst(KestrelCardSerialManager& manager) {
    manager.searchPorts({});
    manager.setSelectedIndex(0);
    manager.applySelection({});
}

// One run (or stop) on a worker thread, as the editor starts it; the outcome and how long it took.
struct RunResult {
    Outcome outcome;
    Clock::duration took{};
};

RunResult runOnWorker(
    const std::function<void(const Transfer::ErrorCallback&, const Transfer::FinishCallback&)>& body) {
    RunResult run;
    std::mutex mutex;
    const Clock::time_point start = Clock::now();
    std::thread worker([&] {
        body(
            [&](const KestrelAppsError& error) {
                const std::lock_guard lock(mutex);
                ++run.outcome.errors;
                run.outcome.error = error;
            },
            [&] {
                const std::lock_guard lock(mutex);
                ++run.outcome.finishes;
            });
    });
    worker.join();
    run.took = Clock::now() - start;
    return run;
}

std::vector<FakeCardField::Row> ledRows(int count) {
    return std::vector<FakeCardField::Row>(static_cast<size_t>(count),
                                           FakeCardField::Row{PlacedCard{0, 0, ""}});
}

std::string joined(const std::vector<TextChunk>& chunks) {
    std::string text;
    for (const TextChunk& chunk : chunks)
        text += chunk.text;
    return text;
}

// Writes into the board's side of the pseudo-terminal until it takes no more, as a board that
// stopped reading long ago would have left it.
size_t fillUp(const PtyBoard& board) {
    const int fd = ::open(board.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    const std::string block(256, 'x');
    size_t total = 0;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < giveUp) {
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

class BoardFaults : public ::testing::Test {
  protected:
    void SetUp() override { DeviceManager::getInstance()->target = static_cast<int>(Target::jam); }
    void TearDown() override { DeviceManager::getInstance()->init(); }

    std::atomic<bool> cancel{false};
};

} // namespace

TEST_F(BoardFaults, ABoardUnpluggedMidRunFailsTheRunAndWorksAgainOncePluggedBackIn) {
    auto* ports = new PluggablePorts;
    auto manager =
        KestrelCardSerialManager::create(std::unique_ptr<PortSource>(ports), link_test::loopbackSettings());
    const FakeCardField field(ledRows(8));

    auto runProgram = [&](std::string* sent = nullptr) {
        ProgramGenerator generator(field);
        QuickChunks chunks(generator, 25);
        Transfer transfer(*manager, cancel, {});
        const RunResult run = runOnWorker([&](const auto& onError, const auto& onFinish) {
            transfer.sendProgram(chunks, onError, onFinish);
        });
        if (sent) *sent = joined(chunks.given());
        return run.outcome;
    };

    auto first = std::make_unique<PtyBoard>();
    ports->set({{first->slavePath(), "Kestrel Board"}});
    searchAndChooseFirst(*manager);
    {
        std::thread unplugger([&] {
            if (first->waitForBytes(20, std::chrono::seconds(10))) first->unplug();
        });
        const Outcome outcome = runProgram();
        unplugger.join();
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(outcome.finishes, 0);
        EXPECT_EQ(outcome.error, KestrelAppsError::writeFailure());
    }

    // Play again while it is still out: the port no longer opens.
    {
        const Outcome outcome = runProgram();
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(outcome.error, KestrelAppsError::openFailure());
    }

    // Plugged in again, it shows up as a new device; after a search the same choice runs it.
    first.reset();
    PtyBoard second;
    ports->set({{second.slavePath(), "Kestrel Board"}});
    searchAndChooseFirst(*manager);
    std::string sent;
    const Outcome outcome = runProgram(&sent);
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(outcome.finishes, 1);
    ASSERT_TRUE(second.waitForBytes(sent.size(), std::chrono::seconds(5)));
    EXPECT_EQ(second.text(), sent);
}

TEST_F(BoardFaults, APortThatTakesNoBytesEndsTheRunWithTheWriteFailureInBoundedTime) {
    const auto wait = LinkSettings{}.serialWriteTimeout; // the product's wait, not a test's
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "run");
        PtyBoard board;
        board.stopReading();
        ASSERT_GT(fillUp(board), 0u);
        LinkSettings settings = link_test::loopbackSettings();
        settings.serialWriteTimeout = wait;
        auto manager = link_test::managerWith({{board.slavePath(), "Kestrel Board"}}, 0, settings);

        const FakeCardField field(ledRows(3));
        ProgramGenerator generator(field);
        Transfer transfer(*manager, cancel, {});
        const RunResult run = runOnWorker([&](const auto& onError, const auto& onFinish) {
            if (stop)
                transfer.sendStopSequence(onError, onFinish);
            else
                transfer.sendProgram(generator, onError, onFinish);
        });
        EXPECT_EQ(run.outcome.errors, 1);
        EXPECT_EQ(run.outcome.finishes, 0);
        EXPECT_EQ(run.outcome.error, KestrelAppsError::writeFailure());
        EXPECT_GE(run.took, wait);
        EXPECT_LT(run.took, wait + std::chrono::seconds(3));
        EXPECT_EQ(field.rowsRead(), 0); // the walk ended at the first character
    }
}
