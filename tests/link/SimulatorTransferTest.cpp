// Programs from the real generator, typed by the real transfer into the board on screen: every
// card of every set on both targets, the loops, the break and the stop sequence.
#include "cards/DeviceManager.h"
#include "cards/ProgramGenerator.h"
#include "cards/ProgramListing.h"
#include "link/SimulatorLink.h"
#include "link/Transfer.h"
#include "sim/SimBoard.h"
#include "support/FakeCardField.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using testing_support::FakeCardField;
using namespace std::chrono_literals;

namespace {

constexpr int kBasic = static_cast<int>(CardSet::basic);
constexpr int kPaprika = static_cast<int>(CardSet::paprika);
constexpr int kFull = static_cast<int>(CardSet::full);
constexpr auto kFrame = std::chrono::microseconds(16667);

struct Card {
    int tab;
    int index;
    std::string value = {};
};

// Basic.
const Card kLedOn{kBasic, 0};
const Card kLedOff{kBasic, 1};
const Card kWait1{kBasic, 2};
const Card kLoopStart{kBasic, 4};
const Card kLoopEnd{kBasic, 5};
// Paprika.
const Card kForward{kPaprika, 0};
const Card kServo3Left{kPaprika, 9};
const Card kServo4Right{kPaprika, 12};
// Full.
const Card kBeep{kFull, 3};
const Card kFor3{kFull, 4};
const Card kNext3{kFull, 5};
const Card kFor5{kFull, 6};
const Card kNext5{kFull, 7};
Card forAny(const std::string& value) {
    return {kFull, 8, value};
}
const Card kNextAny{kFull, 9};

// Counted loops 19 deep around a beep: 3, 5, then typed counts of 2 and 1 in turn, each closed by
// its own end card: 3 x 5 x 2^9 beeps.
std::vector<Card> nestedLoops() {
    std::vector<Card> starts = {kFor3, kFor5};
    std::vector<Card> ends = {kNext3, kNext5};
    for (int level = 2; level < 19; ++level) {
        starts.push_back(forAny(level % 2 == 0 ? "2" : "1"));
        ends.push_back(kNextAny);
    }
    std::vector<Card> cards = starts;
    cards.push_back(kBeep);
    cards.insert(cards.end(), ends.rbegin(), ends.rend());
    return cards;
}

// One card a row, as the editor lays them.
FakeCardField fieldOf(const std::vector<Card>& cards) {
    std::vector<FakeCardField::Row> rows;
    for (const Card& card : cards)
        rows.push_back({PlacedCard{card.tab, card.index, card.value}});
    return FakeCardField(std::move(rows));
}

std::string targetName(Target target) {
    return target == Target::jam ? "jam" : "latte";
}

// The board on screen with the transfer typing into it, time passing in frames.
class Simulator {
  public:
    explicit Simulator(Target target) : target_(target), board_(sim::SimBoard::create(target)) {
        DeviceManager::getInstance()->target = static_cast<int>(target);
    }
    ~Simulator() { DeviceManager::getInstance()->init(); }

    void run(const std::vector<Card>& cards) {
        const FakeCardField field = fieldOf(cards);
        ProgramGenerator generator(field);
        RowMarking marking(generator, *board_, rows_);
        send([&](Transfer& transfer, auto onError, auto onFinish) {
            transfer.sendProgram(marking, onError, onFinish);
        });
    }
    // The field row whose line arrived at `offset`, as the editor finds the running row; -1 for
    // none.
    int rowAt(std::optional<std::size_t> offset) const {
        for (const SentRow& sent : rows_)
            if (offset && *offset >= sent.begin && *offset < sent.end) return sent.row;
        return -1;
    }
    // The length of the text Run types for these cards.
    std::size_t programLength(const std::vector<Card>& cards) const {
        DeviceManager::getInstance()->target = static_cast<int>(target_);
        const FakeCardField field = fieldOf(cards);
        ProgramGenerator generator(field);
        std::size_t length = 0;
        while (const auto chunk = generator.next())
            length += chunk->text.size();
        return length;
    }
    void stop() {
        send([](Transfer& transfer, auto onError, auto onFinish) {
            transfer.sendStopSequence(onError, onFinish);
        });
    }
    // The break and stop codes one character at a time, with the pause the target asks for after
    // each, a frame passing meanwhile; how long after the break's arrival the program ended.
    sim::Clock::duration stopAsABoardIsTold() {
        const DeviceManager* devices = DeviceManager::getInstance();
        const sim::Clock::time_point arrival = now_;
        std::optional<sim::Clock::time_point> ended;
        const auto type = [&](const std::string& text, int delayMs) {
            for (const char c : text) {
                board_->receive(c);
                const sim::Clock::time_point next = now_ + std::chrono::milliseconds(delayMs);
                while (now_ < next) {
                    board_->advance(now_);
                    if (!ended && !board_->isRunning()) ended = now_;
                    now_ = std::min(now_ + std::chrono::milliseconds(1), next);
                }
            }
        };
        type(devices->getBreakCode().text, devices->getBreakCode().delayMs);
        type(devices->getStopCode().text, devices->getDefaultDelay());
        pass(kFrame);
        return ended ? *ended - arrival : now_ - arrival;
    }

