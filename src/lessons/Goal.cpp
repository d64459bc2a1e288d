/*
 * Builds goal items and checks that a goal can be used, and offers the two walks other code needs:
 * the goal's total time and its steps in written order. goalFault hands the goal to a Checker,
 * whose run first checks its shape (counts, ranges, nesting, where an "or more" repeat may sit)
 * and then the limits on steps, effects and seconds. Only after that does it walk the goal as a
 * program would, keeping the last value set on each channel in state_ to find steps that change
 * nothing. The size checks come before the walk because itemsEffects and itemsSeconds multiply by
 * repeat counts that shape has already bounded.
 */
#include "lessons/Goal.h"

#include "lessons/GoalWords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace lessons {

// A plain step: body stays empty, so isRepeat is false, and times and atMost keep their defaults
// of 1.
GoalItem GoalItem::of(const GoalStep& step) {
    GoalItem item;
    item.step = step;
    return item;
}

// The item counts as a repeat only while body holds items. times is the least count and atMost the
// most; nullopt means "or more".
GoalItem GoalItem::repeat(std::vector<GoalItem> body, int times, std::optional<int> atMost) {
    GoalItem item;
    item.body = std::move(body);
    item.times = times;
    item.atMost = atMost;
    return item;
}

// Maps a step to its index in the checker's state array. car and pins share the outputs channel
// because both set the same pins. Servo pins are clamped to 1 to 6, so the index stays between 2
// and 7 even when a bad pin has not yet been refused; pin 9, for example, becomes channel 7.
int channelOf(const GoalStep& step) {
    switch (step.effect) {
    case EffectKind::led:
        return kLedChannel;
    case EffectKind::beep:
        return kBeepChannel;
    case EffectKind::car:
    case EffectKind::pins:
        return kOutputsChannel;
    case EffectKind::servo:
        return pwmChannel(std::clamp(step.pin, 1, 6));
    }
    // Reached only for a value outside the enum.
    return kLedChannel;
}

namespace {

// Depth first, with each repeat's body visited once, so the order matches the step numbers the
// checker and the picture use. The pointers refer into the goal and are valid only as long as it
// is.
void collect(const std::vector<GoalItem>& items, std::vector<const GoalStep*>& out) {
    for (const GoalItem& item : items) {
        if (item.isRepeat()) {
            collect(item.body, out);
        } else {
            out.push_back(&item.step);
        }
    }
}

// A least-time total: a repeat counts `times` copies of its body, and a step without seconds
// counts 0. For example, times(3, {led(1, 1.0), led(0, 1.0)}) gives 3 × 2 = 6.
double itemsSeconds(const std::vector<GoalItem>& items) {
    double total = 0;
    for (const GoalItem& item : items)
        total += item.isRepeat() ? item.times * itemsSeconds(item.body) : item.step.time.seconds.value_or(0);
    return total;
}

// Effects of the shortest way through, held at a bound past any limit so that it cannot overflow.
long long itemsEffects(const std::vector<GoalItem>& items) {
    // kPast is 5001. Each repeat's product is capped before it is added, and the sum after, so
    // 1000 nested inside 1000 stays at 5001. Once shape has passed, times is at most 1000, so the
    // product itself fits.
    constexpr long long kPast = kMaxGoalEffects + 1;
    long long total = 0;
    for (const GoalItem& item : items) {
        total += item.isRepeat() ? std::min(kPast, item.times * itemsEffects(item.body)) : 1;
        total = std::min(total, kPast);
    }
    return total;
}

// step counts from 0 but the message counts from 1, so step 0 reads "Step 1".
LocalText numbered(int step, const std::string& ja, const std::string& en) {
    const std::string n = std::to_string(step + 1);
    return {n + "ばんめの ステップ: " + ja, "Step " + n + ": " + en};
}

// A car value is valid exactly when GoalWords has words for it, so the check and the wording share
// one table.
bool isCarValue(int value) {
    return carWords(value).has_value();
}

// Walks the goal as a program that meets it would, the state of each channel with it.
class Checker {
  public:
    explicit Checker(const Goal& goal) : goal_(goal) {}

