/*
 * Routes touch, mouse, keyboard and custom events to registered listeners. Listeners live in
 * listeners_, a list in order of adding; each listener holds an iterator to its own entry, and
 * byNode_ indexes scene-graph listeners by node, so removal needs no search. Each dispatch first
 * takes a snapshot from orderedListeners, which rebuilds the asking order from the running scene's
 * draw order, then walks it, skipping entries that earlier callbacks unregistered. Touches are
 * tracked by id in touches_; a listener whose onTouchBegan returns true records the touch in
 * claimedTouches and alone receives that touch's later phases.
 */
#include "engine/EventDispatcher.h"

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Touch.h"
#include "engine/TransitionScene.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

EventDispatcher::EventDispatcher() = default;
// Unregistering every listener resets its registered flag, iterator and node, so a listener that
// outlives the dispatcher is no longer marked registered.
EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

// --- registration ----------------------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A null argument or a listener already registered is ignored silently, so registering the
    // same listener twice keeps its first node.
    if (!listener || !node || listener->isRegistered()) return;
    listener->setAssociatedNode(node);
    // Fixed priority 0 is what marks a scene-graph listener, which is why
    // addEventListenerWithFixedPriority refuses 0.
    listener->setFixedPriority(0);
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    // Priority 0 is refused silently; the listener stays unregistered and is never called.
    if (!listener || priority == 0 || listener->isRegistered()) return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(priority);
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // Priority 1 places it after every negative-priority and scene-graph listener, and among other
    // priority-1 listeners in order of adding.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Keeps listeners_, each listener's place and byNode_ in step; removeListener undoes exactly these
// steps.
void EventDispatcher::addListener(EventListener* listener) {
    listener->setRegistered(true);
    listeners_.emplace_back(listener);
    // std::list iterators stay valid while other entries are added or erased, so this stored
    // iterator remains usable until this entry itself is erased.
    listener->place = std::prev(listeners_.end());
    if (Node* node = listener->getAssociatedNode()) byNode_[node].push_back(listener);
}

void EventDispatcher::removeListener(ListenerList::iterator at) {
    // A dispatch in progress holds its own references, so the listener outlives its callback.
    const RefPtr<EventListener> listener = *at;
    listeners_.erase(at);
    listener->place = {};
    if (Node* node = listener->getAssociatedNode()) {
        const auto mine = byNode_.find(node);
        if (mine != byNode_.end()) {
            std::erase(mine->second, listener.get());
            // An empty entry is dropped so that hasListenersFor reports false once a node's last
            // listener is gone.
            if (mine->second.empty()) byNode_.erase(mine);
        }
    }
    // Dispatch loops test isRegistered on their snapshot, so clearing it here stops a listener
    // removed mid-dispatch from being called again.
    listener->setRegistered(false);
    listener->setAssociatedNode(nullptr);
    if (listener->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
        static_cast<EventListenerTouchOneByOne*>(listener.get())->claimedTouches.clear();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    // A listener is registered with this dispatcher alone: the director has one.
    if (listener && listener->isRegistered()) removeListener(listener->place);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    if (const auto mine = byNode_.find(node); mine != byNode_.end()) {
        // Copied, because each removal erases from this vector and finally erases the map entry
        // itself.
        const std::vector<EventListener*> listeners = mine->second;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            removeEventListener(*it);
    }
    // Children are visited even when the node itself had no listeners.
    if (recursive)
        for (Node* child : node->getChildren())
            removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        // Taken before removal, because erasing the current entry invalidates it.
        const auto next = std::next(it);
        if ((*it)->getType() == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(it->get())->getEventName() == eventName)
            removeListener(it);
        it = next;
    }
}

void EventDispatcher::removeAllEventListeners() {
    while (!listeners_.empty())
        removeListener(std::prev(listeners_.end()));
    // Touches in progress are dropped without any cancel callback.
    touches_.clear();
}

bool EventDispatcher::hasListenersFor(Node* node) const {
    return byNode_.count(node) > 0;
}

bool EventDispatcher::hasTouchListenerFor(const Node* node) const {
    const auto mine = byNode_.find(node);
    if (mine == byNode_.end()) return false;
    // Only touch listeners that are enabled count; a node whose only touch listener is disabled
    // reports false.
    return std::any_of(mine->second.begin(), mine->second.end(), [](const EventListener* l) {
        return l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE && l->isEnabled();
    });
}

// --- ordering --------------------------------------------------------------------------------------

