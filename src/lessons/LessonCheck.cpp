/*
 * Checks a child's card program against a lesson's goal and returns one result, with its message
 * in Japanese and English. checkProgram turns down an empty field and unpaired repeat cards, runs
 * the program for the span checkSeconds gives, and passes the trace to compareTrace. compareTrace
 * keeps only the channels the goal's steps use. see() folds changes shorter than kInstant into
 * flashes and groups the rest into moments that are seen together. Matcher then walks the goal's
 * items over those moments with one cursor: it checks each step's effect and the time since the
 * step before, tries repeats pass by pass, and reports the failure that got furthest along the
 * trace.
 */
#include "lessons/LessonCheck.h"

#include "cards/ProgramGenerator.h"
#include "cards/UnpairedLoops.h"
#include "lessons/GoalWords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace lessons {

namespace {

using Kind = CheckResult::Kind;

// Infinity stands for a time with no end: the end of the flash window when no moments are left,
// and how long the last state lasted when nothing follows it.
constexpr double kForever = std::numeric_limits<double>::infinity();

// ---- words ---------------------------------------------------------------------------------------

std::string rowNumber(int row) {
    // The field counts rows from 0, but the child reads them from 1: row 0 is shown as "1".
    return std::to_string(row + 1);
}

// "The LED should go off after 1 second" / "1びょう たったら LEDを けそう": without the full stop,
// which sentence() adds after anything appended.
LocalText shouldText(const GoalStep& step, const GoalStep* before) {
    const StepWords w = wordsFor(step);
    std::string en = w.enShould;
    std::string ja = w.jaObject + " " + w.jaVerb;
    // A step's time is how long its state should last before the next step, so the wait before
    // this step comes from the step before. A before of 1 second with atLeast gives "after 1
    // second or more"; a time of zero or less gives "at once".
    if (before && before->time.seconds) {
        const double d = *before->time.seconds;
        if (d <= 0) {
            en += " at once";
            ja = "すぐに " + ja;
        } else {
            const LocalText t = secondsText(d);
            en += " after " + t.en + (before->time.atLeast ? " or more" : "");
            ja = t.ja + (before->time.atLeast ? " いじょう" : "") + " たったら " + ja;
        }
    }
    return {ja, en};
}

LocalText sentence(const LocalText& text) {
    return {text.ja + "。", text.en + "."};
}

// " (now after 0.2 seconds)" / "（いまは 0.2びょう）"
LocalText nowText(double seconds) {
    // A wait below kTimeSlack is too short to name in seconds, so it reads "at once".
    if (seconds < kTimeSlack) return {"（いまは すぐ）", " (now at once)"};
    const LocalText t = secondsText(seconds);
    return {"（いまは " + t.ja + "）", " (now after " + t.en + ")"};
}

// " (now longer than 30 seconds)" / "（いまは 30びょうより ながい）": a state the span ended.
LocalText longerText(double seconds) {
    const LocalText t = secondsText(seconds);
    return {"（いまは " + t.ja + "より ながい）", " (now longer than " + t.en + ")"};
}

// "The LED should stay on for 3 seconds." / "LEDを 3びょう つけた ままに しよう。"
LocalText stayText(const GoalStep& step, double seconds) {
    const StepWords w = wordsFor(step);
    const LocalText t = secondsText(seconds);
    return {withTime(w.jaStay, t.ja) + "。", withTime(w.enStay, t.en) + "."};
}

// With times 3, an atMost of 3 gives "3 times", an atMost of 5 gives "3 to 5 times", and no atMost
// gives "at least 3 times"; a count of 1 reads "once".
LocalText countText(int times, std::optional<int> atMost) {
    const auto en = [](int n) { return n == 1 ? std::string("once") : std::to_string(n) + " times"; };
    const std::string n = std::to_string(times);
    if (!atMost) return {n + "かい いじょう", "at least " + en(times)};
    if (*atMost != times) return {n + "から " + std::to_string(*atMost) + "かい", n + " to " + en(*atMost)};
    return {n + "かい", en(times)};
}

const GoalStep& firstStep(const GoalItem& item) {
    // Goes down through nested repeats to their first plain step; it reads body.front(), so it
    // relies on each repeat body holding at least one item.
    return item.isRepeat() ? firstStep(item.body.front()) : item.step;
}

LocalText appended(LocalText text, const LocalText& more) {
    return {text.ja + more.ja, text.en + more.en};
}

// ---- the trace as the eye sees it -----------------------------------------------------------------

// A change undone or overtaken on its channel within kInstant: nobody saw it.
struct Flash {
    int channel;
    int value;
    double at;
    int row;
    double lasted;
};

// Changes within kInstant of the first: seen together, in any order. Each channel but the
// buzzer's has at most one change in a moment (closer changes are one), the buzzer any number.
struct Moment {
    double at = 0;
    std::array<int, kChannelCount> change{}; // event index, -1 for none
    std::vector<int> beeps;
    std::vector<int> order; // every event of the moment, in the order they came
};

struct Seen {
    std::vector<TraceEvent> events;
    std::vector<Flash> flashes;
    std::vector<Moment> moments;
};

Seen see(const ProgramTrace& trace, const std::array<bool, kChannelCount>& watched) {
    // A kept change, the value its channel held before it, and whether a later change undid it, in
    // which case it is dropped.
    struct Kept {
        TraceEvent event;
        int before;
        bool gone;
    };
    std::vector<Kept> kept;
    // For each channel, the indices into kept of its changes that still stand, the latest at the
    // back; popping one uncovers the change before it.
    std::array<std::vector<std::size_t>, kChannelCount> last;
    Seen seen;
    for (const TraceEvent& event : trace.events) {
        const auto channel = static_cast<std::size_t>(event.channel);
        // Channels that no goal step uses are dropped here, so a stray pin change can neither
        // match a step nor fail one.
        if (channel >= kChannelCount || !watched[channel]) continue;
        if (event.channel != kBeepChannel && !last[channel].empty()) {
            Kept& previous = kept[last[channel].back()];
            // The gap is measured from the kept change's own time, which an overtaking change
            // leaves in place, so two kept changes on one channel are at least kInstant apart.
            if (event.at - previous.event.at < kInstant) {
                seen.flashes.push_back({event.channel, previous.event.value, previous.event.at,
                                        previous.event.row, event.at - previous.event.at});
                // The LED goes on (it was 0) and off again within kInstant: off equals the value
                // before on, so both vanish and only the flash is left. A servo set to 1 and at
                // once to 3 keeps one change instead, at the first time, with value 3 and the
                // later row.
                if (event.value == previous.before) {
                    previous.gone = true;
                    last[channel].pop_back();
                } else {
                    previous.event.value = event.value;
                    previous.event.row = event.row;
                }
                continue;
            }
        }
        // A channel with no earlier change counts as 0 before its first one.
        const int before = last[channel].empty() ? 0 : kept[last[channel].back()].event.value;
        kept.push_back({event, before, false});
        last[channel].push_back(kept.size() - 1);
    }
    for (const Kept& k : kept)
        if (!k.gone) seen.events.push_back(k.event);

    for (std::size_t i = 0; i < seen.events.size(); ++i) {
        const TraceEvent& event = seen.events[i];
        // A moment spans kInstant from its first event, not from its latest, so a slow run of
        // changes splits into several moments.
        if (seen.moments.empty() || event.at - seen.moments.back().at >= kInstant) {
            Moment moment;
            moment.at = event.at;
            moment.change.fill(-1);
            seen.moments.push_back(std::move(moment));
        }
        Moment& moment = seen.moments.back();
        if (event.channel == kBeepChannel) {
            moment.beeps.push_back(static_cast<int>(i));
        } else {
            moment.change[static_cast<std::size_t>(event.channel)] = static_cast<int>(i);
        }
        moment.order.push_back(static_cast<int>(i));
    }
    return seen;
}

// ---- matching ------------------------------------------------------------------------------------

// How far the goal has been followed through the moments.
struct Cursor {
    std::size_t moment = 0;
    // Bit n set: the change on channel n in this moment was taken.
    unsigned used = 0; // channels whose change in this moment was taken
    std::size_t beepsUsed = 0;
    // Events taken in this moment; when this reaches the moment's size, settle moves on.
    std::size_t usedHere = 0;
    long long taken = 0; // events taken in all: how far along the trace
};

struct State {
    Cursor cursor;
    // The step taken last, when its event happened, and the row of that event.
    const GoalStep* previous = nullptr;
    int previousIndex = -1;
    double previousAt = 0;
    int previousRow = -1;
    // A repeat that just ran as many times as it may: one more pass is "too many".
    const GoalItem* fullRepeat = nullptr;
};

struct Failure {
    CheckResult result;
    // Of two failures, the one with the larger position went further along the trace and says
    // more.
    long long position = 0; // events taken when it was found
    bool cut = false;       // the trace ended (the span did, not the program) where more was due
};

class Matcher {
  public:
    // Numbers each goal step in stepsInOrder's order so a result can name the step it blames. The
    // matcher holds references to trace and goal, so both must outlive it.
    Matcher(const ProgramTrace& trace, const Goal& goal, Seen seen)
        : trace_(trace), goal_(goal), seen_(std::move(seen)) {
        const std::vector<const GoalStep*> steps = stepsInOrder(goal);
        for (std::size_t i = 0; i < steps.size(); ++i)
            index_[steps[i]] = static_cast<int>(i);
    }

