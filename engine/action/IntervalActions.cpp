// Property actions: linear from the start value to the end value, exact at the end.
#include "engine/action/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {
// Moves node properties from a start value to an end value as t runs from 0 to 1. init stores what
// the caller asked for, startWithTarget reads the node's value at launch, and update writes the
// blend for t. The order matters, because update relies on start values that are filled in only at
// launch. Where a derived class overrides startWithTarget, it calls the base first and then
// adjusts the delta, end or start. Blends towards a fixed end return that end itself at t == 1,
// since float rounding could make from + (to - from) miss it.
float lerp(float from, float to, float t) {
    return t == 1.0f ? to : from + (to - from) * t;
}

uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    if (t == 1.0f) return to;
    float value = from + (static_cast<float>(to) - from) * t;
    // The clamp covers a t outside 0 to 1: from 200 to 250 at t = 1.5 gives 275, which would wrap
    // to 19 in a byte. The bounds are long because lround returns long and std::clamp needs a
    // single type.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}
}  // namespace

DelayTime* DelayTime::create(float duration) {
    return makeAutoreleased<DelayTime>(duration);
}

// ---- Move ----

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return makeAutoreleased<MoveBy>(duration, delta);
}

bool MoveBy::init(float duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}

// The position is read afresh on each start, so repeated rounds add up: from x = 0 with a delta of
// 10, two rounds end at 20.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveBy::update(float t) {
    // Computed from the stored start, not from the current position, so rounding does not build up
    // over the frames. A position set by other code during the move is overwritten at the next
    // update.
    if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return makeAutoreleased<MoveTo>(duration, position);
}

bool MoveTo::init(float duration, const Vec2& position) {
    end_ = position;
    return initWithDuration(duration);
}

// MoveBy must read start_ first, because the delta is derived from it: from (10, 0) to (50, 0) it
// is (40, 0). Redoing this on each start lets the action run again from another place.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    delta_ = end_ - start_;
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(t == 1.0f ? end_ : start_ + delta_ * t);
}

// ---- Scale ----

ScaleTo* ScaleTo::create(float duration, float scale) {
    return makeAutoreleased<ScaleTo>(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return makeAutoreleased<ScaleTo>(duration, scaleX, scaleY);
}

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    endX_ = scaleX;
    endY_ = scaleY;
    return initWithDuration(duration);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return makeAutoreleased<ScaleBy>(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    return makeAutoreleased<ScaleBy>(duration, scaleX, scaleY);
}

// Only the factors can be stored here; the end scale depends on a start scale that is not yet
// known.
bool ScaleBy::init(float duration, float scaleX, float scaleY) {
    byX_ = scaleX;
    byY_ = scaleY;
    return initWithDuration(duration);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}

// ---- Fade and tint ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return makeAutoreleased<FadeTo>(duration, opacity);
}

bool FadeTo::init(float duration, uint8_t opacity) {
    end_ = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(start_, end_, t));
}

FadeIn* FadeIn::create(float duration) {
    return makeAutoreleased<FadeIn>(duration);
}

FadeOut* FadeOut::create(float duration) {
    return makeAutoreleased<FadeOut>(duration);
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return makeAutoreleased<TintTo>(duration, color);
}

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    return makeAutoreleased<TintTo>(duration, Color3B(r, g, b));
}

bool TintTo::init(float duration, const Color3B& color) {
    end_ = color;
    return initWithDuration(duration);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor({lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t),
                       lerpByte(start_.b, end_.b, t)});
}

// ---- Rotate ----

RotateTo* RotateTo::create(float duration, float degrees) {
    return makeAutoreleased<RotateTo>(duration, degrees);
}

bool RotateTo::init(float duration, float degrees) {
    end_ = degrees;
    return initWithDuration(duration);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // The shortest turn, in (-180, 180].
    turn_ = std::fmod(end_ - start_, 360.0f);
    // One correction is enough, since fmod leaves a value strictly between -360 and 360. From 10
    // to 350 the difference of 340 becomes -20.
    if (turn_ > 180) turn_ -= 360;
    // From 350 to 10 the difference of -340 becomes 20. The <= turns -180 into 180, so a half turn
    // goes the same way whatever the sign of the difference.
    if (turn_ <= -180) turn_ += 360;
}

void RotateTo::update(float t) {
    // start_ + turn_ can end a whole turn away from end_: going from 10 to 350 it heads for -10.
    // The last step sets 350 itself, which is the same direction.
    if (target_) target_->setRotation(t == 1.0f ? end_ : start_ + turn_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return makeAutoreleased<RotateBy>(duration, degrees);
}

bool RotateBy::init(float duration, float degrees) {
    turn_ = degrees;
    return initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + turn_ * t);
}

// ---- Jump ----

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return makeAutoreleased<JumpBy>(duration, delta, height, jumps);
}

bool JumpBy::init(float duration, const Vec2& delta, float height, int jumps) {
    delta_ = delta;
    height_ = height;
    // At least one hop. A count of 0 would leave the lift at 0 for the whole move, and a negative
    // one would make hop negative and bend the arc downwards.
    jumps_ = std::max(1, jumps);
    return initWithDuration(duration);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void JumpBy::update(float t) {
    if (!target_) return;
    if (t == 1.0f) {
        target_->setPosition(start_ + delta_);
        return;
    }
    // Each hop is a parabola over its share of the time, peaking at `height`.
    float hop = std::fmod(t * jumps_, 1.0f);
    // The factor 4 * hop * (1 - hop) is 0 at both ends of a hop and 1 in its middle. With 2 jumps
    // and a height of 40, t = 0.125 gives hop 0.25 and a lift of 30, and t = 0.25 gives hop 0.5
    // and the full 40.
    float lift = height_ * 4 * hop * (1 - hop);
    target_->setPosition(start_ + Vec2(delta_.x * t, delta_.y * t + lift));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return makeAutoreleased<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::init(float duration, const Vec2& position, float height, int jumps) {
    end_ = position;
    // The zero delta only fills the parameter; startWithTarget replaces it once the start position
    // is known.
    return JumpBy::init(duration, Vec2::ZERO, height, jumps);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = end_ - start_;
}

void JumpTo::update(float t) {
    // JumpBy would finish on start_ + (end_ - start_), which rounding can shift, so the last step
    // is taken here. Without a target the call falls through to JumpBy::update, which returns at
    // once.
    if (target_ && t == 1.0f) {
        target_->setPosition(end_);
        return;
    }
    JumpBy::update(t);
}

// ---- Progress ----

ProgressTo* ProgressTo::create(float duration, float percent) {
    return makeAutoreleased<ProgressTo>(duration, percent);
}

bool ProgressTo::init(float duration, float percent) {
    to_ = percent;
    return initWithDuration(duration);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getPercentage();
}

void ProgressTo::update(float t) {
    if (target_) target_->setPercentage(lerp(from_, to_, t));
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    return makeAutoreleased<ProgressFromTo>(duration, fromPercent, toPercent);
}

bool ProgressFromTo::init(float duration, float fromPercent, float toPercent) {
    // Kept apart from from_, which ProgressTo::startWithTarget overwrites on each start.
    givenFrom_ = fromPercent;
    return ProgressTo::init(duration, toPercent);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ProgressTo::startWithTarget(target);
    // Must follow the base call, which has just put the node's own percentage into from_. The bar
    // itself is not touched until the first update.
    from_ = givenFrom_;
}

}  // namespace engine