    // Text typed into the board as it stands, not made from cards.
    void type(const std::string& text) {
        for (const char c : text)
            board_->receive(c);
        pass(kFrame);
    }

    void pass(sim::Clock::duration duration) {
        const sim::Clock::time_point end = now_ + duration;
        while (now_ < end) {
            now_ = std::min(now_ + std::chrono::duration_cast<sim::Clock::duration>(kFrame), end);
            board_->advance(now_);
        }
    }
    // How long the program runs, to a frame; `limit` when it has not ended by then.
    sim::Clock::duration runTime(sim::Clock::duration limit = 30s, sim::Clock::duration frame = kFrame) {
        const sim::Clock::time_point start = now_;
        while (board_->isRunning() && now_ - start < limit)
            pass(frame);
        return now_ - start;
    }

    const sim::BoardState& state() const { return board_->state(); }
    bool running() const { return board_->isRunning(); }
    const sim::SimBoard& board() const { return *board_; }
    std::string console() const {
        std::string text;
        for (const std::string& line : board_->console())
            if (!line.empty()) text += line + "\n";
        return text;
    }

  private:
    struct SentRow {
        std::size_t begin;
        std::size_t end;
        int row;
    };
    // The generator's chunks, noting where each row's line goes in the board's input.
    class RowMarking : public ChunkSource {
      public:
        RowMarking(ProgramGenerator& generator, const sim::SimBoard& board, std::vector<SentRow>& rows)
            : generator_(generator), board_(board), rows_(rows) {}
        void reset() override {
            generator_.reset();
            rows_.clear();
        }
        std::optional<TextChunk> next() override {
            std::optional<TextChunk> chunk = generator_.next();
            const std::size_t begin = board_.receivedCount();
            if (chunk && generator_.lastRow() >= 0)
                rows_.push_back({begin, begin + chunk->text.size(), generator_.lastRow()});
            return chunk;
        }

      private:
        ProgramGenerator& generator_;
        const sim::SimBoard& board_;
        std::vector<SentRow>& rows_;
    };

    Target target_;
    std::vector<SentRow> rows_;
    template <typename Body> void send(Body body) {
        SimulatorLink link(*board_);
        const std::atomic<bool> never{false};
        Transfer transfer(link, never, {});
        int errors = 0;
        int finishes = 0;
        const auto started = std::chrono::steady_clock::now();
        body(
            transfer, [&](const KestrelAppsError&) { ++errors; }, [&] { ++finishes; });
        // A board would take seconds to be typed into; the one on screen takes it at once.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(finishes, 1);
        board_->advance(now_);
    }

    std::unique_ptr<sim::SimBoard> board_;
    sim::Clock::time_point now_ = sim::Clock::time_point(1000s);
};

} // namespace