    CheckResult run() {
        State state;
        if (std::optional<Failure> failure = items(goal_.items, state)) return furthest(std::move(*failure));
        if (std::optional<Failure> failure = ending(state)) return furthest(std::move(*failure));
        CheckResult met;
        met.message = {"できた！ もくひょう どおりに うごいたよ。",
                       "Well done! The board does what the lesson asks."};
        return met;
    }

  private:
    // A pass of a repeat that failed after the repeat had run enough times may have gone further
    // than what failed after it: the one that went furthest says the most.
    CheckResult furthest(Failure failure) const {
        // A 2-to-4 repeat's third pass takes one more event and fails at position 5, and the next
        // step then fails at 4, where the repeat left off: the pass's failure is reported.
        if (swallowed_ && swallowed_->position > failure.position) return swallowed_->result;
        return failure.result;
    }

    std::optional<Failure> items(const std::vector<GoalItem>& items, State& state) {
        for (const GoalItem& item : items) {
            std::optional<Failure> failure = item.isRepeat() ? repeat(item, state) : step(item.step, state);
            if (failure) return failure;
        }
        return std::nullopt;
    }

    std::optional<Failure> repeat(const GoalItem& item, State& state) {
        int count = 0;
        // With no atMost, passes go on until one fails; with one, at most atMost passes are tried.
        while (!item.atMost || count < *item.atMost) {
            // Each pass starts from a copy, so a failed pass can be undone and the cursor put back
            // where the pass began.
            const State saved = state;
            std::optional<Failure> failure = items(item.body, state);
            if (!failure) {
                ++count;
                continue;
            }
            if (failure->cut) {
                // The span ended in this pass: as far as it went it was right, and the program was
                // still going.
                if (count >= item.times) return std::nullopt;
                return failure;
            }
            // Tells whether the failed pass took any event; if it failed at its very first event,
            // the repeat had simply stopped.
            const bool advanced = failure->position > saved.cursor.taken;
            state = saved;
            // Once times passes are done, the extra pass was optional. Its failure is set aside,
            // the cursor goes back to the pass's start, and the items after the repeat are tried
            // from there.
            if (count >= item.times) {
                if (!swallowed_ || failure->position > swallowed_->position) swallowed_ = std::move(failure);
                break;
            }
            const Kind kind = failure->result.kind;
            // With times 3, two passes done, and the third failing at once with a missing or wrong
            // effect, the loop ran too few times. A failure deeper in a pass, or in the first
            // pass, is reported as itself.
            if (count >= 1 && !advanced && (kind == Kind::missing || kind == Kind::wrongEffect))
                return tooFew(item, count, state);
            return failure;
        }
        // Only a repeat that reached atMost arms fullRepeat, so the next step can tell an extra
        // pass apart from a plain wrong effect.
        if (item.atMost && count == *item.atMost) state.fullRepeat = &item;
        return std::nullopt;
    }

