/*
 * Tests a Transfer that types generated programs into a board over a link from a worker thread and
 * reports through error and finish callbacks. Each test builds a pseudo-terminal board or a
 * scripted link, wraps a ProgramGenerator over a fake card field in QuickChunks with shortened
 * pauses, and runs sendProgram or sendStopSequence inside a Worker. The Worker's finish() runs
 * scheduler tasks on the test thread until the body ends. Checks cover the exact bytes received,
 * their timing from the start, echo, cancellation within a line, write failures after unplugging,
 * open failures and localized error texts.
 */
#include "link/Transfer.h"

#include "LinkTestSupport.h"
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "locale/LanguageManager.h"
#include "support/FakeCardField.h"
#include "support/FakePlatform.h"
#include "support/PtyBoard.h"
#include "support/UdpReceiver.h"

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using link_test::CountingLink;
using link_test::managerWith;
using link_test::Outcome;
using link_test::QuickChunks;
using link_test::RecordedMessages;
using testing_support::FakeCardField;
using testing_support::PtyBoard;
using Clock = std::chrono::steady_clock;

namespace {

// Runs a transfer routine on its own thread, as the editor does, and records its callbacks. The
// test's thread stands for the main thread: while it waits it runs what the worker posts to it
// (message boxes).
class Worker {
  public:
    using Body = std::function<void(const Transfer::ErrorCallback&, const Transfer::FinishCallback&)>;
    // The thread starts inside the initializer, so it relies on thread_ being declared after
    // mutex_, changed_, ended_ and outcome_: members are built in declaration order, and those
    // four already exist when the body first touches them.
    explicit Worker(Body body)
        : thread_([this, body = std::move(body)] {
              // The error callback counts every call and keeps only the latest error, so a test
              // expecting errors == 1 also proves that no second report overwrote it.
              body(
                  [this](const KestrelAppsError& error) {
                      const std::lock_guard lock(mutex_);
                      ++outcome_.errors;
                      outcome_.error = error;
                  },
                  [this] {
                      const std::lock_guard lock(mutex_);
                      ++outcome_.finishes;
                  });
              {
                  // ended_ is set under the lock and notified afterwards, so finish() either sees
                  // it on its next check or is woken from its wait.
                  const std::lock_guard lock(mutex_);
                  ended_ = true;
              }
              changed_.notify_all();
          }) {}
    // Joins through finish() if a test never called it, because destroying a joinable std::thread
    // terminates the program.
    ~Worker() {
        if (thread_.joinable()) finish();
    }
    // Drops the lock while running posted tasks so that worker callbacks can record outcomes
    // meanwhile, then sleeps at most 1 ms before checking again.
    Outcome finish() {
        std::unique_lock lock(mutex_);
        while (!ended_) {
            lock.unlock();
            engine::Director::getInstance()->getScheduler()->runFunctionsToBePerformed();
            lock.lock();
            // The bounded wait makes the loop check the scheduler again even when the worker posts
            // a task without notifying.
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
        lock.unlock();
        thread_.join();
        lock.lock();
        // outcome_ is returned only after the join, so no callback can change it afterwards.
        return outcome_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    Outcome outcome_;
    std::thread thread_;
};

// Collects echoed characters from the worker.
class Console {
  public:
    // The returned sink captures this, so the Console must outlive any Transfer given the sink;
    // the mutex is there because the worker appends while the test thread reads.
    Transfer::EchoSink sink() {
        return [this](char c) {
            const std::lock_guard lock(mutex_);
            text_.push_back(c);
        };
    }
    std::string text() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
};

using Row = FakeCardField::Row;
// Builds a row holding one card with an empty string; Row{std::nullopt} is the empty row.
Row card(int tab, int index) {
    return Row{PlacedCard{tab, index, ""}};
}

// With echoedOnly set, keeps only chunks flagged for echo, which gives the text the console should
// hold.
std::string joined(const std::vector<TextChunk>& chunks, bool echoedOnly = false) {
    std::string text;
    for (const TextChunk& chunk : chunks)
        if (!echoedOnly || chunk.echo) text += chunk.text;
    return text;
}

// Every byte arrives no earlier than the pauses of the bytes before it allow, counted from the
// start of the transfer.
void expectPausesKept(const std::vector<PtyBoard::Byte>& bytes, const std::vector<int>& pauseAfter,
                      Clock::time_point start) {
    ASSERT_LE(bytes.size(), pauseAfter.size());
    auto earliest = std::chrono::milliseconds(0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_GE(bytes[i].at - start, earliest) << "byte " << i;
        earliest += std::chrono::milliseconds(std::max(0, pauseAfter[i]));
    }
}

// A chunk's pause applies after each of its characters, so {"ab", 50}, {"c", 5} gives {50, 50, 5}.
std::vector<int> pausesOf(const std::vector<TextChunk>& chunks) {
    std::vector<int> pauses;
    for (const TextChunk& chunk : chunks)
        pauses.insert(pauses.end(), chunk.text.size(), chunk.delayMs);
    return pauses;
}

class TransferTest : public ::testing::Test {
  protected:
    // Every test starts on the jam target unless it picks another.
    void SetUp() override { useTarget(Target::jam); }
    // Reinitializing DeviceManager keeps a target chosen by useTarget from carrying into the next
    // test.
    void TearDown() override { DeviceManager::getInstance()->init(); }
    void useTarget(Target target) { DeviceManager::getInstance()->target = static_cast<int>(target); }

    // Shared with each Transfer by reference; the test thread sets it while the worker reads it,
    // hence atomic.
    std::atomic<bool> cancel{false};
    Console console;
};

// These differ only in their last flag.
const KestrelAppsError kOpenFailure{"Failed", "Please connect again.", true, true, false};
const KestrelAppsError kWriteFailure{"Failed", "Connection failed.", true, true, true};

} // namespace

// Each case swaps the platform locale and reloads the language. The final reload runs after the
// fake platform is gone, so later tests don't keep the last case's language. A cancellation equals
// a default-built error in every language.
TEST(KestrelAppsErrorTest, TextsFollowTheLanguage) {
    struct Case {
        const char* locale;
        KestrelAppsError open;
        KestrelAppsError write;
    };
    const std::vector<Case> cases = {
        {"en_US", kOpenFailure, kWriteFailure},
        {"ja_JP",
         {"しっぱい", "せつぞくしなおしてください。", true, true, false},
         {"しっぱい", "せつぞくにしっぱいしました。", true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        testing_support::FakePlatform platform({c.locale});
        LanguageManager::getInstance()->reload();
        EXPECT_EQ(KestrelAppsError::openFailure(), c.open);
        EXPECT_EQ(KestrelAppsError::writeFailure(), c.write);
        EXPECT_EQ(KestrelAppsError::cancellation(), KestrelAppsError{});
    }
    LanguageManager::getInstance()->reload();
}

TEST_F(TransferTest, TypesAProgramIntoTheBoardWithItsPauses) {
    struct Case {
        const char* name;
        Target target;
        std::vector<Row> rows;
        std::vector<TextChunk> chunks; // as the generator gives them, with the real pauses
        std::string bytes;             // what the board must receive
    };
    const std::vector<Case> cases = {
        {"jam",
         Target::jam,
         {card(0, 0), card(0, 2), Row{std::nullopt}, card(0, 5)},
         {{"\x1b", 500, false},
          {"\nOUT0\n", 50, false},
          {"\n\n\n\n\nNEW\r\n", 50, true},
          {"10 LED 1\r\n", 50, true},
          {"20 WAIT 60\r\n", 50, true},
          {"40 GOTO @LOOP\r\n", 50, true},
          {"SAVE 0", 60, true},
          {"\n", 1000, true},
          {"RUN\r\n", 50, true}},
         "\x1b\nOUT0\n\n\n\n\n\nNEW\r\n10 LED 1\r\n20 WAIT 60\r\n40 GOTO @LOOP\r\nSAVE 0\nRUN\r\n"},
        {"latte",
         Target::latte,
         {card(0, 4), card(0, 0), card(0, 2), card(0, 5)},
         {{" ", 20, false},
          {"ms\nout(0)\nexit()\n", 5, false},
          {"cat uart > .\n", 5, false},
          {"var o=0;var go=1;var i,j,k,l,m,n,p,q,r,s,t,u,v,w,x,y,z,a,b,c;\n", 5, true},
          {"while(go){\n", 5, true},
          {"  led(1);\n", 5, true},
          {"  sleep(1000*go);\n", 5, true},
          {"go=go&uart()<0;}\n", 5, true},
          {"while(uart()!=-1);\n", 5, false},
          {"\x04\n", 2000, false},
          {"ms .\n", 5, false}},
         " ms\nout(0)\nexit()\ncat uart > .\nvar o=0;var go=1;var i,j,k,l,m,n,p,q,r,s,t,u,v,w,x,y,z,a,b,c;\n"
         "while(go){\n  led(1);\n  sleep(1000*go);\ngo=go&uart()<0;}\nwhile(uart()!=-1);\n\x04\nms .\n"},
    };
    // The expected pauses on the wire are max(1, real / 25): 500 ms becomes 20, 1000 becomes 40,
    // 2000 becomes 80, and 50 or 5 become 2 or 1 rather than 0.
    constexpr int kDivisor = 25; // the real pauses, 25 times shorter
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useTarget(c.target);
        PtyBoard board;
        auto manager = managerWith({{board.slavePath(), "Kestrel Board"}});
        const FakeCardField field(c.rows);
        ProgramGenerator generator(field);
        QuickChunks chunks(generator, kDivisor);
        Console echo;
        Transfer transfer(*manager, cancel, echo.sink());

        const Clock::time_point start = Clock::now();
        Worker worker([&](const auto& onError, const auto& onFinish) {
            transfer.sendProgram(chunks, onError, onFinish);
        });
        const Outcome outcome = worker.finish();
        EXPECT_EQ(outcome.errors, 0);
        EXPECT_EQ(outcome.finishes, 1);

        // finish() returning does not mean the pty has delivered everything, so the test waits for
        // the byte count before comparing.
        ASSERT_TRUE(board.waitForBytes(c.bytes.size(), std::chrono::seconds(5)));
        EXPECT_EQ(board.text(), c.bytes);
        // given() still holds the generator's real pauses; only the sending uses the shortened
        // ones.
        EXPECT_EQ(chunks.given(), c.chunks);
        EXPECT_EQ(echo.text(), joined(c.chunks, /*echoedOnly=*/true));

        std::vector<TextChunk> sent = c.chunks;
        for (TextChunk& chunk : sent)
            chunk.delayMs = std::max(1, chunk.delayMs / kDivisor);
        expectPausesKept(board.received(), pausesOf(sent), start);
    }
}

TEST_F(TransferTest, ACancelInALineStopsAfterTheCharacterInFlight) {
    PtyBoard board;
    auto manager = managerWith({{board.slavePath(), "Kestrel Board"}});
    CountingLink link(*manager);
    const FakeCardField field({card(0, 0), card(0, 1), card(0, 0)});
    ProgramGenerator generator(field);
    QuickChunks chunks(generator, 5); // 10 ms after each character of a line
    Transfer transfer(link, cancel, console.sink());

    Worker worker(
        [&](const auto& onError, const auto& onFinish) { transfer.sendProgram(chunks, onError, onFinish); });
    const std::string before = "\x1b\nOUT0\n\n\n\n\n\nNEW\r\n10 L";
    ASSERT_TRUE(board.waitForBytes(before.size(), std::chrono::seconds(10)));
    cancel = true;
    // Read after the flag is set, so any write counted later started after cancellation; at most
    // one may.
    const int startedWhenCancelled = link.started.load();
    const Outcome outcome = worker.finish();

    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.finishes, 0);
    EXPECT_EQ(outcome.error, KestrelAppsError::cancellation());
    EXPECT_FALSE(outcome.error.showMessage);

    // Every byte written arrives; at most one of them after the flag.
    const int written = link.started.load();
    EXPECT_LE(written, startedWhenCancelled + 1);
    ASSERT_TRUE(board.waitForBytes(static_cast<size_t>(written), std::chrono::seconds(5)));
    const std::string text = board.text();
    EXPECT_EQ(text.size(), static_cast<size_t>(written));
    const std::string whole = "\x1b\nOUT0\n\n\n\n\n\nNEW\r\n10 LED 1\r\n";
    EXPECT_EQ(whole.compare(0, text.size(), text), 0) << "not a prefix of the program";
    EXPECT_LT(text.size(), whole.size()) << "the line was finished";
    // The second row is never read, so generation stopped with the cancelled line.
    EXPECT_FALSE(field.wasRead(1)); // the walk ended with the cancelled line
}

TEST_F(TransferTest, ABoardUnpluggedMidProgramFailsTheWriteAndEndsTheWalk) {
    PtyBoard board;
    auto manager = managerWith({{board.slavePath(), "Kestrel Board"}});
    const FakeCardField field(std::vector<Row>(8, card(0, 0)));
    ProgramGenerator generator(field);
    QuickChunks chunks(generator, 25);
    Transfer transfer(*manager, cancel, console.sink());

    Worker worker(
        [&](const auto& onError, const auto& onFinish) { transfer.sendProgram(chunks, onError, onFinish); });
    const std::string prefix = "\x1b\nOUT0\n\n\n\n\n\nNEW\r\n10 LED 1\r\n20 L";
    ASSERT_TRUE(board.waitForBytes(prefix.size(), std::chrono::seconds(10)));
    const std::string seen = board.text();
    board.unplug();
    const Outcome outcome = worker.finish();

    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.finishes, 0);
    EXPECT_EQ(outcome.error, kWriteFailure);
    EXPECT_EQ(seen.compare(0, prefix.size(), prefix), 0);

