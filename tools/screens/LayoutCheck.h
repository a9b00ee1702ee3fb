// The layout check of the screenshot programs: over one drawn moment it finds the texts and
// buttons that stand outside the panel they belong to or off the screen, the texts that overlap,
// and the texts whose colour is too close to what they are drawn on.
//
// Contrast is the ratio of relative luminances the web's accessibility rules define,
// (L1 + 0.05) / (L2 + 0.05). The text's colour is its own colour tinted by its node's; what it is
// drawn on is read from the frame itself: as each label is drawn, the pixels already drawn under
// its box (everything before it in drawing order, the text itself not yet) are read back, and
// their median luminance stands for the ground, so a thin ornament or a gradient's end does not
// decide. An outlined text is read against its outline as well, the better of the two counting,
// when the outline is at least a twelfth of the font size (a thinner edge does not carry pale
// letters on a pale ground); a see-through outline is taken mixed with the ground.
// Large text (at least 24 points, or 18.66 points in a bold face: the rules' 18 pt and 14 pt bold
// at 96 dpi, in design points of the 640-point-high screen) needs 3:1, other text 4.5:1.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Renderer.h"

struct SDL_Renderer;

namespace engine {
class Node;
class Label;
}  // namespace engine

namespace shots {

struct Finding {
    std::string kind;    // "outside its panel", "off the screen", "overlap", "contrast",
                         // "over another panel"
    std::string node;    // the node's path of names and types, with its text
    std::string detail;  // the figures
};

// A renderer that draws through `inner` (which draws into `output`) and, for every label, reads
// the pixels under it before it is drawn.
class LayoutCheck : public engine::Renderer {
public:
    LayoutCheck(engine::Renderer& inner, SDL_Renderer* output);

    void beginFrame() override;
    void endFrame() override { inner_.endFrame(); }
    void fillRect(const engine::AffineTransform& world, const engine::Rect& rect,
                  const engine::Color4B& color) override {
        inner_.fillRect(world, rect, color);
    }
    void drawImage(const engine::AffineTransform& world, const engine::ImageDraw& image) override {
        inner_.drawImage(world, image);
    }
    void drawLabel(const engine::AffineTransform& world, const engine::Label& label,
                   uint8_t displayedOpacity) override;
    void drawParticles(const engine::AffineTransform& world, const engine::ParticleSystem& system,
                       uint8_t displayedOpacity) override {
        inner_.drawParticles(world, system, displayedOpacity);
    }
    void pushClip(const engine::AffineTransform& world, const engine::Rect& rect) override {
        inner_.pushClip(world, rect);
    }
    void popClip() override { inner_.popClip(); }

    // The findings of the last frame drawn, over the scene `root` it drew.
    std::vector<Finding> inspect(const engine::Node* root) const;

private:
    engine::Renderer& inner_;
    SDL_Renderer* output_;
    engine::AffineTransform view_;  // design points to output pixels
    int outputWidth_ = 0, outputHeight_ = 0;
    // The median luminance under each label drawn in the last frame.
    std::unordered_map<const engine::Label*, double> ground_;
};

// WCAG's relative luminance of an sRGB colour, and the contrast ratio of two luminances.
double relativeLuminance(uint8_t r, uint8_t g, uint8_t b);
double contrastRatio(double luminanceA, double luminanceB);

// Prints the findings of `moment` that no allowance covers ("layout: MOMENT: KIND: NODE: DETAIL"),
// and the allowed ones marked as such; gives the count of those not allowed.
int reportFindings(const std::string& moment, const std::vector<Finding>& findings);

}  // namespace shots
