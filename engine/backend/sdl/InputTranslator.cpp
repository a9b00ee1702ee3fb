// SDL events into the director.
#include "engine/backend/sdl/InputTranslator.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace engine::sdl {

namespace {
// Turns SDL events into calls on the director and its event dispatcher. Control enters through
// handle(), which sorts events by type and passes presses to begin, move and end; these share
// source_, so one pointer, mouse or finger, owns the touch from press to release. background_
// holds back new touches, keys and text while the application is away, and makes the two lifecycle
// calls alternate. The constructor installs a handler on the dispatcher and the destructor removes
// it, so the director must be usable at both moments.
constexpr int kTouchId = 0;

EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}
// Expects frame coordinates, so finger positions, which SDL gives as fractions, must be multiplied
// by the window size before they come here.
Vec2 toDesign(float x, float y) {
    return Director::getInstance()->convertFrameToDesign({x, y});
}
}  // namespace

InputTranslator::InputTranslator() {
    // The handler captures nothing, so it does not depend on this object's address.
    dispatcher()->setTextInputHandler([](bool taking) {
        if (taking)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
}

InputTranslator::~InputTranslator() {
    dispatcher()->setTextInputHandler(nullptr);
}

void InputTranslator::keyDown(const SDL_KeyboardEvent& key) {
    EventDispatcher* events = dispatcher();
    const SDL_Keycode sym = key.keysym.sym;
    // Switches on the key symbol, not the scancode, so the paste key follows the user's keyboard
    // layout.
    switch (sym) {
        case SDLK_BACKSPACE:
            events->keyPressed(KeyCode::Backspace);  // held down, it repeats
            return;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            // SDL marks the key events of a held key as repeats; skipping them gives one Enter for
            // each physical press.
            if (!key.repeat) events->keyPressed(KeyCode::Enter);
            return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            if (!key.repeat) events->keyPressed(KeyCode::Back);
            return;
        case SDLK_v:
            // Either modifier bit is enough. A plain v does nothing here, since its letter arrives
            // separately as SDL_TEXTINPUT.
            if ((key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) && events->getTextInputTarget() &&
                SDL_HasClipboardText()) {
                char* text = SDL_GetClipboardText();
                if (text) {
                    events->insertText(text);
                    // SDL_GetClipboardText hands over an allocated string, which has to go back
                    // through SDL_free once insertText has returned.
                    SDL_free(text);
                }
            }
            return;
        default:
            return;
    }
}

void InputTranslator::setWindowSize(int width, int height) {
    // Each side keeps its last positive value, so a zero size from a hidden window cannot collapse
    // finger positions onto the origin.
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
}

void InputTranslator::begin(Source source, float x, float y) {
    // Set before the dispatcher is told, so code run by the touch already sees isTouching() as
    // true.
    source_ = source;
    dispatcher()->touchBegan(kTouchId, toDesign(x, y));
}

void InputTranslator::move(float x, float y) {
    dispatcher()->touchMoved(kTouchId, toDesign(x, y));
}

void InputTranslator::end(float x, float y, bool cancelled) {
    // Cleared before the dispatcher is told: a handler that leads back into enterBackground() will
    // not end the same touch twice.
    source_ = Source::None;
    if (cancelled)
        dispatcher()->touchCancelled(kTouchId, toDesign(x, y));
    else
        dispatcher()->touchEnded(kTouchId, toDesign(x, y));
}

void InputTranslator::enterBackground() {
    // Minimising and a system's background event both lead here; the flag lets just the first
    // through.
    if (background_) return;
    background_ = true;
    // The touch is cancelled before the director hears of the background, so no press is left
    // open. No last position is stored, hence the zeros.
    if (source_ != Source::None) end(0, 0, true);
    Director::getInstance()->applicationDidEnterBackground();
}

void InputTranslator::enterForeground() {
    // SDL also sends SHOWN and MAXIMIZED for windows that were never in the background, and those
    // must not resume anything.
    if (!background_) return;
    background_ = false;
    Director::getInstance()->applicationWillEnterForeground();
}

bool InputTranslator::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    setWindowSize(event.window.data1, event.window.data2);
                    // The director gets a new size only when both sides are positive, whereas
                    // setWindowSize judges each side alone.
                    if (event.window.data1 > 0 && event.window.data2 > 0)
                        Director::getInstance()->setFrameSize(
                            Size(static_cast<float>(event.window.data1),
                                 static_cast<float>(event.window.data2)));
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    enterForeground();
                    break;
                default:
                    break;
            }
            break;
        // Mouse events that SDL makes up from fingers are left out: the fingers speak for
        // themselves.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
                source_ == Source::None && !background_)
                begin(Source::Mouse, static_cast<float>(event.button.x),
                      static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Needs no background check, because enterBackground() has already reset source_ to
            // None.
            if (source_ == Source::Mouse && event.motion.which != SDL_TOUCH_MOUSEID)
                move(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release that follows a cancelled touch finds source_ at None and is dropped, so
            // the dispatcher gets no unmatched end.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
                source_ == Source::Mouse)
                end(static_cast<float>(event.button.x), static_cast<float>(event.button.y), false);
            break;
        case SDL_KEYDOWN:
            if (!background_) keyDown(event.key);
            break;
        case SDL_TEXTINPUT:
            if (!background_) dispatcher()->insertText(event.text.text);
            break;
        case SDL_TEXTEDITING:
            if (!background_) dispatcher()->setComposition(event.edit.text);
            break;
        case SDL_FINGERDOWN:
            // While a touch is open, further fingers are ignored; they do not take over when the
            // first lifts, but need a new press.
            if (source_ == Source::None && !background_) {
                // Remembered so that motion and release of other fingers can be told apart. With a
                // width of 800, a finger at x 0.25 begins at 200.
                finger_ = event.tfinger.fingerId;
                begin(Source::Finger, event.tfinger.x * static_cast<float>(width_),
                      event.tfinger.y * static_cast<float>(height_));
            }
            break;
        case SDL_FINGERMOTION:
            if (source_ == Source::Finger && event.tfinger.fingerId == finger_)
                move(event.tfinger.x * static_cast<float>(width_),
                     event.tfinger.y * static_cast<float>(height_));
            break;
        case SDL_FINGERUP:
            if (source_ == Source::Finger && event.tfinger.fingerId == finger_)
                end(event.tfinger.x * static_cast<float>(width_),
                    event.tfinger.y * static_cast<float>(height_), false);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace engine::sdl
