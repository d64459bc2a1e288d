#pragma once

#include "engine/ActionTween.h"
#include "engine/CustomCommand.h"
#include "engine/GLView.h"
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Types.h"
#include "engine/Vector.h"

#include <cstdint>
#include <string>

namespace engine {
class Action;
class Event;
class EventListenerTouchOneByOne;
class Renderer;
class Touch;
} // namespace engine

class FieldScrollView;

// Axes along which finger drags and settling act.
enum class ScrollAxis : int { Horizontal = 0, Vertical = 1, Both = 2 };

// Told about every change of a view's offset or zoom. Both default to doing nothing.
class FieldScrollViewDelegate {
  public:
    virtual ~FieldScrollViewDelegate() = default;
    virtual void onFieldScrolled(FieldScrollView* view) { (void)view; }
    virtual void onFieldZoomed(FieldScrollView* view) { (void)view; }
};

// A window (the view, `viewSize` at the layer's origin) onto a larger content node
// (`container`): one finger drags and flings it, two fingers zoom it, the owner scrolls and
// zooms it from code. The container's children are clipped to the view.
//
// Children added to the view go into the container; its content size is the container's.
// The offset is the container's position; with its anchor (0,0) the allowed offsets run from
// (view - content) up to (0,0).
class FieldScrollView : public engine::Layer, public engine::ActionTweenDelegate {
  public:
    static FieldScrollView* create(const engine::Size& viewSize);
    FieldScrollView();
    ~FieldScrollView() override;

    // --- node overrides: size and children belong to the container --------------------------
    void setContentSize(const engine::Size& size) override;
    const engine::Size& getContentSize() const override;
    using engine::Layer::addChild;
    void addChild(engine::Node* child, int localZOrder, int tag) override;
    void addChild(engine::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(engine::Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    // Empties the container, then the view itself (the container included).
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using engine::Layer::visit;
    void visit(engine::Renderer* renderer, const engine::AffineTransform& parentTransform,
               std::uint32_t parentFlags) override;
    // A 200 by 200 view.
    bool init() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    virtual void setScrollAxis(ScrollAxis axis);

    // A tween on the view drives the zoom; the key is ignored.
    void updateTweenAction(float value, const std::string& key) override;

    bool initWithSize(const engine::Size& viewSize);

    // --- scrolling and zooming -----------------------------------------------------------------
    // Not animated: y is clamped into the bounds, x is left as given. Animated: over 0.3 s.
    void setOffset(const engine::Vec2& offset, bool animated);
    engine::Vec2 getOffset() const;
    // Eases out to `offset` over twice `duration`; stops one already running.
    void animateOffset(const engine::Vec2& offset, float duration);
    // Moves by `delta` smoothly (eased over twice `duration`), starting from where the smooth move
    // still under way is headed, so that quick turns of a wheel add up; clamped into the bounds
    // along the scroll axis.
    void scrollBySmoothly(const engine::Vec2& delta, float duration);
    bool isAnimatingOffset() const;
    // Zooms about the view centre, clamped to [minZoom, maxZoom].
    void setZoom(float scale);
    // Zooms keeping the content under `worldPoint` in place along the scroll axis; across it the
    // zoom is about the view centre, as setZoom's, so that the content never drifts sideways out
    // of a view that cannot scroll that way.
    void setZoomAt(float scale, const engine::Vec2& worldPoint);
    float getZoom() const;
    engine::Vec2 minOffset() const;
    engine::Vec2 maxOffset() const;
    // Animates back inside the bounds along the scroll axes, when outside.
    void settleIntoBounds();

    ScrollAxis getScrollAxis() const { return scrollAxis; }
    const engine::Size& getViewSize() const { return viewSize; }
    // A window resize: the content keeps its top at the view's top (y clamped into the new bounds).
    void setViewSize(const engine::Size& size);
    bool isDragging() const { return dragging; }
    bool isTouchMoved() const { return touchMoved; }
    void setClipToView(bool clip) { clipToView = clip; }
    bool isClipToView() const { return clipToView; }
    std::size_t getTrackedTouchCount() const { return touches.size(); }
    const engine::Vec2& getInertiaVelocity() const { return inertiaVelocity; }
    // The view's rectangle in world space (through every ancestor's scale, flips included).
    engine::Rect viewRectInWorld() const;
    // A distance in design points as inches on the display.
    static float pointsToInches(float points);

    // Owners read `container` and write the other three directly.
    FieldScrollViewDelegate* delegate = nullptr;
    engine::Layer* container = nullptr;
    float minZoom = 1.0f;
    float maxZoom = 1.0f;

  private:
    void animatedScrollStep(float dt);
    void animatedScrollFinished();
    void inertiaStep(float dt);
    void beginClip();
    void endClip();
    void notifyScrolled();
    void notifyZoomed();
    bool isShownWithAncestors() const;
    void forgetTouch(engine::Touch* touch);
    // The container position with y clamped into the bounds.
    engine::Vec2 clampY(engine::Vec2 position) const;
    void stopOffsetAnimation();

    ScrollAxis scrollAxis = ScrollAxis::Both;
    bool dragging = false;
    bool touchMoved = false;
    bool clipToView = true;
    engine::Vec2 swipeDelta;
    engine::Vec2 touchPoint;
    float pinchLength = 0.0f;
    engine::Vector<engine::Touch*> touches;
    engine::Size viewSize;
    engine::GLView::ScissorState parentScissor;
    bool scissorPushed = false;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener;
    engine::CustomCommand beforeDrawCommand;
    engine::CustomCommand afterDrawCommand;
    engine::Vec2 inertiaVelocity;
    engine::Vec2 previousTouchPoint;
    engine::RefPtr<engine::Action> offsetAction;
    // Where the smooth move under way is headed.
    engine::Vec2 smoothTarget;
    // Keeps `container` valid even when an owner removes it from the view.
    engine::RefPtr<engine::Layer> containerRef;
};
