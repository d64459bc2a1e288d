#include "lessons/LessonMaker.h"

#include "lessons/GoalWords.h"
#include "lessons/StoredField.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace lessons {

namespace {

// A change as the check sees it: changes on a channel closer than kInstant are one, and one that
// returns to what was before is none.
std::vector<TraceEvent> seen(const std::vector<TraceEvent>& events) {
    std::vector<TraceEvent> out;
    std::vector<int> shown(kChannelCount, 0);
    std::vector<std::optional<std::size_t>> last(kChannelCount);
    std::vector<int> before(kChannelCount, 0);
    for (const TraceEvent& event : events) {
        const auto channel = static_cast<std::size_t>(event.channel);
        if (channel >= kChannelCount) continue;
        if (event.channel != kBeepChannel && last[channel] && event.at - out[*last[channel]].at < kInstant) {
            TraceEvent& previous = out[*last[channel]];
            if (event.value == before[channel]) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(*last[channel]));
                // Later indices moved down by one.
                for (auto& l : last)
                    if (l && *l > *last[channel]) --*l;
                last[channel].reset();
            } else {
                previous.value = event.value;
                previous.row = event.row;
            }
            continue;
        }
        before[channel] = shown[channel];
        shown[channel] = event.value;
        out.push_back(event);
        last[channel] = out.size() - 1;
    }
    return out;
}

GoalStep stepOf(const TraceEvent& event) {
    GoalStep step;
    if (event.channel == kLedChannel) {
        step.effect = EffectKind::led;
        step.value = event.value;
    } else if (event.channel == kBeepChannel) {
        step.effect = EffectKind::beep;
    } else if (event.channel == kOutputsChannel) {
        step.effect = carWords(event.value) ? EffectKind::car : EffectKind::pins;
        step.value = event.value;
    } else {
        step.effect = EffectKind::servo;
        step.pin = event.channel - 1;
        step.value = event.value;
    }
    return step;
}

double rounded(double seconds) {
    return std::round(seconds * 100) / 100;
}

// Steps alike enough to be one in a repeat: the same effect and, to a tolerance, the same time.
bool alike(const GoalStep& a, const GoalStep& b) {
    if (a.effect != b.effect || a.pin != b.pin || a.value != b.value) return false;
    if (a.time.seconds.has_value() != b.time.seconds.has_value()) return false;
    if (!a.time.seconds) return true;
    const double d = std::max(*a.time.seconds, *b.time.seconds);
    return std::abs(*a.time.seconds - *b.time.seconds) <=
           std::max(d * Timing::kDefaultTolerance, kTimeSlack) / 2;
}

} // namespace

Goal LessonMaker::goalOf(const ProgramTrace& trace) {
    const std::vector<TraceEvent> events = seen(trace.events);
    std::vector<GoalStep> steps;
    for (std::size_t i = 0; i < events.size(); ++i) {
        GoalStep step = stepOf(events[i]);
        if (i + 1 < events.size()) {
            step.time.seconds = rounded(events[i + 1].at - events[i].at);
        } else if (trace.ended && trace.end - events[i].at >= kInstant) {
            // What it shows last, it shows for good: at least as long as it was seen.
            step.time.seconds = std::min(rounded(trace.end - events[i].at), kMaxStepSeconds);
            step.time.atLeast = true;
        }
        steps.push_back(step);
    }

    // The shortest start and repeating part that cover the steps: whole passes for a program that
    // ended, the last pass cut short by the span's end for one that runs on.
    const std::size_t n = steps.size();
    std::optional<std::pair<std::size_t, std::size_t>> best; // start, length of the repeating part
    for (std::size_t start = 0; start < n && !best; ++start)
        for (std::size_t length = 1; start + 2 * length <= n; ++length) {
            if (trace.ended && (n - start) % length != 0) continue;
            // The last step's time is cut short by the span or is the program's end, not a pass's.
            bool repeats = stepOf(events[n - 1]) == stepOf(events[n - 1 - length]);
            for (std::size_t i = start + length; i + 1 < n && repeats; ++i)
                repeats = alike(steps[i], steps[i - length]);
            if (repeats) {
                best = {start, length};
                break;
            }
        }

    Goal goal;
    goal.end = GoalEnd::nothingMore;
    if (!best) {
        for (const GoalStep& step : steps)
            goal.items.push_back(GoalItem::of(step));
        return goal;
    }
    const auto [start, length] = *best;
    for (std::size_t i = 0; i < start; ++i)
        goal.items.push_back(GoalItem::of(steps[i]));
    std::vector<GoalItem> body;
    for (std::size_t i = start; i < start + length; ++i)
        body.push_back(GoalItem::of(steps[i]));
    const int passes = static_cast<int>((n - start) / length);
    if (trace.ended) {
        goal.items.push_back(GoalItem::repeat(std::move(body), passes, passes));
    } else {
        goal.items.push_back(GoalItem::repeat(std::move(body), std::min(passes, 3), std::nullopt));
    }
    return goal;
}

LessonMaker::Made LessonMaker::fromProgram(const std::vector<program::StoredCard>& program, Target target,
                                           const std::string& id) {
    const auto refused = [](const std::string& ja, const std::string& en) {
        Made made;
        made.refusal = {"この プログラムは レッスンに できないよ: " + ja + "。",
                        "This program can't become a lesson: " + en + "."};
        return made;
    };
    const StoredField field(program);
    const auto nothing = [&] {
        return refused("ボードが なにも しないよ", "the board does nothing with it");
    };
    bool anyCard = false;
    for (int row = 0; row < field.rowCount() && !anyCard; ++row)
        anyCard = field.placedCard(row, 0).has_value();
    if (!anyCard) return nothing();
    const ProgramTrace trace = runProgram(field, target, kSeconds);
    if (trace.fault) return refused("ボードで うごかないよ", "the board can't run it");
    if (trace.events.empty()) return nothing();

    Lesson lesson;
    lesson.id = id;
    lesson.title = {"あたらしい レッスン", "New lesson"};
    lesson.goalText = {"この プログラムと おなじに うごかそう。",
                       "Make the board do what this program does."};
    lesson.goal = goalOf(trace);
    if (const std::optional<LocalText> fault = goalFault(lesson.goal)) return refused(fault->ja, fault->en);
    std::set<program::CardKind> used;
    for (int row = 0; row < field.rowCount(); ++row)
        if (const std::optional<PlacedCard> card = field.placedCard(row, 0))
            used.insert({card->tab, card->index});
    lesson.cards.assign(used.begin(), used.end());
    Made made;
    made.lesson = std::move(lesson);
    return made;
}

} // namespace lessons
