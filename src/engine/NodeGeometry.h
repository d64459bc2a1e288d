#pragma once

#include "engine/Node.h"

namespace engine {

// A node's bounding box with its origin in world space (its size as the parent sees it), and its
// position in world space. A node without a parent is in world space already.
inline Rect worldRect(const Node* node) {
    Rect r = node->getBoundingBox();
    if (const Node* parent = node->getParent()) r.origin = parent->convertToWorldSpace(r.origin);
    return r;
}

inline Vec2 worldPosition(const Node* node) {
    const Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

} // namespace engine
