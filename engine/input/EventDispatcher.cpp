// EventDispatcher: listeners in drawing order (cached until a tree or the listener set changes),
// asked topmost first. Listeners and their nodes are held while a handler runs, so a handler may
// remove its own node or listener.
#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/input/Event.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

// Keeps touch and keyboard listeners per node and turns touches, keys and typed text into calls on
// them. A new touch walks a snapshot of the listeners; those whose handler returns true are stored
// under the touch id, and its moves, end or cancel go to them without another walk. Keys go to the
// text target while one is set, otherwise through the nodes that have keyboard listeners. A
// listener's node_ is the shared mark of being attached: removal clears it, and loops still
// holding the listener check it before calling.
EventDispatcher* EventDispatcher::create() {
    return makeAutoreleased<EventDispatcher>();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener,
                                                             Node* node) {
    if (!listener || !node) return;
    if (listener->node_) {
        log::warn("EventDispatcher: a listener belongs to one node; ignored");
        return;
    }
    // byNode_ stores plain pointers, so this reference is taken by hand; releaseListener gives it
    // back.
    listener->retain();
    listener->node_ = node;
    byNode_[node].push_back(listener);
    // Mirrors the size of the node's list, so collect and removeEventListenersForTarget skip the
    // map lookup for nodes without touch listeners.
    ++node->touchListeners_;
    ++listenerCount_;
    // Makes the cached order stale; the next touchBegan rebuilds it.
    ++listenerGeneration_;
}

void EventDispatcher::removeEventListener(EventListenerTouchOneByOne* listener) {
    if (!listener || !listener->node_) return;
    Node* node = listener->node_;
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    auto& list = it->second;
    auto at = std::find(list.begin(), list.end(), listener);
    if (at == list.end()) return;
    list.erase(at);
    if (list.empty()) byNode_.erase(it);
    listener->node_ = nullptr;
    --node->touchListeners_;
    --listenerCount_;
    ++listenerGeneration_;
    // Comes last, since it may free the listener.
    releaseListener(listener);
}

// dispatching_ counts nested touchBegan calls. If a handler begins another touch it reaches 2, and
// a listener parked in the inner call waits until the outer loop is done as well.
void EventDispatcher::releaseListener(EventListenerTouchOneByOne* listener) {
    if (dispatching_ > 0) {
        retired_.push_back(listener);
    } else {
        listener->release();
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerKeyboard* listener,
                                                             Node* node) {
    if (!listener || !node) return;
    if (listener->node_) {
        log::warn("EventDispatcher: a listener belongs to one node; ignored");
        return;
    }
    listener->node_ = node;
    // The RefPtr holds the reference here, so no retain is needed. No generation changes either:
    // keyPressed walks the tree afresh for each key.
    keysByNode_[node].emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListenerKeyboard* listener) {
    if (!listener || !listener->node_) return;
    auto it = keysByNode_.find(listener->node_);
    listener->node_ = nullptr;
    if (it == keysByNode_.end()) return;
    auto& list = it->second;
    // The temporary RefPtr used for comparing also keeps the listener alive to the end of this
    // statement, even if the list held the last reference.
    list.erase(std::remove(list.begin(), list.end(), RefPtr<EventListenerKeyboard>(listener)),
               list.end());
    if (list.empty()) keysByNode_.erase(it);
}

// Appends nodes in drawing order: children with negative z, the node itself, then the rest.
// Children at -1, 0 and 10 give -1, node, 0, 10. The sort must come first, because the loop stops
// at the first child that is not negative.
void EventDispatcher::collectKeyNodes(Node* node, std::vector<Node*>& nodes) {
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectKeyNodes(children[i], nodes);
    if (keysByNode_.count(node)) nodes.push_back(node);
    for (; i < children.size(); ++i) collectKeyNodes(children[i], nodes);
}

bool EventDispatcher::keyPressed(KeyCode key) {
    if (textTarget_) {
        TextInputTarget* target = textTarget_;
        switch (key) {
            case KeyCode::Enter:
                target->sendReturn();
                break;
            case KeyCode::Backspace:
                target->deleteBackward();
                break;
            case KeyCode::Back:
                target->closeKeyboard();
                break;
        }
        // The key counts as taken whatever the target did with it, and also while the dispatcher
        // is disabled, since enabled_ is checked only below.
        return true;
    }
    if (!enabled_ || Director::getInstance()->isInTransition() || keysByNode_.empty()) return false;
    Scene* root = Director::getInstance()->getRunningScene();
    if (!root) return false;
    std::vector<Node*> nodes;
    collectKeyNodes(root, nodes);
    // Held while the handlers run: a handler may remove its own popup or any other.
    std::vector<RefPtr<Node>> held(nodes.begin(), nodes.end());
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        Node* node = it->get();
        if (!isShown(node)) continue;
        // Looked up again for each node, because an earlier handler may have removed this node's
        // listeners.
        auto found = keysByNode_.find(node);
        if (found == keysByNode_.end()) continue;
        // A copy, as a handler may change or erase the list being walked. Listeners of one node
        // hear the key in the order they were attached.
        std::vector<RefPtr<EventListenerKeyboard>> listeners = found->second;
        for (auto& listener : listeners) {
            // An earlier handler may have detached this listener or attached it to another node;
            // the copied list would not show that, but node_ does.
            if (listener->node_ != node || !listener->onKeyPressed) continue;
            auto handler = listener->onKeyPressed;
            if (handler(key)) return true;
        }
    }
    return false;
}

