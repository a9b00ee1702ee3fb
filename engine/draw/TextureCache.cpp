// The texture cache.
#include "engine/draw/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/draw/ImageInfo.h"
#include "engine/draw/Resources.h"

namespace engine {

// Loads textures on demand and keeps them by the exact name asked for. addImage looks in the map
// first, then resolves the path, reads the bytes and takes the size from the image header. The
// map's reference keeps a texture alive until it is removed, and the pointers handed out carry
// none of their own.
TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

Texture2D* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto found = textures_.find(name); found != textures_.end()) return found->second.get();
    std::string path = resources::fullPath(name);
    if (path.empty()) return nullptr;  // the file service has named the missing file
    std::string bytes;
    std::string error;
    std::optional<ImageInfo> info;
    if (!resources::read(path, bytes)) {
        error = "unreadable";
    } else {
        info = readImageInfo(bytes, &error);
    }
    // Covers both failures, as info stays empty when the read fails too. Nothing is cached here,
    // so a later call tries the file again.
    if (!info) {
        log::warnOnce("bad-image:" + name, "cannot load image " + name + ": " + error);
        return nullptr;
    }
    Texture2D* texture = Texture2D::create(name, path, info->width, info->height);
    if (!texture) return nullptr;
    textures_[name] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
    auto found = textures_.find(name);
    return found == textures_.end() ? nullptr : found->second.get();
}

void TextureCache::removeTextureForKey(const std::string& name) {
    textures_.erase(name);
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

std::vector<std::string> TextureCache::getTextureNames() const {
    std::vector<std::string> names;
    for (const auto& entry : textures_) names.push_back(entry.first);
    return names;
}

}  // namespace engine
