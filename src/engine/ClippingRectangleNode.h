#pragma once

#include "engine/CustomCommand.h"
#include "engine/GLView.h"
#include "engine/Node.h"

namespace engine {

// Draws its children clipped to a rectangle given in its own space, within any clip in force.
class ClippingRectangleNode : public Node {
  public:
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return region_; }
    void setClippingRegion(const Rect& region) { region_ = region; }
    bool isClippingEnabled() const { return enabled_; }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }

    void visit(Renderer* renderer, const AffineTransform& parentTransform,
               std::uint32_t parentFlags) override;

  private:
    Rect region_;
    bool enabled_ = true;
    CustomCommand beforeVisit_;
    CustomCommand afterVisit_;
    GLView::ScissorState previous_;
    bool pushed_ = false;
};

} // namespace engine
