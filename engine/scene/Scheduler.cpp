// Scheduler: timers fire on exact multiples of their interval after their delay, however the
// frames fall; nothing scheduled or unscheduled during a pass is freed while it may be running.
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Frame times are floats summed into doubles: a deadline missed by less than this counts as met,
// so sixty frames of 1/60 s reach a one-second timer in the sixtieth frame, not the sixty-first.
constexpr double kTolerance = 1e-5;

// NaN, infinities, negatives and zero all become 0, so times stored in a timer or added to its
// elapsed time are finite and never run backwards.
double sanitized(float value) {
    return std::isfinite(value) && value > 0 ? static_cast<double>(value) : 0.0;
}
}  // namespace

Scheduler* Scheduler::create() {
    return makeAutoreleased<Scheduler>();
}

// Adds a timer, replacing a live one with the same key and target. `paused` counts only if the
// target has no state yet; a target that is already paused stays paused whatever is passed here.
void Scheduler::schedule(Callback callback, Ref* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    if (!callback) return;
    if (Timer* old = findTimer(key, target)) kill(*old);
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = sanitized(interval);
    timer->delay = sanitized(delay);
    timer->repeat = repeat;
    // Without a delay the waiting stage is skipped, and the first firing comes one interval after
    // scheduling.
    timer->waitingForDelay = timer->delay > 0;
    // `entries` counts the target's live timers and updates, and kill() takes one off again.
    // During a pass the timer goes to newTimers_, so it first runs in the next update and timers_
    // does not grow under the loop.
    stateFor(target, paused).entries++;
    (updating_ ? newTimers_ : timers_).push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, Ref* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::scheduleOnce(Callback callback, Ref* target, float delay, const std::string& key) {
    // Zero repeats means a single firing. With a delay, the callback receives that delay as its
    // elapsed time.
    schedule(std::move(callback), target, 0.0f, 0, delay, false, key);
}

// Outside an update there is nothing to move in from the new lists, so a compaction is needed
// only when something died (most nodes torn down have nothing scheduled).
void Scheduler::unschedule(const std::string& key, Ref* target) {
    Timer* timer = findTimer(key, target);
    if (!timer) return;
    kill(*timer);
    if (!updating_) compact();
}

bool Scheduler::isScheduled(const std::string& key, const Ref* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(Callback update, Ref* target, int priority, bool paused) {
    if (!update) return;
    // A target has at most one live update callback, so scheduling again replaces the callback and
    // its priority.
    if (Update* old = findUpdate(target)) kill(*old);
    auto entry = std::make_unique<Update>();
    entry->target = target;
    entry->priority = priority;
    // The rising number breaks ties: callbacks of equal priority run in the order they were
    // scheduled.
    entry->order = nextOrder_++;
    entry->callback = std::move(update);
    stateFor(target, paused).entries++;
    if (updating_) {
        newUpdates_.push_back(std::move(entry));
        return;
    }
    // updates_ is kept sorted by priority and then order, so the new entry goes in at its place
    // without a full sort.
    auto at =
        std::upper_bound(updates_.begin(), updates_.end(), entry, [](const auto& a, const auto& b) {
            return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
        });
    updates_.insert(at, std::move(entry));
}

void Scheduler::unscheduleUpdate(Ref* target) {
    Update* entry = findUpdate(target);
    if (!entry) return;
    kill(*entry);
    if (!updating_) compact();
}

bool Scheduler::hasUpdate(const Ref* target) const {
    return findUpdate(target) != nullptr;
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    auto state = targets_.find(target);
    // Every live entry has a state in targets_, so a target without one has nothing to kill and
    // the lists need not be scanned.
    if (state == targets_.end()) return;
    // Read before the kills, because the last one may erase the state and leave the iterator
    // dangling.
    const bool any = state->second.entries > 0;
    if (any) {
        for (auto* list : {&timers_, &newTimers_})
            for (auto& timer : *list)
                if (!timer->dead && timer->target == target) kill(*timer);
        for (auto* list : {&updates_, &newUpdates_})
            for (auto& entry : *list)
                if (!entry->dead && entry->target == target) kill(*entry);
    }
    forgetIfIdle(target);
    if (any && !updating_) compact();
}

// Unlike unscheduleAllForTarget, this also drops a pause mark, so a later object at the same
// address does not start with an inherited state.
void Scheduler::forgetTarget(Ref* target) {
    unscheduleAllForTarget(target);
    targets_.erase(target);
}

void Scheduler::unscheduleAll() {
    // Entries are marked directly instead of through kill(), since all the per-target counts are
    // discarded at once. Pause marks go with them.
    for (auto* list : {&timers_, &newTimers_})
        for (auto& timer : *list) timer->dead = true;
    for (auto* list : {&updates_, &newUpdates_})
        for (auto& entry : *list) entry->dead = true;
    targets_.clear();
    if (!updating_) compact();
}

void Scheduler::pauseTarget(Ref* target) {
    // Creates a state even for a target with nothing scheduled, so entries added later start out
    // paused.
    stateFor(target, true).paused = true;
}

void Scheduler::resumeTarget(Ref* target) {
    auto state = targets_.find(target);
    if (state == targets_.end()) return;
    state->second.paused = false;
    forgetIfIdle(target);
}

bool Scheduler::isTargetPaused(const Ref* target) const {
    return paused(target);
}

void Scheduler::setFrameInterval(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) frameInterval_ = seconds;
}

// Such a timer fires once per frame with the whole elapsed time instead of catching up. With a
// frame interval of 1/60 s, an interval of 0.01 s counts as every frame, but one of 1/60 s does
// not.
bool Scheduler::firesEveryFrame(const Timer& timer) const {
    return timer.interval < frameInterval_ - kTolerance;
}

void Scheduler::update(float frameDt) {
    double dt = sanitized(frameDt) * std::max(0.0f, timeScale_);
    // While this is set, additions go to the new lists and removals only mark entries dead. The
    // loops can then go on by index, and a callback that unschedules itself is not destroyed while
    // it runs.
    updating_ = true;
    for (std::size_t i = 0; i < updates_.size(); ++i) {
        Update& entry = *updates_[i];
        if (entry.dead || paused(entry.target)) continue;
        // Keeps the target alive until its callback returns, even if the callback releases the
        // last other reference to it.
        RefPtr<Ref> hold(entry.target);
        entry.callback(static_cast<float>(dt));
    }
    // Timers run after all the updates, so they see what the updates changed in this frame,
    // including timers just killed or targets just paused.
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        Timer& timer = *timers_[i];
        if (timer.dead || paused(timer.target)) continue;
        RefPtr<Ref> hold(timer.target);
        runTimer(timer, dt);
    }
    updating_ = false;
    compact();
}

