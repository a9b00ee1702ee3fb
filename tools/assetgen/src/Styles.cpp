// Every look of the asset list, drawn with the Canvas helpers in the game's palette.
#include "Styles.h"

#include <cmath>
#include <functional>
#include <map>

namespace assetgen {
namespace {

// Turns one asset-list item into a picture by looking up its style name and running the matching
// drawing function on the canvas. drawStyle finds the function in the table returned by styles().
// The functions keep no state of their own between calls, so a picture depends on the canvas size
// and the item's attributes. Theme pictures go through drawScene, which takes its colours from
// skyFor and its subject from drawMotif. Later shapes paint over earlier ones on one cairo
// context, so the order of calls decides what is visible, and leftover paths or clips would affect
// the next shape.
constexpr double kPi = 3.14159265358979323846;
using Fn = std::function<void(Canvas&, const Item&)>;

// The position in this array is the theme number less one, and the same numbers select the colours
// in skyFor and the subject in drawMotif. Reordering the titles without reordering those cases
// would put a name under the wrong picture.
const char* const kThemeTitles[12] = {
    "Way to Eternity",   "Valley of the Kings", "Hall of Souls",  "City of a Hundred Gates",
    "Gifts of the Nile", "The Great Sphinx",    "Temple of Amun", "Pyramid of Pyramids",
    "Colossi of Memnon", "The Boy King",        "King of Kings",  "Feast of Hathor"};

// A scene id: 1..12 the themes, 101..102 the special rooms, 201 the tournament.
int sceneId(const std::string& kind, int index) {
    // Special rooms are numbered from 1, so index 2 becomes scene 102. The offset keeps them clear
    // of the themes' 1..12.
    if (kind == "special") return 100 + index;
    // The tournament has a single scene, so the index plays no part here. Scene 201 has no case of
    // its own in skyFor or drawMotif and is served by their default branches.
    if (kind == "tournament") return 201;
    // Kinds other than the two above, "regular" among them, use the index unchanged as the theme
    // number.
    return index;
}

// The three colours a scene starts from: `top` and `bottom` are the ends of the sky gradient, and
// `ground` is the middle tone from which dunes() derives its lighter crest and darker foot.
struct Sky {
    Rgb top, bottom, ground;
};

// Picks the colours for a scene id. The ids have to agree with the cases in drawMotif, since
// drawScene passes the same id to both. An id without a case, such as 201, falls to the golden
// tournament colours.
Sky skyFor(int id) {
    using namespace pal;
    switch (id) {
        case 1:
            return {rgb(58, 34, 96), rgb(236, 140, 80), sand};
        case 2:
            return {rgb(70, 110, 180), rgb(246, 196, 150), sandDark};
        case 3:
            return {rgb(14, 22, 62), rgb(58, 70, 140), rgb(120, 96, 70)};
        case 4:
            return {rgb(224, 140, 60), rgb(252, 222, 140), sand};
        case 5:
            return {rgb(60, 150, 170), rgb(200, 232, 220), rgb(150, 170, 90)};
        case 6:
            return {rgb(210, 90, 50), rgb(250, 190, 110), sand};
        case 7:
            return {rgb(26, 44, 110), rgb(90, 120, 200), sandDark};
        case 8:
            return {rgb(60, 130, 210), rgb(180, 220, 250), sand};
        case 9:
            return {rgb(180, 90, 130), rgb(250, 190, 170), sand};
        case 10:
            return {rgb(16, 26, 70), rgb(44, 70, 150), rgb(90, 70, 50)};
        case 11:
            return {rgb(140, 40, 30), rgb(240, 150, 80), sandDark};
        case 12:
            return {rgb(200, 90, 120), rgb(252, 200, 190), sand};
        case 101:
            return {rgb(90, 150, 210), rgb(220, 240, 252), rgb(230, 244, 252)};
        case 102:
            return {rgb(90, 40, 30), rgb(220, 130, 140), rgb(120, 64, 36)};
        default:
            return {rgb(150, 90, 20), rgb(250, 210, 110), sandDark};
    }
}

// Draws the whole triangle in the lit colour and then lays the shaded face over its right part.
// `base` is the y of the ground line and y grows downwards, so the apex is at base - h. With cx =
// 50 and w = 100 the feet are at 0 and 100, and the shade covers the foot from 62 to 100, which
// makes the edge between the faces slant.
void pyramidShape(Canvas& cv, double cx, double base, double w, double h, const Rgb& lit,
                  const Rgb& shade) {
    cairo_t* c = cv.cr();
    cairo_new_path(c);
    cairo_move_to(c, cx - w / 2, base);
    cairo_line_to(c, cx, base - h);
    cairo_line_to(c, cx + w / 2, base);
    cairo_close_path(c);
    cv.fill(lit);
    cairo_new_path(c);
    cairo_move_to(c, cx, base - h);
    cairo_line_to(c, cx + w / 2, base);
    cairo_line_to(c, cx + w * 0.12, base);
    cairo_close_path(c);
    cv.fill(shade);
}

// Fills the ground from a gently waving crest down to the bottom of the box. `horizon` is a
// distance below y, not an absolute coordinate, so callers can lower the ground by adding to it,
// as the mask and trophy scenes do. The crest starts at the horizon on the left and ends 2% of the
// height above it on the right.
void dunes(Canvas& cv, double x, double y, double w, double h, double horizon, const Rgb& g) {
    cairo_t* c = cv.cr();
    cairo_new_path(c);
    cairo_move_to(c, x, y + horizon);
    cairo_curve_to(c, x + w * 0.3, y + horizon - h * 0.05, x + w * 0.6, y + horizon + h * 0.04,
                   x + w, y + horizon - h * 0.02);
    cairo_line_to(c, x + w, y + h);
    cairo_line_to(c, x, y + h);
    cairo_close_path(c);
    cv.fillVertical(y + horizon, y + h, g.lighter(0.1), g.darker(0.25));
    // Leaves no path behind, so a motif can start its own shape right after the ground without the
    // dune outline joining in.
    cairo_new_path(c);
}

// Declared ahead because drawScene calls it before its definition. The last arguments are worked
// out once in drawScene: `horizon` is measured from y, `base` is the same line as an absolute y,
// `cx` is the middle of the box, and `s` is the shorter side, used for parts that should not
// stretch in a wide or tall box.
void drawMotif(Canvas& cv, double x, double y, double w, double h, int id, const Sky& sky,
               double horizon, double base, double cx, double s);

// One themed picture in the box (x, y, w, h): sky, ground and the theme's motif.
void drawScene(Canvas& cv, double x, double y, double w, double h, int id) {
    using namespace pal;
    cairo_t* c = cv.cr();
    Sky sky = skyFor(id);
    // Motifs, rays and signs run past the box, so drawing is clipped to it until the restore at
    // the end. A cairo clip narrows the one already in force, so a rounded clip set by a caller
    // such as styleTheme still holds in here.
    cairo_save(c);
    cairo_rectangle(c, x, y, w, h);
    cairo_clip(c);
    cairo_new_path(c);
    // cairo_clip uses up the current path, so the same rectangle has to be built again before the
    // sky can be filled.
    cairo_rectangle(c, x, y, w, h);
    cv.fillVertical(y, y + h * 0.72, sky.top, sky.bottom);
    cairo_new_path(c);
    // The ground line sits at 72% of the height. In a box of height 100 at y = 0 the sky gradient
    // ends at 72 and the ground takes the remaining 28.
    double horizon = h * 0.72, s = std::min(w, h);
    double cx = x + w / 2, base = y + horizon;
    // Sun or moon, and stars on the night scenes.
    bool night = id == 3 || id == 10 || id == 7;
    cv.circle(x + w * 0.76, y + h * 0.2, s * 0.1);
    cv.fillRadial(x + w * 0.76, y + h * 0.2, s * 0.1, night ? ivory : goldLight,
                  night ? papyrus : gold);
    cairo_new_path(c);
    // Scene 1 gets stars as well but keeps the golden disc, because it is not counted as a night
    // scene.
    if (night || id == 1) {
        for (int i = 0; i < 24; ++i) {
            // Scatters the stars by taking multiples of fixed steps modulo the width and the upper
            // half of the height. There is no random source, so a scene comes out the same on each
            // run. With w = 200, star 3 lands at 291.9 mod 200 = 91.9.
            double sx = x + std::fmod(i * 97.3, w), sy = y + std::fmod(i * 53.7, h * 0.5);
            cv.circle(sx, sy, s * 0.006 + (i % 3) * 0.6);
            cv.fill(ivory, 0.8);
        }
    }
    // Comes after the sun and stars so that the motif hides whatever part of them lies behind it,
    // and before the signs so that these show on top of the ground.
    drawMotif(cv, x, y, w, h, id, sky, horizon, base, cx, s);
    // Carved signs along the ground: every part of a picture has something to show.
    const char* signs[] = {"ankh", "eye", "scarab", "lotus", "pyramid"};
    // The signs are drawn at full strength into a separate group and blended once at 22%. Giving
    // each shape that alpha directly would show darker patches wherever parts of a sign overlap.
    cairo_push_group(c);
    double sign = s * 0.085;
    for (int row = 0; row < 2; ++row) {
        // Places the two rows at 42% and 78% of the ground's depth. For a box of height 100 that
        // is about 12 and 22 below the horizon.
        double gy = base + (h - horizon) * (0.42 + row * 0.36);
        // Signs stand 1.6 sign widths apart, and the row runs one sign past the right edge so that
        // no gap is left there; the clip cuts the surplus. The loop ends because the sign size is
        // above zero, so the box needs a positive width and height.
        for (int i = 0; i * sign * 1.6 < w + sign; ++i) {
            // The second row is shifted by 0.8 of a sign, half the spacing, so the rows interlock.
            // The scene id shifts the sequence: scene 8 starts its first row at 8 mod 5 = 3, the
            // lotus, and its second at 10 mod 5 = 0, the ankh.
            cv.glyph(signs[(i + row * 2 + id) % 5], x + sign * (0.8 + i * 1.6 + row * 0.8), gy,
                     sign);
        }
    }
    cairo_pop_group_to_source(c);
    cairo_paint_with_alpha(c, 0.22);
    // Takes the clip off again and drops the sign group as the paint source, returning the context
    // to the caller as it was.
    cairo_restore(c);
}

// Paints the subject of one scene over the finished sky. It sets no clip itself and relies on
// drawScene's. Most measures are fractions of the box so that a scene works both as a small tile
// and as a full background, and within a case the distant parts come first because later shapes
// cover earlier ones.
void drawMotif(Canvas& cv, double x, double y, double w, double h, int id, const Sky& sky,
               double horizon, double base, double cx, double s) {
    using namespace pal;
    cairo_t* c = cv.cr();
    switch (id) {
        case 1: {  // a winding path to a far pyramid
            dunes(cv, x, y, w, h, horizon, sky.ground);
            pyramidShape(cv, cx + w * 0.05, base, w * 0.42, h * 0.34, sandDark.lighter(0.3),
                         sandDark.darker(0.2));
            // Nine dots climb from the bottom edge towards the horizon as t goes from 0 to 1. The
            // sideways swing shrinks with 1 - t and the radius falls from 0.033 to 0.009 of the
            // short side, which makes the path recede towards the pyramid.
            for (int i = 0; i < 9; ++i) {
                double t = i / 8.0;
                double px = cx + std::sin(t * 5) * w * 0.18 * (1 - t);
                double py = y + h - (h - horizon) * t * 0.95;
                cv.circle(px, py, s * 0.03 * (1.1 - t * 0.8));
                cv.fill(goldLight, 0.9);
            }
            break;
        }
        case 2: {  // cliffs with tomb doorways
            cairo_new_path(c);
            cairo_move_to(c, x, base);
            cairo_line_to(c, x, y + h * 0.35);
            cairo_line_to(c, x + w * 0.3, y + h * 0.28);
            cairo_line_to(c, x + w * 0.55, y + h * 0.4);
            cairo_line_to(c, x + w * 0.8, y + h * 0.3);
            cairo_line_to(c, x + w, y + h * 0.38);
            cairo_line_to(c, x + w, base);
            cairo_close_path(c);
            cv.fillVertical(y + h * 0.28, base, sandDark.lighter(0.2), terracottaDark);
            cairo_new_path(c);
            // The doorways stand at 22%, 50% and 78% of the width. Each dark opening is 0.1 of the
            // short side wide and gets a gold lintel of 0.14, which overhangs it equally on both
            // sides.
            for (int i = 0; i < 3; ++i) {
                double dx = x + w * (0.22 + i * 0.28);
                cv.roundRect(dx - s * 0.05, base - h * 0.2, s * 0.1, h * 0.2, s * 0.02);
                cv.fill(ink, 0.85);
                cv.roundRect(dx - s * 0.07, base - h * 0.23, s * 0.14, h * 0.03, 2);
                cv.fill(gold);
            }
            dunes(cv, x, y, w, h, horizon + h * 0.02, sky.ground);
            break;
        }
        case 3: {  // the scales of judgement and the feather
            dunes(cv, x, y, w, h, horizon, sky.ground);
            cairo_new_path(c);
            cairo_move_to(c, cx, base);
            cairo_line_to(c, cx, y + h * 0.3);
            cairo_move_to(c, cx - w * 0.3, y + h * 0.34);
            cairo_line_to(c, cx + w * 0.3, y + h * 0.34);
            cv.stroke(gold, s * 0.025);
            // Runs once for side -1 and once for +1, so both pans hang at the same distance from
            // the middle post, exactly under the ends of the beam.
            for (int side = -1; side <= 1; side += 2) {
                double px = cx + side * w * 0.3;
                cairo_new_path(c);
                cairo_move_to(c, px, y + h * 0.34);
                cairo_line_to(c, px - s * 0.08, y + h * 0.5);
                cairo_move_to(c, px, y + h * 0.34);
                cairo_line_to(c, px + s * 0.08, y + h * 0.5);
                cv.stroke(goldLight, s * 0.008);
                cairo_new_path(c);
                // With y growing downwards, the angles from 0 to pi trace the lower half of the
                // circle. The closed path is therefore a bowl with its flat rim on top, where the
                // two cords end.
                cairo_arc(c, px, y + h * 0.5, s * 0.09, 0, kPi);
                cairo_close_path(c);
                cv.fill(gold);
            }
            cairo_new_path(c);
            // The feather uses the x of the right pan and starts 3% of the height above the pan's
            // rim, so the two must be moved together.
            double fx = cx + w * 0.3, fy = y + h * 0.47;
            cairo_move_to(c, fx, fy);
            cairo_curve_to(c, fx - s * 0.05, fy - s * 0.08, fx - s * 0.02, fy - s * 0.18,
                           fx + s * 0.02, fy - s * 0.2);
            cairo_curve_to(c, fx + s * 0.03, fy - s * 0.12, fx + s * 0.02, fy - s * 0.05, fx, fy);
            cv.fill(ivory);
            cv.glyph("ankh", x + w * 0.5, y + h * 0.2, s * 0.12);
            break;
        }
        case 4: {  // pylon gates one behind the other
            dunes(cv, x, y, w, h, horizon, sky.ground);
            // Counts down so that the farthest gate is painted first and nearer ones cover it. The
            // scale k goes 0.56, 0.78, 1.0, and the farther gates also get darker stone.
            for (int i = 2; i >= 0; --i) {
                double k = 1.0 - i * 0.22, gw = w * 0.7 * k, gh = h * 0.42 * k;
                double gx = cx - gw / 2, gy = base - gh;
                Rgb stoneCol = sand.mix(terracotta, 0.15 + i * 0.12).darker(i * 0.1);
                for (int side = 0; side < 2; ++side) {
                    double px = gx + side * gw * 0.58;
                    cairo_new_path(c);
                    cairo_move_to(c, px, base);
                    cairo_line_to(c, px + gw * 0.05, gy);
                    cairo_line_to(c, px + gw * 0.37, gy);
                    cairo_line_to(c, px + gw * 0.42, base);
                    cairo_close_path(c);
                    cv.fill(stoneCol);
                }
                // The towers take 0 to 0.42 and 0.58 to 1 of the gate's width. The doorway is 0.16
                // wide around the centre and so fills exactly the space between them at the foot;
                // changing a tower's width means changing this too.
                cv.roundRect(cx - gw * 0.08, gy + gh * 0.25, gw * 0.16, gh * 0.75, 2);
                cv.fill(ink, 0.7);
            }
            break;
        }
        case 5: {  // the river, a boat and papyrus
            dunes(cv, x, y, w, h, horizon, sky.ground);
            cairo_new_path(c);
            cairo_move_to(c, x, base + h * 0.06);
            cairo_curve_to(c, x + w * 0.4, base + h * 0.02, x + w * 0.6, base + h * 0.14, x + w,
                           base + h * 0.08);
            cairo_line_to(c, x + w, base + h * 0.2);
            // The lower bank is traced from right to left, which continues the outline from the
            // end of the upper bank and closes the river as one band.
            cairo_curve_to(c, x + w * 0.6, base + h * 0.26, x + w * 0.4, base + h * 0.14, x,
                           base + h * 0.2);
            cairo_close_path(c);
            cv.fillVertical(base, base + h * 0.26, turquoise.lighter(0.3), lapis);
            cairo_new_path(c);
            double bx = cx - w * 0.05, by = base + h * 0.1;
            cairo_move_to(c, bx - w * 0.22, by - h * 0.04);
            cairo_curve_to(c, bx - w * 0.1, by + h * 0.04, bx + w * 0.1, by + h * 0.04,
                           bx + w * 0.22, by - h * 0.04);
            cairo_close_path(c);
            cv.fill(terracottaDark);
            cairo_new_path(c);
            cairo_move_to(c, bx, by);
            cairo_line_to(c, bx, by - h * 0.28);
            cv.stroke(ink, s * 0.012);
            cairo_new_path(c);
            cairo_move_to(c, bx + s * 0.01, by - h * 0.27);
            cairo_line_to(c, bx + w * 0.16, by - h * 0.06);
            cairo_line_to(c, bx + s * 0.01, by - h * 0.06);
            cairo_close_path(c);
            cv.fill(ivory);
            // The reeds stand in the left quarter of the picture, with tops at 0, 5% or 10% of the
            // height above the horizon line, chosen by i mod 3 so that neighbours differ. The
            // round head repeats the same expression as the end of the stem in order to sit on it.
            for (int i = 0; i < 5; ++i) {
                double px = x + w * (0.04 + i * 0.045);
                cairo_new_path(c);
                cairo_move_to(c, px, y + h);
                cairo_line_to(c, px + s * 0.02, base - h * 0.05 * (i % 3));
                cv.stroke(malachite.darker(0.2), s * 0.01);
                cv.circle(px + s * 0.02, base - h * 0.05 * (i % 3), s * 0.025);
                cv.fill(malachite);
            }
            break;
        }
        case 6: {  // the sphinx
            dunes(cv, x, y, w, h, horizon, sky.ground);
            pyramidShape(cv, x + w * 0.78, base, w * 0.36, h * 0.3, sand.darker(0.05), sandDark);
            cv.roundRect(x + w * 0.12, base - h * 0.16, w * 0.56, h * 0.16, s * 0.03);
            cv.fill(sandDark.lighter(0.15));
            cv.roundRect(x + w * 0.08, base - h * 0.05, w * 0.2, h * 0.05, s * 0.02);
            cv.fill(sandDark);
            // The head is laid over the body block, and the headcloth after it is half transparent
            // so that the head still shows through. The lapis stripes come last, otherwise the
            // cloth would tint them.
            cv.roundRect(x + w * 0.2, base - h * 0.36, w * 0.16, h * 0.24, s * 0.04);
            cv.fill(sandDark.lighter(0.25));
            cairo_new_path(c);
            cairo_move_to(c, x + w * 0.16, base - h * 0.14);
            cairo_line_to(c, x + w * 0.2, base - h * 0.36);
            cairo_line_to(c, x + w * 0.36, base - h * 0.36);
            cairo_line_to(c, x + w * 0.42, base - h * 0.14);
            cairo_close_path(c);
            cv.fill(gold, 0.55);
            for (int i = 0; i < 4; ++i) {
                cairo_new_path(c);
                cairo_move_to(c, x + w * (0.18 + i * 0.015), base - h * (0.3 - i * 0.04));
                cairo_line_to(c, x + w * (0.4 - i * 0.01), base - h * (0.3 - i * 0.04));
                cv.stroke(lapis, s * 0.008, 0.8);
            }
            break;
        }
        case 7: {  // temple columns and the ram's sun
            dunes(cv, x, y, w, h, horizon, sky.ground);
            cv.roundRect(x + w * 0.06, y + h * 0.3, w * 0.88, h * 0.06, 2);
            cv.fill(sand);
            for (int i = 0; i < 5; ++i) {
                double px = x + w * (0.12 + i * 0.19);
                // The shaft's height is what remains between the beam at 36% of the height and the
                // horizon, so the columns reach the ground line in a box of any height.
                cv.roundRect(px - s * 0.04, y + h * 0.36, s * 0.08, base - y - h * 0.36, 3);
                cv.fillVertical(y + h * 0.36, base, sand.lighter(0.2), sandDark);
                cairo_new_path(c);
                cv.roundRect(px - s * 0.06, y + h * 0.34, s * 0.12, h * 0.04, 3);
                cv.fill(gold);
            }
            cv.glyph("eye", cx, y + h * 0.2, s * 0.22);
            break;
        }
        case 8: {  // three pyramids
            dunes(cv, x, y, w, h, horizon, sky.ground);
            pyramidShape(cv, x + w * 0.25, base, w * 0.36, h * 0.26, sand, sandDark);
            pyramidShape(cv, x + w * 0.8, base, w * 0.3, h * 0.2, sand, sandDark);
            // The largest pyramid is painted last and set 2 points lower, so it stands in front of
            // the other two.
            pyramidShape(cv, x + w * 0.52, base + 2, w * 0.56, h * 0.44, sand.lighter(0.15),
                         sandDark);
            cairo_new_path(c);
            // A small triangle over the tip makes the golden cap. The pyramid's sides spread 0.28w
            // over 0.44h, which is about 0.032w at a depth of 0.05h; the cap's half width of 0.03w
            // therefore stays just inside them.
            cairo_move_to(c, x + w * 0.52, base - h * 0.44);
            cairo_line_to(c, x + w * 0.49, base - h * 0.39);
            cairo_line_to(c, x + w * 0.55, base - h * 0.39);
            cairo_close_path(c);
            cv.fill(goldLight);
            break;
        }
        case 9: {  // two seated colossi
            dunes(cv, x, y, w, h, horizon, sky.ground);
            for (int i = 0; i < 2; ++i) {
                double px = x + w * (0.3 + i * 0.4);
                Rgb col = sandDark.darker(0.1);
                cv.roundRect(px - w * 0.1, base - h * 0.1, w * 0.2, h * 0.1, 3);
                cv.fill(col.darker(0.1));
                cv.roundRect(px - w * 0.08, base - h * 0.36, w * 0.16, h * 0.26, s * 0.02);
                cv.fill(col);
                // The head runs from 48% to 35% of the height above the base line while the body
                // begins at 36%, so they overlap by 1% and no seam of sky shows between them.
                cv.roundRect(px - w * 0.05, base - h * 0.48, w * 0.1, h * 0.13, s * 0.03);
                cv.fill(col.lighter(0.1));
                cairo_new_path(c);
                cairo_move_to(c, px - w * 0.07, base - h * 0.36);
                cairo_line_to(c, px - w * 0.05, base - h * 0.48);
                cairo_line_to(c, px + w * 0.05, base - h * 0.48);
                cairo_line_to(c, px + w * 0.07, base - h * 0.36);
                cairo_close_path(c);
                cv.fill(lapis, 0.5);
            }
            break;
        }
        case 10: {  // the golden mask
            // The ground is lowered by 10% of the height to 82%, because the mask reaches down to
            // 80%. It would otherwise stand far below the crest.
            dunes(cv, x, y, w, h, horizon + h * 0.1, sky.ground);
            double mw = w * 0.5, mh = h * 0.62, my = y + h * 0.18;
            cairo_new_path(c);
            cairo_move_to(c, cx - mw / 2, my + mh);
            cairo_curve_to(c, cx - mw * 0.55, my + mh * 0.3, cx - mw * 0.4, my, cx, my);
            cairo_curve_to(c, cx + mw * 0.4, my, cx + mw * 0.55, my + mh * 0.3, cx + mw / 2,
                           my + mh);
            cairo_close_path(c);
            cv.fillVertical(my, my + mh, goldLight, goldDark);
            cairo_new_path(c);
            // Builds the six pairs of headcloth stripes as one path and strokes them together
            // after the loop. They stop 0.2 of the mask's width from the middle, which is where
            // the face, drawn next, begins.
            for (int i = 1; i < 7; ++i) {
                double yy = my + mh * (0.28 + i * 0.1);
                cairo_move_to(c, cx - mw * 0.5, yy);
                cairo_line_to(c, cx - mw * 0.2, yy);
                cairo_move_to(c, cx + mw * 0.2, yy);
                cairo_line_to(c, cx + mw * 0.5, yy);
            }
            cv.stroke(lapis, s * 0.018);
            cv.roundRect(cx - mw * 0.2, my + mh * 0.18, mw * 0.4, mh * 0.5, mw * 0.18);
            cv.fillVertical(my, my + mh, gold.lighter(0.2), gold);
            cairo_new_path(c);
            for (int side = -1; side <= 1; side += 2) {
                cairo_move_to(c, cx + side * mw * 0.14, my + mh * 0.34);
                cairo_line_to(c, cx + side * mw * 0.04, my + mh * 0.34);
            }
            cv.stroke(ink, s * 0.02);
            cairo_new_path(c);
            cairo_move_to(c, cx, my + mh * 0.66);
            cairo_line_to(c, cx, my + mh * 0.85);
            cv.stroke(lapisDark, s * 0.03);
            break;
        }
        case 11: {  // a broken colossus and an obelisk
            dunes(cv, x, y, w, h, horizon, sky.ground);
            cairo_new_path(c);
            cairo_move_to(c, x + w * 0.76, base);
            cairo_line_to(c, x + w * 0.79, y + h * 0.18);
            cairo_line_to(c, x + w * 0.82, y + h * 0.13);
            cairo_line_to(c, x + w * 0.85, y + h * 0.18);
            cairo_line_to(c, x + w * 0.88, base);
            cairo_close_path(c);
            cv.fillVertical(y + h * 0.13, base, sand.lighter(0.2), terracottaDark);
            for (int i = 0; i < 2; ++i) {
                double px = x + w * (0.26 + i * 0.16);
                cv.roundRect(px, base - h * 0.3, w * 0.08, h * 0.3, 3);
                cv.fill(sandDark.lighter(0.1));
            }
            // The lintel covers 36% to 29% of the height above the base line and the legs end at
            // 30%, so it overlaps their tops and joins the two into one figure.
            cv.roundRect(x + w * 0.22, base - h * 0.36, w * 0.3, h * 0.07, 3);
            cv.fill(sandDark);
            cv.roundRect(x + w * 0.08, base - h * 0.05, w * 0.16, h * 0.1, s * 0.03);
            cv.fill(sandDark.darker(0.15));
            break;
        }
        case 12: {  // the sun disc between cow horns
            dunes(cv, x, y, w, h, horizon, sky.ground);
            cairo_new_path(c);
            // Angles between pi and 2 pi lie above the centre because y grows downwards. The arc
            // therefore passes over the top, and the extra 0.05 pi at both ends carries it
            // slightly below the centre line. The disc is drawn afterwards inside it.
            cairo_arc(c, cx, y + h * 0.46, w * 0.26, kPi * 0.95, kPi * 2.05);
            cv.stroke(ivory, s * 0.05);
            cv.circle(cx, y + h * 0.4, s * 0.15);
            cv.fillRadial(cx - s * 0.04, y + h * 0.36, s * 0.18, goldLight, terracotta);
            cairo_new_path(c);
            cv.glyph("lotus", x + w * 0.2, base + h * 0.1, s * 0.16);
            cv.glyph("lotus", x + w * 0.8, base + h * 0.1, s * 0.16);
            break;
        }
        case 101: {  // the frozen pyramid
            dunes(cv, x, y, w, h, horizon, sky.ground);
            pyramidShape(cv, cx, base, w * 0.7, h * 0.5, ice.lighter(0.4), lapisLight);
            for (int i = 0; i < 10; ++i) {
                // Spreads the flakes with fixed steps modulo the width and the upper 60% of the
                // height, so they fall in the same places on each run.
                double fx = x + std::fmod(i * 71.0, w), fy = y + std::fmod(i * 43.0, h * 0.6);
                cv.star(fx, fy, s * 0.03, s * 0.01, 6);
                cv.fill(white, 0.9);
            }
            break;
        }
        case 102: {  // loving chocolate
            dunes(cv, x, y, w, h, horizon, sky.ground);
            cairo_new_path(c);
            double hx = cx, hy = y + h * 0.36, r = s * 0.16;
            cairo_move_to(c, hx, hy + r * 1.6);
            // The heart goes from its lower point up the left lobe to the notch and back down the
            // right. The second curve mirrors the control points of the first, so both have to be
            // changed alike to keep it even.
            cairo_curve_to(c, hx - r * 2.4, hy, hx - r * 1.2, hy - r * 1.6, hx, hy - r * 0.5);
            cairo_curve_to(c, hx + r * 1.2, hy - r * 1.6, hx + r * 2.4, hy, hx, hy + r * 1.6);
            cairo_close_path(c);
            cv.fillVertical(hy - r * 1.6, hy + r * 1.6, rose, terracottaDark);
            cairo_new_path(c);
            for (int i = 0; i < 3; ++i) {
                cv.roundRect(x + w * (0.12 + i * 0.28), base + h * 0.04, w * 0.2, h * 0.12, 4);
                cv.fillVertical(base, base + h * 0.16, choco.lighter(0.2), choco.darker(0.3));
                cairo_new_path(c);
            }
            break;
        }
        default: {  // the tournament: a trophy in gold rays
            // Sixteen rays start every pi/8 and are pi/16 wide, so light and gap are equal. They
            // radiate from the point where the trophy is centred, and the ground drawn next covers
            // their lower ends.
            for (int i = 0; i < 16; ++i) {
                double a0 = i * kPi / 8, a1 = a0 + kPi / 16;
                cairo_new_path(c);
                cairo_move_to(c, cx, y + h * 0.45);
                cairo_line_to(c, cx + std::cos(a0) * w, y + h * 0.45 + std::sin(a0) * w);
                cairo_line_to(c, cx + std::cos(a1) * w, y + h * 0.45 + std::sin(a1) * w);
                cairo_close_path(c);
                cv.fill(goldLight, 0.35);
            }
            dunes(cv, x, y, w, h, horizon + h * 0.1, sky.ground);
            cv.glyph("trophy", cx, y + h * 0.45, s * 0.55);
            break;
        }
    }
}

// A thin gold frame with hieroglyph-like ticks, used around pictures and panels.
void goldFrame(Canvas& cv, double x, double y, double w, double h, double r, double width) {
    // A stroke lies half on either side of its path, so the path is set in by half the width to
    // keep the frame inside the box. With width 8 the dark band covers 0 to 8, and the light line,
    // centred at 6 and 2.8 thick, covers 4.6 to 7.4. The frame has no fill, so the picture has to
    // be drawn before it.
    cv.roundRect(x + width / 2, y + width / 2, w - width, h - width, r);
    cv.strokePreserve(pal::goldDark, width);
    cairo_new_path(cv.cr());
    cv.roundRect(x + width * 0.75, y + width * 0.75, w - width * 1.5, h - width * 1.5, r);
    cv.stroke(pal::goldLight, std::max(1.0, width * 0.35));
}

// Produces two kinds of backdrop. "game" and "tournament" get a dark wall with faint signs and
// return early; other scene names get a themed picture from drawScene.
void styleBackground(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    std::string scene = item.attr("scene");
    if (scene == "game" || scene == "tournament") {
        // Inside this block the name `gold` is this flag and hides the palette colour of the same
        // name. The block therefore uses goldLight and goldDark for its gold tones.
        bool gold = scene == "tournament";
        cairo_rectangle(c, 0, 0, w, h);
        cv.fillVertical(0, h, gold ? rgb(120, 60, 20) : lapisDark, gold ? rgb(60, 24, 10) : night);
        cairo_new_path(c);
        // A wall of faint hieroglyph rows: ankh, eye, scarab, pyramid.
        const char* glyphs[] = {"ankh", "eye", "scarab", "pyramid", "lotus"};
        cairo_push_group(c);
        // The grid is fixed at 16 by 9 signs, 76 apart, with odd rows shifted by half a step. It
        // covers about 1216 by 684 points, so a larger canvas needs higher counts to avoid a bare
        // margin.
        for (int row = 0; row < 9; ++row) {
            for (int col = 0; col < 16; ++col) {
                cv.glyph(glyphs[(row * 3 + col) % 5], col * 76 + (row % 2) * 38, row * 76 + 30, 46);
            }
        }
        // Blends the finished wall once at 9%, so overlapping parts within a sign do not stand
        // out.
        cairo_pop_group_to_source(c);
        cairo_paint_with_alpha(c, 0.09);
        // Gold bands top and bottom.
        for (double by : {0.0, h - 14}) {
            cairo_rectangle(c, 0, by, w, 14);
            cv.fillVertical(by, by + 14, goldLight, goldDark);
            cairo_new_path(c);
        }
        // A wide glow behind the playing area, from 25% at its centre to nothing at its rim. It
        // goes over the wall and the bands, so it lightens them too.
        cv.circle(w / 2, h * 0.55, h * 0.6);
        cv.fillRadial(w / 2, h * 0.55, h * 0.6, gold ? goldLight : lapisLight, night, 0.25, 0.0);
        cairo_new_path(c);
        return;
    }
    // The lobby shows scene 8 and the loading screen scene 1. Another name, or none that matches,
    // gets the sphinx of scene 6.
    int id = scene == "lobby" ? 8 : scene == "loading" ? 1 : 6;
    drawScene(cv, 0, 0, w, h, id);
    if (scene == "lobby") {
        // Keep the middle calm: the theme strip sits on it.
        cairo_rectangle(c, 0, h * 0.12, w, h * 0.76);
        cv.fillVertical(h * 0.12, h * 0.88, night, night, 0.18);
        cairo_new_path(c);
    }
}

void styleLogo(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // The framed version brings its own picture, with a dark plate behind the words to keep them
    // legible. Without it the lettering stands alone on whatever the canvas already holds.
    if (item.intAttr("framed")) {
        drawScene(cv, 0, 0, w, h, 1);
        cv.roundRect(w * 0.1, h * 0.25, w * 0.8, h * 0.5, 24);
        cv.fill(night, 0.55);
    }
    cv.glyph("eye", w / 2, h * 0.2, h * 0.3);
    cv.displayText("OVANTIS", Font::Title, h * 0.34, w / 2, h * 0.5, goldLight, goldDark, ink,
                   w * 0.92);
    cv.displayText("BINGO", Font::Bold, h * 0.2, w / 2, h * 0.8, ivory, sand, lapisDark, w * 0.6);
}

// The slab is the same in all cases, and the contents depend on which of `glyph` and `text` is
// given: a glyph alone is centred large, a text alone is centred, and with both the glyph moves to
// the left and the text shifts right. With neither, a blank button is left.
void styleButton(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    Rgb base = namedColor(item.attr("color", "purple"));
    cv.slab(0, 0, w, h, h * 0.32, base, goldDark.mix(gold, 0.4), 3, true);
    std::string glyph = item.attr("glyph"), text = item.attr("text");
    if (!glyph.empty() && text.empty()) {
        cv.glyph(glyph, w / 2, h / 2 - 1, h * 0.62);
    } else if (!glyph.empty()) {
        cv.glyph(glyph, h * 0.55, h / 2 - 1, h * 0.56);
        Rgb outline = base.darker(0.5);
        // Makes room for the glyph. On a 300 by 100 button the glyph is centred at 55 and is 56
        // large, so it ends near 83; the text is centred at 180 with a width of 170, which starts
        // at 95.
        cv.text(text, Font::Bold, h * 0.4, w / 2 + h * 0.3, h / 2 - 2, ivory, w - h * 1.3, &outline,
                2);
    } else if (!text.empty()) {
        Rgb outline = base.darker(0.5);
        cv.text(text, Font::Bold, h * 0.46, w / 2, h / 2 - 2, ivory, w * 0.8, &outline, 2);
    }
}

void styleGlyphButton(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    Rgb base = namedColor(item.attr("color", "lapis"));
    std::string shape = item.attr("shape", "round"), text = item.attr("text");
    double gy = h / 2, gs = std::min(w, h) * 0.62;
    // A plain shape is the bare glyph without any button under it. It returns early, so a `text`
    // attribute has no effect here.
    if (shape == "plain") {
        cv.glyph(item.attr("glyph"), w / 2, h / 2, std::min(w, h) * 0.9);
        return;
    }
    if (shape == "pill") {
        cv.slab(0, 0, w, h, h / 2, base, goldDark, 3, true);
    } else if (!text.empty()) {
        cv.slab(0, 0, w, h, std::min(w, h) * 0.22, base, goldDark.mix(gold, 0.4), 3, true);
        gy = h * 0.4;
        gs = h * 0.5;
    } else {
        // The margin of 2 lets the shadow, which is set 2 lower, end exactly at the canvas edge
        // when the button is square.
        double r = std::min(w, h) / 2 - 2;
        cv.circle(w / 2, h / 2 + 2, r);
        cv.fill(ink, 0.35);
        cv.circle(w / 2, h / 2, r - 1);
        cv.fillRadial(w / 2 - r * 0.3, h / 2 - r * 0.4, r * 1.6, base.lighter(0.35),
                      base.darker(0.3));
        cv.strokePreserve(gold, 3);
        cairo_new_path(cv.cr());
    }
    // In a pill the glyph sits at the left end, 0.55 of the height in, as on the wide buttons; the
    // other shapes centre it.
    cv.glyph(item.attr("glyph"), shape == "pill" ? h * 0.55 : w / 2, gy, gs);
    if (!text.empty()) {
        Rgb outline = base.darker(0.6);
        cv.text(text, Font::Bold, h * 0.2, w / 2, h * 0.8, ivory, w * 0.86, &outline, 1.5);
    }
}

// Builds the panel from the back forwards: shadow, plate, fibres, gold frame, block band, optional
// header tab and corner ornaments. Tones other than "lapis" take the papyrus look. The plate ends
// 6 points above the canvas bottom to leave room for its shadow, which is why lower positions
// further down start from h - 8.
void stylePanel(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    std::string tone = item.attr("tone", "papyrus");
    Rgb top = tone == "lapis" ? lapis : papyrus.lighter(0.2);
    Rgb bottom = tone == "lapis" ? lapisDark : sand;
    double r = std::min(w, h) * 0.06;
    cv.roundRect(4, 8, w - 8, h - 8, r);
    cv.fill(ink, 0.35);
    cv.roundRect(2, 2, w - 4, h - 8, r);
    cv.fillVertical(0, h, top, bottom);
    cairo_new_path(c);
    // Papyrus fibres.
    if (tone != "lapis") {
        for (int i = 0; i < 40; ++i) {
            // Forty faint lines at heights repeated by a fixed step, each tilted by between -3 and
            // +3 points. The canvas has to be higher than 20 points for the modulo to have a
            // positive range.
            double yy = 10 + std::fmod(i * 37.7, h - 20);
            cairo_new_path(c);
            cairo_move_to(c, 16, yy);
            cairo_line_to(c, w - 16, yy + std::fmod(i * 3.1, 6) - 3);
            cv.stroke(sandDark, 1, 0.12);
        }
    }
    goldFrame(cv, 2, 2, w - 4, h - 8, r, std::max(6.0, std::min(w, h) * 0.02));
    // A band of alternating lapis and gold blocks just inside the frame.
    double inset = std::max(14.0, std::min(w, h) * 0.045), bh = std::max(5.0, inset * 0.35);
    // The minimums take over on small panels. For 400 by 300, 4.5% of the short side is 13.5, so
    // the inset becomes 14, and the band height 4.9 becomes 5. The two rows mirror each other
    // about the plate rather than the whole canvas, hence the 8 for the shadow.
    for (double by : {inset, h - 8 - inset - bh}) {
        // Starts and stops 0.6 of the corner radius inside the inset so that the blocks stay off
        // the rounded corners. The extra 8 makes the first block of the last pair end before that
        // limit.
        for (double bx = inset + r * 0.6; bx < w - inset - r * 0.6 - 8; bx += 16) {
            cairo_rectangle(c, bx, by, 8, bh);
            // bx grows by 16 from pair to pair, so the whole number of sixteenths goes up by one
            // and its parity alternates the colour between lapis and terracotta.
            cv.fill(((int)(bx / 16)) % 2 ? lapis : terracotta, 0.8);
            cairo_rectangle(c, bx + 8, by, 8, bh);
            cv.fill(gold, 0.8);
        }
    }
    if (item.intAttr("header")) {
        // Starts 1 point above the canvas, so the tab looks attached to the upper edge. Its height
        // is 13% of the panel but at most 70, while the gradient is laid out for the full 70; a
        // lower tab shows just the upper part of it.
        cv.roundRect(w * 0.2, -1, w * 0.6, std::min(70.0, h * 0.13), 14);
        cv.fillVertical(0, 70, lapis, lapisDark);
        cv.stroke(gold, 3);
    }
    std::string ornament = item.attr("ornament", "none");
    if (ornament != "none") {
        double os = std::min(w, h) * 0.09;
        // Bit-like use of i for the four corners: even values are left and odd right, the first
        // two are top and the last two bottom. The lower pair counts from h - 8, like the lower
        // block band.
        for (int i = 0; i < 4; ++i) {
            double ox = (i % 2 == 0) ? inset + os * 0.7 : w - inset - os * 0.7;
            double oy = (i < 2) ? inset + bh + os * 0.75 : h - 8 - inset - bh - os * 0.75;
            cv.glyph(ornament, ox, oy, os);
        }
    }
}

void styleBox(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    std::string tone = item.attr("tone", "sand");
    double r = item.intAttr("radius", 10);
    Rgb base = namedColor(tone);
    // The outline is 6% of the short side, at least 2. The path is set in by half of that so the
    // whole stroke fits on the canvas: for 50 by 50 the stroke is 3 thick and the path lies 1.5
    // inside.
    double bw = std::max(2.0, std::min(w, h) * 0.06);
    cv.roundRect(bw / 2, bw / 2, w - bw, h - bw, r);
    if (tone == "dark") {
        // Stays translucent so that what lies under the box can be seen through it. The "dark" and
        // "white" tones pick their own colours and make no use of `base`.
        cv.fillVertical(0, h, ink.mix(lapisDark, 0.5), ink, 0.78);
        cv.stroke(goldDark, bw);
    } else if (tone == "white") {
        // Tinted by the game: keep it plain and light.
        cv.fillVertical(0, h, white, ivory.darker(0.08));
        cv.stroke(ivory.darker(0.3), bw);
    } else {
        cv.fillVertical(0, h, base.lighter(0.2), base.darker(0.15));
        cv.stroke(tone == "ivory" ? sandDark : goldDark, bw);
    }
}

void styleDisc(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height(), r = std::min(w, h) / 2 - 2;
    Rgb base = namedColor(item.attr("tone", "lapis"));
    cv.circle(w / 2, h / 2, r);
    cv.fillRadial(w / 2 - r * 0.3, h / 2 - r * 0.3, r * 1.5, base.lighter(0.3), base.darker(0.35),
                  0.95, 0.95);
    cv.stroke(gold, std::max(2.0, r * 0.08));
}

void styleSpinner(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height(), r = std::min(w, h) * 0.36;
    // The `step` attribute counts from 1 to 12, one picture per position, and becomes 0..11 here.
    int step = item.intAttr("step", 1) - 1;
    for (int i = 0; i < 12; ++i) {
        // Dot 0 is at the top and the others follow clockwise in steps of 30 degrees, since y
        // grows downwards.
        double a = -kPi / 2 + i * kPi / 6;
        // Tells how many positions a dot lies behind the lit one. The added 12 keeps the
        // difference from going negative: with step 0, dot 11 gets (0 - 11 + 12) mod 12 = 1 and is
        // the next brightest. From the lit dot to the oldest, the radius falls from 7 to about 3.3
        // and the alpha from 1 to about 0.36.
        int age = (step - i + 12) % 12;  // 0 = the lit dot
        double t = 1.0 - age / 12.0;
        cv.circle(w / 2 + r * std::cos(a), h / 2 + r * std::sin(a), 3 + 4 * t);
        cv.fill(goldLight.mix(sand, 1 - t), 0.3 + 0.7 * t);
    }
    cv.glyph("ankh", w / 2, h / 2, r * 0.9);
}

void styleBall(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // Columns count from 1 to 5 and select both the ball's colour and its letter. The value has to
    // be at least 1, because the letter is taken at column - 1.
    int column = item.intAttr("column", 1);
    Rgb base = columnColor(column);
    double r = std::min(w, h) / 2 - 2;
    cv.circle(w / 2, h / 2 + 2, r);
    // The shadow is the ball's circle moved down by 2, the same as the margin in `r`, so on a
    // square canvas it just reaches the bottom edge.
    cv.fill(ink, 0.35);
    cv.circle(w / 2, h / 2, r);
    cv.fillRadial(w * 0.38, h * 0.3, r * 1.7, base.lighter(0.55), base.darker(0.45));
    cv.stroke(base.darker(0.55), 2);
    // The letter on top; the game writes the number on the white disc 28 above the bottom.
    const char* letters = "BINGO";
    Rgb outline = base.darker(0.6);
    cv.text(std::string(1, letters[(column - 1) % 5]), Font::Body, h * 0.2, w / 2, h * 0.2, ivory,
            0, &outline, 1.5);
    // The distance from the bottom is in points and does not scale with the ball, because it has
    // to meet the place where the number is written.
    cv.circle(w / 2, h - 28, r * 0.52);
    cv.fillRadial(w / 2 - 4, h - 32, r * 0.6, white, ivory.darker(0.1));
    cv.stroke(base.darker(0.3), 2);
    // The highlight goes on last so that it lies over the colour like a reflection.
    cv.circle(w * 0.33, h * 0.26, r * 0.16);
    cv.fill(white, 0.45);
}

void styleBand(Canvas& cv, const Item&) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    // The dark field runs from 10 to h - 10, while the gold strips cover 6 to 14 and h - 14 to h -
    // 6. They overlap its edges by 4 points, so the field's border is hidden.
    cairo_rectangle(c, 0, 10, w, h - 20);
    cv.fillVertical(10, h - 10, ink.mix(lapisDark, 0.5), ink, 0.88);
    cairo_new_path(c);
    for (double y : {6.0, h - 14}) {
        cairo_rectangle(c, 0, y, w, 8);
        cv.fillVertical(y, y + 8, goldLight, goldDark);
        cairo_new_path(c);
    }
}

void stylePlaque(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    Rgb base = namedColor(item.attr("tone", "lapis"));
    // A cartouche: rounded ends, gold rim, a tied band on the right.
    cv.roundRect(2, 4, w - 4, h - 6, h / 2 - 2);
    cv.fill(ink, 0.35);
    // The radius is half of the shape's height, (h - 8) / 2, which gives fully round ends. The
    // inner line follows the same rule with h - 20 and h / 2 - 10, so a changed height needs a
    // changed radius.
    cv.roundRect(2, 2, w - 4, h - 8, h / 2 - 4);
    cv.fillVertical(0, h, base.lighter(0.25), base.darker(0.3));
    cv.strokePreserve(gold, 4);
    cairo_new_path(c);
    cv.roundRect(8, 8, w - 16, h - 20, h / 2 - 10);
    cv.stroke(goldLight, 1.5, 0.8);
    std::string text = item.attr("text");
    if (!text.empty()) {
        Rgb outline = base.darker(0.6);
        // The text gets w - h of width, which keeps it out of the two rounded ends.
        cv.text(text, Font::Title, h * 0.5, w / 2, h / 2 - 3, goldLight, w - h, &outline, 2);
    }
}

void styleTitle(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    // Ribbon ends behind a lapis cartouche, the title in gold.
    for (int side = 0; side < 2; ++side) {
        // Draws one ribbon end and its mirror image: `dir` turns the offsets from the left edge
        // into offsets from the right. The ribbon reaches 12% inwards while the cartouche begins
        // at 7%, so its inner end is hidden.
        double x0 = side == 0 ? 0 : w, dir = side == 0 ? 1 : -1;
        cairo_new_path(c);
        cairo_move_to(c, x0, h * 0.3);
        cairo_line_to(c, x0 + dir * w * 0.12, h * 0.3);
        cairo_line_to(c, x0 + dir * w * 0.12, h * 0.9);
        cairo_line_to(c, x0, h * 0.9);
        // The notch of the ribbon lies at 60% of the height, midway between its upper edge at 30%
        // and its lower edge at 90%.
        cairo_line_to(c, x0 + dir * w * 0.04, h * 0.6);
        cairo_close_path(c);
        cv.fillVertical(h * 0.3, h * 0.9, terracotta, terracottaDark);
    }
    cv.roundRect(w * 0.07, 4, w * 0.86, h - 10, (h - 10) / 2);
    cv.fill(ink, 0.35);
    cv.roundRect(w * 0.07, 2, w * 0.86, h - 10, (h - 10) / 2);
    cv.fillVertical(2, h - 8, lapisLight, lapisDark);
    cv.strokePreserve(gold, 4);
    cairo_new_path(c);
    cv.displayText(item.attr("text"), Font::Title, h * 0.56, w / 2, h / 2 - 4, goldLight, gold,
                   lapisDark.darker(0.4), w * 0.74);
}

void styleBigText(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    std::string color = item.attr("color", "gold");
    // Gold is set first and the two branches replace it, so a colour name other than "red" or
    // "green" also ends up gold.
    Rgb top = goldLight, bottom = gold.darker(0.1), outline = terracottaDark.darker(0.3);
    if (color == "red") {
        top = rgb(255, 150, 110);
        bottom = terracotta.darker(0.2);
        outline = ink;
    } else if (color == "green") {
        top = rgb(170, 240, 150);
        bottom = malachite.darker(0.1);
        outline = ink;
    }
    cv.displayText(item.attr("text"), Font::Title, h * 0.7, w / 2, h / 2, top, bottom, outline,
                   w * 0.92);
}

void styleBadge(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // Level plate: a track under the experience bar (drawn 40 from the top), a light strip
    // under the dark name (70 from the top), a round seat for the picture.
    cv.slab(54, 14, w - 58, h - 20, (h - 20) / 2, lapisDark, gold, 3, true);
    // The track is 22 high from 29, which puts its middle at 40. The light strip below is 23 high
    // from 58, middle 69.5. Both are tied to where the bar and the name are drawn, so they are in
    // points and do not scale with the plate.
    cv.roundRect(108, 29, w - 120, 22, 11);
    cv.fill(ink, 0.6);
    cairo_new_path(cv.cr());
    cv.roundRect(108, 58, w - 136, 23, 11.5);
    cv.fillVertical(58, 81, papyrus.lighter(0.25), sand);
    cv.stroke(goldDark, 1.5);
    // The seat and the small gold disc are placed from the bottom edge, unlike the strips above.
    // The plate starts at 54, and the seat, spanning 40 to 112, hangs over its left end, so it has
    // to be drawn after the plate.
    cv.circle(76, h - 36, 36);
    cv.fillRadial(70, h - 42, 40, sand.lighter(0.2), sandDark);
    cv.stroke(gold, 4);
    cv.circle(24, h - 54, 22);
    cv.fillRadial(20, h - 58, 24, goldLight, goldDark);
    cv.stroke(goldDark.darker(0.3), 2);
}

void styleBar(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    Rgb base = namedColor(item.attr("color", "gold"));
    cv.roundRect(0, 0, w, h, h / 2);
    cv.fillVertical(0, h, base.lighter(0.4), base.darker(0.25));
    cairo_new_path(cv.cr());
    // A pale strip along the upper part gives the bar its gloss. It starts 0.3 of the height in,
    // to stay clear of the rounded ends.
    cv.roundRect(h * 0.3, 2, w - h * 0.6, h * 0.35, h * 0.2);
    cv.fill(white, 0.35);
}

void styleBarBg(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // Set in by 1, half the outline's thickness of 2, so the outline ends exactly at the canvas
    // edge.
    cv.roundRect(1, 1, w - 2, h - 2, h / 2 - 1);
    cv.fillVertical(0, h, ink, ink.mix(lapisDark, 0.6), 0.85);
    cv.stroke(gold, 2);
}

void styleCounter(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // The track starts 0.4 of the height in, so the glyph, which covers 0.04 to 0.96 of the
    // height, overlaps its left end. At the other side the plus disc ends 0.16 of the height
    // before the canvas edge, inside the track.
    cv.roundRect(h * 0.4, 6, w - h * 0.45, h - 12, (h - 12) / 2);
    cv.fill(ink, 0.7);
    cairo_new_path(cv.cr());
    cv.roundRect(h * 0.4, 6, w - h * 0.45, h - 12, (h - 12) / 2);
    cv.stroke(gold, 2.5);
    cv.glyph(item.attr("glyph"), h / 2, h / 2, h * 0.92);
    // A small plus: the counters open the shop.
    cv.circle(w - h * 0.4, h / 2, h * 0.24);
    cv.fillVertical(h * 0.26, h * 0.74, malachite.lighter(0.3), malachite.darker(0.2));
    cv.stroke(goldDark, 1.5);
    cv.glyph("plus", w - h * 0.4, h / 2, h * 0.3);
}

void styleFrame(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // The tone just chooses the brightness of the plate: "lapis" gives the lighter pair and any
    // other value the darker one.
    bool lapisTone = item.attr("tone") == "lapis";
    cv.roundRect(3, 6, w - 6, h - 6, 18);
    cv.fill(ink, 0.35);
    cv.roundRect(3, 3, w - 6, h - 8, 18);
    cv.fillVertical(0, h, lapisTone ? lapisLight : lapis, lapisTone ? lapisDark : night);
    cairo_new_path(cv.cr());
    goldFrame(cv, 3, 3, w - 6, h - 8, 18, 8);
    // The eye at the bottom's middle; eye=0 leaves it out where the game puts a label there.
    if (item.intAttr("eye", 1)) cv.glyph("eye", w / 2, h - 20, 30);
}

void styleTheme(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int index = item.intAttr("index", 1);
    cv.roundRect(0, 0, w, h, 22);
    // The rounded rectangle is built before the save. Cairo does not keep the current path in the
    // saved state, so the path is still there for the clip, which then uses it up.
    cairo_save(cv.cr());
    cairo_clip(cv.cr());
    drawScene(cv, 0, 0, w, h, index);
    // Ends the rounded clip before the frame and the name plate are drawn, so these are not cut
    // along the picture's curved corners.
    cairo_restore(cv.cr());
    goldFrame(cv, 0, 0, w, h, 22, 8);
    // The room's name on a plate at two thirds of the height (the lock and play button sit
    // above, the collection button below).
    double py = h * 0.73;
    cv.roundRect(w * 0.08, py, w * 0.84, 44, 22);
    cv.fill(ink, 0.6);
    Rgb outline = ink;
    // `index` runs from 1 to 12 and is turned into the array position here, while drawScene takes
    // it unchanged. The text centre lies 21 below the plate's top, one point above the middle of
    // its 44.
    cv.text(kThemeTitles[(index - 1) % 12], Font::Title, 28, w / 2, py + 21, goldLight, w * 0.78,
            &outline, 1.5);
}

void styleDot(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    bool lit = item.intAttr("lit") != 0;
    cv.circle(w / 2, h / 2, w / 2 - 1);
    if (lit) {
        cv.fillRadial(w * 0.4, h * 0.35, w * 0.6, goldLight.lighter(0.4), gold);
        cv.stroke(goldDark, 1.5);
    } else {
        cv.fillRadial(w * 0.4, h * 0.35, w * 0.6, stone.lighter(0.2), ink);
        cv.stroke(ink, 1.5);
    }
}

void styleSpecial(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int index = item.intAttr("index", 0);
    cv.roundRect(4, 8, w - 8, h - 8, 26);
    cv.fill(ink, 0.35);
    cv.roundRect(4, 4, w - 8, h - 10, 26);
    cairo_save(cv.cr());
    cairo_clip(cv.cr());
    // Index 0 stands for a room still to come and gets a padlock on a grey plate. Higher indexes
    // become scenes 101, 102 and so on. Both versions are cut by the rounded clip set just before
    // and share the frame drawn after the restore.
    if (index == 0) {
        cairo_rectangle(cv.cr(), 0, 0, w, h);
        cv.fillVertical(0, h, stone.lighter(0.2), stone.darker(0.4));
        cairo_new_path(cv.cr());
        cv.glyph("padlock", w / 2, h * 0.4, w * 0.4);
        Rgb outline = ink;
        cv.text("COMING SOON", Font::Title, 34, w / 2, h * 0.72, ivory, w * 0.8, &outline, 2);
    } else {
        drawScene(cv, 4, 4, w - 8, h - 10, 100 + index);
        // The game writes the room's name over the lower half.
        cv.roundRect(20, h * 0.66, w - 40, h * 0.24, 18);
        cv.fill(ink, 0.45);
    }
    cairo_restore(cv.cr());
    goldFrame(cv, 4, 4, w - 8, h - 10, 26, 10);
}

void styleSideButton(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    cv.slab(0, 0, w, h, 18, lapis, gold, 3, true);
    std::string glyph = item.attr("glyph");
    // "window" asks for an empty preview field instead of a glyph and leaves before the glyph is
    // drawn. The field is 76 square and centred across the button, with 10 points above it.
    if (glyph == "window") {
        // A window for the looping pattern preview, the title below it.
        cv.roundRect(w / 2 - 38, 10, 76, 76, 8);
        cv.fill(ivory, 0.9);
        cv.stroke(goldDark, 3);
        return;
    }
    cv.glyph(glyph, h * 0.38, h * 0.42, h * 0.56);
}

// Draws what lies on a single card cell. "ice", "choco" and "free" have their own looks, and other
// kinds get the normal daub.
void styleMark(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    std::string kind = item.attr("kind");
    if (kind == "ice") {
        cv.roundRect(3, 3, w - 6, h - 6, 10);
        cv.fillVertical(0, h, white, ice.darker(0.1), 0.92);
        cv.stroke(lapisLight, 3);
        cairo_t* c = cv.cr();
        for (int i = 0; i < 3; ++i) {
            cairo_new_path(c);
            cairo_move_to(c, w * (0.2 + i * 0.25), h * 0.18);
            cairo_line_to(c, w * (0.1 + i * 0.25), h * 0.45);
            cv.stroke(white, 3, 0.9);
        }
        cv.star(w * 0.72, h * 0.7, w * 0.12, w * 0.04, 6);
        cv.fill(lapisLight, 0.6);
    } else if (kind == "choco") {
        cv.roundRect(3, 3, w - 6, h - 6, 8);
        cv.fillVertical(0, h, choco.lighter(0.25), choco.darker(0.35));
        cv.stroke(choco.darker(0.5), 3);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                // Splits the area inside a 9 point margin into four equal quarters and shortens
                // the pieces by 4, which leaves the grooves. Their gradient runs over the whole
                // mark and not per piece, so the lower pieces come out darker.
                cv.roundRect(9 + i * (w - 18) / 2, 9 + j * (h - 18) / 2, (w - 18) / 2 - 4,
                             (h - 18) / 2 - 4, 4);
                cv.fillVertical(0, h, choco.lighter(0.35), choco.darker(0.1));
                cairo_new_path(cv.cr());
            }
        }
    } else if (kind == "free") {
        // The free daub: an Eye of Horus seal.
        cv.circle(w / 2, h / 2, w / 2 - 3);
        cv.fillRadial(w * 0.4, h * 0.35, w * 0.7, goldLight, goldDark, 0.95, 0.95);
        cv.stroke(terracottaDark, 3);
        cv.glyph("eye", w / 2, h / 2 + 2, w * 0.74);
    } else {
        // The daub mark: a translucent lapis stamp with a gold ankh, numbers stay readable.
        cv.circle(w / 2, h / 2, w / 2 - 4);
        cv.fillRadial(w * 0.4, h * 0.35, w * 0.7, lapisLight, lapis, 0.75, 0.8);
        cv.stroke(gold, 4);
        // A second, thinner ring lies 7 points inside the gold one. Nothing but the translucent
        // fill covers the middle, so the cell's number shows through.
        cv.circle(w / 2, h / 2, w / 2 - 11);
        cv.stroke(goldLight, 1.5, 0.7);
    }
}

