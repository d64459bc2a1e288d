/*
 * Builds clipping nodes. While enabled and a view exists, visit wraps the children's drawing in
 * two custom commands: the first pushes the transformed clip onto the view's scissor and the
 * second restores the previous scissor. Otherwise visit draws like a plain Node.
 */
#include "engine/ClippingRectangleNode.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* node = new ClippingRectangleNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->region_ = clippingRegion;
    node->autorelease();
    return node;
}

void ClippingRectangleNode::visit(Renderer* renderer, const AffineTransform& parentTransform,
                                  std::uint32_t parentFlags) {
    if (!visible_) return;
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!enabled_ || !view) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Runs before modelViewTransform_ is read below.
    processParentFlags(parentTransform, parentFlags);
    // Where the region is drawn this visit: right on screen and in a render texture alike.
    const Rect clip = modelViewTransform_.apply(region_);
    beforeVisit_.init(globalZOrder_);
    beforeVisit_.func = [this, view, clip] {
        // The scissor in force is saved so the after-command can restore it, which keeps nested
        // clips intact.
        previous_ = view->pushScissor(clip);
        pushed_ = true;
    };
    renderer->addCommand(&beforeVisit_);
    Node::visit(renderer, parentTransform, parentFlags);
    afterVisit_.init(globalZOrder_);
    afterVisit_.func = [this, view] {
        // Pops only if the matching push ran, then clears the flag for the next visit.
        if (pushed_) view->popScissor(previous_);
        pushed_ = false;
    };
    renderer->addCommand(&afterVisit_);
}

} // namespace engine
