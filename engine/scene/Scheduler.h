// The scheduler: keyed repeating and one-shot callbacks and per-frame updates, all driven by the
// frame time that the director passes in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Scheduler : public Ref {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = 0xfffffffeu;

    static Scheduler* create();
    bool init() { return true; }

    // Schedules `callback` for `target` under `key`. The first firing comes `delay` seconds
    // after scheduling (or `interval` seconds when delay is 0), then one every `interval`;
    // `repeat` is the number of firings after the first (REPEAT_FOREVER for no end). An interval
    // of 0 fires every frame. A long frame fires once for every interval it spans, each call
    // given that interval; an interval shorter than a frame (see setFrameInterval) fires once per
    // frame, given the time since its last firing, so no interval can make a frame fire without
    // end. Scheduling a key again replaces the earlier callback. `paused` applies when the target
    // has nothing scheduled yet; otherwise the target's pause state is kept.
    // The target is retained while its callback runs; a target that dies must be forgotten
    // (forgetTarget; nodes do it themselves).
    void schedule(Callback callback, Ref* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(Callback callback, Ref* target, float interval, bool paused,
                  const std::string& key);
    void scheduleOnce(Callback callback, Ref* target, float delay, const std::string& key);
    // Safe from inside the callback itself: it will not fire again.
    void unschedule(const std::string& key, Ref* target);
    bool isScheduled(const std::string& key, const Ref* target) const;

    // A per-frame update; every update runs before the keyed callbacks, lower priority first,
    // equal priorities in the order they were scheduled.
    void scheduleUpdate(Callback update, Ref* target, int priority, bool paused);
    void unscheduleUpdate(Ref* target);
    bool hasUpdate(const Ref* target) const;

    // Unschedules the target's callbacks and update; a paused target stays paused.
    void unscheduleAllForTarget(Ref* target);
    // Unschedules everything of the target and forgets its pause state: what a dying target
    // calls, so that a new object at the same address starts afresh.
    void forgetTarget(Ref* target);
    void unscheduleAll();

    // The one pause state of a target: its schedules here, and its actions, whose manager asks
    // the scheduler (ActionManager::pauseTarget lands here too). Kept while the target is paused,
    // whether or not it has anything scheduled.
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;
    // Whether the target has a schedule or a pause state here.
    bool knowsTarget(const Ref* target) const { return targets_.count(target) != 0; }

    // The length of one frame (the director's animation interval, 1/60 s by default). An interval
    // shorter than this fires once per frame.
    void setFrameInterval(double seconds);
    double getFrameInterval() const { return frameInterval_; }

    // Multiplies every dt (slow motion, fast-forward); 1 by default.
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    void update(float dt);

private:
    struct Timer {
        Ref* target;
        std::string key;
        Callback callback;
        double interval;
        double delay;
        unsigned repeat;
        double elapsed = 0;
        unsigned fired = 0;
        bool waitingForDelay;
        bool dead = false;
    };
    struct Update {
        Ref* target;
        int priority;
        uint64_t order;
        Callback callback;
        bool dead = false;
    };
    struct TargetState {
        bool paused = false;
        unsigned entries = 0;
    };

    void runTimer(Timer& timer, double dt);
    bool firesEveryFrame(const Timer& timer) const;
    void fire(Timer& timer, double elapsed);
    void kill(Timer& timer);
    void kill(Update& update);
    Timer* findTimer(const std::string& key, const Ref* target) const;
    Update* findUpdate(const Ref* target) const;
    TargetState& stateFor(Ref* target, bool paused);
    void forgetIfIdle(const Ref* target);
    bool paused(const Ref* target) const;
    void compact();

    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Update>> updates_;  // sorted by (priority, order)
    // What is scheduled while update() runs waits here until the pass is over.
    std::vector<std::unique_ptr<Timer>> newTimers_;
    std::vector<std::unique_ptr<Update>> newUpdates_;
    std::unordered_map<const Ref*, TargetState> targets_;
    uint64_t nextOrder_ = 0;
    bool updating_ = false;
    float timeScale_ = 1;
    double frameInterval_ = 1.0 / 60;
};

}  // namespace engine
