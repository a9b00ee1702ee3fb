// Cairo drawing helpers, the art fonts and the glyph set.
#include "Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace assetgen {
namespace {

// Draws shapes, lettering and named glyphs on a Cairo image surface and encodes the result as
// JPEG. Shape methods replace the context's current path, and the fill and stroke methods paint
// whatever path is current, so each drawing is a chain of path first, paint second, with later
// paint covering earlier paint. The plain fill and stroke use the path up, while the Preserve and
// gradient fills keep it for an outline. Glyphs are looked up by name in a table of drawing
// functions that share the canvas's one context. Lettering takes its faces from a per-thread
// cache, and jpegBytes reads the finished pixels back from the surface.
constexpr double kPi = 3.14159265358979323846;

// The art is lettered with fonts Debian ships, so pictures do not change with what the font
// download step managed to fetch. Each list is tried in order.
const char* const kTitleFonts[] = {"/usr/share/fonts/truetype/klaudia-berenika/Klaudia-Bold.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"};
const char* const kBoldFonts[] = {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
const char* const kBodyFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

// Shared by all threads, so the missing-font warning appears once per process and not once per
// worker.
std::atomic<bool> fontWarned{false};

// FreeType faces are not shared between threads: every worker loads its own.
struct ThreadFonts {
    // Null when FreeType could not start. get() then skips its file loop and ends in the fallback.
    FT_Library library = nullptr;
    // Indexed by the numeric value of Font, so the enum's values must stay within 0 to 2. Each
    // non-null entry holds one reference, dropped in the destructor.
    cairo_font_face_t* faces[3] = {nullptr, nullptr, nullptr};
    // Set on the first request whether or not it succeeds, so a missing font is not searched for
    // on disk again with every piece of text.
    bool tried[3] = {false, false, false};
    ThreadFonts() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        // Cairo may keep a face cached after the thread ends, so every library stays until the
        // process exits; the list keeps them reachable.
        static std::mutex lock;
        static std::vector<FT_Library> libraries;
        // Workers may build their ThreadFonts at the same moment, and the vector is common to them
        // all.
        std::lock_guard<std::mutex> guard(lock);
        libraries.push_back(library);
    }
    // Drops only this cache's references. A FreeType face is closed by the user-data callback set
    // in get(), once Cairo itself lets go of the font face.
    ~ThreadFonts() {
        for (auto* face : faces) {
            if (face) cairo_font_face_destroy(face);
        }
    }
    // Returns this thread's face for the font, loading it on first use, or nullptr when no listed
    // file can be opened. The cache keeps ownership, so callers must not destroy the result.
    cairo_font_face_t* get(Font font) {
        int k = static_cast<int>(font);
        if (tried[k]) return faces[k];
        tried[k] = true;
        const char* const* list = kBodyFonts;
        // The counts are written by hand next to each list. A path added to a list is tried only
        // if its count here grows too.
        size_t count = 1;
        if (font == Font::Title) {
            list = kTitleFonts;
            count = 2;
        } else if (font == Font::Bold) {
            list = kBoldFonts;
            count = 2;
        }
        for (size_t i = 0; i < count && library; ++i) {
            FT_Face face = nullptr;
            // FT_New_Face returns nonzero on failure, so a file that is absent and one that is
            // unreadable both move on to the next entry.
            if (!std::filesystem::exists(list[i]) || FT_New_Face(library, list[i], 0, &face)) {
                continue;
            }
            cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
            // Cairo tells user data apart by the key's address, not its contents, hence a static
            // that is never written.
            static cairo_user_data_key_t key;
            // Ties the FT_Face's life to the Cairo face. Closing it any earlier would leave Cairo
            // drawing from a freed face, since Cairo may hold references beyond this cache.
            cairo_font_face_set_user_data(cf, &key, face,
                                          [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
            faces[k] = cf;
            return cf;
        }
        // exchange returns the previous value, so of several threads failing together exactly one
        // sees false and prints.
        if (!fontWarned.exchange(true)) {
            std::fprintf(stderr,
                         "assetgen: warning: the art fonts (Klaudia, Quicksand, DejaVu) are "
                         "missing; lettering falls back to Cairo's default sans\n");
        }
        return nullptr;
    }
};

// Built the first time each thread asks for a font and destroyed when that thread ends. The
// reference must not be handed to another thread.
ThreadFonts& threadFonts() {
    thread_local ThreadFonts fonts;
    return fonts;
}

void setSource(cairo_t* cr, const Rgb& c, double a) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

}  // namespace

// Maps a colour word to the palette, with several words sharing one colour. An unrecognized or
// empty name gives sand and no error, so a misspelling shows up only in the picture.
Rgb namedColor(const std::string& name) {
    if (name == "purple") return pal::purple;
    if (name == "gray" || name == "stone") return pal::stone;
    if (name == "green") return pal::malachite;
    if (name == "blue" || name == "lapis") return pal::lapis;
    if (name == "lapisdark") return pal::lapisDark;
    if (name == "gold") return pal::gold;
    if (name == "terracotta" || name == "red") return pal::terracotta;
    if (name == "turquoise") return pal::turquoise;
    if (name == "sand") return pal::sand;
    if (name == "sanddark") return pal::sandDark;
    if (name == "ivory" || name == "white") return pal::ivory;
    if (name == "papyrus") return pal::papyrus;
    if (name == "dark") return pal::ink.mix(pal::lapisDark, 0.4);
    if (name == "ice") return pal::ice;
    if (name == "choco") return pal::choco;
    return pal::sand;
}

// Columns count from 1. Anything outside 1 to 4, column 5 included, is purple.
Rgb columnColor(int column) {
    switch (column) {
        case 1:
            return pal::lapis;
        case 2:
            return pal::terracotta;
        case 3:
            return pal::gold;
        case 4:
            return pal::malachite;
        default:
            return pal::purple;
    }
}

// A new image surface starts fully transparent. Hinting of shapes and metrics is off so that
// letter widths grow in proportion to the font size, which the shrink-to-fit step in text() and
// displayText() depends on.
Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    // The context has taken its own copy of the options, so they can go at once.
    cairo_font_options_destroy(options);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Leaves a closed rounded rectangle as the current path without painting it. Cairo joins each arc
// to the previous one with a straight line, so the four edges need no calls of their own.
void Canvas::roundRect(double x, double y, double w, double h, double r) {
    // Keeps the radius between 0 and half the shorter side, as larger corners would overlap. A 20
    // x 8 box asked for radius 10 gets 4 and becomes a pill.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    cairo_new_path(cr_);
    // Y grows downward here, so -pi/2 is the top, and increasing angles run clockwise on screen:
    // top right, bottom right, bottom left, top left.
    cairo_arc(cr_, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr_, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr_, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr_);
}

void Canvas::circle(double cx, double cy, double r) {
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * kPi);
    cairo_close_path(cr_);
}

// Walks 2 * points vertices that alternate between the outer and inner radius, starting at the
// top. With 5 points they lie 36 degrees apart. `turn` is in radians and rotates the star
// clockwise on screen.
void Canvas::star(double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_path(cr_);
    for (int i = 0; i < points * 2; ++i) {
        double a = -kPi / 2 + turn + i * kPi / points;
        double r = (i % 2 == 0) ? outer : inner;
        if (i == 0) {
            cairo_move_to(cr_, cx + r * std::cos(a), cy + r * std::sin(a));
        } else {
            cairo_line_to(cr_, cx + r * std::cos(a), cy + r * std::sin(a));
        }
    }
    cairo_close_path(cr_);
}

// Uses up the path. Call fillPreserve when an outline of the same shape is to follow.
void Canvas::fill(const Rgb& c, double alpha) {
    setSource(cr_, c, alpha);
    cairo_fill(cr_);
}

void Canvas::fillPreserve(const Rgb& c, double alpha) {
    setSource(cr_, c, alpha);
    cairo_fill_preserve(cr_);
}

// Uses up the path. The line is centred on it, so half the width falls inside the shape and half
// outside, and the width is scaled by whatever transform is active.
void Canvas::stroke(const Rgb& c, double width, double alpha) {
    setSource(cr_, c, alpha);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void Canvas::strokePreserve(const Rgb& c, double width, double alpha) {
    setSource(cr_, c, alpha);
    cairo_set_line_width(cr_, width);
    cairo_stroke_preserve(cr_);
}

// Fills with a gradient running from y0 down to y1 and keeps the path, unlike fill(), so that a
// stroke can follow directly. Parts of the shape beyond y0 or y1 take the nearer end colour.
void Canvas::fillVertical(double y0, double y1, const Rgb& top, const Rgb& bottom, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr_, p);
    cairo_fill_preserve(cr_);
    // The context holds its own reference while the pattern is its source, so this only gives up
    // ours.
    cairo_pattern_destroy(p);
}

// Keeps the path, as fillVertical does. The gradient's centre is independent of the shape, which
// lets a glyph place its highlight off centre. Outside r the outer colour continues.
void Canvas::fillRadial(double cx, double cy, double r, const Rgb& inner, const Rgb& outer,
                        double innerAlpha, double outerAlpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, innerAlpha);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outerAlpha);
    cairo_set_source(cr_, p);
    cairo_fill_preserve(cr_);
    cairo_pattern_destroy(p);
}

