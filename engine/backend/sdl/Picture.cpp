// Pictures: surfaces in one pixel format and their textures.
#include "engine/backend/sdl/Picture.h"

#include <atomic>

namespace engine::sdl {

namespace {
// Makes cleared surfaces in the shared pixel format and turns surfaces into pictures that hold
// both pixels and texture. Ids count up from 1, which leaves 0 for the empty picture. Copies of a
// Picture share its handles, so only one of them may be freed.
std::atomic<uint64_t> nextPictureId{1};
}

SDL_Surface* makeSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kPixelFormat);
    if (surface) SDL_FillRect(surface, nullptr, 0);
    return surface;
}

Picture makePicture(SDL_Renderer* renderer, SDL_Surface* pixels) {
    Picture picture;
    if (!pixels) return picture;
    if (pixels->format->format != kPixelFormat) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, kPixelFormat, 0);
        // The original is freed whether or not the conversion worked, because the caller has
        // already given it up.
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
    // Clearing the handles makes a second call on the same picture do nothing.
    picture = Picture{};
}

}  // namespace engine::sdl
