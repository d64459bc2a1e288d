/*
 * Keeps timers keyed by (target, key) and fires them from update. Each frame, update adds dt to
 * every live timer and runs it once its delay or interval has passed. During update, removal only
 * marks timers. The outermost update erases the marked ones and clears the next-frame flags
 * afterwards. The loop walks a copy of the list, so callbacks may schedule or unschedule anything.
 * A separate mutex-guarded queue collects functions posted from any thread, and
 * runFunctionsToBePerformed swaps that queue out and runs the batch on the calling thread.
 */
#include "engine/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Tolerance for float accumulation: ten frames of 0.1 may sum to slightly under 1.0 but still
// count as due for an interval of 1.0.
constexpr float kTimeEpsilon = 1e-6f;
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// Timers marked removed are skipped. So scheduling a key unscheduled earlier in the same update
// adds a new timer, while the marked one waits to be erased.
Scheduler::Timer* Scheduler::find(const std::string& key, const void* target) const {
    for (const auto& timer : timers_)
        if (!timer->removed && timer->target == target && timer->key == key) return timer.get();
    return nullptr;
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned int repeat, float delay,
                         bool paused, const std::string& key) {
    if (Timer* existing = find(key, target)) {
        // Starts over: the old run count and elapsed time must not shorten the new delay.
        existing->callback = std::move(callback);
        existing->interval = interval;
        existing->repeat = repeat;
        existing->delay = delay;
        existing->elapsed = 0.0f;
        existing->timesExecuted = 0;
        // Inside update, the reset timer may still lie ahead in the snapshot. This flag keeps it
        // from running again this frame until the outer update clears it.
        existing->waitsForNextFrame = updating_;
        // Plain scheduling drops the follows-frames mark; scheduleFollowingFrames sets it again
        // right after calling this.
        existing->followsFrames = false;
        return;
    }
    auto timer = std::make_shared<Timer>();
    timer->callback = std::move(callback);
    timer->target = target;
    timer->key = key;
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    // Only a new timer takes `paused`; the early return above leaves an existing timer's paused
    // state alone.
    timer->paused = paused;
    timers_.push_back(std::move(timer));
}

void Scheduler::scheduleFollowingFrames(Callback callback, void* target, const std::string& key) {
    schedule(std::move(callback), target, 0.0f, REPEAT_FOREVER, 0.0f, false, key);
    // Never null here: schedule has just reset or created a live timer for this key and target.
    find(key, target)->followsFrames = true;
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (const auto& timer : timers_)
        if (timer->target == target && timer->key == key) timer->removed = true;
    // During update, marked timers stay in the list; the outermost update erases them after its
    // loop.
    if (!updating_) std::erase_if(timers_, [](const auto& t) { return t->removed; });
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (const auto& timer : timers_)
        if (timer->target == target) timer->removed = true;
    if (!updating_) std::erase_if(timers_, [](const auto& t) { return t->removed; });
}

void Scheduler::unscheduleAll() {
    for (const auto& timer : timers_)
        timer->removed = true;
    if (!updating_) timers_.clear();
    // Posted functions that have not run yet are dropped as well, under the same lock the posting
    // threads use.
    std::lock_guard<std::mutex> lock(functionsMutex_);
    functions_.clear();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return find(key, target) != nullptr;
}

void Scheduler::pauseTarget(void* target) {
    for (const auto& timer : timers_)
        if (timer->target == target) timer->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    for (const auto& timer : timers_)
        if (timer->target == target) timer->paused = false;
}

bool Scheduler::hasActiveCallbacks() const {
    // Timers that follow frames are left out, so such a timer alone never counts as activity.
    return std::any_of(timers_.begin(), timers_.end(),
                       [](const auto& t) { return !t->removed && !t->paused && !t->followsFrames; });
}

void Scheduler::update(float dt) {
    // A callback may call update again. Only the outermost call resets the flag, erases removed
    // timers and releases waiting ones.
    const bool outer = !updating_;
    updating_ = true;
    // Timers added by callbacks wait for the next frame.
    const std::vector<std::shared_ptr<Timer>> snapshot = timers_;
    for (const auto& timer : snapshot) {
        // Paused timers do not accumulate time, so a pause lengthens the wait instead of firing on
        // resume.
        if (timer->removed || timer->paused || timer->waitsForNextFrame) continue;
        timer->elapsed += dt;
        // The delay applies only before the first run. With delay 2 and interval 0.5, the first
        // call comes at 2 s and later calls every 0.5 s.
        float due = timer->delay > 0.0f && timer->timesExecuted == 0 ? timer->delay : timer->interval;
        if (due > 0.0f && timer->elapsed < due - kTimeEpsilon) continue;
        // Interval timers receive their accumulated time, and any overshoot is dropped. Example:
        // interval 0.5 with frames of 0.2 fires at elapsed 0.6, passes 0.6, and restarts from 0.
        const float passed = due > 0.0f ? timer->elapsed : dt;
        timer->elapsed = 0.0f;
        ++timer->timesExecuted;
        // `repeat` counts extra runs. With repeat 0 the timer is marked after its first call; with
        // repeat 2, after its third. The mark is set before the callback, so the callback can
        // reschedule the same key as a new timer.
        if (timer->repeat != REPEAT_FOREVER && timer->timesExecuted > timer->repeat) timer->removed = true;
        // The callback may unschedule or replace anything, itself included; keep it alive.
        const Callback callback = timer->callback;
        callback(passed);
    }
    if (outer) {
        updating_ = false;
        std::erase_if(timers_, [](const auto& t) { return t->removed; });
        for (const auto& timer : timers_)
            timer->waitsForNextFrame = false;
    }
}

void Scheduler::performFunctionInCocosThread(std::function<void()> function) {
    {
        std::lock_guard<std::mutex> lock(functionsMutex_);
        functions_.push_back(std::move(function));
    }
    // Called outside the lock, so the handler may itself check hasPendingFunctions without
    // deadlocking.
    if (wakeUp_) wakeUp_();
}

bool Scheduler::hasPendingFunctions() const {
    std::lock_guard<std::mutex> lock(functionsMutex_);
    return !functions_.empty();
}

void Scheduler::runFunctionsToBePerformed() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(functionsMutex_);
        // Swapping under the lock and running outside it lets the functions post more without
        // deadlock; those new ones wait for the next call.
        functions.swap(functions_);
    }
    for (auto& function : functions)
        if (function) function();
}

} // namespace engine
