// Animate: time to frame index, over all loops.
#include "engine/action/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

Animate* Animate::create(Animation* animation) {
    return makeAutoreleased<Animate>(animation);
}

bool Animate::init(Animation* animation) {
    if (!animation) return false;
    animation_ = animation;
    // A loop count of 0 plays once, here and in showUpTo alike; the two must agree or the duration
    // would not fit the frames.
    double loops = std::max(1u, animation->getLoops());
    return initWithDuration(static_cast<float>(animation->getDuration() * loops));
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Lets a second run show its frames from the first one again.
    shown_ = -1;
}

void Animate::update(float t) {
    // An ease may pass t outside 0..1: 1.1 gives the full duration and counts as the end.
    showUpTo(std::clamp(static_cast<double>(t), 0.0, 1.0) * duration_, t >= 1.0f);
}

void Animate::updateTime(double seconds, bool atEnd) {
    showUpTo(seconds, atEnd);
}

void Animate::showUpTo(double seconds, bool atEnd) {
    const auto& frames = animation_->getFrames();
    if (!target_ || frames.empty()) return;
    const long long perLoop = static_cast<long long>(frames.size());
    const long long total = perLoop * std::max(1u, animation_->getLoops());
    const double delay = animation_->getDelayPerUnit();
    // The last frame stands when the end is reached or there is no delay to divide by.
    long long index = total - 1;
    if (!atEnd && delay > 0)
        index =
            std::min(total - 1,
                     static_cast<long long>(std::floor((seconds + kActionTimeTolerance) / delay)));
    // Frames a long frame skipped are shown in passing, at most one loop's worth.
    for (long long k = std::max(shown_ + 1, index - perLoop + 1); k <= index && target_; ++k) {
        // With 4 frames, 2 loops and a delay of 0.1, 0.55 s gives index 5; if only index 0 was
        // shown, 2 to 5 follow, as frames 2, 3, 0, 1.
        const Animation::Frame& frame = frames[static_cast<std::size_t>(k % perLoop)];
        if (frame.file)
            target_->setPictureFile(frame.name);
        else
            target_->setSpriteFrameByName(frame.name);
    }
    // Never moves back, so a clock that swings backwards sets no frame twice.
    shown_ = std::max(shown_, index);
}

}  // namespace engine
