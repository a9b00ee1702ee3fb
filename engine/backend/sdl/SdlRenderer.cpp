// The SDL renderer.
#include "engine/backend/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/base/Random.h"
#include "engine/draw/ImageDraw.h"
#include "engine/draw/Label.h"
#include "engine/draw/ParticleSystem.h"
#include "engine/scene/Director.h"

namespace engine::sdl {

namespace {

// Caches are swept every this many frames.
constexpr uint64_t kSweepEvery = 30;
// Emitters go once more than this many frames have passed since they were last drawn. As sweeps
// come every 30 frames, that happens 61 to 90 frames after the last draw, and a system drawn again
// later starts with a fresh emitter.
constexpr uint64_t kEmitterKeepFrames = 60;
// The longest step a particle system is moved on by in one frame.
constexpr double kLongestParticleStep = 0.25;

// True for scaling, mirroring and moving only. A quarter turn does not count, since its b and c
// are not near zero. The tolerance allows a drift of 0.1 pixel over 1000 points.
bool isAxisAligned(const AffineTransform& t) {
    return std::fabs(t.b) < 1e-4f && std::fabs(t.c) < 1e-4f;
}

// Lets float noise through: 12.0004 counts as whole, 12.01 does not.
bool nearInteger(float v) {
    return std::fabs(v - std::round(v)) < 1e-3f;
}

SDL_Color sdlColor(const Color4B& c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : SdlRenderer(renderer, pixelHomeOf(renderer)) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, PixelHome home)
    : renderer_(renderer),
      textures_(renderer, home),
      pieces_(renderer, home),
      labels_(renderer, fonts_, home) {}

// The director is cleared only if it still points here, so a renderer installed since is left in
// place.
SdlRenderer::~SdlRenderer() {
    Director* director = Director::getInstance();
    if (director->getRenderer() == this) director->setRenderer(nullptr);
    clearCaches();
}

// Particle systems start over after this, since their live particles are held in the emitters.
void SdlRenderer::clearCaches() {
    emitters_.clear();
    pieces_.clear();
    labels_.clear();
    textures_.clear();
}

// Must run before any drawing of the frame: the frame number stamps every cache use, and the draw
// calls rely on the view, scale and output size set here.
void SdlRenderer::beginFrame() {
    ++frame_;
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
    Director* director = Director::getInstance();
    const Size& frame = director->getFrameSize();
    const Size& design = director->getWinSize();
    float sx = director->getScaleX(), sy = director->getScaleY();
    // The output may differ from the frame size the director knows (a window being resized).
    float kx = frame.width > 0 ? static_cast<float>(outputWidth_) / frame.width : 1;
    // An output of 2000 pixels for a frame size of 1000 gives a factor of 2; an empty frame size
    // gives 1 instead of dividing by zero.
    float ky = frame.height > 0 ? static_cast<float>(outputHeight_) / frame.height : 1;
    float offsetX = (frame.width - design.width * sx) / 2;
    float offsetY = (frame.height - design.height * sy) / 2;
    // Maps design points with y up to output pixels with y down, centring the design. With a frame
    // of 1000 by 600, a design of 400 by 300, a scale of 2 and an output equal to the frame, the
    // offsets are 100 and 0: point (0, 0) lands at (100, 600) and (400, 300) at (900, 0).
    view_ = AffineTransform{sx * kx, 0, 0, -sy * ky, offsetX * kx, (frame.height - offsetY) * ky};
    // Labels are looked up at this scale. The floor keeps it above zero when the output or the
    // scale is zero.
    pixelsPerPoint_ = std::max(0.01f, sx * kx);
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::endFrame() {
    if (!clips_.empty()) {
        clips_.clear();  // a clip left open must not spill into the next frame
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    // Sweeping after the drawing means that whatever this frame used already carries the current
    // frame number.
    if (frame_ % kSweepEvery == 0) sweep();
}

void SdlRenderer::sweep() {
    // Prepared pieces are made from a picture and keyed by its id, so the texture and label caches
    // get this callback to take a dropped picture's pieces along with it.
    auto dropped = [this](uint64_t id) { pieces_.dropPicture(id); };
    textures_.sweep(frame_, dropped);
    labels_.sweep(frame_, dropped);
    pieces_.sweep(frame_);
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        if (frame_ > it->second.lastUsed + kEmitterKeepFrames)
            it = emitters_.erase(it);
        else
            ++it;
    }
}

// The edges are rounded, not the size, so clips that share an edge meet without a gap: 10.4 to
// 20.6 becomes x 10 and width 11. Each push adds an entry, even an empty one, so pushes and pops
// stay paired.
void SdlRenderer::pushClip(const AffineTransform& world, const Rect& rect) {
    Rect box = view_.after(world).applyToRect(rect);
    int x0 = static_cast<int>(std::lround(box.getMinX()));
    int y0 = static_cast<int>(std::lround(box.getMinY()));
    SDL_Rect clip{x0, y0, std::max(0, static_cast<int>(std::lround(box.getMaxX())) - x0),
                  std::max(0, static_cast<int>(std::lround(box.getMaxY())) - y0)};
    if (!clips_.empty()) {
        SDL_Rect inner{};
        // A clip outside its parent is stored as empty, which makes everything nested in it empty
        // as well.
        if (!SDL_IntersectRect(&clips_.back(), &clip, &inner)) inner = SDL_Rect{0, 0, 0, 0};
        clip = inner;
    }
    clips_.push_back(clip);
    // SDL takes an empty clip rectangle as "no clip": keep nothing visible with a far one.
    SDL_Rect applied = clip.w > 0 && clip.h > 0 ? clip : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &applied);
}

// Entries are already intersected with their parents, so restoring the one below needs no
// recomputing. A pop without a push is ignored.
void SdlRenderer::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect clip = clips_.back();
    SDL_Rect applied = clip.w > 0 && clip.h > 0 ? clip : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &applied);
}