TEST(SimulatorTransfer, EveryCardOfEverySetDoesWhatItSaysOnBothTargets) {
    struct Case {
        std::vector<Card> cards;
        bool led = false;
        int outputs = 0;
        int pwm3 = 0;
        int pwm4 = 0;
        int beeps = 0;
        sim::Clock::duration runs = 0s;
    };
    std::vector<Case> cases = {
        {{kLedOn}, true},
        {{kLedOn, kLedOff}, false},
        {{kWait1}, false, 0, 0, 0, 0, 1s},
        {{{kBasic, 3}}, false, 0, 0, 0, 0, 3s},
        {{{kFull, 0}}, false, 0, 0, 0, 0, 5s},
        {{{kFull, 1}}, false, 0, 0, 0, 0, 10s},
        {{{kFull, 2, "2"}}, false, 0, 0, 0, 0, 2s},
        {{{kFull, 2, "0.5"}}, false, 0, 0, 0, 0, 500ms},
        {{kBeep}, false, 0, 0, 0, 1},
        {{kBeep, kBeep}, false, 0, 0, 0, 2},
    };
    // Paprika: the nine drives as the pins, then the six servo positions.
    const int drives[] = {33, 0, 18, 34, 32, 16, 17, 1, 2};
    for (int i = 0; i < 9; ++i)
        cases.push_back({{kForward, {kPaprika, i}}, false, drives[i]});
    const int pulses[] = {60, 145, 230, 230, 145, 60};
    for (int i = 0; i < 6; ++i)
        cases.push_back({{{kPaprika, 9 + i}}, false, 0, i < 3 ? pulses[i] : 0, i < 3 ? 0 : pulses[i]});
    // Full: each pin on; and on, the next pin on, the first off again.
    for (int pin = 0; pin < 6; ++pin) {
        const int next = (pin + 1) % 6;
        const Card on{kFull, 10 + 2 * pin};
        const Card off{kFull, 11 + 2 * pin};
        cases.push_back({{on}, false, 1 << pin});
        cases.push_back({{on, {kFull, 10 + 2 * next}, off}, false, 1 << next});
    }

    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            std::string cards;
            for (const Card& card : c.cards)
                cards += " (" + std::to_string(card.tab) + "," + std::to_string(card.index) + ")";
            SCOPED_TRACE(targetName(target) + cards);
            Simulator simulator(target);
            simulator.run(c.cards);
            EXPECT_NEAR(std::chrono::duration<double>(simulator.runTime()).count(),
                        std::chrono::duration<double>(c.runs).count(), 0.02);
            EXPECT_FALSE(simulator.running());
            EXPECT_EQ(simulator.state().led, c.led);
            EXPECT_EQ(simulator.state().outputs, c.outputs);
            EXPECT_EQ(simulator.state().pwm[3], c.pwm3);
            EXPECT_EQ(simulator.state().pwm[4], c.pwm4);
            EXPECT_EQ(simulator.state().beeps, c.beeps);
            EXPECT_EQ(simulator.console(), "");
        }
    }
}

TEST(SimulatorTransfer, CountedLoopsRunTheirBodyAsOftenAsTheyCount) {
    struct Case {
        const char* name;
        std::vector<Card> cards;
        int jamBeeps;
        const char* jamConsole;
        int latteBeeps;
        sim::Clock::duration runs;
    };
    const Case cases[] = {
        {"3 times", {kFor3, kBeep, kNext3}, 3, "", 3, 0s},
        {"5 times", {kFor5, kBeep, kNext5}, 5, "", 5, 0s},
        {"3 times with a wait", {kFor3, kBeep, kWait1, kNext3}, 3, "", 3, 3s},
        {"typed 4", {forAny("4"), kBeep, kNextAny}, 4, "", 4, 0s},
        {"typed 1", {forAny("1"), kBeep, kNextAny}, 1, "", 1, 0s},
        // A count is at least 1 and a whole number, so both boards count alike.
        {"typed 0", {forAny("0"), kBeep, kNextAny}, 1, "", 1, 0s},
        {"typed 2.5", {forAny("2.5"), kBeep, kNextAny}, 3, "", 3, 0s},
        // Each nesting depth counts with its own counter.
        {"3 around 5", {kFor3, kFor5, kBeep, kNext5, kNext3}, 15, "", 15, 0s},
        {"typed 2 around typed 3", {forAny("2"), forAny("3"), kBeep, kNextAny, kNextAny}, 6, "", 6, 0s},
        {"two loops in turn inside one",
         {kFor3, kFor5, kBeep, kNext5, forAny("2"), kBeep, kNextAny, kNext3},
         21,
         "",
         21,
         0s},
    };
    for (const Case& c : cases) {
        for (const Target target : {Target::jam, Target::latte}) {
            SCOPED_TRACE(targetName(target) + " " + c.name);
            Simulator simulator(target);
            simulator.run(c.cards);
            EXPECT_NEAR(std::chrono::duration<double>(simulator.runTime()).count(),
                        std::chrono::duration<double>(c.runs).count(), 0.02);
            EXPECT_FALSE(simulator.running());
            const bool jam = target == Target::jam;
            EXPECT_EQ(simulator.state().beeps, jam ? c.jamBeeps : c.latteBeeps);
            EXPECT_EQ(simulator.console(), jam ? c.jamConsole : "");
        }
    }
}

