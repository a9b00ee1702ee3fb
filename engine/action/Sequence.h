// Actions one after another. Time that overruns one action carries into the next, so the
// sequence lasts exactly the sum of its parts whatever the frame times.
#pragma once

#include <vector>

#include "engine/action/Action.h"

namespace engine {

class Sequence : public ActionInterval {
public:
    // Null entries are skipped, so the usual trailing nullptr is welcome.
    template <typename... Actions>
    static Sequence* create(Actions... actions) {
        return createWithVector({static_cast<FiniteTimeAction*>(actions)...});
    }
    static Sequence* createWithVector(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTime(double seconds, bool atEnd) override;

private:
    void advanceTo(double now, bool atEnd);
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> starts_;  // each action's start time within the sequence
    std::size_t current_ = 0;
    bool started_ = false;  // whether actions_[current_] has been started
};

}  // namespace engine
