// The base of the touchable widgets: enabled and touch-enabled flags, a swallowing single-touch
// listener that hits the widget's content rectangle, touch and click callbacks, and the hand-off
// that lets an enclosing scroll view take over a touch that turns into a drag.
#pragma once

#include <functional>

#include "engine/base/Ref.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

namespace engine {

class ScrollView;
class Touch;

// Where a widget's image comes from: a file, or a frame of a loaded sheet.
enum class TextureResType { LOCAL, PLIST };

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();
    bool init() override;
    std::string getTypeName() const override { return "Widget"; }

    // A disabled widget takes no touches (they reach what lies below) and shows its disabled
    // look; a widget whose touch is off takes none either but looks as usual.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // Pressed and the finger still over it.
    bool isHighlighted() const { return highlighted_; }

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    // Runs when a press is released over the widget.
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // Whether a point in world coordinates lies on the widget (its content rectangle, inside
    // every enclosing clipping scroll view).
    virtual bool hitTest(const Vec2& worldPoint) const;

    // Drops the touch in progress without a click (an enclosing scroll view took it over).
    void cancelTouch();

    // Whether this widget and its ancestors are enabled, visible and running.
    bool isTouchable() const;
    // A press made without a touch (a key that stands for the widget): the click runs as a
    // released press would run it. False, and nothing runs, when the widget is not touchable.
    bool activate();

protected:
    ~Widget() override;
    // Subclasses change their look here.
    virtual void onPressStateChanged() {}
    // Touch handling that subclasses extend; the base tracks the highlight and the click.
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    // Tells the enclosing drag container, if any; true when it took the touch over, after which
    // the rest of the touch goes to the container alone.
    bool propagateToContainer(TouchEventType type, Touch* touch);
    void setHighlighted(bool highlighted);
    void fireTouchEvent(TouchEventType type);

    bool enabled_ = true;
    bool touchEnabled_ = true;
    bool highlighted_ = false;
    bool touching_ = false;  // a touch of ours is in progress

private:
    RefPtr<EventListenerTouchOneByOne> listener_;
    RefPtr<Widget> takenOverBy_;  // a ScrollView
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
};

}  // namespace engine
