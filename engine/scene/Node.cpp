// Node: transforms, children in drawing order, lifecycle, and the forwarding of actions,
// schedules and listeners to the director's services.
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

// Keeps a tree in which a parent holds a reference to each child and a child points back without
// owning. A node caches its local transform behind a dirty flag and its world transform against a
// counter shared by all nodes. Lifecycle calls walk down the tree over held copies of the child
// lists, because handlers may edit those lists. Actions, schedules and listeners live in the
// director's services under the node's pointer, so the destructor has to withdraw them. Drawing
// sorts the children when needed, then visits those with negative z order, the node itself and the
// rest.
uint64_t Node::treeGeneration_ = 1;
// Cached world matrices are valid while their stored count equals this one. Linking or unlinking a
// node bumps it, which makes all of them stale at once, with no walk through the subtree.
uint64_t Node::transformGeneration_ = 1;
uint64_t Node::arrivalCounter_ = 0;

Node* Node::create() {
    return makeAutoreleased<Node>();
}

Node::Node() {
    Director* director = Director::getInstance();
    scheduler_ = director->getScheduler();
    actionManager_ = director->getActionManager();
    eventDispatcher_ = director->getEventDispatcher();
}

Node::~Node() {
    // Whatever still refers to this node by pointer lets go of it first.
    if (nameIndexed_) NamedNodeIndex::current_->forget(this);
    // The services know this node by its address, and scheduled updates capture it as a raw
    // pointer, so an entry left behind would reach a destroyed object.
    eventDispatcher_->removeEventListenersForTarget(this);
    actionManager_->removeAllActionsFromTarget(this);
    scheduler_->forgetTarget(this);
    // A child referenced elsewhere outlives its parent; clearing parent_ first turns it into a
    // root instead of leaving a dangling pointer. No exit handlers run here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    // Surviving children lose this node's part of their world transforms. A childless node can
    // skip this: its parent held a reference, so it was already unlinked.
    if (!children_.empty()) {
        ++treeGeneration_;
        ++transformGeneration_;
    }
}

// ---- Transform ----

void Node::setPosition(const Vec2& position) {
    position_ = position;
    transformChanged();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    transformChanged();
}

Vec2 Node::getAnchorPointInPoints() const {
    // An anchor of (0.5, 0.5) on a 100 x 40 node is the point (50, 20).
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformChanged();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorForPosition_ = ignore;
    transformChanged();
}

void Node::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    scaleX_ = scaleX;
    transformChanged();
}

void Node::setScaleY(float scaleY) {
    scaleY_ = scaleY;
    transformChanged();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    transformChanged();
}

const AffineTransform& Node::getNodeToParentTransform() const {
    // Several setter calls in a row cost one rebuild, made at the next read. The returned
    // reference is to the cache, so its contents change with a later rebuild.
    if (transformDirty_) {
        // Clockwise rotation in a y-up space: (1, 0) turned by 90 degrees points to (0, -1).
        double radians = rotation_ * std::numbers::pi / 180.0;
        // Unrotated nodes skip the trigonometry.
        float cosine = rotation_ == 0 ? 1.0f : static_cast<float>(std::cos(radians));
        float sine = rotation_ == 0 ? 0.0f : static_cast<float>(std::sin(radians));
        AffineTransform t;
        t.a = cosine * scaleX_;
        t.b = -sine * scaleX_;
        t.c = sine * scaleY_;
        t.d = cosine * scaleY_;
        Vec2 anchor = getAnchorPointInPoints();
        // Ignoring the anchor makes the position name the bottom-left corner of the unscaled node,
        // while scaling and rotation still turn about the anchor.
        Vec2 place = ignoreAnchorForPosition_ ? position_ + anchor : position_;
        // Picks the translation that lands the anchor on place. With size 100 x 40, anchor (0.5,
        // 0.5), position (10, 10) and scale 2, tx = 10 - 100 = -90 and ty = 10 - 40 = -30; with
        // the anchor ignored, place is (60, 30) and the result is (-40, -10).
        t.tx = place.x - (t.a * anchor.x + t.c * anchor.y);
        t.ty = place.y - (t.b * anchor.x + t.d * anchor.y);
        transform_ = t;
        transformDirty_ = false;
    }
    return transform_;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    if (worldGeneration_ != transformGeneration_) {
        // The recursion climbs to the root and fills each stale ancestor's cache on the way, so
        // siblings asked next reuse the parent's matrix.
        world_ = parent_ ? parent_->getNodeToWorldTransform().after(getNodeToParentTransform())
                         : getNodeToParentTransform();
        worldGeneration_ = transformGeneration_;
    }
    return world_;
}

