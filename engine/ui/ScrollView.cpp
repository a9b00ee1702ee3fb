// Scroll views.
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Action.h"
#include "engine/input/Touch.h"
#include "engine/scene/Renderer.h"

namespace engine {

// Moves an inner container behind a fixed window, either by touch or by timed scrolls. Touches
// arrive directly on the view or through interceptTouchEvent from widgets inside it; both paths
// share beginDrag, dragBy and endDrag. Timed scrolls are set up by startAutoScroll and advanced by
// update, one at a time, and a drag stops the one in progress. Drags and scrolls move the
// container through setInnerContainerPosition, which fires the scrolling event. Subclasses hook in
// at onDragReleased and onAutoScrollFinished.
ScrollView* ScrollView::create() {
    return makeAutoreleased<ScrollView>();
}

bool ScrollView::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // The view takes touches on its empty parts too, but lets widgets inside take their own.
    inner_ = Node::create();
    inner_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    inner_->setName("inner_container");
    // The base call is needed: this class's own addChild would add the container to itself.
    Widget::addChild(inner_, 0);
    // Timed scrolls advance only in update, so it has to be scheduled.
    scheduleUpdate();
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    // Passing the container's own size lets it grow to a larger view and clamps its position
    // again; a smaller view leaves its size alone.
    if (inner_) setInnerContainerSize(inner_->getContentSize());
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    Size old = inner_->getContentSize();
    Size grown(std::max(size.width, view.width), std::max(size.height, view.height));
    // Keep the top edge where it was: a vertical list shows its first items.
    float top = inner_->getPosition().y + old.height;
    inner_->setContentSize(grown);
    Vec2 position = inner_->getPosition();
    // Growing from 300 to 400 high at y = -100 keeps the top at 200, so y becomes -200. A
    // container with no height yet has no top edge to keep and is aligned with the view's top.
    position.y = (old.height > 0 ? top : view.height) - grown.height;
    // Set directly on the node, so a resize fires no scrolling event.
    inner_->setPosition(clampToBounds(position));
}

const Size& ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

// The position is not clamped, which lets a bouncing drag go past the edges.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    inner_->setPosition(position);
    fireEvent(EventType::SCROLLING);
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

void ScrollView::addChild(Node* child) {
    inner_->addChild(child);
}
void ScrollView::addChild(Node* child, int z) {
    inner_->addChild(child, z);
}
void ScrollView::addChild(Node* child, int z, int tag) {
    inner_->addChild(child, z, tag);
}
void ScrollView::addChild(Node* child, int z, const std::string& name) {
    inner_->addChild(child, z, name);
}

// Children normally sit in the container; anything else, such as the container itself, is left to
// the base class.
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child && child->getParent() == inner_.get())
        inner_->removeChild(child, cleanup);
    else
        Widget::removeChild(child, cleanup);
}

// Empties the container but keeps the container itself, which the other methods rely on.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    inner_->removeAllChildrenWithCleanup(cleanup);
}

// A view 100 high with a container 250 high gives y = -150. Capping at 0 keeps the lower bound
// from passing the upper one, which std::clamp requires.
Vec2 ScrollView::minPosition() const {
    const Size& view = getContentSize();
    const Size& inner = inner_->getContentSize();
    return {std::min(0.f, view.width - inner.width), std::min(0.f, view.height - inner.height)};
}

Vec2 ScrollView::clampToBounds(const Vec2& position) const {
    Vec2 low = minPosition();
    return {std::clamp(position.x, low.x, 0.f), std::clamp(position.y, low.y, 0.f)};
}

void ScrollView::jumpToTop() {
    jumpToPercentVertical(0);
}
void ScrollView::jumpToBottom() {
    jumpToPercentVertical(100);
}
void ScrollView::jumpToLeft() {
    jumpToPercentHorizontal(0);
}
void ScrollView::jumpToRight() {
    jumpToPercentHorizontal(100);
}