void styleGem(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int index = item.intAttr("index", 1);
    Rgb colors[] = {rose, turquoise, gold, lapisLight, malachite};
    // Colours repeat after five gems. The index has to be 1 or more for the lookup.
    Rgb base = colors[(index - 1) % 5];
    cairo_t* c = cv.cr();
    // Gem 1 has 5 sides and gem 5 has 9. The star in the middle gets the same count, so its points
    // match the corners.
    int sides = 4 + index;  // each gem its own cut
    cairo_new_path(c);
    for (int i = 0; i < sides; ++i) {
        double a = -kPi / 2 + i * 2 * kPi / sides;
        // The first line_to after a new path only sets the starting point, so no separate move is
        // needed. The polygon starts at the top and uses half the width and half the height
        // separately, which stretches it with the canvas.
        cairo_line_to(c, w / 2 + (w / 2 - 4) * std::cos(a), h / 2 + (h / 2 - 4) * std::sin(a));
    }
    cairo_close_path(c);
    cv.fillVertical(0, h, base.lighter(0.5), base.darker(0.35));
    cv.stroke(base.darker(0.55), 2.5);
    cv.star(w / 2, h / 2, w * 0.22, w * 0.1, sides);
    cv.fill(white, 0.45);
}

void styleMiniCard(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    std::string kind = item.attr("kind");
    Rgb base = kind == "special1" ? lapisLight : kind == "special2" ? choco : lapis;
    Rgb cell = kind == "special1" ? ice : kind == "special2" ? rose.lighter(0.4) : ivory;
    // The card for "special1" has four columns, so it shows the letters B, I, N and G and has no
    // gold centre, which belongs to the 5 by 5 grid.
    int n = kind == "special1" ? 4 : 5;
    cv.slab(0, 0, w, h, 10, base, gold, 3, false);
    // Cells are square and sized from the width alone. With w = 120 they are 20 across on a 5 by 5
    // card and the grid runs from y = 30 to 130, so the canvas has to be at least 10 points higher
    // than it is wide.
    double gx = 10, gy = 30, gw = w - 20, cs = gw / n;
    Rgb letterOutline = base.darker(0.5);
    for (int i = 0; i < n; ++i) {
        cv.text(std::string(1, "BINGO"[i]), Font::Body, 14, gx + cs * (i + 0.5), 16, goldLight, 0,
                &letterOutline, 1);
        for (int j = 0; j < n; ++j) {
            cv.roundRect(gx + i * cs + 1.5, gy + j * cs + 1.5, cs - 3, cs - 3, 3);
            bool centre = n == 5 && i == 2 && j == 2;
            cv.fill(centre ? gold : cell);
        }
    }
}

