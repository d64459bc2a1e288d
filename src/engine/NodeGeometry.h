#pragma once

#include "engine/Node.h"

namespace engine {

// A node's bounding box with its origin in world space (its size as the parent sees it), and its
// position in world space. The node must have a parent.
inline Rect worldRect(const Node* node) {
    Rect r = node->getBoundingBox();
    r.origin = node->getParent()->convertToWorldSpace(r.origin);
    return r;
}

inline Vec2 worldPosition(const Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

} // namespace engine
