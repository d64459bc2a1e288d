/*
 * Declares the interval actions: leaf actions that take a node's position, rotation, scale or
 * opacity to a goal over their duration, a delay, and composites that run other actions in turn,
 * together, a set number of times or forever. Each class is built by a static create and copied by
 * clone. The leaf actions read the target's current values in startWithTarget and then set the
 * target from update. Sequence and Spawn collect their children through a variadic create, which
 * drops null arguments before handing the list to createWithVector.
 */
#pragma once

#include "engine/Action.h"
#include "engine/Types.h"
#include "engine/Vector.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class MoveTo : public ActionInterval {
  public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    // Read from the target in startWithTarget; end_ is the position given to create.
    Vec2 start_;
    Vec2 end_;
};

// Turns by `deltaAngle` degrees (clockwise) about z.
class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(float duration, float deltaAngle);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    // Degrees; positive turns clockwise.
    float delta_ = 0.0f;
    // Vec3 although the turn is only about z.
    Vec3 start_;
};

// Turns to the given angles, each axis the shorter way round.
class RotateTo : public ActionInterval {
  public:
    static RotateTo* create(float duration, float angleZ);
    static RotateTo* create(float duration, const Vec3& angles);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    Vec3 to_;
    Vec3 start_;
    Vec3 diff_;
    bool is3D_ = false;
};

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    // Default to 1 on both axes.
    float endX_ = 1.0f, endY_ = 1.0f;
    float startX_ = 1.0f, startY_ = 1.0f;
};

// From the current opacity to `opacity`.
class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(float duration, std::uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    // Protected so that FadeIn and FadeOut, which only take a duration, can set the goal and the
    // start.
    std::uint8_t to_ = 255;
    std::uint8_t from_ = 255;
};

class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

// Overrides neither startWithTarget nor update, so it only takes up its duration.
class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
};

// Runs its actions one after the other. create() takes any number of actions; a trailing
// nullptr, as the classic engine wrote it, is allowed and ignored.
class Sequence : public ActionInterval {
  public:
    template <typename... Actions> static Sequence* create(Actions... actions) {
        std::vector<FiniteTimeAction*> list;
        (append(list, actions), ...);
        return createWithVector(list);
    }
    // Vector::data() gives the underlying std::vector, so both create forms end in
    // createWithVector.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions) {
        return createWithVector(actions.data());
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
        return createWithVector({one, two});
    }
    static Sequence* createWithVector(const std::vector<FiniteTimeAction*>& actions);

    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

  private:
    static void append(std::vector<FiniteTimeAction*>& list, FiniteTimeAction* action) {
        if (action) list.push_back(action);
    }
    // Discards the argument; the cast only silences the unused parameter.
    static void append(std::vector<FiniteTimeAction*>& list, std::nullptr_t) { (void)list; }

    Vector<FiniteTimeAction*> actions_;
    std::vector<double> starts_;
    std::size_t next_ = 0; // first action not yet finished
    bool currentStarted_ = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
  public:
    template <typename... Actions> static Spawn* create(Actions... actions) {
        std::vector<FiniteTimeAction*> list;
        (append(list, actions), ...);
        return createWithVector(list);
    }
    static Spawn* create(const Vector<FiniteTimeAction*>& actions) {
        return createWithVector(actions.data());
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
        return createWithVector({one, two});
    }
    static Spawn* createWithVector(const std::vector<FiniteTimeAction*>& actions);

    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

  private:
    static void append(std::vector<FiniteTimeAction*>& list, FiniteTimeAction* action) {
        if (action) list.push_back(action);
    }
    static void append(std::vector<FiniteTimeAction*>& list, std::nullptr_t) { (void)list; }

    Vector<FiniteTimeAction*> actions_;
    std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

  private:
    // Held through RefPtr, as ActionManager holds its actions, so the inner action lives as long
    // as the Repeat.
    RefPtr<FiniteTimeAction> inner_;
    unsigned int times_ = 1;
    unsigned int completed_ = 0;
};

// Never done; the inner action restarts the frame it ends, carrying over the extra time.
class RepeatForever : public ActionInterval {
  public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // Overrides step rather than update, because carrying the extra time over into the next run
    // needs the real frame delta.
    void step(float dt) override;
    // Because this is always false, ActionManager::update never removes the action on its own.
    // Only an explicit removal stops it.
    bool isDone() const override { return false; }

  private:
    RefPtr<ActionInterval> inner_;
};

} // namespace engine
