// The input dispatcher, owned by the director and fed by the backend: touches in design
// coordinates, keys and typed text. Listeners hear a new touch or a key topmost first (the
// reverse of drawing order), and only while their node is running and visible along its
// ancestors. Typed text goes to the one text input target, which also takes Enter, Backspace
// and the back key while it is there.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include <functional>
#include <string>
#include "engine/base/Geometry.h"

#include "engine/base/Ref.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"

namespace engine {

class Node;

class EventDispatcher : public Ref {
public:
    static EventDispatcher* create();
    bool init() { return true; }

    // Attaches `listener` to `node`: it takes part in the node's place in the drawing order and
    // goes away when the node dies. A listener belongs to one node.
    void addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node);
    void removeEventListener(EventListenerTouchOneByOne* listener);
    // A keyboard listener belongs to one node too, and goes away with it.
    void addEventListenerWithSceneGraphPriority(EventListenerKeyboard* listener, Node* node);
    void removeEventListener(EventListenerKeyboard* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    std::size_t getListenerCount() const { return listenerCount_; }

    // Ignoring touches (the director does it while a transition runs).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // What backends call. touchBegan returns whether some listener claimed the touch; a touch id
    // that begins again first cancels its earlier touch.
    bool touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    // Cancels every touch in progress (a scene change, going to the background).
    void cancelAllTouches();
    bool isTouchActive(int id) const { return active_.count(id) != 0; }

    // ---- Keys and text ----
    // A key pressed: the text input target's while there is one (Enter returns, Backspace
    // deletes, the back key ends the editing), otherwise the keyboard listeners', topmost first.
    // True when something took it.
    bool keyPressed(KeyCode key);
    // Typed (committed) text and the composition in progress go to the target, if any.
    void insertText(const std::string& text);
    void setComposition(const std::string& text);
    // The target taking text from now on; a different one before it is closed first. The
    // text-input handler hears whether text is taken (a backend opens or closes its keyboard).
    void setTextInputTarget(TextInputTarget* target);
    // Called by a target that stops taking text; nothing when it is not the target.
    void clearTextInputTarget(TextInputTarget* target);
    TextInputTarget* getTextInputTarget() const { return textTarget_; }
    void setTextInputHandler(std::function<void(bool taking)> handler);

private:
    enum class Phase { Moved, Ended, Cancelled };
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListenerTouchOneByOne>> claimants;
    };

    void finish(int id, const Vec2& location, Phase phase);
    const std::vector<EventListenerTouchOneByOne*>& orderedListeners();
    void collect(Node* node);
    static bool isShown(const Node* node);

    // Drops the dispatcher's reference, or parks the listener until the dispatch in progress
    // is over (the dispatch walks a plain snapshot of listener pointers).
    void releaseListener(EventListenerTouchOneByOne* listener);

    std::unordered_map<const Node*, std::vector<EventListenerTouchOneByOne*>> byNode_;  // retained
    std::unordered_map<const Node*, std::vector<RefPtr<EventListenerKeyboard>>> keysByNode_;
    void collectKeyNodes(Node* node, std::vector<Node*>& nodes);
    TextInputTarget* textTarget_ = nullptr;
    std::function<void(bool)> textInputHandler_;
    int dispatching_ = 0;
    std::vector<EventListenerTouchOneByOne*> retired_;  // removed during a dispatch, still retained
    std::size_t listenerCount_ = 0;
    std::map<int, ActiveTouch> active_;
    bool enabled_ = true;

    // Listeners in drawing order, rebuilt when a tree or the listener set changes.
    std::vector<EventListenerTouchOneByOne*> ordered_;
    const Node* orderedRoot_ = nullptr;
    uint64_t orderedTreeGeneration_ = 0;
    uint64_t listenerGeneration_ = 1;
    uint64_t orderedListenerGeneration_ = 0;
};

}  // namespace engine