    // The order matters: shape bounds counts and times before itemsEffects and itemsSeconds
    // multiply by them, and the change walk runs last, on a goal of known size.
    std::optional<LocalText> run() {
        if (goal_.items.empty())
            return LocalText{"もくひょうに ステップが ないよ。", "The goal has no steps."};
        if (const auto fault = shape(goal_.items, 0, true)) return fault;
        // shape stops counting at kMaxGoalSteps + 1 and returns nothing, so the too-many message
        // is given here, once.
        if (steps_ > kMaxGoalSteps)
            return LocalText{"もくひょうの ステップが おおすぎるよ（" + std::to_string(kMaxGoalSteps) +
                                 " まで）。",
                             "The goal has too many steps (at most " + std::to_string(kMaxGoalSteps) + ")."};
        if (itemsEffects(goal_.items) > kMaxGoalEffects)
            return LocalText{"くりかえしの かずが おおすぎるよ。",
                             "The goal's repeats ask for too many effects."};
        if (itemsSeconds(goal_.items) > kMaxGoalSeconds)
            return LocalText{"もくひょうが ながすぎるよ（" +
                                 std::to_string(static_cast<int>(kMaxGoalSeconds)) + "びょう まで）。",
                             "The goal takes too long (at most " +
                                 std::to_string(static_cast<int>(kMaxGoalSeconds)) + " seconds)."};
        // Every channel starts at 0, all off, so a first step of "LED off" or "car stop" is
        // refused as a change of nothing.
        step_ = 0;
        state_.fill(0);
        return changes(goal_.items);
    }

