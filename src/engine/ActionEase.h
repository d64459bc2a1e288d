#pragma once

#include "engine/Action.h"

namespace engine {

// Fast start, slow finish: progress t maps to 1 - 2^(-10 t), and exactly 1 at t = 1.
class EaseExponentialOut : public ActionInterval {
  public:
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_; }

    static float ease(float t);

  private:
    RefPtr<ActionInterval> inner_;
};

} // namespace engine
