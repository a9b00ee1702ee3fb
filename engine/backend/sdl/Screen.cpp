// Window and offscreen screens.
#include "engine/backend/sdl/Screen.h"

#include <SDL_image.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/backend/sdl/Picture.h"
#include "engine/base/Log.h"

namespace engine::sdl {

namespace {
// Sets up an SDL renderer over a window or over a surface in memory, and reads back what it drew.
// Both factories fill a Screen step by step and return null at the first failure they cannot work
// around, leaving the destructor to undo the steps already taken. A window gets an accelerated
// renderer first and falls back to the software one. Afterwards, whether the window or the surface
// is set decides how presenting and capturing work, and saving a PNG builds on capturing.
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// The OpenGL renderer string of an OpenGL renderer's context (current once it is made); "" for
// any other renderer.
std::string glRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    std::string name = info.name;
    // A prefix match, so that SDL's "opengles" and "opengles2" drivers count as well as "opengl".
    if (name.rfind("opengl", 0) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time through SDL, so this code needs no link to an OpenGL library.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}
}  // namespace

bool namesSoftwareRasterizer(const char* glRenderer) {
    if (!glRenderer) return false;
    std::string name = glRenderer;
    // The cast matters because tolower is undefined for a negative char, which bytes above 127 can
    // be.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* software : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

std::unique_ptr<Screen> Screen::openWindow(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::warn(std::string("cannot start SDL video: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Screen> screen(new Screen);
    // Set before the steps that can fail, so an early return still shuts down the subsystems
    // started above.
    screen->videoStarted_ = true;
    screen->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    if (!screen->window_) {
        log::warn(std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    screen->renderer_ = SDL_CreateRenderer(screen->window_, -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // If no accelerated renderer could be made, this check is skipped and the null renderer leads
    // to the software fallback below.
    if (screen->renderer_ && !(chosen && *chosen)) {
        std::string gl = glRendererOf(screen->renderer_);
        if (namesSoftwareRasterizer(gl.c_str())) {
            log::info("OpenGL draws on the processor here (" + gl +
                      "): the window is drawn by the software renderer");
            // SDL ties one renderer to a window, so this one must go before the software renderer
            // can be made for the same window.
            SDL_DestroyRenderer(screen->renderer_);
            screen->renderer_ = nullptr;
        }
    }
    if (!screen->renderer_) {
        // Straight into the window: not through an OpenGL texture, which would cost the same
        // processor time again on a machine without a graphics card.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        screen->renderer_ = SDL_CreateRenderer(screen->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!screen->renderer_) {
        log::warn(std::string("cannot draw into the window: ") + SDL_GetError());
        return nullptr;
    }
    return screen;
}

std::unique_ptr<Screen> Screen::offscreen(int width, int height) {
    std::unique_ptr<Screen> screen(new Screen);
    screen->surface_ = makeSurface(width, height);
    if (screen->surface_) screen->renderer_ = SDL_CreateSoftwareRenderer(screen->surface_);
    // One check covers both failures, since without a surface the renderer was never made.
    if (!screen->renderer_) {
        log::warn(std::string("cannot make an offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    return screen;
}

Screen::~Screen() {
    // The renderer goes first because it draws into the surface or the window, and the video
    // subsystem stops last because the window depends on it.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Screen::width() const {
    // The size is asked for at each call because the window can be resized; it stays 0 if SDL
    // cannot tell.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Screen::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void Screen::present() {
    if (window_) SDL_RenderPresent(renderer_);
}

SDL_Surface* Screen::capture() const {
    // Converting makes a new surface even when the format is already right, so the caller can free
    // the result without touching the one being drawn into.
    if (surface_) return SDL_ConvertSurfaceFormat(surface_, kPixelFormat, 0);
    SDL_Surface* pixels = makeSurface(width(), height());
    if (pixels && SDL_RenderReadPixels(renderer_, nullptr, kPixelFormat, pixels->pixels,
                                       pixels->pitch) != 0) {
        // On a failed read the surface is freed, so the caller gets null rather than an empty
        // picture.
        SDL_FreeSurface(pixels);
        pixels = nullptr;
    }
    return pixels;
}

bool Screen::savePng(const std::string& file) const {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    // A bare file name has no folder to make. An error here is not reported at once: it shows when
    // the PNG cannot be written.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    SDL_Surface* pixels = capture();
    if (!pixels) {
        log::warn("cannot read the frame for " + file + ": " + SDL_GetError());
        return false;
    }
    // The frame is opaque; a PNG without alpha is what viewers expect of a screenshot.
    SDL_Surface* opaque = SDL_ConvertSurfaceFormat(pixels, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(pixels);
    // A failed conversion skips the write and ends in the same warning, as IMG_GetError reports
    // SDL's own last error.
    bool ok = opaque && IMG_SavePNG(opaque, file.c_str()) == 0;
    if (opaque) SDL_FreeSurface(opaque);
    if (!ok) log::warn("cannot write screenshot " + file + ": " + IMG_GetError());
    return ok;
}

}  // namespace engine::sdl
