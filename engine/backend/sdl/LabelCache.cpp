// Label pictures.
#include "engine/backend/sdl/LabelCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Log.h"

namespace engine::sdl {

namespace {

// Frames a label's picture stays after its last draw.
constexpr uint64_t kKeepFrames = 60;

// One channel of coverage (0..1) over the picture.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> value;
    // Widening to size_t before multiplying keeps a large width times height from overflowing int.
    // Every cell starts at zero coverage.
    Coverage(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h, 0.f) {}
    float& at(int x, int y) { return value[static_cast<std::size_t>(y) * width + x]; }
    float at(int x, int y) const { return value[static_cast<std::size_t>(y) * width + x]; }

    // Adds a rendered line's alpha at (left, top), kept inside `clip`.
    void add(SDL_Surface* glyphs, int left, int top, const SDL_Rect& clip) {
        // A surface already in kPixelFormat is read in place. Otherwise a converted copy is read
        // and freed at the end, while `glyphs` itself stays the caller's to free.
        SDL_Surface* argb = glyphs->format->format == kPixelFormat
                                ? glyphs
                                : SDL_ConvertSurfaceFormat(glyphs, kPixelFormat, 0);
        if (!argb) return;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            int cy = top + y;
            // Skipping cells outside the clip has to happen before at(), which does no range check
            // of its own.
            if (cy < clip.y || cy >= clip.y + clip.h) continue;
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                int cx = left + x;
                if (cx < clip.x || cx >= clip.x + clip.w) continue;
                float alpha = static_cast<float>(row[x] >> 24) / 255.f;
                float& cell = at(cx, cy);
                // Taking the larger value instead of the sum keeps coverage within 0..1 where
                // neighbouring lines overlap: 0.6 over 0.7 gives 0.7, not 1.3.
                cell = std::max(cell, alpha);
            }
        }
        SDL_UnlockSurface(argb);
        if (argb != glyphs) SDL_FreeSurface(argb);
    }

    // A box blur of `radius` pixels, once along each axis.
    void blur(int radius) {
        if (radius <= 0) return;
        std::vector<float> line;
        // Each row or column is copied into `line` first, so the averages read unblurred values
        // while the results are written back through the reference that `get` returns.
        auto pass = [&](int count, int length, auto get) {
            line.resize(static_cast<std::size_t>(length));
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < length; ++j) line[j] = get(i, j);
                for (int j = 0; j < length; ++j) {
                    float sum = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        int at = j + k;
                        // Cells beyond the edge count as zero but the divisor stays 2 * radius +
                        // 1, so coverage fades towards the border. With radius 1, the row 0, 1, 0
                        // becomes three cells of 1/3.
                        if (at >= 0 && at < length) sum += line[at];
                    }
                    get(i, j) = sum / static_cast<float>(2 * radius + 1);
                }
            }
        };
        pass(height, width, [this](int y, int x) -> float& { return at(x, y); });
        pass(width, height, [this](int x, int y) -> float& { return at(x, y); });
    }
};

// Straight-alpha "over": `color` at `coverage` on top of the pixel.
Uint32 over(Uint32 below, const Color4B& color, float coverage) {
    float sa = coverage * static_cast<float>(color.a) / 255.f;
    // Leaving early also keeps the division by `oa` below from being 0 / 0 when the pixel
    // underneath is transparent too.
    if (sa <= 0) return below;
    float da = static_cast<float>(below >> 24) / 255.f;
    float oa = sa + da * (1 - sa);
    auto channel = [&](float s, int shift) {
        float d = static_cast<float>((below >> shift) & 0xff);
        // The result is divided by the combined alpha because the pixels hold straight alpha. Over
        // a transparent pixel the colour comes out unchanged and only alpha carries the coverage;
        // black at coverage 0.5 over opaque white gives 127.5, rounded to 128.
        float out = (s * sa + d * da * (1 - sa)) / oa;
        return static_cast<Uint32>(std::lround(std::clamp(out, 0.f, 255.f)));
    };
    Uint32 a = static_cast<Uint32>(std::lround(oa * 255.f));
    return (a << 24) | (channel(color.r, 16) << 16) | (channel(color.g, 8) << 8) |
           channel(color.b, 0);
}

}  // namespace

// A field added to Style must be compared here and filled in styleOf(), or a change to it leaves
// the old picture in the cache.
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

LabelCache::LabelCache(SDL_Renderer* renderer, FontResolver& fonts)
    : renderer_(renderer), fonts_(fonts) {
    if (TTF_Init() != 0) log::warn(std::string("SDL_ttf failed to start: ") + TTF_GetError());
}