// Which cells (index = column * n + row, row 0 at the bottom) a pattern picture lights.
std::vector<int> patternCells(const std::string& which) {
    std::vector<int> cells;
    if (which == "full") {
        // "full" is the one pattern for the 4 by 4 card, and its 16 indexes assume four cells per
        // column. The patterns below use five per column, so drawPattern must choose its grid size
        // by the same name.
        for (int k = 0; k < 16; ++k) cells.push_back(k);
        return cells;
    }
    // The other patterns are numbers: 1..5 rows from the bottom up, 6..10 columns from the left,
    // 11 and 12 the diagonals, 13 the corners with the centre, 14..29 the small squares. Text that
    // is not a number becomes 0 and lights nothing, as do numbers outside these ranges.
    int p = std::atoi(which.c_str());
    if (p >= 1 && p <= 5) {
        // A row has the same place in all five columns. Pattern 1 gives 0, 5, 10, 15, 20, the
        // bottom row.
        for (int c = 0; c < 5; ++c) cells.push_back(c * 5 + (p - 1));
    } else if (p >= 6 && p <= 10) {
        for (int r = 0; r < 5; ++r) cells.push_back((p - 6) * 5 + r);
    } else if (p == 11) {
        // Each step goes one column right and one row up, from the lower left to the upper right
        // corner. Pattern 12 falls from the upper left corner, cell 4, to the lower right one,
        // cell 20.
        cells = {0, 6, 12, 18, 24};
    } else if (p == 12) {
        cells = {4, 8, 12, 16, 20};
    } else if (p == 13) {
        cells = {0, 4, 12, 20, 24};
    } else if (p >= 14 && p <= 29) {
        // The sixteen positions of a 2 by 2 block are numbered column by column. Pattern 20 gives
        // q = 6, c = 1, r = 2 and k = 7, which lights 7, 8, 12 and 13. As c and r stop at 3, the
        // block stays on the 5 by 5 grid.
        int q = p - 14, c = q / 4, r = q % 4;
        int k = 5 * c + r;
        cells = {k, k + 1, k + 5, k + 6};
    }
    return cells;
}

