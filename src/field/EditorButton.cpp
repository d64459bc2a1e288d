/*
 * Registers touch listeners for editor buttons and panels. listen picks the hit test for the
 * chosen area and hands it to PressButton; takeTouchesOn makes a panel swallow the touches that
 * land inside it.
 */
#include "field/EditorButton.h"

#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Node.h"
#include "engine/NodeGeometry.h"
#include "engine/Touch.h"
#include "widgets/PressButton.h"
#include "widgets/TouchArea.h"

#include <utility>

using namespace engine;

EventListenerTouchOneByOne* EditorButton::listen(Node* button, std::function<void()> action, Area area) {
    auto hit = [button, area](const Vec2& location) {
        switch (area) {
        case Area::picture:
            // The picture falls through to the button's world rectangle after the switch.
            break;
        case Area::fingertip:
            return TouchArea::contains(button, location);
        case Area::widenedFingertip:
            // The fingertip test, with the row buttons' widening of 1.5.
            return TouchArea::contains(button, location, nullptr, kRowButtonWidening);
        }
        return worldRect(button).containsPoint(location);
    };
    return PressButton::listen(button, hit, std::move(action));
}

void EditorButton::takeTouchesOn(Node* panel) {
    auto* listener = EventListenerTouchOneByOne::create();
    // A claimed touch is swallowed, so listeners beneath the panel never receive it.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [panel](Touch* touch, Event*) {
        // A touch outside the panel returns false and passes on to the listeners beneath.
        return worldRect(panel).containsPoint(touch->getLocation());
    };
    panel->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, panel);
}
