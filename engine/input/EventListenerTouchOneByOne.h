// A single-touch listener: onTouchBegan claims a touch by returning true; the claimed touch's
// moves, end or cancel then reach this listener. A swallowing listener keeps a claimed touch from
// every listener below it.
#pragma once

#include <functional>

#include "engine/base/Ref.h"

namespace engine {

class Event;
class Node;
class Touch;

class EventListenerTouchOneByOne : public Ref {
public:
    static EventListenerTouchOneByOne* create();
    bool init() { return true; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    bool isSwallowTouches() const { return swallowTouches_; }
    // A disabled listener is skipped (a button that stops taking touches).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The node the listener is attached to (null once it is removed).
    Node* getAssociatedNode() const { return node_; }
    bool isRegistered() const { return node_ != nullptr; }

private:
    friend class EventDispatcher;
    Node* node_ = nullptr;
    bool swallowTouches_ = false;
    bool enabled_ = true;
};

}  // namespace engine
