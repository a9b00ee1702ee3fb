// PowerButton: the power button of the round's top bar and its looks.
#include "game/round/PowerButton.h"

#include <string>

#include "engine/action/Actions.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/round/PowerItems.h"
#include "game/round/RoundLayout.h"

using engine::Vec2;

namespace {
constexpr const char* kIdlePicture = "btn_poweritem_game.png";
constexpr const char* kReadyPicture = "btn_poweritem_on.png";
constexpr const char* kGaugeBackground = "poweritem_bg.png";
constexpr const char* kBarBlue = "poweritem_bar_b.png";
constexpr const char* kBarRed = "poweritem_bar_r.png";
constexpr const char* kRay1 = "poweritem_ray1.png";
constexpr const char* kRay2 = "poweritem_ray2.png";
constexpr const char* kArrowHint = "images/TutorialImages/tutorial_arrow.png";
constexpr const char* kTitleFont = ResourceNames::kSemiBoldFont;
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kReadySound = "sounds/poweritem.mp3";

// These positions are in the button's own coordinates, since the icon, title, gauge, count and
// arrow are its children and move with it.
constexpr Vec2 kIconPosition{42, 54};
constexpr Vec2 kTitlePosition{142, 64};
constexpr float kTitleSize = 22;
constexpr Vec2 kGaugePosition{132, 24};
constexpr Vec2 kCountPosition{214, 86};
constexpr float kCountSize = 18;
// The arrow's right edge rests here, on the button's left side, and swings kArrowSwing to the
// right and back.
constexpr Vec2 kArrowNear{0, 50};
constexpr float kArrowSwing = 25;
}  // namespace

// Creates the nodes that the other methods use without a null check, so it has to run before them.
// The result is the idle look with an empty gauge and with the icon, rays and arrow hidden.
void PowerButton::build(engine::Node* root, int count, std::function<void()> onTap) {
    const engine::Size area = root->getContentSize();
    // Measured from the right and top edges, so the button keeps its distance from that corner
    // whatever the size of `root`.
    const Vec2 at(area.width - RoundLayout::kPowerButtonFromRight,
                  area.height - RoundLayout::kTopBarFromTop);

    ray_ = engine::Sprite::createWithSpriteFrameName(kRay1);
    ray_->setName("power_ray");
    ray_->setPosition(at);
    ray_->setVisible(false);
    // The rays are a child of `root`, not of the button, so that order 3 puts them behind the
    // button at 4.
    root->addChild(ray_.get(), 3);

    button_ = engine::Button::create(kIdlePicture, "", "", engine::TextureResType::PLIST);
    // A negative zoom makes the button shrink while pressed instead of growing.
    button_->setZoomScale(-0.1f);
    button_->setName("power_button");
    button_->setPosition(at);
    // Nothing in this class turns touch on; the owner does so through getButton when a tap may
    // count.
    button_->setTouchEnabled(false);
    button_->addClickEventListener([onTap = std::move(onTap)](engine::Ref*) {
        Common::playEffectSound(kClickSound);
        if (onTap) onTap();
    });
    root->addChild(button_.get(), 4);

    // Not kept as a member: setAnimation finds it again by the name "power_title", so the two
    // names must stay the same.
    engine::Label* title = engine::Label::createWithTTF(kIdlePowerTitle, kTitleFont, kTitleSize);
    title->setName("power_title");
    title->setPosition(kTitlePosition);
    title->enableOutline(engine::Color4B(64, 64, 64, 128), 2);
    button_->addChild(title, 3);

    // The picture is only a placeholder until showIcon sets the offered one.
    icon_ = engine::Sprite::createWithSpriteFrameName(kNoPowerItemIcon);
    icon_->setName("power_icon");
    icon_->setPosition(kIconPosition);
    icon_->setVisible(false);
    button_->addChild(icon_.get(), 2);

    gaugeBackground_ = engine::Sprite::createWithSpriteFrameName(kGaugeBackground);
    gaugeBackground_->setName("power_gauge_bg");
    gaugeBackground_->setPosition(kGaugePosition);
    button_->addChild(gaugeBackground_.get(), 1);

    gauge_ = engine::ProgressTimer::create(engine::Sprite::createWithSpriteFrameName(kBarBlue));
    gauge_->setName("power_gauge");
    gauge_->setType(engine::ProgressTimer::Type::BAR);
    // The midpoint at the left edge and a change along x only make the bar fill from left to right
    // at full height.
    gauge_->setMidpoint(Vec2(0, 0.5f));
    gauge_->setBarChangeRate(Vec2(1, 0));
    gauge_->setPercentage(0);
    gauge_->setPosition(kGaugePosition);
    button_->addChild(gauge_.get(), 2);

    count_ = engine::Label::createWithTTF(std::to_string(count), kTitleFont, kCountSize);
    count_->setName("power_count");
    count_->setPosition(kCountPosition);
    count_->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    button_->addChild(count_.get(), 4);

    arrow_ = engine::Sprite::create(kArrowHint);
    arrow_->setName("power_arrow");
    arrow_->setAnchorPoint(Vec2(1, 0.5f));
    arrow_->setPosition(kArrowNear);
    arrow_->setVisible(false);
    button_->addChild(arrow_.get(), 5);
}

