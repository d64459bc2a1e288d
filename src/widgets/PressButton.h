#pragma once

#include "engine/Types.h"

#include <functional>

namespace engine {
class EventListenerTouchOneByOne;
class Node;
} // namespace engine

// A button that dims while it is pressed and acts when the press ends on it. `takes` says which
// touches are its own (where it takes them, and whether it takes any now); `action` runs on a
// release that it takes. The listener swallows the touches it takes and follows the button's place
// in the scene graph.
class PressButton {
  public:
    static constexpr unsigned char kPressedOpacity = 192;

    static engine::EventListenerTouchOneByOne* listen(engine::Node* button,
                                                      std::function<bool(const engine::Vec2&)> takes,
                                                      std::function<void()> action);
};
