#pragma once

#include <functional>

namespace engine {
class EventListenerTouchOneByOne;
class Node;
} // namespace engine

// The editor's buttons: dimmed while pressed, acting when released on them (PressButton), taking
// touches on their picture or, for a small one, over a child's fingertip around it.
class EditorButton {
  public:
    // The row buttons sit in the zoomable field: their picture is widened by half about its centre.
    static constexpr float kRowButtonWidening = 1.5f;
    enum class Area { picture, fingertip, widenedFingertip };

    static engine::EventListenerTouchOneByOne* listen(engine::Node* button, std::function<void()> action,
                                                      Area area = Area::picture);
    // A panel takes the touches that land on it, so that nothing drawn beneath it (a row button, a
    // card, the field's scrolling) reacts to a finger that missed the panel's buttons.
    static void takeTouchesOn(engine::Node* panel);
};
