// Every built-in lesson: its reference program meets the goal on both targets with only the cards
// the lesson offers, and typical wrong programs get the answer that helps.
#include "lessons/BuiltInLessons.h"

#include "LessonsFixture.h"

#include <map>

using namespace lessons_test;

namespace {

using Kind = CheckResult::Kind;

// A typical mistake for one lesson: a label for the failure trace, the rows laid on the field, and
// the kind of answer the check must give. Each mistake is run on every target, so it must get the
// same kind on all of them.
struct Wrong {
    const char* what;
    std::vector<RowCard> rows;
    Kind kind;
    const char* en; // the answer in English, or null to check only its kind
};

// The cases for one lesson: the rows of a program that meets its goal, and its typical mistakes.
// The main test asserts at least two mistakes for each lesson.
struct LessonCase {
    std::vector<RowCard> solution;
    std::vector<Wrong> wrong;
};

// A wait card of the kind that takes any number of seconds, with the value as the text typed into
// it. For example, wait("0.5") is the half-second wait used in the quick and rhythm lessons.
RowCard wait(const char* seconds) {
    return card(kWaitAny, seconds);
}

// The cases keyed by lesson id, built once on the first call as a function-local static. The main
// test asserts that the table's size equals the pack's size and that every lesson's id is found
// here. So a new built-in lesson without an entry fails, and so does an entry left behind for a
// lesson that is gone.
const std::map<std::string, LessonCase>& cases() {
    static const std::map<std::string, LessonCase> table = {
        {"light-on",
         {{card(kLedOn)},
          {{"the wrong card", {card(kLedOff)}, Kind::missing, "The LED should go on."},
           {"turned off again",
            {card(kLedOn), card(kWait1), card(kLedOff)},
            Kind::tooSoon,
            "The LED should stay on for 3 seconds."}}}},
        {"on-then-off",
         {{card(kLedOn), card(kWait1), card(kLedOff)},
          {{"no wait", {card(kLedOn), card(kLedOff)}, Kind::tooSoon, nullptr},
           {"too long",
            {card(kLedOn), card(kWait3), card(kLedOff)},
            Kind::tooLate,
            "The LED should go off after 1 second (now after 3 seconds)."}}}},
        {"blink",
         {{card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kForeverEnd)},
          {{"once",
            {card(kLedOn), card(kWait1), card(kLedOff), card(kWait1)},
            Kind::tooFew,
            "The LED should go on at least 3 times (now 1)."},
           {"no wait after off",
            {card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kForeverEnd)},
            Kind::tooSoon,
            "The LED should stay off for 1 second."}}}},
        {"blink-three",
         {{card(kRepeat3), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kRepeat3End)},
          {{"for ever",
            {card(kForever), card(kLedOn), card(kWait1), card(kLedOff), card(kWait1), card(kForeverEnd)},
            Kind::tooMany,
            "The LED should go on only 3 times."},
           {"once", {card(kLedOn), card(kWait1), card(kLedOff), card(kWait1)}, Kind::tooFew, nullptr}}}},
        {"quick-five",
         {{card(kRepeat5), card(kLedOn), wait("0.5"), card(kLedOff), wait("0.5"), card(kRepeat5End)},
          {{"slow",
            {card(kRepeat5), card(kLedOn), wait("1"), card(kLedOff), wait("1"), card(kRepeat5End)},
            Kind::tooLate,
            "The LED should go off after 0.5 seconds (now after 1 second)."},
           {"three",
            {card(kRepeat3), card(kLedOn), wait("0.5"), card(kLedOff), wait("0.5"), card(kRepeat3End)},
            Kind::tooFew,
            nullptr}}}},
        {"ten-blinks",
         {{card(kRepeatAny, "10"), card(kLedOn), wait("0.2"), card(kLedOff), wait("0.2"),
           card(kRepeatAnyEnd)},
          {{"nine",
            {card(kRepeatAny, "9"), card(kLedOn), wait("0.2"), card(kLedOff), wait("0.2"),
             card(kRepeatAnyEnd)},
            Kind::tooFew,
            "The LED should go on 10 times (now 9)."},
           {"slow",
            {card(kRepeatAny, "10"), card(kLedOn), wait("0.5"), card(kLedOff), wait("0.5"),
             card(kRepeatAnyEnd)},
            Kind::tooLate,
            nullptr}}}},
        {"beep-three",
         {{card(kRepeat3), card(kBeep), wait("0.5"), card(kRepeat3End)},
          {{"no wait", {card(kRepeat3), card(kBeep), card(kRepeat3End)}, Kind::tooSoon, nullptr},
           {"five",
            {card(kRepeat5), card(kBeep), wait("0.5"), card(kRepeat5End)},
            Kind::tooMany,
            "The buzzer should beep only 3 times."}}}},
        {"rhythm",
         {{card(kForever), card(kBeep), wait("0.5"), card(kBeep), wait("0.5"), card(kBeep), wait("1.5"),
           card(kForeverEnd)},
          {{"no rest", {card(kForever), card(kBeep), wait("0.5"), card(kForeverEnd)}, Kind::tooSoon, nullptr},
           {"once",
            {card(kBeep), wait("0.5"), card(kBeep), wait("0.5"), card(kBeep), wait("1.5")},
            Kind::tooFew,
            nullptr}}}},
        {"loops-in-loops",
         {{card(kRepeat3), card(kLedOn), card(kRepeat3), card(kBeep), wait("0.5"), card(kRepeat3End),
           card(kLedOff), card(kWait1), card(kRepeat3End)},
          {{"no outer repeat",
            {card(kLedOn), card(kRepeat3), card(kBeep), wait("0.5"), card(kRepeat3End), card(kLedOff),
             card(kWait1)},
            Kind::tooFew,
            nullptr},
           {"no wait between beeps",
            {card(kRepeat3), card(kLedOn), card(kRepeat3), card(kBeep), card(kRepeat3End), card(kLedOff),
             card(kWait1), card(kRepeat3End)},
            Kind::tooSoon,
            nullptr}}}},
        {"pins",
         {{card(pinOn(1)), card(kWait1), card(pinOn(2)), card(kWait1), card(pinOff(1)), card(pinOff(2))},
          {{"both at once",
            {card(pinOn(1)), card(pinOn(2)), card(kWait1), card(pinOff(1)), card(pinOff(2))},
            Kind::tooSoon,
            "The pins should stay like this for 1 second."},
           {"left on",
            {card(pinOn(1)), card(kWait1), card(pinOn(2)), card(kWait1)},
            Kind::missing,
            nullptr}}}},
        {"servo",
         {{card(kLeftServo1), card(kWait1), card(kLeftServo3)},
          {{"the right servo",
            {card(kRightServo1), card(kWait1), card(kRightServo3)},
            Kind::missing,
            nullptr},
           {"no wait",
            {card(kLeftServo1), card(kLeftServo3)},
            Kind::tooSoon,
            "The left servo should stay at 1 for 1 second."}}}},
        {"both-servos",
         {{card(kForever), card(kLeftServo1), card(kRightServo1), card(kWait1), card(kLeftServo3),
           card(kRightServo3), card(kWait1), card(kForeverEnd)},
          {{"once",
            {card(kLeftServo1), card(kRightServo1), card(kWait1), card(kLeftServo3), card(kRightServo3),
             card(kWait1)},
            Kind::tooFew,
            nullptr},
           {"one servo",
            {card(kForever), card(kLeftServo1), card(kWait1), card(kLeftServo3), card(kWait1),
             card(kForeverEnd)},
            Kind::wrongEffect,
            "The right servo should turn to 1 at once."}}}},
        {"drive",
         {{card(kForward), card(kWait1), card(kWait1), card(kStop)},
          {{"no stop",
            {card(kForward), card(kWait1), card(kWait1)},
            Kind::missing,
            "The car should stop after 2 seconds."},
           {"too short",
            {card(kForward), card(kWait1), card(kStop)},
            Kind::tooSoon,
            "The car should stop after 2 seconds (now after 1 second)."}}}},
        {"there-and-back",
         {{card(kForward), card(kWait1), card(kWait1), card(kBack), card(kWait1), card(kWait1), card(kStop)},
          {{"not back",
            {card(kForward), card(kWait1), card(kWait1), card(kStop)},
            Kind::wrongEffect,
            nullptr},
           {"back too short",
            {card(kForward), card(kWait1), card(kWait1), card(kBack), card(kWait1), card(kStop)},
            Kind::tooSoon,
            nullptr}}}},
        {"turn-around",
         {{card(kForward), card(kWait1), card(kWait1), card(kLeftStrong), card(kWait1), card(kForward),
           card(kWait1), card(kWait1), card(kStop)},
          {{"turned right",
            {card(kForward), card(kWait1), card(kWait1), card(kRightStrong), card(kWait1), card(kForward),
             card(kWait1), card(kWait1), card(kStop)},
            Kind::wrongEffect,
            nullptr},
           {"no stop",
            {card(kForward), card(kWait1), card(kWait1), card(kLeftStrong), card(kWait1), card(kForward),
             card(kWait1), card(kWait1)},
            Kind::missing,
            nullptr}}}},
    };
    // Returned by reference, so each find below looks in the same map.
    return table;
}

