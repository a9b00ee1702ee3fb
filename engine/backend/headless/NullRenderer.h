// A renderer that draws nothing and counts what it was asked to draw; it keeps the last frame's
// filled rectangles so tests can look at what would be on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Renderer.h"

namespace engine {

class NullRenderer : public Renderer {
public:
    struct Fill {
        Rect worldBox;  // the filled rectangle's bounds in design coordinates
        Color4B color;
    };

    void beginFrame() override;
    void endFrame() override { ++frames_; }
    void fillRect(const AffineTransform& world, const Rect& rect, const Color4B& color) override;

    uint64_t getFrameCount() const { return frames_; }
    // Draw calls of every kind since the start.
    uint64_t getDrawCount() const { return draws_; }
    const std::vector<Fill>& getLastFrameFills() const { return fills_; }

protected:
    // For subclasses that add draw calls of their own.
    void countDraw() { ++draws_; }

private:
    uint64_t frames_ = 0;
    uint64_t draws_ = 0;
    std::vector<Fill> fills_;
};

}  // namespace engine
