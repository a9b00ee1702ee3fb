// What a backend draws with. visit() walks the scene and calls these; backends implement them.
#pragma once

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

struct ImageDraw;      // engine/draw/ImageDraw.h
class Label;           // engine/draw/Label.h
class ParticleSystem;  // engine/draw/ParticleSystem.h

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame() {}
    virtual void endFrame() {}
    // Fills `rect` (in node space) transformed by `world` into design coordinates.
    virtual void fillRect(const AffineTransform& world, const Rect& rect, const Color4B& color) = 0;
    // Draws part of a picture (sprites, nine-slice pieces, progress bars) transformed by `world`.
    virtual void drawImage(const AffineTransform& world, const ImageDraw& image) {}
    // Draws a label's laid-out lines in its style; the label's getters say what and how.
    virtual void drawLabel(const AffineTransform& world, const Label& label,
                           uint8_t displayedOpacity) {}
    // Draws a particle system; a backend that shows particles emits them from the system's
    // file settings itself.
    virtual void drawParticles(const AffineTransform& world, const ParticleSystem& system,
                               uint8_t displayedOpacity) {}
    // Limits drawing to `rect` (node space under `world`; a rotated rectangle clips to its
    // bounding box) until the matching popClip; clips nest by intersection.
    virtual void pushClip(const AffineTransform& world, const Rect& rect) {}
    virtual void popClip() {}
};

}  // namespace engine
