/*
 * Concrete interval actions and the composites that run them. Each leaf action reads its start
 * value from the target in startWithTarget and interpolates towards its end in update, landing on
 * the end value itself at t = 1. Sequence, Spawn, Repeat and RepeatForever drive their children by
 * calling startWithTarget, update and stop themselves, keep a reference to themselves meanwhile,
 * and stop early when target_ changes, since a child's callback can stop the composite. Every
 * create returns an autoreleased object.
 */
#include "engine/ActionInterval.h"

#include "engine/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

template <typename T> T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

float lerp(float a, float b, float t) {
    // At t >= 1 it returns b itself instead of a + (b - a) * 1, which float rounding can leave
    // slightly off.
    return t >= 1.0f ? b : a + (b - a) * t;
}

// Degrees into (-180, 180].
float shortestTurn(float from, float to) {
    // fmod keeps the sign of to - from; e.g. from 350 to 10 gives -340, raised to 20, a 20-degree
    // turn forward instead of 340 back.
    float diff = std::fmod(to - from, 360.0f);
    if (diff > 180.0f) diff -= 360.0f;
    if (diff <= -180.0f) diff += 360.0f;
    return diff;
}

} // namespace

// --- MoveTo ---------------------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new MoveTo();
    action->initWithDuration(duration);
    action->end_ = position;
    return autoreleased(action);
}

MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The start is read when the action starts, not at create, so a clone moves from wherever its
    // own node is then.
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(Vec2(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t)));
}

// --- RotateBy -------------------------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    auto* action = new RotateBy();
    action->initWithDuration(duration);
    action->delta_ = deltaAngle;
    return autoreleased(action);
}

RotateBy* RotateBy::clone() const {
    return create(duration_, delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation3D();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_.z + delta_ * t);
}

// --- RotateTo -------------------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float angleZ) {
    auto* action = new RotateTo();
    action->initWithDuration(duration);
    action->to_ = Vec3(0, 0, angleZ);
    return autoreleased(action);
}

RotateTo* RotateTo::create(float duration, const Vec3& angles) {
    auto* action = new RotateTo();
    action->initWithDuration(duration);
    action->to_ = angles;
    action->is3D_ = true;
    return autoreleased(action);
}

RotateTo* RotateTo::clone() const {
    return is3D_ ? create(duration_, to_) : create(duration_, to_.z);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation3D();
    // Each axis turns the shortest way; in the angle-only form x and y get no difference and keep
    // their start values.
    diff_ = Vec3(is3D_ ? shortestTurn(start_.x, to_.x) : 0.0f, is3D_ ? shortestTurn(start_.y, to_.y) : 0.0f,
                 shortestTurn(start_.z, to_.z));
}

void RotateTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f) {
        // Land on the requested angles, not on start + diff (which may differ by 360).
        target_->setRotation3D(is3D_ ? to_ : Vec3(start_.x, start_.y, to_.z));
        return;
    }
    target_->setRotation3D(Vec3(start_.x + diff_.x * t, start_.y + diff_.y * t, start_.z + diff_.z * t));
}

// --- ScaleTo --------------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleTo();
    action->initWithDuration(duration);
    action->endX_ = scaleX;
    action->endY_ = scaleY;
    return autoreleased(action);
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

// --- Fades ----------------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    auto* action = new FadeTo();
    action->initWithDuration(duration);
    action->to_ = opacity;
    return autoreleased(action);
}

FadeTo* FadeTo::clone() const {
    return create(duration_, to_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    const float value = lerp(static_cast<float>(from_), static_cast<float>(to_), t);
    // Rounded to nearest rather than cut: from 0 to 255 at t = 0.5 gives 127.5, sent as 128.
    target_->setOpacity(static_cast<std::uint8_t>(std::lround(value)));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new FadeIn();
    action->initWithDuration(duration);
    action->to_ = 255;
    return autoreleased(action);
}

FadeIn* FadeIn::clone() const {
    return create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new FadeOut();
    action->initWithDuration(duration);
    action->to_ = 0;
    return autoreleased(action);
}

FadeOut* FadeOut::clone() const {
    return create(duration_);
}

// --- DelayTime ------------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* action = new DelayTime();
    action->initWithDuration(duration);
    return autoreleased(action);
}

DelayTime* DelayTime::clone() const {
    return create(duration_);
}

// --- Sequence -------------------------------------------------------------------------------------

