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
    Clock::time_point started{};
    Clock::duration took{};
};

RunResult runOnWorker(
    const std::function<void(const Transfer::ErrorCallback&, const Transfer::FinishCallback&)>& body) {
    RunResult run;
    std::mutex mutex;
    const Clock::time_point start = Clock::now();
    run.started = start;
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

class BoardFaults : public ::testing::Test {
  protected:
    void SetUp() override { DeviceManager::getInstance()->target = static_cast<int>(Target::jam); }
    void TearDown() override { DeviceManager::getInstance()->init(); }

    // A run of three rows (or the stop sequence) with the product's write wait to a board that
    // stopped reading long ago. Once the link's manager exists, `before` runs before the worker
    // starts, `meanwhile` on a thread of its own while the worker sends.
    using Step = std::function<void(KestrelCardSerialManager&)>;
    struct StalledRun {
        RunResult run;
        int rowsRead = 0;
    };
    StalledRun runToStalledBoard(bool stop, const Step& before = {}, const Step& meanwhile = {}) {
        PtyBoard board;
        EXPECT_GT(board.stall(), 0u);
        LinkSettings settings = link_test::loopbackSettings();
        settings.serialWriteTimeout = kProductWait;
        auto manager = link_test::managerWith({{board.slavePath(), "Kestrel Board"}}, 0, settings);
        const FakeCardField field(ledRows(3));
        ProgramGenerator generator(field);
        Transfer transfer(*manager, cancel, {});
        if (before) before(*manager);
        std::thread helper([&] {
            if (meanwhile) meanwhile(*manager);
        });
        StalledRun result;
        result.run = runOnWorker([&](const auto& onError, const auto& onFinish) {
            if (stop)
                transfer.sendStopSequence(onError, onFinish);
            else
                transfer.sendProgram(generator, onError, onFinish);
        });
        helper.join();
        result.rowsRead = field.rowsRead();
        return result;
    }

    static inline const auto kProductWait = LinkSettings{}.serialWriteTimeout;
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
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop" : "run");
        const StalledRun stalled = runToStalledBoard(stop);
        EXPECT_EQ(stalled.run.outcome.errors, 1);
        EXPECT_EQ(stalled.run.outcome.finishes, 0);
        EXPECT_EQ(stalled.run.outcome.error, KestrelAppsError::writeFailure());
        EXPECT_GE(stalled.run.took, kProductWait);
        EXPECT_LT(stalled.run.took, kProductWait + std::chrono::seconds(3));
        EXPECT_EQ(stalled.rowsRead, 0); // the walk ended at the first character
    }
}

// A Stop while the board had stopped reading took effect only when the write's 3 s wait ran out,
// and then reported "Connection failed." A cancel wakes the waiting write at once, and a
// cancelled transfer ends without an error message.
TEST_F(BoardFaults, ACancelWakesAWriteWaitingForAStalledBoard) {
    enum class When { midRun, midStop, beforeTheLinkOpens };
    for (const When when : {When::midRun, When::midStop, When::beforeTheLinkOpens}) {
        SCOPED_TRACE(static_cast<int>(when));
        cancel = false;
        // The first character (the break code's ESC) waits for the board at once; the cancel comes
        // while it does (on a slow machine perhaps before, which must not matter), or before the
        // worker opens the link, which forgets earlier cancels.
        std::atomic<Clock::rep> cancelledAt{0};
        const Step cancelNow = [&](KestrelCardSerialManager& manager) {
            cancelledAt = Clock::now().time_since_epoch().count();
            cancel = true;
            manager.cancelWrites();
        };
        const StalledRun stalled =
            when == When::beforeTheLinkOpens
                ? runToStalledBoard(false, cancelNow)
                : runToStalledBoard(when == When::midStop, {}, [&](KestrelCardSerialManager& manager) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(300));
                      cancelNow(manager);
                  });
        const Clock::time_point ended = stalled.run.started + stalled.run.took;
        EXPECT_EQ(stalled.run.outcome.errors, 1);
        EXPECT_EQ(stalled.run.outcome.finishes, 0);
        EXPECT_EQ(stalled.run.outcome.error, KestrelAppsError::cancellation());
        EXPECT_FALSE(stalled.run.outcome.error.showMessage);
        EXPECT_LT(ended - Clock::time_point(Clock::duration(cancelledAt.load())), kProductWait / 3);
    }
}
