// Label pictures.
#include "engine/backend/sdl/LabelCache.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Log.h"

namespace engine::sdl {

namespace {

// Frames a label's picture stays after its last draw.
constexpr uint64_t kKeepFrames = 60;

// One channel of coverage (0..1) over the picture, kept as the 8-bit alpha SDL_ttf draws.
struct Coverage {
    int width = 0, height = 0;
    std::vector<uint8_t> value;
    // The cast comes before the multiplication, so the product is worked out as size_t and not as
    // int.
    Coverage(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h, 0) {}
    // Does no range check; callers must stay within width and height.
    float at(int x, int y) const {
        return static_cast<float>(value[static_cast<std::size_t>(y) * width + x]) / 255.f;
    }

    // Adds a rendered line's alpha at (left, top), kept inside `clip`.
    void add(SDL_Surface* glyphs, int left, int top, const SDL_Rect& clip) {
        // Conversion makes a second surface that this method owns, while the caller's own is left
        // alone. That is why the free at the end compares the two pointers.
        SDL_Surface* argb = glyphs->format->format == kPixelFormat
                                ? glyphs
                                : SDL_ConvertSurfaceFormat(glyphs, kPixelFormat, 0);
        // A failed conversion leaves this line out of the picture without failing the rest.
        if (!argb) return;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            int cy = top + y;
            // The clip is the sole bounds check on the cell written below, so it must lie wholly
            // inside this coverage.
            if (cy < clip.y || cy >= clip.y + clip.h) continue;
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                int cx = left + x;
                if (cx < clip.x || cx >= clip.x + clip.w) continue;
                uint8_t& cell = value[static_cast<std::size_t>(cy) * width + cx];
                // The larger alpha wins instead of a sum, so overlapping lines cannot overflow the
                // byte: 200 and 100 leave 200.
                cell = std::max(cell, static_cast<uint8_t>(row[x] >> 24));
            }
        }
        SDL_UnlockSurface(argb);
        if (argb != glyphs) SDL_FreeSurface(argb);
    }
};

// A shadow's coverage (0..1), blurred.
struct Shade {
    int width = 0, height = 0;
    std::vector<float> value;
    Shade(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h, 0.f) {}
    float& at(int x, int y) { return value[static_cast<std::size_t>(y) * width + x]; }

    // A box blur of `radius` pixels, once along each axis.
    void blur(int radius) {
        if (radius <= 0) return;
        std::vector<float> line;
        // Blurs count lines of length cells each. get(i, j) returns a reference to cell j of line
        // i, which lets the same code run along rows and columns.
        auto pass = [&](int count, int length, auto get) {
            line.resize(static_cast<std::size_t>(length));
            for (int i = 0; i < count; ++i) {
                // The line is copied first because the loop below overwrites cells that later sums
                // still need in their unblurred state.
                for (int j = 0; j < length; ++j) line[j] = get(i, j);
                for (int j = 0; j < length; ++j) {
                    float sum = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        int at = j + k;
                        if (at >= 0 && at < length) sum += line[at];
                    }
                    get(i, j) = sum / static_cast<float>(2 * radius + 1);
                }
            }
        };
        // Rows first, then columns on that result. Together the two passes average a square of 2 *
        // radius + 1 cells a side, at far less cost than summing the square for each pixel.
        pass(height, width, [this](int y, int x) -> float& { return at(x, y); });
        pass(width, height, [this](int x, int y) -> float& { return at(x, y); });
    }
};

