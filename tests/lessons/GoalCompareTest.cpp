// The goal compared with traces written by hand: tolerances, ordering, moments, counts, the end.
#include "LessonsFixture.h"

#include <initializer_list>
#include <optional>

using namespace lessons_test;

namespace {

using Kind = CheckResult::Kind;

// Events on channels at times, the row of each its index in the list.
ProgramTrace trace(std::initializer_list<std::pair<int, std::pair<int, double>>> events, bool ended = true) {
    // Each event is {channel, value, time, row}, with rows numbered 0, 1, … in list order. The end
    // is the time of the last event. For example, trace({{L, {1, 0.0}}, {L, {0, 2.0}}}) gives rows
    // 0 and 1 and an end at 2.0.
    ProgramTrace t;
    t.started = true;
    t.ended = ended;
    int row = 0;
    for (const auto& [channel, vt] : events) {
        t.events.push_back({channel, vt.first, vt.second, row++});
        t.end = vt.second;
    }
    // A trace that has not ended always closes at 30, whatever its events. A state left on
    // therefore lasts up to 30 seconds.
    if (!ended) t.end = 30;
    return t;
}

// The LED on and off `passes` times, each state `on` and `off` seconds.
ProgramTrace blinks(int passes, double on, double off, bool ended = true) {
    // The rows used, 1 for on and 3 for off, are where those cards lie in a forever program:
    // forever, LED on, wait, LED off. For example, blinks(2, 1.0, 1.0) is on at 0 and 2 and off at
    // 1 and 3, with its end at 4.
    ProgramTrace t;
    t.started = true;
    t.ended = ended;
    double at = 0;
    for (int i = 0; i < passes; ++i) {
        t.events.push_back({kLedChannel, 1, at, 1});
        at += on;
        t.events.push_back({kLedChannel, 0, at, 3});
        at += off;
    }
    // A trace that has not ended runs half a second past its last step. For example, blinks(15,
    // 1.0, 1.0, false) ends at 30.5.
    t.end = ended ? at : at + 0.5;
    return t;
}

// Short channel names keep the event lists in the table below readable.
constexpr int L = kLedChannel;
constexpr int B = kBeepChannel;
constexpr int O = kOutputsChannel;

// step and row are compared only when the expected kind is not met, and a value of -2 skips that
// comparison. step defaults to -1, so a case that gives no step expects -1.
struct Case {
    const char* name;
    Goal goal;
    ProgramTrace trace;
    Kind kind;
    // Step -1 is what the "nothing more" case expects: the fault comes after every step of the
    // goal.
    int step = -1; // -2: not checked
    int row = -2;  // -2: not checked
};

// On for 1 s then off for 1 s, at least 3 passes with no upper bound (nullopt), and nothing after.
// kBlinkThree asks for exactly 3 passes, and kQuick for exactly 2 passes of 0.2 s.
const Goal kBlinkForever{{repeat({one(led(1, 1.0)), one(led(0, 1.0))}, 3, std::nullopt)},
                         GoalEnd::nothingMore};
const Goal kBlinkThree{{repeat({one(led(1, 1.0)), one(led(0, 1.0))}, 3, 3)}, GoalEnd::nothingMore};
const Goal kQuick{{repeat({one(led(1, 0.2)), one(led(0, 0.2))}, 2, 2)}, GoalEnd::nothingMore};

TEST(GoalCompare, TolerancesOrderingCountsAndEnd) {
    // A worked case: in "on too long" the LED stays on for 1.15 s against 1.0, beyond 10 %. That
    // gives tooLate at step 0, marking row 3, the off card. For kQuick, 0.24 s against 0.2 is met
    // but 0.26 is too late. This shows the slack for short times is at least 0.04 and below 0.06.
    const std::vector<Case> cases = {
        // ---- times: about d within 10 %, or kTimeSlack for short ones ----
        {"exact", kBlinkForever, blinks(15, 1.0, 1.0, false), Kind::met},
        {"within 10%", kBlinkForever, blinks(15, 1.09, 0.92, false), Kind::met},
        {"on too long", kBlinkForever, blinks(15, 1.15, 1.0, false), Kind::tooLate, 0, 3},
        {"on too short", kBlinkForever, blinks(15, 0.85, 1.0, false), Kind::tooSoon, 0, 3},
        {"off too long", kBlinkForever, blinks(15, 1.0, 1.2, false), Kind::tooLate, 1, 1},
        {"short time: slack beats 10%", kQuick, blinks(2, 0.24, 0.16), Kind::met},
        {"short time: beyond the slack", kQuick, blinks(2, 0.26, 0.2), Kind::tooLate, 0, 3},
        {"at least: longer is fine", Goal{{one(led(1, 3.0, true)), one(led(0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}, {L, {0, 9.0}}}), Kind::met},
        {"at least: shorter is not", Goal{{one(led(1, 3.0, true)), one(led(0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}, {L, {0, 2.0}}}), Kind::tooSoon, 0, 1},
        {"a wait before the first effect costs nothing", kBlinkThree,
         trace({{L, {1, 5.0}}, {L, {0, 6.0}}, {L, {1, 7.0}}, {L, {0, 8.0}}, {L, {1, 9.0}}, {L, {0, 10.0}}}),
         Kind::met},
        {"the last step's time is a least time", Goal{{one(led(1, 3.0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}}), Kind::met},
        {"the last state must last", Goal{{one(led(1, 3.0))}, GoalEnd::anything},
         trace({{L, {1, 0.0}}, {L, {0, 1.0}}}), Kind::tooSoon, 0, 1},

        // ---- order, and moments ----
        {"in order", Goal{{one(led(1, 1.0)), one(beep())}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}, {B, {0, 1.0}}}), Kind::met},
        {"out of order", Goal{{one(led(1, 1.0)), one(beep())}, GoalEnd::nothingMore},
         trace({{B, {0, 0.0}}, {L, {1, 1.0}}}), Kind::wrongEffect, 0, 0},
        {"one moment, either order",
         Goal{{one(led(1, 0.0)), one(beep(1.0)), one(led(0))}, GoalEnd::nothingMore},
         trace({{B, {0, 0.0}}, {L, {1, 0.01}}, {L, {0, 1.0}}}), Kind::met},
        {"a flash nobody sees", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}, {L, {0, 0.01}}}), Kind::tooSoon, 0},
        {"a change overtaken at once", Goal{{one(servo(3, 60, 1.0)), one(servo(3, 230))}, GoalEnd::nothingMore},
         trace({{pwmChannel(3), {60, 0.0}}, {pwmChannel(3), {230, 0.001}}}), Kind::tooSoon, 0, 0},
        {"pins one after another are one change",
         Goal{{one(pins(3, 1.0)), one(pins(0))}, GoalEnd::nothingMore},
         trace({{O, {1, 0.0}}, {O, {3, 0.001}}, {O, {2, 1.0}}, {O, {0, 1.001}}}), Kind::met},
        {"effects the goal does not watch", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore},
         trace({{B, {0, 0.0}}, {L, {1, 0.2}}, {B, {0, 0.7}}, {L, {0, 1.2}}, {O, {5, 2.0}}}), Kind::met},
        {"the wrong effect", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}, {B, {0, 1.0}}}), Kind::missing, 1, 0},

        // ---- counts ----
        {"exactly three", kBlinkThree, blinks(3, 1.0, 1.0), Kind::met},
        {"two of three", kBlinkThree, blinks(2, 1.0, 1.0), Kind::tooFew, 0},
        {"four of three", kBlinkThree, blinks(4, 1.0, 1.0), Kind::tooMany, 0, 1},
        {"or more: many", kBlinkForever, blinks(5, 1.0, 1.0), Kind::met},
        {"or more: one", kBlinkForever, blinks(1, 1.0, 1.0), Kind::tooFew, 0},
        {"or more, the span ends mid-pass", kBlinkForever,
         [] {
             // Four passes end at 8.0 and the trace ends at 8.5. The extra "on" at 8.0 lasts only
             // 0.5 of its 1 s, yet the answer is met, because the span cut that pass short.
             ProgramTrace t = blinks(4, 1.0, 1.0, false);
             t.events.push_back({L, 1, 8.0, 1});
             return t;
         }(),
         Kind::met},

        {"held on past the span's end", kBlinkForever,
         [] {
             // Three passes end at 6.0, and then the LED goes on at row 5 with the end pushed to
             // 30. It stays on for 24 s instead of 1, so the answer is tooLate and marks row 5.
             ProgramTrace t = blinks(3, 1.0, 1.0, false);
             t.events.push_back({L, 1, 6.0, 5});
             t.end = 30;
             return t;
         }(),
         Kind::tooLate, 0, 5},
        {"held on past the span's end, no repeat", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore},
         [] {
             // A single "on" at 0 that never ends runs until 30. Held 30 s against 1 s, it gives
             // tooLate at row 0.
             ProgramTrace t = trace({{L, {1, 0.0}}}, false);
             return t;
         }(),
         Kind::tooLate, 0, 0},
        {"held on to the program's end", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}}), Kind::missing, 1, 0},

        // ---- what comes after ----
        {"nothing more", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore},
         trace({{L, {1, 0.0}}, {L, {0, 1.0}}, {L, {1, 3.0}}}), Kind::tooMany, -1, 2},
        {"anything", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::anything},
         trace({{L, {1, 0.0}}, {L, {0, 1.0}}, {L, {1, 3.0}}}), Kind::met},
        {"nothing at all", Goal{{one(led(1, 1.0)), one(led(0))}, GoalEnd::nothingMore}, trace({}),
         Kind::missing, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the comparison is tested here: the traces are given directly and no program is run.
        const CheckResult r = compareTrace(c.trace, c.goal);
        EXPECT_EQ(r.kind, c.kind) << ::testing::PrintToString(r);
        // A met answer needs no step, no row and no message, so these are checked only on failure.
        if (c.kind != Kind::met) {
            if (c.step != -2) {
                EXPECT_EQ(r.step, c.step) << ::testing::PrintToString(r);
            }
            if (c.row != -2) {
                EXPECT_EQ(r.row, c.row) << ::testing::PrintToString(r);
            }
            EXPECT_FALSE(r.message.en.empty());
            EXPECT_FALSE(r.message.ja.empty());
        }
    }
}