    // The chunk that failed was a row line; no row after it was read.
    const std::vector<TextChunk> given = chunks.given();
    ASSERT_FALSE(given.empty());
    const std::string& failed = given.back().text;
    ASSERT_TRUE(failed.size() > 2 && failed.ends_with(" LED 1\r\n")) << failed;
    // std::stoi parses the leading line number, so "30 LED 1\r\n" gives 30 / 10 - 1 = row 2. The
    // field must have read exactly rows 0 through that row, and the failure must come before the
    // last row, 7.
    const int failedRow = std::stoi(failed) / 10 - 1;
    EXPECT_EQ(field.lastRowRead(), failedRow);
    EXPECT_EQ(field.rowsRead(), failedRow + 1);
    EXPECT_LT(failedRow, 7);
}

// Three ways to fail opening: the pty locked with flock through another descriptor, a pty path
// whose board is gone, and a UDP local port already bound.
TEST_F(TransferTest, ALinkThatDoesNotOpenSendsNothing) {
    RecordedMessages messages;
    PtyBoard held;
    const int holder = ::open(held.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    PtyBoard unplugged;
    const std::string gone = unplugged.slavePath();
    unplugged.unplug();
    const testing_support::UdpReceiver takenPort; // its port serves as a local port in use

    struct Case {
        const char* name;
        engine::RefPtr<KestrelCardSerialManager> manager;
        size_t messagesShown;
    };
    LinkSettings clash = link_test::loopbackSettings();
    clash.udpLocalPort = takenPort.port();
    const std::vector<Case> cases = {
        {"port held by another program", managerWith({{held.slavePath(), "Kestrel Board"}}), 0},
        {"board unplugged", managerWith({{gone, "Kestrel Board"}}), 0},
        {"UDP port taken", managerWith({}, link_test::kWifiWithoutPorts, clash), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs both sendProgram and sendStopSequence, which is why the expected message
        // count is doubled.
        for (const bool stop : {false, true}) {
            const FakeCardField field({card(0, 0)});
            ProgramGenerator generator(field);
            QuickChunks chunks(generator, 25);
            Transfer transfer(*c.manager, cancel, console.sink());
            Worker worker([&](const auto& onError, const auto& onFinish) {
                if (stop)
                    transfer.sendStopSequence(onError, onFinish);
                else
                    transfer.sendProgram(chunks, onError, onFinish);
            });
            const Outcome outcome = worker.finish();
            EXPECT_EQ(outcome.errors, 1);
            EXPECT_EQ(outcome.finishes, 0);
            EXPECT_EQ(outcome.error, kOpenFailure);
            // No chunk generation and no row reads, so a failed open stops everything before the
            // program is built.
            EXPECT_EQ(chunks.resets(), 0);
            EXPECT_EQ(field.rowsRead(), 0);
        }
        // messages accumulates across cases; this holds because only the last case, the UDP clash,
        // shows a message box.
        EXPECT_EQ(messages.all().size(), c.messagesShown * 2);
        // Messages reach the test thread because Worker::finish() runs the posted tasks there.
        EXPECT_TRUE(messages.allShownOn(std::this_thread::get_id())) << "the window's thread shows them";
    }
    EXPECT_TRUE(console.text().empty());
    // Nothing reached the locked board.
    EXPECT_EQ(held.count(), 0u);
    ::close(holder);
}

TEST_F(TransferTest, TheStopSequenceSendsTheBreakAndStopCodesWithoutEcho) {
    struct Case {
        Target target;
        std::string bytes;
        std::vector<int> pauses;
    };
    const std::vector<Case> cases = {
        {Target::latte, " ms\nout(0)\nexit()\n", {20}},
        {Target::jam, "\x1b\nOUT0\n", {500}},
    };
    // Taken by value because pauses is padded below.
    for (Case c : cases) {
        SCOPED_TRACE(c.bytes);
        useTarget(c.target);
        // Only the first byte has its own pause (20 or 500 ms); resize gives every later byte the
        // target's default delay.
        const int stopPause = DeviceManager::getInstance()->getDefaultDelay();
        c.pauses.resize(c.bytes.size(), stopPause);
        PtyBoard board;
        auto manager = managerWith({{board.slavePath(), "Kestrel Board"}});
        Transfer transfer(*manager, cancel, console.sink());

        const Clock::time_point start = Clock::now();
        Worker worker(
            [&](const auto& onError, const auto& onFinish) { transfer.sendStopSequence(onError, onFinish); });
        const Outcome outcome = worker.finish();
        EXPECT_EQ(outcome.errors, 0);
        EXPECT_EQ(outcome.finishes, 1);
        ASSERT_TRUE(board.waitForBytes(c.bytes.size(), std::chrono::seconds(5)));
        EXPECT_EQ(board.text(), c.bytes);
        expectPausesKept(board.received(), c.pauses, start);
    }
    // The stop sequence is never echoed, for either target.
    EXPECT_TRUE(console.text().empty());
}

namespace {

// Opens or not, and refuses the write with the given number (1-based); counts the writes.
class ScriptedLink : public BoardLink {
  public:
    // failingWrite is 1-based; 0 never matches because writes is already 1 on the first call, so
    // such a link never fails.
    ScriptedLink(bool opens, int failingWrite) : opens_(opens), failingWrite_(failingWrite) {}
    bool openLink() override { return opens_; }
    // The counter increments before the comparison, so a refused write is still counted.
    bool writeByte(unsigned char) override { return ++writes != failingWrite_; }
    int writes = 0;

  private:
    bool opens_;
    int failingWrite_;
};

} // namespace

// writes equals the failing write's number, so the sequence stops right at the refused byte with
// no retry and no later writes; the error callback fires once and finish never does.
TEST_F(TransferTest, TheStopSequenceReportsEachFailureOnce) {
    useTarget(Target::latte);
    struct Case {
        const char* name;
        bool opens;
        int failingWrite;
        KestrelAppsError error;
        int writes;
    };
    const std::vector<Case> cases = {
        {"link does not open", false, 0, kOpenFailure, 0},
        {"break code not written", true, 1, kWriteFailure, 1},
        {"stop code not written", true, 4, kWriteFailure, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link(c.opens, c.failingWrite);
        // An empty echo sink, since these cases check only writes and errors.
        Transfer transfer(link, cancel, {});
        Worker worker(
            [&](const auto& onError, const auto& onFinish) { transfer.sendStopSequence(onError, onFinish); });
        const Outcome outcome = worker.finish();
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(outcome.finishes, 0);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(link.writes, c.writes);
    }
}

// sendText takes a pause, an echo flag, an error slot filled on failure, and the text; it returns
// false when it stops early.
TEST_F(TransferTest, SendTextEdges) {
    ScriptedLink link(true, 0);
    Transfer transfer(link, cancel, console.sink());
    KestrelAppsError error = kOpenFailure;

    // An empty text sends nothing and leaves the error alone.
    EXPECT_TRUE(transfer.sendText(1000, true, error, ""));
    EXPECT_EQ(link.writes, 0);
    EXPECT_EQ(error, kOpenFailure);

    // No pause at all for 0 or a negative value, and no echo when it is off.
    EXPECT_TRUE(transfer.sendText(-1, false, error, "abc"));
    EXPECT_TRUE(transfer.sendText(0, true, error, "de"));
    // 3 writes for "abc" plus 2 for "de"; only "de" asked for echo.
    EXPECT_EQ(link.writes, 5);
    EXPECT_EQ(console.text(), "de");

    // A flag already set still lets the character in flight go, then stops.
    cancel = true;
    EXPECT_FALSE(transfer.sendText(0, true, error, "xyz"));
    // Exactly one more write ('x'), which is also echoed, before sendText returns false and stores
    // the cancellation error.
    EXPECT_EQ(link.writes, 6);
    EXPECT_EQ(error, KestrelAppsError::cancellation());
    EXPECT_EQ(console.text(), "dex");
}
