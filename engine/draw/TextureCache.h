// Textures by the name they were added under: loading a name twice gives the same texture, and a
// missing or unreadable file gives null with one warning per name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Texture2D.h"

namespace engine {

class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of a resource name (loaded on first use; only its size is read headless).
    Texture2D* addImage(const std::string& name);
    // The texture when it is loaded, without loading it.
    Texture2D* getTextureForKey(const std::string& name) const;
    void removeTextureForKey(const std::string& name);
    void removeAllTextures();
    std::vector<std::string> getTextureNames() const;

private:
    std::map<std::string, RefPtr<Texture2D>> textures_;
};

}  // namespace engine