void EventDispatcher::collectNodeOrder(Node* node, std::vector<Node*>& order, bool includeHidden) const {
    // A hidden node skips its whole subtree, children included, unless includeHidden.
    if (!includeHidden && !node->isVisible()) return;
    // The split below stops at the first child with local z 0 or more, so it expects negative-z
    // children at the front.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children.at(i)->getLocalZOrder() < 0; ++i)
        collectNodeOrder(children.at(i), order, includeHidden);
    // Gives draw order: for children with z -1, 0 and 2 the order is child(-1), node, child(0),
    // child(2).
    order.push_back(node);
    for (; i < children.size(); ++i)
        collectNodeOrder(children.at(i), order, includeHidden);
}

// Builds a fresh snapshot of RefPtrs on every call, so listeners removed during dispatch stay
// alive until the loop over it ends.
std::vector<RefPtr<EventListener>> EventDispatcher::orderedListeners(EventListener::Type type,
                                                                     bool includeHidden) const {
    std::vector<RefPtr<EventListener>> negative, positive, result;
    std::unordered_map<Node*, std::vector<EventListener*>> byNode;
    for (const RefPtr<EventListener>& listener : listeners_) {
        // Disabled listeners and those whose checkAvailable fails, such as a touch listener with
        // no onTouchBegan, are left out here.
        if (listener->getType() != type || !listener->isEnabled() || !listener->checkAvailable()) continue;
        // Grouped per node in order of adding, so one node's listeners are asked in the order they
        // were added.
        if (Node* node = listener->getAssociatedNode())
            byNode[node].push_back(listener.get());
        else
            (listener->getFixedPriority() < 0 ? negative : positive).push_back(listener);
    }
    const auto byPriority = [](const RefPtr<EventListener>& a, const RefPtr<EventListener>& b) {
        return a->getFixedPriority() < b->getFixedPriority();
    };
    // Stable sorts keep order of adding among equal priorities: priorities -1, -5, -1 become -5,
    // -1, -1 with the two -1s in their original order.
    std::stable_sort(negative.begin(), negative.end(), byPriority);
    std::stable_sort(positive.begin(), positive.end(), byPriority);
    result = std::move(negative);
    if (!byNode.empty()) {
        std::vector<Node*> order;
        Scene* running = Director::getInstance()->getRunningScene();
        // During a transition both scenes take part, the outgoing one first so that the incoming
        // one, later in draw order, is asked before it.
        if (auto* transition = dynamic_cast<TransitionScene*>(running)) {
            if (transition->getOutScene()) collectNodeOrder(transition->getOutScene(), order, includeHidden);
            if (transition->getInScene()) collectNodeOrder(transition->getInScene(), order, includeHidden);
        } else if (running) {
            collectNodeOrder(running, order, includeHidden);
        }
        // Drawn last, asked first.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const auto found = byNode.find(*it);
            if (found == byNode.end()) continue;
            for (EventListener* listener : found->second)
                result.emplace_back(listener);
        }
    }
    // Positive priorities come last, whatever the scene holds.
    for (auto& listener : positive)
        result.push_back(std::move(listener));
    return result;
}

// --- custom and general events ---------------------------------------------------------------------

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event) return;
    // Keeps the event alive through callbacks that may drop the caller's last reference.
    RefPtr<Event> keep(event);
    // Every event requests a redraw, input dropped by inputEnabled_ included.
    Director::getInstance()->setNeedsRedraw();
    switch (event->getType()) {
    case Event::Type::CUSTOM: {
        auto* custom = static_cast<EventCustom*>(event);
        for (const RefPtr<EventListener>& listener : orderedListeners(EventListener::Type::CUSTOM)) {
            auto* l = static_cast<EventListenerCustom*>(listener.get());
            // The snapshot holds every custom listener, so the name is matched here, and listeners
            // unregistered by an earlier callback are skipped.
            if (!l->isRegistered() || l->getEventName() != custom->getEventName()) continue;
            event->setCurrentTarget(l->getAssociatedNode());
            l->onCustomEvent(custom);
            // A stopped event reaches no further listeners.
            if (event->isStopped()) break;
        }
        break;
    }
    // Mouse and keyboard events are dropped while input is disabled; custom events are not.
    case Event::Type::MOUSE:
        if (inputEnabled_) dispatchMouseEvent(static_cast<EventMouse*>(event));
        break;
    case Event::Type::KEYBOARD:
        if (inputEnabled_) dispatchKeyboardEvent(static_cast<EventKeyboard*>(event));
        break;
    // Touch events given here reach no listener; touches go through dispatchTouch.
    case Event::Type::TOUCH:
        break;
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    RefPtr<EventCustom> event(new EventCustom(eventName));
    event->release(); // the RefPtr holds the only reference
    // The pointer is handed on untouched; the dispatcher neither reads nor frees it.
    event->setUserData(userData);
    dispatchEvent(event.get());
}

