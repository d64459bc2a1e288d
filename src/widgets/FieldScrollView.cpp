/*
 * Scrolls and zooms a content layer inside a clipped window by moving and scaling that layer. The
 * touch handlers run a one-finger drag, with a press threshold and a rubber band, and a two-finger
 * pinch. On release they schedule a per-frame fling that slows, stops and then animates back into
 * bounds. Moves from code go through setOffset, animateOffset and scrollBySmoothly, which chains
 * from the target still pending, and zooms go through setZoom and setZoomAt. Each position change
 * is reported to the optional delegate, and visit brackets the children's drawing with scissor
 * push and pop commands.
 */
#include "widgets/FieldScrollView.h"

#include "engine/ActionEase.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Device.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/GLView.h"
#include "engine/Renderer.h"
#include "engine/Touch.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Schedule keys, so that each unschedule removes the same per-frame callback its schedule added.
const std::string kAnimatedScrollStep = "animatedScrollStep";
const std::string kInertiaStep = "inertiaStep";

// A drag shorter than this (7/160 inch) is a press, not a scroll.
constexpr float kMoveThresholdInches = 0.04375f;
// Dragging content that already lies outside its bounds moves it this much of the finger.
constexpr float kRubberBand = 0.35f;
// Each fling frame multiplies the velocity by this: 5 points per frame drops below kStopVelocity
// after about 150 frames, unless the bounds stop it first.
constexpr float kFriction = 0.96f;
// Points per frame below which a fling stops.
constexpr float kStopVelocity = 0.01f;
// animateOffset doubles every duration, so an animated setOffset takes 0.3 s.
constexpr float kAnimatedOffsetDuration = 0.15f;

// When lo exceeds hi, as for content shorter than the view, lo wins: a view 480 high with content
// 300 high gives lo 180 and hi 0, and every value clamps to 180.
float clampTo(float value, float lo, float hi) {
    return std::max(lo, std::min(hi, value));
}

// One axis of a fling frame: slow down, or stop when slow or when the next step leaves the bounds.
float nextVelocity(float v, float p, float lo, float hi) {
    if (std::fabs(v) < kStopVelocity) return 0.0f;
    // A step that would land outside [lo, hi] stops the fling on that axis; the test uses the step
    // before friction.
    const float q = p + v;
    if (q > hi || q < lo) return 0.0f;
    return v * kFriction;
}

} // namespace

// Autoreleased on success; when init fails the view is deleted and null is returned.
FieldScrollView* FieldScrollView::create(const Size& viewSize) {
    auto* view = new FieldScrollView();
    if (view->initWithSize(viewSize)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

// Both draw commands call back into this view; visit queues them around the children so that the
// scissor covers exactly their drawing.
FieldScrollView::FieldScrollView() {
    beforeDrawCommand.func = [this] { beginClip(); };
    afterDrawCommand.func = [this] { endClip(); };
}

FieldScrollView::~FieldScrollView() {
    // The finishing callback points at this view; the container may outlive it.
    if (offsetAction && containerRef) containerRef->stopAction(offsetAction);
}

bool FieldScrollView::init() {
    return initWithSize(Size(200, 200));
}

bool FieldScrollView::initWithSize(const Size& size) {
    if (!Layer::init()) return false;

    containerRef = Layer::create();
    container = containerRef.get();
    container->setIgnoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);

    viewSize = size;
    Node::setContentSize(size);

    EventDispatcher* dispatcher = getEventDispatcher();
    // Re-initialising removes the listener from the earlier init, so touches are not handled
    // twice.
    if (touchListener && dispatcher) dispatcher->removeEventListener(touchListener);
    touchListener = EventListenerTouchOneByOne::create();
    touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // Swallowing keeps accepted touches from reaching listeners below; scene-graph priority ties
    // the dispatch order to the view's place in the tree.
    touchListener->setSwallowTouches(true);
    if (dispatcher) dispatcher->addEventListenerWithSceneGraphPriority(touchListener, this);

    touches.reserve(15);
    delegate = nullptr;
    clipToView = true;
    scrollAxis = ScrollAxis::Both;

    container->setPosition(Vec2::ZERO);
    pinchLength = 0.0f;
    // addChild passes the container itself to the layer rather than into the container.
    addChild(container);
    minZoom = maxZoom = 1.0f;
    inertiaVelocity = Vec2::ZERO;
    return true;
}

void FieldScrollView::setScrollAxis(ScrollAxis axis) {
    scrollAxis = axis;
}

// An ActionTween run on the view calls this each frame, so tweening any key animates the zoom.
void FieldScrollView::updateTweenAction(float value, const std::string& key) {
    (void)key;
    setZoom(value);
}

// --- size and children -----------------------------------------------------------------------------

void FieldScrollView::setContentSize(const Size& size) {
    // Layer::init sets a size before the container exists.
    if (container)
        container->setContentSize(size);
    else
        Node::setContentSize(size);
}

const Size& FieldScrollView::getContentSize() const {
    return container ? container->getContentSize() : Node::getContentSize();
}

// Only the container itself, or anything added before it exists, goes to the layer; everything
// else becomes content that scrolls and is clipped.
void FieldScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (child == container || !container)
        Layer::addChild(child, localZOrder, tag);
    else
        container->addChild(child, localZOrder, tag);
}

void FieldScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == container || !container)
        Layer::addChild(child, localZOrder, name);
    else
        container->addChild(child, localZOrder, name);
}

void FieldScrollView::removeChild(Node* child, bool cleanup) {
    if (child == container || !container)
        Layer::removeChild(child, cleanup);
    else
        container->removeChild(child, cleanup);
}

void FieldScrollView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void FieldScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (!container) {
        Layer::removeAllChildrenWithCleanup(cleanup);
        return;
    }
    container->removeAllChildrenWithCleanup(cleanup);
    // The view's own children other than the container; the container stays, so that content
    // added afterwards (a palette refilled) is still shown and scrolled.
    const Vector<Node*> own = children_;
    // Iterates a copy because removing a child changes children_.
    for (Node* child : own)
        if (child != container) Layer::removeChild(child, cleanup);
}

// --- offset and zoom -------------------------------------------------------------------------------

Vec2 FieldScrollView::maxOffset() const {
    // With the anchor at (0,0) the upper bound is (0,0): the content's lower-left corner sits at
    // the view's origin.
    const Vec2 a = container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : container->getAnchorPoint();
    const Size& content = container->getContentSize();
    const float cw = content.width * container->getScaleX();
    const float ch = content.height * container->getScaleY();
    return Vec2(a.x * cw, a.y * ch);
}

// The lowest offset puts the content's top-right corner at the view's top-right: a view 480 high
// and content 1000 high at zoom 1 give y -520, so y runs from -520 to 0.
Vec2 FieldScrollView::minOffset() const {
    const Vec2 a = container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : container->getAnchorPoint();
    const Size& content = container->getContentSize();
    const float cw = content.width * container->getScaleX();
    const float ch = content.height * container->getScaleY();
    return Vec2(viewSize.width - (1.0f - a.x) * cw, viewSize.height - (1.0f - a.y) * ch);
}

Vec2 FieldScrollView::clampY(Vec2 position) const {
    position.y = std::max(minOffset().y, std::min(maxOffset().y, position.y));
    return position;
}

void FieldScrollView::setOffset(const Vec2& offset, bool animated) {
    if (animated) {
        animateOffset(offset, kAnimatedOffsetDuration);
        return;
    }
    // Only y: after zooming out the content may sit off-centre horizontally.
    container->setPosition(clampY(offset));
    notifyScrolled();
}