LabelCache::~LabelCache() {
    // Pictures and fonts go before TTF_Quit(), since fonts must be closed while SDL_ttf is still
    // running. The textures belong to the renderer, so it has to outlive this cache.
    clear();
    for (auto& [key, font] : openFonts_) TTF_CloseFont(font);
    openFonts_.clear();
    TTF_Quit();
}

// Copies the label's current settings into a value that find() compares with the one used for the
// last rendering. render() also takes its lines and their origins from the label itself, so the
// alignment, dimensions and line spacing are recorded although render() never reads them from the
// style.
LabelCache::Style LabelCache::styleOf(const Label& label, float pixelsPerPoint) {
    Style style;
    style.text = label.getString();
    style.font = label.getFontName();
    style.systemFont = label.isSystemFont();
    style.fontSize = label.getFontSize();
    style.textColor = label.getTextColor();
    style.outlineWidth = label.getOutlineWidth();
    // The outline colour, like the shadow's settings below, is copied only when it is in use, so
    // changing it on a label without an outline does not cause a new rendering.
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

// Opens each combination of path, size and outline once. The outline is part of the key because it
// is a setting of the opened font, so the fill and the stroke of one label need separate handles.
TTF_Font* LabelCache::font(const std::string& path, int pixelSize, int outline) {
    auto key = std::make_tuple(path, pixelSize, outline);
    if (auto found = openFonts_.find(key); found != openFonts_.end()) return found->second;
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        log::warnOnce("sdl-ttf:" + path, "cannot open font " + path + ": " + TTF_GetError());
    } else if (outline > 0) {
        TTF_SetFontOutline(font, outline);
    }
    // A failed open is stored as null too, so the file is not tried again each time a label asks
    // for it.
    openFonts_[key] = font;
    return font;
}

