// What a renderer needs to draw one piece of a picture: the texture by name, where the picture
// lies in it, which part of the picture, and where that part goes in node space.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

struct ImageDraw {
    std::string texture;  // the texture's name in the texture cache
    // The picture's rectangle in the texture, in pixels from the texture's top left. A rotated
    // picture is stored turned a quarter turn clockwise: it covers picture.height × picture.width
    // pixels of the texture.
    Rect picture;
    bool rotated = false;
    // The part of the picture to draw, in picture pixels from its top left (unrotated).
    Rect part;
    // Where the part goes, in node space (origin bottom left).
    Rect destination;
    Color4B color;  // tint and displayed opacity
    bool flipX = false;
    bool flipY = false;
};

}  // namespace engine
