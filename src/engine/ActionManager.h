#pragma once

#include "engine/Ref.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Steps every running action once per frame. Nodes are not retained (a node's destructor
// removes its actions), except while one of their actions is being stepped, so that an action
// removing its own node finishes safely.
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
        Node* target = nullptr;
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
