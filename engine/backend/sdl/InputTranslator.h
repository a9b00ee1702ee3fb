// From SDL events to the director: the left mouse button and the first finger on the screen as
// one single touch (id 0) in design coordinates, window size changes as the new frame size,
// minimising/restoring (or a mobile system's background events) as the lifecycle events, and the
// keyboard: SDL's text and composition events as typed text, Backspace, Enter (and the keypad's),
// Escape and a phone's back button as the back key, Ctrl+V (or Cmd+V) as the clipboard's text
// typed. SDL's text input runs only while the dispatcher has a text input target, so a screen
// keyboard or an input method opens only for an edit box being edited.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace engine::sdl {

class InputTranslator {
public:
    // Starts and stops SDL's text input with the dispatcher's text input target, from now until
    // the translator goes.
    InputTranslator();
    ~InputTranslator();
    InputTranslator(const InputTranslator&) = delete;
    InputTranslator& operator=(const InputTranslator&) = delete;

    // The window's size in pixels (finger positions arrive as fractions of it).
    void setWindowSize(int width, int height);

    // Handles one event; false when the application was asked to quit.
    bool handle(const SDL_Event& event);

    bool isInBackground() const { return background_; }
    bool isTouching() const { return source_ != Source::None; }

private:
    enum class Source { None, Mouse, Finger };

    void begin(Source source, float x, float y);
    void move(float x, float y);
    void end(float x, float y, bool cancelled);
    void enterBackground();
    void enterForeground();
    void keyDown(const SDL_KeyboardEvent& key);

    int width_ = 1, height_ = 1;
    Source source_ = Source::None;
    SDL_FingerID finger_ = 0;
    bool background_ = false;
};

}  // namespace engine::sdl
