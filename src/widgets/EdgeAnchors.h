#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

#include <vector>

namespace engine {
class Node;
}

// Keeps nodes laid out for the design size at their edges of a larger window: each node
// remembers where it was built and moves (or stretches) with the room the window adds to the
// right and at the top.
class EdgeAnchors {
  public:
    enum Edge : unsigned {
        kRight = 1,     // moves with the right edge
        kTop = 2,       // moves with the top edge
        kCentreX = 4,   // stays centred across: half the added width
        kCentreY = 8,   // stays centred up and down: half the added height
        kStretchX = 16, // grows by the added width (a layer's content size)
        kStretchY = 32, // grows by the added height
    };

    // Remembers the node's position and content size as they are now, the design layout.
    void add(engine::Node* node, unsigned edges);
    // Each node where the design layout put it plus the room `grown` adds on its edges.
    void apply(const engine::Size& grown) const;

  private:
    struct Anchor {
        engine::RefPtr<engine::Node> node;
        engine::Vec2 position;
        engine::Size size;
        unsigned edges = 0;
    };
    std::vector<Anchor> anchors_;
};
