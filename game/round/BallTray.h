// The ball tray of the round's top bar, which the tutorial round shows as well: every called
// number comes in as a ball of its column's colour at the left of the tray, the older balls move
// right and shrink, and a sixth ball pushes the oldest out.
#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"

namespace engine {
class Node;
}

class BallTray {
public:
    // The tray sprite ("ball_tray") in the top bar of `root`, a round's content root: right of
    // the shop button, shrunk on screens too narrow for it beside the power button.
    void build(engine::Node* root);

    // A called number: the balls in the tray move one place right (0.2 s) and shrink to 0.8, the
    // new ball ("ball_%d.png" of the number's column, named "ball", tagged with the number) fades
    // and grows in at the left with the number on it, the number's sound plays, and the oldest of
    // six balls leaves.
    void addBall(int number);

    engine::Sprite* getTray() const { return tray_.get(); }
    // Oldest first.
    const std::vector<engine::RefPtr<engine::Sprite>>& getBalls() const { return balls_; }
    // Forgets the balls (the nodes stay with the tray).
    void clear() { balls_.clear(); }

private:
    engine::RefPtr<engine::Sprite> tray_;
    std::vector<engine::RefPtr<engine::Sprite>> balls_;
};