// Time left over after a firing is carried on, so deadlines do not drift. With a delay of 0.5, an
// interval of 0.1 and a dt of 0.62, the delay firing leaves 0.12, one interval firing follows at
// once and 0.02 remains.
void Scheduler::runTimer(Timer& timer, double dt) {
    timer.elapsed += dt;
    if (timer.waitingForDelay) {
        if (timer.elapsed < timer.delay - kTolerance) return;
        timer.waitingForDelay = false;
        // May leave a tiny negative value when the deadline was met within the tolerance; keeping
        // it stops the early firing from shifting later ones.
        timer.elapsed -= timer.delay;
        fire(timer, timer.delay);
        // An every-frame callback starts with the next frame.
        if (timer.dead || firesEveryFrame(timer)) {
            timer.elapsed = 0;
            return;
        }
    }
    if (firesEveryFrame(timer)) {
        double elapsed = timer.elapsed;
        timer.elapsed = 0;
        fire(timer, elapsed);
        return;
    }
    // A long frame fires once for each interval it covers, each time with the nominal interval.
    // `dead` is tested again because the callback may unschedule the timer, or the last repeat may
    // have killed it.
    while (!timer.dead && timer.elapsed >= timer.interval - kTolerance) {
        timer.elapsed -= timer.interval;
        fire(timer, timer.interval);
    }
}

