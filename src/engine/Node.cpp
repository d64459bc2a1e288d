/*
 * Implements the scene-graph node. Every transform is recomputed on each call from the node's own
 * fields and, for world space, from each ancestor up to the root. Displayed opacity and colour are
 * derived values: a node's real value is scaled by its parent's displayed value, but only while
 * the parent cascades. Adding, removing, entering and exiting keep those values, the running flag
 * and the paused state of the scheduler and action manager in step. Drawing sorts the children
 * lazily and draws them around the node's own content.
 */
#include "engine/Node.h"

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace engine {

namespace {

// One counter shared by all nodes, starting at 1. Each add or reorder takes the next number, so
// among equal z-orders the child added or reordered last sorts last and is drawn on top.
std::uint64_t nextOrderOfArrival = 1;

constexpr float degreesToRadians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// Unsigned arithmetic keeps the product exact (at most 255 * 255 = 65025); the division truncates.
// Example: 128 * 128 / 255 = 64. A factor of 255 leaves the value unchanged, so full opacity and
// white have no effect.
std::uint8_t scaleByte(std::uint8_t value, std::uint8_t by) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(value) * by / 255u);
}

Color3B scaleColor(const Color3B& value, const Color3B& by) {
    return Color3B(scaleByte(value.r, by.r), scaleByte(value.g, by.g), scaleByte(value.b, by.b));
}

// The key scheduleUpdate uses. A callback the caller schedules under this same key replaces
// update.
const std::string kUpdateKey = "__update__";

} // namespace

Node* Node::create() {
    return createRef<Node>();
}

Node::Node() = default;

bool Node::init() {
    return true;
}

// Detaches the node from the event dispatcher, scheduler and action manager, each only if present,
// so none of them calls into the freed node. Children that live on get a null parent, so world
// transforms and removeFromParent stop at them.
Node::~Node() {
    Director* director = Director::getInstance();
    if (EventDispatcher* dispatcher = director->getEventDispatcher())
        dispatcher->removeEventListenersForTarget(this);
    if (Scheduler* scheduler = director->getScheduler()) scheduler->unscheduleAllForTarget(this);
    if (ActionManager* actions = director->getActionManager()) actions->removeAllActionsFromTarget(this);
    for (Node* child : children_)
        child->parent_ = nullptr;
}

// --- transform -------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    position_ = position;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
}

// Example: anchor (0.5, 0.5) with size 100 x 40 gives (50, 20).
Vec2 Node::getAnchorPointInPoints() const {
    const Size& size = getContentSize();
    return Vec2(anchorPoint_.x * size.width, anchorPoint_.y * size.height);
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorPointForPosition_ = ignore;
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
}

const Size& Node::getContentSize() const {
    return contentSize_;
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    scaleX_ = scaleX;
}
void Node::setScaleY(float scaleY) {
    scaleY_ = scaleY;
}

void Node::setRotation(float degrees) {
    rotation_.z = degrees;
}
void Node::setRotation3D(const Vec3& degrees) {
    rotation_ = degrees;
}

// Built so that the anchor point in node space lands on the position, turned and scaled about the
// anchor.
AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 anchor = getAnchorPointInPoints();
    // A turn about y (x) shows the node edge-on at 90 degrees and mirrored past it.
    const float sx = scaleX_ * std::cos(degreesToRadians(rotation_.y));
    // With a z rotation of exactly 0, the trigonometry is skipped.
    const float sy = scaleY_ * std::cos(degreesToRadians(rotation_.x));
    const float radians = -degreesToRadians(rotation_.z); // clockwise
    const float c = rotation_.z == 0.0f ? 1.0f : std::cos(radians);
    const float s = rotation_.z == 0.0f ? 0.0f : std::sin(radians);
    AffineTransform t(c * sx, s * sx, -s * sy, c * sy, 0, 0);
    Vec2 origin = position_;
    if (ignoreAnchorPointForPosition_) origin += anchor;
    // Example: position (100, 50), anchor in points (50, 20), scale 1, no rotation: tx = 50, ty =
    // 30, so the bottom-left corner sits at (50, 30). With the anchor ignored, origin becomes
    // (150, 70) and the corner lands on the position.
    t.tx = origin.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = origin.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().invert();
}

AffineTransform Node::getNodeToWorldTransform() const {
    // Each concat carries the result one level up; the root's parent space is world space. This
    // costs one transform per ancestor on every call.
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_)
        t = t.concat(p->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().invert();
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

// Example: anchor in points (50, 20): the node point (0, 0) converts the anchor's own world
// position.
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
    const Size& size = getContentSize();
    return getNodeToParentTransform().apply(Rect(0, 0, size.width, size.height));
}

