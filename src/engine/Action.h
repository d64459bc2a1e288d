#pragma once

#include "engine/Ref.h"

namespace engine {

class Node;

// Something a node does over time, advanced once per frame by the ActionManager.
class Action : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    // A fresh copy that can run on another node.
    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target);
    // Called once when the action ends or is stopped.
    virtual void stop();
    virtual bool isDone() const = 0;
    // Advances by dt seconds of the frame.
    virtual void step(float dt) = 0;
    // Sets the state for progress t in [0, 1]; t = 1 is exactly the end state.
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

  protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = INVALID_TAG;
};

class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    FiniteTimeAction* clone() const override = 0;

  protected:
    float duration_ = 0.0f;
};

// Done in one step: update(1) at the first frame.
class ActionInstant : public FiniteTimeAction {
  public:
    ActionInstant* clone() const override = 0;
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(float dt) override;

  private:
    bool done_ = false;
};

// Progress linear in time: after frames adding up to the duration it is at t = 1 exactly.
class ActionInterval : public FiniteTimeAction {
  public:
    ActionInterval* clone() const override = 0;
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }

  protected:
    double elapsed_ = 0.0;
};

} // namespace engine
