// A picture the renderer can draw: its pixels (kept for cutting scaled pieces from) and the SDL
// texture made from them. Pixels are 32-bit ARGB with straight (not premultiplied) alpha.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace engine::sdl {

// The pixel format of every picture, label and offscreen surface.
inline constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_ARGB8888;

struct Picture {
    SDL_Surface* pixels = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t id = 0;  // unique per picture made, so caches never mistake a new one for an old

    explicit operator bool() const { return texture != nullptr; }
};

// Takes ownership of `pixels` (converted to kPixelFormat when needed) and makes its texture with
// alpha blending. An empty picture when either step fails (the surface is freed).
Picture makePicture(SDL_Renderer* renderer, SDL_Surface* pixels);
void freePicture(Picture& picture);

// A new surface in kPixelFormat, cleared to transparent; null when SDL cannot make it.
SDL_Surface* makeSurface(int width, int height);

}  // namespace engine::sdl
