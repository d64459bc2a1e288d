#pragma once

#include "lessons/LocalText.h"

#include <optional>
#include <vector>

namespace lessons {

// ---- the goal form -----------------------------------------------------------------------------
//
// A lesson's goal is what the board should be seen and heard to do, in order: steps, each an
// effect (the LED, the buzzer, the car's motors, the output pins, a servo) and how long until the
// next step, and repeats of steps with their counts. docs/LESSONS.md describes it for teachers.
//
//     blink at least three times:   repeat 3 or more [LED on, 1 s] [LED off, 1 s]
//     beep three times:             repeat exactly 3 [beep, 0.5 s]; then nothing more
//     drive, then stop:             [car forward, 2 s] [car stop]
//     a servo:                      [servo 3 at 60, 1 s] [servo 3 at 230]
//
// What a child's program may vary and still meet it (the check, LessonCheck.h, allows for it):
// - when the first effect comes: a wait before it costs nothing;
// - how a repeat is made: a forever loop, a counted loop or the cards laid out one after another,
//   as long as the board does it the number of times asked (and "or more" takes a forever loop);
// - the time a statement takes, and jam's waits in sixtieths of a second: every time is met
//   within its tolerance or kTimeSlack, whichever is larger;
// - changes closer together than kInstant: two cards switching the pins one after another, or
//   the LED and the buzzer "at the same time" in either order, are one moment, as the eye sees it;
//   a change undone within kInstant is no change at all (a flash nobody sees);
// - effects of a kind the goal does not mention (a beep in a lesson about the LED).
// The last step's time is a least time: "LED on, 3 s" at the end is met by a LED left on.

// What a step does. `car` and `pins` both set the output pins; they differ only in how the
// lesson talks about them (the car's motors, or pin numbers).
enum class EffectKind { led, beep, car, pins, servo };

// How long from a step's effect to the next step's: about `seconds`, within the tolerance (a
// fraction of it) or kTimeSlack, whichever is larger; with `atLeast`, that long or longer.
struct Timing {
    static constexpr double kDefaultTolerance = 0.1;

    std::optional<double> seconds; // nothing: any time
    double tolerance = kDefaultTolerance;
    bool atLeast = false;

    bool operator==(const Timing&) const = default;
};

struct GoalStep {
    EffectKind effect = EffectKind::led;
    // servo: the PWM pin, 1 to 6 (the paprika cards use 3 and 4). 0 for the others.
    int pin = 0;
    // led: 1 on, 0 off. car and pins: output pins 1 to 6 as the bits 1, 2, 4, 8, 16, 32, all six
    // as they are after the step (the car: 33 forward, 0 stop, 18 back, 34/32/16 left strong,
    // medium, gentle, 17/1/2 right). servo: the pulse in units of 10 µs (60, 145, 230 on the
    // cards). beep: unused.
    int value = 0;
    Timing time;

    bool operator==(const GoalStep&) const = default;
};

// A step, or a repeat of the items of `body` (when it holds any), `times` times at least and
// `atMost` at most; no `atMost` is "or more", which only the last item of a goal may be.
struct GoalItem {
    GoalStep step;
    std::vector<GoalItem> body;
    int times = 1;
    std::optional<int> atMost = 1;

    bool isRepeat() const { return !body.empty(); }
    bool operator==(const GoalItem&) const = default;

    static GoalItem of(const GoalStep& step);
    static GoalItem repeat(std::vector<GoalItem> body, int times, std::optional<int> atMost);
};

// What may follow the goal's last step: nothing more of what it watches (the count of a repeat is
// then exact), or anything.
enum class GoalEnd { nothingMore, anything };

struct Goal {
    std::vector<GoalItem> items;
    GoalEnd end = GoalEnd::nothingMore;

    bool operator==(const Goal&) const = default;
};

// ---- what the check allows for -------------------------------------------------------------------

// Every time is met within this much either way, however small the tolerance: jam waits in
// sixtieths of a second, and a board takes time for each statement.
inline constexpr double kTimeSlack = 0.05;
// Changes closer together than this are one moment.
inline constexpr double kInstant = 0.05;

// ---- limits of a goal (a lesson file holding more is refused) -----------------------------------

inline constexpr int kMaxGoalSteps = 64;       // steps written in the goal, repeats' steps among them
inline constexpr int kMaxRepeatDepth = 4;      // repeats inside repeats
inline constexpr int kMaxRepeatTimes = 1000;   // a repeat's count
inline constexpr double kMaxStepSeconds = 600; // one step's time
// A program that meets the goal to the letter runs at most this long (goalSeconds), so that a
// check's run stays within its budget.
inline constexpr double kMaxGoalSeconds = 60;
// Effects the shortest program that meets the goal makes, at most.
inline constexpr long long kMaxGoalEffects = 5000;

// Why the goal cannot be checked (empty, beyond the limits, a step that changes nothing, such as
// "LED on" right after "LED on"), or nothing when it can.
std::optional<LocalText> goalFault(const Goal& goal);

// How long a program that meets the goal to the letter runs, in seconds: every step's time, each
// repeat taken its least number of times, the last step's time included.
double goalSeconds(const Goal& goal);

// ---- channels: what a goal watches ---------------------------------------------------------------

// The LED, the output pins, the pulse of each PWM pin 1 to 6, and the buzzer.
inline constexpr int kLedChannel = 0;
inline constexpr int kOutputsChannel = 1;
inline constexpr int kBeepChannel = 8;
inline constexpr int kChannelCount = 9;
inline constexpr int pwmChannel(int pin) {
    return 1 + pin;
}
int channelOf(const GoalStep& step);

// The steps in the order they are written (a repeat's body once), numbered from 0: how the check
// names the step that differs and the picture names its tiles.
std::vector<const GoalStep*> stepsInOrder(const Goal& goal);

} // namespace lessons
