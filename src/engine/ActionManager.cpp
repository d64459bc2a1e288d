/*
 * Keeps one Element per target node in a map keyed by the node pointer, and a parallel order_ list
 * that fixes the stepping order. addAction creates the element on first use and starts the action
 * at once. Every removal path stops the action and drops the element once it is empty, which keeps
 * elements_ and order_ in step. update steps a snapshot of the (target, action) pairs, holding
 * references to both. Before stepping each pair it checks again, so removals and pauses made by
 * earlier callbacks in the same frame take effect.
 */
#include "engine/ActionManager.h"

#include "engine/Action.h"
#include "engine/Node.h"

#include <algorithm>

namespace engine {

ActionManager::ActionManager() = default;
// Stops every remaining action so that none outlives the manager.
ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    const auto it = elements_.find(target);
    return it == elements_.end() ? nullptr : it->second.get();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element* element = find(target);
    if (!element) {
        auto created = std::make_unique<Element>();
        created->target = target;
        // `paused` only counts when the element is created; a target that already has actions
        // keeps its current state.
        created->paused = paused;
        element = created.get();
        elements_.emplace(target, std::move(created));
        order_.push_back(target);
    }
    element->actions.emplace_back(action);
    // Started here, so the action reads the target's state now rather than at its first step.
    action->startWithTarget(target);
}

void ActionManager::removeElementIfEmpty(const Node* target) {
    Element* element = find(target);
    if (!element || !element->actions.empty()) return;
    // The node pointer is only a key here and is never dereferenced, so this works for a node that
    // is being destroyed.
    order_.erase(std::remove(order_.begin(), order_.end(), target), order_.end());
    elements_.erase(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Node* target = action->getOriginalTarget();
    Element* element = find(target);
    if (!element) return;
    auto& actions = element->actions;
    const auto it = std::find_if(actions.begin(), actions.end(),
                                 [&](const RefPtr<Action>& a) { return a.get() == action; });
    if (it == actions.end()) return;
    // Holds a reference so the action stays alive through stop() after erasing it dropped the
    // list's reference.
    RefPtr<Action> keep = *it;
    actions.erase(it);
    keep->stop();
    removeElementIfEmpty(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    std::vector<RefPtr<Action>> actions;
    // The list is emptied before any stop() runs. A stop() that calls removeAction on this target
    // then finds nothing and returns.
    actions.swap(element->actions);
    for (const RefPtr<Action>& action : actions)
        action->stop();
    removeElementIfEmpty(target);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (const RefPtr<Action>& action : element->actions) {
        if (action->getTag() == tag) {
            removeAction(action.get());
            // Only the first action with the tag goes. The return is needed because removeAction
            // erases from the list this loop walks.
            return;
        }
    }
}

void ActionManager::removeAllActions() {
    // Copied because each removal erases entries from order_.
    const std::vector<const Node*> targets = order_;
    for (const Node* target : targets)
        removeAllActionsFromTarget(const_cast<Node*>(target));
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (!element) return nullptr;
    for (const RefPtr<Action>& action : element->actions)
        if (action->getTag() == tag) return action.get();
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    return element ? element->actions.size() : 0;
}

void ActionManager::pauseTarget(Node* target) {
    // Has no effect on a target without actions, so a later addAction with paused false still
    // runs.
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::hasRunningActions() const {
    for (const auto& [target, element] : elements_)
        if (!element->paused && !element->actions.empty()) return true;
    return false;
}

void ActionManager::update(float dt) {
    struct Work {
        // Keeps the node alive while its action steps, even if the action removes the node.
        RefPtr<Node> target;
        RefPtr<Action> action;
    };
    std::vector<Work> work;
    for (const Node* target : order_) {
        const Element* element = find(target);
        if (!element || element->paused) continue;
        // Actions added while the work below runs are not in this snapshot, so they wait for the
        // next update.
        for (const RefPtr<Action>& action : element->actions)
            work.push_back({element->target, action});
    }
    for (const Work& item : work) {
        // Skip what an earlier callback stopped or paused this frame.
        Element* element = find(item.target.get());
        if (!element || element->paused) continue;
        auto& actions = element->actions;
        // Skips an action already removed from its target this frame.
        if (std::none_of(actions.begin(), actions.end(),
                         [&](const RefPtr<Action>& a) { return a.get() == item.action.get(); }))
            continue;
        item.action->step(dt);
        // A finished action leaves after its last step, through removeAction, so stop() is called
        // on it.
        if (item.action->isDone()) removeAction(item.action.get());
    }
}

} // namespace engine