// --- touches ---------------------------------------------------------------------------------------

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& designPoint) {
    Director::getInstance()->setNeedsRedraw();
    RefPtr<Touch> touch;
    const auto found = touches_.find(id);
    // The touch map is kept up to date even while input is disabled, so ids stay consistent once
    // input returns.
    if (phase == TouchPhase::BEGAN) {
        // A began for an id still down: the old one is over.
        if (found != touches_.end()) {
            RefPtr<Touch> old = found->second;
            touches_.erase(found);
            if (inputEnabled_) dispatchTouchEvent(TouchPhase::CANCELLED, old.get());
            forgetTouch(old.get());
        }
        touch = RefPtr<Touch>(new Touch());
        touch->release();
        touch->setTouchInfo(id, designPoint);
        touches_[id] = touch;
    } else {
        // Moves, ends or cancels for an id that is not down are ignored.
        if (found == touches_.end()) return;
        touch = found->second;
        touch->setTouchInfo(id, designPoint);
        // Erased before the callbacks run, so getActiveTouchCount no longer counts it; the local
        // RefPtr keeps the Touch alive meanwhile.
        if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) touches_.erase(id);
    }
    if (inputEnabled_) dispatchTouchEvent(phase, touch.get());
    // Runs after dispatch, so a claim held by a listener filtered out of the snapshot is still
    // removed.
    if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) forgetTouch(touch.get());
}

void EventDispatcher::forgetTouch(Touch* touch) {
    // Claims of listeners that were not asked (their node left the scene) must not match a
    // later touch that happens to reuse the address.
    for (const RefPtr<EventListener>& listener : listeners_) {
        if (listener->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) continue;
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(listener.get())->claimedTouches;
        // Scans every touch listener, disabled or not, since any of them may hold a claim.
        claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
    }
}

void EventDispatcher::cancelAllTouches() {
    std::map<int, RefPtr<Touch>> touches;
    // Swapping first empties touches_ before any callback, so a touch begun from a cancel callback
    // lands in the fresh map and is not cancelled here.
    touches.swap(touches_);
    for (auto& [id, touch] : touches) {
        if (inputEnabled_) dispatchTouchEvent(TouchPhase::CANCELLED, touch.get());
        forgetTouch(touch.get());
    }
}

void EventDispatcher::dispatchTouchEvent(TouchPhase phase, Touch* touch) {
    RefPtr<EventTouch> event(new EventTouch());
    event->release();
    static constexpr EventTouch::EventCode codes[] = {
        EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED,
        EventTouch::EventCode::CANCELLED};
    // Indexed by the TouchPhase value, so the array must follow the enum's order BEGAN, MOVED,
    // ENDED, CANCELLED.
    event->setEventCode(codes[static_cast<int>(phase)]);
    event->setTouches({touch});
    // New touches go to visible nodes only; a touch already claimed follows its claimer while
    // its node stays in the running scene, so that hiding a pressed button still ends its press.
    const bool began = phase == TouchPhase::BEGAN;
    for (const RefPtr<EventListener>& listener :
         orderedListeners(EventListener::Type::TOUCH_ONE_BY_ONE, !began)) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(listener.get());
        // Rechecked because an earlier callback may have removed or disabled this listener after
        // the snapshot was taken.
        if (!l->isRegistered() || !l->isEnabled()) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        bool claimed = false;
        if (began) {
            if (l->onTouchBegan(touch, event.get())) {
                claimed = true;
                // A callback that removed its own listener gets no claim, since removeListener has
                // already cleared the claims and this one would never be released.
                if (l->isRegistered()) l->claimedTouches.push_back(touch);
            }
        } else {
            auto& mine = l->claimedTouches;
            const auto it = std::find(mine.begin(), mine.end(), touch);
            // Listeners that did not claim this touch are skipped without reaching the stop and
            // swallow checks below.
            if (it == mine.end()) continue;
            claimed = true;
            switch (phase) {
            case TouchPhase::MOVED:
                if (l->onTouchMoved) l->onTouchMoved(touch, event.get());
                break;
            case TouchPhase::ENDED:
                // The claim is dropped before the callback, so a callback that dispatches again
                // does not see it.
                mine.erase(it);
                if (l->onTouchEnded) l->onTouchEnded(touch, event.get());
                break;
            case TouchPhase::CANCELLED:
                mine.erase(it);
                if (l->onTouchCancelled) l->onTouchCancelled(touch, event.get());
                break;
            case TouchPhase::BEGAN:
                break;
            }
        }
        if (event->isStopped()) break;
        // A swallowing listener that claims stops the walk: if the topmost swallowing button
        // claims a began touch, listeners under it are never asked.
        if (claimed && l->isRegistered() && l->isSwallowTouches()) break;
    }
}

// --- mouse and keyboard ----------------------------------------------------------------------------

