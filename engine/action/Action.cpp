// The action base classes: elapsed time to progress, and instant actions that act once.
#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Each step adds the frame's time to elapsed_ and passes it with isDone() to updateTime, which
// calls update with a fraction from 0 to 1. Starting resets the elapsed time, so the same action
// can run again.
bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

bool ActionInterval::isDone() const {
    return elapsed_ >= duration_ - kActionTimeTolerance;
}

void ActionInterval::step(float dt) {
    if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
    updateTime(elapsed_, isDone());
}

void FiniteTimeAction::updateTime(double seconds, bool atEnd) {
    // The end is tested first, so the last update gets exactly 1 and a zero duration is never
    // divided by.
    double t = atEnd || duration_ <= 0 ? 1.0 : std::clamp(seconds / duration_, 0.0, 1.0);
    update(static_cast<float>(t));
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::update(float) {
    if (done_) return;
    // Set before execute(), so an update made from inside it does nothing.
    done_ = true;
    execute();
}

}  // namespace engine
