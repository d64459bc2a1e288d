#pragma once

#include "engine/Scene.h"

namespace engine {

// Shows the running scene giving way to a new one over a duration; no input reaches either
// meanwhile. At the end the new scene runs (it was entered when the transition began) and the
// old one exits and is cleaned up.
class TransitionScene : public Scene {
  public:
    float getDuration() const { return duration_; }
    Scene* getInScene() const { return inScene_.get(); }
    Scene* getOutScene() const { return outScene_.get(); }

    // Director bookkeeping.
    void setOutScene(Scene* scene) { outScene_ = scene; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform,
               std::uint32_t parentFlags) override;

  protected:
    bool initWithDuration(float duration, Scene* scene);
    // Positions of the two scenes at eased progress e in [0, 1].
    virtual void place(float e) = 0;

    float duration_ = 0.0f;
    double elapsed_ = 0.0;
    bool finished_ = false;
    RefPtr<Scene> inScene_;
    RefPtr<Scene> outScene_;
};

// The new scene slides in from the top, pushing the old one down.
class TransitionSlideInT : public TransitionScene {
  public:
    static TransitionSlideInT* create(float duration, Scene* scene);

  protected:
    void place(float e) override;
};

// The new scene slides in from the bottom, pushing the old one up.
class TransitionSlideInB : public TransitionScene {
  public:
    static TransitionSlideInB* create(float duration, Scene* scene);

  protected:
    void place(float e) override;
};

} // namespace engine
