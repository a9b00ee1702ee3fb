// Drawing helpers over Cairo: the game's palette, rounded shapes, gradients, text in the art fonts
// and the small glyph set (ankh, eye, scarab, pyramid, coin, chip, key ...) the pictures are made
// of.
#pragma once

#include <cairo.h>

#include <string>

namespace assetgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
    Rgb mix(const Rgb& o, double t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t};
    }
    Rgb lighter(double t) const { return mix({1, 1, 1}, t); }
    Rgb darker(double t) const { return mix({0, 0, 0}, t); }
};

// The ancient-Egypt palette every picture draws from.
namespace pal {
constexpr Rgb rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}
constexpr Rgb sand = rgb(222, 184, 125);
constexpr Rgb sandDark = rgb(176, 128, 72);
constexpr Rgb papyrus = rgb(240, 222, 178);
constexpr Rgb ivory = rgb(250, 243, 224);
constexpr Rgb lapis = rgb(38, 70, 150);
constexpr Rgb lapisDark = rgb(20, 36, 86);
constexpr Rgb lapisLight = rgb(86, 128, 210);
constexpr Rgb gold = rgb(232, 178, 48);
constexpr Rgb goldLight = rgb(255, 226, 120);
constexpr Rgb goldDark = rgb(150, 98, 18);
constexpr Rgb terracotta = rgb(190, 84, 52);
constexpr Rgb terracottaDark = rgb(120, 44, 26);
constexpr Rgb turquoise = rgb(46, 176, 170);
constexpr Rgb malachite = rgb(52, 150, 84);
constexpr Rgb purple = rgb(112, 58, 150);
constexpr Rgb stone = rgb(128, 122, 112);
constexpr Rgb ink = rgb(40, 15, 2);
constexpr Rgb night = rgb(12, 16, 40);
constexpr Rgb white = rgb(255, 255, 255);
constexpr Rgb ice = rgb(190, 228, 250);
constexpr Rgb choco = rgb(104, 56, 30);
constexpr Rgb rose = rgb(226, 120, 150);
}  // namespace pal

// Looks a colour up by the name used in the asset list (purple, gray, lapis, ...).
Rgb namedColor(const std::string& name);
// The five ball colours, one per column B I N G O (1..5).
Rgb columnColor(int column);

enum class Font { Title, Bold, Body };

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Paths (they replace the current path).
    void roundRect(double x, double y, double w, double h, double r);
    void circle(double cx, double cy, double r);
    void star(double cx, double cy, double outer, double inner, int points, double turn = 0);

    void fill(const Rgb& c, double alpha = 1.0);
    void fillPreserve(const Rgb& c, double alpha = 1.0);
    void stroke(const Rgb& c, double width, double alpha = 1.0);
    void strokePreserve(const Rgb& c, double width, double alpha = 1.0);
    // Vertical gradient over [y0, y1] from top colour to bottom colour, keeping the path.
    void fillVertical(double y0, double y1, const Rgb& top, const Rgb& bottom, double alpha = 1.0);
    void fillRadial(double cx, double cy, double r, const Rgb& inner, const Rgb& outer,
                    double innerAlpha = 1.0, double outerAlpha = 1.0);

    // A framed, shaded slab: the base of buttons, plates and boxes.
    void slab(double x, double y, double w, double h, double r, const Rgb& base, const Rgb& border,
              double borderWidth, bool gloss);

    // Text centred on (cx, cy), shrunk to fit maxWidth; an outline is drawn under the fill.
    void text(const std::string& s, Font font, double size, double cx, double cy, const Rgb& color,
              double maxWidth = 0, const Rgb* outline = nullptr, double outlineWidth = 0);
    // Gradient display lettering (gold, red ...) with a dark outline and a soft drop shadow.
    void displayText(const std::string& s, Font font, double size, double cx, double cy,
                     const Rgb& top, const Rgb& bottom, const Rgb& outline, double maxWidth);

    // One glyph fitted into a square of `size` centred on (cx, cy).
    void glyph(const std::string& name, double cx, double cy, double size);

    // The picture as JPEG bytes (opaque pictures only: alpha is dropped).
    std::string jpegBytes(int quality) const;

private:
    void setFont(Font font, double size);
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace assetgen
