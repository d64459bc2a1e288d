#pragma once

#include "engine/Action.h"

#include <functional>

namespace engine {

class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(const std::function<void()>& function);
    CallFunc* clone() const override;
    void update(float t) override;

  private:
    std::function<void()> function_;
};

// Calls the function with the node running the action.
class CallFuncN : public ActionInstant {
  public:
    static CallFuncN* create(const std::function<void(Node*)>& function);
    CallFuncN* clone() const override;
    void update(float t) override;

  private:
    std::function<void(Node*)> function_;
};

// Removes the node from its parent (and stops its actions and callbacks when `cleanup`).
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    void update(float t) override;

  private:
    bool cleanup_ = true;
};

} // namespace engine