// 19 counted loops deep, each with its own counter: the board runs 2000 statements a frame, so
// this takes some frames.
TEST(SimulatorTransfer, NineteenNestedCountedLoopsMultiply) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Simulator simulator(target);
        simulator.run(nestedLoops());
        EXPECT_LT(simulator.runTime(), 30s);
        EXPECT_FALSE(simulator.running());
        EXPECT_EQ(simulator.state().beeps, 3 * 5 * 512);
        EXPECT_EQ(simulator.console(), "");
    }
}

// Whatever number a card holds, typed now or read from an older file, the board is told a plain
// whole number in its own unit that it takes: the number rounded to the card's step and kept in
// the card's range (an empty or unreadable one is the bottom of it).
TEST(SimulatorTransfer, EveryNumberOfANumberCardIsTakenByTheBoard) {
    struct Case {
        const char* value;
        int jamTicks; // WAIT, in sixtieths of a second
        int latteMs;  // sleep
        int jamCount;
        int latteCount;
    };
    const Case cases[] = {
        {"", 0, 0, 1, 1},
        {"abc", 0, 0, 1, 1},
        {"0", 0, 0, 1, 1},
        {"-3", 0, 0, 1, 1},
        {"0.001", 0, 1, 1, 1},
        {"0.05", 6, 50, 1, 1},
        {"2.25", 138, 2250, 2, 2},
        {"2.5", 150, 2500, 3, 3},
        {" 7", 420, 7000, 7, 7},
        {"12abc", 720, 12000, 12, 12},
        {"546", 32760, 546000, 546, 546},
        {"546.1", 32760, 546100, 546, 546},
        {"600.001", 32760, 600000, 600, 600},
        {"1e3", 32760, 600000, 1000, 1000},
        {"20000", 32760, 600000, 20000, 20000},
        {"32766", 32760, 600000, 32766, 32766},
        {"32767", 32760, 600000, 32766, 32767},
        {"99999", 32760, 600000, 32766, 99999},
        {"999999", 32760, 600000, 32766, 999999},
        {"1000000", 32760, 600000, 32766, 999999},
        {"99999999999999999999", 32760, 600000, 32766, 999999},
    };
    for (const Case& c : cases) {
        for (const Target target : {Target::jam, Target::latte}) {
            SCOPED_TRACE(targetName(target) + " \"" + c.value + "\"");
            const bool jam = target == Target::jam;
            Simulator simulator(target);

            const std::vector<Card> wait = {{kFull, 2, c.value}};
            const std::string waitLine = jam ? "10 WAIT " + std::to_string(c.jamTicks)
                                             : "sleep(" + std::to_string(c.latteMs) + "*go);";
            const std::vector<ListingLine> waitListing = listProgram(fieldOf(wait));
            ASSERT_EQ(waitListing.size(), 1u);
            EXPECT_EQ(waitListing[0].text, waitLine);
            simulator.run(wait);
            const double seconds = jam ? c.jamTicks / 60.0 : c.latteMs / 1000.0;
            EXPECT_NEAR(std::chrono::duration<double>(simulator.runTime(700s, 10ms)).count(), seconds, 0.011);

            const std::vector<Card> loop = {forAny(c.value), kBeep, kWait1, kNextAny};
            const int count = jam ? c.jamCount : c.latteCount;
            const std::vector<ListingLine> loopListing = listProgram(fieldOf(loop));
            ASSERT_FALSE(loopListing.empty());
            EXPECT_EQ(loopListing[0].text, jam ? "10 FOR I = 1 TO " + std::to_string(count) : "i=0;");
            if (!jam) {
                ASSERT_GE(loopListing.size(), 2u);
                EXPECT_EQ(loopListing[1].text, "while(i<" + std::to_string(count) + "&go){");
            }
            simulator.run(loop);
            simulator.pass(2500ms);
            EXPECT_EQ(simulator.state().beeps, std::min(count, 3));
            EXPECT_EQ(simulator.running(), count > 2);
            EXPECT_EQ(simulator.console(), "");
        }
    }
}