void Scheduler::fire(Timer& timer, double elapsed) {
    ++timer.fired;
    // `repeat` excludes the first firing: with 2, the third firing makes fired 3 > 2 and is the
    // last.
    bool last = timer.repeat != REPEAT_FOREVER && timer.fired > timer.repeat;
    // Marked before the call, so that a callback that schedules its own key again is not undone.
    if (last) kill(timer);
    timer.callback(static_cast<float>(elapsed));
}

// Only marks the timer; compact() frees it later. The early return keeps a second kill from
// lowering the target's count twice.
void Scheduler::kill(Timer& timer) {
    if (timer.dead) return;
    timer.dead = true;
    auto state = targets_.find(timer.target);
    if (state != targets_.end() && state->second.entries > 0) {
        state->second.entries--;
        forgetIfIdle(timer.target);
    }
}

void Scheduler::kill(Update& entry) {
    if (entry.dead) return;
    entry.dead = true;
    auto state = targets_.find(entry.target);
    if (state != targets_.end() && state->second.entries > 0) {
        state->second.entries--;
        forgetIfIdle(entry.target);
    }
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const Ref* target) const {
    // Both lists are searched, so a timer added earlier in the same pass can be found and
    // replaced. Dead ones are skipped because they may linger under the same key until the next
    // compaction.
    for (auto* list : {&timers_, &newTimers_})
        for (auto& timer : *list)
            if (!timer->dead && timer->target == target && timer->key == key) return timer.get();
    return nullptr;
}

Scheduler::Update* Scheduler::findUpdate(const Ref* target) const {
    for (auto* list : {&updates_, &newUpdates_})
        for (auto& entry : *list)
            if (!entry->dead && entry->target == target) return entry.get();
    return nullptr;
}

Scheduler::TargetState& Scheduler::stateFor(Ref* target, bool pausedIfNew) {
    auto [state, inserted] = targets_.try_emplace(target);
    // An existing state keeps its pause mark. Entries without a target cannot be paused.
    if (inserted) state->second.paused = pausedIfNew && target != nullptr;
    return state->second;
}

void Scheduler::forgetIfIdle(const Ref* target) {
    auto state = targets_.find(target);
    // A paused target is remembered even with no entries, otherwise its pause would be lost before
    // anything new is scheduled. Erasing invalidates iterators to this state, so callers must not
    // use theirs afterwards.
    if (state != targets_.end() && state->second.entries == 0 && !state->second.paused)
        targets_.erase(state);
}

bool Scheduler::paused(const Ref* target) const {
    if (!target) return false;
    auto state = targets_.find(target);
    return state != targets_.end() && state->second.paused;
}

// Frees dead entries and then moves in those added during the pass, skipping any that died before
// their first run. It must not run inside the update loops, since it shifts elements and destroys
// callbacks.
void Scheduler::compact() {
    auto deadTimer = [](const std::unique_ptr<Timer>& t) { return t->dead; };
    auto deadUpdate = [](const std::unique_ptr<Update>& u) { return u->dead; };
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), deadTimer), timers_.end());
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), deadUpdate), updates_.end());
    for (auto& timer : newTimers_)
        if (!timer->dead) timers_.push_back(std::move(timer));
    newTimers_.clear();
    // Erasing keeps the existing order, so sorting is needed only when new updates were appended
    // at the end.
    if (!newUpdates_.empty()) {
        for (auto& entry : newUpdates_)
            if (!entry->dead) updates_.push_back(std::move(entry));
        newUpdates_.clear();
        std::stable_sort(updates_.begin(), updates_.end(), [](const auto& a, const auto& b) {
            return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
        });
    }
}

}  // namespace engine
