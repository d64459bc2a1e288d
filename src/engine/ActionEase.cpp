/*
 * Wraps an interval action for the same duration, passing each progress value of the wrapper
 * through the exponential-out curve before it reaches the inner action.
 */
#include "engine/ActionEase.h"

#include <cmath>

namespace engine {

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* ease = new EaseExponentialOut();
    ease->inner_ = action;
    ease->initWithDuration(action->getDuration());
    ease->autorelease();
    return ease;
}

EaseExponentialOut* EaseExponentialOut::clone() const {
    return create(inner_->clone());
}

void EaseExponentialOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseExponentialOut::stop() {
    inner_->stop();
    ActionInterval::stop();
}

float EaseExponentialOut::ease(float t) {
    // The formula alone gives 1 - 2^-10 at t = 1, so the end is forced to land exactly on 1.
    if (t >= 1.0f) return 1.0f;
    return 1.0f - std::pow(2.0f, -10.0f * t);
}

void EaseExponentialOut::update(float t) {
    inner_->update(ease(t));
}

} // namespace engine