AffineTransform Node::getWorldToNodeTransform() const {
    // The inverse has its own count, so it is computed just for nodes that are asked for it.
    if (worldInverseGeneration_ != transformGeneration_) {
        worldInverse_ = getNodeToWorldTransform().inverse();
        worldInverseGeneration_ = transformGeneration_;
    }
    return worldInverse_;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The AR variants measure from the anchor instead of the bottom-left corner: a world point on
    // the anchor gives (0, 0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    // Covers the node's own content size; children that stick out are not counted.
    return getNodeToParentTransform().applyToRect({Vec2::ZERO, contentSize_});
}

Rect Node::getWorldBoundingBox() const {
    return getNodeToWorldTransform().applyToRect({Vec2::ZERO, contentSize_});
}

bool Node::hitTest(const Vec2& worldPoint) const {
    // The world point in node space, solved directly: one division instead of an inverse.
    const AffineTransform w = getNodeToWorldTransform();
    const float det = w.a * w.d - w.b * w.c;
    // A node flattened by a zero scale has no inverse and cannot be hit.
    if (det == 0) return false;
    const float dx = worldPoint.x - w.tx, dy = worldPoint.y - w.ty;
    const float inv = 1.0f / det;
    const float x = (w.d * dx - w.c * dy) * inv;
    const float y = (w.a * dy - w.b * dx) * inv;
    // Edges count as inside, so two nodes that share an edge both accept a point on it. Visibility
    // plays no part.
    return x >= 0 && x <= contentSize_.width && y >= 0 && y <= contentSize_.height;
}

// ---- Appearance ----

uint8_t Node::getDisplayedOpacity() const {
    unsigned value = opacity_;
    // The walk ends at the first ancestor that does not cascade, leaving out its opacity and
    // everything above it. Each step rounds down: 128 under a parent of 128 gives 16384 / 255 =
    // 64.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_)
        value = value * p->opacity_ / 255;
    return static_cast<uint8_t>(value);
}