// Forever loops nested in each other and in counted loops: each goes back to its own start.
TEST(SimulatorTransfer, ForeverLoopsNestWithEachOtherAndWithCountedLoops) {
    struct Case {
        const char* name;
        std::vector<Card> cards;
        sim::Clock::duration after;
        int beeps;
    };
    const Case cases[] = {
        {"15 beeps a second",
         {kLoopStart, kFor3, kFor5, kBeep, kNext5, kNext3, kWait1, kLoopEnd},
         2500ms,
         45},
        {"an inner forever loop never goes back to the outer one's start",
         {kLoopStart, kFor3, kBeep, kNext3, kLoopStart, kWait1, kLoopEnd, kLoopEnd},
         10500ms,
         3},
        {"forever, counted, forever, counted",
         {kLoopStart, kBeep, kFor3, kLoopStart, forAny("2"), kBeep, kWait1, kNextAny, kLoopEnd, kNext3,
          kLoopEnd},
         10500ms,
         12},
    };
    for (const Case& c : cases) {
        for (const Target target : {Target::jam, Target::latte}) {
            SCOPED_TRACE(targetName(target) + " " + c.name);
            Simulator simulator(target);
            simulator.run(c.cards);
            simulator.pass(c.after);
            EXPECT_TRUE(simulator.running());
            EXPECT_EQ(simulator.state().beeps, c.beeps);
            EXPECT_EQ(simulator.console(), "");
        }
    }
}

// Stop ends a program within 100 ms of the stop sequence's arrival, whatever its loops: every
// loop reads the key, and once one has seen it the loops around it and the waits behind it end.
TEST(SimulatorTransfer, StopEndsEveryLoopAtOnce) {
    // 19 levels: forever, forever, then counted and forever in turn; LED on and off inside.
    std::vector<Card> deepest;
    std::vector<Card> ends;
    for (int level = 0; level < 19; ++level) {
        const bool forever = level < 2 || level % 2 == 1;
        deepest.push_back(forever ? kLoopStart : forAny("30000"));
        ends.push_back(forever ? kLoopEnd : kNextAny);
    }
    deepest.push_back(kLedOn);
    deepest.push_back(kLedOff);
    deepest.insert(deepest.end(), ends.rbegin(), ends.rend());
    ASSERT_EQ(deepest.size(), 40u);

    struct Case {
        const char* name;
        std::vector<Card> cards;
    };
    const std::vector<Case> cases = {
        {"19 levels", deepest},
        {"a counted loop inside a forever loop",
         {kLoopStart, forAny("30000"), kLedOn, kLedOff, kNextAny, kLoopEnd}},
        {"two forever loops", {kLoopStart, kLoopStart, kLedOn, kWait1, kLedOff, kLoopEnd, kLoopEnd}},
        {"a long wait behind an inner loop",
         {kLoopStart, forAny("30000"), kLedOn, kLedOff, kNextAny, {kFull, 2, "500"}, kLoopEnd}},
        {"waits inside counted loops", {kFor5, kFor3, {kFull, 1}, kNext3, {kFull, 1}, kNext5}},
    };
    for (const Case& c : cases) {
        for (const Target target : {Target::jam, Target::latte}) {
            SCOPED_TRACE(targetName(target) + " " + c.name);
            Simulator simulator(target);
            simulator.run(c.cards);
            simulator.pass(500ms);
            ASSERT_TRUE(simulator.running());
            simulator.stop();
            EXPECT_LE(simulator.runTime(5s, 1ms), 100ms);
            // jam's break leaves the LED as it was; latte's loops end after the pass, LED off.
            if (target == Target::latte) {
                EXPECT_FALSE(simulator.state().led);
            }
            EXPECT_EQ(simulator.state().outputs, 0);

            // A board is told the sequence with its pauses: the program has ended before the stop
            // code comes, and the shell or monitor gets all of it.
            simulator.run(c.cards);
            simulator.pass(500ms);
            ASSERT_TRUE(simulator.running());
            EXPECT_LE(simulator.stopAsABoardIsTold(), 100ms);
            EXPECT_FALSE(simulator.running());
            EXPECT_EQ(simulator.state().outputs, 0);
            // jam says where the break came; nothing else is said.
            std::string said = simulator.console();
            if (target == Target::jam) {
                const std::regex breaks("Break in [0-9]+\n");
                said = std::regex_replace(said, breaks, "");
            }
            EXPECT_EQ(said, "");
        }
    }
}

