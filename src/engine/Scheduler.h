#pragma once

#include "engine/Ref.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Per-frame callbacks by (target, key), and the queue of functions posted from other threads.
class Scheduler : public Ref {
  public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned int REPEAT_FOREVER = 0xFFFFFFFEu;

    Scheduler();
    ~Scheduler() override;

    // Calls `callback` every `interval` seconds (0: every frame), after `delay`, `repeat` + 1
    // times (REPEAT_FOREVER: until unscheduled). Scheduling an existing (target, key) starts it
    // over with the new callback, interval, repeat and delay, as if it were new; it keeps its
    // paused state. A callback scheduled during a frame first runs the next frame.
    void schedule(Callback callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0.0f, paused, key);
    }
    // Calls `callback` once, `delay` seconds from now.
    void scheduleOnce(Callback callback, void* target, float delay, bool paused, const std::string& key) {
        schedule(std::move(callback), target, 0.0f, 0, delay, paused, key);
    }
    // Calls `callback` in every frame that runs, without asking for frames itself: for work paced
    // by the real clock, which asks for the frames it needs (Director::requestFrameAt,
    // Director::setNeedsRedraw) and lets an idle window sleep otherwise.
    void scheduleFollowingFrames(Callback callback, void* target, const std::string& key);
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    // Every callback and every posted function not yet run (between tests, at exit).
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    // True when some callback is scheduled and not paused (callbacks that follow frames aside).
    bool hasActiveCallbacks() const;

    // Runs the callbacks due this frame.
    void update(float dt);

    // --- any thread --------------------------------------------------------------------------
    // Runs `function` on the main thread at the start of the next frame; functions run in the
    // order they were posted (so each thread's own order is kept).
    void performFunctionInCocosThread(std::function<void()> function);
    bool hasPendingFunctions() const;
    // Called (on the posting thread) after each post, so that a backend sleeping for input can
    // wake up. Set once at start-up, before other threads post.
    void setWakeUpHandler(std::function<void()> handler) { wakeUp_ = std::move(handler); }
    // Main thread: runs the functions posted so far, in order. Functions they post wait for the
    // next call.
    void runFunctionsToBePerformed();

  private:
    struct Timer {
        Callback callback;
        void* target;
        std::string key;
        float interval;
        unsigned int repeat;
        float delay;
        bool paused;
        float elapsed = 0.0f;
        unsigned int timesExecuted = 0;
        bool removed = false;
        // (Re)scheduled during this frame's update: first due in the next frame.
        bool waitsForNextFrame = false;
        bool followsFrames = false;
    };
    Timer* find(const std::string& key, const void* target) const;

    std::vector<std::shared_ptr<Timer>> timers_;
    bool updating_ = false;

    mutable std::mutex functionsMutex_;
    std::vector<std::function<void()>> functions_;
    std::function<void()> wakeUp_;
};

} // namespace engine