void SdlRenderer::fillRect(const AffineTransform& world, const Rect& rect, const Color4B& color) {
    if (color.a == 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
    AffineTransform t = view_.after(world);
    if (isAxisAligned(t)) {
        // Under the usual view d is negative, so the rectangle's lower edge gets the larger y;
        // taking the minimum and the absolute difference covers mirrored nodes too.
        float x0 = t.a * rect.getMinX() + t.tx, x1 = t.a * rect.getMaxX() + t.tx;
        float y0 = t.d * rect.getMinY() + t.ty, y1 = t.d * rect.getMaxY() + t.ty;
        SDL_Rect r{static_cast<int>(std::lround(std::min(x0, x1))),
                   static_cast<int>(std::lround(std::min(y0, y1))),
                   static_cast<int>(std::lround(std::fabs(x1 - x0))),
                   static_cast<int>(std::lround(std::fabs(y1 - y0)))};
        // Anything thinner than half a pixel rounds to nothing and is not drawn.
        if (r.w <= 0 || r.h <= 0) return;
        // An opaque colour replaces what is below it, so blending would give the same pixels for
        // more work.
        SDL_SetRenderDrawBlendMode(renderer_,
                                   color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRect(renderer_, &r);
        return;
    }
    // Turned or skewed rectangles go out as two untextured triangles.
    drawQuad(nullptr, Rect::ZERO, false, false, false, rect, t, color);
}

void SdlRenderer::drawImage(const AffineTransform& world, const ImageDraw& image) {
    if (image.color.a == 0) return;
    // Wholly off the output (a lobby card scrolled away): not drawn, so its picture is not
    // loaded for it either.
    const Rect box = view_.after(world).applyToRect(image.destination);
    if (box.getMinX() >= static_cast<float>(outputWidth_) ||
        box.getMinY() >= static_cast<float>(outputHeight_) || box.getMaxX() <= 0 ||
        box.getMaxY() <= 0)
        return;
    const Picture* picture = textures_.find(image.texture, frame_);
    if (!picture) return;
    const Rect& pic = image.picture;
    const Rect& part = image.part;
    // The part is given in the upright picture, while a rotated picture lies turned clockwise in
    // its texture, so width and height swap. For a picture at (100, 50), upright size 40 by 30,
    // the part at (10, 5) of 20 by 8 is stored at x 100 + 30 - 5 - 8 = 117, y 50 + 10 = 60, 8 wide
    // and 20 high.
    Rect stored = image.rotated
                      ? Rect(pic.origin.x + pic.size.height - part.origin.y - part.size.height,
                             pic.origin.y + part.origin.x, part.size.height, part.size.width)
                      : Rect(pic.origin.x + part.origin.x, pic.origin.y + part.origin.y,
                             part.size.width, part.size.height);
    drawPicture(*picture, image.texture, stored, image.rotated, image.flipX, image.flipY,
                image.destination, world, image.color);
}

void SdlRenderer::drawLabel(const AffineTransform& world, const Label& label,
                            uint8_t displayedOpacity) {
    if (displayedOpacity == 0) return;
    const LabelImage* image = labels_.find(label, pixelsPerPoint_, frame_);
    if (!image) return;
    const Picture& picture = image->picture;
    // The empty name tells drawPicture that no source pixels can be fetched by name for this
    // picture. Colour and opacity are applied as the image is drawn.
    drawPicture(picture, std::string(),
                Rect(0, 0, static_cast<float>(picture.width), static_cast<float>(picture.height)),
                false, false, false, image->area, world,
                Color4B(label.getDisplayedColor(), displayedOpacity));
}

// Tries the most exact way first: a copy at equal size, then a piece prepared for this output
// size, then scaling by the renderer. Quads serve turned or skewed nodes and rotated pictures for
// which no piece is available.
void SdlRenderer::drawPicture(const Picture& picture, const std::string& textureName,
                              const Rect& stored, bool rotated, bool flipX, bool flipY,
                              const Rect& destination, const AffineTransform& world,
                              const Color4B& color) {
    if (destination.size.width <= 0 || destination.size.height <= 0) return;
    if (stored.size.width <= 0 || stored.size.height <= 0) return;
    AffineTransform t = view_.after(world);
    if (!isAxisAligned(t)) {
        // The caller's own flips are passed, not ones combined with the transform, because the
        // quad's corners go through the transform and are mirrored by it already.
        drawQuad(&picture, stored, rotated, flipX, flipY, destination, t, color);
        return;
    }
    float x0 = t.a * destination.getMinX() + t.tx, x1 = t.a * destination.getMaxX() + t.tx;
    float y0 = t.d * destination.getMinY() + t.ty, y1 = t.d * destination.getMaxY() + t.ty;
    // Sizes round on their own, so a moving picture keeps its size from frame to frame.
    SDL_Rect dst{static_cast<int>(std::lround(std::min(x0, x1))),
                 static_cast<int>(std::lround(std::min(y0, y1))),
                 static_cast<int>(std::lround(std::fabs(x1 - x0))),
                 static_cast<int>(std::lround(std::fabs(y1 - y0)))};
    if (dst.w <= 0 || dst.h <= 0) return;
    if (dst.x >= outputWidth_ || dst.y >= outputHeight_ || dst.x + dst.w <= 0 || dst.y + dst.h <= 0)
        return;
    // Node space is y up and the output y down: a positive d mirrors vertically.
    bool fx = flipX != (x0 > x1);
    // An upright node has a negative d, so only flipY counts; a mirrored node and a flip cancel
    // each other. The horizontal case works the same way through x0 and x1.
    bool fy = flipY != (t.d > 0);
    // Piece keys hold whole pixels. A rectangle with fractions skips the pieces: unrotated it is
    // scaled from its rounded source, rotated it keeps its fractions in the quad.
    bool integral = nearInteger(stored.origin.x) && nearInteger(stored.origin.y) &&
                    nearInteger(stored.size.width) && nearInteger(stored.size.height);
    SDL_Rect src{static_cast<int>(std::lround(stored.origin.x)),
                 static_cast<int>(std::lround(stored.origin.y)),
                 static_cast<int>(std::lround(stored.size.width)),
                 static_cast<int>(std::lround(stored.size.height))};
    if (src.w <= 0 || src.h <= 0) return;
    if (integral && !rotated && !fx && !fy && src.w == dst.w && src.h == dst.h) {
        copyPicture(renderer_, picture.texture, picture.opaque, color, &src, dst);
        return;
    }
    if (integral) {
        // The output size is part of the key, so a picture that is zooming asks for a new piece at
        // each size. Colour is left out because it is applied at the copy, which lets fades and
        // tints share one piece.
        PieceKey key{picture.id, src, rotated, fx, fy, dst.w, dst.h};
        // Handed over as a function, so the pixels are fetched only if the piece cache asks for
        // them. Labels have none to offer.
        auto pixels = [this, &textureName]() -> SDL_Surface* {
            return textureName.empty() ? nullptr : textures_.pixels(textureName, frame_);
        };
        if (const PreparedPiece* piece = pieces_.find(picture, key, frame_, pixels)) {
            // The piece is copied whole and without flips, since its key already covers the source
            // part, the turn and the mirroring.
            copyPicture(renderer_, piece->texture, piece->opaque, color, nullptr, dst);
            return;
        }
    }
    if (!rotated) {
        // Not worth preparing (yet): the renderer scales it this once.
        int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
        copyPicture(renderer_, picture.texture, picture.opaque, color, &src, dst,
                    static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // SDL's flip flags cannot express the quarter turn, so a rotated picture without a piece is
    // turned through its texture coordinates.
    drawQuad(&picture, stored, rotated, flipX, flipY, destination, t, color);
}

void SdlRenderer::drawQuad(const Picture* picture, const Rect& stored, bool rotated, bool flipX,
                           bool flipY, const Rect& destination, const AffineTransform& t,
                           const Color4B& color) {
    // Corners in the order top left, top right, bottom left, bottom right.
    const Vec2 corners[4] = {{destination.getMinX(), destination.getMaxY()},
                             {destination.getMaxX(), destination.getMaxY()},
                             {destination.getMinX(), destination.getMinY()},
                             {destination.getMaxX(), destination.getMinY()}};
    // Where each corner of the upright picture lies in the stored rectangle (0..1 across it).
    Vec2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Flips swap texture coordinates and leave the corners alone, so the shape on the output does
    // not move.
    if (flipX) {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (flipY) {
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = t.apply(corners[i]);
        vertices[i].position = SDL_FPoint{p.x, p.y};
        vertices[i].color = sdlColor(color);
        if (picture) {
            // Turned a quarter clockwise: the upright (u, v) is stored at (1 - v, u).
            float su = rotated ? 1 - uv[i].y : uv[i].x;
            // For a rotated picture the upright top left (0, 0) reads from (1, 0), the top right
            // of the stored rectangle.
            float sv = rotated ? uv[i].x : uv[i].y;
            // SDL wants coordinates as fractions of the whole texture: a stored x of 64 and width
            // of 32 in a texture 256 wide run from 0.25 to 0.375.
            vertices[i].tex_coord =
                SDL_FPoint{(stored.origin.x + su * stored.size.width) / picture->width,
                           (stored.origin.y + sv * stored.size.height) / picture->height};
        } else {
            vertices[i].tex_coord = SDL_FPoint{0, 0};
        }
    }
    // Two triangles that share the edge from top right to bottom left.
    static const int indices[6] = {0, 1, 2, 1, 3, 2};
    SDL_Texture* texture = picture ? picture->texture : nullptr;
    if (texture) {
        // Always blended: a plain copy may have left the texture copying without blending.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(renderer_, texture, vertices, 4, indices, 6);
}

// Drawing is also what moves the particles on: a system that is not drawn stands still. The
// simulation state is kept here per system, keyed by its address.
void SdlRenderer::drawParticles(const AffineTransform& world, const ParticleSystem& system,
                                uint8_t displayedOpacity) {
    const PlistValue* properties = system.getProperties();
    if (!properties || displayedOpacity == 0) return;
    Director* director = Director::getInstance();
    double now = director->getTotalTime();
    // A new entry starts without an emitter; the block below must fill it before the update uses
    // it.
    auto [it, added] = emitters_.try_emplace(&system);
    Emitter& state = it->second;
    // A new system, or one started again (its time went back): a fresh emitter, seeded from
    // the process's random source so that a seeded run draws the same particles.
    if (added || state.properties != properties || system.getElapsed() < state.lastElapsed) {
        state.emitter = std::make_unique<ParticleEmitter>(properties, Random::get().next32());
        state.properties = properties;
        // A fresh emitter starts from the present, so its first step is 0.
        state.lastTime = now;
    }
    // A system hidden for 2 seconds moves on by 0.25 when it returns, which avoids one huge jump;
    // a clock that went back gives 0.
    double step = std::clamp(now - state.lastTime, 0.0, kLongestParticleStep);
    state.emitter->update(static_cast<float>(step), system.isActive());
    state.lastTime = now;
    // Kept to notice a restart: if the elapsed time was 5 and is 0.1 at the next draw, the system
    // began again.
    state.lastElapsed = system.getElapsed();
    state.lastUsed = frame_;

    const auto& particles = state.emitter->particles();
    // The state is already up to date at this point, so leaving early loses nothing and skips the
    // texture lookup.
    if (particles.empty()) return;
    const Picture* picture = textures_.find(system.getTextureName(), frame_);
    AffineTransform t = view_.after(world);
    Color3B tint = system.getDisplayedColor();
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    // Four corners and six indices per particle are the upper bound, as skipped particles add
    // none.
    vertices.reserve(particles.size() * 4);
    indices.reserve(particles.size() * 6);
    for (const Particle& q : particles) {
        if (q.size <= 0) continue;
        float half = q.size / 2;
        // Clockwise degrees, as node rotation.
        float radians = -q.rotation * std::numbers::pi_v<float> / 180.f;
        // The half size turned by the angle, from which all four corners follow. With size 10 and
        // no rotation the top left offset is (-5, 5); at 90 degrees cs is 0 and sn is -5, which
        // moves that corner to (5, 5), a clockwise turn.
        float cs = std::cos(radians) * half, sn = std::sin(radians) * half;
        auto channel = [](float c, uint8_t tintChannel, float scale) {
            return static_cast<Uint8>(
                std::lround(std::clamp(c, 0.f, 1.f) * static_cast<float>(tintChannel) * scale));
        };
        // The node's opacity scales alpha only: a particle alpha of 0.5 under an opacity of 128
        // gives 64.
        float opacity = static_cast<float>(displayedOpacity) / 255.f;
        SDL_Color color{channel(q.color.r, tint.r, 1), channel(q.color.g, tint.g, 1),
                        channel(q.color.b, tint.b, 1), channel(q.color.a, 255, opacity)};
        // Zero alpha adds nothing in either blend mode, so the particle is left out of the batch.
        if (color.a == 0) continue;
        const Vec2 offsets[4] = {
            {-cs - sn, -sn + cs}, {cs - sn, sn + cs}, {-cs + sn, -sn - cs}, {cs + sn, sn - cs}};
        const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // Indices count from the particle's first vertex: the second one drawn uses 4, 5, 6 and 5,
        // 7, 6.
        int base = static_cast<int>(vertices.size());
        for (int i = 0; i < 4; ++i) {
            Vec2 p = t.apply(Vec2(q.position.x + offsets[i].x, q.position.y + offsets[i].y));
            vertices.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, color, uv[i]});
        }
        for (int i : {0, 1, 2, 1, 3, 2}) indices.push_back(base + i);
    }
    if (vertices.empty()) return;
    // Without a picture the particles are still drawn, as plain coloured squares.
    SDL_Texture* texture = picture ? picture->texture : nullptr;
    SDL_BlendMode mode = state.emitter->isAdditive() ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, mode);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    }
    // All particles share one texture and blend mode, so the whole system goes out in a single
    // call.
    SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
    // The blend mode stays on the texture, which other drawings of the same picture share, so an
    // additive system must not leave its mode behind.
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

}  // namespace engine::sdl
