// The layout check: the renderer that samples what each label is drawn on, the walk of the
// scene that judges panels, overlaps and contrast, and the short list of findings we accept.
#include "tools/screens/LayoutCheck.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>
#include <utility>

#include "engine/draw/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"

namespace shots {

namespace {

// How far (in design points) a node may stand past its panel or the screen before it counts:
// anti-aliased edges and a half-point of rounding are no fault.
constexpr float kTolerance = 2;
// A picture at least this large (design points) is a panel for what it holds; a smaller one
// (an icon, a badge) is not.
constexpr float kPanelMinWidth = 100, kPanelMinHeight = 60;
// Two texts overlap when their ink boxes share more than this in both directions; a text's ink is
// taken as the middle of its line box (the line box holds the room above and below the letters).
constexpr float kOverlapMargin = 1;
constexpr float kInkShare = 0.7f;
// A button standing on the screen (no panel holds it) covers a panel drawn under it when they
// share more than this in both directions; touching a panel's edge by a few points is no fault
// (the lobby's bottom row brushes the theme cards' corners, by up to 13 points of the buttons'
// clear margins at 2436 x 1125).
constexpr float kCoverMargin = 16;
// Texts fainter than this (fading in or out) are not judged for contrast.
constexpr int kMinJudgedAlpha = 128;
constexpr double kLargeTextRatio = 3.0, kBodyTextRatio = 4.5;
constexpr float kLargeTextPoints = 24, kLargeBoldTextPoints = 18.66f;
// An outline carries the letters only when it is at least this share of the font size (2 points
// round 24-point text); a thinner one is an edge that does not make pale text on a pale ground
// readable.
constexpr float kOutlineShareOfSize = 1.0f / 12;

// A finding the screens keep on purpose, with the reason.
struct Allowance {
    const char* moment;  // part of the moment's name ("" for every moment)
    const char* node;    // part of the node's path
    const char* kind;
    const char* reason;
};

const std::vector<Allowance> kAllowed = {
    {"", "close", "outside its panel",
     "a close button sits on its panel's top-right corner, half over the frame, by design"},
    {"collections-overview", "arrow_", "outside its panel",
     "the page arrows stand on the panel's sides, half outside, as paging arrows do"},
    {"shop-tab1", "inventory_count_", "outside its panel",
     "an item's count is a badge on the item's corner, reaching past it by design"},
    {"tournament-scores", "set_number", "contrast",
     "the set's number is a faint watermark behind the scores, not text to read"},
};

bool isAllowed(const std::string& moment, const Finding& finding) {
    for (const Allowance& a : kAllowed) {
        if (moment.find(a.moment) == std::string::npos) continue;
        if (finding.node.find(a.node) == std::string::npos) continue;
        if (finding.kind != a.kind) continue;
        return true;
    }
    return false;
}

double channel(uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool isPicture(const std::string& type) {
    return type == "Sprite" || type == "Scale9Sprite";
}

bool isScrolling(const std::string& type) {
    return type == "ScrollView" || type == "ListView" || type == "PageView";
}

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\n") == std::string::npos;
}

std::string describe(const engine::Node* node) {
    std::string path;
    for (const engine::Node* n = node; n && n->getParent(); n = n->getParent()) {
        const std::string& name = n->getName();
        path = (name.empty() ? n->getTypeName() : name) + (path.empty() ? "" : "/" + path);
    }
    const std::string text = node->getString();
    if (!text.empty()) {
        std::string shown = text.substr(0, 24);
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        path += " \"" + shown + (text.size() > 24 ? "...\"" : "\"");
    }
    return path;
}

std::string box(const engine::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.0f,%.0f %.0fx%.0f]", r.getMinX(), r.getMinY(),
                  r.size.width, r.size.height);
    return text;
}

// How far `inner` reaches past `outer` on its worst side (0 or less: inside).
float overreach(const engine::Rect& inner, const engine::Rect& outer) {
    return std::max({outer.getMinX() - inner.getMinX(), inner.getMaxX() - outer.getMaxX(),
                     outer.getMinY() - inner.getMinY(), inner.getMaxY() - outer.getMaxY()});
}

