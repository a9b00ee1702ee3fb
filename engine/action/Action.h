// The action base classes: an action changes its target node over time, stepped every frame by
// the action manager. Interval actions map elapsed time to progress 0..1; instant ones act once.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Frame times are floats summed into doubles: an action within this much of its end is done,
// so 39 frames of 1/60 s finish a 0.65 s action exactly.
inline constexpr double kActionTimeTolerance = 1e-5;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called when the action finishes or is stopped; the target is forgotten.
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const { return true; }
    // Advances by one frame's time.
    virtual void step(float dt) = 0;
    // Applies progress t (0 start, 1 end; eases may pass values outside).
    virtual void update(float t) {}

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the manager keeps the target alive while it steps

private:
    int tag_ = INVALID_TAG;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Applies the time since the start, in seconds: by default update(seconds / duration).
    // Composite actions work in seconds and hand seconds to their parts, because a float
    // fraction of a long duration (a tint pulse repeated for ever) is far too coarse.
    virtual void updateTime(double seconds, bool atEnd);

protected:
    float duration_ = 0;
};

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }

protected:
    bool initWithDuration(float duration);
    double elapsed_ = 0;
};

// Acts once, on its first update.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(float dt) override { update(1); }
    void update(float t) final;

protected:
    virtual void execute() = 0;

private:
    bool done_ = false;
};

}  // namespace engine
