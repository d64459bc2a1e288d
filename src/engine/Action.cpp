/*
 * Base behaviour of actions: recording the target, instant actions finishing on their first step,
 * and interval actions adding frame times up in double and turning them into progress in [0, 1].
 */
#include "engine/Action.h"

#include "engine/Node.h"

#include <algorithm>

namespace engine {

namespace {
// Frame steps of 1/60 s stored as float do not add up exactly to whole durations.
constexpr double kTimeEpsilon = 1e-6;
} // namespace

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

void Action::update(float t) {
    (void)t;
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    done_ = true;
    update(1.0f);
}

bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::max(duration, 0.0f);
    elapsed_ = 0.0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
}

bool ActionInterval::isDone() const {
    return elapsed_ >= static_cast<double>(duration_) - kTimeEpsilon;
}

void ActionInterval::step(float dt) {
    elapsed_ += static_cast<double>(dt);
    float t = 1.0f;
    // Once done, or with zero duration, t stays exactly 1 so the end state is set; otherwise 0.5 s
    // elapsed of a 2 s action gives t = 0.25.
    if (!isDone() && duration_ > 0.0f)
        t = static_cast<float>(std::clamp(elapsed_ / static_cast<double>(duration_), 0.0, 1.0));
    update(t);
}

} // namespace engine
