// Headless textures: a name and a size.
#include "engine/draw/Texture2D.h"

namespace engine {

// Builds a headless texture from a name, a path and a pixel size, which init checks before it sets
// any field.
Texture2D* Texture2D::create(std::string name, std::string fullPath, int pixelsWide,
                             int pixelsHigh) {
    return makeAutoreleased<Texture2D>(std::move(name), std::move(fullPath), pixelsWide,
                                       pixelsHigh);
}

bool Texture2D::init(std::string name, std::string fullPath, int pixelsWide, int pixelsHigh) {
    // Checked before any member changes, so a refused texture keeps its empty strings and zero
    // size.
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    name_ = std::move(name);
    path_ = std::move(fullPath);
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    return true;
}

}  // namespace engine
