#pragma once

#include "cards/CardCode.h"
#include "lessons/Goal.h"
#include "lessons/LocalText.h"
#include "lessons/ProgramTrace.h"

#include <optional>

class CardField;

namespace lessons {

// What a check found: the goal met, or the first thing that differs, said to the child.
struct CheckResult {
    enum class Kind {
        met,
        emptyProgram, // no card lies on a row
        unpairedLoop, // a repeat card without its end, or an end without its repeat: `row`
        cannotRun,    // the board stopped at a line it cannot run, or could not read the program
        missing,      // an effect the goal asks for never came
        wrongEffect,  // another effect came where the goal asks for one
        tooSoon,      // an effect came too soon after the one before it, or a state did not last
        tooLate,      // an effect came too late after the one before it
        tooFew,       // a repeat ran fewer times than the goal asks
        tooMany,      // a repeat ran more times than the goal allows, or more came after the goal
    };

    Kind kind = Kind::met;
    // In the child's words, both languages: "The LED should go off after 1 second." /
    // "1びょう たったら LEDを けそう。"
    LocalText message;
    // The field row to mark, -1 for none: the row of the effect that differs (for a missing one,
    // of the last effect that was right, after which it should come), of the loop card without
    // its partner, or of the line the board cannot run.
    int row = -1;
    // The goal's step that differs, numbered as stepsInOrder numbers them (and the picture's tiles
    // carry them), -1 for none. For a time that is wrong, the step whose time it is.
    int step = -1;
    // For a time that is wrong: what the goal asks and what the program took, in seconds.
    std::optional<double> expectedSeconds;
    std::optional<double> actualSeconds;

    bool met() const { return kind == Kind::met; }
};

// Checks a program against a goal: an empty field, loop cards without partners, then the program
// typed and run on a board of its own as Run would (runProgram) for checkSeconds(goal), and its
// trace compared with the goal (compareTrace). Main thread, while no transfer runs (see
// runProgram); a run costs at most a few tens of milliseconds (docs/PERFORMANCE.md).
CheckResult checkProgram(const CardField& field, Target target, const Goal& goal);

// How long a check runs the program, in seconds of board time: 30 s, or more for a long goal (half
// as long again as goalSeconds, and 10 s to spare), at most 100 s.
double checkSeconds(const Goal& goal);

// Compares what a program did with the goal (Goal.h says what may vary). The goal must be sound
// (goalFault gives nothing); a goal that is not is never met.
CheckResult compareTrace(const ProgramTrace& trace, const Goal& goal);

} // namespace lessons