// Paints a raised plate that fills the given box, shadow included. The body ends 3 units above the
// bottom, so the shadow shows there as a lip. With h = 60 and bw = 4 the body path runs from y + 2
// to y + 55, its border reaches y + 57, and the shadow ends at y + 60.
void Canvas::slab(double x, double y, double w, double h, double r, const Rgb& base,
                  const Rgb& border, double bw, bool gloss) {
    // Drop shadow, body, gloss, then the border on top.
    roundRect(x + 1, y + 3, w - 2, h - 3, r);
    fill(pal::ink, 0.35);
    // Inset by half the border width, since the stroke spreads equally to both sides of its path
    // and would otherwise spill out of the box.
    roundRect(x + bw / 2, y + bw / 2, w - bw, h - 3 - bw, r);
    fillVertical(y, y + h, base.lighter(0.18), base.darker(0.22));
    strokePreserve(border, bw);
    // strokePreserve left the body's path in place. It is cleared here because the gloss may be
    // skipped, and a leftover path would join the caller's next raw Cairo drawing.
    cairo_new_path(cr_);
    // On a plate 16 units high or less the shine is left out. Otherwise it covers the upper 42% of
    // the body, inside the border, with a corner radius reduced by the border width so the curves
    // stay roughly parallel.
    if (gloss && h > 16) {
        roundRect(x + bw + 2, y + bw + 1, w - 2 * bw - 4, (h - 3) * 0.42, std::max(0.0, r - bw));
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h * 0.45);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.42);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.04);
        cairo_set_source(cr_, p);
        cairo_fill(cr_);
        cairo_pattern_destroy(p);
    }
}

