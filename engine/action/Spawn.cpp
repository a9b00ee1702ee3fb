// Spawn: each part runs on the spawn's clock and finishes exactly at its own duration.
#include "engine/action/Spawn.h"

#include <algorithm>

namespace engine {

// Runs several actions on one target at once. startWithTarget starts all the parts, and advanceTo
// gives each running part the shared time until its own duration is reached, then finishes and
// stops it while longer ones go on. target_ and the running flags are checked again after a part
// has run, because it may have stopped the whole spawn.
Spawn* Spawn::createWithVector(const std::vector<FiniteTimeAction*>& actions) {
    return makeAutoreleased<Spawn>(actions);
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0;
    for (FiniteTimeAction* action : actions) {
        if (!action) continue;
        parts_.push_back({RefPtr<FiniteTimeAction>(action), false});
        longest = std::max(longest, action->getDuration());
    }
    return initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Part& part : parts_) {
        part.running = true;
        part.action->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (Part& part : parts_) {
        if (part.running) part.action->stop();
        part.running = false;
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    advanceTo(std::clamp(static_cast<double>(t), 0.0, 1.0) * duration_, t >= 1.0f);
}

void Spawn::updateTime(double seconds, bool atEnd) {
    advanceTo(seconds, atEnd);
}

void Spawn::advanceTo(double now, bool atEnd) {
    for (Part& part : parts_) {
        if (!target_) return;
        if (!part.running) continue;
        const double length = part.action->getDuration();
        const bool over = atEnd || now >= length - kActionTimeTolerance;
        // With parts of 0.5 and 2 seconds at now = 0.8, the first gets exactly 0.5 as its end and
        // the second gets 0.8.
        part.action->updateTime(over ? length : now, over);
        if (over && target_ && part.running) {
            part.running = false;
            part.action->stop();
        }
    }
}

}  // namespace engine
