// Pictures: surfaces in one pixel format and their textures.
#include "engine/backend/sdl/Picture.h"

#include <atomic>
#include <cstring>

namespace engine::sdl {

namespace {
// Makes, draws and frees pictures, each a texture paired with a surface showing the same pixels.
// paintPicture and makePicture build both halves and end in finish(), which fills in the picture
// and takes a fresh id from this counter; being atomic, it never hands one id to two threads.
// PixelHome decides whether the surface owns its memory or is a view of the texture's, and
// freePicture and dropPixels depend on that difference. When a step fails, what was made so far is
// released and an empty picture returned.
std::atomic<uint64_t> nextPictureId{1};
}

SDL_Surface* makeSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kPixelFormat);
    // Clears to transparent, so drawing code can blend onto it straight away. The caller owns the
    // surface.
    if (surface) SDL_FillRect(surface, nullptr, 0);
    return surface;
}

bool isOpaque(SDL_Surface* pixels) {
    // Other formats are reported as not opaque without being read, which costs no more than
    // needless blending.
    if (!pixels || pixels->format->format != kPixelFormat) return false;
    bool opaque = true;
    SDL_LockSurface(pixels);
    for (int y = 0; y < pixels->h && opaque; ++y) {
        const auto* row = static_cast<const Uint32*>(static_cast<const void*>(
            static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch));
        for (int x = 0; x < pixels->w; ++x)
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(pixels);
    return opaque;
}

void copyPicture(SDL_Renderer* renderer, SDL_Texture* texture, bool opaque, const Color4B& color,
                 const SDL_Rect* source, const SDL_Rect& destination, SDL_RendererFlip flip) {
    // Colour, alpha and blend mode stay on the texture between draws, so they are set for each
    // copy; otherwise the last caller's tint would carry over.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    // Blending is skipped only if neither the picture nor the tint lets anything through: an
    // opaque picture drawn at alpha 128 still blends.
    SDL_SetTextureBlendMode(texture,
                            opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (flip == SDL_FLIP_NONE)
        SDL_RenderCopy(renderer, texture, source, &destination);
    else
        SDL_RenderCopyEx(renderer, texture, source, &destination, 0, nullptr, flip);
}

PixelHome pixelHomeOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A null renderer or a failed query falls through to Separate, which does not depend on how
    // the renderer stores textures.
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
        (info.flags & SDL_RENDERER_SOFTWARE) != 0)
        return PixelHome::InTexture;
    return PixelHome::Separate;
}

namespace {
Picture finish(Picture picture, SDL_Texture* texture, SDL_Surface* pixels, bool inTexture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Scanned once here, so drawing can choose its blend mode without looking at pixels again.
    picture.opaque = isOpaque(pixels);
    picture.pixels = pixels;
    picture.pixelsInTexture = inTexture;
    picture.texture = texture;
    picture.width = pixels->w;
    picture.height = pixels->h;
    picture.id = nextPictureId++;
    return picture;
}
}  // namespace

Picture paintPicture(SDL_Renderer* renderer, int width, int height, PixelHome home,
                     const std::function<bool(SDL_Surface*)>& draw) {
    Picture picture;
    if (width <= 0 || height <= 0) return picture;
    if (home == PixelHome::Separate) {
        SDL_Surface* pixels = makeSurface(width, height);
        if (!pixels) return picture;
        if (!draw(pixels)) {
            SDL_FreeSurface(pixels);
            return picture;
        }
        // The texture takes a copy, so later changes to the surface do not show in it.
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
        if (!texture) {
            SDL_FreeSurface(pixels);
            return picture;
        }
        return finish(picture, texture, pixels, false);
    }
    // The software renderer keeps a streaming texture as one block of pixels for as long as the
    // texture lives, and its lock hands out that block itself: the picture's pixels show it.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, kPixelFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    void* memory = nullptr;
    int pitch = 0;
    if (!texture) return picture;
    if (SDL_LockTexture(texture, nullptr, &memory, &pitch) != 0) {
        SDL_DestroyTexture(texture);
        return picture;
    }
    // Wraps the locked memory without owning it: freeing this surface leaves the texture's pixels
    // in place.
    SDL_Surface* pixels =
        SDL_CreateRGBSurfaceWithFormatFrom(memory, width, height, 32, pitch, kPixelFormat);
    bool drawn = false;
    if (pixels) {
        // A freshly locked texture's contents are not defined, so they are cleared before draw
        // sees them.
        SDL_FillRect(pixels, nullptr, 0);
        drawn = draw(pixels);
    }
    // Unlocked whether or not drawing worked, so that the texture is never destroyed or copied
    // while locked.
    SDL_UnlockTexture(texture);
    if (!drawn) {
        if (pixels) SDL_FreeSurface(pixels);
        SDL_DestroyTexture(texture);
        return picture;
    }
    return finish(picture, texture, pixels, true);
}

// Takes ownership of the surface whatever the outcome: it is kept in the picture or freed, and the
// caller must not use it afterwards.
Picture makePicture(SDL_Renderer* renderer, SDL_Surface* pixels, PixelHome home) {
    Picture picture;
    if (!pixels) return picture;
    if (pixels->format->format != kPixelFormat) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, kPixelFormat, 0);
        SDL_FreeSurface(pixels);
        if (!converted) return picture;
        pixels = converted;
    }
    if (home == PixelHome::Separate) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
        if (!texture) {
            SDL_FreeSurface(pixels);
            return picture;
        }
        return finish(picture, texture, pixels, false);
    }
    picture = paintPicture(renderer, pixels->w, pixels->h, home, [pixels](SDL_Surface* into) {
        SDL_LockSurface(pixels);
        const auto* from = static_cast<const Uint8*>(pixels->pixels);
        auto* to = static_cast<Uint8*>(into->pixels);
        const std::size_t row = static_cast<std::size_t>(pixels->w) * 4;
        // Copied row by row because the two surfaces may have different pitches; both are in
        // kPixelFormat, so the bytes need no conversion.
        for (int y = 0; y < pixels->h; ++y)
            std::memcpy(to + y * into->pitch, from + y * pixels->pitch, row);
        SDL_UnlockSurface(pixels);
        return true;
    });
    SDL_FreeSurface(pixels);
    return picture;
}

void freePicture(Picture& picture) {
    // Pixels in the texture are a view of its memory: the view goes first, the memory with it.
    if (picture.pixels) SDL_FreeSurface(picture.pixels);
    if (picture.texture) SDL_DestroyTexture(picture.texture);
    // Resetting clears the pointers, so freeing the same picture again finds nothing to release.
    picture = Picture{};
}

void dropPixels(Picture& picture) {
    // A view of the texture's memory stays, as dropping it would save no pixels. For a separate
    // copy the texture remains and the picture can still be drawn.
    if (!picture.pixels || picture.pixelsInTexture) return;
    SDL_FreeSurface(picture.pixels);
    picture.pixels = nullptr;
}

}  // namespace engine::sdl