TEST(SimulatorTransfer, AnInfiniteLoopRunsUntilTheStopSequenceWhichTurnsTheOutputsOff) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Simulator simulator(target);
        simulator.run({kServo3Left, kServo4Right, kLoopStart, kForward, kLedOn, kWait1, kLedOff, kBeep,
                       kWait1, kLoopEnd});
        simulator.pass(500ms);
        EXPECT_TRUE(simulator.state().led);
        EXPECT_EQ(simulator.state().outputs, 33);
        EXPECT_EQ(simulator.state().pwm[3], 60);
        EXPECT_EQ(simulator.state().pwm[4], 230);
        simulator.pass(1s);
        EXPECT_FALSE(simulator.state().led);
        simulator.pass(10s);
        EXPECT_TRUE(simulator.running());
        EXPECT_EQ(simulator.state().beeps, 6);

        simulator.stop();
        EXPECT_FALSE(simulator.running());
        EXPECT_FALSE(simulator.state().led);
        EXPECT_EQ(simulator.state().outputs, 0);
        EXPECT_EQ(simulator.state().pwm[3], 60) << "the stop sequence does not touch the pulses";
        EXPECT_EQ(simulator.state().pwm[4], 230);
        simulator.pass(3s);
        EXPECT_EQ(simulator.state().beeps, 6);
        EXPECT_FALSE(simulator.state().led);
    }
}

// Stop types the break and the stop code, and the board does what they say and nothing else: the
// break ends the program, OUT0 (out(0)) turns the output pins off, and the LED and the pulses stay
// as the program left them, as on the board on the desk. Whenever it is pressed: while the program
// runs, while it waits, and after it has ended.
TEST(SimulatorTransfer, StopDoesWhatTheBreakAndTheStopCodeSayAndNothingElse) {
    struct Case {
        const char* moment;
        std::vector<Card> cards;
        sim::Clock::duration before;
        bool running;
    };
    const Case cases[] = {
        {"running", {kServo3Left, kForward, kLoopStart, kLedOn, kBeep, kLoopEnd}, 100ms, true},
        {"waiting", {kServo3Left, kForward, kLoopStart, kLedOn, kWait1, kLoopEnd}, 500ms, true},
        {"ended", {kServo3Left, kForward, kLedOn}, 100ms, false},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(targetName(target) + " " + c.moment);
            Simulator simulator(target);
            simulator.run(c.cards);
            simulator.pass(c.before);
            ASSERT_EQ(simulator.running(), c.running);
            ASSERT_TRUE(simulator.state().led);
            ASSERT_EQ(simulator.state().outputs, 33);
            ASSERT_EQ(simulator.state().pwm[3], 60);

            simulator.stop();
            EXPECT_FALSE(simulator.running());
            EXPECT_TRUE(simulator.state().led) << "the LED keeps its state";
            EXPECT_EQ(simulator.state().pwm[3], 60) << "the servo keeps its pulses";
            EXPECT_EQ(simulator.state().outputs, 0) << "the stop code turns the pins off";
            const auto beeps = simulator.state().beeps;
            simulator.pass(3s);
            EXPECT_FALSE(simulator.running());
            EXPECT_TRUE(simulator.state().led);
            EXPECT_EQ(simulator.state().pwm[3], 60);
            EXPECT_EQ(simulator.state().beeps, beeps);

            // Pressed again, it finds the board at rest and says the same.
            simulator.stop();
            EXPECT_TRUE(simulator.state().led);
            EXPECT_EQ(simulator.state().pwm[3], 60);
            EXPECT_EQ(simulator.state().outputs, 0);
        }
    }
}