// A surface freed when it goes.
struct FreeSurface {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

// The smallest rectangle holding every pixel of a rendered line with any coverage (empty when
// none has).
SDL_Rect inkOf(SDL_Surface* glyphs) {
    // Owns the converted copy, if one is needed, until the function returns; glyphs then points
    // into it.
    Surface converted;
    if (glyphs->format->format != kPixelFormat) {
        converted.reset(SDL_ConvertSurfaceFormat(glyphs, kPixelFormat, 0));
        if (!converted) return SDL_Rect{0, 0, 0, 0};
        glyphs = converted.get();
    }
    // The bounds start inside out, so the first covered pixel sets all four, and maxX still at -1
    // afterwards means that none was found.
    int minX = glyphs->w, minY = glyphs->h, maxX = -1, maxY = -1;
    SDL_LockSurface(glyphs);
    for (int y = 0; y < glyphs->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(glyphs->pixels) + y * glyphs->pitch);
        for (int x = 0; x < glyphs->w; ++x) {
            if ((row[x] >> 24) == 0) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    SDL_UnlockSurface(glyphs);
    if (maxX < 0) return SDL_Rect{0, 0, 0, 0};
    // Both bounds are inclusive, hence the added one: columns 3 to 7 are 5 wide.
    return SDL_Rect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// Straight-alpha "over": `color` at `coverage` on top of the pixel.
Uint32 over(Uint32 below, const Color4B& color, float coverage) {
    float sa = coverage * static_cast<float>(color.a) / 255.f;
    // Besides saving work, this keeps the division below away from zero, since a positive sa makes
    // oa positive too.
    if (sa <= 0) return below;
    float da = static_cast<float>(below >> 24) / 255.f;
    float oa = sa + da * (1 - sa);
    // Weights each colour by its own alpha and divides by the resulting alpha. White at coverage
    // 0.5 over opaque black gives 127.5, rounded to 128; over a transparent pixel the new colour
    // stays whole and just the alpha is partial.
    auto channel = [&](float s, int shift) {
        float d = static_cast<float>((below >> shift) & 0xff);
        float out = (s * sa + d * da * (1 - sa)) / oa;
        return static_cast<Uint32>(std::lround(std::clamp(out, 0.f, 255.f)));
    };
    Uint32 a = static_cast<Uint32>(std::lround(oa * 255.f));
    return (a << 24) | (channel(color.r, 16) << 16) | (channel(color.g, 8) << 8) |
           channel(color.b, 0);
}

}  // namespace

// Decides whether find() may reuse a picture. A field added to Style must be filled in styleOf and
// compared here, or a change to it would go on showing the old picture. Floats are compared
// exactly, so the smallest change renders again.
bool LabelCache::Style::operator==(const Style& o) const {
    auto same4 = [](const Color4B& x, const Color4B& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    return text == o.text && font == o.font && systemFont == o.systemFont &&
           fontSize == o.fontSize && same4(textColor, o.textColor) &&
           same4(outlineColor, o.outlineColor) && same4(shadowColor, o.shadowColor) &&
           outlineWidth == o.outlineWidth && shadow == o.shadow &&
           shadowOffset.width == o.shadowOffset.width &&
           shadowOffset.height == o.shadowOffset.height && shadowBlur == o.shadowBlur &&
           hAlignment == o.hAlignment && vAlignment == o.vAlignment && box.width == o.box.width &&
           box.height == o.box.height && dimensions.width == o.dimensions.width &&
           dimensions.height == o.dimensions.height && lineSpacing == o.lineSpacing &&
           pixelsPerPoint == o.pixelsPerPoint;
}

LabelCache::LabelCache(SDL_Renderer* renderer, FontResolver& fonts, PixelHome home)
    : renderer_(renderer), fonts_(fonts), home_(home) {
    // A failed start is logged and the cache lives on; labels whose fonts cannot be opened then
    // come back from find() as null.
    if (TTF_Init() != 0) log::warn(std::string("SDL_ttf failed to start: ") + TTF_GetError());
}

LabelCache::~LabelCache() {
    // Pictures hold textures of renderer_, so the renderer must outlive this cache. Fonts are
    // closed before TTF_Quit, which they depend on.
    clear();
    for (auto& [key, open] : openFonts_)
        if (open.font) TTF_CloseFont(open.font);
    openFonts_.clear();
    TTF_Quit();
}

LabelCache::Style LabelCache::styleOf(const Label& label, float pixelsPerPoint) {
    Style style;
    style.text = label.getString();
    style.font = label.getFontName();
    style.systemFont = label.isSystemFont();
    style.fontSize = label.getFontSize();
    style.textColor = label.getTextColor();
    style.outlineWidth = label.getOutlineWidth();
    // Copied only when an outline is drawn. Otherwise the colour stays at its default, and
    // changing an unused outline colour does not force a new rendering; the shadow's settings
    // below work the same way.
    if (style.outlineWidth > 0) style.outlineColor = label.getOutlineColor();
    style.shadow = label.isShadowEnabled();
    if (style.shadow) {
        style.shadowColor = label.getShadowColor();
        style.shadowOffset = label.getShadowOffset();
        style.shadowBlur = label.getShadowBlurRadius();
    }
    style.hAlignment = label.getHorizontalAlignment();
    style.vAlignment = label.getVerticalAlignment();
    style.box = label.getContentSize();
    style.dimensions = label.getDimensions();
    style.lineSpacing = label.getLineSpacing();
    style.pixelsPerPoint = pixelsPerPoint;
    return style;
}

TTF_Font* LabelCache::font(const std::string& path, int pixelSize, int outline) {
    // The size is left out of the key but the outline is in it. render() holds a fill face and a
    // stroke face at the same time, and two entries keep the setting of one from changing the
    // other.
    auto key = std::make_pair(path, outline);
    auto found = openFonts_.find(key);
    if (found == openFonts_.end()) {
        TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
        if (!font) {
            log::warnOnce("sdl-ttf:" + path, "cannot open font " + path + ": " + TTF_GetError());
        } else {
            // Drawn as labels are measured (FontLibrary): light hinting keeps the designed
            // advances and sub-pixel positions keep them unrounded; shaped left to right with no
            // script named. Full hinting widens a long line by several pixels.
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT_SUBPIXEL);
            TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
            TTF_SetFontScriptName(font, "Zzzz");
            if (outline > 0) TTF_SetFontOutline(font, outline);
        }
        // A failed open is stored as well, with a null font, so the file is tried once and later
        // calls return null without going back to it.
        found = openFonts_.emplace(key, OpenFont{font, pixelSize}).first;
    }
    OpenFont& open = found->second;
    if (!open.font) return nullptr;
    // One face per file and outline, sized for each label: a face opened per size holds its
    // own copy of the font's shaping tables and glyphs.
    if (open.pixelSize != pixelSize) {
        // On failure the recorded size stays as it was, so the next request for this size tries
        // again.
        if (TTF_SetFontSize(open.font, pixelSize) != 0) {
            log::warnOnce("sdl-ttf-size:" + path,
                          "cannot size font " + path + ": " + TTF_GetError());
            return nullptr;
        }
        open.pixelSize = pixelSize;
    }
    return open.font;
}

bool LabelCache::render(const Label& label, const Style& style, LabelImage& out) {
    const float s = style.pixelsPerPoint;
    const TextLayout& layout = label.getLayout();
    // Nothing to show; find() remembers the false as an empty entry.
    if (style.box.width <= 0 || style.box.height <= 0 || layout.lines.empty()) return false;
    std::string path = fonts_.resolve(style.font, style.systemFont);
    // Rounded to whole pixels and at least 1: 17 points at scale 1.5 are 25.5, so 26.
    int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize * s)));
    // A wanted outline never rounds away: width 1 at scale 0.4 still gives 1 pixel.
    int outline = style.outlineWidth > 0
                      ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * s)))
                      : 0;
    TTF_Font* fill = font(path, pixelSize, 0);
    TTF_Font* stroke = outline > 0 ? font(path, pixelSize, outline) : nullptr;
    // Without the fill face there is no picture, but a missing stroke face merely loses the
    // outline.
    if (!fill) return false;

    // Every line's text and outline, placed in pixels from the box's top left corner (y down).
    struct Run {
        Surface glyphs;
        int left = 0, top = 0;
        bool outline = false;
    };
    std::vector<Run> runs;
    SDL_Rect ink{0, 0, 0, 0};
    const SDL_Color white{255, 255, 255, 255};
    const int ascent = TTF_FontAscent(fill);
    // Renders one line, widens ink by the pixels it really covers and keeps the surface for later,
    // since the picture's size is not known until all lines are measured. White will do, because
    // just the alpha is read back and the label's colours come in through over().
    auto addRun = [&](TTF_Font* face, const std::string& line, int left, int top, bool ring) {
        Surface glyphs(TTF_RenderUTF8_Blended(face, line.c_str(), white));
        if (!glyphs) return;
        SDL_Rect drawn = inkOf(glyphs.get());
        drawn.x += left;
        drawn.y += top;
        if (drawn.w > 0 && ink.w > 0)
            SDL_UnionRect(&ink, &drawn, &ink);
        else if (drawn.w > 0)
            ink = drawn;
        runs.push_back({std::move(glyphs), left, top, ring});
    };
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& line = layout.lines[i].text;
        if (line.empty()) continue;
        Vec2 origin = label.getLineOrigin(i);
        // The line's origin is its bottom edge, so its top is lineHeight above and the baseline
        // lies ascender below that top.
        float baseline = origin.y + layout.lineHeight - layout.ascender;  // node space
        int left = static_cast<int>(std::lround(origin.x * s));
        // Turns y upside down and goes from the baseline to the surface's top. With box height 40,
        // baseline 10, scale 2 and ascent 44, this is 60 - 44 = 16.
        int top = static_cast<int>(std::lround((style.box.height - baseline) * s)) - ascent;
        addRun(fill, line, left, top, false);
        // An outlined surface reaches outline pixels further on each side, so it starts that much
        // earlier to line up with the fill.
        if (stroke) addRun(stroke, line, left - outline, top - outline, true);
    }

    // A side the label's dimensions fix keeps the text inside the box (what does not fit is
    // clipped); along a side the text sized, all of it draws, though the font may reach a pixel
    // or two past what was measured.
    int x0 = 0, y0 = 0;
    int x1 = static_cast<int>(std::lround(style.box.width * s));
    int y1 = static_cast<int>(std::lround(style.box.height * s));
    // Widens but never narrows the box: for a box of 100 pixels and ink from -1 to 102, x0 becomes
    // -1 and x1 becomes 102.
    if (ink.w > 0 && style.dimensions.width <= 0) {
        x0 = std::min(x0, ink.x);
        x1 = std::max(x1, ink.x + ink.w);
    }
    if (ink.h > 0 && style.dimensions.height <= 0) {
        y0 = std::min(y0, ink.y);
        y1 = std::max(y1, ink.y + ink.h);
    }
    // The picture covers that and, with a shadow, where the shadow falls.
    int dx = 0, dy = 0, blur = 0;
    if (style.shadow) {
        dx = static_cast<int>(std::lround(style.shadowOffset.width * s));
        dy = static_cast<int>(std::lround(-style.shadowOffset.height * s));  // y up in node space
        blur = static_cast<int>(std::lround(static_cast<float>(style.shadowBlur) * s));
    }
    // Covers both the text and its moved shadow, with blur pixels around. For x0 0, x1 100, dx 3
    // and blur 2, left is -2 and right 105, so the picture is 107 wide.
    const int left = std::min(x0, x0 + dx) - blur, right = std::max(x1, x1 + dx) + blur;
    const int top = std::min(y0, y0 + dy) - blur, bottom = std::max(y1, y1 + dy) + blur;
    const int width = right - left, height = bottom - top;
    // The product is taken in 64 bits so that it cannot overflow before it is compared; pictures
    // above 67,108,864 pixels are refused.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 26)) return false;

    // The text's area within the picture. It leaves out the margin added for the shadow, so text
    // that overflows a fixed side cannot spill into it.
    const SDL_Rect clip{x0 - left, y0 - top, x1 - x0, y1 - y0};
    Coverage text(width, height), ring(width, height);
    // Fill and outline are gathered separately because they get different colours; subtracting
    // left and top moves from box to picture coordinates.
    for (const Run& run : runs)
        (run.outline ? ring : text).add(run.glyphs.get(), run.left - left, run.top - top, clip);

    // The canvas arrives cleared to transparent, which the blending below relies on as its
    // starting point.
    out.picture = paintPicture(renderer_, width, height, home_, [&](SDL_Surface* canvas) {
        auto pixel = [canvas](int x, int y) -> Uint32& {
            return reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) +
                                             y * canvas->pitch)[x];
        };
        if (style.shadow) {
            // The shadow of the outlined text, moved by the offset.
            Shade shade(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Looks back from the shadow's pixel to the text pixel that casts it; sources
                    // outside the picture cast nothing.
                    int sx = x - dx, sy = y - dy;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    shade.at(x, y) = std::max(text.at(sx, sy), ring.at(sx, sy));
                }
            shade.blur(blur);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixel(x, y) = over(pixel(x, y), style.shadowColor, shade.at(x, y));
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Uint32& p = pixel(x, y);
                // The outline goes under the fill, so the part of it that lies beneath the letters
                // is covered by the text colour.
                if (stroke) p = over(p, style.outlineColor, ring.at(x, y));
                p = over(p, style.textColor, text.at(x, y));
            }
        return true;
    });
    // In node space, exactly the picture's pixels: drawn unscaled, a plain copy.
    out.area = Rect(static_cast<float>(left) / s, style.box.height - static_cast<float>(bottom) / s,
                    static_cast<float>(width) / s, static_cast<float>(height) / s);
    return static_cast<bool>(out.picture);
}

