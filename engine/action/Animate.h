// Plays an Animation on its target: frame k of the sequence is set (Node::setSpriteFrameByName
// for a sheet frame, Node::setPictureFile for a picture file) once its time comes, each frame once
// per loop; frames that a long frame skipped over are set in passing (at most one loop's worth), so
// the last one set is the one due.
#pragma once

#include "engine/action/Action.h"
#include "engine/action/Animation.h"

namespace engine {

class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    bool init(Animation* animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void updateTime(double seconds, bool atEnd) override;
    Animation* getAnimation() const { return animation_; }

private:
    void showUpTo(double seconds, bool atEnd);
    RefPtr<Animation> animation_;
    long long shown_ = -1;  // frames shown so far, counted over all loops, minus one
};

}  // namespace engine
