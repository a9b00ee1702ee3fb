// Repeating an action a number of times, or for ever. Time that overruns one round carries into
// the next.
#pragma once

#include "engine/action/Action.h"

namespace engine {

class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool init(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTime(double seconds, bool atEnd) override;
    FiniteTimeAction* getInnerAction() const { return inner_; }

private:
    void advanceTo(double now, bool atEnd);
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 1;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

// Never done; stop it by hand or with its node.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    bool init(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;
    ActionInterval* getInnerAction() const { return inner_; }

private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace engine
