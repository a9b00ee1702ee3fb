// The SDL renderer: draws the director's frame with an SDL_Renderer (the software renderer in
// offscreen mode). Design coordinates map onto the output as the director's resolution says.
// Axis-aligned pictures are plain copies, through the piece cache when they are scaled, flipped
// or stored turned; anything rotated or skewed is drawn as two textured triangles with the world
// transform applied to the quad's corners. Labels come from the label cache, particles from one
// emitter per particle system.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/FontResolver.h"
#include "engine/backend/sdl/LabelCache.h"
#include "engine/backend/sdl/ParticleEmitter.h"
#include "engine/backend/sdl/PieceCache.h"
#include "engine/backend/sdl/TextureStore.h"
#include "engine/scene/Renderer.h"

namespace engine::sdl {

class SdlRenderer : public Renderer {
public:
    // Not owned; it must outlive this renderer. Pictures keep their pixels where the renderer
    // lets them (pixelHomeOf), or `home` when given.
    explicit SdlRenderer(SDL_Renderer* renderer);
    SdlRenderer(SDL_Renderer* renderer, PixelHome home);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame() override;
    void endFrame() override;
    void fillRect(const AffineTransform& world, const Rect& rect, const Color4B& color) override;
    void drawImage(const AffineTransform& world, const ImageDraw& image) override;
    void drawLabel(const AffineTransform& world, const Label& label,
                   uint8_t displayedOpacity) override;
    void drawParticles(const AffineTransform& world, const ParticleSystem& system,
                       uint8_t displayedOpacity) override;
    void pushClip(const AffineTransform& world, const Rect& rect) override;
    void popClip() override;

    // What the frame is cleared to (opaque black by default).
    void setClearColor(const Color4B& color) { clearColor_ = color; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    TextureStore& textures() { return textures_; }
    PieceCache& pieces() { return pieces_; }
    LabelCache& labels() { return labels_; }
    uint64_t frameCount() const { return frame_; }
    // Frees every cached picture, piece, label and emitter.
    void clearCaches();

private:
    struct Emitter {
        std::unique_ptr<ParticleEmitter> emitter;
        const void* properties = nullptr;  // which file settings it was made from
        double lastTime = 0;
        double lastElapsed = 0;
        uint64_t lastUsed = 0;
    };

    // Draws `stored` (texture pixels; the picture turned a quarter turn clockwise when
    // `rotated`) onto `destination` (node space) under `world`. `textureName` names the texture
    // store's picture (whose pixels the store reads again for a scaled piece); "" for a label's.
    void drawPicture(const Picture& picture, const std::string& textureName, const Rect& stored,
                     bool rotated, bool flipX, bool flipY, const Rect& destination,
                     const AffineTransform& world, const Color4B& color);
    void drawQuad(const Picture* picture, const Rect& stored, bool rotated, bool flipX, bool flipY,
                  const Rect& destination, const AffineTransform& toPixels, const Color4B& color);
    void sweep();

    SDL_Renderer* renderer_;
    TextureStore textures_;
    PieceCache pieces_;
    FontResolver fonts_;
    LabelCache labels_;
    std::unordered_map<const ParticleSystem*, Emitter> emitters_;
    std::vector<SDL_Rect> clips_;  // output pixels, innermost last
    AffineTransform view_;         // design coordinates to output pixels
    float pixelsPerPoint_ = 1;
    int outputWidth_ = 0, outputHeight_ = 0;
    uint64_t frame_ = 0;
    Color4B clearColor_ = Color4B::BLACK;
};

}  // namespace engine::sdl
