/*
 * Decides whether a small control takes a touch at a screen point. A hit on its drawn rectangle
 * always counts. A hit that falls only in the grown square counts unless a visible sibling of the
 * carrier lies nearer to the point and has a touch listener; a sibling whose rectangle wholly
 * covers the carrier is ignored. drawnRect maps the content box through the node-to-world
 * transform, grownRect widens and centres it, and contains combines both with the dispatcher's
 * listener lookup.
 */
#include "widgets/TouchArea.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// How far a point lies from a rectangle; 0 on it.
float distance(const Vec2& p, const Rect& r) {
    // Negative terms clamp to 0, so a point inside on an axis adds nothing: for x from 10 to 50, a
    // point at x 60 gives max(-50, 0, 10) = 10.
    const float dx = std::max({r.getMinX() - p.x, 0.0f, p.x - r.getMaxX()});
    const float dy = std::max({r.getMinY() - p.y, 0.0f, p.y - r.getMaxY()});
    return std::hypot(dx, dy);
}

bool containsRect(const Rect& outer, const Rect& inner) {
    return outer.getMinX() <= inner.getMinX() && outer.getMaxX() >= inner.getMaxX() &&
           outer.getMinY() <= inner.getMinY() && outer.getMaxY() >= inner.getMaxY();
}

} // namespace

Rect TouchArea::drawnRect(const Node* node) {
    const Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().apply(Rect(0, 0, size.width, size.height));
}

Rect TouchArea::grownRect(const Rect& drawn, float widening) {
    // A 20 by 30 rectangle grows to 44 by 44 at widening 1, and to 60 by 90 at widening 3, always
    // about the same centre.
    const float width = std::max(kMinimumSide, drawn.size.width * widening);
    const float height = std::max(kMinimumSide, drawn.size.height * widening);
    return Rect(drawn.getMidX() - width / 2, drawn.getMidY() - height / 2, width, height);
}

bool TouchArea::contains(const Node* control, const Vec2& worldPoint, const Node* among, float widening) {
    const Rect drawn = drawnRect(control);
    if (drawn.containsPoint(worldPoint)) return true;
    if (!grownRect(drawn, widening).containsPoint(worldPoint)) return false;
    const Node* carrier = among != nullptr ? among : control;
    const Node* parent = carrier->getParent();
    // Without a parent there are no siblings to yield to, so the whole grown square is the
    // control's.
    if (parent == nullptr) return true;
    const EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The control's own distance is measured from its drawn rectangle, not the grown one, so the
    // nearer-sibling test compares like with like.
    const float mine = distance(worldPoint, drawn);
    const Rect carried = drawnRect(carrier);
    for (const Node* other : parent->getChildren()) {
        if (other == carrier || !other->isVisible()) continue;
        const Rect theirs = drawnRect(other);
        // A panel the control lies on takes only the touches that miss the controls on it.
        if (containsRect(theirs, carried)) continue;
        // Nearer to another control, or on it: that control's, if it takes touches.
        if (distance(worldPoint, theirs) < mine && dispatcher->hasTouchListenerFor(other)) return false;
    }
    return true;
}
