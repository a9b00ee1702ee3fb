// A texture as the engine knows it headless: the name it was loaded by, the file it came from and
// its pixel size. A renderer keys its own pixels by the name.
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

    bool init(std::string name, std::string fullPath, int pixelsWide, int pixelsHigh);

private:
    std::string name_;
    std::string path_;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
};

}  // namespace engine
