// Headless textures: a name and a size.
#include "engine/draw/Texture2D.h"

namespace engine {

namespace {
// Makes textures that carry a name, path, size and alpha flag but no pixels. The switch here is
// shared by the whole process and read once per texture, in init.
bool pvrPremultiplied = false;

bool endsWith(const std::string& text, const std::string& end) {
    // Checked first, since the unsigned subtraction below would wrap for a shorter text.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

void Texture2D::setPVRImagesHavePremultipliedAlpha(bool premultiplied) {
    pvrPremultiplied = premultiplied;
}

bool Texture2D::getPVRImagesHavePremultipliedAlpha() {
    return pvrPremultiplied;
}

// Case matters: "a.PVR" is not matched.
bool Texture2D::isCompressedTextureName(const std::string& name) {
    return endsWith(name, ".pvr") || endsWith(name, ".pvr.ccz") || endsWith(name, ".pvr.gz");
}

bool Texture2D::namesPremultipliedPicture(const std::string& name) {
    return pvrPremultiplied && isCompressedTextureName(name);
}

Texture2D* Texture2D::create(std::string name, std::string fullPath, int pixelsWide,
                             int pixelsHigh) {
    return makeAutoreleased<Texture2D>(std::move(name), std::move(fullPath), pixelsWide,
                                       pixelsHigh);
}

bool Texture2D::init(std::string name, std::string fullPath, int pixelsWide, int pixelsHigh) {
    // Refused before any field is set.
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    name_ = std::move(name);
    path_ = std::move(fullPath);
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    // Reads name_, because the name parameter has been moved from by now.
    premultipliedAlpha_ = namesPremultipliedPicture(name_);
    return true;
}

}  // namespace engine