void EventDispatcher::insertText(const std::string& text) {
    // An empty commit is dropped, while setComposition passes empty text on because that marks the
    // end of a composition.
    if (textTarget_ && !text.empty()) textTarget_->insertText(text);
}

void EventDispatcher::setComposition(const std::string& text) {
    if (textTarget_) textTarget_->setComposition(text);
}

void EventDispatcher::setTextInputTarget(TextInputTarget* target) {
    if (target == textTarget_) return;
    const bool was = textTarget_ != nullptr;
    if (TextInputTarget* previous = textTarget_) {
        textTarget_ = nullptr;  // its closing clears nothing more
        previous->closeKeyboard();
    }
    textTarget_ = target;
    // Called only when text input starts or stops as a whole. From no target to one it hears true;
    // from one target to another it hears nothing, so the keyboard does not close and reopen.
    if (textInputHandler_ && was != (target != nullptr)) textInputHandler_(target != nullptr);
}

void EventDispatcher::clearTextInputTarget(TextInputTarget* target) {
    if (!target || target != textTarget_) return;
    textTarget_ = nullptr;
    if (textInputHandler_) textInputHandler_(false);
}

void EventDispatcher::setTextInputHandler(std::function<void(bool taking)> handler) {
    textInputHandler_ = std::move(handler);
    // A new handler learns the current state at once instead of waiting for the next change.
    if (textInputHandler_) textInputHandler_(textTarget_ != nullptr);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    if (auto keys = keysByNode_.find(node); keys != keysByNode_.end()) {
        for (auto& listener : keys->second) listener->node_ = nullptr;
        keysByNode_.erase(keys);
    }
    if (node->touchListeners_ > 0) {
        auto it = byNode_.find(node);
        if (it != byNode_.end()) {
            // The list is moved out and its entry erased before any release, since freeing a
            // listener destroys what its handlers captured, and that may call back into this map.
            std::vector<EventListenerTouchOneByOne*> list = std::move(it->second);
            byNode_.erase(it);
            for (auto* listener : list) {
                listener->node_ = nullptr;
                --listenerCount_;
                releaseListener(listener);
            }
            node->touchListeners_ = 0;
            ++listenerGeneration_;
        }
    }
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& [node, list] : keysByNode_)
        for (auto& listener : list) listener->node_ = nullptr;
    keysByNode_.clear();
    auto all = std::move(byNode_);
    byNode_.clear();
    for (auto& [node, list] : all) {
        // The map's keys are const pointers, hence the cast. This writes to each node, so every
        // key must still be a live node.
        const_cast<Node*>(node)->touchListeners_ = 0;
        for (auto* listener : list) {
            listener->node_ = nullptr;
            releaseListener(listener);
        }
    }
    listenerCount_ = 0;
    ++listenerGeneration_;
}

