// The texture store.
#include "engine/backend/sdl/TextureStore.h"

#include <SDL_image.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/draw/Resources.h"
#include "engine/draw/TextureCache.h"

namespace engine::sdl {

namespace {
// Frames a picture loaded without an engine texture stays after its last draw.
constexpr uint64_t kUnownedKeepFrames = 600;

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

TextureStore::TextureStore(SDL_Renderer* renderer) : renderer_(renderer) {}

TextureStore::~TextureStore() {
    clear();
}

TextureStore::Entry TextureStore::load(const std::string& name, Texture2D* source) {
    Entry entry;
    entry.source = source;
    std::string path =
        source && !source->getPath().empty() ? source->getPath() : resources::fullPath(name);
    if (path.empty()) {
        entry.failed = true;  // the file service has named the missing file
        return entry;
    }
    SDL_Surface* pixels = IMG_Load(path.c_str());
    if (!pixels) {
        log::warnOnce("sdl-image:" + name, "cannot load image " + name + ": " + IMG_GetError());
        entry.failed = true;
        return entry;
    }
    bool premultiplied =
        source ? source->hasPremultipliedAlpha() : Texture2D::namesPremultipliedPicture(name);
    if (premultiplied) pixels = withStraightAlpha(pixels);
    if (!pixels) {
        log::warnOnce("sdl-texture:" + name,
                      "cannot convert the pixels of " + name + ": " + SDL_GetError());
        entry.failed = true;
        return entry;
    }
    entry.picture = makePicture(renderer_, pixels);
    if (!entry.picture) {
        log::warnOnce("sdl-texture:" + name,
                      "cannot make a texture of " + name + ": " + SDL_GetError());
        entry.failed = true;
    }
    return entry;
}

const Picture* TextureStore::find(const std::string& name, uint64_t frame) {
    if (name.empty()) return nullptr;
    Texture2D* source = TextureCache::getInstance()->getTextureForKey(name);
    auto found = entries_.find(name);
    if (found != entries_.end() && found->second.source.get() != source) {
        // The engine dropped or replaced the texture: load what the name means now.
        freePicture(found->second.picture);
        entries_.erase(found);
        found = entries_.end();
    }
    if (found == entries_.end()) found = entries_.emplace(name, load(name, source)).first;
    Entry& entry = found->second;
    entry.lastUsed = frame;
    return entry.failed ? nullptr : &entry.picture;
}

void TextureStore::sweep(uint64_t frame, const std::function<void(uint64_t)>& dropped) {
    TextureCache* cache = TextureCache::getInstance();
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        bool gone = entry.source ? cache->getTextureForKey(it->first) != entry.source.get()
                                 : frame > entry.lastUsed + kUnownedKeepFrames;
        if (!gone) {
            ++it;
            continue;
        }
        if (entry.picture && dropped) dropped(entry.picture.id);
        freePicture(entry.picture);
        it = entries_.erase(it);
    }
}

void TextureStore::clear() {
    for (auto& [name, entry] : entries_) freePicture(entry.picture);
    entries_.clear();
}

}  // namespace engine::sdl
