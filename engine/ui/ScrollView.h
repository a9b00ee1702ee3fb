// A scroll view: a window of a given size onto a larger inner container, moved by dragging along
// the allowed direction or by timed scrolls. With bounce, a drag may pull the container past its
// edges (at half speed) and it springs back when released; without, it stops at the edges.
// Children added to the view go into the inner container. A touch that begins on a widget inside
// the view becomes a drag of the view once it moves more than kDragThreshold points.
#pragma once

#include <functional>

#include "engine/ui/Widget.h"

namespace engine {

class ScrollView : public Widget {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType { SCROLLING, AUTOSCROLL_ENDED };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kDragThreshold = 10;
    static constexpr float kBounceBackTime = 0.3f;

    static ScrollView* create();
    bool init() override;
    std::string getTypeName() const override { return "ScrollView"; }
    // With clipping on, what the view holds is drawn only inside the view.
    void visit(Renderer& renderer, const AffineTransform& parentWorld,
               uint8_t parentOpacity = 255) override;

    virtual void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    // Clipping limits drawing and touches to the view (on by default).
    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }
    void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBar_; }

    // The view's size; the inner container is kept at least as large.
    void setContentSize(const Size& size) override;
    // At least the view's size; a vertical view keeps showing the same top edge.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // The container's lower-left corner relative to the view's (0 or negative when in bounds).
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    Node* getInnerContainer() const { return inner_.get(); }

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // 0 is the top (vertical) or the left (horizontal), 100 the bottom or the right.
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // Timed scrolls, ending exactly after `time` seconds; attenuated ones slow down at the end.
    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    bool isAutoScrolling() const { return autoScrolling_; }
    // Being dragged by a finger.
    bool isDragging() const { return dragging_; }

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    // Widgets inside the view report their touches here; true once the touch has become a drag
    // of the view (from then on the widget's touch is cancelled and the view follows the finger).
    bool interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    void update(float dt) override;

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

    // The container's allowed positions: x in [minX, 0], y in [minY, 0].
    Vec2 minPosition() const;
    Vec2 clampToBounds(const Vec2& position) const;
    // Moves to a container position over `time` (0: at once).
    void startAutoScroll(const Vec2& target, float time, bool attenuated);
    void stopAutoScroll();
    // The drag ended; the base springs back into bounds.
    virtual void onDragReleased();
    virtual void onAutoScrollFinished() {}
    void fireEvent(EventType type);

private:
    void dragBy(const Vec2& delta);
    void beginDrag(Touch* touch);
    void endDrag();

    RefPtr<Node> inner_;
    Direction direction_ = Direction::VERTICAL;
    bool bounce_ = false;
    bool clipping_ = true;
    bool scrollBar_ = true;

    bool tracking_ = false;  // a touch is down on the view or on a widget inside it
    bool dragging_ = false;
    Vec2 touchStart_;

    bool autoScrolling_ = false;
    bool attenuated_ = false;
    Vec2 autoFrom_, autoTo_;
    double autoTime_ = 0, autoElapsed_ = 0;

    EventCallback eventCallback_;
};

}  // namespace engine