TEST(SimulatorTransfer, StopEndsACountedLoopAndTurnsThePinsOffOnABoardAtRest) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Simulator simulator(target);
        simulator.run({kForward, kFor5, kLedOn, kWait1, kLedOff, kWait1, kNext5});
        simulator.pass(2500ms);
        ASSERT_TRUE(simulator.running());
        simulator.stop();
        simulator.pass(kFrame);
        EXPECT_FALSE(simulator.running());
        // jam breaks in the wait after LED on; latte's key cuts the waits short and the loop runs
        // to its end, after LED off.
        EXPECT_EQ(simulator.state().led, target == Target::jam);
        EXPECT_EQ(simulator.state().outputs, 0);

        // A program that has ended leaves its pins on until the stop sequence.
        simulator.run({kForward});
        EXPECT_EQ(simulator.state().outputs, 33);
        simulator.stop();
        EXPECT_EQ(simulator.state().outputs, 0);
        EXPECT_EQ(simulator.console(), target == Target::jam ? "Break in 40\n" : "");
    }
}

TEST(SimulatorTransfer, RunningAgainReplacesTheRunningProgram) {
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Simulator simulator(target);
        simulator.run({kLoopStart, kBeep, kWait1, kLoopEnd});
        simulator.pass(1500ms);
        ASSERT_TRUE(simulator.running());
        simulator.run({kLedOn, kWait1});
        EXPECT_TRUE(simulator.state().led);
        EXPECT_TRUE(simulator.running());
        EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(simulator.runTime()), 1000ms);
        EXPECT_EQ(simulator.state().beeps, 2);
    }
}

TEST(SimulatorTransfer, ACardOutsideTheCatalogueDoesWhatTheMonitorRuleSays) {
    // jam: the row sends its line number and a space, which deletes that line; latte: nothing.
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Simulator simulator(target);
        simulator.run({kLedOn, kWait1, {kBasic, 99}, kLedOff});
        EXPECT_TRUE(simulator.state().led);
        EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(simulator.runTime()), 1000ms);
        EXPECT_FALSE(simulator.state().led);
        EXPECT_EQ(simulator.console(), "");
    }
}

// Stop pressed again and again on a program that no stop key ends (no card program is one: this
// one is typed by hand): the board keeps at most the last press unread, and runs on at the same
// pace.
TEST(SimulatorTransfer, PressesOnABusyBoardDoNotPileUp) {
    const std::string stopSequence = " ms\nout(0)\nexit()\n";
    Simulator simulator(Target::latte);
    simulator.type("cat uart > .\nwhile(1){led(1);led(0);}\n\x04ms .\n");
    simulator.pass(100ms);
    ASSERT_TRUE(simulator.running());
    for (int press = 0; press < 200; ++press) {
        simulator.stop();
        if (press % 50 == 0) simulator.pass(kFrame);
    }
    EXPECT_TRUE(simulator.running());
    EXPECT_LE(simulator.board().queuedCount(), stopSequence.size());
    EXPECT_EQ(simulator.board().droppedCount(), 0u);

    // Run on the busy board: what it keeps for afterwards is the new program alone.
    simulator.run({kLedOn, kBeep});
    EXPECT_LE(simulator.board().queuedCount(), simulator.programLength({kLedOn, kBeep}));
    EXPECT_EQ(simulator.board().droppedCount(), 0u);
}