// Builds the picture in steps: resolve the fonts, size the canvas, collect the coverage of text
// and outline from all lines, then colour it in the order shadow, outline, text. Returning false
// makes find() mark the entry as empty.
bool LabelCache::render(const Label& label, const Style& style, LabelImage& out) {
    const float s = style.pixelsPerPoint;
    const TextLayout& layout = label.getLayout();
    if (style.box.width <= 0 || style.box.height <= 0 || layout.lines.empty()) return false;
    std::string path = fonts_.resolve(style.font, style.systemFont);
    int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize * s)));
    // An outline that is asked for stays at least one pixel wide: width 1 at 0.3 pixels per point
    // would otherwise round to 0 and vanish.
    int outline = style.outlineWidth > 0
                      ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * s)))
                      : 0;
    TTF_Font* fill = font(path, pixelSize, 0);
    TTF_Font* stroke = outline > 0 ? font(path, pixelSize, outline) : nullptr;
    // Only the fill font is essential. If the stroke font cannot be opened, the label is drawn
    // without its outline.
    if (!fill) return false;

    // The picture covers the box and, with a shadow, where the shadow falls.
    float blur = style.shadow ? static_cast<float>(style.shadowBlur) : 0.f;
    // Bounds in node space, y up, with the box at the origin. For a 100 x 20 box with shadow
    // offset (2, -2), blur 3 and s = 2, they run from -3 to 105 across and from -5 to 23 upwards,
    // which makes a 216 x 56 pixel canvas with the box at pixel (6, 6).
    float minX = 0, minY = 0, maxX = style.box.width, maxY = style.box.height;
    if (style.shadow) {
        minX = std::min(minX, style.shadowOffset.width) - blur;
        maxX = std::max(maxX, style.box.width + style.shadowOffset.width) + blur;
        minY = std::min(minY, style.shadowOffset.height) - blur;
        maxY = std::max(maxY, style.box.height + style.shadowOffset.height) + blur;
    }
    int width = static_cast<int>(std::ceil((maxX - minX) * s));
    int height = static_cast<int>(std::ceil((maxY - minY) * s));
    // The product is taken in 64 bits so that it cannot overflow before the comparison. The limit
    // is 67,108,864 pixels.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 26)) return false;

    // Text stays inside the box (a label of fixed height clips what does not fit).
    SDL_Rect box{static_cast<int>(std::lround(-minX * s)),
                 static_cast<int>(std::lround((maxY - style.box.height) * s)),
                 static_cast<int>(std::lround(style.box.width * s)),
                 static_cast<int>(std::lround(style.box.height * s))};
    Coverage text(width, height), ring(width, height);
    const SDL_Color white{255, 255, 255, 255};
    const int ascent = TTF_FontAscent(fill);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& line = layout.lines[i].text;
        if (line.empty()) continue;
        Vec2 origin = label.getLineOrigin(i);
        // The line's origin is its lower edge, so the baseline lies one ascender below the line's
        // top.
        float baseline = origin.y + layout.lineHeight - layout.ascender;  // node space
        int left = static_cast<int>(std::lround((origin.x - minX) * s));
        // Row 0 of the canvas is maxY, which turns y over. SDL_ttf puts the baseline `ascent` rows
        // below the top of its surface, hence the subtraction.
        int top = static_cast<int>(std::lround((maxY - baseline) * s)) - ascent;
        if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(fill, line.c_str(), white)) {
            text.add(glyphs, left, top, box);
            SDL_FreeSurface(glyphs);
        }
        if (stroke) {
            if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(stroke, line.c_str(), white)) {
                // The outlined glyph surface has an extra border of `outline` pixels, so it starts
                // that much further left and up to line up with the fill.
                ring.add(glyphs, left - outline, top - outline, box);
                SDL_FreeSurface(glyphs);
            }
        }
    }

    SDL_Surface* canvas = makeSurface(width, height);
    if (!canvas) return false;
    SDL_LockSurface(canvas);
    auto pixel = [canvas](int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) +
                                         y * canvas->pitch)[x];
    };
    if (style.shadow) {
        // The shadow of the outlined text, moved by the offset (y up in node space).
        Coverage shade(width, height);
        int dx = static_cast<int>(std::lround(style.shadowOffset.width * s));
        // The sign changes because canvas rows run downwards: an offset of -2 at s = 2 moves the
        // shadow 4 rows down.
        int dy = static_cast<int>(std::lround(-style.shadowOffset.height * s));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Each target pixel looks back to its source, and those whose source falls off the
                // canvas keep zero coverage.
                int sx = x - dx, sy = y - dy;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                shade.at(x, y) = std::max(text.at(sx, sy), ring.at(sx, sy));
            }
        shade.blur(static_cast<int>(std::lround(blur * s)));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixel(x, y) = over(pixel(x, y), style.shadowColor, shade.at(x, y));
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Uint32& p = pixel(x, y);
            // The text goes on after the outline, so it covers whatever part of the ring lies
            // beneath the letters.
            if (stroke) p = over(p, style.outlineColor, ring.at(x, y));
            p = over(p, style.textColor, text.at(x, y));
        }
    SDL_UnlockSurface(canvas);
    // makePicture() takes the canvas over even when it fails, so it must not be freed here.
    out.picture = makePicture(renderer_, canvas);
    out.area = Rect(minX, minY, maxX - minX, maxY - minY);
    return static_cast<bool>(out.picture);
}

// The entry is keyed by the label's address, which is never followed from the map. If a new label
// appears at an old address, the style comparison decides whether the picture can stay. The
// returned pointer is good until the entry is rendered again, swept or cleared.
const LabelImage* LabelCache::find(const Label& label, float pixelsPerPoint, uint64_t frame) {
    Style style = styleOf(label, pixelsPerPoint);
    auto [it, added] = entries_.try_emplace(&label);
    Entry& entry = it->second;
    if (added || !(entry.style == style)) {
        freePicture(entry.image.picture);
        entry.style = std::move(style);
        // A failed rendering is remembered with its style, so it is tried again only once the
        // style changes or the entry has been swept. The counter below includes such failures.
        entry.empty = !render(label, entry.style, entry.image);
        ++renders_;
    }
    entry.lastUsed = frame;
    return entry.empty ? nullptr : &entry.image;
}

void LabelCache::sweep(uint64_t frame, const std::function<void(uint64_t)>& dropped) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A label last drawn in frame 100 keeps its picture through frame 160 and loses it in a
        // sweep at 161. Adding to lastUsed avoids an unsigned subtraction that could wrap.
        if (frame > it->second.lastUsed + kKeepFrames) {
            // The id must be reported before freePicture(), which resets it to 0.
            if (it->second.image.picture && dropped) dropped(it->second.image.picture.id);
            freePicture(it->second.image.picture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// Unlike sweep(), this reports no picture ids to anyone.
void LabelCache::clear() {
    for (auto& [label, entry] : entries_) freePicture(entry.image.picture);
    entries_.clear();
}

}  // namespace engine::sdl