bool EventDispatcher::isShown(const Node* node) {
    if (!node->isRunning()) return false;
    // A node's own flag says nothing about its parents, so one hidden ancestor is enough to hide
    // it.
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void EventDispatcher::collect(Node* node) {
    node->sortAllChildren();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collect(children[i]);
    if (node->touchListeners_ > 0) {
        auto it = byNode_.find(node);
        if (it != byNode_.end())
            ordered_.insert(ordered_.end(), it->second.begin(), it->second.end());
    }
    for (; i < children.size(); ++i) collect(children[i]);
}

const std::vector<EventListenerTouchOneByOne*>& EventDispatcher::orderedListeners() {
    Scene* root = Director::getInstance()->getRunningScene();
    // The cache holds for one root, tree generation and listener generation. The listener
    // generation starts at 1 and the cached one at 0, so the first call builds the list.
    if (root != orderedRoot_ || Node::treeGeneration() != orderedTreeGeneration_ ||
        listenerGeneration_ != orderedListenerGeneration_) {
        ordered_.clear();
        if (root && listenerCount_ > 0) collect(root);
        orderedRoot_ = root;
        // Read after collect, so any change counted while sorting children is already included.
        orderedTreeGeneration_ = Node::treeGeneration();
        orderedListenerGeneration_ = listenerGeneration_;
    }
    return ordered_;
}

bool EventDispatcher::touchBegan(int id, const Vec2& location) {
    // Comes before the enabled check, so the earlier touch gets its cancel even when the new one
    // is refused.
    if (active_.count(id)) touchCancelled(id, active_[id].touch->getLocation());
    if (!enabled_ || Director::getInstance()->isInTransition()) return false;
    // A snapshot, topmost first. Handlers may add or remove listeners and nodes: a removed
    // listener stays allocated until the dispatch is over, and a listener added now joins the
    // next touch.
    const auto& ordered = orderedListeners();
    // Reversing also applies within a node: the listener attached last is asked first.
    std::vector<EventListenerTouchOneByOne*> candidates(ordered.rbegin(), ordered.rend());
    RefPtr<Touch> touch = Touch::create(id, location);
    ActiveTouch record{touch, {}};
    bool claimed = false;
    ++dispatching_;
    for (EventListenerTouchOneByOne* listener : candidates) {
        Node* node = listener->node_;
        // A null node means an earlier handler in this loop removed the listener.
        if (!node || !listener->enabled_ || !listener->onTouchBegan || !isShown(node)) continue;
        RefPtr<Node> hold(node);
        EventTouch event(EventTouch::EventCode::BEGAN);
        event.setCurrentTarget(node);
        auto handler = listener->onTouchBegan;  // a handler may replace itself
        bool claims = handler(touch, &event);
        claimed = claimed || claims;
        // A listener whose node went away while it handled the touch hears no more of it.
        if (claims && listener->node_) record.claimants.emplace_back(listener);
        // Without swallowing, the walk goes on and several listeners can claim the same touch.
        if ((claims && listener->swallowTouches_) || event.isStopped()) break;
    }
    if (--dispatching_ == 0) {
        auto retired = std::move(retired_);
        retired_.clear();
        for (auto* listener : retired) listener->release();
    }
    // With no claimants nothing is stored, and later calls for this id return early in finish.
    if (!record.claimants.empty()) active_[id] = std::move(record);
    return claimed;
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    finish(id, location, Phase::Moved);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    finish(id, location, Phase::Ended);
}

void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    finish(id, location, Phase::Cancelled);
}

void EventDispatcher::cancelAllTouches() {
    // Starts from the first entry each time, because handlers may end or begin touches and
    // invalidate an iterator; finish erases the entry before calling them.
    while (!active_.empty()) {
        auto it = active_.begin();
        finish(it->first, it->second.touch->getLocation(), Phase::Cancelled);
    }
}

void EventDispatcher::finish(int id, const Vec2& location, Phase phase) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    ActiveTouch record;
    if (phase == Phase::Moved) {
        record = it->second;  // a copy: handlers may end or restart this touch
    } else {
        record = std::move(it->second);
        // Erased before the handlers run, so one that begins a touch with the same id finds no old
        // record to cancel.
        active_.erase(it);
    }
    record.touch->moveTo(location);
    auto code = phase == Phase::Moved   ? EventTouch::EventCode::MOVED
                : phase == Phase::Ended ? EventTouch::EventCode::ENDED
                                        : EventTouch::EventCode::CANCELLED;
    for (auto& listener : record.claimants) {
        Node* node = listener->node_;
        // Visibility is not checked here: a claimant whose node was hidden during the touch still
        // hears its moves and its end.
        if (!node || !listener->enabled_ || !node->isRunning()) continue;
        auto handler = phase == Phase::Moved   ? listener->onTouchMoved
                       : phase == Phase::Ended ? listener->onTouchEnded
                                               : listener->onTouchCancelled;
        if (!handler) continue;
        RefPtr<Node> hold(node);
        EventTouch event(code);
        event.setCurrentTarget(node);
        handler(record.touch, &event);
        if (event.isStopped()) break;
    }
}

}  // namespace engine