// Draws one small card of the given size with the pattern's cells lit. The other cells stay at 35%
// so the card's grid is still visible, and an unlit centre of a 5 by 5 card keeps a dark gold as
// its free cell.
void drawPattern(Canvas& cv, double x, double y, double size, const std::string& which) {
    using namespace pal;
    int n = which == "full" ? 4 : 5;
    std::vector<int> lit = patternCells(which);
    cv.roundRect(x + 1, y + 1, size - 2, size - 2, size * 0.08);
    cv.fillVertical(y, y + size, lapis, lapisDark);
    cv.stroke(gold, std::max(1.5, size * 0.03));
    double pad = size * 0.08, cs = (size - 2 * pad) / n;
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            int k = c * n + r;
            bool on = false;
            for (int v : lit) on = on || v == k;
            bool centre = n == 5 && k == 12;
            // Row 0 is the bottom row, while y grows downwards, hence n - 1 - r. On a 5 by 5 card
            // row 0 is drawn four cells below the padding.
            double cx = x + pad + c * cs, cy = y + pad + (n - 1 - r) * cs;
            cv.roundRect(cx + cs * 0.08, cy + cs * 0.08, cs * 0.84, cs * 0.84, cs * 0.18);
            cv.fill(on ? (n == 4 ? ice : goldLight) : (centre ? gold.darker(0.2) : ivory),
                    on || centre ? 1.0 : 0.35);
        }
    }
}