// Must run before measuring or drawing text, since both use the context's current font. The choice
// stays in effect until the next call or an enclosing cairo_restore.
void Canvas::setFont(Font font, double size) {
    cairo_font_face_t* face = threadFonts().get(font);
    if (face) {
        cairo_set_font_face(cr_, face);
    } else {
        cairo_select_font_face(cr_, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    }
    cairo_set_font_size(cr_, size);
}

// Centres the ink of the string on (cx, cy), not its baseline or advance width. maxWidth of 0 or
// less means no limit, and a null outline means plain letters.
void Canvas::text(const std::string& s, Font font, double size, double cx, double cy,
                  const Rgb& color, double maxWidth, const Rgb* outline, double outlineWidth) {
    if (s.empty()) return;
    setFont(font, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, s.c_str(), &ext);
    if (maxWidth > 0 && ext.width > maxWidth) {
        // One proportional correction is enough because widths are unhinted. Text 60 wide at size
        // 26 with maxWidth 44 drops to about size 19. It must be measured again, as the bearings
        // shrink too.
        size *= maxWidth / ext.width;
        setFont(font, size);
        cairo_text_extents(cr_, s.c_str(), &ext);
    }
    // The bearings are the offset from the pen position to the ink's top left corner, and
    // subtracting them turns the wanted centre into a pen position. With cy = 50, height 20 and
    // y_bearing -20 the baseline is 60, and the ink spans 40 to 60.
    double x = cx - ext.width / 2 - ext.x_bearing;
    double y = cy - ext.height / 2 - ext.y_bearing;
    cairo_new_path(cr_);
    cairo_move_to(cr_, x, y);
    cairo_text_path(cr_, s.c_str());
    if (outline && outlineWidth > 0) {
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        // Doubled because the inner half of the stroke is hidden by the fill painted next, leaving
        // outlineWidth visible outside the letters. Filling first would let the outline eat into
        // thin strokes.
        strokePreserve(*outline, outlineWidth * 2);
    }
    fill(color);
}

// Large lettering built in layers from back to front: shadow, outline, gradient face, then a
// highlight along the upper edges. It shrinks to maxWidth and centres the ink by the same
// arithmetic as text().
void Canvas::displayText(const std::string& s, Font font, double size, double cx, double cy,
                         const Rgb& top, const Rgb& bottom, const Rgb& outline, double maxWidth) {
    setFont(font, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, s.c_str(), &ext);
    if (maxWidth > 0 && ext.width > maxWidth) {
        size *= maxWidth / ext.width;
        setFont(font, size);
        cairo_text_extents(cr_, s.c_str(), &ext);
    }
    double x = cx - ext.width / 2 - ext.x_bearing;
    double y = cy - ext.height / 2 - ext.y_bearing;
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // The outline scales with the final, already shrunk size: 9 units at size 100, and never below
    // 2, which takes over under roughly size 22.
    double ow = std::max(2.0, size * 0.09);
    // Shadow.
    cairo_new_path(cr_);
    // The offsets are fractions of the outline width, so the shadow keeps its proportion: at size
    // 100 it falls 5.4 to the right and 10.8 down.
    cairo_move_to(cr_, x + ow * 0.6, y + ow * 1.2);
    cairo_text_path(cr_, s.c_str());
    // The shadow is stroked as wide as the outline so that it matches the outlined letters and not
    // just their bare faces.
    strokePreserve(pal::ink, ow * 2, 0.45);
    fill(pal::ink, 0.45);
    // Outline and gradient face.
    cairo_new_path(cr_);
    cairo_move_to(cr_, x, y);
    cairo_text_path(cr_, s.c_str());
    strokePreserve(outline, ow * 2);
    // y is the baseline, and adding y_bearing gives the top of the ink. The gradient therefore
    // covers exactly the letters present, whether or not they have ascenders or descenders.
    fillVertical(y + ext.y_bearing, y + ext.y_bearing + ext.height, top, bottom);
    cairo_new_path(cr_);
    // A thin light inner edge on the top half.
    cairo_save(cr_);
    // Limits the highlight to the top 45% of the ink. cairo_clip uses up the rectangle's path, so
    // the letters have to be laid down again afterwards, and the restore below is what lifts the
    // clip.
    cairo_rectangle(cr_, 0, 0, width_, y + ext.y_bearing + ext.height * 0.45);
    cairo_clip(cr_);
    cairo_move_to(cr_, x, y);
    cairo_text_path(cr_, s.c_str());
    stroke(pal::white, std::max(1.0, size * 0.02), 0.55);
    cairo_restore(cr_);
}

namespace {

// Each glyph draws itself in a 100 x 100 box centred on the origin; `name` tells the variants
// of one drawing apart (an open or a closed lock, one or two balls).
using GlyphDrawing = void (*)(Canvas& k, cairo_t* c, const std::string& name);

// Shared by several glyphs: strokes the sign at (x, y), scaled by s. The pen is scaled too, so at
// 0.6 the 8-unit line becomes 4.8. Unscaled, it reaches from -36 to 36 before the line width is
// added.
void ankh(Canvas& k, cairo_t* c, double x, double y, double s, const Rgb& col) {
    cairo_save(c);
    cairo_translate(c, x, y);
    cairo_scale(c, s, s);
    cairo_new_path(c);
    cairo_save(c);
    // Squeezes only the loop into an ellipse of 11.2 by 14. Restoring before the stroke keeps the
    // pen round, since points already in the path stay put while the line width follows the
    // current transform. The loop's bottom is at -8, where the staff begins.
    cairo_scale(c, 0.8, 1.0);
    cairo_arc(c, 0, -22, 14, 0, 2 * kPi);
    cairo_restore(c);
    cairo_move_to(c, -22, 0);
    cairo_line_to(c, 22, 0);
    cairo_move_to(c, 0, -8);
    cairo_line_to(c, 0, 36);
    k.stroke(col, 8);
    cairo_restore(c);
}

void drawCoin(Canvas& k, cairo_t* c, const std::string&) {
    k.circle(0, 0, 46);
    k.fillVertical(-46, 46, pal::goldLight, pal::goldDark);
    k.stroke(pal::goldDark.darker(0.3), 5);
    k.circle(0, 0, 34);
    k.stroke(pal::goldLight, 4);
    // A dark copy slightly lower and a light copy on top make the sign look embossed. In the other
    // order the shadow would cover the face.
    ankh(k, c, 0, 2, 1.0, pal::goldDark);
    ankh(k, c, -1, 0, 1.0, pal::goldLight.lighter(0.3));
}

void drawChip(Canvas& k, cairo_t* c, const std::string&) {
    k.circle(0, 0, 46);
    k.fillVertical(-46, 46, pal::terracotta.lighter(0.2), pal::terracottaDark);
    k.stroke(pal::terracottaDark.darker(0.3), 4);
    // Eight ivory marks, 45 degrees apart. Each arc has radius 39 and width 9, so it covers 34.5
    // to 43.5 and stays inside the rim at 46.
    for (int i = 0; i < 8; ++i) {
        double a = i * kPi / 4;
        cairo_new_path(c);
        cairo_arc(c, 0, 0, 39, a - 0.17, a + 0.17);
        k.stroke(pal::ivory, 9);
    }
    k.circle(0, 0, 27);
    k.fillPreserve(pal::lapis);
    k.stroke(pal::goldLight, 4);
    k.star(0, 0, 19, 8, 5);
    k.fill(pal::goldLight);
}

// Strokes one outline twice, 17 wide in dark gold and 10 wide in gold, which leaves a 3.5-unit
// border. The stroke uses up the path, so it is written out twice and both copies must be changed
// together.
void drawKey(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_arc(c, -24, -20, 18, 0, 2 * kPi);
    cairo_new_sub_path(c);
    // The shaft follows y = x + 4. The teeth start on it at (18, 22) and (27, 31) and leave at a
    // right angle, so moving the shaft means moving their starting points.
    cairo_move_to(c, -11, -7);
    cairo_line_to(c, 34, 38);
    cairo_move_to(c, 18, 22);
    cairo_line_to(c, 28, 12);
    cairo_move_to(c, 27, 31);
    cairo_line_to(c, 37, 21);
    k.stroke(pal::goldDark.darker(0.3), 17);
    cairo_new_path(c);
    cairo_arc(c, -24, -20, 18, 0, 2 * kPi);
    cairo_new_sub_path(c);
    cairo_move_to(c, -11, -7);
    cairo_line_to(c, 34, 38);
    cairo_move_to(c, 18, 22);
    cairo_line_to(c, 28, 12);
    cairo_move_to(c, 27, 31);
    cairo_line_to(c, 37, 21);
    k.stroke(pal::gold, 10);
    k.circle(-24, -20, 6);
    k.fill(pal::goldLight);
}

// The letters are limited to 44 units so that they stay within the middle of the star.
void drawXp(Canvas& k, cairo_t*, const std::string&) {
    k.star(0, 2, 48, 24, 5);
    k.fillVertical(-48, 48, pal::turquoise.lighter(0.35), pal::turquoise.darker(0.3));
    k.stroke(pal::lapisDark, 4);
    Rgb dark = pal::lapisDark;
    k.text("XP", Font::Body, 26, 0, 6, pal::white, 44, &dark, 2);
}

void drawLock(Canvas& k, cairo_t* c, const std::string& name) {
    // "lock" and "padlock" both give the closed form. Only "unlock" opens it.
    bool open = name == "unlock";
    cairo_new_path(c);
    if (open) {
        // The open shackle is shifted right: its left end hangs free at (2, -16), above the body,
        // while the right end goes down to the body's edge.
        cairo_arc(c, 22, -16, 20, kPi, 2 * kPi);
        cairo_line_to(c, 42, -2);
    } else {
        cairo_arc(c, 0, -14, 22, kPi, 2 * kPi);
        // The legs run to y = 2, below the body's top at -4. The body is painted later and hides
        // their ends.
        cairo_move_to(c, -22, -14);
        cairo_line_to(c, -22, 2);
        cairo_move_to(c, 22, -14);
        cairo_line_to(c, 22, 2);
    }
    k.stroke(pal::stone.darker(0.35), 14);
    k.roundRect(-34, -4, 68, 50, 10);
    k.fillVertical(-4, 46, pal::goldLight, pal::goldDark);
    k.stroke(pal::goldDark.darker(0.4), 4);
    k.circle(0, 14, 7);
    k.fill(pal::ink);
    cairo_new_path(c);
    cairo_move_to(c, 0, 16);
    cairo_line_to(c, 0, 32);
    k.stroke(pal::ink, 6);
}

// The two ribbons come first and cross at the bottom, with the second on top. The disc reaches up
// to y = -16 and so covers their lower ends at -6.
void drawMedal(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_move_to(c, -26, -48);
    cairo_line_to(c, -6, -6);
    cairo_line_to(c, 6, -6);
    cairo_line_to(c, -10, -48);
    cairo_close_path(c);
    k.fill(pal::terracotta);
    cairo_new_path(c);
    cairo_move_to(c, 26, -48);
    cairo_line_to(c, 6, -6);
    cairo_line_to(c, -6, -6);
    cairo_line_to(c, 10, -48);
    cairo_close_path(c);
    k.fill(pal::lapis);
    k.circle(0, 16, 32);
    k.fillVertical(-16, 48, pal::goldLight, pal::goldDark);
    k.stroke(pal::goldDark.darker(0.3), 4);
    k.star(0, 17, 20, 9, 5);
    k.fill(pal::ivory);
}

void drawPower(Canvas& k, cairo_t* c, const std::string&) {
    k.circle(0, 0, 46);
    // The gradient is centred up and to the left of the disc, which gives the flat circle the look
    // of a lit ball.
    k.fillRadial(-10, -12, 60, pal::lapisLight, pal::lapisDark);
    k.stroke(pal::gold, 5);
    cairo_new_path(c);
    cairo_move_to(c, 8, -38);
    cairo_line_to(c, -20, 6);
    cairo_line_to(c, -2, 6);
    cairo_line_to(c, -10, 38);
    cairo_line_to(c, 22, -8);
    cairo_line_to(c, 4, -8);
    cairo_close_path(c);
    k.fillVertical(-38, 38, pal::goldLight, pal::gold);
    k.stroke(pal::goldDark, 3);
}

// "nopic" adds a framed tile behind the figure, and "person" adds an outline around the head. The
// tile has to be painted before the figure.
void drawPerson(Canvas& k, cairo_t* c, const std::string& name) {
    if (name == "nopic") {
        k.roundRect(-48, -48, 96, 96, 14);
        k.fillVertical(-48, 48, pal::sand.lighter(0.2), pal::sandDark);
        k.stroke(pal::goldDark, 3);
    }
    Rgb body = name == "nopic" ? pal::ivory : pal::ivory;
    k.circle(0, -16, 17);
    k.fill(body);
    cairo_new_path(c);
    // The half circle from pi to 2 pi is the upper one, as y grows downward. Closing it draws the
    // flat base of the shoulders.
    cairo_arc(c, 0, 36, 32, kPi, 2 * kPi);
    cairo_close_path(c);
    k.fill(body);
    if (name == "person") {
        k.circle(0, -16, 17);
        k.stroke(pal::lapisDark, 3);
    }
}

// Three figures drawn from left to right, 28 apart with shoulders 42 wide, so each overlaps the
// one before it. The middle one stands 10 units higher.
void drawPlayers(Canvas& k, cairo_t* c, const std::string&) {
    for (int i = -1; i <= 1; ++i) {
        double x = i * 28, y = i == 0 ? -6 : 4;
        k.circle(x, y - 16, 12);
        k.fillPreserve(pal::ivory);
        k.stroke(pal::lapisDark, 2);
        cairo_new_path(c);
        cairo_arc(c, x, y + 22, 21, kPi, 2 * kPi);
        cairo_close_path(c);
        k.fillPreserve(pal::ivory);
        k.stroke(pal::lapisDark, 2);
    }
}

// "board" is opaque and carries a 3 x 3 chequer of 18-unit cells at a 22-unit pitch. "window" is
// the same frame with a faint fill and no cells.
void drawBoard(Canvas& k, cairo_t*, const std::string& name) {
    k.roundRect(-40, -40, 80, 80, 8);
    k.fillPreserve(name == "board" ? pal::ivory : pal::ivory, name == "board" ? 1.0 : 0.15);
    k.stroke(pal::gold, 5);
    if (name == "board") {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                k.roundRect(-32 + i * 22, -32 + j * 22, 18, 18, 3);
                k.fill((i + j) % 2 ? pal::lapis : pal::terracotta);
            }
        }
    }
}

