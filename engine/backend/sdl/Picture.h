// A picture the renderer can draw: the SDL texture made from its pixels and, where the owner
// keeps them, the pixels (for cutting scaled pieces from). On the software renderer a texture is
// pixels in memory, and the picture's pixels are the texture's own: held once, never read
// again. On other renderers a picture read from a file lets its pixels go once its texture is
// made (the file gives them again when a piece needs them), so a picture is not held twice. Pixels
// are 32-bit ARGB with straight (not premultiplied) alpha. A picture with no transparent pixel is
// marked opaque: drawn at full opacity it is copied without blending, which the software renderer
// does faster than blending.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "engine/base/Color.h"

namespace engine::sdl {

// The pixel format of every picture, label and offscreen surface.
inline constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_ARGB8888;

// Where pictures keep the pixels their pieces are cut from: in the texture itself (the
// software renderer's textures are surfaces in memory) or beside it.
enum class PixelHome { InTexture, Separate };
// InTexture for the software renderer, Separate for any other.
PixelHome pixelHomeOf(SDL_Renderer* renderer);

struct Picture {
    SDL_Surface* pixels = nullptr;  // null once let go: see TextureStore::pixels
    SDL_Texture* texture = nullptr;
    bool pixelsInTexture = false;  // `pixels` shows the texture's own memory: it costs nothing
    int width = 0;
    int height = 0;
    uint64_t id = 0;      // unique per picture made, so caches never mistake a new one for an old
    bool opaque = false;  // every pixel's alpha is 255

    explicit operator bool() const { return texture != nullptr; }
};

// Takes ownership of `pixels` (converted to kPixelFormat when needed) and makes its texture with
// alpha blending; kept InTexture, the surface is freed once copied into the texture. An empty
// picture when either step fails (the surface is freed).
Picture makePicture(SDL_Renderer* renderer, SDL_Surface* pixels,
                    PixelHome home = PixelHome::Separate);
// A texture of width × height in kPixelFormat whose pixels `draw` writes (a kPixelFormat surface,
// cleared to transparent), with alpha blending; kept InTexture, the picture's pixels are the
// texture's. An empty picture when SDL cannot make it or `draw` returns false.
Picture paintPicture(SDL_Renderer* renderer, int width, int height, PixelHome home,
                     const std::function<bool(SDL_Surface*)>& draw);
void freePicture(Picture& picture);
// Frees the picture's pixels and keeps its texture (pixels in the texture stay: they cost
// nothing).
void dropPixels(Picture& picture);

// A new surface in kPixelFormat, cleared to transparent; null when SDL cannot make it.
SDL_Surface* makeSurface(int width, int height);
// Whether every pixel of a kPixelFormat surface has alpha 255 (false for any other format).
bool isOpaque(SDL_Surface* pixels);
// Draws the whole of `texture`, or its `source` part, onto `destination` tinted and faded by
// `color`: copied without blending when the pixels are opaque and the colour fades nothing.
void copyPicture(SDL_Renderer* renderer, SDL_Texture* texture, bool opaque, const Color4B& color,
                 const SDL_Rect* source, const SDL_Rect& destination,
                 SDL_RendererFlip flip = SDL_FLIP_NONE);

}  // namespace engine::sdl