// Entries are keyed by the label's address, but the style is compared on each call, so another
// label at a reused address gets its own picture unless all fields match. The result points into
// the cache and holds until the entry is swept, cleared or rendered again.
const LabelImage* LabelCache::find(const Label& label, float pixelsPerPoint, uint64_t frame) {
    Style style = styleOf(label, pixelsPerPoint);
    auto [it, added] = entries_.try_emplace(&label);
    Entry& entry = it->second;
    if (added || !(entry.style == style)) {
        freePicture(entry.image.picture);
        entry.style = std::move(style);
        // An empty result is cached too, so a label with no text or no usable font is not tried
        // again until its style changes.
        entry.empty = !render(label, entry.style, entry.image);
        ++renders_;
    }
    entry.lastUsed = frame;
    return entry.empty ? nullptr : &entry.image;
}

void LabelCache::sweep(uint64_t frame, const std::function<void(uint64_t)>& dropped) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Added on the right instead of subtracted on the left, so unsigned frame numbers cannot
        // wrap below zero. An entry last used in frame 100 survives a sweep at 160 and goes at
        // 161.
        if (frame > it->second.lastUsed + kKeepFrames) {
            // Called before the picture is freed, because freePicture resets the id along with the
            // rest.
            if (it->second.image.picture && dropped) dropped(it->second.image.picture.id);
            freePicture(it->second.image.picture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops pictures without telling a dropped callback, and leaves the opened fonts and the render
// count as they are.
void LabelCache::clear() {
    for (auto& [label, entry] : entries_) freePicture(entry.image.picture);
    entries_.clear();
}

}  // namespace engine::sdl
