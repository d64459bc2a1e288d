/*
 * Records each node's design position and size with its edge flags, then rebuilds every position
 * and size from those records for a given growth, so apply can run again for a new window size
 * without adding up earlier growth.
 */
#include "widgets/EdgeAnchors.h"

#include "engine/Node.h"

using namespace engine;

void EdgeAnchors::add(Node* node, unsigned edges) {
    // A node with no flags would never move, so it is not recorded; the RefPtr keeps each recorded
    // node alive.
    if (node == nullptr || edges == 0) return;
    anchors_.push_back(Anchor{RefPtr<Node>(node), node->getPosition(), node->getContentSize(), edges});
}

void EdgeAnchors::apply(const Size& grown) const {
    for (const Anchor& anchor : anchors_) {
        Vec2 position = anchor.position;
        // Flags add up: kRight|kCentreY with grown (100, 60) moves a node built at (10, 20) to
        // (110, 50).
        if (anchor.edges & kRight) position.x += grown.width;
        if (anchor.edges & kCentreX) position.x += grown.width / 2;
        if (anchor.edges & kTop) position.y += grown.height;
        if (anchor.edges & kCentreY) position.y += grown.height / 2;
        anchor.node->setPosition(position);
        if (anchor.edges & (kStretchX | kStretchY)) {
            Size size = anchor.size;
            if (anchor.edges & kStretchX) size.width += grown.width;
            if (anchor.edges & kStretchY) size.height += grown.height;
            anchor.node->setContentSize(size);
        }
    }
}