    std::optional<Failure> step(const GoalStep& goal, State& state) {
        const int index = index_.at(&goal);
        Cursor& cursor = state.cursor;
        // Skips moments whose changes are all taken, so the moment being checked still has a
        // change left.
        settle(cursor);
        if (cursor.moment >= seen_.moments.size()) {
            // With no moments left, a flash at any time after the step before still shows the
            // change happened, only too briefly.
            if (std::optional<Failure> flash = flashOf(goal, index, state, kForever)) return flash;
            // Still running at the span's end, and the state before has already lasted too long:
            // whatever comes next comes too late.
            if (!trace_.ended && state.previous && state.previous->time.seconds &&
                !state.previous->time.atLeast) {
                const double d = *state.previous->time.seconds;
                const double held = trace_.end - state.previousAt;
                // The step before holds 3 seconds with tolerance 0.2, so the allowance is 0.6
                // unless kTimeSlack is larger. If the state has held for 4 seconds (more than 3.6)
                // when the span ends, the next change is already late, and the step before is
                // blamed.
                if (held > d + std::max(d * state.previous->time.tolerance, kTimeSlack)) {
                    Failure failure = fail(
                        Kind::tooLate, sentence(appended(shouldText(goal, state.previous), longerText(held))),
                        state.previousRow, state.previousIndex, state);
                    failure.result.expectedSeconds = d;
                    failure.result.actualSeconds = held;
                    return failure;
                }
            }
            Failure failure = fail(Kind::missing, sentence(shouldText(goal, state.previous)),
                                   state.previousRow, index, state);
            // A miss in a trace the span cut short is marked cut, so a repeat that already ran
            // enough passes accepts it; once the program has ended, the miss is real.
            failure.cut = !trace_.ended;
            return failure;
        }
        const Moment& moment = seen_.moments[cursor.moment];
        const int channel = channelOf(goal);
        int taken = -1;
        // Beeps carry no value to compare, so any untaken beep of the moment serves, in the order
        // the beeps came.
        if (channel == kBeepChannel) {
            if (cursor.beepsUsed < moment.beeps.size()) taken = moment.beeps[cursor.beepsUsed];
        } else if (!(cursor.used & (1u << channel))) {
            taken = moment.change[static_cast<std::size_t>(channel)];
            if (taken >= 0 && seen_.events[static_cast<std::size_t>(taken)].value != goal.value) taken = -1;
        }
        if (taken < 0) {
            if (std::optional<Failure> flash = flashOf(goal, index, state, moment.at)) return flash;
            const TraceEvent& present = seen_.events[static_cast<std::size_t>(firstFree(moment, cursor))];
            // The untaken change looks like the start of a repeat that already ran atMost passes:
            // the child repeated once too often.
            if (state.fullRepeat && matchesFirst(*state.fullRepeat, present))
                return tooMany(state.fullRepeat, present.row, state);
            return fail(Kind::wrongEffect, sentence(shouldText(goal, state.previous)), present.row, index,
                        state);
        }

        const TraceEvent& event = seen_.events[static_cast<std::size_t>(taken)];
        if (state.previous && state.previous->time.seconds) {
            const Timing& time = state.previous->time;
            const double d = *time.seconds;
            // The time of the step before is the wait before this change. With d 1 and tolerance
            // 0.1 (kTimeSlack smaller), a change after 0.85 seconds is too soon and one after 1.2
            // too late; an atLeast time is never too late. The failure names this event's row but
            // blames the step before.
            const double allowed = std::max(d * time.tolerance, kTimeSlack);
            // Clamped at zero because an event in the same moment may come earlier than the step
            // before's event.
            const double took = std::max(0.0, event.at - state.previousAt);
            const bool soon = took < d - allowed;
            if (soon || (!time.atLeast && took > d + allowed)) {
                Failure failure = fail(soon ? Kind::tooSoon : Kind::tooLate,
                                       sentence(appended(shouldText(goal, state.previous), nowText(took))),
                                       event.row, state.previousIndex, state);
                failure.result.expectedSeconds = d;
                failure.result.actualSeconds = took;
                return failure;
            }
        }
        take(cursor, moment, channel);
        state.previous = &goal;
        state.previousIndex = index;
        state.previousAt = event.at;
        state.previousRow = event.row;
        // A matched step ends any chance of an extra pass, and its event becomes the mark that the
        // next step is timed from.
        state.fullRepeat = nullptr;
        return std::nullopt;
    }