void drawWarning(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_move_to(c, 0, -44);
    cairo_line_to(c, 48, 40);
    cairo_line_to(c, -48, 40);
    cairo_close_path(c);
    k.fillVertical(-44, 40, pal::goldLight, pal::terracotta);
    k.stroke(pal::terracottaDark, 6);
    cairo_new_path(c);
    cairo_move_to(c, 0, -16);
    // The round cap set by glyph() carries the 10-wide bar down to y = 17. The dot starts at 21,
    // which leaves a gap of 4 between them.
    cairo_line_to(c, 0, 12);
    k.stroke(pal::ink, 10);
    k.circle(0, 27, 6);
    k.fill(pal::ink);
}

void drawClose(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_move_to(c, -24, -24);
    cairo_line_to(c, 24, 24);
    cairo_move_to(c, 24, -24);
    cairo_line_to(c, -24, 24);
    // Both bars go into one stroke, so the half-transparent ink is laid down once and the crossing
    // is no darker than the arms.
    k.stroke(pal::ink, 18, 0.5);
    cairo_new_path(c);
    cairo_move_to(c, -24, -24);
    cairo_line_to(c, 24, 24);
    cairo_move_to(c, 24, -24);
    cairo_line_to(c, -24, 24);
    k.stroke(pal::ivory, 11);
}