Sequence* Sequence::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    auto* sequence = new Sequence();
    double total = 0.0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        sequence->actions_.pushBack(action);
        // starts_ holds each child's offset from the sequence start: durations 1, 2 and 0.5 give
        // starts 0, 1 and 3 and a total of 3.5.
        sequence->starts_.push_back(total);
        total += action->getDuration();
    }
    sequence->initWithDuration(static_cast<float>(total));
    return autoreleased(sequence);
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : actions_)
        copies.push_back(action->clone());
    return createWithVector(copies);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Children start lazily: currentStarted_ tells whether child next_ has had startWithTarget
    // yet.
    next_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only a child that was started and has not finished is stopped, so none gets stop twice or
    // without a start.
    if (next_ < actions_.size() && currentStarted_) actions_.at(next_)->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // A child's callback may stop this sequence (stopAllActions, RemoveSelf): keep it alive and
    // stop when the target is gone.
    RefPtr<Sequence> keep(this);
    Node* target = target_;
    // Progress becomes seconds since the start: t = 0.5 of 3.5 s is 1.75 s, which with the starts
    // above finishes the first child and runs the second at (1.75 - 1) / 2 = 0.375.
    const double now = static_cast<double>(t) * duration_;
    // Several children may run in one frame, each passed over one finished with update(1); a
    // changed target_ means a child stopped this sequence.
    while (next_ < actions_.size() && target_ == target && target) {
        FiniteTimeAction* action = actions_.at(next_);
        const double start = starts_[next_];
        const double length = action->getDuration();
        // A child whose start lies ahead waits, except at t = 1, where every remaining child is
        // run to its end.
        if (t < 1.0f && now < start) break;
        if (!currentStarted_) {
            action->startWithTarget(target);
            currentStarted_ = true;
        }
        // A zero-length child meets this at once and is started, finished and stopped in one
        // frame, which keeps the division below off zero.
        if (t >= 1.0f || now >= start + length) {
            action->update(1.0f);
            action->stop();
            ++next_;
            currentStarted_ = false;
            continue;
        }
        action->update(static_cast<float>((now - start) / length));
        break;
    }
}

// --- Spawn ----------------------------------------------------------------------------------------

Spawn* Spawn::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    auto* spawn = new Spawn();
    float longest = 0.0f;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        spawn->actions_.pushBack(action);
        longest = std::max(longest, action->getDuration());
    }
    spawn->finished_.assign(spawn->actions_.size(), false);
    spawn->initWithDuration(longest);
    return autoreleased(spawn);
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : actions_)
        copies.push_back(action->clone());
    return createWithVector(copies);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Unlike Sequence, every child starts with the spawn; the flags are cleared so a restarted
    // spawn runs each child again.
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* action : actions_)
        action->startWithTarget(target);
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_.at(i)->stop();
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    RefPtr<Spawn> keep(this);
    Node* target = target_;
    // Each child measures progress against its own length: in a 2 s spawn at t = 0.25, a 1 s child
    // is at 0.5 and a 2 s child at 0.25.
    const double now = static_cast<double>(t) * duration_;
    for (std::size_t i = 0; i < actions_.size() && target_ == target && target; ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* action = actions_.at(i);
        const double length = action->getDuration();
        // A child ends when its own length has passed or at t = 1; a zero-length child ends on the
        // first update, so now / length never divides by zero.
        if (t >= 1.0f || now >= length) {
            finished_[i] = true;
            action->update(1.0f);
            action->stop();
        } else {
            action->update(static_cast<float>(now / length));
        }
    }
}

// --- Repeat ---------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    auto* repeat = new Repeat();
    repeat->inner_ = action;
    repeat->times_ = times;
    // The total is the child's duration times the count; a count of zero never starts, updates or
    // stops the child.
    repeat->initWithDuration(action->getDuration() * static_cast<float>(times));
    return autoreleased(repeat);
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // completed_ equal to times_ means the inner action was already stopped, so it is stopped at
    // most once.
    if (completed_ < times_) inner_->stop();
    completed_ = times_;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    RefPtr<Repeat> keep(this);
    Node* target = target_;
    const double length = inner_->getDuration();
    // Round k covers [k * length, (k + 1) * length): a 1 s action repeated 3 times at t = 0.5 is
    // at 1.5 s, so round 0 finishes and round 1 is set to 0.5.
    const double now = static_cast<double>(t) * duration_;
    while (completed_ < times_ && target_ == target && target) {
        const double end = length * (completed_ + 1);
        if (t >= 1.0f || (length > 0.0 && now >= end) || length == 0.0) {
            inner_->update(1.0f);
            inner_->stop();
            ++completed_;
            // Restarted here rather than at the loop top so the first round keeps the start made
            // in startWithTarget.
            if (completed_ < times_ && target_ == target) inner_->startWithTarget(target);
            continue;
        }
        inner_->update(static_cast<float>((now - length * completed_) / length));
        break;
    }
}

// --- RepeatForever --------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* repeat = new RepeatForever();
    repeat->inner_ = action;
    repeat->initWithDuration(action->getDuration());
    return autoreleased(repeat);
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_->clone());
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    RefPtr<RepeatForever> keep(this);
    Node* target = target_;
    // The inner action gets the raw frame time and counts its own elapsed time; this action's
    // elapsed_ stays 0 because ActionInterval::step is not called.
    inner_->step(dt);
    // An inner action of no length would loop for ever within one frame: once per frame then.
    if (inner_->isDone() && target_ == target && target) {
        // Time past the inner duration carries into the next round: a 1 s inner action stepped to
        // 1.2 s restarts and is stepped 0.2 s at once.
        const double extra = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target);
        if (extra > 0.0 && inner_->getDuration() > 0.0f) inner_->step(static_cast<float>(extra));
    }
}

} // namespace engine
