// The texture store.
#include "engine/backend/sdl/TextureStore.h"

#include <SDL_image.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/draw/Resources.h"
#include "engine/draw/TextureCache.h"

namespace engine::sdl {

namespace {
// Frames a picture stays after its last draw, whether or not the engine still holds its texture
// (the engine keeps the textures of sheets a scene left behind: their pictures would stay for
// the whole run). Drawn again later, it is read from its file again.
constexpr uint64_t kKeepFrames = 300;
// Frames a picture's pixels, read again for cutting pieces, stay after a piece last needed them
// (the pieces of a scene are cut within its first frames).
constexpr uint64_t kPixelsKeepFrames = 30;
// A picture not drawn in the last this many frames is idle. Idle pictures (the scene just left,
// a closed popup) stay up to this many bytes in all, the longest idle going first: the next
// scene's pictures do not come on top of all the last one's.
constexpr uint64_t kIdleAfterFrames = 2;
constexpr std::size_t kIdleBudgetBytes = 4u * 1024 * 1024;

// Pictures hold straight alpha (their pieces are cut, tinted and faded that way): the colours
// of a premultiplied file are divided by their alpha once, as it loads. Takes `pixels`; null
// when the conversion fails.
SDL_Surface* withStraightAlpha(SDL_Surface* pixels) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(pixels, kPixelFormat, 0);
    SDL_FreeSurface(pixels);
    if (!argb) return nullptr;
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        auto* row = static_cast<Uint32*>(
            static_cast<void*>(static_cast<Uint8*>(argb->pixels) + y * argb->pitch));
        for (int x = 0; x < argb->w; ++x) {
            Uint32 v = row[x];
            Uint32 a = v >> 24;
            if (a == 0 || a == 255) continue;
            auto straight = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
            row[x] = (a << 24) | (straight((v >> 16) & 0xff) << 16) |
                     (straight((v >> 8) & 0xff) << 8) | straight(v & 0xff);
        }
    }
    SDL_UnlockSurface(argb);
    return argb;
}
}  // namespace

std::size_t TextureStore::bytesOf(const Picture& picture) {
    return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
}

TextureStore::TextureStore(SDL_Renderer* renderer, PixelHome home)
    : renderer_(renderer), home_(home) {}

TextureStore::~TextureStore() {
    clear();
}

SDL_Surface* TextureStore::read(const std::string& name, const std::string& path,
                                bool premultiplied) {
    SDL_Surface* pixels = IMG_Load(path.c_str());
    if (!pixels) {
        log::warnOnce("sdl-image:" + name, "cannot load image " + name + ": " + IMG_GetError());
        return nullptr;
    }
    if (premultiplied) {
        pixels = withStraightAlpha(pixels);
    } else if (pixels->format->format != kPixelFormat) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(pixels, kPixelFormat, 0);
        SDL_FreeSurface(pixels);
        pixels = converted;
    }
    if (!pixels)
        log::warnOnce("sdl-texture:" + name,
                      "cannot convert the pixels of " + name + ": " + SDL_GetError());
    return pixels;
}

TextureStore::Entry TextureStore::load(const std::string& name, Texture2D* source) {
    Entry entry;
    entry.source = source;
    entry.path =
        source && !source->getPath().empty() ? source->getPath() : resources::fullPath(name);
    if (entry.path.empty()) {
        entry.failed = true;  // the file service has named the missing file
        return entry;
    }
    entry.premultiplied =
        source ? source->hasPremultipliedAlpha() : Texture2D::namesPremultipliedPicture(name);
    SDL_Surface* pixels = read(name, entry.path, entry.premultiplied);
    if (!pixels) {
        entry.failed = true;
        return entry;
    }
    entry.picture = makePicture(renderer_, pixels, home_);
    if (!entry.picture) {
        log::warnOnce("sdl-texture:" + name,
                      "cannot make a texture of " + name + ": " + SDL_GetError());
        entry.failed = true;
    }
    // Most pictures are drawn as they are stored and never need their pixels again (pixels in
    // the texture stay: they are the texture).
    dropPixels(entry.picture);
    return entry;
}

const Picture* TextureStore::find(const std::string& name, uint64_t frame) {
    if (name.empty()) return nullptr;
    Texture2D* source = TextureCache::getInstance()->getTextureForKey(name);
    auto found = entries_.find(name);
    // Comparing pointers also catches a texture that appears later: an entry loaded with no engine
    // texture has a null source, which no longer matches, so even a failed name gets another try.
    if (found != entries_.end() && found->second.source.get() != source) {
        // The engine dropped or replaced the texture: load what the name means now.
        freePicture(found->second.picture);
        entries_.erase(found);
        found = entries_.end();
    }
    if (found == entries_.end()) found = entries_.emplace(name, load(name, source)).first;
    Entry& entry = found->second;
    entry.lastUsed = frame;
    // The pointer leads into the map's entry. Adding other names leaves it valid, but a reload of
    // this name, sweep() or clear() ends it, so callers should not keep it.
    return entry.failed ? nullptr : &entry.picture;
}

SDL_Surface* TextureStore::pixels(const std::string& name, uint64_t frame) {
    auto found = entries_.find(name);
    if (found == entries_.end() || found->second.failed) return nullptr;
    Entry& entry = found->second;
    Picture& picture = entry.picture;
    if (!picture.pixels) {
        SDL_Surface* pixels = read(name, entry.path, entry.premultiplied);
        // The file may have changed since: only pixels of the texture's size can be cut from.
        if (pixels && (pixels->w != picture.width || pixels->h != picture.height)) {
            log::warnOnce("sdl-reread:" + name,
                          "image " + name + " changed size since it was loaded");
            SDL_FreeSurface(pixels);
            pixels = nullptr;
        }
        picture.pixels = pixels;
    }
    entry.pixelsUsed = frame;
    return picture.pixels;
}

std::size_t TextureStore::pixelsHeld() const {
    std::size_t held = 0;
    for (const auto& [name, entry] : entries_)
        if (entry.picture.pixels && !entry.picture.pixelsInTexture) ++held;
    return held;
}

void TextureStore::sweep(uint64_t frame, const std::function<void(uint64_t)>& dropped) {
    TextureCache* cache = TextureCache::getInstance();
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        if (entry.picture.pixels && frame > entry.pixelsUsed + kPixelsKeepFrames)
            dropPixels(entry.picture);
        bool gone = frame > entry.lastUsed + kKeepFrames ||
                    (entry.source && cache->getTextureForKey(it->first) != entry.source.get());
        if (!gone) {
            ++it;
            continue;
        }
        if (entry.picture && dropped) dropped(entry.picture.id);
        freePicture(entry.picture);
        it = entries_.erase(it);
    }
    std::vector<std::pair<uint64_t, std::unordered_map<std::string, Entry>::iterator>> idle;
    std::size_t idleBytes = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!it->second.picture || it->second.lastUsed + kIdleAfterFrames >= frame) continue;
        idle.emplace_back(it->second.lastUsed, it);
        idleBytes += bytesOf(it->second.picture);
    }
    if (idleBytes <= kIdleBudgetBytes) return;
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [lastUsed, it] : idle) {
        if (idleBytes <= kIdleBudgetBytes) break;
        idleBytes -= bytesOf(it->second.picture);
        if (dropped) dropped(it->second.picture.id);
        freePicture(it->second.picture);
        entries_.erase(it);
    }
}

void TextureStore::clear() {
    for (auto& [name, entry] : entries_) freePicture(entry.picture);
    entries_.clear();
}

}  // namespace engine::sdl
