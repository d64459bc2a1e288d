#pragma once

#include "engine/Types.h"

namespace engine {
class Node;
}

// Where a small control takes touches: on what is drawn of it and, around that, over a square of
// at least kMinimumSide design points centred on it, whatever the scale it is shown at (a child's
// fingertip). A point of the square is left to another control when it lies on that control or
// nearer to it, so that neighbouring areas never overlap; a panel that the control lies on whole
// is not such a control.
class TouchArea {
  public:
    static constexpr float kMinimumSide = 44.0f;

    // Whether the control takes a touch at `worldPoint`. The other controls are the siblings of
    // `among` (the control itself when null, or the node that carries it, as a card carries its
    // flip button) that take touches. `widening` grows the drawn rectangle about its centre
    // before the minimum applies.
    static bool contains(const engine::Node* control, const engine::Vec2& worldPoint,
                         const engine::Node* among = nullptr, float widening = 1.0f);

    // The node's rectangle on the screen, through every ancestor's position and scale.
    static engine::Rect drawnRect(const engine::Node* node);
    // The drawn rectangle times `widening`, and at least kMinimumSide on each side, centred on it.
    static engine::Rect grownRect(const engine::Rect& drawn, float widening = 1.0f);
};
