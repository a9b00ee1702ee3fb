// Animation: the list of frames and their timing.
#include "engine/action/Animation.h"

#include <cmath>

namespace engine {

// Builds an animation from its own copy of the frame names and the timing; init accepts an empty
// list.
Animation* Animation::create(const std::vector<std::string>& frameNames, float delayPerUnit,
                             unsigned loops) {
    return makeAutoreleased<Animation>(frameNames, delayPerUnit, loops);
}

bool Animation::init(const std::vector<std::string>& frameNames, float delayPerUnit,
                     unsigned loops) {
    frameNames_ = frameNames;
    // A delay that is not finite and positive becomes 0, which makes getDuration() 0.
    delayPerUnit_ = std::isfinite(delayPerUnit) && delayPerUnit > 0 ? delayPerUnit : 0.0f;
    loops_ = loops;
    return true;
}

}  // namespace engine
