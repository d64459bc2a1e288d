#pragma once

#include "engine/Event.h"
#include "engine/Ref.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace engine {

class Node;
class Touch;

// A set of callbacks registered with the EventDispatcher, either on a node (scene-graph
// priority: asked only while the node is in the running scene and visible, the node drawn on
// top first) or with a fixed priority.
class EventListener : public Ref {
  public:
    enum class Type { TOUCH_ONE_BY_ONE, MOUSE, KEYBOARD, CUSTOM };

    Type getType() const { return type_; }
    virtual EventListener* clone() = 0;
    virtual bool checkAvailable() { return true; }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Dispatcher bookkeeping.
    Node* getAssociatedNode() const { return node_; }
    void setAssociatedNode(Node* node) { node_ = node; }
    bool isRegistered() const { return registered_; }
    void setRegistered(bool registered) { registered_ = registered; }
    int getFixedPriority() const { return fixedPriority_; }
    void setFixedPriority(int priority) { fixedPriority_ = priority; }
    // Where the dispatcher keeps it while registered: removed without a search.
    std::list<RefPtr<EventListener>>::iterator place;

  protected:
    explicit EventListener(Type type) : type_(type) {}

  private:
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();

    // Returning true claims the touch: its moves, end or cancel then come to this listener.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // A swallowing listener that has claimed a touch keeps it from the listeners after it.
    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    bool isSwallowTouches() const { return swallowTouches_; }

    // Same callbacks and swallowing; no claimed touches, not registered.
    EventListenerTouchOneByOne* clone() override;
    bool checkAvailable() override { return static_cast<bool>(onTouchBegan); }

    // Dispatcher bookkeeping: the touches this listener has claimed.
    std::vector<Touch*> claimedTouches;

    bool init() { return true; }
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

  private:
    bool swallowTouches_ = false;
};

class EventListenerMouse : public EventListener {
  public:
    static EventListenerMouse* create();

    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;

    EventListenerMouse* clone() override;

    bool init() { return true; }
    EventListenerMouse() : EventListener(Type::MOUSE) {}
};

class EventListenerKeyboard : public EventListener {
  public:
    static EventListenerKeyboard* create();

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;
    // Committed UTF-8 text from the keyboard or an input method.
    std::function<void(const std::string&, Event*)> onTextInput;
    // The input method's composition in progress (empty when it ends), cursor in characters.
    std::function<void(const std::string&, int, Event*)> onTextEditing;

    EventListenerKeyboard* clone() override;

    bool init() { return true; }
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

class EventListenerCustom : public EventListener {
  public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);

    const std::string& getEventName() const { return eventName_; }
    std::function<void(EventCustom*)> onCustomEvent;

    EventListenerCustom* clone() override;
    bool checkAvailable() override { return static_cast<bool>(onCustomEvent); }

    bool init() { return true; }
    EventListenerCustom(std::string eventName, std::function<void(EventCustom*)> callback)
        : EventListener(Type::CUSTOM), onCustomEvent(std::move(callback)), eventName_(std::move(eventName)) {}

  private:
    std::string eventName_;
};

} // namespace engine
