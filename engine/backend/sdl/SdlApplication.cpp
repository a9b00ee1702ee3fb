// The SDL application.
#include "engine/backend/sdl/SdlApplication.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace engine::sdl {

// Opens web and mail links through the system and holds off the screen saver while the application
// wants the screen kept on. Both the destructor and setKeepScreenOn touch the saver only with
// video in use and SDL's video subsystem still running, so the object may outlive SDL's shutdown.
// On the way out the saver is given back only if it was being held.
SdlApplication::~SdlApplication() {
    if (hasVideo_ && isKeepScreenOn() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_EnableScreenSaver();
}

namespace {
// The URL as a log line may show it: anything unprintable becomes '?'.
std::string printable(const std::string& text) {
    std::string out = text.substr(0, 200);
    for (char& c : out)
        if (c < 0x20 || c > 0x7e) c = '?';
    return out;
}
}  // namespace

bool SdlApplication::openURL(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::warn("not opening \"" + printable(url) +
                  "\": only http, https and mailto links are opened");
        return false;
    }
#if defined(__linux__) && !defined(__ANDROID__)
    return desktop_.openURL(url);
#endif
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::warn("cannot open " + printable(url) + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void SdlApplication::setKeepScreenOn(bool keepOn) {
    Application::setKeepScreenOn(keepOn);
    if (!hasVideo_ || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (keepOn)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace engine::sdl
