#pragma once

#include <cmath>

namespace program {

// How the field is shown while cards are moved: its zoom and where its content lies across the
// screen. Dragged cards stay between two screen x (right of the palette, left of the frame), and
// snap within a distance that grows as the field is zoomed out.
struct DragFrame {
    static constexpr float kSnapReach = 60;

    float zoom = 1;
    // The screen x of the content's x 0.
    float originX = 0;
    // The screen x that dragged cards keep between.
    float left = 275;
    float right = 1019;
    // The screen x left of which a group put down must lie to be seen: a panel over the field's
    // right part covers the rest.
    float restRight = 1019;

    // 60 screen units in content units, whole units.
    float snapReach() const { return std::trunc(kSnapReach / zoom); }
    // A content x on the screen.
    float screenX(float contentX) const { return originX + contentX * zoom; }
    // A screen distance across in content units.
    float contentWidth(float screenWidth) const { return screenWidth / zoom; }
};

} // namespace program
