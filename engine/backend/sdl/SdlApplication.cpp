// The SDL application.
#include "engine/backend/sdl/SdlApplication.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace engine::sdl {

SdlApplication::~SdlApplication() {
    if (hasVideo_ && isKeepScreenOn() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_EnableScreenSaver();
}

bool SdlApplication::openURL(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::warn("not opening \"" + url + "\": only http, https and mailto links are opened");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::warn("cannot open " + url + ": " + SDL_GetError());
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
