// Writing the asset folder: files written only when their bytes change, sprite sheets (packed
// texture plus property list) and particle system files.
#pragma once

#include <string>
#include <vector>

#include "Canvas.h"
#include "Manifest.h"

namespace assetgen {

// Writes `bytes` to `path` (creating folders) unless the file already holds exactly them.
bool writeIfChanged(const std::string& path, const std::string& bytes);
// PNG of the canvas with straight alpha (what a picture file holds).
std::string pngBytes(const Canvas& canvas);
// PNG of the canvas with its colours premultiplied by alpha, as compressed textures hold them:
// the game marks those ("*.pvr", "*.pvr.ccz", "*.pvr.gz") as premultiplied and divides again.
std::string premultipliedPngBytes(const Canvas& canvas);
// Whether the game takes a texture of this name as premultiplied.
bool isCompressedTextureName(const std::string& name);

struct PackedFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

// Shelf packing, tallest first then by name, 2 points apart; returns the texture size.
void packFrames(std::vector<PackedFrame>& frames, int& width, int& height);

// The property list a sprite packer exports (format 2) for frames on one texture.
std::string sheetPlist(const std::vector<PackedFrame>& frames, const std::string& textureName,
                       int width, int height);

// A particle system in the common property-list format; `look` is "star" or "bubble".
std::string particlePlist(const std::string& look, const std::string& textureName, int texW,
                          int texH);

}  // namespace assetgen