  private:
    // Counts, ranges and nesting.
    std::optional<LocalText> shape(const std::vector<GoalItem>& items, int depth, bool top) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const GoalItem& item = items[i];
            if (!item.isRepeat()) {
                if (++steps_ > kMaxGoalSteps) return std::nullopt; // said once, by the caller
                if (const auto fault = stepFault(item.step))
                    return numbered(steps_ - 1, fault->ja, fault->en);
                continue;
            }
            // depth counts the enclosing repeats, and top-level items sit at 0, so four nested
            // repeats pass and a fifth is refused.
            if (depth + 1 > kMaxRepeatDepth)
                return LocalText{"くりかえしの なかの くりかえしが ふかすぎるよ。",
                                 "Repeats are nested too deep (at most " + std::to_string(kMaxRepeatDepth) +
                                     ")."};
            // For an "or more" repeat the most is taken as its least, so only times is
            // range-checked. times(3) and orMore(3) both give a most of 3, while a repeat of 5 to
            // 3 is refused.
            const int most = item.atMost.value_or(item.times);
            if (item.times < 1 || item.times > kMaxRepeatTimes || most < item.times || most > kMaxRepeatTimes)
                return LocalText{"くりかえしの かずが おかしいよ（1から " + std::to_string(kMaxRepeatTimes) +
                                     "）。",
                                 "A repeat's count must be 1 to " + std::to_string(kMaxRepeatTimes) +
                                     ", its most no less than its least."};
            // An open count is allowed only on the last item of the top list. Inside a repeat, top
            // is false, so an open count is refused at any depth.
            if (!item.atMost && !(top && i + 1 == items.size()))
                return LocalText{"「いじょう」の くりかえしは もくひょうの さいごだけに できるよ。",
                                 "Only the goal's last item may repeat \"or more\" times."};
            // Steps inside the body count towards the same steps_ total.
            if (const auto fault = shape(item.body, depth + 1, false)) return fault;
        }
        return std::nullopt;
    }

    static std::optional<LocalText> stepFault(const GoalStep& step) {
        const Timing& time = step.time;
        // A missing time is fine. A given time must be finite and from 0 to 600 s; NaN fails
        // isfinite and is refused. The tolerance is a fraction of the time, from 0 to 1.
        if (time.seconds &&
            !(std::isfinite(*time.seconds) && *time.seconds >= 0 && *time.seconds <= kMaxStepSeconds))
            return LocalText{
                "じかんは 0から " + std::to_string(static_cast<int>(kMaxStepSeconds)) + "びょう だよ。",
                "a time must be 0 to " + std::to_string(static_cast<int>(kMaxStepSeconds)) + " seconds."};
        if (!(std::isfinite(time.tolerance) && time.tolerance >= 0 && time.tolerance <= 1))
            return LocalText{"ずれの はんいは 0から 1 だよ。", "a tolerance must be 0 to 1."};
        switch (step.effect) {
        case EffectKind::led:
            if (step.value != 0 && step.value != 1)
                return LocalText{"LEDは 0か 1 だよ。", "the LED is 0 or 1."};
            break;
        // A beep's value is never read, so it is not checked.
        case EffectKind::beep:
            break;
        case EffectKind::car:
            if (!isCarValue(step.value))
                return LocalText{
                    "くるまの うごきが カードに ないよ。",
                    "the car's value must be one a card sets (33, 0, 18, 34, 32, 16, 17, 1, 2)."};
            break;
        case EffectKind::pins:
            // 0 to 63 covers the six pin bits.
            if (step.value < 0 || step.value > 63)
                return LocalText{"ピンは 0から 63 だよ。", "the pins' value must be 0 to 63."};
            break;
        case EffectKind::servo:
            if (step.pin < 1 || step.pin > 6)
                return LocalText{"さーぼの ピンは 1から 6 だよ。", "a servo's pin must be 1 to 6."};
            if (step.value < 0 || step.value > 10000)
                return LocalText{"さーぼの あたいは 0から 10000 だよ。",
                                 "a servo's value must be 0 to 10000."};
            break;
        }
        return std::nullopt;
    }

    // Every step changes what it sets: from all off at the start, and round each repeat that can
    // run twice (its body is walked twice, so that its last step meets its first again).
    std::optional<LocalText> changes(const std::vector<GoalItem>& items) {
        for (const GoalItem& item : items) {
            if (item.isRepeat()) {
                const int before = step_;
                // A repeat that may run twice or more, "or more" included, is walked twice, so the
                // state left by its last step meets its first step. A repeat that runs at most
                // once is walked once.
                const int passes = item.atMost.value_or(2) >= 2 ? 2 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    // step_ goes back to the body's first number on each pass, so a fault found on
                    // the second pass names the written step.
                    step_ = before;
                    if (const auto fault = changes(item.body)) return fault;
                }
                continue;
            }
            const GoalStep& step = item.step;
            const int channel = channelOf(step);
            // The buzzer is exempt because each beep is an event of its own. For example, led(1)
            // followed by led(1) is refused as "Step 2", while led(1), beep, led(0) passes.
            if (channel != kBeepChannel && state_[static_cast<std::size_t>(channel)] == step.value)
                return numbered(step_, "まえと おなじで なにも かわらないよ。",
                                "it changes nothing: the board is like that already.");
            state_[static_cast<std::size_t>(channel)] = step.value;
            ++step_;
        }
        return std::nullopt;
    }

    const Goal& goal_;
    int steps_ = 0;
    int step_ = 0;
    // The last value set on each channel, indexed by channelOf.
    std::array<int, kChannelCount> state_{};
};

} // namespace

// A fresh Checker is made for each call, so counters and state never carry over from one goal to
// the next.
std::optional<LocalText> goalFault(const Goal& goal) {
    return Checker(goal).run();
}

double goalSeconds(const Goal& goal) {
    return itemsSeconds(goal.items);
}

std::vector<const GoalStep*> stepsInOrder(const Goal& goal) {
    std::vector<const GoalStep*> out;
    collect(goal.items, out);
    return out;
}

} // namespace lessons
