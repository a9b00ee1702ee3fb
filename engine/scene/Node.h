// The scene-graph node: transform, colour and opacity, children in drawing order, and the
// actions, schedules and touch listeners that live and die with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    virtual bool init() { return true; }

    // What dumps and failure messages call this kind of node ("Node", "Sprite", "Button"...).
    virtual std::string getTypeName() const { return "Node"; }

    // ---- Transform (parent space; rotation in degrees, clockwise) ----
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // The anchor is a fraction of the content size: (0, 0) bottom left, (0.5, 0.5) centre.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    // When set, the position places the bottom-left corner (layers and scenes); scaling and
    // rotation still turn around the anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The x scale; use getScaleX/getScaleY when they may differ.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // ---- Appearance ----
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    // This node's opacity times that of every cascading ancestor chain above it.
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // ---- Identity ----
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) {
        if (name == name_) return;
        takeName(name);
    }
    const std::string& getName() const { return name_; }

    // ---- Hierarchy ----
    // Children are drawn by local z-order; among equal z-orders, in the order they arrived.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Cleanup stops the child's actions and schedules, recursively.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <typename T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    template <typename T>
    T* getChildByTag(int tag) const {
        return dynamic_cast<T*>(getChildByTag(tag));
    }
    // A new z-order also makes the node the latest arrival among its equals.
    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return localZOrder_; }
    void reorderChild(Node* child, int localZOrder);
    // Sorts the children into drawing order (done lazily by visit and by touch dispatch).
    void sortAllChildren();
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;

    // ---- Lifecycle ----
    // onEnter runs when the node joins the running scene (its schedules and actions resume);
    // onExit when it leaves (they pause). Overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions and schedules of this node and all its descendants.
    virtual void cleanup();

    // ---- Actions ----
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // ---- Schedules (keyed per node; a node that is not running keeps them paused) ----
    using ScheduleCallback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = 0xfffffffeu;
    // Every frame.
    void schedule(ScheduleCallback callback, const std::string& key);
    void schedule(ScheduleCallback callback, float interval, const std::string& key);
    // Fires first after `delay` (or after `interval` when delay is 0), then every `interval`;
    // `repeat` counts the firings after the first.
    void schedule(ScheduleCallback callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(ScheduleCallback callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;

    // Member-function forms: `schedule(&GameScene::callNumber, 5.0f, 75, 3.0f)` and later
    // `unschedule(&GameScene::callNumber)`; the function itself is the key.
    template <typename T>
    void schedule(void (T::*selector)(float), float interval, unsigned repeat, float delay) {
        T* self = static_cast<T*>(this);
        schedule([self, selector](float dt) { (self->*selector)(dt); }, interval, repeat, delay,
                 selectorKey(selector));
    }
    template <typename T>
    void schedule(void (T::*selector)(float), float interval) {
        schedule(selector, interval, REPEAT_FOREVER, 0.0f);
    }
    template <typename T>
    void schedule(void (T::*selector)(float)) {
        schedule(selector, 0.0f, REPEAT_FOREVER, 0.0f);
    }
    template <typename T>
    void scheduleOnce(void (T::*selector)(float), float delay) {
        schedule(selector, 0.0f, 0, delay);
    }
    template <typename T>
    void unschedule(void (T::*selector)(float)) {
        unschedule(selectorKey(selector));
    }
    template <typename T>
    bool isScheduled(void (T::*selector)(float)) const {
        return isScheduled(selectorKey(selector));
    }

    void unscheduleAllCallbacks();
    // Calls update(dt) every frame; lower priorities run first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt) {}

    // Pauses and resumes this node's schedules and actions (onExit and onEnter do it).
    virtual void pause();
    virtual void resume();

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }

    // ---- Coordinates ----
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform nodeToWorldTransform() const { return getNodeToWorldTransform(); }
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node points measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;
    // The content rectangle in world (design) coordinates.
    Rect getWorldBoundingBox() const;
    // Whether a world point falls on this node's content rectangle (edges included), rotated
    // and scaled as drawn: what a touch handler asks.
    bool hitTest(const Vec2& worldPoint) const;

    // ---- Drawing ----
    // Draws negative z-order children, then this node, then the rest; skips invisible nodes.
    virtual void visit(Renderer& renderer, const AffineTransform& parentWorld,
                       uint8_t parentOpacity = 255);
    // What this node itself draws, given its world transform and displayed opacity.
    virtual void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {}

    // ---- Hooks that subclasses fill in ----
    // The text a player reads on this node (labels, buttons); tests find nodes by it.
    virtual std::string getString() const { return ""; }
    // Frame animations set the shown sprite frame through this, or the shown picture file.
    virtual void setSpriteFrameByName(const std::string& frameName) {}
    virtual void setPictureFile(const std::string& file) {}
    // Progress bars: 0..100.
    virtual void setPercentage(float percentage) {}
    virtual float getPercentage() const { return 0; }

    // Grows whenever any tree changes shape or order, or a node is renamed; the touch dispatcher
    // and searches by name cache by it.
    static uint64_t treeGeneration() { return treeGeneration_; }

    Node();  // public for makeAutoreleased; use create()

protected:
    ~Node() override;

private:
    friend class EventDispatcher;
    friend class NamedNodeIndex;

    template <typename F>
    static std::string selectorKey(F selector) {
        unsigned char bytes[sizeof(F)];
        std::memcpy(bytes, &selector, sizeof(F));
        std::string key = "selector:";
        static const char* digits = "0123456789abcdef";
        for (unsigned char b : bytes) {
            key += digits[b >> 4];
            key += digits[b & 15];
        }
        return key;
    }
    void insertChild(Node* child, int localZOrder);
    // A new name, told to the searches that cache by it.
    void takeName(const std::string& name);
    void detachChild(std::size_t index, bool cleanup);
    bool isAncestorOf(const Node* node) const;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchorForPosition_ = false;
    mutable AffineTransform transform_;
    mutable bool transformDirty_ = true;
    // World transforms are cached until any transform or tree changes anywhere: ancestors are
    // then computed once for all their descendants (touch hit tests ask for many at a time).
    mutable AffineTransform world_, worldInverse_;
    mutable uint64_t worldGeneration_ = 0, worldInverseGeneration_ = 0;
    void transformChanged() {
        transformDirty_ = true;
        ++transformGeneration_;
    }

    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_ = Color3B::WHITE;
    bool cascadeColor_ = false;

    int tag_ = INVALID_TAG;
    std::string name_;
    bool nameIndexed_ = false;  // held by the NamedNodeIndex

    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // each retained
    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;
    bool childrenSorted_ = true;

    bool running_ = false;
    bool transitionFinished_ = false;
    unsigned touchListeners_ = 0;  // kept by the event dispatcher

    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;

    static uint64_t treeGeneration_;
    static uint64_t transformGeneration_;
    static uint64_t arrivalCounter_;
};

}  // namespace engine