TEST(GoalCompare, SaysTheFirstDifferenceInBothLanguages) {
    // The first pass is on for 1.5 s against 1. The message shows "1 second" in the singular and
    // "1.5 seconds" in the plural, and the expected and actual seconds carry the same numbers.
    const CheckResult late = compareTrace(blinks(5, 1.5, 1.0), kBlinkForever);
    EXPECT_EQ(late.message.en, "The LED should go off after 1 second (now after 1.5 seconds).");
    EXPECT_EQ(late.message.ja, "1びょう たったら LEDを けそう（いまは 1.5びょう）。");
    EXPECT_EQ(late.expectedSeconds, 1.0);
    EXPECT_EQ(late.actualSeconds, 1.5);

    // The same trace as "held on past the span's end". The state still lasted at the trace's end,
    // so the message reads "longer than" 30 − 6 = 24 seconds.
    ProgramTrace held = blinks(3, 1.0, 1.0, false);
    held.events.push_back({L, 1, 6.0, 5});
    held.end = 30;
    const CheckResult stayed = compareTrace(held, kBlinkForever);
    EXPECT_EQ(stayed.message.en, "The LED should go off after 1 second (now longer than 24 seconds).");
    EXPECT_EQ(stayed.message.ja, "1びょう たったら LEDを けそう（いまは 24びょうより ながい）。");

    // Two passes against exactly three gives tooFew, and the message states both counts.
    const CheckResult few = compareTrace(blinks(2, 1.0, 1.0), kBlinkThree);
    EXPECT_EQ(few.message.en, "The LED should go on 3 times (now 2).");
    EXPECT_EQ(few.message.ja, "LEDを 3かい つけよう（いまは 2かい）。");
}

TEST(GoalCompare, AProgramThatCannotRunSaysWhichRow) {
    // A trace with no events at all is enough: the fault alone decides the answer.
    ProgramTrace t;
    t.started = true;
    t.fault = sim::StopReport{};
    t.faultRow = 4;
    const CheckResult r = compareTrace(t, kBlinkThree);
    EXPECT_EQ(r.kind, Kind::cannotRun);
    EXPECT_EQ(r.row, 4);
    // r.row counts from 0, while the message counts from 1, so row 4 is shown as "row 5".
    EXPECT_EQ(r.message.en, "The board can't run row 5.");
}

TEST(GoalCompare, AGoalThatCannotBeCheckedIsNeverMet) {
    // Two steps in a row both ask for the LED on. goalFault flags this, and a trace that fits the
    // first step still does not meet it. An empty goal is flagged too.
    const Goal twiceOn{{one(led(1, 1.0)), one(led(1))}, GoalEnd::nothingMore};
    ASSERT_TRUE(goalFault(twiceOn));
    EXPECT_FALSE(compareTrace(trace({{L, {1, 0.0}}}), twiceOn).met());
    EXPECT_TRUE(goalFault(Goal{}));
}

} // namespace
