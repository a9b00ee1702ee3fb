// The keys a player presses that are not text: the back key (a phone's back button, a desktop's
// Escape), Enter and Backspace. A keyboard listener attached to a node hears a key while its node
// is running and shown, topmost first in drawing order; returning true takes the key, and no
// listener below hears it. Typed text goes to the text input target instead (TextInputTarget).
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;

enum class KeyCode { Back, Enter, Backspace };

class EventListenerKeyboard : public Ref {
public:
    static EventListenerKeyboard* create();
    bool init() { return true; }

    // True when the key was taken.
    std::function<bool(KeyCode)> onKeyPressed;

    Node* getAssociatedNode() const { return node_; }

private:
    friend class EventDispatcher;
    Node* node_ = nullptr;
};

// What takes typed text: one at a time (an edit box while it is being edited). The dispatcher
// does not own it; a target tells the dispatcher when it stops taking text.
class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    // Committed text, UTF-8.
    virtual void insertText(const std::string& text) = 0;
    // Text being composed by an input method, not yet committed (empty when it ends).
    virtual void setComposition(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // Enter: the typing is done.
    virtual void sendReturn() = 0;
    // The back key or another target: editing ends without Enter.
    virtual void closeKeyboard() = 0;
};

}  // namespace engine