// Sixteen sectors alternate between radius 40 and 30, giving eight teeth. Each sector is trimmed
// by 0.06 radians on both sides, which makes the flanks slope.
void drawGear(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    for (int i = 0; i < 16; ++i) {
        double a = i * kPi / 8;
        double r = (i % 2 == 0) ? 40 : 30;
        double a0 = a - kPi / 16 + 0.06, a1 = a + kPi / 16 - 0.06;
        // With no current point yet, the first line_to acts as a move_to, so the loop needs no
        // special first step.
        cairo_line_to(c, r * std::cos(a0), r * std::sin(a0));
        cairo_line_to(c, r * std::cos(a1), r * std::sin(a1));
    }
    cairo_close_path(c);
    cairo_new_sub_path(c);
    // The hole runs against the direction of the rim. Under Cairo's default winding rule the two
    // cancel out in the middle. An ordinary cairo_arc would leave it filled.
    cairo_arc_negative(c, 0, 0, 12, 2 * kPi, 0);
    k.fillPreserve(pal::ivory);
    k.stroke(pal::lapisDark, 3);
}

void drawPyramid(Canvas& k, cairo_t* c, const std::string&) {
    k.circle(22, -26, 12);
    k.fill(pal::goldLight);
    cairo_new_path(c);
    cairo_move_to(c, -44, 36);
    cairo_line_to(c, -4, -30);
    cairo_line_to(c, 36, 36);
    cairo_close_path(c);
    k.fill(pal::sand);
    cairo_new_path(c);
    cairo_move_to(c, -4, -30);
    cairo_line_to(c, 36, 36);
    cairo_line_to(c, 6, 36);
    cairo_close_path(c);
    k.fill(pal::sandDark);
    cairo_new_path(c);
    cairo_move_to(c, -44, 36);
    cairo_line_to(c, -4, -30);
    cairo_line_to(c, 36, 36);
    cairo_close_path(c);
    // Outlined last, along the whole silhouette, so the line also lies over the outer edges of the
    // shaded right face.
    k.stroke(pal::ink, 3);
}

void drawBag(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_arc(c, 0, -18, 16, kPi, 2 * kPi);
    k.stroke(pal::goldDark, 7);
    // Painted over the feet of the handle, so the handle seems to come from inside the bag.
    k.roundRect(-34, -18, 68, 60, 10);
    k.fillVertical(-18, 42, pal::goldLight, pal::gold);
    k.stroke(pal::goldDark, 4);
    ankh(k, c, 0, 14, 0.6, pal::terracottaDark);
}

// The chevron is defined once, pointing right, and turned. Any name other than the three tested
// points up.
void drawArrow(Canvas& k, cairo_t* c, const std::string& name) {
    double turn = name == "arrow_right"  ? 0
                  : name == "arrow_down" ? kPi / 2
                  : name == "arrow_left" ? kPi
                                         : -kPi / 2;
    // Positive angles turn clockwise because y grows downward, so pi/2 points down. The rotation
    // is not undone here; the restore at the end of glyph() does that.
    cairo_rotate(c, turn);
    cairo_new_path(c);
    cairo_move_to(c, -16, -34);
    cairo_line_to(c, 22, 0);
    cairo_line_to(c, -16, 34);
    k.stroke(pal::ink, 22, 0.4);
    cairo_new_path(c);
    cairo_move_to(c, -16, -34);
    cairo_line_to(c, 22, 0);
    cairo_line_to(c, -16, 34);
    k.stroke(pal::ivory, 14);
}

void drawEye(Canvas& k, cairo_t* c, const std::string&) {
    // Eye of Horus: brow, almond, pupil, the falcon's tear and spiral.
    cairo_new_path(c);
    cairo_move_to(c, -44, -22);
    cairo_curve_to(c, -20, -36, 20, -36, 46, -24);
    k.stroke(pal::lapisDark, 7);
    cairo_new_path(c);
    cairo_move_to(c, -40, 0);
    // A cubic curve reaches only three quarters of the way to its control points: the upper lid
    // peaks at -16.5, the lower one at 12. The pupil spans -12 to 8 and so fits between them.
    cairo_curve_to(c, -18, -22, 18, -22, 42, 0);
    cairo_curve_to(c, 18, 16, -18, 16, -40, 0);
    cairo_close_path(c);
    k.fillPreserve(pal::ivory);
    k.stroke(pal::lapisDark, 6);
    k.circle(0, -2, 10);
    k.fill(pal::lapisDark);
    cairo_new_path(c);
    cairo_move_to(c, -6, 10);
    cairo_line_to(c, -10, 36);
    cairo_move_to(c, 8, 10);
    cairo_curve_to(c, 20, 26, 34, 28, 30, 40);
    cairo_curve_to(c, 26, 46, 18, 40, 22, 34);
    k.stroke(pal::lapisDark, 6);
}

void drawPlus(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_move_to(c, 0, -34);
    cairo_line_to(c, 0, 34);
    cairo_move_to(c, -34, 0);
    cairo_line_to(c, 34, 0);
    // Wide and dark first, then narrower and light, leaving a rim of 4.5 units. As in drawClose,
    // the two bars form a single path.
    k.stroke(pal::goldDark, 22);
    cairo_new_path(c);
    cairo_move_to(c, 0, -34);
    cairo_line_to(c, 0, 34);
    cairo_move_to(c, -34, 0);
    cairo_line_to(c, 34, 0);
    k.stroke(pal::goldLight, 13);
}