// Raising the content by the added height keeps its top at the view's top: going from 480 to 600
// moves y from -520 to -400, and -400 + 1000 = 600 is the new top.
void FieldScrollView::setViewSize(const Size& size) {
    if (size == viewSize) return;
    const float grown = size.height - viewSize.height;
    viewSize = size;
    Node::setContentSize(size);
    container->setPosition(clampY(container->getPosition() + Vec2(0, grown)));
    notifyScrolled();
}

Vec2 FieldScrollView::getOffset() const {
    return container->getPosition();
}

// Stopping a running move leaves the content partway, so that place is reported before the new
// move starts.
void FieldScrollView::animateOffset(const Vec2& offset, float duration) {
    if (offsetAction) {
        container->stopAction(offsetAction);
        offsetAction = nullptr;
        unschedule(kAnimatedScrollStep);
        notifyScrolled();
    }
    auto* move = MoveTo::create(duration * 2.0f, offset);
    auto* finished = CallFuncN::create([this](Node*) { animatedScrollFinished(); });
    offsetAction =
        container->runAction(Sequence::create(EaseExponentialOut::create(move), finished, nullptr));
    // The keyed per-frame callback reports each eased position to the delegate; the call at the
    // end of the sequence unschedules it.
    schedule([this](float dt) { animatedScrollStep(dt); }, kAnimatedScrollStep);
}

// offsetAction still references a finished action, so isDone, not null, tells whether it still
// runs.
bool FieldScrollView::isAnimatingOffset() const {
    return offsetAction && !offsetAction->isDone();
}

// Unlike animateOffset, stopping here reports nothing.
void FieldScrollView::stopOffsetAnimation() {
    if (!offsetAction) return;
    container->stopAction(offsetAction);
    offsetAction = nullptr;
    unschedule(kAnimatedScrollStep);
}

void FieldScrollView::scrollBySmoothly(const Vec2& delta, float duration) {
    // Chaining from smoothTarget lets quick wheel turns add up: two deltas of -40 within one move
    // head for -80, not -40 past wherever the content had got to.
    const Vec2 from = isAnimatingOffset() ? smoothTarget : getOffset();
    Vec2 target = from + delta;
    const Vec2 lo = minOffset();
    const Vec2 hi = maxOffset();
    // Along an axis that does not scroll, the target keeps the current value instead of being
    // clamped.
    if (scrollAxis == ScrollAxis::Vertical || scrollAxis == ScrollAxis::Both)
        target.y = clampTo(target.y, lo.y, hi.y);
    else
        target.y = getOffset().y;
    if (scrollAxis == ScrollAxis::Horizontal || scrollAxis == ScrollAxis::Both)
        target.x = clampTo(target.x, lo.x, hi.x);
    else
        target.x = getOffset().x;
    // Nothing to start when the content is already at the target and no move is running.
    if (target == getOffset() && !isAnimatingOffset()) return;
    animateOffset(target, duration);
    smoothTarget = target;
}

void FieldScrollView::animatedScrollStep(float dt) {
    (void)dt;
    // Once a finger drags, the per-frame reports stop here; the drag reports its own moves.
    if (dragging) {
        unschedule(kAnimatedScrollStep);
        return;
    }
    notifyScrolled();
}

void FieldScrollView::animatedScrollFinished() {
    unschedule(kAnimatedScrollStep);
    notifyScrolled();
}

// Returns early only when the requested value, before clamping, equals the current scale.
void FieldScrollView::setZoom(float scale) {
    if (container->getScale() == scale) return;
    // Notes which content point lies under the view centre, scales, then shifts by how far that
    // point moved, so the centred content stays put (with y then clamped).
    const Vec2 centre = convertToWorldSpace(Vec2(viewSize.width * 0.5f, viewSize.height * 0.5f));
    const Vec2 anchor = container->convertToNodeSpace(centre);
    container->setScale(clampTo(scale, minZoom, maxZoom));
    const Vec2 shift = centre - container->convertToWorldSpace(anchor);
    // The zoom is reported before the re-centring move, which is reported as a scroll.
    notifyZoomed();
    container->setPosition(clampY(container->getPosition() + shift));
    notifyScrolled();
}

