// ActionManager: steps each target's actions in the order they were run. Targets are held while
// their actions step, so an action may remove its own node; removed actions and elements are
// only freed once no step is on the stack.
#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"

namespace engine {

ActionManager* ActionManager::create(Scheduler* scheduler) {
    return makeAutoreleased<ActionManager>(scheduler);
}

bool ActionManager::init(Scheduler* scheduler) {
    if (!scheduler)
        log::fatal(
            "ActionManager::init: an action manager needs the scheduler that keeps pause states");
    scheduler_ = scheduler;
    return true;
}

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

// A non-null target marks an action as running, so one action can never sit in two slots. A null
// action or target is ignored.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->getTarget()) {
        log::warn("ActionManager::addAction: the action is already running; ignored");
        return;
    }
    Element* element = find(target);
    if (!element) {
        if (paused) scheduler_->pauseTarget(target);
        auto fresh = std::make_unique<Element>();
        fresh->target = target;
        element = fresh.get();
        // The map holds a plain pointer into `elements_`. It stays good when that vector grows,
        // because the element itself lives behind a unique_ptr and does not move.
        byTarget_[target] = element;
        elements_.push_back(std::move(fresh));
    }
    // Stamp 0 means no frame is open; `frame_` starts at 1, so no real frame matches it. An action
    // added by a callback in frame 7 is stamped 7, skipped by that frame's update and first
    // stepped in frame 8.
    element->slots.push_back({RefPtr<Action>(action), frameOpen_ ? frame_ : 0});
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    for (auto& element : elements_) clearElement(*element);
    // Called from inside a step this does nothing, and the running update sweeps the elements when
    // it ends.
    compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    // Removed elements are swept by the next update, so that destroying many nodes stays linear.
    if (Element* element = find(target)) clearElement(*element);
}

// The action's own target leads to its element, so the lookup must come before stop(), which
// forgets the target.
void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getTarget());
    if (!element) return;
    for (Slot& slot : element->slots) {
        if (slot.action.get() == action) {
            // The slot is emptied, not erased, so the indices of an update in progress stay right.
            // `hold` keeps the action alive through its stop().
            RefPtr<Action> hold = std::move(slot.action);
            hold->stop();
            break;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    // Untagged actions all carry INVALID_TAG, so letting it through would match them.
    if (tag == Action::INVALID_TAG) return;
    if (Action* action = getActionByTag(tag, target)) removeAction(action);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (tag == Action::INVALID_TAG) return;
    Element* element = find(target);
    if (!element) return;
    for (Slot& slot : element->slots) {
        if (slot.action && slot.action->getTag() == tag) {
            RefPtr<Action> hold = std::move(slot.action);
            hold->stop();
        }
    }
}

// With several matches, the one added first is returned.
Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (tag == Action::INVALID_TAG) return nullptr;
    Element* element = find(target);
    if (!element) return nullptr;
    for (const Slot& slot : element->slots)
        if (slot.action && slot.action->getTag() == tag) return slot.action.get();
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    if (!element) return 0;
    return static_cast<std::size_t>(std::count_if(element->slots.begin(), element->slots.end(),
                                                  [](const Slot& s) { return s.action; }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t count = 0;
    for (auto& element : elements_)
        if (!element->removed) count += getNumberOfRunningActionsInTarget(element->target);
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (target) scheduler_->pauseTarget(target);
}

void ActionManager::resumeTarget(Node* target) {
    if (target) scheduler_->resumeTarget(target);
}

bool ActionManager::isTargetPaused(const Node* target) const {
    return target && scheduler_->isTargetPaused(target);
}

void ActionManager::beginFrame() {
    ++frame_;
    frameOpen_ = true;
}

void ActionManager::update(float dt) {
    updating_ = true;
    const uint64_t frame = frameOpen_ ? frame_ : 0;
    // Both counts are taken before stepping, so elements and slots added by a step wait for a
    // later update.
    const std::size_t count = elements_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Element* element = elements_[i].get();
        if (element->removed || scheduler_->isTargetPaused(element->target)) continue;
        RefPtr<Node> hold(element->target);
        const std::size_t slots = element->slots.size();
        // `removed` is tested before each slot access, since clearElement leaves the slot list
        // empty and index j would be out of range.
        for (std::size_t j = 0; j < slots && !element->removed; ++j) {
            Slot& slot = element->slots[j];
            if (!slot.action || (frame != 0 && slot.startedInFrame == frame)) continue;
            // The step may remove this action or grow the slot list. The extra reference keeps the
            // action alive, and the slot is read again by index afterwards because `slot` may no
            // longer be valid.
            RefPtr<Action> action = slot.action;
            action->step(dt);
            if (element->removed || element->slots[j].action != action) continue;
            if (action->isDone()) {
                // The slot is emptied before stop(), so a removal made from within stop() finds
                // nothing and cannot stop the action a second time.
                element->slots[j].action.reset();
                action->stop();
            }
        }
        // Releasing the hold may destroy the node, which removes this element.
    }
    // Must be cleared before compact(), which returns at once while it is set.
    updating_ = false;
    frameOpen_ = false;
    compact();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    if (!target) return nullptr;
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::clearElement(Element& element) {
    if (element.removed) return;
    // Flag and map entry go before any action is stopped: a nested clear returns early, and an
    // action added meanwhile gets a fresh element.
    element.removed = true;
    byTarget_.erase(element.target);
    // Stopped one by one and released only afterwards: a stop must not find the list changing.
    std::vector<Slot> slots;
    slots.swap(element.slots);
    for (Slot& slot : slots)
        if (slot.action) slot.action->stop();
}

void ActionManager::compact() {
    if (updating_) return;
    for (auto& element : elements_) {
        // The map entry of a removed element is already gone. Erasing by its target again could
        // drop the entry of a newer element for the same node.
        if (element->removed) continue;
        auto& slots = element->slots;
        slots.erase(
            std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.action; }),
            slots.end());
        if (slots.empty()) {
            element->removed = true;
            byTarget_.erase(element->target);
        }
    }
    elements_.erase(std::remove_if(elements_.begin(), elements_.end(),
                                   [](const auto& e) { return e->removed; }),
                    elements_.end());
}

}  // namespace engine