void drawStar(Canvas& k, cairo_t*, const std::string&) {
    // Set 3 units low because a five-pointed star reaches less far down than up. With radius 48 it
    // spans -45 to about 41.8, which looks centred in the box.
    k.star(0, 3, 48, 21, 5);
    k.fillVertical(-48, 48, pal::goldLight, pal::gold.darker(0.15));
    k.stroke(pal::goldDark, 4);
}

void drawBigstar(Canvas& k, cairo_t*, const std::string&) {
    k.star(0, 0, 50, 30, 12);
    k.fillVertical(-50, 50, pal::goldLight, pal::gold);
    k.stroke(pal::goldDark, 3);
    // With six points a turn of pi/6 is exactly one vertex step, so the inner star has a notch at
    // the top where an unturned one would have a point.
    k.star(0, 0, 34, 16, 6, kPi / 6);
    k.fill(pal::terracotta.lighter(0.1));
}

void drawGift(Canvas& k, cairo_t* c, const std::string&) {
    k.roundRect(-38, -10, 76, 50, 6);
    k.fillVertical(-10, 40, pal::terracotta.lighter(0.2), pal::terracottaDark);
    // The lid overlaps the box by 4 units and is 6 wider on each side, so it must be painted after
    // the box and before the ribbon.
    k.roundRect(-44, -24, 88, 18, 5);
    k.fillVertical(-24, -6, pal::terracotta.lighter(0.3), pal::terracotta);
    cairo_new_path(c);
    cairo_rectangle(c, -7, -24, 14, 64);
    k.fill(pal::gold);
    cairo_new_path(c);
    cairo_move_to(c, 0, -24);
    // Each loop of the bow starts and ends at the knot (0, -24), and the control points alone pull
    // it out to the side.
    cairo_curve_to(c, -30, -50, -36, -22, 0, -24);
    cairo_move_to(c, 0, -24);
    cairo_curve_to(c, 30, -50, 36, -22, 0, -24);
    k.stroke(pal::gold, 6);
}

void drawScarab(Canvas& k, cairo_t* c, const std::string&) {
    // Wings, body, head and the sun disc it pushes.
    k.circle(0, -38, 10);
    k.fill(pal::terracotta);
    // Runs for -1 and +1 only. Multiplying every x by `side` mirrors the wing, so both sides
    // change together.
    for (int side = -1; side <= 1; side += 2) {
        cairo_new_path(c);
        cairo_move_to(c, side * 8, -6);
        cairo_curve_to(c, side * 50, -26, side * 52, 8, side * 46, 22);
        cairo_curve_to(c, side * 30, 12, side * 18, 6, side * 8, 8);
        cairo_close_path(c);
        k.fillVertical(-26, 22, pal::turquoise.lighter(0.2), pal::lapis);
        k.stroke(pal::lapisDark, 2.5);
    }
    cairo_new_path(c);
    cairo_save(c);
    // Makes the body an ellipse of 18 by 24. The restore comes before painting so that the outline
    // is equally thick all round. The body covers the wing roots, which start at 8 from the
    // middle.
    cairo_scale(c, 0.75, 1.0);
    cairo_arc(c, 0, 8, 24, 0, 2 * kPi);
    cairo_restore(c);
    k.fillVertical(-16, 32, pal::goldLight, pal::goldDark);
    k.stroke(pal::goldDark.darker(0.3), 2.5);
    cairo_new_path(c);
    cairo_move_to(c, 0, -14);
    cairo_line_to(c, 0, 30);
    k.stroke(pal::goldDark.darker(0.3), 2);
    k.circle(0, -20, 9);
    k.fill(pal::goldDark);
}

void drawTrophy(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_arc(c, -30, -18, 14, kPi / 2, 3 * kPi / 2);
    // Moves to the exact start of the right handle. Without it cairo_arc would draw a line across
    // from the end of the left one.
    cairo_move_to(c, 30, -32);
    cairo_arc(c, 30, -18, 14, -kPi / 2, kPi / 2);
    k.stroke(pal::goldDark, 7);
    cairo_new_path(c);
    cairo_move_to(c, -32, -38);
    // The outline goes down the right side, across the foot and back up the left with mirrored
    // coordinates. A change to one side needs the same change, with x negated, on the other.
    cairo_line_to(c, 32, -38);
    cairo_curve_to(c, 32, 0, 14, 10, 6, 14);
    cairo_line_to(c, 6, 26);
    cairo_line_to(c, 20, 36);
    cairo_line_to(c, -20, 36);
    cairo_line_to(c, -6, 26);
    cairo_line_to(c, -6, 14);
    cairo_curve_to(c, -14, 10, -32, 0, -32, -38);
    cairo_close_path(c);
    k.fillVertical(-38, 36, pal::goldLight, pal::goldDark);
    k.stroke(pal::goldDark.darker(0.3), 3);
    k.roundRect(-26, 36, 52, 10, 3);
    k.fill(pal::lapisDark);
    k.star(0, -16, 13, 6, 5);
    k.fill(pal::ivory);
}

void drawCheck(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_move_to(c, -34, 0);
    cairo_line_to(c, -8, 26);
    cairo_line_to(c, 38, -30);
    // The ivory stroke is 11 units wider than the green one and shows as a 5.5-unit edge around
    // the mark.
    k.stroke(pal::ivory, 26);
    cairo_new_path(c);
    cairo_move_to(c, -34, 0);
    cairo_line_to(c, -8, 26);
    cairo_line_to(c, 38, -30);
    k.stroke(pal::malachite, 15);
}

void drawHourglass(Canvas& k, cairo_t* c, const std::string&) {
    k.circle(0, 0, 48);
    k.fillRadial(0, -10, 56, pal::lapisLight, pal::lapisDark);
    k.stroke(pal::gold, 5);
    cairo_new_path(c);
    cairo_move_to(c, -22, -32);
    cairo_line_to(c, 22, -32);
    cairo_line_to(c, 3, 0);
    cairo_line_to(c, 22, 32);
    cairo_line_to(c, -22, 32);
    cairo_line_to(c, -3, 0);
    cairo_close_path(c);
    // Slightly transparent, so the blue disc tints the glass. The sand painted afterwards is
    // opaque.
    k.fillPreserve(pal::ivory, 0.85);
    k.stroke(pal::goldLight, 4);
    cairo_new_path(c);
    cairo_move_to(c, -12, 30);
    cairo_line_to(c, 0, 16);
    cairo_line_to(c, 12, 30);
    cairo_close_path(c);
    k.fill(pal::sand);
    cairo_new_path(c);
    cairo_move_to(c, -14, -26);
    cairo_line_to(c, 14, -26);
    cairo_line_to(c, 0, -8);
    cairo_close_path(c);
    k.fill(pal::sand);
}