void EventDispatcher::dispatchMouseEvent(EventMouse* event) {
    // Every mouse listener gets every mouse event regardless of cursor position; there is no
    // claiming or swallowing, only stopping ends the walk.
    for (const RefPtr<EventListener>& listener : orderedListeners(EventListener::Type::MOUSE)) {
        auto* l = static_cast<EventListenerMouse*>(listener.get());
        // Skips listeners unregistered by earlier callbacks in the same dispatch.
        if (!l->isRegistered()) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        switch (event->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            if (l->onMouseDown) l->onMouseDown(event);
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            if (l->onMouseUp) l->onMouseUp(event);
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            if (l->onMouseMove) l->onMouseMove(event);
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            if (l->onMouseScroll) l->onMouseScroll(event);
            break;
        case EventMouse::MouseEventType::MOUSE_NONE:
            break;
        }
        if (event->isStopped()) break;
    }
}

namespace {
// The release balances the reference taken by new, leaving the returned RefPtr as owner.
RefPtr<EventMouse> makeMouseEvent(EventMouse::MouseEventType type, const Vec2& point) {
    RefPtr<EventMouse> event(new EventMouse(type));
    event->release();
    event->setCursorPosition(point.x, point.y);
    return event;
}
} // namespace

void EventDispatcher::dispatchMouseDown(EventMouse::MouseButton button, const Vec2& designPoint) {
    auto event = makeMouseEvent(EventMouse::MouseEventType::MOUSE_DOWN, designPoint);
    // The button is set only for down and up; move and scroll events carry none.
    event->setMouseButton(button);
    dispatchEvent(event.get());
}

void EventDispatcher::dispatchMouseUp(EventMouse::MouseButton button, const Vec2& designPoint) {
    auto event = makeMouseEvent(EventMouse::MouseEventType::MOUSE_UP, designPoint);
    event->setMouseButton(button);
    dispatchEvent(event.get());
}

void EventDispatcher::dispatchMouseMove(const Vec2& designPoint) {
    auto event = makeMouseEvent(EventMouse::MouseEventType::MOUSE_MOVE, designPoint);
    dispatchEvent(event.get());
}

void EventDispatcher::dispatchMouseScroll(const Vec2& designPoint, float scrollX, float scrollY,
                                          KeyModifiers modifiers) {
    auto event = makeMouseEvent(EventMouse::MouseEventType::MOUSE_SCROLL, designPoint);
    event->setScrollData(scrollX, scrollY);
    // Only scroll events carry modifiers among the mouse events built here.
    event->setModifiers(modifiers);
    dispatchEvent(event.get());
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event) {
    // Like mouse events, every enabled keyboard listener is asked in order until one stops the
    // event.
    for (const RefPtr<EventListener>& listener : orderedListeners(EventListener::Type::KEYBOARD)) {
        auto* l = static_cast<EventListenerKeyboard*>(listener.get());
        if (!l->isRegistered()) continue;
        event->setCurrentTarget(l->getAssociatedNode());
        switch (event->getKind()) {
        case EventKeyboard::Kind::KEY_PRESSED:
            // Callbacks left empty are skipped, so a listener may handle only some kinds.
            if (l->onKeyPressed) l->onKeyPressed(event->getKeyCode(), event);
            break;
        case EventKeyboard::Kind::KEY_RELEASED:
            if (l->onKeyReleased) l->onKeyReleased(event->getKeyCode(), event);
            break;
        case EventKeyboard::Kind::TEXT_INPUT:
            if (l->onTextInput) l->onTextInput(event->getText(), event);
            break;
        case EventKeyboard::Kind::TEXT_EDITING:
            if (l->onTextEditing) l->onTextEditing(event->getText(), event->getCursor(), event);
            break;
        }
        if (event->isStopped()) break;
    }
}

void EventDispatcher::dispatchKey(EventKeyboard::KeyCode code, bool pressed, KeyModifiers modifiers) {
    // The pressed flag picks between a pressed and a released event; the RefPtr owns the event
    // after release.
    RefPtr<EventKeyboard> event(new EventKeyboard(code, pressed, modifiers));
    event->release();
    dispatchEvent(event.get());
}

void EventDispatcher::dispatchTextInput(const std::string& utf8) {
    RefPtr<EventKeyboard> event(new EventKeyboard(EventKeyboard::Kind::TEXT_INPUT, utf8));
    event->release();
    dispatchEvent(event.get());
}

void EventDispatcher::dispatchTextEditing(const std::string& utf8, int cursor) {
    // The cursor goes along with the composition text to onTextEditing.
    RefPtr<EventKeyboard> event(new EventKeyboard(EventKeyboard::Kind::TEXT_EDITING, utf8, cursor));
    event->release();
    dispatchEvent(event.get());
}

} // namespace engine