void FieldScrollView::setZoomAt(float scale, const Vec2& worldPoint) {
    // A smooth move under way would carry on towards a place meant for the old zoom.
    stopOffsetAnimation();
    // The content point under the finger or cursor, taken before the zoom changes.
    const Vec2 anchor = container->convertToNodeSpace(worldPoint);
    setZoom(scale);
    // How far that content point moved once setZoom re-centred, in the view's space; only the
    // components along the scroll axis are added back.
    const Vec2 drift =
        convertToNodeSpace(worldPoint) - convertToNodeSpace(container->convertToWorldSpace(anchor));
    Vec2 position = container->getPosition();
    if (scrollAxis != ScrollAxis::Horizontal) position.y += drift.y;
    if (scrollAxis != ScrollAxis::Vertical) position.x += drift.x;
    setOffset(position, false);
}

float FieldScrollView::getZoom() const {
    return container->getScale();
}

// x and y clamp in opposite order, so content narrower than the view rests at x = 0, while shorter
// content rests at the top (y = lo).
void FieldScrollView::settleIntoBounds() {
    const Vec2 lo = minOffset();
    const Vec2 hi = maxOffset();
    const Vec2 p = container->getPosition();
    float x = p.x;
    float y = p.y;
    if (scrollAxis == ScrollAxis::Both || scrollAxis == ScrollAxis::Horizontal)
        x = std::min(hi.x, std::max(lo.x, x));
    if (scrollAxis == ScrollAxis::Both || scrollAxis == ScrollAxis::Vertical)
        y = std::max(lo.y, std::min(hi.y, y));
    if (x != p.x || y != p.y) setOffset(Vec2(x, y), true);
}

// --- touches ---------------------------------------------------------------------------------------

bool FieldScrollView::isShownWithAncestors() const {
    // Touches start only when the view and every ancestor are visible; the later handlers check
    // only the view itself.
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

bool FieldScrollView::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    if (!isShownWithAncestors()) return false;
    // Refuses a fourth finger, and any new finger once a one-finger drag has moved.
    if (touches.size() > 2 || touchMoved) return false;
    if (!viewRectInWorld().containsPoint(touch->getLocation())) return false;

    // A touch delivered again is not counted twice.
    if (!touches.contains(touch)) touches.pushBack(touch);
    // The first finger resets the drag, fling and pinch state; the second switches to pinching.
    if (touches.size() == 1) {
        touchPoint = previousTouchPoint = convertToNodeSpace(touch->getLocation());
        touchMoved = false;
        dragging = true;
        swipeDelta = Vec2::ZERO;
        pinchLength = 0.0f;
        inertiaVelocity = Vec2::ZERO;
    } else if (touches.size() == 2) {
        const Vec2 a = touches.at(0)->getLocation();
        const Vec2 b = touches.at(1)->getLocation();
        touchPoint = (convertToNodeSpace(a) + convertToNodeSpace(b)) * 0.5f;
        // Measured in container space (content units), which the zoom ratio in onTouchMoved relies
        // on.
        pinchLength = (container->convertToNodeSpace(a) - container->convertToNodeSpace(b)).length();
        dragging = false;
    }
    // A third finger is tracked too, but starts nothing.
    return true;
}