    // After the last step: its time is a least time, and nothing more may come unless the goal
    // allows it.
    std::optional<Failure> ending(State& state) {
        Cursor& cursor = state.cursor;
        settle(cursor);
        // next is the first untaken change after the last step, or null when the trace has none
        // left.
        const bool more = cursor.moment < seen_.moments.size();
        const TraceEvent* next =
            more ? &seen_.events[static_cast<std::size_t>(firstFree(seen_.moments[cursor.moment], cursor))]
                 : nullptr;
        if (state.previous && state.previous->time.seconds) {
            const Timing& time = state.previous->time;
            const double d = *time.seconds;
            const double allowed = std::max(d * time.tolerance, kTimeSlack);
            // A trace that the span cut short says nothing of how long the last state lasted.
            const double lasted = next ? next->at - state.previousAt : kForever;
            // Here the last step's time bounds only from below: with no next change, lasted is
            // infinite and passes; a change that comes too early gives "should stay on for 3
            // seconds".
            if (lasted < d - allowed) {
                Failure failure =
                    fail(Kind::tooSoon, stayText(*state.previous, d), next->row, state.previousIndex, state);
                failure.result.expectedSeconds = d;
                failure.result.actualSeconds = lasted;
                return failure;
            }
        }
        // Only nothingMore checks what follows: any untaken change fails, with step -1 because no
        // goal step is to blame.
        if (next && goal_.end == GoalEnd::nothingMore) {
            if (state.fullRepeat && matchesFirst(*state.fullRepeat, *next))
                return tooMany(state.fullRepeat, next->row, state);
            return fail(
                Kind::tooMany,
                {"その あとは なにも しないように しよう。", "Nothing more should happen after that."},
                next->row, -1, state);
        }
        return std::nullopt;
    }