// Passes 0 as maxWidth, which text() takes as no limit, so the letter keeps its full size.
void drawInstant(Canvas& k, cairo_t*, const std::string&) {
    k.star(0, 0, 48, 32, 10);
    k.fillVertical(-48, 48, pal::goldLight, pal::terracotta);
    k.stroke(pal::terracottaDark, 3);
    Rgb dark = pal::terracottaDark;
    k.text("B", Font::Body, 46, 0, 2, pal::white, 0, &dark, 3);
}

void drawBalls(Canvas& k, cairo_t*, const std::string& name) {
    // "single" draws one large centred ball, and any other name draws the pair.
    int n = name == "single" ? 1 : 2;
    for (int i = 0; i < n; ++i) {
        // In a pair the second ball sits lower right and is painted last, so it is the front one.
        // The numeral is placed at x = 14 to land on it.
        double x = n == 1 ? 0 : (i == 0 ? -14 : 14), y = n == 1 ? 0 : (i == 0 ? -10 : 10);
        k.circle(x, y, n == 1 ? 40 : 32);
        k.fillVertical(y - 40, y + 40, pal::turquoise.lighter(0.3), pal::lapis);
        k.stroke(pal::lapisDark, 4);
        k.circle(x, y, n == 1 ? 26 : 20);
        k.stroke(pal::ivory, 4, 0.8);
    }
    Rgb dark = pal::lapisDark;
    k.text(n == 1 ? "1" : "2", Font::Body, 40, n == 1 ? 0 : 14, n == 1 ? 2 : 12, pal::goldLight, 0,
           &dark, 3);
}

void drawChest(Canvas& k, cairo_t* c, const std::string&) {
    k.roundRect(-44, -8, 88, 48, 6);
    k.fillVertical(-8, 40, pal::terracotta, pal::terracottaDark);
    k.stroke(pal::goldDark, 4);
    cairo_new_path(c);
    cairo_move_to(c, -44, -8);
    // The control points lie at -44, but the curve itself rises only to -35: a quarter of -8 plus
    // three quarters of -44.
    cairo_curve_to(c, -44, -44, 44, -44, 44, -8);
    cairo_close_path(c);
    k.fillVertical(-40, -8, pal::terracotta.lighter(0.25), pal::terracotta);
    k.stroke(pal::goldDark, 4);
    for (double x : {-28.0, 28.0}) {
        cairo_new_path(c);
        cairo_move_to(c, x, -34);
        cairo_line_to(c, x, 40);
        k.stroke(pal::gold, 7);
    }
    // Painted after the lid and bands so that the latch lies across the seam between lid and box.
    k.roundRect(-9, -16, 18, 22, 3);
    k.fillPreserve(pal::goldLight);
    k.stroke(pal::goldDark, 2);
}

void drawPointer(Canvas& k, cairo_t* c, const std::string&) {
    // Points to the left: the game anchors it at its left middle, on the target.
    cairo_new_path(c);
    // The tip lies on the left edge of the 100-unit box at mid-height. Moving it would shift the
    // spot the pointer appears to indicate.
    cairo_move_to(c, -50, 0);
    cairo_line_to(c, -6, -34);
    cairo_line_to(c, -6, -14);
    cairo_line_to(c, 48, -14);
    cairo_line_to(c, 48, 14);
    cairo_line_to(c, -6, 14);
    cairo_line_to(c, -6, 34);
    cairo_close_path(c);
    k.fillVertical(-34, 34, pal::goldLight, pal::terracotta);
    k.stroke(pal::terracottaDark, 4);
}

void drawPuzzle(Canvas& k, cairo_t* c, const std::string&) {
    cairo_new_path(c);
    cairo_move_to(c, -36, -36);
    cairo_line_to(c, -8, -36);
    // Goes clockwise from the top left. The top and right arcs swell outward as knobs, to -48 and
    // 48, with short lines joining them to the edges.
    cairo_arc(c, 0, -38, 10, kPi, 2 * kPi);
    cairo_line_to(c, 36, -36);
    cairo_line_to(c, 36, -8);
    cairo_arc(c, 38, 0, 10, -kPi / 2, kPi / 2);
    cairo_line_to(c, 36, 36);
    cairo_line_to(c, -36, 36);
    cairo_line_to(c, -36, 8);
    // Running the angle downward from pi/2 to -pi/2 passes through 0, so this arc bulges right,
    // into the piece, and forms the socket. cairo_arc would go the other way and make a third
    // knob.
    cairo_arc_negative(c, -34, 0, 10, kPi / 2, -kPi / 2);
    cairo_close_path(c);
    k.fillVertical(-46, 36, pal::turquoise.lighter(0.2), pal::lapis);
    k.stroke(pal::lapisDark, 4);
}

void drawQuestion(Canvas& k, cairo_t*, const std::string&) {
    Rgb dark = pal::lapisDark;
    k.text("?", Font::Body, 70, 0, 2, pal::ivory, 0, &dark, 3);
}

void drawSocial(Canvas& k, cairo_t*, const std::string&) {
    k.roundRect(-44, -44, 88, 88, 16);
    k.fillVertical(-44, 44, pal::lapisLight, pal::lapis);
    // A glyph inside a glyph: the inner call scales by 0.7 on top of the current transform and
    // restores it afterwards.
    k.glyph("person", 0, 4, 70);
}

void drawApple(Canvas& k, cairo_t*, const std::string&) {
    k.roundRect(-44, -44, 88, 88, 16);
    k.fillVertical(-44, 44, pal::stone.darker(0.2), pal::ink);
    k.text("A", Font::Body, 56, 0, 2, pal::ivory);
}

void drawAnkh(Canvas& k, cairo_t* c, const std::string&) {
    ankh(k, c, 0, 0, 1.2, pal::gold);
}

void drawLotus(Canvas& k, cairo_t* c, const std::string&) {
    // Five petals, 0.42 radians or about 24 degrees apart, from 48 degrees left to 48 right. Later
    // petals overlap earlier ones.
    for (int i = -2; i <= 2; ++i) {
        // Saved and restored for each petal, since cairo_rotate adds to the current transform and
        // the angles would otherwise accumulate.
        cairo_save(c);
        cairo_rotate(c, i * 0.42);
        cairo_new_path(c);
        cairo_move_to(c, 0, 30);
        cairo_curve_to(c, -16, 0, -10, -30, 0, -42);
        cairo_curve_to(c, 10, -30, 16, 0, 0, 30);
        cairo_close_path(c);
        k.fillVertical(-42, 30, pal::ivory, pal::rose);
        k.stroke(pal::terracottaDark, 2);
        cairo_restore(c);
    }
}

