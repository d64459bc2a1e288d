#pragma once

#include <functional>

namespace engine {

// Work placed in the drawing order, such as setting and restoring a clip around a node's
// children. Drawing is immediate, so Renderer::addCommand runs it at once.
class CustomCommand {
  public:
    void init(float globalZOrder) { globalZOrder_ = globalZOrder; }
    float getGlobalZOrder() const { return globalZOrder_; }
    std::function<void()> func;

  private:
    float globalZOrder_ = 0.0f;
};

} // namespace engine
