// Pieces of pictures prepared at the size they are drawn: upright, flipped and scaled once, so
// that drawing them is a plain copy. The software renderer's scaled, flipped and turned copies
// are many times slower than plain ones, and most sprites keep their size from frame to frame.
// A size is prepared the second frame it is asked for; sizes that change every frame (a popup
// scaling in) are drawn the slow way instead of filling the cache. A piece with no transparent
// pixel (a scaled background) is marked opaque, so it can be copied without blending. A piece
// prepared at a new size lets go the sizes of the same cut not drawn in the last two frames: a
// popup that scales in leaves the size it ends at, not one piece per step.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "engine/backend/sdl/Picture.h"

namespace engine::sdl {

struct PieceKey {
    uint64_t picture = 0;  // Picture::id
    SDL_Rect source{};     // in the picture's pixels, as stored
    bool rotated = false;  // the source holds the piece turned a quarter turn clockwise
    bool flipX = false;
    bool flipY = false;
    int width = 0;  // the size it is drawn at
    int height = 0;

    bool operator==(const PieceKey& other) const;
};

struct PieceKeyHash {
    std::size_t operator()(const PieceKey& key) const;
};

// A piece ready to draw.
struct PreparedPiece {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // every pixel's alpha is 255
};

class PieceCache {
public:
    // Pieces are prepared as pictures kept `home` (their pixels are never read again).
    PieceCache(SDL_Renderer* renderer, PixelHome home);
    ~PieceCache();
    PieceCache(const PieceCache&) = delete;
    PieceCache& operator=(const PieceCache&) = delete;

    // The prepared piece, or null when it is not worth preparing (yet) or cannot be made. A
    // picture that holds no pixels is cut from what `pixels` gives, asked only when a piece is
    // prepared.
    using PixelSource = std::function<SDL_Surface*()>;
    const PreparedPiece* find(const Picture& picture, const PieceKey& key, uint64_t frame,
                              const PixelSource& pixels = {});
    // Frees what has not been drawn for a while, and keeps the cache under its pixel budget.
    void sweep(uint64_t frame);
    // Frees every piece cut from a picture that is gone.
    void dropPicture(uint64_t pictureId);
    void clear();
    std::size_t size() const { return pieces_.size(); }
    uint64_t pixelCount() const { return pixels_; }

private:
    struct Piece {
        PreparedPiece prepared;  // no texture: seen once, not yet prepared
        bool failed = false;     // could not be made: drawn the slow way
        uint64_t firstSeen = 0;
        uint64_t lastUsed = 0;
    };
    PreparedPiece prepare(const Picture& picture, SDL_Surface* pixels, const PieceKey& key);
    void release(Piece& piece, const PieceKey& key);
    // Frees the other sizes of `key`'s cut that were not drawn this frame or the one before.
    void dropOtherSizes(const PieceKey& key, uint64_t frame);

    SDL_Renderer* renderer_;
    PixelHome home_;
    std::unordered_map<PieceKey, Piece, PieceKeyHash> pieces_;
    uint64_t pixels_ = 0;
};

// The upright, flipped piece of `source` stretched (bilinear) to width × height; null on failure.
SDL_Surface* cutPiece(SDL_Surface* source, const SDL_Rect& rect, bool rotated, bool flipX,
                      bool flipY, int width, int height);
// The same into `into` (kPixelFormat, the size the piece is drawn at); false on failure.
bool cutPieceInto(SDL_Surface* source, const SDL_Rect& rect, bool rotated, bool flipX, bool flipY,
                  SDL_Surface* into);

}  // namespace engine::sdl
