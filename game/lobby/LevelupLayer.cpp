// The level-up popup and its theme-unlock popup.
#include "game/lobby/LevelupLayer.h"

#include <cstdio>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/service/HttpRequest.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::LayerColor;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr const char* kLevelupSound = "sounds/levelup.mp3";
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr const char* kTitleFont = ResourceNames::kTitleFont;
constexpr const char* kPurpleButton = ResourceNames::kPurpleButton;
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr int kButtonOutlineWidth = 2;

// Rays and burst.
constexpr const char* kRayPictures[] = {"images/LevelupImages/ray_01.png",
                                        "images/LevelupImages/ray_02.png"};
constexpr float kRayFrameTime = 0.3f;
constexpr const char* kBurstFirst = "images/LevelupImages/p_ray_01.png";
constexpr const char* kBurstPicture = "images/LevelupImages/p_ray_0%d.png";
constexpr int kBurstLast = 7;
constexpr float kBurstFrameTime = 0.12f;
constexpr unsigned kBurstLoops = 2;
constexpr int kBurstZOrder = 9;
// The rays start 0.1 s after the pop-in's scaling (0.15 + 0.1 + 0.1 s).
constexpr float kParticleDelay = 0.45f;

// The panel.
constexpr const char* kPanelImage = "images/LevelupImages/levelup_bg.png";
constexpr int kPanelZOrder = 10;
constexpr Vec2 kLevelPos{255, 428};
constexpr float kLevelSize = 75;
constexpr const char* kRewardsText = "REWARDS";
constexpr float kRewardsY = 270;
constexpr float kRewardsSize = 22;
constexpr Color4B kRewardsColor{239, 207, 95, 255};
constexpr const char* kChipIcon = "images/CommonImages/icon_chip.png";
constexpr Vec2 kChipIconPos{225, 226};
constexpr float kChipIconScale = 0.7f;
constexpr Vec2 kRewardPos{265, 226};
constexpr float kRewardSize = 45;
constexpr float kContinueY = 155;

// The theme-unlock popup.
constexpr const char* kThemePanelImage = "images/CommonImages/pop_bg_s1.png";
constexpr const char* kCharacterPicture = "images/LevelupImages/character_%02d.png";
// The character (200 wide) stands inside the panel's left edge; the texts and buttons beside it.
constexpr Vec2 kCharacterPos{125, 20};
constexpr const char* kThemeTitleText = "New Theme Unlocked!";
constexpr Vec2 kThemeTitlePos{475, 280};
constexpr float kThemeTitleSize = 35;
constexpr Color4B kThemeTitleColor{150, 62, 0, 255};  // dark on the light panel
constexpr Color4B kThemeTitleShadow{0, 0, 0, 64};
constexpr engine::Size kThemeTitleShadowOffset{0, -2};
constexpr const char* kUnlockIcon = "images/LevelupImages/icon_unlock.png";
constexpr Vec2 kUnlockIconPos{280, 280};
constexpr float kThemeTitleGap = 6;
constexpr const char* kThemeLabelFrame = "images/label_title.png";
constexpr Vec2 kThemeLabelPos{466, 190};
constexpr const char* kThemeNamePicture = "images/LevelupImages/theme_t%02d.png";
constexpr float kThemeButtonSize = 32;
constexpr const char* kCheckOutText = "CHECK OUT";
constexpr Vec2 kCheckOutPos{352, 90};
constexpr const char* kThemeContinueText = "CONTINUE";
constexpr Vec2 kThemeContinuePos{596, 90};

Label* outlinedNumber(int number, float size) {
    Label* label = Label::createWithTTF(itoa(number), kNumberFont, size);
    label->setTextColor(Color4B::WHITE);
    label->enableOutline(Color4B::BLACK, 2);
    return label;
}

Button* themeButton(const char* title, const char* name, const Vec2& position) {
    Button* button = Common::createTextButton(kPurpleButton, title, kThemeButtonSize);
    button->setName(name);
    button->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    button->setPosition(position);
    return button;
}
}  // namespace

LevelupLayer* LevelupLayer::create(Callback onContinue) {
    return engine::makeAutoreleased<LevelupLayer>(std::move(onContinue));
}

LevelupLayer::~LevelupLayer() = default;

int LevelupLayer::unlockedTheme(int newLevel, int gameMode) {
    if (gameMode != kModeNormal) return 0;
    for (int theme = 1; theme < StaticVars::kThemeCount; ++theme)
        if (StaticVars::unlockLevel[theme] == newLevel) return theme;
    return 0;
}