// The board keeps what a full field of 40 rows types, of whichever card makes it longest (the
// loop start with a number, nested 40 deep, on latte), whole, and a few KB to spare; on a board
// at rest and on a board that a program keeps busy.
TEST(SimulatorTransfer, AFullFieldOfTheLongestCardsIsNeverDropped) {
    const std::string longestNumber = "-1.23457e-100";
    for (const Target target : {Target::jam, Target::latte}) {
        std::size_t longest = 0;
        for (int tab = kBasic; tab <= kFull; ++tab) {
            for (int index = 0; index < 22; ++index) {
                SCOPED_TRACE(targetName(target) + " card " + std::to_string(tab) + "," +
                             std::to_string(index));
                const std::vector<Card> field(40, Card{tab, index, longestNumber});
                for (const bool busy : {false, true}) {
                    Simulator simulator(target);
                    if (busy) {
                        simulator.run({kLoopStart, kLoopStart, kLedOn, kLoopEnd, kLoopEnd});
                        for (int press = 0; press < 20; ++press)
                            simulator.stop();
                    }
                    simulator.run(field);
                    EXPECT_EQ(simulator.board().droppedCount(), 0u);
                }
                longest = std::max(longest, Simulator(target).programLength(field));
            }
        }
        RecordProperty(targetName(target) + "_longest_program", static_cast<int>(longest));
        EXPECT_LE(longest + 4096, sim::SimBoard::kReceiveBufferSize) << targetName(target);
    }
}

// Why the program stopped, and the row of the line it stopped in, found as the editor finds the
// running row: what the editor needs to say it in a child's words. The board's console keeps its
// own text.
TEST(SimulatorTransfer, TheBoardReportsWhyTheProgramStoppedAndInWhichRow) {
    using Reason = sim::StopReport::Reason;
    using Fault = sim::StopReport::Fault;
    struct Expected {
        Reason reason;
        Fault fault;
        int row; // -1: a line of the board's own (latte's last, which waits for no key)
    };
    struct Case {
        const char* name;
        std::vector<Card> cards;
        bool stop; // pressed after a second and a half
        Expected jam;
        Expected latte;
    };
    const Case cases[] = {
        {"ended",
         {kLedOn, kWait1, kLedOff},
         false,
         {Reason::ended, Fault::none, 2},
         {Reason::ended, Fault::none, -1}},
        {"stopped in a wait",
         {kLoopStart, kLedOn, kWait1, kLedOff, kWait1, kLoopEnd},
         true,
         {Reason::broken, Fault::none, 4},
         {Reason::broken, Fault::none, 4}},
        // Numbers the board would refuse are made whole and kept in range: no fault.
        {"a count of 2.5",
         {kLedOn, forAny("2.5"), kBeep, kNextAny},
         false,
         {Reason::ended, Fault::none, 3},
         {Reason::ended, Fault::none, -1}},
        {"a wait of 1000 s",
         {kLedOn, {kFull, 2, "1000"}},
         true,
         {Reason::broken, Fault::none, 1},
         {Reason::broken, Fault::none, 1}},
    };
    for (const Target target : {Target::jam, Target::latte}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(targetName(target) + " " + c.name);
            Simulator simulator(target);
            simulator.run(c.cards);
            if (simulator.running()) {
                EXPECT_EQ(simulator.board().lastStop(), std::nullopt);
            }
            simulator.pass(1500ms);
            if (c.stop) simulator.stop();
            simulator.runTime();
            const Expected& expected = target == Target::jam ? c.jam : c.latte;
            const auto stop = simulator.board().lastStop();
            ASSERT_TRUE(stop.has_value());
            EXPECT_EQ(stop->reason, expected.reason);
            EXPECT_EQ(stop->fault, expected.fault);
            EXPECT_EQ(simulator.rowAt(stop->inputOffset), expected.row);
        }
    }

    // Run on a running board: the break ends the old program, and the new one runs unreported.
    for (const Target target : {Target::jam, Target::latte}) {
        SCOPED_TRACE(targetName(target));
        Simulator simulator(target);
        simulator.run({kLoopStart, kWait1, kLoopEnd});
        simulator.run({kLedOn, kWait1});
        EXPECT_TRUE(simulator.running());
        EXPECT_EQ(simulator.board().lastStop(), std::nullopt);
        simulator.runTime();
        EXPECT_EQ(simulator.board().lastStop()->reason, Reason::ended);
    }
}
