// Where frames go: a resizable window with its renderer, or an offscreen surface drawn by the
// software renderer (no video subsystem needed). Either can write what was drawn as a PNG.
// A window draws with the graphics card, its frames paced to the display's refresh where the
// driver can; when the only OpenGL there is rasterizes on the processor (Mesa's llvmpipe on a
// machine without a graphics card, a virtual display), it draws with SDL's software renderer
// straight into the window instead: the game's drawing is made for that renderer, and OpenGL on
// the processor costs several times as much for the same frame. SDL_RENDER_DRIVER, when set,
// chooses instead.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace engine::sdl {

// Whether an OpenGL renderer string (glGetString(GL_RENDERER)) names a rasterizer that runs on
// the processor.
bool namesSoftwareRasterizer(const char* glRenderer);

class Screen {
public:
    // A window titled `title`; null (with a warning saying why) when none can be opened.
    static std::unique_ptr<Screen> openWindow(const std::string& title, int width, int height);
    static std::unique_ptr<Screen> offscreen(int width, int height);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool isOffscreen() const { return window_ == nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    int width() const;
    int height() const;

    // Shows the frame drawn (a window); nothing offscreen. Capture before presenting.
    void present();
    // A copy of the pixels drawn so far (ARGB); null on failure. The caller frees it.
    SDL_Surface* capture() const;
    // Writes the pixels drawn so far as a PNG, making its folder when missing; false (with a
    // warning) when it cannot be written.
    bool savePng(const std::string& file) const;

private:
    Screen() = default;

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen only
    SDL_Renderer* renderer_ = nullptr;
    bool videoStarted_ = false;
};

}  // namespace engine::sdl
