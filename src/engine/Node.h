#pragma once

#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"
#include "engine/Vector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Action;
class EventDispatcher;
class Renderer;
class Scene;

// The scene-graph node: a transform (position, anchor point, content size, scale, rotation),
// children drawn in local z-order (ties in order of adding or reordering), opacity and colour
// that may cascade to the children, and the node's actions and scheduled callbacks.
//
// Rotation is in degrees, clockwise. The x and y rotations of a card flip are drawn as a scale
// of the other axis by their cosine (90 degrees about y: an edge-on, invisible card).
class Node : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    Node();
    virtual bool init();
    ~Node() override;

    // --- transform -----------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const;
    // When set, the position places the node's bottom-left corner whatever the anchor point
    // (rotation and scale still turn about the anchor point).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    virtual void setContentSize(const Size& size);
    virtual const Size& getContentSize() const;

    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // getScale() is the x scale, as in the classic engine.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_.z; }
    virtual void setRotation3D(const Vec3& degrees);
    Vec3 getRotation3D() const { return rotation_; }

    // Parent space <- node space.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    // The content rectangle in the parent's space (axis-aligned bounds after rotation).
    virtual Rect getBoundingBox() const;

    // --- appearance ----------------------------------------------------------------------------
    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return realOpacity_; }
    std::uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacityEnabled_; }
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColorEnabled_; }
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- identity ------------------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // --- children ------------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // `cleanup` stops the child's actions and callbacks (and its children's).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // In drawing order once sorted (after a frame or sortAllChildren).
    const Vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The scene this node is in, or null.
    Scene* getScene() const;

    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return localZOrder_; }
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();
    std::uint64_t getOrderOfArrival() const { return orderOfArrival_; }
    // Kept for custom commands; drawing order is the scene graph's alone.
    void setGlobalZOrder(float globalZOrder) { globalZOrder_ = globalZOrder; }
    float getGlobalZOrder() const { return globalZOrder_; }

    // --- lifecycle -----------------------------------------------------------------------------
    // Called when the node joins (leaves) the running scene; overrides call the base.
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions and scheduled callbacks of this node and its descendants.
    virtual void cleanup();

    // --- drawing -------------------------------------------------------------------------------
    // Draws the node and its children with `parentTransform` (world <- parent) in call order:
    // children with z-order below 0, the node itself, then the others.
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform, std::uint32_t parentFlags);
    // Draws with the identity as the parent transform through the director's current renderer
    // (inside RenderTexture::begin/end: into the texture).
    void visit();
    // Draws this node's own content; `transform` is world <- node.
    virtual void draw(Renderer* renderer, const AffineTransform& transform, std::uint32_t flags);
    // World <- node for this visit; flags pass through (kept for overrides of visit).
    std::uint32_t processParentFlags(const AffineTransform& parentTransform, std::uint32_t parentFlags);
    const AffineTransform& getModelViewTransform() const { return modelViewTransform_; }

    // --- actions -------------------------------------------------------------------------------
    // Actions run while the node is in the running scene. Returns `action`.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // --- scheduling ----------------------------------------------------------------------------
    // update(dt) every frame until unscheduleUpdate.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // Every frame (interval 0) or every `interval` seconds, by key. A key already in use starts
    // over with the new callback and timing.
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    EventDispatcher* getEventDispatcher() const;

  protected:
    // Recomputes displayed opacity/colour of the children from this node's.
    void propagateDisplayedOpacity();
    void propagateDisplayedColor();
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);
    void updateOrderOfArrival();

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    Vec3 rotation_;
    bool ignoreAnchorPointForPosition_ = false;
    bool visible_ = true;

    std::uint8_t realOpacity_ = 255;
    std::uint8_t displayedOpacity_ = 255;
    bool cascadeOpacityEnabled_ = false;
    Color3B realColor_ = Color3B::WHITE;
    Color3B displayedColor_ = Color3B::WHITE;
    bool cascadeColorEnabled_ = false;

    int tag_ = INVALID_TAG;
    std::string name_;
    void* userData_ = nullptr;

    Node* parent_ = nullptr;
    Vector<Node*> children_;
    bool reorderChildDirty_ = false;
    int localZOrder_ = 0;
    std::uint64_t orderOfArrival_ = 0;
    float globalZOrder_ = 0.0f;
    bool running_ = false;

    AffineTransform modelViewTransform_;
};

} // namespace engine
