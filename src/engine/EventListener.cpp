/*
 * Creates each listener type and clones it. A clone copies the callbacks and, for touch listeners,
 * the swallow setting, but comes back unregistered, enabled by default, with no node, no priority
 * and no claimed touches, so it can be registered on another node alongside the listener it was
 * copied from.
 */
#include "engine/EventListener.h"

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createRef<EventListenerTouchOneByOne>();
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* copy = create();
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // Swallowing is copied; claimedTouches is not, so the copy owns no touch until its own
    // onTouchBegan claims one.
    copy->setSwallowTouches(swallowTouches_);
    return copy;
}

EventListenerMouse* EventListenerMouse::create() {
    return createRef<EventListenerMouse>();
}

EventListenerMouse* EventListenerMouse::clone() {
    auto* copy = create();
    copy->onMouseDown = onMouseDown;
    copy->onMouseUp = onMouseUp;
    copy->onMouseMove = onMouseMove;
    copy->onMouseScroll = onMouseScroll;
    return copy;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createRef<EventListenerKeyboard>();
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    auto* copy = create();
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    copy->onTextInput = onTextInput;
    copy->onTextEditing = onTextEditing;
    return copy;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    return createRef<EventListenerCustom>(eventName, std::move(callback));
}

EventListenerCustom* EventListenerCustom::clone() {
    // Goes through create, so the copy gets a fresh listener carrying the same name and callback.
    return create(eventName_, onCustomEvent);
}

} // namespace engine
