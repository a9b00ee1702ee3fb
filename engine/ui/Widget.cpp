// Touchable widgets.
#include "engine/ui/Widget.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/ui/ScrollView.h"

namespace engine {

// Turns the callbacks of one touch listener into press state, touch events and clicks. A touch
// counts as the widget's own from an accepted begin until it ends, is cancelled or is handed over,
// and touching_ marks that span. Begins, moves and ends are reported to the nearest enclosing
// ScrollView before the widget's own callbacks run. Once that view takes a move, takenOverBy_
// sends the later events straight to it. Handlers hold a reference to the widget while they run,
// because a callback may remove it from its parent.
Widget* Widget::create() {
    return makeAutoreleased<Widget>();
}

Widget::~Widget() = default;

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The listener dies with this node, so the raw pointer in the callbacks never dangles.
    listener_->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    listener_->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    listener_->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    listener_->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

// Clears the highlight directly instead of through setHighlighted, so the look is updated once,
// not twice. A press in progress keeps touching_ set; released while disabled, it reports CANCELED
// and no click.
void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) highlighted_ = false;
    onPressStateChanged();
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (listener_) listener_->setEnabled(enabled);
}

void Widget::setSwallowTouches(bool swallow) {
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const {
    return listener_ && listener_->isSwallowTouches();
}

// Skips the touch callback and the highlight. The result says whether the widget was touchable, so
// it is true even when no click handler is set.
bool Widget::activate() {
    if (!isTouchable()) return false;
    RefPtr<Widget> keep = this;
    if (clickCallback_) {
        ClickCallback click = clickCallback_;  // the click may replace or remove its handler
        click(this);
    }
    return true;
}

bool Widget::isTouchable() const {
    if (!enabled_ || !touchEnabled_ || !isRunning()) return false;
    // The walk starts at the widget itself. An ancestor widget blocks when disabled or hidden, but
    // not when merely its touch is off.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (auto* w = dynamic_cast<const Widget*>(n); w && !w->isEnabled()) return false;
    }
    return true;
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    if (!Rect(Vec2::ZERO, getContentSize()).containsPoint(local)) return false;
    // Inside a clipping scroll view only the part in its view can be touched.
    for (const Node* n = getParent(); n; n = n->getParent()) {
        auto* view = dynamic_cast<const ScrollView*>(n);
        // The qualified call applies the plain rectangle test whatever a subclass overrides. It
        // also climbs from that view to the views around it.
        if (view && view->isClippingEnabled() && !view->Widget::hitTest(worldPoint)) return false;
    }
    return true;
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    onPressStateChanged();
}

void Widget::fireTouchEvent(TouchEventType type) {
    RefPtr<Widget> keep = this;  // a callback may remove this widget
    if (touchCallback_) {
        auto callback = touchCallback_;
        callback(this, type);
    }
    // The click follows the touch callback and reads its handler only now, so a handler set by
    // that callback is the one that runs.
    if (type == TouchEventType::ENDED && clickCallback_) {
        auto callback = clickCallback_;
        callback(this);
    }
}

// Asks the nearest scroll view and stops there, even if it declines. Only a taken MOVED sets
// takenOverBy_; the answer to other types is just passed back.
bool Widget::propagateToContainer(TouchEventType type, Touch* touch) {
    for (Node* n = getParent(); n; n = n->getParent()) {
        if (auto* container = dynamic_cast<ScrollView*>(n)) {
            bool taken = container->interceptTouchEvent(type, this, touch);
            if (taken && type == TouchEventType::MOVED) takenOverBy_ = container;
            return taken;
        }
    }
    return false;
}

bool Widget::onTouchBegan(Touch* touch) {
    if (!isTouchable() || !hitTest(touch->getLocation())) return false;
    RefPtr<Widget> keep = this;
    takenOverBy_ = nullptr;
    touching_ = true;
    setHighlighted(true);
    propagateToContainer(TouchEventType::BEGAN, touch);
    fireTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    if (takenOverBy_) {
        // The local reference keeps the view alive through the call, during which its event
        // callback may run.
        RefPtr<Widget> container = takenOverBy_;
        static_cast<ScrollView*>(container.get())
            ->interceptTouchEvent(TouchEventType::MOVED, this, touch);
        return;
    }
    if (!touching_) return;
    RefPtr<Widget> keep = this;
    if (propagateToContainer(TouchEventType::MOVED, touch)) {
        cancelTouch();
        return;
    }
    setHighlighted(isTouchable() && hitTest(touch->getLocation()));
    fireTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch) {
    if (takenOverBy_) {
        RefPtr<Widget> container = std::move(takenOverBy_);
        static_cast<ScrollView*>(container.get())
            ->interceptTouchEvent(TouchEventType::ENDED, this, touch);
        return;
    }
    if (!touching_) return;
    RefPtr<Widget> keep = this;
    touching_ = false;
    // Must be read before the highlight is cleared below. The highlight reflects the last move, so
    // a finger that slid off and came back still clicks.
    bool inside = highlighted_ && isTouchable();
    setHighlighted(false);
    propagateToContainer(TouchEventType::ENDED, touch);
    fireTouchEvent(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::onTouchCancelled(Touch* touch) {
    if (takenOverBy_) {
        RefPtr<Widget> container = std::move(takenOverBy_);
        static_cast<ScrollView*>(container.get())
            ->interceptTouchEvent(TouchEventType::CANCELED, this, touch);
        return;
    }
    if (!touching_) return;
    RefPtr<Widget> keep = this;
    touching_ = false;
    setHighlighted(false);
    propagateToContainer(TouchEventType::CANCELED, touch);
    fireTouchEvent(TouchEventType::CANCELED);
}

// Leaves takenOverBy_ alone, so the finger's further moves still reach the scroll view. The check
// on touching_ keeps CANCELED from being sent twice for one touch.
void Widget::cancelTouch() {
    if (!touching_) return;
    touching_ = false;
    setHighlighted(false);
    fireTouchEvent(TouchEventType::CANCELED);
}

}  // namespace engine