void FieldScrollView::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (!isVisible() || !touches.contains(touch)) return;

    if (touches.size() == 1 && dragging) {
        const Vec2 p = convertToNodeSpace(touch->getLocation());
        Vec2 move = p - touchPoint;
        Vec2 swipe = p - previousTouchPoint;
        const Vec2 position = container->getPosition();
        const Vec2 lo = minOffset();
        const Vec2 hi = maxOffset();
        // The rubber band applies only when the content already lies outside its bounds on that
        // axis.
        const bool outsideY = position.y < lo.y || position.y > hi.y;
        const bool outsideX = position.x < lo.x || position.x > hi.x;
        float d = 0.0f;
        switch (scrollAxis) {
        case ScrollAxis::Vertical:
            d = move.y;
            break;
        case ScrollAxis::Horizontal:
            d = move.x;
            break;
        // With both axes the straight-line distance is tested against the threshold.
        case ScrollAxis::Both:
            d = move.length();
            break;
        }
        if (scrollAxis != ScrollAxis::Horizontal && outsideY) {
            move.y *= kRubberBand;
            swipe.y *= kRubberBand;
        }
        if (scrollAxis != ScrollAxis::Vertical && outsideX) {
            move.x *= kRubberBand;
            swipe.x *= kRubberBand;
        }
        // Later moves are measured from the press point until the finger has gone far enough.
        if (!touchMoved && std::fabs(pointsToInches(d)) < kMoveThresholdInches) return;
        // The first accepted move only starts the drag, so that a press does not jump.
        if (!touchMoved) move = Vec2::ZERO;
        // touchPoint becomes the latest point and previousTouchPoint the one before, so the next
        // swipe is a single step's delta, which feeds the fling.
        previousTouchPoint = touchPoint;
        touchPoint = p;
        touchMoved = true;
        if (scrollAxis == ScrollAxis::Vertical) move.x = swipe.x = 0.0f;
        if (scrollAxis == ScrollAxis::Horizontal) move.y = swipe.y = 0.0f;
        swipeDelta = swipe;
        // setOffset clamps y, so a drag can carry the content past its bounds only sideways.
        setOffset(container->getPosition() + move, false);
    } else if (touches.size() == 2 && !dragging) {
        // Two fingers pressed at one point give no length to compare against.
        if (!(pinchLength > 0.0f)) return;
        const Vec2 a = container->convertToNodeSpace(touches.at(0)->getLocation());
        const Vec2 b = container->convertToNodeSpace(touches.at(1)->getLocation());
        // Both lengths are in container space, so the current zoom cancels out: from zoom 1 with
        // fingers 100 apart, spreading to 150 gives 1.5, and at 1.5 the new length is 150 / 1.5 =
        // 100, so further moves at that spread keep 1.5.
        setZoom(getZoom() * (a - b).length() / pinchLength);
    }
}

void FieldScrollView::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (!touches.contains(touch)) return;
    // Hidden while pressed: still forget the touch, or the view would refuse every later one.
    if (isVisible()) {
        if (touches.size() == 1 && touchMoved) {
            schedule([this](float dt) { inertiaStep(dt); }, kInertiaStep);
            // The fling starts at half the last step, nudged by kStopVelocity away from zero: a
            // last step of (10, 0) gives (5.01, -0.01).
            inertiaVelocity = swipeDelta * 0.5f;
            inertiaVelocity.x += inertiaVelocity.x > 0.0f ? kStopVelocity : -kStopVelocity;
            inertiaVelocity.y += inertiaVelocity.y > 0.0f ? kStopVelocity : -kStopVelocity;
        } else if (touches.size() == 2) {
            // Settles the content after a pinch.
            schedule([this](float dt) { inertiaStep(dt); }, kInertiaStep);
        }
    }
    // The touch count was needed for the choice above, so the touch is removed only afterwards.
    forgetTouch(touch);
}

void FieldScrollView::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    if (!touches.contains(touch)) return;
    forgetTouch(touch);
}

// When the last finger lifts the drag flags clear, which lets onTouchBegan accept a new press.
void FieldScrollView::forgetTouch(Touch* touch) {
    touches.eraseObject(touch);
    if (touches.empty()) {
        dragging = false;
        touchMoved = false;
    }
}

