// The renderer's pictures for the engine's texture names: each image file is loaded once (with
// SDL_image), keyed by the name, when it is first drawn on screen, and kept as its texture only.
// On the software renderer the pixels a scaled piece is cut from are the texture's own; on others
// they are read from the file again when a piece needs them, and let go when no piece has needed
// them for a while. A picture goes when the engine's texture cache drops (or replaces) the
// texture it was loaded for, when it has not been drawn for a while, or when the pictures not
// drawn in the last frames hold more than their budget (the longest idle first); a picture drawn
// again after that is loaded afresh.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/backend/sdl/Picture.h"
#include "engine/base/Ref.h"
#include "engine/draw/Texture2D.h"

namespace engine::sdl {

class TextureStore {
public:
    // Pictures keep their pixels `home`.
    TextureStore(SDL_Renderer* renderer, PixelHome home);
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // The picture of a texture name; null when it cannot be loaded (one warning per name).
    const Picture* find(const std::string& name, uint64_t frame);
    // The pixels of a name `find` has loaded (straight alpha, kPixelFormat), read from its file
    // again when they have been let go; null when the name has no picture or the file cannot be
    // read now. Valid until the next sweep or find.
    SDL_Surface* pixels(const std::string& name, uint64_t frame);
    // Drops pictures whose engine texture is gone and those that have not been drawn for a
    // while, the longest idle while the idle ones are over their budget, and the pixels no piece
    // has needed for a while. `dropped` hears the id of each picture freed.
    void sweep(uint64_t frame, const std::function<void(uint64_t)>& dropped);
    void clear();
    std::size_t size() const { return entries_.size(); }
    // Whether the picture of `name` is held now.
    bool holds(const std::string& name) const { return entries_.count(name) != 0; }
    // How many pictures hold pixels beside their texture now.
    std::size_t pixelsHeld() const;

private:
    struct Entry {
        Picture picture;
        RefPtr<Texture2D> source;  // the engine texture it was loaded for, if any
        uint64_t lastUsed = 0;
        std::string path;            // the file it was read from
        bool premultiplied = false;  // the file's colours are premultiplied by their alpha
        uint64_t pixelsUsed = 0;     // the last frame a piece needed the pixels
        bool failed = false;         // a name that could not be loaded is not tried every frame
    };
    Entry load(const std::string& name, Texture2D* source);
    static std::size_t bytesOf(const Picture& picture);
    // The file's pixels with straight alpha; null (with one warning per name) on failure.
    static SDL_Surface* read(const std::string& name, const std::string& path, bool premultiplied);

    SDL_Renderer* renderer_;
    PixelHome home_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine::sdl
