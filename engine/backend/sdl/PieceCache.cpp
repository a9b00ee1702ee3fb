// The prepared-piece cache.
#include "engine/backend/sdl/PieceCache.h"

#include <algorithm>
#include <vector>

namespace engine::sdl {

namespace {
// Frames a piece stays after its last draw, and the most pixels all pieces may hold together.
constexpr uint64_t kKeepFrames = 120;
// Counted in pixels, not bytes: 33,554,432 pixels of 4 bytes each come to 128 MiB of textures.
constexpr uint64_t kPixelBudget = 32u * 1024 * 1024;
}  // namespace

bool PieceKey::operator==(const PieceKey& o) const {
    return picture == o.picture && source.x == o.source.x && source.y == o.source.y &&
           source.w == o.source.w && source.h == o.source.h && rotated == o.rotated &&
           flipX == o.flipX && flipY == o.flipY && width == o.width && height == o.height;
}

std::size_t PieceKeyHash::operator()(const PieceKey& k) const {
    // Each field hashed here is also compared by operator==, so equal keys hash alike. A field
    // added to the hash but not to the comparison would make lookups miss pieces that are there.
    uint64_t h = k.picture * 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    mix(static_cast<uint32_t>(k.source.x));
    mix(static_cast<uint32_t>(k.source.y));
    mix(static_cast<uint32_t>(k.source.w));
    mix(static_cast<uint32_t>(k.source.h));
    mix(static_cast<uint32_t>(k.width));
    mix(static_cast<uint32_t>(k.height));
    // Each flag has its own bit, so different combinations stay distinct: turned and flipped in y
    // gives 1 + 4 = 5.
    mix((k.rotated ? 1u : 0u) | (k.flipX ? 2u : 0u) | (k.flipY ? 4u : 0u));
    return static_cast<std::size_t>(h);
}

namespace {
// Copies the upright, flipped piece of `source` at `rect` into `upright` (as large as the piece).
void copyUpright(SDL_Surface* source, const SDL_Rect& rect, bool rotated, bool flipX, bool flipY,
                 SDL_Surface* upright) {
    const int uprightW = upright->w, uprightH = upright->h;
    const auto* src = static_cast<const Uint8*>(source->pixels);
    auto* dst = static_cast<Uint8*>(upright->pixels);
    for (int v = 0; v < uprightH; ++v) {
        // Flips apply to upright coordinates, before the turn is worked out: in a piece 4 rows
        // high, flipY makes row 0 read row 3.
        int fv = flipY ? uprightH - 1 - v : v;
        auto* row = reinterpret_cast<Uint32*>(dst + v * upright->pitch);
        for (int u = 0; u < uprightW; ++u) {
            int fu = flipX ? uprightW - 1 - u : u;
            // Stored a quarter turn clockwise: the piece's pixel (u, v) lies at (w - 1 - v, u).
            int sx = rotated ? rect.x + rect.w - 1 - fv : rect.x + fu;
            // For a turned rect at (10, 20), 3 wide and 5 high, the upright piece is 5 × 3: its
            // pixel (0, 0) is read from (12, 20) and its pixel (4, 2) from (10, 24).
            int sy = rotated ? rect.y + fu : rect.y + fv;
            row[u] = *reinterpret_cast<const Uint32*>(src + sy * source->pitch + sx * 4);
        }
    }
}
}  // namespace

bool cutPieceInto(SDL_Surface* source, const SDL_Rect& rect, bool rotated, bool flipX, bool flipY,
                  SDL_Surface* into) {
    // The copy reads and writes raw 4-byte pixels, so any other format is refused rather than
    // converted.
    if (!source || !into || source->format->format != kPixelFormat ||
        into->format->format != kPixelFormat || into->w <= 0 || into->h <= 0)
        return false;
    SDL_Rect bounds{0, 0, source->w, source->h};
    SDL_Rect clipped;
    // A rect that reaches past the picture fails instead of being trimmed, which would stretch the
    // wrong part over the piece: x 60 and width 8 in a picture 64 wide clips to 4 and is refused.
    if (!SDL_IntersectRect(&rect, &bounds, &clipped) || clipped.w != rect.w || clipped.h != rect.h)
        return false;
    // The upright piece: a turned source is as wide as the piece is high.
    const int uprightW = rotated ? rect.h : rect.w;
    const int uprightH = rotated ? rect.w : rect.h;
    const bool sameSize = uprightW == into->w && uprightH == into->h;
    bool ok = true;
    // SDL allows direct access to some surfaces only while they are locked. The branches below put
    // their result in ok instead of returning, so each one reaches the unlock.
    SDL_LockSurface(source);
    if (sameSize) {
        // At equal size the turn and the flips need only a pixel copy, with no filtering and no
        // surface in between.
        copyUpright(source, rect, rotated, flipX, flipY, into);
    } else if (!rotated && !flipX && !flipY) {
        // Stretched straight from the picture: no upright copy in between.
        SDL_Rect from = rect;
        ok = SDL_SoftStretchLinear(source, &from, into, nullptr) == 0;
    } else {
        // The stretch can neither turn nor flip, so the piece is first set upright at its stored
        // size and then scaled.
        SDL_Surface* upright = makeSurface(uprightW, uprightH);
        ok = upright != nullptr;
        if (ok) {
            copyUpright(source, rect, rotated, flipX, flipY, upright);
            ok = SDL_SoftStretchLinear(upright, nullptr, into, nullptr) == 0;
            SDL_FreeSurface(upright);
        }
    }
    SDL_UnlockSurface(source);
    return ok;
}

SDL_Surface* cutPiece(SDL_Surface* source, const SDL_Rect& rect, bool rotated, bool flipX,
                      bool flipY, int width, int height) {
    SDL_Surface* piece = makeSurface(width, height);
    if (piece && !cutPieceInto(source, rect, rotated, flipX, flipY, piece)) {
        SDL_FreeSurface(piece);
        piece = nullptr;
    }
    return piece;
}

PieceCache::PieceCache(SDL_Renderer* renderer, PixelHome home) : renderer_(renderer), home_(home) {}

PieceCache::~PieceCache() {
    clear();
}

PreparedPiece PieceCache::prepare(const Picture& picture, SDL_Surface* pixels,
                                  const PieceKey& key) {
    PreparedPiece prepared;
    // The empty result makes find mark the piece as failed.
    if (!pixels) return prepared;
    // Cut straight into the piece's texture where its pixels live there.
    Picture piece = paintPicture(renderer_, key.width, key.height, home_, [&](SDL_Surface* into) {
        return cutPieceInto(pixels, key.source, key.rotated, key.flipX, key.flipY, into);
    });
    if (!piece) return prepared;
    // Bilinear scaling of opaque pixels stays opaque; a piece of a picture with holes may not.
    prepared.opaque = picture.opaque || piece.opaque;
    // The cache now owns the texture, and release() destroys it.
    prepared.texture = piece.texture;
    // The piece is drawn only: pixels beside its texture go.
    if (piece.pixels) SDL_FreeSurface(piece.pixels);
    return prepared;
}

const PreparedPiece* PieceCache::find(const Picture& picture, const PieceKey& key, uint64_t frame,
                                      const PixelSource& pixels) {
    // A new key gets an empty entry, which serves as the record that this size was asked for.
    auto [it, added] = pieces_.try_emplace(key);
    Piece& piece = it->second;
    if (added) {
        piece.firstSeen = piece.lastUsed = frame;
        return nullptr;
    }
    piece.lastUsed = frame;
    // Drawing the same piece twice in one frame does not count as a second sighting: first asked
    // for in frame 10, it is prepared in frame 11 at the earliest.
    if (!piece.prepared.texture && !piece.failed && frame > piece.firstSeen) {
        SDL_Surface* source = picture.pixels ? picture.pixels : pixels ? pixels() : nullptr;
        piece.prepared = prepare(picture, source, key);
        // A failure is remembered so the cut is not tried again on each draw; it lasts as long as
        // the entry does.
        piece.failed = !piece.prepared.texture;
        if (piece.prepared.texture) {
            // Counted only once a texture exists, matching what release() takes off. The cast
            // widens the product to 64 bits before multiplying.
            pixels_ += static_cast<uint64_t>(key.width) * key.height;
            // This erases other entries but never this key's, so the reference to the piece stays
            // valid for the return below.
            dropOtherSizes(key, frame);
        }
    }
    return piece.prepared.texture ? &piece.prepared : nullptr;
}

void PieceCache::release(Piece& piece, const PieceKey& key) {
    if (!piece.prepared.texture) return;
    SDL_DestroyTexture(piece.prepared.texture);
    // Clearing the pointer makes a second release do nothing; otherwise the unsigned pixel count
    // could be reduced twice and wrap round.
    piece.prepared.texture = nullptr;
    pixels_ -= static_cast<uint64_t>(key.width) * key.height;
}

void PieceCache::dropOtherSizes(const PieceKey& key, uint64_t frame) {
    // The drawn size is part of the hash, so the other sizes of a cut can be found only by walking
    // the whole map. This happens only when a piece has just been prepared.
    for (auto it = pieces_.begin(); it != pieces_.end();) {
        const PieceKey& other = it->first;
        bool sameCut = other.picture == key.picture && other.source.x == key.source.x &&
                       other.source.y == key.source.y && other.source.w == key.source.w &&
                       other.source.h == key.source.h && other.rotated == key.rotated &&
                       other.flipX == key.flipX && other.flipY == key.flipY;
        // In frame 10 a size last drawn in frame 8 goes (9 < 10) and one drawn in frame 9 stays.
        // Adding on the left avoids an unsigned subtraction that would wrap at frame 0.
        if (sameCut && !(other == key) && it->second.lastUsed + 1 < frame) {
            release(it->second, it->first);
            it = pieces_.erase(it);
        } else {
            ++it;
        }
    }
}

void PieceCache::sweep(uint64_t frame) {
    for (auto it = pieces_.begin(); it != pieces_.end();) {
        // A piece last drawn in frame 100 stays through frame 220 and goes in 221. Entries without
        // a texture age out too, so a failed piece can be tried again later.
        if (frame > it->second.lastUsed + kKeepFrames) {
            release(it->second, it->first);
            it = pieces_.erase(it);
        } else {
            ++it;
        }
    }
    if (pixels_ <= kPixelBudget) return;
    // Over budget: free the least recently drawn first.
    std::vector<std::pair<uint64_t, PieceKey>> byAge;
    // Entries without a texture hold no pixels, so removing them would not bring the count down.
    for (auto& [key, piece] : pieces_)
        if (piece.prepared.texture) byAge.emplace_back(piece.lastUsed, key);
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [age, key] : byAge) {
        // Freeing goes on down to half the budget, 16,777,216 pixels, so that a cache near its
        // limit does not have to evict again in the next sweep.
        if (pixels_ <= kPixelBudget / 2) break;
        auto it = pieces_.find(key);
        release(it->second, it->first);
        pieces_.erase(it);
    }
}

void PieceCache::dropPicture(uint64_t pictureId) {
    for (auto it = pieces_.begin(); it != pieces_.end();) {
        if (it->first.picture == pictureId) {
            release(it->second, it->first);
            it = pieces_.erase(it);
        } else {
            ++it;
        }
    }
}

void PieceCache::clear() {
    // The entries do not free their textures themselves, so each is released before the map is
    // emptied; this also brings the pixel count back to zero.
    for (auto& [key, piece] : pieces_) release(piece, key);
    pieces_.clear();
}

}  // namespace engine::sdl
