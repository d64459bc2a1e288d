#pragma once

#include "engine/Event.h"
#include "engine/EventListener.h"
#include "engine/Ref.h"
#include "engine/Types.h"

#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;
class Touch;

// Routes input and custom events to listeners. Order: fixed priority below 0 (lowest first),
// then scene-graph listeners (the node drawn last first; on one node, in order of adding),
// then fixed priority above 0. Adding or removing listeners from inside a callback is safe: a
// removed listener is not called again, an added one is asked from the next event on.
class EventDispatcher : public Ref {
  public:
    enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

    EventDispatcher();
    ~EventDispatcher() override;

    // The listener is retained until removed. A listener can be registered only once: register
    // a clone() to use the same callbacks on another node.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // `priority` must not be 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    bool hasListenersFor(Node* node) const;
    // Whether the node has a touch listener registered and enabled: whether it takes touches.
    bool hasTouchListenerFor(const Node* node) const;

    // Delivers a custom event (or any event built by the caller) synchronously.
    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    // --- input entry points for the backend and the test harness (design coordinates) ----------
    // One call per touch per phase. The left mouse button is touch 0; fingers use their own ids.
    void dispatchTouch(TouchPhase phase, int id, const Vec2& designPoint);
    // Cancels every touch in progress (window lost focus, scene replaced under a finger).
    void cancelAllTouches();
    void dispatchMouseDown(EventMouse::MouseButton button, const Vec2& designPoint);
    void dispatchMouseUp(EventMouse::MouseButton button, const Vec2& designPoint);
    void dispatchMouseMove(const Vec2& designPoint);
    // scrollY positive when the wheel turns towards the user; `modifiers` are the keys held.
    void dispatchMouseScroll(const Vec2& designPoint, float scrollX, float scrollY,
                             KeyModifiers modifiers = {});
    void dispatchKey(EventKeyboard::KeyCode code, bool pressed, KeyModifiers modifiers = {});
    void dispatchTextInput(const std::string& utf8);
    void dispatchTextEditing(const std::string& utf8, int cursor);

    // While disabled (scene transitions) input events are dropped; custom events still go.
    void setInputEnabled(bool enabled) { inputEnabled_ = enabled; }
    bool isInputEnabled() const { return inputEnabled_; }
    // Touches currently down, by id.
    std::size_t getActiveTouchCount() const { return touches_.size(); }

  private:
    using ListenerList = std::list<RefPtr<EventListener>>;

    // Registered listeners of one type, in the order they should be asked now.
    // Scene-graph listeners only for nodes in the running scene, and, unless `includeHidden`,
    // visible with all their ancestors.
    std::vector<RefPtr<EventListener>> orderedListeners(EventListener::Type type,
                                                        bool includeHidden = false) const;
    void dispatchTouchEvent(TouchPhase phase, Touch* touch);
    void dispatchMouseEvent(EventMouse* event);
    void dispatchKeyboardEvent(EventKeyboard* event);
    void collectNodeOrder(Node* node, std::vector<Node*>& order, bool includeHidden) const;
    void addListener(EventListener* listener);
    void removeListener(ListenerList::iterator at);
    void forgetTouch(Touch* touch);

    // In order of adding. Each listener keeps its place in it, and each node's listeners are kept
    // beside it in order of adding, so that removing one (or every one of a node, as each node
    // does when it goes) costs no search through all of them.
    ListenerList listeners_;
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode_;
    std::map<int, RefPtr<Touch>> touches_;
    bool inputEnabled_ = true;
};

} // namespace engine
