#include "engine/GLView.h"

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
GLContextAttrs contextAttrs;
}

GLView::GLView() = default;
GLView::~GLView() = default;

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    updateViewPort();
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = Size(std::max(width, 1.0f), std::max(height, 1.0f));
    updateViewPort();
}

void GLView::updateViewPort() {
    // The largest uniform scale that shows the whole design area.
    const float scale =
        std::min(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height);
    scaleX_ = scaleY_ = scale;
    const Size before = visibleSize_;
    if (policy_ == ResolutionPolicy::EXPAND) {
        // The whole frame, origin at its bottom-left corner; rounding never shows less than the
        // design.
        visibleSize_ = Size(std::max(designSize_.width, frameSize_.width / scale),
                            std::max(designSize_.height, frameSize_.height / scale));
        viewPort_ = Rect(0, 0, frameSize_.width, frameSize_.height);
    } else {
        // SHOW_ALL: centred, with bars.
        visibleSize_ = designSize_;
        const float w = designSize_.width * scale;
        const float h = designSize_.height * scale;
        viewPort_ = Rect((frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h);
    }
    Director* director = Director::getInstance();
    director->setNeedsRedraw();
    if (visibleSize_ != before && director->getOpenGLView() == this && director->getEventDispatcher())
        director->getEventDispatcher()->dispatchCustomEvent(EVENT_VISIBLE_SIZE_CHANGED);
}

Vec2 GLView::convertFramePointToDesign(const Vec2& framePixel) const {
    return Vec2((framePixel.x - viewPort_.origin.x) / scaleX_,
                (viewPort_.origin.y + viewPort_.size.height - framePixel.y) / scaleY_);
}

Vec2 GLView::designToFrame(const Vec2& designPoint) const {
    return Vec2(viewPort_.origin.x + designPoint.x * scaleX_,
                viewPort_.origin.y + viewPort_.size.height - designPoint.y * scaleY_);
}

Rect GLView::designRectToFrame(const Rect& designRect) const {
    const Vec2 topLeft = designToFrame(Vec2(designRect.getMinX(), designRect.getMaxY()));
    return Rect(topLeft.x, topLeft.y, designRect.size.width * scaleX_, designRect.size.height * scaleY_);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    scissorEnabled_ = true;
    scissorRect_ = Rect(x, y, std::max(w, 0.0f), std::max(h, 0.0f));
    if (Renderer* renderer = Director::getInstance()->getRenderer()) renderer->setScissor(scissorRect_);
}

void GLView::disableScissor() {
    scissorEnabled_ = false;
    if (Renderer* renderer = Director::getInstance()->getRenderer()) renderer->clearScissor();
}

void GLView::resetScissorState() {
    scissorEnabled_ = false;
    scissorRect_ = Rect();
}

void GLView::restoreScissorState(const Rect& rect) {
    scissorEnabled_ = true;
    scissorRect_ = rect;
}

Size GLView::fitWindowSize(const Size& design, const Size& usable) {
    if (design.width <= 0 || design.height <= 0) return design;
    if (usable.width <= 0 || usable.height <= 0) return design;
    const float scale =
        std::clamp(std::min(usable.width / design.width, usable.height / design.height), 0.5f, 1.0f);
    // Whole pixels, rounded down so that the window never passes the area it was fitted to (the
    // small allowance keeps a side that fits exactly from losing a pixel to rounding).
    return Size(std::floor(design.width * scale + 1e-3f), std::floor(design.height * scale + 1e-3f));
}

GLView::ScissorState GLView::pushScissor(const Rect& rect) {
    const ScissorState previous{scissorEnabled_, scissorRect_};
    // Inside the clip in force only: a region wholly outside it shows nothing, not even what
    // reaches into it (the intersection is then empty).
    const Rect clip = scissorEnabled_ ? rect.intersection(scissorRect_) : rect;
    setScissorInPoints(clip.getMinX(), clip.getMinY(), clip.size.width, clip.size.height);
    return previous;
}

void GLView::popScissor(const ScissorState& previous) {
    if (previous.enabled) {
        setScissorInPoints(previous.rect.getMinX(), previous.rect.getMinY(), previous.rect.size.width,
                           previous.rect.size.height);
    } else {
        disableScissor();
    }
}

void GLView::setGLContextAttrs(const GLContextAttrs& attrs) {
    contextAttrs = attrs;
}
GLContextAttrs GLView::getGLContextAttrs() {
    return contextAttrs;
}

} // namespace engine