bool LevelupLayer::init(Callback onContinue) {
    if (!Common::init()) return false;
    setName("levelup_layer");
    setOpacity(kDimOpacity);
    modalLayer(this);
    onContinue_ = std::move(onContinue);
    playEffectSound(kLevelupSound);

    UserData* user = UserData::getInstance();
    const int level = user->getUserPacket() ? user->getUserPacket()->level : 0;
    newLevel_ = level + 1;
    const Vec2 centre(getWindowSize().width / 2, getWindowSize().height / 2);

    rays_ = Sprite::create(kRayPictures[0]);
    rays_->setName("levelup_rays");
    rays_->setPosition(centre);
    rays_->setVisible(false);
    rays_->runAction(engine::RepeatForever::create(engine::Animate::create(
        engine::Animation::createWithFiles({kRayPictures[0], kRayPictures[1]}, kRayFrameTime))));
    addChild(rays_);

    panel_ = Sprite::create(kPanelImage);
    panel_->setName("levelup_panel");
    panel_->setPosition(centre);
    addChild(panel_, kPanelZOrder);
    const float middle = panel_->getContentSize().width / 2;

    Label* levelLabel = outlinedNumber(newLevel_, kLevelSize);
    levelLabel->setName("levelup_level");
    levelLabel->setPosition(kLevelPos);
    panel_->addChild(levelLabel);

    Label* rewards = Label::createWithTTF(kRewardsText, kTextFont, kRewardsSize);
    rewards->setName("levelup_rewards_title");
    rewards->setTextColor(kRewardsColor);
    rewards->setPosition(middle, kRewardsY);
    panel_->addChild(rewards);

    Sprite* chip = Sprite::create(kChipIcon);
    chip->setName("levelup_chip_icon");
    chip->setScale(kChipIconScale);
    chip->setPosition(kChipIconPos);
    panel_->addChild(chip);

    const int reward = levelupReward(newLevel_);
    Label* rewardLabel = outlinedNumber(reward, kRewardSize);
    rewardLabel->setName("levelup_reward");
    rewardLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    rewardLabel->setPosition(kRewardPos);
    panel_->addChild(rewardLabel);

    // Booked with the round: the result report carries it to the server.
    user->setRewardChange(RewardDataType::Chips, reward);

    Button* next = createContinueButton([this] { menuActionContinue(nullptr); });
    next->setPosition(Vec2(middle, kContinueY));
    panel_->addChild(next);

    popIn(panel_.get());
    runAction(engine::Sequence::create(engine::DelayTime::create(kParticleDelay),
                                       engine::CallFunc::create([this] { particleStart(); })));
    return true;
}

void LevelupLayer::particleStart() {
    rays_->setVisible(true);
    std::vector<std::string> pictures{kBurstFirst};
    for (int i = 2; i <= kBurstLast; ++i) pictures.push_back(format(kBurstPicture, i));
    Sprite* burst = Sprite::create(kBurstFirst);
    burst->setName("levelup_burst");
    burst->setPosition(getWindowSize().width / 2, getWindowSize().height / 2);
    burst->runAction(
        engine::Sequence::create(engine::Animate::create(engine::Animation::createWithFiles(
                                     pictures, kBurstFrameTime, kBurstLoops)),
                                 engine::RemoveSelf::create()));
    addChild(burst, kBurstZOrder);
}

void LevelupLayer::menuActionContinue(Button*) {
    const int theme = unlockedTheme(newLevel_, StaticVars::s_gameMode);
    if (theme == 0) return finish();
    showThemeUnlocked(theme);
}

void LevelupLayer::showThemeUnlocked(int theme) {
    LayerColor* popup = createDimLayer();
    popup->setName("theme_unlock");
    addChild(popup, kThemePopupZOrder);

    Sprite* panel = Sprite::create(kThemePanelImage);
    panel->setName("theme_unlock_panel");
    panel->setPosition(getWindowSize().width / 2, getWindowSize().height / 2);
    popup->addChild(panel);

    Sprite* character = Sprite::create(format(kCharacterPicture, theme + 1));
    character->setName("theme_character");
    character->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    character->setPosition(kCharacterPos);
    panel->addChild(character);

    Label* title = Label::createWithTTF(kThemeTitleText, kTitleFont, kThemeTitleSize);
    title->setName("theme_title");
    title->setTextColor(kThemeTitleColor);
    title->enableOutline(kTitleOutline, kTitleOutlineWidth);
    title->enableShadow(kThemeTitleShadow, kThemeTitleShadowOffset);
    title->setPosition(kThemeTitlePos);
    panel->addChild(title);

    Sprite* unlock = Sprite::create(kUnlockIcon);
    unlock->setName("theme_unlock_icon");
    unlock->setPosition(kUnlockIconPos);
    panel->addChild(unlock);
    // The title keeps clear of the padlock: a wide face is scaled down to the room beside it.
    const float room = 2 * (kThemeTitlePos.x - kUnlockIconPos.x -
                            unlock->getContentSize().width / 2 - kThemeTitleGap);
    const float width = title->getContentSize().width;
    if (width > room && width > 0) title->setScale(room / width);

    Sprite* label = Sprite::create(kThemeLabelFrame);
    label->setName("theme_label");
    label->setPosition(kThemeLabelPos);
    panel->addChild(label);
    Sprite* name = Sprite::create(format(kThemeNamePicture, theme + 1));
    name->setName("theme_name");
    const engine::Size& plate = label->getContentSize();
    name->setPosition(plate.width / 2, plate.height / 2);
    label->addChild(name);

    Button* checkOut = themeButton(kCheckOutText, "checkout_button", kCheckOutPos);
    Button* next = themeButton(kThemeContinueText, "theme_continue_button", kThemeContinuePos);
    panel->addChild(checkOut);
    panel->addChild(next);
    // The popup goes before the report starts; the popup holds the buttons and so these
    // handlers, which keep it alive while they run.
    auto answer = [this, popup, checkOut, next](int newTheme) {
        engine::RefPtr<LayerColor> keep = popup;
        playEffectSound(kClickSound);
        checkOut->setEnabled(false);
        next->setEnabled(false);
        popup->removeFromParent();
        if (newTheme > 0) StaticVars::newTheme = newTheme;
        finish();
    };
    checkOut->addClickEventListener([answer, theme](engine::Ref*) { answer(theme); });
    next->addClickEventListener([answer](engine::Ref*) { answer(0); });

    popIn(panel);
}

void LevelupLayer::finish() {
    if (continued_) return;
    continued_ = true;
    Callback report = onContinue_;  // the report may replace the scene and this layer with it
    if (report) report();
}
