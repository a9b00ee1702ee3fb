// The application on the SDL backend: URLs open through the desktop application's opener on
// Linux (which can tell when no browser took the URL; SDL_OpenURL there cannot) and through
// SDL_OpenURL elsewhere, after the same check (http, https or mailto only); keeping the screen on
// holds off the screen saver while a window is open.
#pragma once

#include "engine/service/Application.h"

namespace engine::sdl {

class SdlApplication : public Application {
public:
    // `hasVideo`: SDL's video subsystem runs (a window is open), so the screen saver can be held.
    explicit SdlApplication(bool hasVideo) : hasVideo_(hasVideo) {}
    ~SdlApplication() override;

    bool openURL(const std::string& url) override;
    void setKeepScreenOn(bool keepOn) override;

private:
    bool hasVideo_;
    DesktopApplication desktop_;
};

}  // namespace engine::sdl
