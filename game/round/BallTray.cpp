// BallTray: the called numbers as balls in the round's top bar.
#include "game/round/BallTray.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/round/RoundLayout.h"

using engine::Vec2;

namespace {
// Shows the called numbers as a row of balls inside a tray sprite. build must run first, because
// addBall hangs its balls on the tray. A call shifts the balls already there, brings the new one
// in at the left and drops the oldest once the tray is over capacity. balls_ stays in calling
// order, and a ball's index in it decides where the ball moves.
constexpr const char* kTrayImage = "images/CommonImages/nball_bg.png";
constexpr const char* kBallFrame = "ball_%d.png";
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kNumberSound = "sounds/m_%d.mp3";
constexpr float kTrayFromTop = 64;  // low enough for the newest ball, 80 high, to show whole
constexpr float kTrayLeft = 215;    // right of the shop button
constexpr float kTrayGap = 120;     // between the tray and the power button's left edge
constexpr engine::Size kTraySize{560, 90};
constexpr Vec2 kNewBallPosition{65, 28};
constexpr float kBallSpacing = 84;
constexpr std::size_t kTrayCapacity = 5;
constexpr Vec2 kBallNumberPosition{40, 28};
constexpr float kBallNumberSize = 30;
constexpr int kTrayZOrder = 2;
}  // namespace

void BallTray::build(engine::Node* root) {
    const engine::Size area = root->getContentSize();
    tray_ = engine::Sprite::create(kTrayImage);
    tray_->setName("ball_tray");
    // The width left for the tray. With 280 free for a tray 560 wide the scale is 0.5; with more
    // than 560 free it stays 1.
    const float room = area.width - RoundLayout::kPowerButtonFromRight - kTrayGap - kTrayLeft;
    const float scale = std::min(1.0f, room / kTraySize.width);
    tray_->setScale(scale);
    // Half the scaled width is added so that the left edge stays at kTrayLeft at any scale.
    tray_->setPosition(kTrayLeft + kTraySize.width * scale / 2, area.height - kTrayFromTop);
    root->addChild(tray_.get(), kTrayZOrder);
}

void BallTray::addBall(int number) {
    const float count = static_cast<float>(balls_.size());
    // The count is taken before the new ball joins: with three balls the oldest goes to 3 x 84 +
    // 65 = 317 and the newest to 149, which frees 65. Targets are absolute, so a move cut short by
    // the next call still ends in its place.
    for (std::size_t i = 0; i < balls_.size(); ++i) {
        engine::Sprite* ball = balls_[i].get();
        ball->stopAllActions();
        ball->runAction(engine::Spawn::create(
            engine::MoveTo::create(
                0.2f, Vec2((count - static_cast<float>(i)) * kBallSpacing + kNewBallPosition.x,
                           kNewBallPosition.y)),
            engine::ScaleTo::create(0.2f, 0.8f)));
    }

    // Fifteen numbers share a column: 15 gives ball 1, 16 gives ball 2 and 75 gives ball 5.
    const std::string frame = format(kBallFrame, (number - 1) / 15 + 1);
    engine::Sprite* ball = engine::Sprite::createWithSpriteFrameName(frame);
    ball->setName("ball");
    ball->setTag(number);
    // Anchored at the bottom middle, so balls of different scales stand on one line.
    ball->setAnchorPoint(Vec2(0.5f, 0));
    ball->setPosition(kNewBallPosition);
    ball->setOpacity(0);
    ball->setScale(0.5f);
    tray_->addChild(ball);

    engine::Label* label =
        engine::Label::createWithTTF(std::to_string(number), kNumberFont, kBallNumberSize);
    label->setName("ball_number");
    label->setTextColor(engine::Color4B(0, 0, 0, 255));
    label->setPosition(kBallNumberPosition);
    label->setOpacity(0);
    ball->addChild(label);

    ball->runAction(
        engine::Spawn::create(engine::FadeIn::create(0.3f), engine::ScaleTo::create(0.3f, 1.0f)));
    label->runAction(engine::FadeIn::create(0.3f));
    balls_.emplace_back(ball);

    const std::string sound = format(kNumberSound, number);
    Common::playEffectSound(sound);

    // Tested with the new ball already in, so a sixth ball leaves five. The node leaves the tray
    // before its entry here is erased.
    if (balls_.size() > kTrayCapacity) {
        balls_.front()->removeFromParent();
        balls_.erase(balls_.begin());
    }
}