    // An expected change that came and was undone (or overtaken) within kInstant, after the step
    // before: it is there, but too short to see. One overtaken in the moment being matched (the
    // servo to 1 and at once to 3) counts too.
    std::optional<Failure> flashOf(const GoalStep& goal, int index, const State& state, double before) const {
        const int channel = channelOf(goal);
        // see() folds no beeps into flashes, so a beep step has none to find.
        if (channel == kBeepChannel) return std::nullopt;
        // The window runs from kInstant before the step before was taken (minus infinity if there
        // is none) to kInstant past before, so it includes the moment being matched.
        const double after = state.previous ? state.previousAt - kInstant : -kForever;
        for (const Flash& flash : seen_.flashes) {
            if (flash.channel != channel || flash.value != goal.value || flash.at < after ||
                flash.at >= before + kInstant)
                continue;
            // A step with no time of its own is reported by its action, and one with a time by how
            // long it should stay; both carry how long the flash lasted.
            if (!goal.time.seconds) {
                Failure failure =
                    fail(Kind::tooSoon, sentence(shouldText(goal, state.previous)), flash.row, index, state);
                failure.result.actualSeconds = flash.lasted;
                return failure;
            }
            Failure failure =
                fail(Kind::tooSoon, stayText(goal, *goal.time.seconds), flash.row, index, state);
            failure.result.expectedSeconds = *goal.time.seconds;
            failure.result.actualSeconds = flash.lasted;
            return failure;
        }
        return std::nullopt;
    }

