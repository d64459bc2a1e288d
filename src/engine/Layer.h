#pragma once

#include "engine/Node.h"

namespace engine {

class Event;
class Touch;

// A full-window node; subclasses often handle touches in the virtual handlers below (wired to
// a listener by the subclass itself).
class Layer : public Node {
  public:
    static Layer* create();
    Layer();
    bool init() override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
};

} // namespace engine
