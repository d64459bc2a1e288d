#include "widgets/PressButton.h"

#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Node.h"
#include "engine/Touch.h"

using namespace engine;

EventListenerTouchOneByOne* PressButton::listen(Node* button, std::function<bool(const Vec2&)> takes,
                                                std::function<void()> action) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [button, takes](Touch* touch, Event*) {
        if (!takes(touch->getLocation())) return false;
        button->setOpacity(kPressedOpacity);
        return true;
    };
    listener->onTouchEnded = [button, takes, action = std::move(action)](Touch* touch, Event*) {
        button->setOpacity(255);
        if (!takes(touch->getLocation())) return;
        const std::function<void()> act = action; // the action may remove this listener
        act();
    };
    // A press the system takes away (the window lost the focus) must not leave the button dimmed.
    listener->onTouchCancelled = [button](Touch*, Event*) { button->setOpacity(255); };
    button->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
    return listener;
}
