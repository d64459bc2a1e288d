// A lesson's Check. Target: a program that runs 30 s and more of board time is typed, run on the
// virtual clock and compared with the goal in under 100 ms. The costliest program is a loop
// without waits (the board steps all the time); a blinking LED mostly waits.
#include "cards/DeviceManager.h"
#include "lessons/BuiltInLessons.h"
#include "lessons/LessonCards.h"
#include "lessons/LessonCheck.h"
#include "lessons/StoredField.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace lessons;
using namespace lessons::cards;

namespace {

struct Program {
    const char* lesson;
    std::vector<RowCard> rows;
};

const std::vector<Program>& programs() {
    static const std::vector<Program> list = {
        // Blinks for ever: the whole 30 s span is run.
        {"blink", {{kForever}, {kLedOn}, {kWait1}, {kLedOff}, {kWait1}, {kForeverEnd}}},
        // A loop that never waits: the board steps through all 30 s.
        {"rhythm", {{kForever}, {kBeep}, {kForeverEnd}}},
        // The car lesson's answer: a few effects, then it ends.
        {"turn-around",
         {{kForward}, {kWait1}, {kWait1}, {kLeftStrong}, {kWait1}, {kForward}, {kWait1}, {kWait1}, {kStop}}},
        // Nested counted loops running on past the goal, with waits.
        {"loops-in-loops",
         {{kForever},
          {kLedOn},
          {kRepeat3},
          {kBeep},
          {kWaitAny, "0.5"},
          {kRepeat3End},
          {kLedOff},
          {kWait1},
          {kForeverEnd}}},
    };
    return list;
}

void Check(benchmark::State& state) {
    const Program& program = programs()[static_cast<std::size_t>(state.range(0))];
    const auto target = static_cast<Target>(state.range(1));
    const Lesson* lesson = findBuiltInLesson(program.lesson);
    const StoredField field(onRows(program.rows));
    state.SetLabel(std::string(program.lesson) + (target == Target::jam ? " jam" : " latte") + ", " +
                   std::to_string(static_cast<int>(checkSeconds(lesson->goal))) + " s of board time");
    for (auto _ : state) {
        const CheckResult result = checkProgram(field, target, lesson->goal);
        benchmark::DoNotOptimize(result);
    }
}

} // namespace

BENCHMARK(Check)
    ->ArgsProduct({{0, 1, 2, 3}, {static_cast<int>(Target::jam), static_cast<int>(Target::latte)}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
