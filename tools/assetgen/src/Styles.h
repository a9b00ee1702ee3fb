// The looks named in the asset list: each draws one picture (an image file or a sheet frame).
#pragma once

#include <string>

#include "Canvas.h"
#include "Manifest.h"

namespace assetgen {

// Draws `item` on a canvas of its size; false when the style is unknown.
bool drawStyle(Canvas& canvas, const Item& item);
bool knownStyle(const std::string& style);

// Titles of the twelve themes, the two special rooms and the tournament collection.
std::string themeTitle(const std::string& kind, int index);

}  // namespace assetgen
