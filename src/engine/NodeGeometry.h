#pragma once

#include "engine/Node.h"

namespace engine {

// A node's bounding box with its origin in world space (its size as the parent sees it; a node
// without a parent is in world space already), and its position in world space, which needs a parent.
inline Rect worldRect(const Node* node) {
    Rect r = node->getBoundingBox();
    if (const Node* parent = node->getParent()) r.origin = parent->convertToWorldSpace(r.origin);
    return r;
}

inline Vec2 worldPosition(const Node* node) {
    return node->getParent()->convertToWorldSpace(node->getPosition());
}

} // namespace engine
