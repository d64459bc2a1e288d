// Programs laid on the field, typed into the simulated board of each target and run on its virtual
// clock: the check's answer and the row it marks.
#include "LessonsFixture.h"

using namespace lessons_test;

namespace {

using Kind = CheckResult::Kind;

// One program for the check. row is the row the answer must mark, and -1 means no row is marked.
struct Case {
    const char* name;
    std::vector<RowCard> rows;
    Kind kind;
    int row;
};

TEST(LessonCheck, RunsTheProgramOnEachTargetAndMarksTheRow) {
    // The same goal as kBlinkForever in GoalCompareTest: on 1 s, off 1 s, at least 3 times, and
    // nothing after.
    const Goal blink{{repeat({one(led(1, 1.0)), one(led(0, 1.0))}, 3, std::nullopt)}, GoalEnd::nothingMore};
    const std::vector<Case> cases = {
        {"blinks forever",
         {card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kForeverEnd)},
         Kind::met,
         -1},
        {"blinks once", {card(kLedOn), card(kWait1), card(kLedOff), card(kWait1)}, Kind::tooFew, 2},
        {"no wait while on",
         {card(kForever), card(kLedOn), card(kLedOff), card(kWait1), card(kForeverEnd)},
         Kind::tooSoon,
         1},
        {"no wait while off",
         {card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kForeverEnd)},
         Kind::tooSoon,
         3},
        {"on too long",
         {card(kForever), card(kLedOn), card(kWait3), card(kLedOff), card(kWait1), card(kForeverEnd)},
         Kind::tooLate,
         3},
        {"a repeat without its end",
         {card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1)},
         Kind::unpairedLoop,
         0},
        {"rows left empty between cards",
         {card(kForever), kEmptyRow, card(kLedOn), card(kWait1), kEmptyRow, card(kLedOff), card(kWait1),
          card(kForeverEnd)},
         Kind::met,
         -1},
        {"blinks, then stays on",
         {card(kRepeat3), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kRepeat3End),
          card(kLedOn), card(kWaitAny, "40")},
         Kind::tooLate,
         6},
        {"nothing on the field", {}, Kind::emptyProgram, -1},
    };
    // Every case runs on both targets, and failures are labelled with the target's name and the
    // case.
    for (const Target target : kTargets)
        for (const Case& c : cases) {
            SCOPED_TRACE(targetName(target) + ": " + c.name);
            // check types the rows into the simulated board of this target and runs them, so both
            // the kind and the marked row must agree on each target.
            const CheckResult r = check(c.rows, target, blink);
            EXPECT_EQ(r.kind, c.kind) << ::testing::PrintToString(r);
            EXPECT_EQ(r.row, c.row) << ::testing::PrintToString(r);
        }
}

} // namespace