void PowerButton::hideArrowHint() {
    arrow_->stopAllActions();
    arrow_->setVisible(false);
}

// Switches between the two looks, each branch undoing what the other one set. It does not show or
// hide the icon or change its picture; showIcon and hideIcon do that, and only the icon's pulse is
// handled here.
void PowerButton::setAnimation(bool ready, ItemType offered) {
    auto* title = button_->getChildByName<engine::Label>("power_title");
    icon_->stopAllActions();
    // A pulse stopped midway leaves the icon at some scale between 1 and its peak, so it is reset
    // for both looks.
    icon_->setScale(1.0f);
    if (!ready) {
        gauge_->setVisible(true);
        gaugeBackground_->setVisible(true);
        button_->loadTextureNormal(kIdlePicture, engine::TextureResType::PLIST);
        ray_->stopAllActions();
        ray_->setVisible(false);
        arrow_->stopAllActions();
        arrow_->setVisible(false);
        if (title) title->setString(kIdlePowerTitle);
        return;
    }
    Common::playEffectSound(kReadySound);
    gauge_->setVisible(false);
    gaugeBackground_->setVisible(false);
    button_->loadTextureNormal(kReadyPicture, engine::TextureResType::PLIST);

    // Stops the earlier run first, so that a second ready call in a row does not stack two
    // animations on the rays.
    ray_->stopAllActions();
    ray_->setVisible(true);
    ray_->runAction(
        engine::Animate::create(engine::Animation::create({kRay1, kRay2}, 0.2f, 30000)));

    const float pulse = offered == ItemType::TreasureChest ? 1.4f : 1.2f;
    // One pulse takes 0.6 s; the repeat count is finite but large enough to last until the next
    // setAnimation stops it.
    icon_->runAction(
        engine::Repeat::create(engine::Sequence::create(engine::ScaleTo::create(0.3f, pulse),
                                                        engine::ScaleTo::create(0.3f, 1.0f)),
                               100000));
    const PowerItemKind* kind = findPowerItemKind(offered);
    // With no kind found for `offered`, the title falls back to "NO ITEM", just as showIcon falls
    // back to the shop icon.
    if (title) title->setString(kind ? kind->title : kNoPowerItemTitle);

    arrow_->stopAllActions();
    // An interrupted swing may have left the arrow anywhere between x 0 and 25, so it is put back
    // before the new one starts.
    arrow_->setPosition(kArrowNear);
    arrow_->setVisible(true);
    // One swing out and back takes a second. hideArrowHint or the idle look ends it.
    arrow_->runAction(engine::Repeat::create(
        engine::Sequence::create(
            engine::MoveTo::create(0.5f, Vec2(kArrowNear.x + kArrowSwing, kArrowNear.y)),
            engine::MoveTo::create(0.5f, kArrowNear)),
        30000));
}

void PowerButton::showIcon(ItemType offered) {
    const PowerItemKind* kind = findPowerItemKind(offered);
    icon_->setSpriteFrame(kind ? kind->icon : kNoPowerItemIcon);
    icon_->setVisible(true);
}

void PowerButton::hideIcon() {
    icon_->setVisible(false);
}

void PowerButton::setCount(int count) {
    count_->setString(std::to_string(count));
}

void PowerButton::moveGaugeTo(float percent, float seconds) {
    // Stops whatever moves the bar but leaves its value, so the new move starts from there. This
    // ends a running cool-down too, and then its closing step, with the blue bar and `done`, does
    // not run.
    gauge_->stopAllActions();
    gauge_->runAction(engine::ProgressTo::create(seconds, percent));
}

// Replaces a gauge move still running, then turns the bar red, fills it and lets it run down. The
// closing step belongs to the same sequence, so it runs only if the run-down reaches its end.
void PowerButton::startCoolDown(float seconds, std::function<void()> done) {
    gauge_->stopAllActions();
    gauge_->getSprite()->setSpriteFrame(kBarRed);
    gauge_->setPercentage(100);
    engine::ProgressTimer* gauge = gauge_.get();  // the action belongs to the bar
    gauge_->runAction(
        engine::Sequence::create(engine::ProgressFromTo::create(seconds, 100, 0),
                                 engine::CallFunc::create([gauge, done = std::move(done)] {
                                     // The bar turns blue before `done` is called, so whatever
                                     // colour or move `done` gives the gauge is not overwritten
                                     // afterwards.
                                     gauge->getSprite()->setSpriteFrame(kBarBlue);
                                     if (done) done();
                                 })));
}
