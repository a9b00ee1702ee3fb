// NullRenderer: counting only.
#include "engine/backend/headless/NullRenderer.h"

namespace engine {

// Records fills as bounding boxes in world space, emptying the list each frame while the totals
// keep growing.
void NullRenderer::beginFrame() {
    fills_.clear();
}

void NullRenderer::fillRect(const AffineTransform& world, const Rect& rect, const Color4B& color) {
    ++draws_;
    fills_.push_back({world.applyToRect(rect), color});
}

}  // namespace engine
