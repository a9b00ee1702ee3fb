// Eases: the usual curves, exact at both ends.
#include "engine/action/ActionEase.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
// Wraps an interval action so that the ease keeps the time and the inner action receives only
// curved progress. The create functions go through makeEase, whose init call takes over the inner
// action's duration. Start and stop are passed on to the inner action, but its step is never
// called here, so its own elapsed time does not advance.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;

template <typename T, typename... Args>
T* makeEase(Args&&... args) {
    auto* ease = new T();
    // init fails on a null action; the half-made ease is then released and create returns null.
    if (!ease->init(std::forward<Args>(args)...)) {
        ease->release();
        return nullptr;
    }
    ease->autorelease();
    return ease;
}
}  // namespace

bool ActionEase::init(ActionInterval* action) {
    if (!action) return false;
    inner_ = action;
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // Must come before the base stop, which clears target_. A null target_ means not started or
    // already stopped, and the inner action is left alone.
    if (target_) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The ends skip the curve because some formulas miss them slightly: EaseElasticOut with period
    // 0.3 gives about 1.0005 at t = 1.
    inner_->update(t <= 0 ? 0.0f : t >= 1 ? 1.0f : ease(t));
}

bool EaseRateAction::init(ActionInterval* action, float rate) {
    // An unusable rate becomes 1, which makes the rate curves linear and keeps EaseOut from
    // dividing by zero.
    rate_ = rate > 0 && std::isfinite(rate) ? rate : 1.0f;
    return ActionEase::init(action);
}

#define OVANTIS_DEFINE_EASE(Name)                \
    Name* Name::create(ActionInterval* action) { \
        return makeEase<Name>(action);           \
    }
#define OVANTIS_DEFINE_RATE_EASE(Name)                       \
    Name* Name::create(ActionInterval* action, float rate) { \
        return makeEase<Name>(action, rate);                 \
    }

OVANTIS_DEFINE_RATE_EASE(EaseIn)
OVANTIS_DEFINE_RATE_EASE(EaseOut)
OVANTIS_DEFINE_RATE_EASE(EaseInOut)
OVANTIS_DEFINE_EASE(EaseSineIn)
OVANTIS_DEFINE_EASE(EaseSineOut)
OVANTIS_DEFINE_EASE(EaseSineInOut)
OVANTIS_DEFINE_EASE(EaseBackIn)
OVANTIS_DEFINE_EASE(EaseBackOut)
OVANTIS_DEFINE_EASE(EaseBackInOut)

#undef OVANTIS_DEFINE_EASE
#undef OVANTIS_DEFINE_RATE_EASE

float EaseIn::ease(float t) const {
    return std::pow(t, rate_);
}

float EaseOut::ease(float t) const {
    return std::pow(t, 1 / rate_);
}

float EaseInOut::ease(float t) const {
    t *= 2;
    // With rate 2, t = 0.25 gives 0.5 * 0.5^2 = 0.125, and t = 0.75 gives the mirrored 0.875.
    if (t < 1) return 0.5f * std::pow(t, rate_);
    return 1.0f - 0.5f * std::pow(2 - t, rate_);
}

float EaseSineIn::ease(float t) const {
    return 1 - std::cos(t * kPi / 2);
}

float EaseSineOut::ease(float t) const {
    return std::sin(t * kPi / 2);
}

float EaseSineInOut::ease(float t) const {
    return -0.5f * (std::cos(kPi * t) - 1);
}

float EaseBackIn::ease(float t) const {
    const float s = kBackOvershoot;
    // Negative until t reaches s / (s + 1), about 0.63; at t = 0.5 it is about -0.088.
    return t * t * ((s + 1) * t - s);
}

float EaseBackOut::ease(float t) const {
    const float s = kBackOvershoot;
    // Shifting t to -1..0 makes this 1 - EaseBackIn(1 - t).
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

float EaseBackInOut::ease(float t) const {
    const float s = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return makeEase<EaseElasticOut>(action, period);
}

bool EaseElasticOut::init(ActionInterval* action, float period) {
    period_ = period > 0 && std::isfinite(period) ? period : 0.3f;
    return ActionEase::init(action);
}

float EaseElasticOut::ease(float t) const {
    // A quarter period of shift puts the sine at -1 when t = 0, so the curve starts at 0.
    const float s = period_ / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period_) + 1;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return makeEase<EaseElasticIn>(action, period);
}

bool EaseElasticIn::init(ActionInterval* action, float period) {
    period_ = period > 0 && std::isfinite(period) ? period : 0.3f;
    return ActionEase::init(action);
}

float EaseElasticIn::ease(float t) const {
    const float s = period_ / 4;
    // The mirror of EaseElasticOut: 1 minus its value at 1 - t, so the swings grow towards the
    // end.
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period_);
}

}  // namespace engine