void stylePattern(Canvas& cv, const Item& item) {
    // Uses the shorter side for a square picture in the upper left corner; a longer canvas leaves
    // the rest empty.
    drawPattern(cv, 0, 0, std::min(cv.width(), cv.height()), item.attr("index"));
}

void stylePatternSheet(Canvas& cv, const Item&) {
    double w = cv.width();
    // The thirteen ways to win in two rows of seven and six.
    double size = 78, gap = (w - 7 * size) / 8;
    for (int p = 1; p <= 13; ++p) {
        int row = p <= 7 ? 0 : 1, col = p <= 7 ? p - 1 : p - 8;
        // The second row is moved right by half a step, which centres its six cards under the
        // seven. With w = 650 the gap is 13 and the step 91: the first row starts at 13 and the
        // second at 58.5, with 58.5 left over at its right end as well.
        double x = gap + col * (size + gap) + (row == 1 ? (size + gap) / 2 : 0);
        drawPattern(cv, x, 40 + row * (size + 60), size, std::to_string(p));
    }
}

// The card board: a framed plate, a header with the column letters and the cell grid.
void styleBoard(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    int n = item.intAttr("grid", 5);
    std::string tone = item.attr("tone", "lapis");
    Rgb base = tone == "ice" ? lapisLight : tone == "choco" ? choco : lapis;
    Rgb cell = tone == "ice" ? ice.lighter(0.3) : tone == "choco" ? papyrus : ivory;
    // On the 5 by 5 card, 10 + 5 * 70 + 10 makes 370 points across, and on the 4 by 4 card 19 + 4
    // * 76 + 19 makes 342. Any grid size other than 4 uses the measures of the larger card.
    double cellSize = n == 4 ? 76 : 70, left = n == 4 ? 19 : 10;
    double topRow = n == 4 ? 81 : 53;  // top of the grid's highest row
    cv.roundRect(2, 6, w - 4, h - 6, 26);
    cv.fill(ink, 0.4);
    cv.roundRect(2, 2, w - 4, h - 8, 26);
    cv.fillVertical(0, h, base.lighter(0.25), base.darker(0.4));
    cairo_new_path(c);
    goldFrame(cv, 2, 2, w - 4, h - 8, 26, 7);
    // Column letters.
    Rgb outline = base.darker(0.6);
    for (int col = 0; col < n; ++col) {
        double cx = left + col * cellSize + cellSize / 2;
        // The letter discs sit a little below the middle of the header. Its height of 53 or 81
        // gives 36% of 19.08 or 29.16, so the limit of 19 applies to both cards and their discs
        // are equally large.
        double ly = topRow / 2 + 5;
        cv.circle(cx, ly, std::min(topRow * 0.36, 19.0));
        cv.fillRadial(cx - 4, ly - 4, 22, columnColor(col + 1).lighter(0.4),
                      columnColor(col + 1).darker(0.2));
        cv.stroke(goldLight, 2);
        cv.text(std::string(1, "BINGO"[col]), Font::Body, 21, cx, ly, ivory, 0, &outline, 2);
    }
    // The grid well and the cells.
    cv.roundRect(left - 4, topRow - 4, n * cellSize + 8, n * cellSize + 8, 10);
    cv.fill(ink, 0.5);
    for (int col = 0; col < n; ++col) {
        for (int row = 0; row < n; ++row) {
            double x = left + col * cellSize, y = topRow + row * cellSize;
            // Rows are counted from the top here, unlike in patternCells. This makes no difference
            // to the result, since the centre is the one cell treated specially.
            bool centre = n == 5 && col == 2 && row == 2;
            cv.roundRect(x + 2.5, y + 2.5, cellSize - 5, cellSize - 5, 9);
            if (centre) {
                cv.fillVertical(y, y + cellSize, goldLight, gold.darker(0.1));
            } else {
                cv.fillVertical(y, y + cellSize, cell, cell.darker(0.12));
            }
            cv.stroke(base.darker(0.3), 1.5);
        }
    }
    // Under the grid: a ledge for the BINGO and change buttons.
    double ledge = topRow + n * cellSize + 8;
    cv.roundRect(14, ledge, w - 28, h - 14 - ledge, 12);
    cv.fill(ink, 0.3);
}