// The shop's item pictures are the glyphs of what they sell, a little larger than the icons.
struct ShopItemGlyph {
    const char* name;
    // Must be a name found in kGlyphs. A wrong one ends in the unknownGlyph block, and a shop
    // item's own name here would call itself without end.
    const char* glyph;
    // Relative to the 100-unit box of the shop item, not in pixels. A shopitem1 drawn at 200 holds
    // a coin of 90% of that, 180.
    double size;
};
const ShopItemGlyph kShopItems[] = {
    {"shopitem1", "coin", 90},   {"shopitem2", "chip", 90},    {"shopitem3", "single", 96},
    {"shopitem4", "double", 96}, {"shopitem5", "instant", 96}, {"shopitem6", "chest", 96},
};

// A name that is in kGlyphs but not in kShopItems draws nothing at all, so a new shop item needs
// an entry in both tables.
void drawShopItem(Canvas& k, cairo_t*, const std::string& name) {
    for (const ShopItemGlyph& item : kShopItems)
        if (name == item.name) k.glyph(item.glyph, 0, 0, item.size);
}

void unknownGlyph(Canvas& k, cairo_t*, const std::string&) {
    // An unknown glyph name is a mistake in the list: make it obvious.
    k.roundRect(-40, -40, 80, 80, 8);
    k.fill(pal::terracotta);
}

// Several names may share one function. The function receives the name it was asked for and picks
// its variant from that.
struct GlyphEntry {
    const char* name;
    GlyphDrawing draw;
};

// Searched from the top by exact, case-sensitive name, and the first match wins. A new variant of
// an existing drawing needs a row here as well as a test for its name in the function, or it falls
// into that function's default form.
const GlyphEntry kGlyphs[] = {
    {"coin", drawCoin},
    {"chip", drawChip},
    {"key", drawKey},
    {"xp", drawXp},
    {"lock", drawLock},
    {"padlock", drawLock},
    {"unlock", drawLock},
    {"medal", drawMedal},
    {"power", drawPower},
    {"person", drawPerson},
    {"nopic", drawPerson},
    {"players", drawPlayers},
    {"board", drawBoard},
    {"window", drawBoard},
    {"warning", drawWarning},
    {"close", drawClose},
    {"gear", drawGear},
    {"pyramid", drawPyramid},
    {"bag", drawBag},
    {"arrow_left", drawArrow},
    {"arrow_right", drawArrow},
    {"arrow_up", drawArrow},
    {"arrow_down", drawArrow},
    {"eye", drawEye},
    {"plus", drawPlus},
    {"star", drawStar},
    {"bigstar", drawBigstar},
    {"gift", drawGift},
    {"scarab", drawScarab},
    {"trophy", drawTrophy},
    {"check", drawCheck},
    {"hourglass", drawHourglass},
    {"instant", drawInstant},
    {"single", drawBalls},
    {"double", drawBalls},
    {"chest", drawChest},
    {"pointer", drawPointer},
    {"puzzle", drawPuzzle},
    {"question", drawQuestion},
    {"social", drawSocial},
    {"apple", drawApple},
    {"ankh", drawAnkh},
    {"lotus", drawLotus},
    {"shopitem1", drawShopItem},
    {"shopitem2", drawShopItem},
    {"shopitem3", drawShopItem},
    {"shopitem4", drawShopItem},
    {"shopitem5", drawShopItem},
    {"shopitem6", drawShopItem},
};

}  // namespace

// Glyphs are drawn in a 100 x 100 box centred on the origin.
void Canvas::glyph(const std::string& name, double cx, double cy, double size) {
    cairo_t* c = cr_;
    // Protects the caller's transform, pen, source, font and clip, so drawings may change them
    // freely. The current path is not part of the saved state, and a path the caller had pending
    // is lost.
    cairo_save(c);
    cairo_translate(c, cx, cy);
    // Scales pen widths and font sizes together with the coordinates. At size 50 the coin's 5-unit
    // rim is 2.5 units thick for the caller.
    cairo_scale(c, size / 100.0, size / 100.0);
    // The drawings count on round ends and corners and do not set them themselves.
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
    const auto known = std::find_if(std::begin(kGlyphs), std::end(kGlyphs),
                                    [&](const GlyphEntry& e) { return name == e.name; });
    (known != std::end(kGlyphs) ? known->draw : unknownGlyph)(*this, c, name);
    cairo_restore(c);
}

// Encodes the canvas as it stands and returns the complete JPEG file. The pixels are not changed,
// so it can be called repeatedly or between drawing steps.
std::string Canvas::jpegBytes(int quality) const {
    // Cairo may still hold pending drawing, which has to reach memory before the pixels are read
    // directly.
    cairo_surface_flush(surface_);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // With the library's standard handler a fatal error ends the process, so the calls below have
    // no failure results to check.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes the library allocate the output. Pointer and size are
    // final only after jpeg_finish_compress, because the buffer may be replaced as it grows.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width_);
    info.image_height = static_cast<JDIMENSION>(height_);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // quantization tables, so the quality must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // One row of packed RGB, reused for every line, since the surface stores four bytes per pixel
    // and the encoder takes three.
    std::vector<unsigned char> row(static_cast<size_t>(width_) * 3);
    for (int y = 0; y < height_; ++y) {
        // Rows are found by the surface's stride, in bytes, which Cairo may make larger than width
        // * 4. Each pixel is one 32-bit value with alpha in the top byte, so the shifts work for
        // either byte order: 0xFF204060 gives 32, 64, 96.
        const uint32_t* px =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width_; ++x) {
            // Backgrounds are opaque, so premultiplied and plain colour agree.
            row[x * 3 + 0] = static_cast<unsigned char>((px[x] >> 16) & 0xff);
            row[x * 3 + 1] = static_cast<unsigned char>((px[x] >> 8) & 0xff);
            row[x * 3 + 2] = static_cast<unsigned char>(px[x] & 0xff);
        }
        JSAMPROW rows[1] = {row.data()};
        // One row per call. All height_ rows must have been written before jpeg_finish_compress.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copies the data out while the buffer still exists. jpeg_destroy_compress does not release
    // the output buffer, which came from malloc and is freed separately.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

}  // namespace assetgen
