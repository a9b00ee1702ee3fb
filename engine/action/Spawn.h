// Actions side by side, all starting together; lasts as long as the longest.
#pragma once

#include <vector>

#include "engine/action/Action.h"

namespace engine {

class Spawn : public ActionInterval {
public:
    // Null entries are skipped.
    template <typename... Actions>
    static Spawn* create(Actions... actions) {
        return createWithVector({static_cast<FiniteTimeAction*>(actions)...});
    }
    static Spawn* createWithVector(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTime(double seconds, bool atEnd) override;

private:
    void advanceTo(double now, bool atEnd);
    struct Part {
        RefPtr<FiniteTimeAction> action;
        bool running = false;
    };
    std::vector<Part> parts_;
};

}  // namespace engine