// Checks every lesson in the built-in pack, and the lookup by id, against the table above.
TEST(BuiltInLessons, TwelveOrMoreEachWithASolutionAndTypicalMistakes) {
    // Held by reference: the address check further down compares findBuiltInLesson's result with
    // the addresses of these very elements.
    const std::vector<Lesson>& pack = builtInLessons();
    ASSERT_GE(pack.size(), 12u);
    // This check matters together with the find below. Ids are unique because the lookup must
    // return each lesson itself, and every id must have an entry. With equal sizes, that makes
    // lessons and entries pair off one to one.
    EXPECT_EQ(pack.size(), cases().size()) << "every built-in lesson has its cases here";
    for (const Lesson& lesson : pack) {
        // Labels every failure below with the lesson's id.
        SCOPED_TRACE(lesson.id);
        // The goal must be one the checker can compare with. GoalCompareTest shows that a faulted
        // goal is never met.
        EXPECT_FALSE(goalFault(lesson.goal));
        // Both the Japanese and the English title must be filled in. The same holds for the goal
        // text on the next line.
        EXPECT_FALSE(lesson.title.ja.empty() || lesson.title.en.empty());
        EXPECT_FALSE(lesson.goalText.ja.empty() || lesson.goalText.en.empty());
        EXPECT_FALSE(lesson.hints.empty());
        // The lookup must return a pointer to this element, not to a copy or to another lesson
        // with the same id.
        EXPECT_EQ(findBuiltInLesson(lesson.id), &lesson);
        const auto it = cases().find(lesson.id);
        // An ASSERT here returns from the whole test, so the lessons after a missing entry are not
        // checked.
        ASSERT_NE(it, cases().end());
        const LessonCase& c = it->second;
        // This also returns from the whole test on failure, skipping the remaining lessons.
        ASSERT_GE(c.wrong.size(), 2u);
        // Empty rows are skipped. Every card in the solution must be one the lesson offers, and a
        // failure prints the card's tab and index.
        for (const RowCard& row : c.solution)
            EXPECT_TRUE(row.empty || lesson.allows(row.kind))
                << "card " << row.kind.tab << "," << row.kind.index;
        // Each target gets its own run of the solution, the start program and every mistake.
        for (const Target target : kTargets) {
            SCOPED_TRACE(targetName(target));
            // check lays the rows out as a program, runs it on this target and compares the result
            // with the lesson's goal.
            const CheckResult met = check(c.solution, target, lesson.goal);
            // On failure the whole result is printed, including its kind, row and messages.
            EXPECT_TRUE(met.met()) << ::testing::PrintToString(met);
            // The program it starts from is not the answer yet.
            const CheckResult start = checkProgram(StoredField(lesson.start), target, lesson.goal);
            // Unlike the rows above, the start program comes from the lesson's stored field data.
            EXPECT_FALSE(start.met());
            for (const Wrong& wrong : c.wrong) {
                SCOPED_TRACE(wrong.what);
                // Each mistake is run on the same target as the solution above.
                const CheckResult r = check(wrong.rows, target, lesson.goal);
                EXPECT_EQ(r.kind, wrong.kind) << ::testing::PrintToString(r);
                // English text is compared only when the case gives one. The Japanese message is
                // checked for every mistake on the next lines.
                if (wrong.en) {
                    EXPECT_EQ(r.message.en, wrong.en);
                }
                // An answer that is not met must always carry a Japanese message, even when its
                // English text is not checked.
                EXPECT_FALSE(r.message.ja.empty());
                // A row is marked unless nothing the goal watches happened at all.
                if (r.kind != Kind::missing || r.step != 0) {
                    // Only a "missing" answer at step 0 may leave the row unmarked.
                    // GoalCompareTest's "nothing at all" case shows this: it gets missing, step 0
                    // and row -1.
                    EXPECT_GE(r.row, 0) << ::testing::PrintToString(r);
                }
            }
        }
    }
    // An unknown id gives a null pointer rather than some lesson.
    EXPECT_EQ(findBuiltInLesson("no-such-lesson"), nullptr);
}

} // namespace
