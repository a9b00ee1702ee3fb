// The one reset of the engine's process-wide state between tests: the director and its scenes,
// the picture, frame and particle caches, the names resolved to files, the fonts looked up and
// the warnings given once. The shared fixtures call it in their tear-down, so a test passes in
// any order.
#pragma once

namespace engine {

void resetProcessState();

}  // namespace engine
