// The event handed to touch handlers: which phase, which node's listener is handling it, and a way
// to stop it from reaching the listeners below.
#pragma once

namespace engine {

class Node;

class Event {
public:
    enum class Type { Touch };
    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    explicit EventTouch(EventCode code) : Event(Type::Touch), code_(code) {}
    EventCode getEventCode() const { return code_; }

private:
    EventCode code_;
};

}  // namespace engine
