// Animation: the list of frames and their timing.
#include "engine/action/Animation.h"

#include <cmath>

namespace engine {

Animation* Animation::create(const std::vector<std::string>& frameNames, float delayPerUnit,
                             unsigned loops) {
    return makeAutoreleased<Animation>(frameNames, delayPerUnit, loops);
}

Animation* Animation::createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                      unsigned loops) {
    // Starts from an empty frame list and appends the files in the order given.
    Animation* animation = create({}, delayPerUnit, loops);
    for (const std::string& file : files) animation->addSpriteFrameWithFile(file);
    return animation;
}

bool Animation::init(const std::vector<std::string>& frameNames, float delayPerUnit,
                     unsigned loops) {
    frames_.clear();
    for (const std::string& name : frameNames) addSpriteFrameName(name);
    // A negative, infinite or NaN delay becomes 0, which makes Animate go straight to its last
    // frame.
    delayPerUnit_ = std::isfinite(delayPerUnit) && delayPerUnit > 0 ? delayPerUnit : 0.0f;
    // Kept as given, even 0; Animate raises that to one loop when it works out its duration and
    // frame total.
    loops_ = loops;
    return true;
}

}  // namespace engine