// --- appearance ------------------------------------------------------------------------------------

void Node::setVisible(bool visible) {
    visible_ = visible;
}

// The displayed value comes from the parent's displayed opacity only when the parent cascades,
// otherwise from 255. Example: parent displayed 128 and cascading, set 255 → displayed 128.
void Node::setOpacity(std::uint8_t opacity) {
    realOpacity_ = opacity;
    const std::uint8_t parentOpacity =
        parent_ && parent_->cascadeOpacityEnabled_ ? parent_->displayedOpacity_ : std::uint8_t{255};
    updateDisplayedOpacity(parentOpacity);
}

// Recurses downward only while this node cascades.
void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    displayedOpacity_ = scaleByte(realOpacity_, parentOpacity);
    if (cascadeOpacityEnabled_) propagateDisplayedOpacity();
}

// With cascading off, the children are scaled by 255, which returns each to its own real opacity.
// That is why turning cascading off also calls this.
void Node::propagateDisplayedOpacity() {
    const std::uint8_t opacity = cascadeOpacityEnabled_ ? displayedOpacity_ : std::uint8_t{255};
    for (Node* child : children_)
        child->updateDisplayedOpacity(opacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    // Unchanged: return early so the subtree is not walked.
    if (cascadeOpacityEnabled_ == enabled) return;
    cascadeOpacityEnabled_ = enabled;
    propagateDisplayedOpacity();
}

// The same scheme as opacity, per colour channel.
void Node::setColor(const Color3B& color) {
    realColor_ = color;
    const Color3B parentColor =
        parent_ && parent_->cascadeColorEnabled_ ? parent_->displayedColor_ : Color3B::WHITE;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = scaleColor(realColor_, parentColor);
    if (cascadeColorEnabled_) propagateDisplayedColor();
}

void Node::propagateDisplayedColor() {
    const Color3B color = cascadeColorEnabled_ ? displayedColor_ : Color3B::WHITE;
    for (Node* child : children_)
        child->updateDisplayedColor(color);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (cascadeColorEnabled_ == enabled) return;
    cascadeColorEnabled_ = enabled;
    propagateDisplayedColor();
}

// --- children --------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // Keeps the child's current z-order and name. Going through the name overload leaves the tag
    // as it is.
    addChild(child, child ? child->localZOrder_ : 0, child ? child->name_ : "");
}

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->name_ : "");
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // Null, a child that already has a parent, and the node itself are ignored.
    if (!child || child->parent_ || child == this) return;
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child || child->parent_ || child == this) return;
    child->name_ = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    // The child is appended; the list is sorted later, by sortAllChildren or at the next visit.
    children_.pushBack(child);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->updateOrderOfArrival();
    reorderChildDirty_ = true;
    // The cascaded values are set before onEnter, so enter callbacks see the final displayed
    // values.
    if (cascadeOpacityEnabled_) child->updateDisplayedOpacity(displayedOpacity_);
    if (cascadeColorEnabled_) child->updateDisplayedColor(displayedColor_);
    // Only a running parent starts the child.
    if (running_) child->onEnter();
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keeps the child alive for the rest of the function, whatever erasing it from the list does
    // to its count.
    RefPtr<Node> keep(child);
    // The order is: exit before cleanup, then unlink. Resetting the displayed values to the
    // child's own ones happens only if this node was cascading into it.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.eraseObject(child);
    if (cascadeOpacityEnabled_) child->updateDisplayedOpacity(255);
    if (cascadeColorEnabled_) child->updateDisplayedColor(Color3B::WHITE);
}

void Node::removeChild(Node* child, bool cleanup) {
    // A child whose parent is another node, or that is missing from the list, is ignored.
    if (!child || child->parent_ != this || !children_.contains(child)) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Exit callbacks may touch the list; work on a retained copy. The children leave the list in
    // one pass at the end, as in the classic engine: one search of the list per child made
    // removing N children cost N squared.
    const Vector<Node*> children = children_;
    // Children to drop from the list, looked up per entry in constant time.
    std::unordered_set<Node*> detached;
    for (Node* child : children) {
        // Skips children that a callback of an earlier sibling already removed or moved.
        if (child->parent_ != this) continue;
        if (child->running_) child->onExit();
        if (cleanup) child->cleanup();
        // An exit callback may have taken it out already.
        if (child->parent_ != this) continue;
        child->parent_ = nullptr;
        detached.insert(child);
        if (cascadeOpacityEnabled_) child->updateDisplayedOpacity(255);
        if (cascadeColorEnabled_) child->updateDisplayedColor(Color3B::WHITE);
    }
    // The first entry of each: a child added again by a callback keeps its new one.
    children_.eraseIf([&](Node* child) { return detached.erase(child) > 0; });
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // A node without a parent does nothing.
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // Returns the first match in current list order, which is unsorted until the next sort.
    // Untagged children carry INVALID_TAG, so asking for it finds the first of them.
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_)
        root = root->parent_;
    // Null when the root is not a Scene.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::updateOrderOfArrival() {
    orderOfArrival_ = nextOrderOfArrival++;
}