    Failure tooFew(const GoalItem& item, int count, const State& state) const {
        const GoalStep& first = firstStep(item);
        const StepWords w = wordsFor(first);
        // With times 3, atMost 5 and two passes done, this reads "The LED should go on 3 to 5
        // times (now 2)."
        const LocalText times = countText(item.times, item.atMost);
        const std::string n = std::to_string(count);
        return fail(Kind::tooFew,
                    {w.jaObject + " " + times.ja + " " + w.jaVerb + "（いまは " + n + "かい）。",
                     w.enShould + " " + times.en + " (now " + n + ")."},
                    state.previousRow, index_.at(&first), state);
    }

    Failure tooMany(const GoalItem* item, int row, const State& state) const {
        const GoalStep& first = firstStep(*item);
        const StepWords w = wordsFor(first);
        // Times 2 with atMost 2 reads "only 2 times"; times 2 with atMost 4 reads "at most 4
        // times".
        const int most = item->atMost.value_or(item->times);
        const std::string n = std::to_string(most);
        LocalText text;
        if (most == item->times) {
            text = {w.jaObject + " " + n + "かい だけ " + w.jaVerb + "。",
                    w.enShould + " only " + countText(most, most).en + "."};
        } else {
            text = {w.jaObject + " " + n + "かい まで " + w.jaVerb + "。",
                    w.enShould + " at most " + countText(most, most).en + "."};
        }
        return fail(Kind::tooMany, text, row, index_.at(&first), state);
    }

    static Failure fail(Kind kind, LocalText message, int row, int step, const State& state) {
        Failure failure;
        failure.result.kind = kind;
        failure.result.message = std::move(message);
        failure.result.row = row;
        failure.result.step = step;
        // The count of events taken when the failure was found, which repeat and furthest compare.
        failure.position = state.cursor.taken;
        return failure;
    }

    bool matchesFirst(const GoalItem& item, const TraceEvent& event) const {
        const GoalStep& first = firstStep(item);
        // As in step, a beep matches whatever its value; other channels also need the first step's
        // value.
        return channelOf(first) == event.channel &&
               (event.channel == kBeepChannel || first.value == event.value);
    }

    // Moves past moments whose every change was taken.
    void settle(Cursor& cursor) const {
        // The per-moment counters are reset on each move, since they count takes within one moment
        // only.
        while (cursor.moment < seen_.moments.size() &&
               cursor.usedHere == seen_.moments[cursor.moment].order.size()) {
            ++cursor.moment;
            cursor.used = 0;
            cursor.beepsUsed = 0;
            cursor.usedHere = 0;
        }
    }

    static void take(Cursor& cursor, const Moment&, int channel) {
        if (channel == kBeepChannel) {
            ++cursor.beepsUsed;
        } else {
            cursor.used |= 1u << channel;
        }
        ++cursor.usedHere;
        ++cursor.taken;
    }

    // The first change of the moment not taken yet.
    int firstFree(const Moment& moment, const Cursor& cursor) const {
        std::size_t beeps = 0;
        // Walks the moment in arrival order; beeps are taken in that order too, so the first beep
        // past beepsUsed is the first free one.
        for (const int i : moment.order) {
            const TraceEvent& event = seen_.events[static_cast<std::size_t>(i)];
            if (event.channel == kBeepChannel) {
                if (beeps++ >= cursor.beepsUsed) return i;
            } else if (!(cursor.used & (1u << event.channel))) {
                return i;
            }
        }
        // Reached when every event of the moment is taken.
        return moment.order.front();
    }

