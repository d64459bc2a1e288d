/*
 * Three instant actions that act once, when update runs: calling a stored function, calling one
 * with the target node, and removing the target from its parent; each clone is built again from
 * the stored settings.
 */
#include "engine/ActionInstant.h"

#include "engine/Node.h"

namespace engine {

CallFunc* CallFunc::create(const std::function<void()>& function) {
    auto* action = new CallFunc();
    action->function_ = function;
    action->autorelease();
    return action;
}

CallFunc* CallFunc::clone() const {
    return create(function_);
}

void CallFunc::update(float t) {
    (void)t;
    if (function_) function_();
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function) {
    auto* action = new CallFuncN();
    action->function_ = function;
    action->autorelease();
    return action;
}

CallFuncN* CallFuncN::clone() const {
    return create(function_);
}

void CallFuncN::update(float t) {
    (void)t;
    if (function_ && target_) {
        // Holds the node for the duration of the callback, so a callback that removes the node
        // still has it alive.
        RefPtr<Node> keep(target_);
        function_(target_);
    }
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new RemoveSelf();
    action->cleanup_ = cleanup;
    action->autorelease();
    return action;
}

RemoveSelf* RemoveSelf::clone() const {
    return create(cleanup_);
}

void RemoveSelf::update(float t) {
    (void)t;
    // Does nothing once the action is stopped, since stop clears target_.
    if (!target_) return;
    RefPtr<Node> keep(target_);
    target_->removeFromParentAndCleanup(cleanup_);
}

} // namespace engine
