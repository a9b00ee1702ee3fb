// Repeat and RepeatForever.
#include "engine/action/Repeat.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Plays an inner action over and over on one target. Repeat turns its own time into a number of
// finished rounds: update and updateTime both lead to advanceTo, which ends the rounds that are
// due and then places the current one. RepeatForever has no total, so it steps the inner action
// and passes on the time left when a round ends. Both check target_ after running the inner
// action, which may have stopped its owner.
Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return makeAutoreleased<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) return false;
    inner_ = action;
    times_ = std::max(1u, times);
    return initWithDuration(
        static_cast<float>(static_cast<double>(action->getDuration()) * times_));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = true;
    inner_->startWithTarget(target);
}

void Repeat::stop() {
    // Between rounds the inner action is already stopped, and the flag prevents a second stop.
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    advanceTo(std::clamp(static_cast<double>(t), 0.0, 1.0) * duration_, t >= 1.0f);
}

void Repeat::updateTime(double seconds, bool atEnd) {
    advanceTo(seconds, atEnd);
}

void Repeat::advanceTo(double now, bool atEnd) {
    const double length = inner_->getDuration();
    // How many rounds are over by now.
    unsigned over = times_;
    // With 3 rounds of 0.5 at now = 1.2, two are over and the third is placed at 0.2. A length of
    // 0 skips the division and makes all rounds due.
    if (!atEnd && length > 0)
        over = static_cast<unsigned>(
            std::min<double>(times_, std::floor((now + kActionTimeTolerance) / length)));
    while (target_ && completed_ < over) {
        if (!innerRunning_) {
            innerRunning_ = true;
            inner_->startWithTarget(target_);
        }
        inner_->updateTime(length, true);
        if (!target_) return;
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
    }
    if (!target_ || completed_ >= times_) return;
    if (!innerRunning_) {
        innerRunning_ = true;
        inner_->startWithTarget(target_);
    }
    inner_->updateTime(now - completed_ * length, false);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return makeAutoreleased<RepeatForever>(action);
}

bool RepeatForever::init(ActionInterval* action) {
    if (!action) return false;
    inner_ = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    // A long frame may finish several rounds; a round of no length runs once per frame.
    while (target_ && inner_->isDone()) {
        // Read before the restart begins a new round.
        double overrun = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0 || overrun <= kActionTimeTolerance) break;
        inner_->step(static_cast<float>(overrun));
    }
}

}  // namespace engine