// A translucent sheet with the same rectangle and corner radius as the plate in styleBoard, so it
// covers a card exactly. Change the two together. The board stays visible under it, less so under
// the red version with its higher alpha.
void styleCover(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    bool red = item.attr("color") == "red";
    cv.roundRect(2, 2, w - 4, h - 8, 26);
    if (red) {
        cv.fillVertical(0, h, rgb(220, 60, 40), rgb(120, 20, 16), 0.72);
        cv.stroke(rgb(255, 120, 90), 6);
    } else {
        cv.fillVertical(0, h, white, ivory, 0.55);
        cv.stroke(goldLight, 6);
    }
}

void styleChangeButton(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    bool free = item.intAttr("free") != 0;
    // The button leaves 14 points free at the top and 18 at the right, and the arrows are centred
    // on what remains, not on the canvas. The price badge can then stick out over the right edge.
    cv.slab(0, 14, w - 18, h - 14, 16, terracotta, gold, 3, true);
    // Two arrows chasing each other: swap the card.
    double cx = (w - 18) / 2 - 6, cy = 14 + (h - 14) / 2;
    for (int k = 0; k < 2; ++k) {
        cairo_new_path(c);
        // The two arcs are half circles on opposite sides, shortened by 0.3 radians at both ends.
        // The gaps leave space for the arrowheads at the end angles.
        cairo_arc(c, cx, cy, 20, kPi * k + 0.3, kPi * k + kPi - 0.3);
        cv.stroke(ivory, 6);
        double a = kPi * k + kPi - 0.3;
        double ax = cx + 20 * std::cos(a), ay = cy + 20 * std::sin(a);
        cairo_new_path(c);
        cairo_move_to(c, ax - 8, ay - (k ? -4 : 4));
        cairo_line_to(c, ax + 2, ay + (k ? -8 : 8));
        cairo_line_to(c, ax + 8, ay - (k ? 6 : -6) * 0);
        cv.stroke(ivory, 5);
    }
    // The price badge, centred at (86, 60) from the bottom-left corner.
    double bx = 86, by = h - 60;
    cv.circle(bx, by, 20);
    cv.fillRadial(bx - 4, by - 4, 24, free ? malachite.lighter(0.3) : lapisLight,
                  free ? malachite.darker(0.2) : lapisDark);
    cv.stroke(goldLight, 2.5);
    // The free version has a green badge with its word already on it. Otherwise the badge stays
    // blank.
    if (free) {
        Rgb outline = ink;
        cv.text("FREE", Font::Body, 12, bx, by, ivory, 34, &outline, 1);
    }
}

void styleTray(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    cv.roundRect(2, 4, w - 4, h - 6, h / 2 - 2);
    cv.fill(ink, 0.4);
    cv.roundRect(2, 2, w - 4, h - 8, h / 2 - 4);
    cv.fillVertical(0, h, lapisDark.lighter(0.1), night, 0.92);
    cv.strokePreserve(gold, 4);
    cairo_new_path(cv.cr());
    // Seats for the balls; the newest (left) one is the largest.
    for (int i = 0; i < 5; ++i) {
        // The seats are 84 apart with centres at 65, 149, 233, 317 and 401. These are fixed
        // points, so the tray has to be wide enough for the fifth.
        double x = i * 84 + 65, r = i == 0 ? 36 : 30;
        cv.circle(x, h - 8 - 28, r);
        cv.fill(ink, 0.45);
    }
}

void styleItem(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    cv.circle(w / 2, h / 2, w / 2 - 2);
    // The pale disc fades to nothing at its rim, which gives the glyph a soft halo without a
    // visible edge.
    cv.fillRadial(w / 2, h / 2, w / 2, ivory, sand, 0.85, 0.0);
    cairo_new_path(cv.cr());
    std::string glyph = item.attr("glyph");
    cv.glyph(glyph, w / 2, h / 2, w * 0.78);
    if (glyph == "bag") {
        Rgb outline = ink;
        cv.text("SHOP", Font::Body, 13, w / 2, h * 0.84, ivory, w * 0.8, &outline, 1.5);
    }
}

void styleNumberBoard(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int n = item.intAttr("grid", 5);
    cv.roundRect(2, 2, w - 4, h - 4, 18);
    cv.fillVertical(0, h, lapisDark, night, 0.92);
    cv.stroke(gold, 3);
    Rgb outline = ink;
    for (int col = 0; col < n; ++col) {
        // Columns are 31 apart around 88. For five columns the centres are 26, 57, 88, 119 and
        // 150. The division is between whole numbers, so for four columns it gives 1 and the
        // centres are 57 to 150; using fractions here would move them by half a step.
        double x = (col - (n - 1) / 2) * 31 + 88;  // the labels' column centres
        cv.roundRect(x - 14, 38, 28, h - 46, 10);
        cv.fill(columnColor(col + 1), 0.22);
        cv.text(std::string(1, "BINGO"[col]), Font::Body, 18, x, 22,
                columnColor(col + 1).lighter(0.4), 0, &outline, 1.5);
    }
}

void styleStarTexture(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // A four-pointed star with a bright core drawn over it, so the middle stays pure white while
    // the points turn golden.
    cv.star(w / 2, h / 2, w / 2 - 1, w * 0.16, 4);
    cv.fillRadial(w / 2, h / 2, w / 2, white, goldLight, 1.0, 0.9);
    cv.circle(w / 2, h / 2, w * 0.18);
    cv.fill(white);
}

void styleBubbleTexture(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    cv.circle(w / 2, h / 2, w / 2 - 1);
    // The light spot is off centre and the alpha drops from 0.95 to 0.35 outwards, so the bubble
    // looks solid at the highlight and clear at the rim.
    cv.fillRadial(w * 0.4, h * 0.35, w / 2, white, goldLight, 0.95, 0.35);
    cv.stroke(white, 1.5, 0.9);
}

// Both states share one geometry and differ in colours alone, so switching the picture when the
// button becomes ready does not move anything.
void stylePowerButton(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    bool ready = item.intAttr("ready") != 0;
    Rgb base = ready ? gold : lapis;
    cv.slab(0, 0, w, h, 22, base, ready ? goldLight : gold, 4, true);
    // The item icon's seat on the left; the title and the gauge are the game's.
    cv.circle(46, h / 2, 36);
    cv.fillRadial(42, h / 2 - 6, 40, ready ? ivory : lapisLight, ready ? gold : lapisDark, 0.9,
                  0.9);
    cv.stroke(ready ? terracotta : goldDark, 3);
}

void styleRays(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    int phase = item.intAttr("phase", 1);
    Rgb col = namedColor(item.attr("color", "gold"));
    // Rays named "gold" use the paler gold instead of the palette's base tone.
    if (item.attr("color") == "gold") col = goldLight;
    int count = 18;
    // There are 18 rays, one every 20 degrees and 6 degrees wide. Phase 2 turns them by 10
    // degrees, half the spacing, so they fall into the gaps of phase 1 and the two pictures can
    // alternate. The length is half the diagonal, enough to reach the corners.
    double turn = phase == 2 ? kPi / count : 0, len = std::hypot(w, h) / 2;
    cairo_push_group(c);
    for (int i = 0; i < count; ++i) {
        double a0 = turn + i * 2 * kPi / count, a1 = a0 + kPi / count * 0.6;
        cairo_new_path(c);
        cairo_move_to(c, w / 2, h / 2);
        cairo_line_to(c, w / 2 + std::cos(a0) * len, h / 2 + std::sin(a0) * len);
        cairo_line_to(c, w / 2 + std::cos(a1) * len, h / 2 + std::sin(a1) * len);
        cairo_close_path(c);
        cv.fill(col, 0.9);
    }
    // Makes the finished group the current source instead of painting it, so that the mask below
    // can decide how much of it shows.
    cairo_pop_group_to_source(c);
    // Fade the rays out towards the edge.
    cairo_pattern_t* mask =
        cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::min(w, h) / 2);
    // Only the alpha of the stops counts in a mask. The rays show at 90% in the centre and vanish
    // at half the shorter side, so the picture has no hard edge at the canvas border.
    cairo_pattern_add_color_stop_rgba(mask, 0, 0, 0, 0, 0.9);
    cairo_pattern_add_color_stop_rgba(mask, 1, 0, 0, 0, 0);
    cairo_mask(c, mask);
    // The pattern was created here and has to be released here. That is possible as soon as the
    // mask call has returned.
    cairo_pattern_destroy(mask);
}

void styleMedallion(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // A plaque for the word, a medallion above it for the count the game writes.
    cv.slab(0, h * 0.5, w, h * 0.5, 24, terracotta, gold, 4, true);
    cv.displayText(item.attr("text"), Font::Title, h * 0.26, w / 2, h * 0.76, goldLight, gold, ink,
                   w * 0.6);
    // The disc covers 1% to 59% of the height and so overlaps the upper edge of the plaque by 9%.
    // It must come after the plaque to lie in front of it.
    cv.circle(w / 2, h * 0.3, h * 0.29);
    cv.fillRadial(w / 2 - 10, h * 0.24, h * 0.34, lapisLight, lapisDark);
    cv.stroke(goldLight, 5);
}

void styleShadow(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height(), hole = item.intAttr("hole", 60);
    cairo_rectangle(c, 0, 0, w, h);
    // Starts a separate outline for the hole. Without it cairo would join the rectangle's last
    // point to the start of the arc with a line, which would become part of the shape.
    cairo_new_sub_path(c);
    cairo_arc_negative(c, w / 2, h / 2, hole, 2 * kPi, 0);
    // Under the even-odd rule the area inside both outlines counts as outside, so the circle is
    // left clear and the dark covers the rest. `hole` is the radius in points.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    cv.fill(ink, 0.62);
    cv.circle(w / 2, h / 2, hole);
    // Softens the cut-out: clear in the middle and 25% dark at the rim, where the gold ring is
    // then drawn.
    cv.fillRadial(w / 2, h / 2, hole, ink, ink, 0.0, 0.25);
    cairo_new_path(c);
    cv.circle(w / 2, h / 2, hole);
    cv.stroke(goldLight, 3, 0.9);
}

void styleChest(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    bool open = item.intAttr("open") != 0;
    // The game centres the chest at (466, 103) of its popup and the 74-high OPEN ALL / CONTINUE
    // button at (374, 60), whose top edge is 81 below the frame's top (of 150): the chest fills
    // the frame's upper part and stands on that edge, the rest of the frame is clear.
    double bottom = h * 82 / 150;
    // On a frame 150 high the seam is at 50 and the chest's bottom at 82, so the body is 32 high
    // and the closed lid rises 37.5 above the seam.
    double bx = w * 0.14, bw = w * 0.72, by = h / 3, bh = bottom - by;
    double lidRise = h * 0.25;  // how far the closed lid's arch rises above the seam
    if (open) {
        // The glow is painted before the lid and the body, so it appears to come from inside the
        // open chest.
        cv.circle(w / 2, by - 6, w * 0.32);
        cv.fillRadial(w / 2, by - 6, w * 0.32, goldLight.lighter(0.4), goldLight, 0.9, 0.0);
        cairo_new_path(c);
        // The lid thrown back.
        cv.roundRect(bx, by - lidRise - 4, bw, lidRise - 4, 8);
        cv.fillVertical(by - lidRise - 4, by - 8, terracotta.darker(0.3), terracottaDark);
        cv.stroke(goldDark, 3);
    } else {
        cairo_new_path(c);
        cairo_move_to(c, bx, by);
        // A cubic curve whose two control points are at the same height reaches three quarters of
        // that height. The factor 4/3 cancels this, so the arch peaks at exactly lidRise above the
        // seam.
        cairo_curve_to(c, bx, by - lidRise * 4 / 3, bx + bw, by - lidRise * 4 / 3, bx + bw, by);
        cairo_close_path(c);
        cv.fillVertical(by - lidRise, by, terracotta.lighter(0.25), terracotta);
        cv.stroke(goldDark, 3);
    }
    cv.roundRect(bx, by, bw, bh, 6);
    cv.fillVertical(by, by + bh, terracotta, terracottaDark);
    cv.stroke(goldDark, 3);
    for (double fx : {0.2, 0.8}) {
        // On a closed chest the straps go up over 80% of the lid; on an open one they begin at the
        // seam, because the lid is drawn elsewhere.
        double top = by - (open ? 0 : lidRise * 0.8);
        cv.roundRect(bx + bw * fx - 6, top, 12, by + bh - top, 3);
        cv.fillVertical(top, by + bh, goldLight, goldDark);
        cairo_new_path(c);
    }
    // The open chest's coins heaped over the rim, below the tag.
    if (open) {
        for (int i = 0; i < 7; ++i) {
            // Seven coins spread over the chest's width, every second one 4 points higher to make
            // the heap uneven. They follow the body and straps so that they lie over the rim, and
            // the lock plate is drawn over them.
            cv.glyph("coin", bx + bw * (0.1 + i * 0.133), by + 3 - (i % 2) * 4, w * 0.13);
        }
    }
    cv.roundRect(w / 2 - 11, by - 4, 22, 26, 4);
    cv.fillVertical(by - 4, by + 22, goldLight, gold);
    cv.stroke(goldDark, 2);
    cv.glyph("ankh", w / 2, by + 9, 16);
    // A light tag on the lid, where the game writes the chest count in dark grey (34 from the
    // top).
    cairo_new_path(c);
    // The tag's place is in points from the top, to meet the count at 34: 19 + 30 / 2. It is drawn
    // after the lid and the coins so that nothing covers the number.
    cv.roundRect(w / 2 - 32, 19, 64, 30, 8);
    cv.fillVertical(19, 49, papyrus.lighter(0.3), sand);
    cv.stroke(goldDark, 2);
}

