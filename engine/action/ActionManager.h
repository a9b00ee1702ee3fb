// Runs every node's actions once per frame; stops them by action, tag or target, and pauses them
// with their target. A target's pause state is one fact, kept by the scheduler for its schedules
// and its actions alike.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Action;
class Node;
class Scheduler;

class ActionManager : public Ref {
public:
    // Follows the pause state that `scheduler` keeps (the director's scheduler for its manager).
    static ActionManager* create(Scheduler* scheduler);
    bool init(Scheduler* scheduler);
    ActionManager();
    ~ActionManager() override;

    // Starts `action` on `target`. With `paused`, a target that has no actions yet is paused (its
    // schedules too); a target paused already stays paused either way.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    // The scheduler's pause state of the target.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // The director opens a frame before its scheduler runs: an action started by a scheduled
    // callback in that frame takes its first step in the next one, so it lasts its full time.
    void beginFrame();
    void update(float dt);

private:
    struct Slot {
        RefPtr<Action> action;
        uint64_t startedInFrame;
    };
    struct Element {
        Node* target;  // not retained; a dying node removes its element
        std::vector<Slot> slots;
        bool removed = false;
    };

    Element* find(const Node* target) const;
    void clearElement(Element& element);
    void compact();

    std::vector<std::unique_ptr<Element>> elements_;
    std::unordered_map<const Node*, Element*> byTarget_;
    RefPtr<Scheduler> scheduler_;
    uint64_t frame_ = 1;
    bool frameOpen_ = false;
    bool updating_ = false;
};

}  // namespace engine