void FieldScrollView::inertiaStep(float dt) {
    (void)dt;
    // A new drag takes over from the fling.
    if (dragging) {
        unschedule(kInertiaStep);
        return;
    }
    const Vec2 p = container->getPosition();
    const Vec2 lo = minOffset();
    const Vec2 hi = maxOffset();
    inertiaVelocity.x = nextVelocity(inertiaVelocity.x, p.x, lo.x, hi.x);
    inertiaVelocity.y = nextVelocity(inertiaVelocity.y, p.y, lo.y, hi.y);
    // Only y is clamped each frame; x may overshoot, and settleIntoBounds animates it back once
    // both axes stop.
    container->setPosition(clampY(p + inertiaVelocity));
    notifyScrolled();
    // After a pinch the velocity is still the zero set when its first finger went down, so the
    // first step lands here and only settles.
    if (inertiaVelocity.x == 0.0f && inertiaVelocity.y == 0.0f) {
        unschedule(kInertiaStep);
        settleIntoBounds();
    }
}

// Averages the GL view's two scales to turn design points into screen pixels, then divides by the
// display's DPI; without a GL view the scale is 1.
float FieldScrollView::pointsToInches(float points) {
    const GLView* view = Director::getInstance()->getOpenGLView();
    const float scale = view ? (view->getScaleX() + view->getScaleY()) / 2.0f : 1.0f;
    return points * scale / static_cast<float>(Device::getDPI());
}

// Multiplies the scales of this node and every ancestor; a negative product mirrors the rectangle,
// so its origin moves to the other edge: sx -2, width 100 and origin x 300 give x 100 and width
// 200.
Rect FieldScrollView::viewRectInWorld() const {
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float sx = 1.0f;
    float sy = 1.0f;
    for (const Node* node = this; node; node = node->getParent()) {
        sx *= node->getScaleX();
        sy *= node->getScaleY();
    }
    if (sx < 0.0f) {
        origin.x += viewSize.width * sx;
        sx = -sx;
    }
    if (sy < 0.0f) {
        origin.y += viewSize.height * sy;
        sy = -sy;
    }
    return Rect(origin.x, origin.y, viewSize.width * sx, viewSize.height * sy);
}

// --- drawing ---------------------------------------------------------------------------------------

void FieldScrollView::visit(Renderer* renderer, const AffineTransform& parentTransform,
                            std::uint32_t parentFlags) {
    // Children with a negative z draw before the layer's own draw and the rest after, all of it
    // between the two clip commands.
    if (!visible_) return;
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    const AffineTransform transform = modelViewTransform_;

    // Queued with the view's global z, one before and one after the children's commands.
    beforeDrawCommand.init(globalZOrder_);
    renderer->addCommand(&beforeDrawCommand);
    std::size_t i = 0;
    for (; i < children_.size() && children_.at(i)->getLocalZOrder() < 0; ++i)
        children_.at(i)->visit(renderer, transform, flags);
    draw(renderer, transform, flags);
    for (; i < children_.size(); ++i)
        children_.at(i)->visit(renderer, transform, flags);
    afterDrawCommand.init(globalZOrder_);
    renderer->addCommand(&afterDrawCommand);
}

void FieldScrollView::beginClip() {
    if (!clipToView) return;
    // Reset on each visit so that endClip pops only a scissor that this visit pushed.
    scissorPushed = false;
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    // The rectangle this visit draws the view at: the same as viewRectInWorld on screen, and
    // still right when a subtree is drawn from another root into a render texture.
    parentScissor = view->pushScissor(modelViewTransform_.apply(Rect(0, 0, viewSize.width, viewSize.height)));
    scissorPushed = true;
}

void FieldScrollView::endClip() {
    if (!clipToView || !scissorPushed) return;
    // Restores the scissor state saved by the push.
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->popScissor(parentScissor);
}

// --- reports ---------------------------------------------------------------------------------------

void FieldScrollView::notifyScrolled() {
    // Both reports go to the delegate only when one is set.
    if (delegate) delegate->onFieldScrolled(this);
}

void FieldScrollView::notifyZoomed() {
    if (delegate) delegate->onFieldZoomed(this);
}
