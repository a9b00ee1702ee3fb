// A texture as the engine knows it headless: the name it was loaded by, the file it came from,
// its pixel size and whether its colours are premultiplied by alpha. A renderer keys its own
// pixels by the name.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Texture2D : public Ref {
public:
    static Texture2D* create(std::string name, std::string fullPath, int pixelsWide,
                             int pixelsHigh);

    const std::string& getName() const { return name_; }
    const std::string& getPath() const { return path_; }
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    Size getContentSize() const {
        return {static_cast<float>(pixelsWide_), static_cast<float>(pixelsHigh_)};
    }

    // Whether the colours of this texture's file are premultiplied by alpha: a compressed texture
    // made while the switch below was on. A renderer that draws straight alpha divides them out.
    bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }

    // The switch for compressed textures (".pvr", ".pvr.ccz", ".pvr.gz" files), whose packer may
    // premultiply their colours: off by default; the application sets it at launch, before it
    // loads any. Each texture records the switch as it was when the texture was made.
    static void setPVRImagesHavePremultipliedAlpha(bool premultiplied);
    static bool getPVRImagesHavePremultipliedAlpha();
    // Whether a file name is a compressed texture's.
    static bool isCompressedTextureName(const std::string& name);
    // What a texture of this name made now would record.
    static bool namesPremultipliedPicture(const std::string& name);

    bool init(std::string name, std::string fullPath, int pixelsWide, int pixelsHigh);

private:
    std::string name_;
    std::string path_;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    bool premultipliedAlpha_ = false;
};

}  // namespace engine
