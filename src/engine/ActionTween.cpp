/*
 * Interpolates a float linearly and hands each value, with its key, to the target if the target
 * implements ActionTweenDelegate.
 */
#include "engine/ActionTween.h"

#include "engine/Node.h"

namespace engine {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    auto* tween = new ActionTween();
    tween->initWithDuration(duration);
    tween->key_ = key;
    tween->from_ = from;
    tween->to_ = to;
    tween->autorelease();
    return tween;
}

ActionTween* ActionTween::clone() const {
    return create(duration_, key_, from_, to_);
}

void ActionTween::update(float t) {
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(target_);
    if (!delegate) return;
    // At t >= 1 the value is exactly to_, with no rounding error. With from 0 and to 10, t = 0.25
    // reports 2.5.
    delegate->updateTweenAction(t >= 1.0f ? to_ : from_ + (to_ - from_) * t, key_);
}

} // namespace engine
