// Pictures: surfaces in one pixel format and their textures.
#include "engine/backend/sdl/Picture.h"

#include <atomic>

namespace engine::sdl {

namespace {
std::atomic<uint64_t> nextPictureId{1};
}

SDL_Surface* makeSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kPixelFormat);
    if (surface) SDL_FillRect(surface, nullptr, 0);
    return surface;
}

bool isOpaque(SDL_Surface* pixels) {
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
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_SetTextureBlendMode(texture,
                            opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (flip == SDL_FLIP_NONE)
        SDL_RenderCopy(renderer, texture, source, &destination);
    else
        SDL_RenderCopyEx(renderer, texture, source, &destination, 0, nullptr, flip);
}

Picture makePicture(SDL_Renderer* renderer, SDL_Surface* pixels) {
    Picture picture;
    if (!pixels) return picture;
    if (pixels->format->format != kPixelFormat) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, kPixelFormat, 0);
        SDL_FreeSurface(pixels);
        if (!converted) return picture;
        pixels = converted;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
    if (!texture) {
        SDL_FreeSurface(pixels);
        return picture;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    picture.opaque = isOpaque(pixels);
    picture.pixels = pixels;
    picture.texture = texture;
    picture.width = pixels->w;
    picture.height = pixels->h;
    picture.id = nextPictureId++;
    return picture;
}

void freePicture(Picture& picture) {
    if (picture.texture) SDL_DestroyTexture(picture.texture);
    if (picture.pixels) SDL_FreeSurface(picture.pixels);
    picture = Picture{};
}

void dropPixels(Picture& picture) {
    if (picture.pixels) SDL_FreeSurface(picture.pixels);
    picture.pixels = nullptr;
}

}  // namespace engine::sdl
