#pragma once

#include "engine/Action.h"

#include <string>

namespace engine {

// Receives the values of an ActionTween; the node running the tween implements it.
class ActionTweenDelegate {
  public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Moves a named value from `from` to `to` over the duration, reporting each step to the target
// (which must be an ActionTweenDelegate; otherwise nothing happens).
class ActionTween : public ActionInterval {
  public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);
    ActionTween* clone() const override;
    void update(float t) override;

  private:
    std::string key_;
    float from_ = 0.0f;
    float to_ = 0.0f;
};

} // namespace engine
