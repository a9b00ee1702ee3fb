// Sequence: maps its own time onto its parts, finishing each part exactly before the next starts.
#include "engine/action/Sequence.h"

#include <algorithm>

namespace engine {

Sequence* Sequence::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    return makeAutoreleased<Sequence>(actions);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    double total = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        actions_.emplace_back(action);
        starts_.push_back(total);
        total += action->getDuration();
    }
    return initWithDuration(static_cast<float>(total));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    started_ = false;
}

void Sequence::stop() {
    if (started_ && current_ < actions_.size()) actions_[current_]->stop();
    started_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    advanceTo(std::clamp(static_cast<double>(t), 0.0, 1.0) * duration_, t >= 1.0f);
}

void Sequence::updateTime(double seconds, bool atEnd) {
    advanceTo(seconds, atEnd);
}

void Sequence::advanceTo(double now, bool atEnd) {
    if (actions_.empty()) return;
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* action = actions_[current_];
        if (!started_) {
            started_ = true;
            action->startWithTarget(target_);
        }
        const double start = starts_[current_];
        const double length = action->getDuration();
        const bool last = current_ + 1 == actions_.size();
        const bool over = atEnd || now >= start + length - kActionTimeTolerance;
        if (over) {
            // Finish this part exactly, then give the rest of the time to the next one.
            action->updateTime(length, true);
            if (!target_) return;  // the part stopped this sequence (removed its node)
            action->stop();
            started_ = false;
            ++current_;
            if (last) return;
            continue;
        }
        if (now < start) return;
        action->updateTime(now - start, false);
        return;
    }
}

}  // namespace engine