void Node::setLocalZOrder(int localZOrder) {
    // The same value returns early, so the node keeps its place among equal z-orders.
    if (localZOrder_ == localZOrder) return;
    // Going through the parent marks its list for sorting and restamps the order of arrival.
    if (parent_)
        parent_->reorderChild(this, localZOrder);
    else
        localZOrder_ = localZOrder;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    // Even an unchanged z-order gets a new stamp, which moves the child last among its equals.
    child->localZOrder_ = localZOrder;
    child->updateOrderOfArrival();
    reorderChildDirty_ = true;
}

void Node::sortAllChildren() {
    if (!reorderChildDirty_) return;
    auto& list = children_.dataForSorting();
    // Stamps are unique, so the unstable std::sort still yields one order. Example: (z 0, #1), (z
    // -1, #2), (z 0, #3) sorts to #2, #1, #3.
    std::sort(list.begin(), list.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderChildDirty_ = false;
}

// --- lifecycle -------------------------------------------------------------------------------------

void Node::onEnter() {
    // Resumes the scheduler and actions, which were registered paused while the node was
    // off-stage. The walk uses a copy, so callbacks may change the list. The parent and running
    // checks skip children that were removed meanwhile or already entered by insertChild.
    running_ = true;
    Director* director = Director::getInstance();
    director->getScheduler()->resumeTarget(this);
    director->getActionManager()->resumeTarget(this);
    const Vector<Node*> children = children_;
    for (Node* child : children)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    // Mirrors onEnter: pauses the callbacks and actions rather than removing them.
    running_ = false;
    Director* director = Director::getInstance();
    director->getScheduler()->pauseTarget(this);
    director->getActionManager()->pauseTarget(this);
    const Vector<Node*> children = children_;
    for (Node* child : children)
        if (child->parent_ == this && child->running_) child->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    const Vector<Node*> children = children_;
    // Recurses through every child in the copy, without the parent check that onEnter and onExit
    // make.
    for (Node* child : children)
        child->cleanup();
}

// --- drawing ---------------------------------------------------------------------------------------

std::uint32_t Node::processParentFlags(const AffineTransform& parentTransform, std::uint32_t parentFlags) {
    // Gives world <- node, since parentTransform is world <- parent.
    modelViewTransform_ = getNodeToParentTransform().concat(parentTransform);
    return parentFlags;
}

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform, std::uint32_t parentFlags) {
    // An invisible node hides its whole subtree.
    if (!visible_) return;
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    const AffineTransform transform = modelViewTransform_;
    std::size_t i = 0;
    // After sorting, the negative z-orders come first. The loop stops at the first child with z 0
    // or above, and the second loop continues from that index.
    for (; i < children_.size() && children_.at(i)->localZOrder_ < 0; ++i)
        children_.at(i)->visit(renderer, transform, flags);
    draw(renderer, transform, flags);
    for (; i < children_.size(); ++i)
        children_.at(i)->visit(renderer, transform, flags);
}

void Node::visit() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Without a renderer, nothing is drawn.
    if (renderer) visit(renderer, AffineTransform::IDENTITY, 0);
}

void Node::draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

// --- actions ---------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // Added paused when the node is not running; onEnter resumes it.
    Director::getInstance()->getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // Removes the action from whatever target it runs on, not only from this node.
    Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- scheduling ------------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    // The lambda captures this. The destructor's unscheduleAllForTarget keeps it from outliving
    // the node.
    schedule([this](float dt) { update(dt); }, kUpdateKey);
}

void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

void Node::update(float dt) {
    (void)dt;
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0.0f, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    // As with actions, the callback starts paused off-stage until onEnter.
    Director::getInstance()->getScheduler()->schedule(callback, this, interval, !running_, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->scheduleOnce(callback, this, delay, !running_, key);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance()->getScheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(key, this);
}

EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}

} // namespace engine