struct Placed {
    const engine::Node* node;
    engine::Rect box;
    const engine::Node* panel;   // the nearest picture that holds it, or null
    const engine::Node* button;  // the button whose title it is, or null
    bool scrolled;               // inside a scrolling view, which clips it
    std::size_t order = 0;       // in drawing order (the walk follows the drawn children)
    bool atStart = true;         // not in a scrolling view, or in one scrolled to its start
};

// The innermost scrolling view's box, when there is one.
struct Clip {
    bool any = false;
    engine::Rect box;
    bool atStart = true;  // its content stands where the view starts (not scrolled by the player)
};

struct Walk {
    std::vector<Placed> labels, buttons, panels;
    std::size_t visited = 0;
};

void walk(const engine::Node* node, const engine::Node* panel, const engine::Node* button,
          const Clip& clip, Walk& out) {
    if (!node->isVisible()) return;
    const std::string type = node->getTypeName();
    const engine::Rect where = node->getWorldBoundingBox();
    // What a scrolling view holds is judged only where the view shows it whole (a page or a row
    // scrolled away, or half cut by the view's edge, is not what the player reads).
    const bool scrolled = clip.any;
    const bool shown =
        node->getDisplayedOpacity() > 0 && (!clip.any || overreach(where, clip.box) <= kTolerance);
    const bool isLabel = dynamic_cast<const engine::Label*>(node) != nullptr;
    const bool isButton = dynamic_cast<const engine::Button*>(node) != nullptr;
    const std::size_t order = out.visited++;
    if (shown && isLabel && !blank(node->getString()))
        out.labels.push_back({node, where, panel, button, scrolled, order});
    if (shown && isButton) out.buttons.push_back({node, where, panel, nullptr, scrolled, order});

    const engine::Node* childPanel = panel;
    if (isPicture(type) && where.size.width >= kPanelMinWidth &&
        where.size.height >= kPanelMinHeight) {
        childPanel = node;
        if (shown)
            out.panels.push_back({node, where, panel, nullptr, scrolled, order, clip.atStart});
    }
    const engine::Node* childButton = isButton ? node : button;
    Clip childClip = clip;
    if (isScrolling(type)) {
        const engine::Node* inner = node->getChildByName("inner_container");
        childClip = {true, where, !inner || inner->getPosition() == engine::Vec2::ZERO};
    }
    for (const engine::Node* child : node->getChildren())
        walk(child, childPanel, childButton, childClip, out);
}

engine::Rect ink(const Placed& label) {
    const engine::Rect& b = label.box;
    const float height = b.size.height * kInkShare;
    return {b.getMinX(), b.getMidY() - height / 2, b.size.width, height};
}

bool boldFace(const std::string& font) {
    return font.find("Bold") != std::string::npos || font.find("Black") != std::string::npos;
}

}  // namespace

