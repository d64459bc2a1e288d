/*
 * A node sized to the window, with virtual touch handlers that do nothing until a subclass
 * overrides them.
 */
#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Layer* Layer::create() {
    return createRef<Layer>();
}

Layer::Layer() {
    // Positioning ignores the anchor, so the position sets the bottom-left corner.
    ignoreAnchorPointForPosition_ = true;
    anchorPoint_ = Vec2::ANCHOR_MIDDLE;
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    // Declines the touch unless a subclass overrides this.
    return false;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
}

} // namespace engine