// A time of 0 takes the immediate path in startAutoScroll, so a jump also fires the scrolling and
// scroll-ended events before it returns.
void ScrollView::jumpToPercentVertical(float percent) {
    scrollToPercentVertical(percent, 0, false);
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    scrollToPercentHorizontal(percent, 0, false);
}

void ScrollView::scrollToTop(float time, bool attenuated) {
    scrollToPercentVertical(0, time, attenuated);
}
void ScrollView::scrollToBottom(float time, bool attenuated) {
    scrollToPercentVertical(100, time, attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    scrollToPercentHorizontal(0, time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    scrollToPercentHorizontal(100, time, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    // std::clamp would let a NaN through, so it is treated as 0 percent.
    float share = std::isnan(percent) ? 0.f : std::clamp(percent, 0.f, 100.f) / 100.f;
    // The top shows at y = minY, the bottom at y = 0.
    float minY = minPosition().y;
    // + 0 turns the −0 of the bottom into 0.
    startAutoScroll({inner_->getPosition().x, minY * (1 - share) + 0.f}, time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    float share = std::isnan(percent) ? 0.f : std::clamp(percent, 0.f, 100.f) / 100.f;
    // Horizontally the share applies directly, since the left edge shows at x = 0: with minimum x
    // -200, 25 percent gives -50. The current y is the target's y, so this replaces a vertical
    // scroll in progress and leaves it where it is.
    startAutoScroll({minPosition().x * share + 0.f, inner_->getPosition().y}, time, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& target, float time, bool attenuated) {
    // Written as a negation so that NaN, like zero and negative times, moves at once.
    if (!(time > 0)) {
        autoScrolling_ = false;
        setInnerContainerPosition(target);
        fireEvent(EventType::AUTOSCROLL_ENDED);
        onAutoScrollFinished();
        return;
    }
    autoScrolling_ = true;
    attenuated_ = attenuated;
    autoFrom_ = inner_->getPosition();
    autoTo_ = target;
    autoTime_ = time;
    autoElapsed_ = 0;
}

void ScrollView::stopAutoScroll() {
    autoScrolling_ = false;
}

void ScrollView::update(float dt) {
    // A scroll started while a finger is dragging waits, without using up its time, until the drag
    // ends.
    if (!autoScrolling_ || dragging_) return;
    autoElapsed_ += dt;
    if (autoElapsed_ + kActionTimeTolerance >= autoTime_) {
        // Cleared before the listeners run, so a scroll that one of them starts is not switched
        // off here.
        autoScrolling_ = false;
        RefPtr<ScrollView> keep = this;  // a listener may remove the view
        // The last step uses the target itself, not an interpolated value, so the scroll ends
        // exactly there.
        setInnerContainerPosition(autoTo_);
        fireEvent(EventType::AUTOSCROLL_ENDED);
        onAutoScrollFinished();
        return;
    }
    float t = static_cast<float>(autoElapsed_ / autoTime_);
    // Cubic ease-out: halfway through the time, 1 - 0.5 * 0.5 * 0.5 = 0.875 of the way is done.
    if (attenuated_) t = 1 - (1 - t) * (1 - t) * (1 - t);
    setInnerContainerPosition(Vec2::lerp(autoFrom_, autoTo_, t));
}

void ScrollView::fireEvent(EventType type) {
    if (!eventCallback_) return;
    // The listener may release the view or replace the callback while it runs; the reference and
    // the copy keep both alive until it returns.
    RefPtr<ScrollView> keep = this;
    auto callback = eventCallback_;
    callback(this, type);
}

void ScrollView::dragBy(const Vec2& delta) {
    if (direction_ == Direction::NONE) return;
    Vec2 step = delta;
    if (direction_ == Direction::HORIZONTAL) step.y = 0;
    if (direction_ == Direction::VERTICAL) step.x = 0;
    Vec2 low = minPosition();
    // With bounce, the part of a step that goes past an edge counts half; without, the
    // container stops at the edge.
    auto axis = [this](float p, float s, float lo, float hi) {
        float wanted = p + s;
        if (!bounce_) return std::clamp(wanted, lo, hi);
        // Only the part beyond the edge is halved: from -10, a step of 30 with the edge at 0 uses
        // 10 in full and 20 at half, ending at 10. Once past the edge, the inside part is 0 and
        // the whole step is halved. Steps back towards the bounds fall through to the full value.
        if (s > 0 && wanted > hi) {
            float inside = std::max(0.f, hi - p);
            return p + inside + (s - inside) * 0.5f;
        }
        if (s < 0 && wanted < lo) {
            float inside = std::min(0.f, lo - p);
            return p + inside + (s - inside) * 0.5f;
        }
        return wanted;
    };
    const Vec2& p = inner_->getPosition();
    setInnerContainerPosition({axis(p.x, step.x, low.x, 0), axis(p.y, step.y, low.y, 0)});
}

// Only notes the touch; dragging_ waits for movement, so a plain tap never reaches onDragReleased.
void ScrollView::beginDrag(Touch* touch) {
    tracking_ = true;
    dragging_ = false;
    touchStart_ = touch->getLocation();
}

void ScrollView::endDrag() {
    // The flags are cleared before the hook runs because update does not advance a scroll while
    // dragging_ is set.
    bool wasDragging = dragging_;
    tracking_ = false;
    dragging_ = false;
    if (wasDragging) onDragReleased();
}

void ScrollView::onDragReleased() {
    Vec2 position = inner_->getPosition();
    Vec2 inBounds = clampToBounds(position);
    // A container already in bounds starts no scroll, so no scroll-ended event follows.
    if (!(inBounds == position)) startAutoScroll(inBounds, kBounceBackTime, true);
}

bool ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (!isTouchable()) return false;
    switch (type) {
        case TouchEventType::BEGAN:
            beginDrag(touch);
            // The widget keeps its touch until the movement proves to be a drag.
            return false;
        case TouchEventType::MOVED:
            if (!tracking_) return false;
            if (!dragging_) {
                Vec2 moved = touch->getLocation() - touchStart_;
                // Only movement along the allowed direction counts: in a vertical view, a move of
                // 30 across and 4 up stays with the widget. At exactly kDragThreshold the drag
                // begins.
                float along = direction_ == Direction::HORIZONTAL ? std::fabs(moved.x)
                              : direction_ == Direction::VERTICAL ? std::fabs(moved.y)
                                                                  : moved.length();
                if (direction_ == Direction::NONE || along < kDragThreshold) return false;
                dragging_ = true;
                stopAutoScroll();
                // The view catches up with the finger from where the touch began.
                dragBy(touch->getLocation() - touchStart_);
                return true;
            }
            // The first drag step covered the distance since the touch began, so later ones add
            // only the latest movement.
            dragBy(touch->getDelta());
            return true;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            endDrag();
            return false;
    }
    return false;
}

bool ScrollView::onTouchBegan(Touch* touch) {
    if (!isTouchable() || !hitTest(touch->getLocation())) return false;
    beginDrag(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (!tracking_) return;
    // A touch on the view itself has no inner widget to compete with, so the first move starts the
    // drag without a threshold.
    if (!dragging_) {
        dragging_ = true;
        stopAutoScroll();
    }
    dragBy(touch->getDelta());
}

void ScrollView::onTouchEnded(Touch*) {
    endDrag();
}

// A cancelled touch ends like a lifted one, so a container pulled past its edge still springs
// back.
void ScrollView::onTouchCancelled(Touch*) {
    endDrag();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentWorld,
                       uint8_t parentOpacity) {
    if (!clipping_ || !isVisible()) {
        Widget::visit(renderer, parentWorld, parentOpacity);
        return;
    }
    // The clip rectangle is in the view's own coordinates, hence the parent's transform combined
    // with the view's. It must be popped after the visit, or it would also cut what is drawn next.
    renderer.pushClip(parentWorld.after(getNodeToParentTransform()),
                      Rect(Vec2::ZERO, getContentSize()));
    Widget::visit(renderer, parentWorld, parentOpacity);
    renderer.popClip();
}

}  // namespace engine