void styleLevelUp(Canvas& cv, const Item&) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    // The game writes the new level at (255, 428) from the bottom-left, "REWARDS" at 270, the
    // chip reward at 226 and CONTINUE at 155: a medallion for the level, the words below it.
    cv.roundRect(10, 36, w - 20, h - 40, 34);
    cv.fill(ink, 0.35);
    cv.roundRect(10, 30, w - 20, h - 40, 34);
    cv.fillVertical(30, h, lapis, lapisDark);
    cairo_new_path(c);
    goldFrame(cv, 10, 30, w - 20, h - 40, 34, 8);
    // Positions given from the bottom are converted by subtracting them from h, so they stay right
    // if the canvas grows at the top. The plate below runs from h - 252 to h - 200, and its middle
    // is the reward line at 226.
    double my = h - 428;
    cv.circle(w / 2, my, 64);
    cv.fillRadial(w / 2 - 12, my - 14, 76, goldLight, goldDark);
    cv.stroke(goldDark.darker(0.3), 4);
    cv.circle(w / 2, my, 50);
    cv.fill(terracottaDark);
    cv.displayText("LEVEL UP!", Font::Title, 44, w / 2, h - 330, goldLight, gold, ink, w - 120);
    // A plate under the reward line, lotus flowers in the lower corners.
    cv.roundRect(110, h - 252, w - 220, 52, 26);
    cv.fill(ink, 0.45);
    cv.glyph("lotus", 52, h - 52, 56);
    cv.glyph("lotus", w - 52, h - 52, 56);
}

void styleBurst(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int step = item.intAttr("step", 1);
    // Goes from 1/7 in the first picture to 1 in the seventh and drives the distance, size and
    // alpha of the sparks as well as the glow.
    double t = step / 7.0;
    cairo_t* c = cv.cr();
    // Sparks flying out and fading over seven steps.
    for (int i = 0; i < 14; ++i) {
        double a = i * 2 * kPi / 14 + (i % 2) * 0.2;
        // Odd sparks fly to 80% of the distance and are turned by 0.2 radians, which breaks up the
        // ring. In the last step the others are 0.46 of the width from the centre and the star
        // adds 0.03, so they just stay within a square frame.
        double r = w * (0.1 + 0.36 * t) * (i % 2 ? 0.8 : 1.0);
        double x = w / 2 + std::cos(a) * r, y = h / 2 + std::sin(a) * r;
        cv.star(x, y, w * 0.05 * (1.2 - t * 0.6), w * 0.015, 4, a);
        cv.fill(i % 3 ? goldLight : ivory, 1.0 - t * 0.75);
    }
    cv.circle(w / 2, h / 2, w * 0.2 * (1 - t * 0.5));
    // The glow shrinks and its alpha falls to 0 in the seventh step, when just the sparks remain
    // at a quarter of their strength.
    cv.fillRadial(w / 2, h / 2, w * 0.2, white, goldLight, 0.8 * (1 - t), 0.0);
    cairo_new_path(c);
}

void styleCharacter(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    int index = item.intAttr("index", 1);
    // Varies the figures by their index alone: three skin tones from the remainder by 3 and five
    // dress colours from the remainder by 5. The same index gives the same figure on each run.
    Rgb skin = rgb(176, 110, 64).mix(rgb(120, 70, 40), (index % 3) / 3.0);
    Rgb dress = columnColor(index % 5 + 1);
    double cx = w / 2;
    // Shoulders and the broad collar.
    cairo_new_path(c);
    cairo_move_to(c, cx - w * 0.46, h);
    cairo_curve_to(c, cx - w * 0.44, h * 0.7, cx - w * 0.2, h * 0.64, cx, h * 0.64);
    cairo_curve_to(c, cx + w * 0.2, h * 0.64, cx + w * 0.44, h * 0.7, cx + w * 0.46, h);
    cairo_close_path(c);
    cv.fillVertical(h * 0.64, h, dress.lighter(0.2), dress.darker(0.3));
    for (int ring = 0; ring < 3; ++ring) {
        cairo_new_path(c);
        // The arcs cover the lower side of circles centred at 60% of the height, so the three
        // rings hang below the neck. The neck and head are drawn later and cover whatever reaches
        // up behind them.
        cairo_arc(c, cx, h * 0.6, w * (0.2 + ring * 0.06), kPi * 0.15, kPi * 0.85);
        cv.stroke(ring % 2 ? lapis : gold, w * 0.045);
    }
    // Neck and head.
    cv.roundRect(cx - w * 0.08, h * 0.5, w * 0.16, h * 0.14, 6);
    cv.fill(skin);
    cv.roundRect(cx - w * 0.17, h * 0.24, w * 0.34, h * 0.32, w * 0.15);
    cv.fill(skin);
    // Headdress by figure: the striped royal headcloth, horns with a sun, or a crown.
    int kind = index % 3;
    // The remainder by 3 selects the headdress. Figure 10 would have remainder 1 and get the
    // horns, but is given the royal headcloth explicitly.
    if (kind == 0 || index == 10) {
        cairo_new_path(c);
        cairo_move_to(c, cx - w * 0.2, h * 0.56);
        cairo_curve_to(c, cx - w * 0.3, h * 0.2, cx - w * 0.12, h * 0.14, cx, h * 0.14);
        cairo_curve_to(c, cx + w * 0.12, h * 0.14, cx + w * 0.3, h * 0.2, cx + w * 0.2, h * 0.56);
        // From here the outline goes back up along the inside, to 30% of the height and down
        // again. That cuts the face out of the cloth and leaves a band over the forehead.
        cairo_line_to(c, cx + w * 0.15, h * 0.56);
        cairo_line_to(c, cx + w * 0.15, h * 0.3);
        cairo_line_to(c, cx - w * 0.15, h * 0.3);
        cairo_line_to(c, cx - w * 0.15, h * 0.56);
        cairo_close_path(c);
        cv.fillVertical(h * 0.14, h * 0.56, goldLight, gold);
        cairo_new_path(c);
        for (int i = 0; i < 5; ++i) {
            double y = h * (0.2 + i * 0.075);
            cairo_move_to(c, cx - w * 0.26, y);
            cairo_line_to(c, cx - w * 0.16, y);
            cairo_move_to(c, cx + w * 0.16, y);
            cairo_line_to(c, cx + w * 0.26, y);
        }
        cv.stroke(lapis, 4);
    } else if (kind == 1) {
        cairo_new_path(c);
        // The upper half circle, since angles from pi to 2 pi lie above the centre when y grows
        // downwards. The sun disc and the hair then cover its middle and lower parts.
        cairo_arc(c, cx, h * 0.2, w * 0.24, kPi, 2 * kPi);
        cv.stroke(ivory, 8);
        cv.circle(cx, h * 0.14, w * 0.12);
        cv.fillRadial(cx - 4, h * 0.12, w * 0.14, goldLight, terracotta);
        cv.roundRect(cx - w * 0.19, h * 0.22, w * 0.38, h * 0.12, 8);
        cv.fill(ink);
    } else {
        cairo_new_path(c);
        cairo_move_to(c, cx - w * 0.15, h * 0.3);
        cairo_line_to(c, cx - w * 0.12, h * 0.06);
        // Both control points are the same point above the middle, which pulls the top of the
        // crown into one smooth rounded peak.
        cairo_curve_to(c, cx, h * 0.02, cx, h * 0.02, cx + w * 0.12, h * 0.06);
        cairo_line_to(c, cx + w * 0.15, h * 0.3);
        cairo_close_path(c);
        cv.fillVertical(h * 0.04, h * 0.3, ivory, sand);
        cv.stroke(goldDark, 3);
    }
    // Eyes lined with kohl.
    for (int side = -1; side <= 1; side += 2) {
        cairo_new_path(c);
        cairo_move_to(c, cx + side * w * 0.03, h * 0.39);
        cairo_line_to(c, cx + side * w * 0.12, h * 0.385);
        cv.stroke(ink, 4);
    }
    cv.roundRect(cx - w * 0.05, h * 0.47, w * 0.1, h * 0.02, 2);
    cv.fill(terracottaDark);
}

void styleThemeTitle(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    Rgb outline = ink;
    // Expects an index of 1 or more. Numbers past 12 start again with the first title.
    cv.text(kThemeTitles[(item.intAttr("index", 1) - 1) % 12], Font::Title, h * 0.62, w / 2, h / 2,
            goldLight, w * 0.96, &outline, 2);
}

void styleTab(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    bool selected = item.intAttr("selected") != 0;
    // The shape is 20 points higher than the canvas, so its lower rounded corners and lower
    // outline fall outside. The tab keeps a straight open bottom that can join the panel under it.
    cv.roundRect(2, 2, w - 4, h + 20, 20);
    cv.fillVertical(0, h, selected ? papyrus.lighter(0.3) : lapis, selected ? papyrus : lapisDark);
    cv.stroke(selected ? gold : goldDark, 3);
}

void styleBubble(Canvas& cv, const Item&) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    cairo_new_path(c);
    // The tail is 24 wide and runs from the box's lower edge at h - 16 down to h - 1. It is drawn
    // first, so the outline of the box crosses its upper end.
    cairo_move_to(c, w / 2 - 12, h - 16);
    cairo_line_to(c, w / 2, h - 1);
    cairo_line_to(c, w / 2 + 12, h - 16);
    cairo_close_path(c);
    cv.fill(ivory);
    cv.roundRect(2, 2, w - 4, h - 18, 14);
    cv.fillVertical(0, h, ivory, papyrus);
    cv.stroke(goldDark, 2.5);
    // The name strip (the game writes the name at height 86).
    cv.roundRect(8, 6, w - 16, 30, 10);
    cv.fill(lapis);
}

void styleCard(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // Shop pack card (nine-sliced): ivory face, lapis head, green foot for "BUY".
    cv.roundRect(2, 4, w - 4, h - 4, 16);
    cv.fill(ink, 0.35);
    cv.roundRect(2, 2, w - 4, h - 6, 16);
    cv.fillVertical(0, h, ivory, papyrus);
    cv.stroke(goldDark, 3);
    // The head is 60 high and the foot 46, both in points with a fixed distance from the nearest
    // edge. When the card is stretched between its edges, they can keep their height.
    cv.roundRect(8, 8, w - 16, 60, 10);
    cv.fillVertical(8, 68, lapisLight, lapis);
    cv.roundRect(8, h - 58, w - 16, 46, 14);
    cv.fillVertical(h - 58, h - 12, malachite.lighter(0.3), malachite.darker(0.2));
}

void stylePile(Canvas& cv, const Item& item) {
    double w = cv.width(), h = cv.height();
    // Raises a count of 0 or less to 1, so the table lookup below starts at its first entry.
    // Counts above 6 use the last one.
    int count = std::max(1, item.intAttr("count", 1));
    std::string glyph = item.attr("glyph", "coin");
    // The bigger the pack, the higher the pile.
    const int piles[] = {1, 2, 4, 6, 8, 10};
    int shown = piles[std::min(count, 6) - 1];
    for (int i = 0; i < shown; ++i) {
        // The rows hold 4, 3, 2 and 1 pieces from the bottom up, which makes the largest pile of
        // 10.
        int row = i < 4 ? 0 : i < 7 ? 1 : i < 9 ? 2 : 3;
        int inRow = row == 0 ? i : row == 1 ? i - 4 : row == 2 ? i - 7 : i - 9;
        // A row may be only partly filled, and its real number of pieces is needed to centre it.
        // Pack 4 shows 6 pieces: four below and two above, the two placed symmetrically about the
        // middle.
        int rowCount = row == 0   ? std::min(shown, 4)
                       : row == 1 ? std::min(shown - 4, 3)
                       : row == 2 ? std::min(shown - 7, 2)
                                  : 1;
        double size = h * 0.36;
        double x = w / 2 + (inRow - (rowCount - 1) / 2.0) * size * 0.72;
        // Rows rise by 0.42 of a piece, less than its height, so the upper ones overlap those
        // below. Since they are drawn later, they lie in front.
        double y = h - size * 0.6 - row * size * 0.42;
        cv.glyph(glyph, x, y, size);
    }
}

void styleMural(Canvas& cv, const Item&) {
    double w = cv.width(), h = cv.height();
    cv.roundRect(0, 0, w, h, 24);
    cairo_save(cv.cr());
    cairo_clip(cv.cr());
    // Scene 201 is the tournament picture. The rounded clip gives it the mural's corners.
    drawScene(cv, 0, 0, w, h, 201);
    cairo_restore(cv.cr());
}

