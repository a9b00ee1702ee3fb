// Reads an image file's pixel size without decoding its pixels: PNG, JPEG, and the PVR textures
// that sheets use (plain or in a zlib-compressed CCZ wrapper). The format is told by the bytes,
// not by the file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"

namespace engine {

struct ImageInfo {
    std::string format;  // "png", "jpeg", "pvr"
    int width = 0;
    int height = 0;
};

// nullopt with a reason for bytes that are no image of a known format or are cut short.
std::optional<ImageInfo> readImageInfo(std::string_view bytes, std::string* error = nullptr);

}  // namespace engine
