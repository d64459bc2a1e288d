#pragma once

#include "engine/Ref.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Steps every running action once per frame. A node with actions is retained until they end or
// are stopped, so an action never outlives its node.
class ActionManager : public Ref {
  public:
    ActionManager();
    ~ActionManager() override;

    // Starts `action` on `target`; a paused target's actions wait until resumeTarget.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Some action on a target that is not paused.
    bool hasRunningActions() const;

    // Actions added during update first step at the next update.
    void update(float dt);

  private:
    struct Element {
        RefPtr<Node> target;
        std::vector<RefPtr<Action>> actions;
        bool paused = false;
    };
    Element* find(const Node* target) const;
    void removeElementIfEmpty(const Node* target);

    std::unordered_map<const Node*, std::unique_ptr<Element>> elements_;
    // Targets in the order their first action was added, so frames are deterministic.
    std::vector<const Node*> order_;
};

} // namespace engine