void stylePodium(Canvas& cv, const Item&) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    // Steps for places 2, 1, 3 (left, middle, right).
    struct Step {
        double x, top;
        // The steps are 0.32 of the width wide and start at 0.02, 0.34 and 0.66, so they touch
        // without overlapping. A smaller `top` means a higher step: place 1 begins at 30% of the
        // height, place 2 at 52% and place 3 at 60%.
        int place;
    } steps[] = {{w * 0.02, h * 0.52, 2}, {w * 0.34, h * 0.3, 1}, {w * 0.66, h * 0.6, 3}};
    for (const Step& s : steps) {
        double sw = w * 0.32;
        cv.roundRect(s.x, s.top, sw, h - s.top - 2, 10);
        Rgb base = s.place == 1 ? gold : s.place == 2 ? stone.lighter(0.3) : terracotta;
        cv.fillVertical(s.top, h, base.lighter(0.25), base.darker(0.3));
        cv.stroke(goldDark, 3);
        Rgb outline = ink;
        cv.text(std::to_string(s.place), Font::Title, 40, s.x + sw / 2, h - 26, ivory, 0, &outline,
                2);
    }
}

void styleTable(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int rows = item.intAttr("rows", 6);
    cv.roundRect(2, 2, w - 4, h - 4, 16);
    cv.fillVertical(0, h, papyrus.lighter(0.2), sand);
    cv.stroke(goldDark, 3);
    // Shares the height inside a 6 point margin among the rows, so `rows` must be above zero. With
    // h = 252 and 6 rows a row takes 40 points, of which the stripe fills 36.
    double rh = (h - 12) / rows;
    for (int r = 0; r < rows; ++r) {
        cv.roundRect(8, 6 + r * rh + 2, w - 16, rh - 4, 8);
        // The first and last rows are lapis, setting them off as head and foot, and those between
        // alternate in two sand tones.
        cv.fill(r == 0 || r == rows - 1 ? lapis : (r % 2 ? sand.lighter(0.3) : sand), 0.9);
    }
}

void styleTrophy(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    int place = item.intAttr("place", 1);
    // Place 1 is gold and place 2 a light stone grey; any other place gets the terracotta ring.
    Rgb ring = place == 1 ? gold : place == 2 ? stone.lighter(0.45) : terracotta;
    cv.circle(w / 2, h / 2, w / 2 - 2);
    cv.fillRadial(w * 0.4, h * 0.35, w * 0.6, ring.lighter(0.4), ring.darker(0.3));
    cv.stroke(ink, 2);
    cv.glyph("trophy", w / 2, h / 2 - 2, w * 0.6);
    Rgb outline = ink;
    cv.text(std::to_string(place), Font::Body, h * 0.26, w / 2, h * 0.78, ivory, 0, &outline, 1.5);
}

void styleTile(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    std::string kind = item.attr("kind", "regular");
    // The kind and index go through sceneId for the picture and through themeTitle for the name.
    // Both get the same pair, which keeps the caption and the scene together.
    int id = sceneId(kind, item.intAttr("index", 1));
    cv.roundRect(2, 4, w - 4, h - 4, 18);
    cv.fill(ink, 0.35);
    cv.roundRect(2, 2, w - 4, h - 6, 18);
    cairo_save(cv.cr());
    cairo_clip(cv.cr());
    drawScene(cv, 2, 2, w - 4, h - 6, id);
    cairo_restore(cv.cr());
    goldFrame(cv, 2, 2, w - 4, h - 6, 18, 6);
    cv.roundRect(14, 12, w - 28, 32, 14);
    cv.fill(ink, 0.6);
    Rgb outline = ink;
    cv.text(themeTitle(kind, item.intAttr("index", 1)), Font::Title, 20, w / 2, 28, goldLight,
            w - 40, &outline, 1.5);
}

void styleStamp(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    // A tilted band, not the whole frame: the game draws the stamp at full size centred 105 above
    // the detail panel's bottom, under "You received collection item!" (which ends about 55
    // above that centre), and at 0.7 centred 35 above the bottom, where the panel's border
    // lies within 18 of the edge. So the band keeps between 50 above and 22 below the frame's
    // centre (its rows 50..122), the rest of the frame clear.
    double bw = w * 0.86, bh = h * 0.28, cy = h * 0.43;
    cairo_save(c);
    // Moving the origin to the band's centre, turning and moving back rotates everything about
    // that point. The code below can then use ordinary upright coordinates. The angle of 0.09
    // radians is about 5 degrees, clockwise because y grows downwards.
    cairo_translate(c, w / 2, cy);
    cairo_rotate(c, 0.09);
    cairo_translate(c, -w / 2, -cy);
    cv.roundRect((w - bw) / 2, cy - bh / 2, bw, bh, 8);
    cv.fill(ivory, 0.85);
    cv.roundRect((w - bw) / 2, cy - bh / 2, bw, bh, 8);
    cv.stroke(terracotta, 5, 0.9);
    cv.roundRect((w - bw) / 2 + 7, cy - bh / 2 + 7, bw - 14, bh - 14, 4);
    cv.stroke(terracotta, 2, 0.9);
    cv.text(item.attr("text"), Font::Body, 32, w / 2, cy, terracotta, bw - 34);
    // Removes the rotation, so later drawing on this canvas is upright again.
    cairo_restore(c);
}

void stylePuzzleName(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    std::string kind = item.attr("kind", "regular");
    int index = item.intAttr("index", 1);
    // The collection's plate: its picture in a window on the left, its name beside it.
    cv.slab(0, 0, w, h, h / 2, lapisDark, gold, 3, false);
    cv.roundRect(8, 7, h * 1.4, h - 17, 10);
    cairo_save(cv.cr());
    cairo_clip(cv.cr());
    drawScene(cv, 8, 7, h * 1.4, h - 17, sceneId(kind, index));
    cairo_restore(cv.cr());
    Rgb outline = ink;
    // Centres the name in the space right of the window. On a 400 by 60 plate the window covers 8
    // to 92, so the text is centred at 246 and gets a width of 286.
    cv.text(themeTitle(kind, index), Font::Title, h * 0.46, (h * 1.4 + 8 + w) / 2, h / 2 - 2,
            goldLight, w - h * 1.4 - 30, &outline, 1.5);
}

void stylePiece(Canvas& cv, const Item& item) {
    using namespace pal;
    cairo_t* c = cv.cr();
    double w = cv.width(), h = cv.height();
    std::string kind = item.attr("kind", "regular");
    int piece = item.intAttr("piece", 0), col = piece % 4, row = piece / 4;
    // Piece p is cell (p mod 4, p div 4) of a 4 x 4 cut of the collection's picture, from the top.
    cairo_save(c);
    // Shifts the full picture so that the wanted cell falls on this canvas and the rest lies
    // outside. Piece 6 is column 2, row 1, and moves the picture by two widths to the left and one
    // height up.
    cairo_translate(c, -col * w, -row * h);
    // The whole scene is drawn at four times the piece's size in both directions. The 16 pieces
    // join up just when they share kind, index and canvas size, because the scene's layout depends
    // on its box.
    drawScene(cv, 0, 0, w * 4, h * 4, sceneId(kind, item.intAttr("index", 1)));
    cairo_restore(c);
    cairo_new_path(c);
    cairo_rectangle(c, 0.5, 0.5, w - 1, h - 1);
    cv.stroke(goldDark, 1, 0.6);
}

void styleToggle(Canvas& cv, const Item& item) {
    using namespace pal;
    double w = cv.width(), h = cv.height();
    bool on = item.intAttr("on") != 0;
    cv.roundRect(2, 2, w - 4, h - 4, (h - 4) / 2);
    cv.fillVertical(0, h, on ? malachite.lighter(0.2) : stone,
                    on ? malachite.darker(0.3) : stone.darker(0.4));
    cv.stroke(goldDark, 2.5);
    // The knob is at the right when on and at the left when off, and the word goes to the opposite
    // end. The knob is drawn after the word.
    double kx = on ? w - h / 2 : h / 2;
    Rgb outline = ink;
    cv.text(on ? "ON" : "OFF", Font::Body, h * 0.36, on ? h * 0.75 : w - h * 0.85, h / 2, ivory, 0,
            &outline, 1);
    cv.circle(kx, h / 2, h / 2 - 6);
    cv.fillRadial(kx - 4, h / 2 - 5, h / 2, goldLight, gold);
    cv.stroke(goldDark, 2);
}

void styleIcon(Canvas& cv, const Item& item) {
    double w = cv.width(), h = cv.height();
    std::string glyph = item.attr("glyph");
    if (glyph == "pointer") {
        // The game anchors the arrow at its left middle: the tip sits on the left edge.
        double size = std::min(w, h * 1.45);
        cv.glyph(glyph, size / 2 + 1, h / 2, size);
        return;
    }
    if (!item.attr("copies").empty()) {
        // A row of `copies` glyphs (a bigger pack shows more), each partly behind the next
        // towards the middle, the middle ones drawn last; one copy stands in the middle.
        const int copies = std::max(1, item.intAttr("copies", 1));
        // Neighbours show 45% of a glyph, so n copies are 1 + 0.45 (n - 1) glyphs wide. For three
        // copies on 190 by 100 that is 1.9, giving a size of 100 and 96 after the margin; with a
        // step of 47 the centres are 48, 95 and 142.
        const double size = std::min(w / (1 + 0.45 * (copies - 1)), h) * 0.96;
        // A single copy has no step, and the test also avoids dividing by zero. It is then centred
        // by the line below.
        const double step = copies > 1 ? (w - size) / (copies - 1) : 0;
        const double first = copies > 1 ? size / 2 : w / 2;
        std::vector<int> order(copies);
        for (int i = 0; i < copies; ++i) order[i] = i;
        const double middle = (copies - 1) / 2.0;
        // Sorts by distance from the middle, farthest first, so the middle glyphs are drawn last
        // and lie on top. Three copies are drawn 0, 2, 1 and four are drawn 0, 3, 1, 2. The sort
        // is stable, so copies at equal distance keep their left to right order and the overlap is
        // the same on each run.
        std::stable_sort(order.begin(), order.end(), [middle](int a, int b) {
            return std::abs(a - middle) > std::abs(b - middle);
        });
        for (int i : order) cv.glyph(glyph, first + step * i, h / 2, size);
        return;
    }
    if (w / h > 1.6) {
        // A wide icon (the eye ornament): as large as the height allows.
        cv.glyph(glyph, w / 2, h / 2, std::min(w * 0.98, h * 1.15));
        return;
    }
    cv.glyph(glyph, w / 2, h / 2, std::min(w, h) * 0.96);
}

// Maps the style names of the asset list to their drawing functions. The table is built on the
// first call and then shared by knownStyle and drawStyle, so a new style has to be entered here to
// be found by either. Note that "bubble" is the round particle texture, while the speech bubble is
// called "bubblebox".
const std::map<std::string, Fn>& styles() {
    static const std::map<std::string, Fn> table = {
        {"bg", styleBackground},
        {"logo", styleLogo},
        {"button", styleButton},
        {"glyphbutton", styleGlyphButton},
        {"panel", stylePanel},
        {"box", styleBox},
        {"disc", styleDisc},
        {"spinner", styleSpinner},
        {"ball", styleBall},
        {"band", styleBand},
        {"plaque", stylePlaque},
        {"title", styleTitle},
        {"bigtext", styleBigText},
        {"badge", styleBadge},
        {"bar", styleBar},
        {"barbg", styleBarBg},
        {"counter", styleCounter},
        {"frame", styleFrame},
        {"theme", styleTheme},
        {"dot", styleDot},
        {"special", styleSpecial},
        {"sidebutton", styleSideButton},
        {"mark", styleMark},
        {"gem", styleGem},
        {"minicard", styleMiniCard},
        {"pattern", stylePattern},
        {"patternsheet", stylePatternSheet},
        {"board", styleBoard},
        {"cover", styleCover},
        {"changebutton", styleChangeButton},
        {"tray", styleTray},
        {"item", styleItem},
        {"numberboard", styleNumberBoard},
        {"star", styleStarTexture},
        {"bubble", styleBubbleTexture},
        {"powerbutton", stylePowerButton},
        {"rays", styleRays},
        {"medallion", styleMedallion},
        {"shadow", styleShadow},
        {"chest", styleChest},
        {"levelup", styleLevelUp},
        {"burst", styleBurst},
        {"character", styleCharacter},
        {"themetitle", styleThemeTitle},
        {"tab", styleTab},
        {"bubblebox", styleBubble},
        {"card", styleCard},
        {"pile", stylePile},
        {"mural", styleMural},
        {"podium", stylePodium},
        {"table", styleTable},
        {"trophy", styleTrophy},
        {"tile", styleTile},
        {"stamp", styleStamp},
        {"puzzlename", stylePuzzleName},
        {"piece", stylePiece},
        {"toggle", styleToggle},
        {"icon", styleIcon},
    };
    return table;
}

}  // namespace

// Gives the name that belongs to the picture sceneId picks for the same kind and index. For
// special rooms, index 2 has its own title and any other number gets the first room's.
std::string themeTitle(const std::string& kind, int index) {
    if (kind == "special") return index == 2 ? "Loving Chocolate" : "The Frozen Pyramid";
    if (kind == "tournament") return "Blessings of the Goddess";
    // Adding 12 before taking the remainder keeps the position from going negative for index 0,
    // which gives the last title. Index 1 gives the first, and 13 starts over.
    return kThemeTitles[(index - 1 + 12) % 12];
}

// Lets a caller check a style name from the list without a canvas. It uses the same table as
// drawStyle, so a name accepted here is also one that can be drawn.
bool knownStyle(const std::string& style) {
    return styles().count(style) != 0;
}

// Runs the style of the item's entry on the canvas. An item without an entry, or one whose style
// is not in the table, returns false and leaves the canvas untouched. A result of true means the
// style function was run; those functions report nothing back themselves.
bool drawStyle(Canvas& canvas, const Item& item) {
    auto it = styles().find(item.entry ? item.entry->style : "");
    if (it == styles().end()) return false;
    it->second(canvas, item);
    return true;
}

}  // namespace assetgen