Color3B Node::getDisplayedColor() const {
    // Widened because a product of two channels can reach 65025, which does not fit in a byte.
    unsigned r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p && p->cascadeColor_; p = p->parent_) {
        r = r * p->color_.r / 255;
        g = g * p->color_.g / 255;
        b = b * p->color_.b / 255;
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// ---- Hierarchy ----

void Node::addChild(Node* child) {
    addChild(child, child ? child->localZOrder_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Set before insertion, so the child's onEnter already sees its tag.
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    // An unchanged name skips the reindexing and keeps cached name searches valid.
    if (name != child->name_) child->takeName(name);
    insertChild(child, localZOrder);
}

void Node::takeName(const std::string& name) {
    // Withdrawn from the index while name_ still holds the old value, then offered again under the
    // new one.
    if (nameIndexed_) NamedNodeIndex::current_->forget(this);
    name_ = name;
    ++treeGeneration_;  // what a search by name finds may change
    if (NamedNodeIndex::current_) NamedNodeIndex::current_->named(this);
}

bool Node::isAncestorOf(const Node* node) const {
    // Starts at the node itself, so a node counts as its own ancestor; insertChild relies on this
    // to refuse adding a node to itself.
    for (const Node* p = node; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void Node::insertChild(Node* child, int localZOrder) {
    if (!child) {
        log::warn("Node::addChild: null child ignored");
        return;
    }
    if (child->parent_) {
        log::warn("Node::addChild: '" + child->name_ + "' already has a parent; ignored");
        return;
    }
    // Without this check the parent links could form a loop, and walks up to the root would not
    // end.
    if (child->isAncestorOf(this)) {
        log::warn("Node::addChild: '" + child->name_ + "' cannot be added below itself");
        return;
    }
    // The parent's reference, given back in detachChild or in the destructor.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = ++arrivalCounter_;
    children_.push_back(child);
    // Sorting waits for the next visit, so adding many children costs one sort.
    childrenSorted_ = false;
    ++treeGeneration_;
    ++transformGeneration_;
    // Entered once all links are in place, so onEnter can use its parent and scene. If this node
    // is not running yet, the child enters along with it later.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(static_cast<std::size_t>(it - children_.begin()), cleanup);
}

void Node::detachChild(std::size_t index, bool cleanup) {
    Node* child = children_[index];
    // Held while it exits, in case the exit handlers drop the last other reference.
    RefPtr<Node> hold(child);
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, actions and schedules stay registered but paused by onExit, and go on when
    // the node is added to a running parent again.
    if (cleanup) child->cleanup();
    // onExit may have rearranged the children; find it again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // A handler may have detached the child already, and that call gave the reference back; going
    // on would release it twice.
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    ++treeGeneration_;
    ++transformGeneration_;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

// Working from the back spares erase from shifting elements, and the list is tested afresh each
// time because exit handlers may change it.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent's reference may be the last one, so the caller must hold its own to use this node
    // afterwards.
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    if (tag == INVALID_TAG) return nullptr;
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Many children may have no name, so an empty one matches nothing. Just direct children are
    // searched, and among equal names the first in the current list order wins.
    if (name.empty()) return nullptr;
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

void Node::setLocalZOrder(int localZOrder) {
    if (parent_) {
        parent_->reorderChild(this, localZOrder);
    } else {
        localZOrder_ = localZOrder;
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = localZOrder;
    // A fresh arrival number puts the child last among equals even if its z order is unchanged:
    // with A and B both at 0, reordering A to 0 draws it after B.
    child->orderOfArrival_ = ++arrivalCounter_;
    childrenSorted_ = false;
    ++treeGeneration_;
}

void Node::sortAllChildren() {
    if (childrenSorted_) return;
    // std::sort does not keep equal elements in order, so the unique arrival number settles ties
    // and siblings do not swap places between sorts.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenSorted_ = true;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // Null when the topmost node is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// ---- Lifecycle ----

void Node::onEnter() {
    // Set before the children enter, so a child that a handler adds meanwhile is entered by
    // insertChild; the running_ test below then keeps a re-added one from entering twice.
    running_ = true;
    resume();
    // A copy, held: a child's onEnter may add or remove its siblings.
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    // Set before the loop: a child added by a handler from here on is not in the copy and gets
    // this event from insertChild instead.
    transitionFinished_ = true;
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    // The reverse of onEnter: children leave while this node is still running, and then it pauses
    // itself.
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children)
        if (child->parent_ == this && child->running_) child->onExit();
    pause();
    running_ = false;
    transitionFinished_ = false;
}

// Drops actions and schedules in the whole subtree. Event listeners are not touched; they go with
// the destructor.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<RefPtr<Node>> children(children_.begin(), children_.end());
    for (auto& child : children) child->cleanup();
}

// ---- Actions ----

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // On a node that is not running the action is added paused, and the resume in onEnter starts
    // it.
    actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    actionManager_->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // An action that runs on another node is left alone.
    if (action && action->getTarget() == this) actionManager_->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager_->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    actionManager_->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager_->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return actionManager_->getNumberOfRunningActionsInTarget(this);
}

// ---- Schedules ----

void Node::schedule(ScheduleCallback callback, const std::string& key) {
    schedule(std::move(callback), 0.0f, REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(ScheduleCallback callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(ScheduleCallback callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    // The other overloads end up here. The key and this node together name the schedule, which is
    // how unschedule finds it again.
    scheduler_->schedule(std::move(callback), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(ScheduleCallback callback, float delay, const std::string& key) {
    // Zero repeats after the first call, so the callback fires a single time once the delay has
    // passed.
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    scheduler_->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler_->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    scheduler_->unscheduleAllForTarget(this);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The callback captures a raw pointer, which stays valid because the destructor makes the
    // scheduler forget this node.
    scheduler_->scheduleUpdate([this](float dt) { update(dt); }, this, priority, !running_);
}

void Node::unscheduleUpdate() {
    scheduler_->unscheduleUpdate(this);
}

// One pause state for schedules and actions, kept by the scheduler.
void Node::pause() {
    // Affects this node, not its children. onExit and onEnter use the same state, so a pause made
    // by hand ends when the node next enters.
    scheduler_->pauseTarget(this);
}

void Node::resume() {
    scheduler_->resumeTarget(this);
}

// ---- Drawing ----

void Node::visit(Renderer& renderer, const AffineTransform& parentWorld, uint8_t parentOpacity) {
    // A hidden node hides its whole subtree.
    if (!visible_) return;
    // Built from the matrix handed down, not the cached world transform, so the caller decides
    // where the subtree is drawn.
    AffineTransform world = parentWorld.after(getNodeToParentTransform());
    auto displayed = static_cast<uint8_t>(static_cast<unsigned>(opacity_) * parentOpacity / 255);
    // Children of a node that does not cascade start again from 255, matching getDisplayedOpacity.
    uint8_t forChildren = cascadeOpacity_ ? displayed : 255;
    // The split below needs sorted children: the first loop stops at the first one that is not
    // negative, and the second carries on from there, so z order 0 draws over this node.
    sortAllChildren();
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(renderer, world, forChildren);
    draw(renderer, world, displayed);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world, forChildren);
}

}  // namespace engine