    const ProgramTrace& trace_;
    const Goal& goal_;
    const Seen seen_;
    // Maps a step's address to its place in stepsInOrder, which becomes the result's step.
    std::unordered_map<const GoalStep*, int> index_;
    // The furthest failure that a satisfied repeat set aside; run reports it in place of a later
    // failure that got less far.
    std::optional<Failure> swallowed_;
};

// Row -1 means no row is to blame; the result's other fields keep their defaults.
CheckResult result(Kind kind, LocalText message, int row = -1) {
    CheckResult r;
    r.kind = kind;
    r.message = std::move(message);
    r.row = row;
    return r;
}

// The field is empty when no slot in any row holds a placed card.
bool isEmpty(const CardField& field) {
    for (int row = 0; row < field.rowCount(); ++row)
        for (int slot = 0; slot < field.slotCount(row); ++slot)
            if (field.placedCard(row, slot)) return false;
    return true;
}

// Marks the channel of each plain step, at any depth of repeats.
void watch(const std::vector<GoalItem>& items, std::array<bool, kChannelCount>& watched) {
    for (const GoalItem& item : items) {
        if (item.isRepeat()) {
            watch(item.body, watched);
        } else {
            watched[static_cast<std::size_t>(channelOf(item.step))] = true;
        }
    }
}

} // namespace

double checkSeconds(const Goal& goal) {
    // A goal of 8 seconds gives 22, raised to 30; 40 gives 70; 80 gives 130, cut to 100.
    return std::clamp(goalSeconds(goal) * 1.5 + 10, 30.0, 100.0);
}

CheckResult compareTrace(const ProgramTrace& trace, const Goal& goal) {
    // A goal that cannot be checked is reported before anything about the program.
    if (goalFault(goal))
        return result(Kind::cannotRun,
                      {"この もくひょうは しらべられないよ。", "This goal cannot be checked."});
    // A fault with a known row points at that row; otherwise the whole program is blamed.
    if (trace.fault || !trace.started) {
        if (trace.faultRow >= 0)
            return result(Kind::cannotRun,
                          {rowNumber(trace.faultRow) + "ばんの ぎょうが うごかないよ。",
                           "The board can't run row " + rowNumber(trace.faultRow) + "."},
                          trace.faultRow);
        return result(Kind::cannotRun,
                      {"この プログラムは うごかないよ。", "The board can't run this program."});
    }
    std::array<bool, kChannelCount> watched{};
    watch(goal.items, watched);
    return Matcher(trace, goal, see(trace, watched)).run();
}

CheckResult checkProgram(const CardField& field, Target target, const Goal& goal) {
    // Each check stops at its first problem, in this order: an empty field, then unpaired repeat
    // cards (only the first one found is reported), then running and comparing.
    if (isEmpty(field))
        return result(Kind::emptyProgram,
                      {"カードを ならべて はじめよう。", "Lay a card on a row to begin."});
    const std::vector<UnpairedLoopCard> unpaired = findUnpairedLoops(field);
    if (!unpaired.empty()) {
        const UnpairedLoopCard& card = unpaired.front();
        const std::string n = rowNumber(card.row);
        if (card.fault == UnpairedLoopCard::Fault::startWithoutEnd)
            return result(Kind::unpairedLoop,
                          {n + "ばんの くりかえしに 「くりかえし おわり」の カードを つけよう。",
                           "The repeat in row " + n + " needs its \"End of repeat\" card below it."},
                          card.row);
        return result(Kind::unpairedLoop,
                      {n + "ばんの 「くりかえし おわり」の うえに くりかえす カードを おこう。",
                       "The \"End of repeat\" in row " + n + " needs its repeat card above it."},
                      card.row);
    }
    return compareTrace(runProgram(field, target, checkSeconds(goal)), goal);
}

} // namespace lessons
