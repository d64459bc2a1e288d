#pragma once

#include "cards/CardCode.h"
#include "lessons/Lesson.h"
#include "lessons/LocalText.h"
#include "lessons/ProgramTrace.h"

#include <optional>
#include <string>
#include <vector>

namespace lessons {

// "Make a lesson from this program": the goal is what the program does on the board, the cards
// those it uses, the texts a start the teacher then rewrites.
class LessonMaker {
  public:
    struct Made {
        std::optional<Lesson> lesson;
        // Why no lesson could be made: "This program can't become a lesson: ..." / "この プログラムは
        // レッスンに できないよ: ...".
        LocalText refusal;

        bool ok() const { return lesson.has_value(); }
    };

    // Runs the program on a board of `target` (runProgram: main thread, no transfer running) for
    // kSeconds and makes the lesson `id` (LessonFile::isLessonId) from what it did.
    static Made fromProgram(const std::vector<program::StoredCard>& program, Target target,
                            const std::string& id);

    // The goal of a trace: the changes as the eye sees them (those within kInstant one moment, a
    // flash none), each with its time to the next. A program that runs on past the span, or that
    // ends after repeating itself, gets a repeat: the shortest part that repeats to the end, as
    // often as it did when it ended, and at least as often as it did (up to three) when it runs on.
    static Goal goalOf(const ProgramTrace& trace);

    // Board time a program is run for.
    static constexpr double kSeconds = 30;
};

} // namespace lessons
