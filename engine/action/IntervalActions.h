// Interval actions that move a node's own properties from where they are at the start to an end
// value: position, scale, opacity, colour, rotation, jumps, progress, and the plain delay.
// At the end each lands exactly on its end value.
#pragma once

#include "engine/action/Action.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

// Declares actions that share one life cycle: create, init, startWithTarget, then update with the
// fraction of the duration that has passed. Pairs of relative and absolute actions share code by
// inheritance: MoveTo and JumpTo build on the By class and derive a delta at the start, while
// ScaleBy builds on ScaleTo and derives an end scale. RotateTo and RotateBy stand apart, since
// they choose their turn differently. The protected fields are those that a derived class uses or
// adjusts after the base start has run.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    bool init(float duration) { return initWithDuration(duration); }
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    bool init(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // start_ is set on each start. delta_ comes from init here, but from startWithTarget in
    // MoveTo.
    Vec2 start_, delta_;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool init(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // Kept beside delta_ so that the delta can be worked out again on each start and the last step
    // can set this exact point.
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The axes blend independently. In ScaleBy the end values mean nothing until startWithTarget
    // has run.
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

// Multiplies the scale at the start by the given factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;

private:
    // Factors, not scales: 1 leaves an axis as it is.
    float byX_ = 1, byY_ = 1;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool init(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t start_ = 255, end_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    // Fades from the opacity at the start, not from 0, so a node already at 255 shows no change.
    // Set its opacity to 0 beforehand to see it appear.
    bool init(float duration) { return FadeTo::init(duration, 255); }
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    // Only the opacity is changed: the node is neither hidden with setVisible nor removed from its
    // parent.
    bool init(float duration) { return FadeTo::init(duration, 0); }
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    bool init(float duration, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // Colour channels only; opacity is left out, so a tint and a fade can run on one node
    // together.
    Color3B start_, end_;
};

// Turns the short way round to the given angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // turn_ is signed and worked out on each start, so start_ + turn_ may differ from end_ by
    // whole turns.
    float start_ = 0, end_ = 0, turn_ = 0;
};

// Turns by the signed angle as given, with no shortening: 720 makes two full turns, whereas
// RotateTo going from 0 to 720 has a turn of 0.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float start_ = 0, turn_ = 0;
};

// Moves by `delta` while hopping `jumps` times, each arc `height` high.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    bool init(float duration, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 start_, delta_;
    float height_ = 0;
    // Held at 1 or more by init.
    int jumps_ = 1;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool init(float duration, const Vec2& position, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 end_;
};

// Runs a progress bar (Node::setPercentage) from its percentage at the start to `percent`.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    bool init(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // from_ is read from the node on each start, unless ProgressFromTo replaces it. Neither value
    // is limited to a range here.
    float from_ = 0, to_ = 0;
};

// Begins at a given percentage whatever the bar shows, so each repeated round runs over the same
// range.
class ProgressFromTo : public ProgressTo {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    bool init(float duration, float fromPercent, float toPercent);
    void startWithTarget(Node* target) override;

private:
    float givenFrom_ = 0;
};

}  // namespace engine
