// Label pictures: each label's text is rendered (SDL_ttf) into a picture once per change of its
// text or style and drawn from the cache on every other frame. The picture holds the shadow,
// the outline and the text, composed in that order. Text stays inside the label's box along a
// side its dimensions fix; along a side sized by the text, everything the font draws is kept.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/backend/sdl/FontResolver.h"
#include "engine/backend/sdl/Picture.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/draw/Label.h"

namespace engine::sdl {

struct LabelImage {
    Picture picture;
    Rect area;  // what the picture covers, in the label's node space
};

class LabelCache {
public:
    // Label pictures keep their pixels (for scaled pieces) `home`.
    LabelCache(SDL_Renderer* renderer, FontResolver& fonts, PixelHome home);
    ~LabelCache();
    LabelCache(const LabelCache&) = delete;
    LabelCache& operator=(const LabelCache&) = delete;

    // The label's picture for `pixelsPerPoint` screen pixels per design point; null when the
    // label shows nothing (no text, no size) or its font cannot be opened.
    const LabelImage* find(const Label& label, float pixelsPerPoint, uint64_t frame);
    // Frees the pictures of labels not drawn for a while; `dropped` hears each picture's id.
    void sweep(uint64_t frame, const std::function<void(uint64_t)>& dropped);
    void clear();
    // How many times text has been rendered (a steady frame renders none).
    uint64_t renderCount() const { return renders_; }

private:
    // Everything the picture depends on.
    struct Style {
        std::string text;
        std::string font;
        bool systemFont = false;
        float fontSize = 0;
        Color4B textColor, outlineColor, shadowColor;
        int outlineWidth = 0;
        bool shadow = false;
        Size shadowOffset;
        int shadowBlur = 0;
        TextHAlignment hAlignment = TextHAlignment::LEFT;
        TextVAlignment vAlignment = TextVAlignment::TOP;
        Size box;
        Size dimensions;
        float lineSpacing = 0;
        float pixelsPerPoint = 1;
        bool operator==(const Style& other) const;
    };
    struct Entry {
        Style style;
        LabelImage image;
        bool empty = false;
        uint64_t lastUsed = 0;
    };
    static Style styleOf(const Label& label, float pixelsPerPoint);
    bool render(const Label& label, const Style& style, LabelImage& out);
    // The face of `path` with `outline`, set to `pixelSize`; null when it cannot be opened.
    TTF_Font* font(const std::string& path, int pixelSize, int outline);

    SDL_Renderer* renderer_;
    FontResolver& fonts_;
    PixelHome home_;
    std::unordered_map<const Label*, Entry> entries_;
    struct OpenFont {
        TTF_Font* font = nullptr;  // null: the file cannot be opened
        int pixelSize = 0;         // what it is set to now
    };
    std::map<std::pair<std::string, int>, OpenFont> openFonts_;
    uint64_t renders_ = 0;
};

}  // namespace engine::sdl