double relativeLuminance(uint8_t r, uint8_t g, uint8_t b) {
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double contrastRatio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

LayoutCheck::LayoutCheck(engine::Renderer& inner, SDL_Renderer* output)
    : inner_(inner), output_(output) {}

void LayoutCheck::beginFrame() {
    ground_.clear();
    inner_.beginFrame();
    // Design points to output pixels, as the SDL renderer maps them.
    SDL_GetRendererOutputSize(output_, &outputWidth_, &outputHeight_);
    const engine::Director* director = engine::Director::getInstance();
    const engine::Size& frame = director->getFrameSize();
    const engine::Size& design = director->getWinSize();
    const float sx = director->getScaleX(), sy = director->getScaleY();
    const float kx = frame.width > 0 ? outputWidth_ / frame.width : 1;
    const float ky = frame.height > 0 ? outputHeight_ / frame.height : 1;
    const float offsetX = (frame.width - design.width * sx) / 2;
    const float offsetY = (frame.height - design.height * sy) / 2;
    view_ = engine::AffineTransform{
        sx * kx, 0, 0, -sy * ky, offsetX * kx, (frame.height - offsetY) * ky};
}

void LayoutCheck::drawLabel(const engine::AffineTransform& world, const engine::Label& label,
                            uint8_t displayedOpacity) {
    const engine::Rect pixels =
        view_.after(world).applyToRect({engine::Vec2::ZERO, label.getContentSize()});
    const int x0 = std::max(0, static_cast<int>(std::floor(pixels.getMinX())));
    const int y0 = std::max(0, static_cast<int>(std::floor(pixels.getMinY())));
    const int x1 = std::min(outputWidth_, static_cast<int>(std::ceil(pixels.getMaxX())));
    const int y1 = std::min(outputHeight_, static_cast<int>(std::ceil(pixels.getMaxY())));
    if (displayedOpacity > 0 && x1 > x0 && y1 > y0) {
        const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
        std::vector<Uint32> argb(static_cast<std::size_t>(area.w) * area.h);
        if (SDL_RenderReadPixels(output_, &area, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                 area.w * 4) == 0) {
            std::vector<double> luminance;
            luminance.reserve(argb.size());
            for (Uint32 p : argb)
                luminance.push_back(relativeLuminance((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff));
            auto middle = luminance.begin() + luminance.size() / 2;
            std::nth_element(luminance.begin(), middle, luminance.end());
            ground_[&label] = *middle;
        }
    }
    inner_.drawLabel(world, label, displayedOpacity);
}

std::vector<Finding> LayoutCheck::inspect(const engine::Node* root) const {
    std::vector<Finding> findings;
    if (!root) return findings;
    Walk placed;
    walk(root, nullptr, nullptr, Clip{}, placed);
    const engine::Rect screen = engine::Director::getInstance()->getVisibleRect();

    // Panels, texts and buttons on the screen; texts and buttons inside their panel, titles
    // inside their button.
    std::set<const engine::Node*> panels;
    auto judgePlace = [&](const Placed& p) {
        if (p.scrolled) return;
        const float offScreen = overreach(p.box, screen);
        if (offScreen > kTolerance)
            findings.push_back({"off the screen", describe(p.node),
                                box(p.box) + " is " + std::to_string(std::lround(offScreen)) +
                                    " pt past the screen " + box(screen)});
        const engine::Node* holder = p.button ? p.button : p.panel;
        if (!holder) return;
        if (!p.button) panels.insert(p.panel);
        const engine::Rect outer =
            p.button ? p.button->getWorldBoundingBox() : p.panel->getWorldBoundingBox();
        const float past = overreach(p.box, outer);
        if (past > kTolerance)
            findings.push_back({"outside its panel", describe(p.node),
                                box(p.box) + " is " + std::to_string(std::lround(past)) +
                                    " pt past " + describe(holder) + " " + box(outer)});
    };
    for (const Placed& label : placed.labels) judgePlace(label);
    for (const Placed& button : placed.buttons) judgePlace(button);
    for (const engine::Node* panel : panels) {
        const engine::Rect where = panel->getWorldBoundingBox();
        const float past = overreach(where, screen);
        if (past > kTolerance)
            findings.push_back({"off the screen", describe(panel),
                                "panel " + box(where) + " is " + std::to_string(std::lround(past)) +
                                    " pt past the screen " + box(screen)});
    }

    // A button standing on the screen drawn across the edge of a panel it is no part of (a fixed
    // button over the first card of a strip laid out for a wider screen). Not judged: a panel
    // drawn later (a popup over the screen), one as large as the screen (the ground everything
    // stands on), one of the button's own siblings (the parts of one thing, as a card's board
    // and its BINGO button), one the button stands wholly on, and a strip the player scrolled
    // (its cards pass under the fixed buttons as it moves).
    for (const Placed& b : placed.buttons) {
        if (b.panel || b.scrolled) continue;
        for (const Placed& q : placed.panels) {
            if (q.order > b.order || !q.atStart || overreach(screen, q.box) <= kTolerance ||
                q.node->getParent() == b.node->getParent() || overreach(b.box, q.box) <= 0)
                continue;
            const float w = std::min(b.box.getMaxX(), q.box.getMaxX()) -
                            std::max(b.box.getMinX(), q.box.getMinX());
            const float h = std::min(b.box.getMaxY(), q.box.getMaxY()) -
                            std::max(b.box.getMinY(), q.box.getMinY());
            if (w > kCoverMargin && h > kCoverMargin)
                findings.push_back({"over another panel", describe(b.node),
                                    box(b.box) + " covers " + describe(q.node) + " " + box(q.box)});
        }
    }

    // Texts of one panel that overlap.
    for (std::size_t i = 0; i < placed.labels.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.labels.size(); ++j) {
            const Placed &a = placed.labels[i], &b = placed.labels[j];
            if (a.panel != b.panel) continue;
            const engine::Rect ia = ink(a), ib = ink(b);
            const float w =
                std::min(ia.getMaxX(), ib.getMaxX()) - std::max(ia.getMinX(), ib.getMinX());
            const float h =
                std::min(ia.getMaxY(), ib.getMaxY()) - std::max(ia.getMinY(), ib.getMinY());
            if (w > kOverlapMargin && h > kOverlapMargin)
                findings.push_back(
                    {"overlap", describe(a.node),
                     box(a.box) + " overlaps " + describe(b.node) + " " + box(b.box)});
        }
    }

    // Contrast with what each text is drawn on.
    for (const Placed& p : placed.labels) {
        const auto* label = static_cast<const engine::Label*>(p.node);
        auto ground = ground_.find(label);
        if (ground == ground_.end()) continue;
        const engine::Color4B& own = label->getTextColor();
        const engine::Color3B tint = label->getDisplayedColor();
        if (own.a * label->getDisplayedOpacity() / 255 < kMinJudgedAlpha) continue;
        const uint8_t r = static_cast<uint8_t>(own.r * tint.r / 255);
        const uint8_t g = static_cast<uint8_t>(own.g * tint.g / 255);
        const uint8_t b = static_cast<uint8_t>(own.b * tint.b / 255);
        const double text = relativeLuminance(r, g, b);
        double ratio = contrastRatio(text, ground->second);
        std::string against = "the ground";
        if (label->isOutlined() &&
            label->getOutlineWidth() >= label->getFontSize() * kOutlineShareOfSize) {
            // A see-through outline is seen mixed with the ground.
            const engine::Color4B& o = label->getOutlineColor();
            const double alpha = o.a / 255.0;
            const double edge =
                alpha * relativeLuminance(static_cast<uint8_t>(o.r * tint.r / 255),
                                          static_cast<uint8_t>(o.g * tint.g / 255),
                                          static_cast<uint8_t>(o.b * tint.b / 255)) +
                (1 - alpha) * ground->second;
            const double outline = contrastRatio(text, edge);
            if (outline > ratio) {
                ratio = outline;
                against = "its outline";
            }
        }
        const engine::AffineTransform w = p.node->getNodeToWorldTransform();
        const float points = label->getFontSize() * std::hypot(w.c, w.d);
        const bool large = points >= kLargeTextPoints ||
                           (points >= kLargeBoldTextPoints && boldFace(label->getFontName()));
        const double needed = large ? kLargeTextRatio : kBodyTextRatio;
        if (ratio + 1e-9 < needed) {
            char detail[160];
            std::snprintf(detail, sizeof detail,
                          "colour %d,%d,%d at %.0f pt: %.2f:1 against %s (needs %.1f:1)", r, g, b,
                          points, ratio, against.c_str(), needed);
            findings.push_back({"contrast", describe(p.node), detail});
        }
    }
    return findings;
}

int reportFindings(const std::string& moment, const std::vector<Finding>& findings) {
    // A finding of the screen under a popup comes back in every moment: said once per run.
    static std::set<std::pair<std::string, std::string>> said;
    int failing = 0;
    for (const Finding& f : findings) {
        const bool allowed = isAllowed(moment, f);
        if (!allowed) ++failing;
        if (!said.insert({f.kind, f.node}).second) continue;
        std::printf("layout%s: %s: %s: %s: %s\n", allowed ? " (allowed)" : "", moment.c_str(),
                    f.kind.c_str(), f.node.c_str(), f.detail.c_str());
    }
    return failing;
}

}  // namespace shots
