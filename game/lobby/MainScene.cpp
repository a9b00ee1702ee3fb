// The lobby.
#include "game/lobby/MainScene.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/action/Actions.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpRequest.h"
#include "engine/service/UserDefault.h"
#include "game/account/LocalNotifications.h"
#include "game/account/PurchaseEnd.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/PictureFiles.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/StoredKeys.h"
#include "game/common/TextUtils.h"
#include "game/lobby/BonusLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"

using engine::Button;
using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::LayerColor;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kMusic = "sounds/bgm_main.mp3";
constexpr float kMusicVolume = 0.7f;
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr const char* kTitleFont = ResourceNames::kTitleFont;
constexpr const char* kPurpleButton = ResourceNames::kPurpleButton;
constexpr const char* kGreenButton = "images/CommonImages/btn_green.png";
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr float kPressedShrink = -0.1f;
constexpr int kPopupZOrder = 1000;
constexpr int kStatusPanelZOrder = 100;

// Settings.
constexpr const char* kMusicSwitch = StoredKeys::kMusicOn;
constexpr const char* kSoundSwitch = StoredKeys::kSoundOn;
constexpr const char* kNotificationSwitch = StoredKeys::kNotificationOn;
constexpr const char* kDidTutorialKey = StoredKeys::kDidTutorial;

constexpr const char* kBackground = "images/BackgroundImages/background.jpg";

// The theme strip: cards 320 apart, the first one a card's width left of the middle.
constexpr float kStripHeight = 520;
constexpr float kStripInnerWidth = 3840;
constexpr float kDesignWidth = 960;
// The narrowest screen the strip is laid out for: on a narrower one (960 wide) the first card
// would stand under the EVENT button and the tournament's countdown between two cards' edges,
// so the strip keeps this layout and the cards on the right wait behind the edge for a scroll.
constexpr float kStripLayoutMinWidth = 1136;
constexpr const char* kThemeCard = "images/MainImages/theme_bg.png";
// The cards stand high enough that the fixed buttons along the bottom stay below them.
constexpr float kThemeCardY = 32;
constexpr const char* kThemePicture = "images/MainImages/main_theme_%02d.png";
constexpr float kThemePictureScale = 0.8f;
constexpr Vec2 kThemePicturePos{150, 268};
constexpr const char* kLockImage = "images/MainImages/level_lock.png";
constexpr Vec2 kLockPos{150, 330};
// "Lv" and the unlock level on one line under the lock, clear of its keyhole.
constexpr Vec2 kLockLvPos{53, -12};
constexpr Vec2 kLockLevelPos{58, -12};
constexpr float kLockTextSize = 21;
constexpr const char* kPlayImage = "images/MainImages/btn_play.png";
constexpr Vec2 kPlayPos{150, 330};
constexpr float kPlayPressedZoom = 0.05f;
constexpr const char* kCollectionImage = "images/MainImages/collection_bg.png";
constexpr Vec2 kCollectionPos{150, 52};
constexpr float kCollectionTitleSize = 24;
constexpr Color3B kCollectionTitleColor{255, 207, 49};
// The level trail: the dots from a card's middle to the next one's, in the strip's space above
// the cards (below them the fixed buttons would cover the trail).
constexpr const char* kDot = "images/MainImages/dot.png";
constexpr const char* kDotOn = "images/MainImages/dot_on.png";
constexpr float kDotScale = 0.8f;
constexpr float kDotAboveCard = 10;  // under the status panel's counters

// The fixed buttons (from the corners of the screen).
constexpr const char* kSettingsImage = "images/CommonImages/btn_setting.png";
constexpr float kSettingsInset = 37;
constexpr const char* kEventImage = "images/MainImages/icon_event.png";
constexpr Vec2 kEventFromTop{51, 137};
constexpr const char* kCollectionsImage = "images/MainImages/icon_collection.png";
constexpr Vec2 kCollectionsPos{170, 50};
constexpr const char* kShopImage = "images/MainImages/icon_shop.png";
constexpr Vec2 kShopPos{60, 50};
constexpr const char* kSpecialImage = "images/MainImages/icon_special.png";
constexpr Vec2 kSpecialPos{300, 59};
constexpr const char* kTournamentImage = "images/MainImages/icon_tournament.png";
constexpr Vec2 kTournamentPos{450, 59};
constexpr float kRoomIconScale = 0.75f;
constexpr const char* kBonusImage = "images/MainImages/btn_bonus.png";
constexpr const char* kBonusTitle = "COLLECT\nBONUS ";
constexpr float kBonusTitleSize = 24;
constexpr Vec2 kBonusFromBottomRight{108, 46};
constexpr int kShopZOrder = 2000;
constexpr int kCollectionsZOrder = 2000;
constexpr int kCollectionDetailZOrder = 1000;
constexpr int kTournamentZOrder = 200;
constexpr int kBonusZOrder = 200;

// The event button's wiggle.
constexpr float kWiggleWait = 5;
constexpr float kWiggleAngle = 20;
constexpr unsigned kWiggleLoops = 9999999;

// "More Games".
constexpr const char* kMoreGamesPanel = "images/CommonImages/btn_empty.png";
constexpr engine::Rect kMoreGamesInsets{10, 10, 34, 34};
constexpr float kMoreGamesX = 55;
constexpr float kMoreGamesWidth = 95;
constexpr float kMoreGamesStep = 110;
constexpr float kMoreGamesTitleBelowTop = 195;
constexpr float kMoreGamesFirstBelowTop = 260;
constexpr const char* kMoreGamesTitle = "More Games";
constexpr const char* kMoreGamesFont = "fonts/EncodeSansCondensed-SemiBold.ttf";
constexpr float kMoreGamesTitleSize = 20;
constexpr Color4B kMoreGamesOutline{79, 49, 32, 255};
constexpr Size kPromotionBox{85, 100};

// The countdowns.
// The countdown under the tournament button, whole above the screen's bottom edge.
constexpr Vec2 kTournamentLabelBelow{0, -44};
constexpr float kTournamentLabelSize = 22;
constexpr Color4B kTournamentLabelColor{230, 230, 230, 255};
constexpr const char* kTimerImage = "images/MainImages/timer_bg.png";
constexpr const char* kChipBonusText = "CHIP BONUS";
constexpr Vec2 kChipBonusPos{100, 60};
constexpr float kChipBonusSize = 20;
constexpr Color4B kOrange{255, 165, 0, 255};
constexpr Vec2 kTimerLabelPos{100, 30};
constexpr float kTimerLabelSize = 35;

// The first-time player's tutorial prompt.
constexpr int kTutorialZOrder = 200;
constexpr const char* kTutorialPanel = "images/CommonImages/pop_bg_s1.png";
constexpr const char* kTutorialTitle = "Game Tutorial";
constexpr Vec2 kTutorialTitlePos{370, 285};
constexpr float kTutorialTitleSize = 35;
constexpr Color4B kTutorialTitleColor{150, 62, 0, 255};  // dark on the light panel
constexpr const char* kTutorialText =
    "Welcome to Ovantis!\nThis quick guide will help you\nhow to play this game at ease!!";
constexpr Color4B kTutorialTextOutline{70, 40, 15, 255};
constexpr Vec2 kTutorialTextPos{370, 180};
constexpr float kTutorialTextSize = 25;
constexpr float kTutorialButtonY = 62;
constexpr float kTutorialButtonOffset = 140;
constexpr float kTutorialButtonSize = 34;
constexpr const char* kTutorialArrow = "images/TutorialImages/tutorial_arrow.png";
constexpr float kArrowGap = 8;
constexpr float kArrowTime = 0.3f;
constexpr float kArrowTravel = 10;
constexpr unsigned kArrowLoops = 100000;

// The bonus claim.
constexpr const char* kBonusPath = "/user_new/resetBonusTime";
constexpr const char* kBonusQueryKey = "?resetInfo=";
constexpr const char* kChipIcon = "images/CommonImages/icon_chip.png";
constexpr Size kFlyingChipSize{38, 38};
constexpr float kChipFlightTime = 1;
constexpr float kChipFadeTime = 0.3f;
constexpr const char* kChipLandSound = "sounds/item_drop.mp3";
constexpr float kCountUpDelay = 1;
constexpr float kCountUpStep = 0.05f;

// Events and promotions.
constexpr const char* kEventPath = "/notice/checkEvent";
// The EVENT button pressed while the server has no event (or its picture cannot be had).
constexpr const char* kNoEventTitle = "EVENT";
constexpr const char* kNoEventMessage = "There is no event right now.\nCome back soon!";
constexpr const char* kNoEventButton = "OK";
constexpr const char* kPlatform = "android_t";
constexpr int kEventChance = 70;  // in every hundred entries
constexpr const char* kEventPictureFolder = "images/EventImages/";
constexpr const char* kDownloadText = "DOWNLOAD";
constexpr float kDownloadTitleSize = 36;
constexpr engine::Rect kDownloadInsets{50, 20, 101, 30};
constexpr Size kDownloadSize{270, 78};
constexpr float kDownloadUp = 64;
constexpr float kCloseInset = 24;
constexpr float kEventButtonTitleSize = 34;

// The special rooms popup (positions inside its frame).
constexpr int kSpecialZOrder = 100;
constexpr const char* kSpecialFrame = "images/frame_popup_title.png";
constexpr float kSpecialFrameBelowMiddle = 22.5f;
constexpr const char* kSpecialTitle = "images/SpecialThemeImages/title_specialrooms.png";
constexpr float kSpecialTitleBelowTop = 38;
constexpr Vec2 kSpecialCloseFromTopRight{45, -0.5f};
constexpr const char* kSpecialRoomImage = "images/SpecialThemeImages/special_btn_%02d.png";
constexpr const char* kSpecialNoneImage = "images/SpecialThemeImages/special_btn_none.png";
constexpr float kSpecialRoomScale = 0.75f;
constexpr float kSpecialRoomSpacing = 250;
constexpr float kSpecialRoomY = 277.5f;  // 300 on the screen
constexpr float kSpecialNameSize = 36;
constexpr float kSpecialNameLineSpacing = -5;
constexpr int kSpecialNameOutline = 3;
constexpr float kSpecialNameY = 70;
constexpr Color3B kPressedTint{160, 160, 160};
constexpr float kSpecialPopTime = 0.3f;

Vec2 middleOf(const Node* node) {
    const Size& size = node->getContentSize();
    return Vec2(size.width / 2, size.height / 2);
}

UserPacket* currentRecord() {
    return UserData::getInstance()->getUserPacket().get();
}

// A button on an image with a Rubik title, shrinking when pressed, that clicks before it acts.
Button* fixedButton(const char* image, const char* name, const Vec2& position, Node* parent) {
    Button* button = Button::create(image);
    button->setName(name);
    button->setZoomScale(kPressedShrink);
    button->setPosition(position);
    parent->addChild(button);
    return button;
}

// The reminders planned afresh: everything scheduled before is dropped first.
void rescheduleLocalNotifications() {
    cancelAllNotifications();
    scheduleNotifications();
}

// Fits a picture into a box without growing it.
void fitInto(Node* picture, const Size& box) {
    const Size& size = picture->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    picture->setScale(std::min({1.0f, box.width / size.width, box.height / size.height}));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

engine::Scene* MainScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (MainScene* layer = create()) scene->addChild(layer);
    return scene;
}

MainScene* MainScene::create() {
    return engine::makeAutoreleased<MainScene>();
}

void MainScene::installNavigation() {
    Navigation::screens().lobby = [] { return scene(); };
}

std::string MainScene::countdownText(float seconds) {
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    return format("%01ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
}

float MainScene::stripPositionFor(int theme, float width) {
    // The level-up popup stores the unlocked theme's index (1..11); that card then stands a
    // card's spacing in from the right edge, wholly on screen.
    const float laidOut = std::max(width, kStripLayoutMinWidth);
    const float innerWidth = kStripInnerWidth + (laidOut - kDesignWidth);
    const float x = width - laidOut / 2 - static_cast<float>(theme) * kThemeSpacing;
    return std::clamp(x, std::min(width - innerWidth, 0.0f), 0.0f);
}

std::size_t MainScene::eventButtonCount(const EventData& event) {
    return std::min(
        {event.button_position.size(), event.product_id.size(), event.button_name.size()});
}

bool MainScene::init() {
    if (!Common::init()) return false;
    setName("lobby");
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Every switch is written back as read, so all three keys exist from here on (not flushed).
    for (const char* key : {kMusicSwitch, kSoundSwitch, kNotificationSwitch})
        store->setBoolForKey(key, store->getBoolForKey(key, true));
    StaticVars::s_bgmVolume = kMusicVolume;

    NativeHelper::requestNotificationPermission(
        [](bool) {
            if (!engine::UserDefault::getInstance()->getBoolForKey(kNotificationSwitch, true))
                return;
            rescheduleLocalNotifications();
            NativeHelper::sendTokenToServer(true, {});
        },
        this);

    buildBackground();
    Node* root = getContentRoot();
    UserPacket* record = currentRecord();
    buildThemeStrip(root, record ? record->level : 1);
    buildButtons(root);
    buildMoreGames(root);
    buildCountdowns(root, record);

    schedule([this](float dt) { updateTime(dt); }, "updateTime");

    const float bonusLeft = record ? record->bonus_date : 0;
    if (StaticVars::tutorialState != 0 || store->getBoolForKey(kDidTutorialKey, false)) {
        if (bonusLeft <= 0)
            showBonus();
        else if (engine::Random::get().next32() % 100 < kEventChance)
            getEventData();
    } else {
        showTutorialPrompt();
    }

    const std::string clock = format("Clock: %f", engine::Clock::get().processSeconds());
    engine::log::info(clock);
    return true;
}

void MainScene::buildBackground() {
    Sprite* background = Sprite::create(kBackground);
    background->setName("background");
    const Size& window = getContentSize();
    const Size& picture = background->getContentSize();
    if (picture.width > 0 && picture.height > 0)
        background->setScale(
            std::max(window.width / picture.width, window.height / picture.height));
    background->setPosition(window.width / 2, window.height / 2);
    addChild(background, 0);
}

// The strip of theme cards, scrolled to a theme the player has just unlocked.
void MainScene::buildThemeStrip(Node* root, int level) {
    const Size area = root->getContentSize();
    const float width = area.width;

    themeStrip_ = engine::ScrollView::create();
    themeStrip_->setName("theme_strip");
    themeStrip_->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    themeStrip_->setBounceEnabled(true);
    themeStrip_->setTouchEnabled(true);
    themeStrip_->setScrollBarEnabled(false);
    themeStrip_->setContentSize(Size(width, kStripHeight));
    themeStrip_->setInnerContainerSize(Size(
        kStripInnerWidth + (std::max(width, kStripLayoutMinWidth) - kDesignWidth), kStripHeight));
    themeStrip_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    themeStrip_->setPosition(0, (area.height - kStripHeight) / 2);
    root->addChild(themeStrip_);
    for (int theme = 0; theme < StaticVars::kThemeCount; ++theme) buildThemeCard(theme, level);

    if (StaticVars::newTheme >= 1) {
        themeStrip_->setInnerContainerPosition(
            Vec2(stripPositionFor(StaticVars::newTheme, width), 0));
        StaticVars::newTheme = 0;
    } else {
        themeStrip_->setInnerContainerPosition(Vec2(0, 0));
    }
}

// The fixed buttons: settings, event, collections, shop, the rooms and the bonus.
void MainScene::buildButtons(Node* root) {
    const Size area = root->getContentSize();
    const float width = area.width;
    Button* settings =
        fixedButton(kSettingsImage, "settings_button",
                    Vec2(width - kSettingsInset, area.height - kSettingsInset), root);
    settings->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        Navigation::showSettings(this, kPopupZOrder);
    });

    eventButton_ = fixedButton(kEventImage, "event_button",
                               Vec2(kEventFromTop.x, area.height - kEventFromTop.y), root);
    eventButton_->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        // Asked by the player: an answer with nothing to show is said (the button stays, as
        // the server is asked only when it is pressed, or now and then on entry).
        sayWhenNoEvent_ = true;
        getEventData();
    });

    Button* collections =
        fixedButton(kCollectionsImage, "collections_button", kCollectionsPos, root);
    collections->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        Navigation::showCollections(this, kCollectionsZOrder);
    });

    Button* shop = fixedButton(kShopImage, "shop_button", kShopPos, root);
    shop->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        Navigation::showShop(this, kShopZOrder, ShopTab::PowerItems,
                             [] { UserData::getInstance()->refreshNumber(); });
    });

    specialButton_ = fixedButton(kSpecialImage, "special_button", kSpecialPos, root);
    specialButton_->setScale(kRoomIconScale);
    specialButton_->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        static_cast<Button*>(sender)->setTouchEnabled(false);
        menuActionSpecial(sender);
    });

    Button* tournament = fixedButton(kTournamentImage, "tournament_button", kTournamentPos, root);
    tournament->setScale(kRoomIconScale);
    tournament->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        auto* button = static_cast<Button*>(sender);
        button->setEnabled(false);
        Navigation::showTournament(this, kTournamentZOrder);
        button->setEnabled(true);
    });

    const Vec2 bonusPos(width - kBonusFromBottomRight.x, kBonusFromBottomRight.y);
    bonusButton_ = Common::createTextButton(kBonusImage, kBonusTitle, kBonusTitleSize);
    bonusButton_->setName("bonus_button");
    bonusButton_->getTitleLabel()->enableOutline(kButtonOutline, 2);
    bonusButton_->setPosition(bonusPos);
    bonusButton_->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showBonus();
    });
    root->addChild(bonusButton_);

    // The event button wiggles while there is an event to show.
    if (StaticVars::s_eventPacket && !StaticVars::s_eventPacket->picture.empty()) {
        eventButton_->runAction(engine::Repeat::create(
            engine::Sequence::create(engine::DelayTime::create(kWiggleWait),
                                     engine::RotateTo::create(0.1f, kWiggleAngle),
                                     engine::RotateTo::create(0.2f, -kWiggleAngle),
                                     engine::RotateTo::create(0.1f, 0)),
            kWiggleLoops));
    }
}

void MainScene::buildMoreGames(Node* root) {
    const Size area = root->getContentSize();
    // "More Games": the listed promotions whose pictures are cached.
    for (const EventData& promotion : StaticVars::s_promotionPacketList) {
        if (promotion.status != 1 && promotion.status != 3) continue;
        const std::string path = cachedPicturePath(promotion.picture);
        if (path.empty() || !engine::FileUtils::getInstance()->isFileExist(path)) continue;
        Sprite* check = Sprite::create(path);
        if (!check->getTexture()) continue;
        Button* button = Button::create(path);
        button->setName("promotion_button");
        fitInto(button, kPromotionBox);
        const std::string link = promotion.url;
        button->addClickEventListener([link](engine::Ref*) {
            playEffectSound(kClickSound);
            NativeHelper::openURL(link);
        });
        promotionButtons_.push_back(button);
    }
    if (!promotionButtons_.empty()) {
        const float count = static_cast<float>(promotionButtons_.size());
        auto* panel = engine::Scale9Sprite::create(kMoreGamesPanel, kMoreGamesInsets);
        panel->setName("more_games_panel");
        panel->setPreferredSize(Size(kMoreGamesWidth, kMoreGamesStep * count + 10));
        panel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
        panel->setPosition(kMoreGamesX,
                           area.height - (kMoreGamesFirstBelowTop - kMoreGamesStep / 2 - 5));
        root->addChild(panel);
        Label* title = Label::createWithTTF(kMoreGamesTitle, kMoreGamesFont, kMoreGamesTitleSize);
        title->setName("more_games_title");
        title->setTextColor(Color4B(255, 255, 0, 255));
        title->enableOutline(kMoreGamesOutline, 3);
        title->setPosition(kMoreGamesX, area.height - kMoreGamesTitleBelowTop);
        root->addChild(title, 1);
        for (std::size_t i = 0; i < promotionButtons_.size(); ++i) {
            promotionButtons_[i]->setPosition(
                kMoreGamesX, area.height - (kMoreGamesFirstBelowTop + kMoreGamesStep * i));
            root->addChild(promotionButtons_[i], 1);
        }
    }
}

// The tournament's countdown and the bonus timer, which stands where the bonus button does
// until the bonus is due.
void MainScene::buildCountdowns(Node* root, const UserPacket* record) {
    const Size area = root->getContentSize();
    const float width = area.width;
    const Vec2 bonusPos(width - kBonusFromBottomRight.x, kBonusFromBottomRight.y);
    tournamentLabel_ = Label::createWithTTF("", kNumberFont, kTournamentLabelSize);
    tournamentLabel_->setName("tournament_countdown");
    tournamentLabel_->setTextColor(kTournamentLabelColor);
    tournamentLabel_->enableOutline(Color4B(0, 0, 0, 160), 2);
    tournamentLabel_->setPosition(kTournamentPos + kTournamentLabelBelow);
    tournamentLabel_->setString(countdownText(record ? record->tournament_rest_time : 0));
    root->addChild(tournamentLabel_, 1);

    bonusTimer_ = Sprite::create(kTimerImage);
    bonusTimer_->setName("bonus_timer");
    bonusTimer_->setPosition(bonusPos);
    Label* chipBonus = Label::createWithTTF(kChipBonusText, kNumberFont, kChipBonusSize);
    chipBonus->setName("chip_bonus_text");
    chipBonus->setTextColor(kOrange);
    chipBonus->setPosition(kChipBonusPos);
    bonusTimer_->addChild(chipBonus);
    bonusTimerLabel_ = Label::createWithTTF("", kNumberFont, kTimerLabelSize);
    bonusTimerLabel_->setName("bonus_countdown");
    bonusTimerLabel_->setTextColor(Color4B::WHITE);
    bonusTimerLabel_->setPosition(kTimerLabelPos);
    bonusTimer_->addChild(bonusTimerLabel_);
    root->addChild(bonusTimer_);
    const float bonusLeft = record ? record->bonus_date : 0;
    if (bonusLeft > 0) {
        bonusButton_->setVisible(false);
        bonusTimerLabel_->setString(countdownText(bonusLeft));
    } else {
        bonusTimer_->setVisible(false);
    }
}

void MainScene::buildThemeCard(int theme, int level) {
    const float width = std::max(themeStrip_->getContentSize().width, kStripLayoutMinWidth);
    Sprite* card = Sprite::create(kThemeCard);
    card->setName("theme_card_" + itoa(theme));
    card->setTag(theme);
    card->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    card->setPosition(width / 2 + static_cast<float>(theme - 1) * kThemeSpacing, kThemeCardY);
    themeStrip_->addChild(card);

    Sprite* picture = Sprite::create(format(kThemePicture, theme + 1));
    picture->setName("theme_picture");
    picture->setScale(kThemePictureScale);
    picture->setPosition(kThemePicturePos);
    card->addChild(picture);

    const int unlock = StaticVars::unlockLevel[theme];
    if (level < unlock) {
        Sprite* lock = Sprite::create(kLockImage);
        lock->setName("theme_lock");
        lock->setPosition(kLockPos);
        card->addChild(lock, 2);
        Label* lv = Label::createWithTTF("Lv", kTextFont, kLockTextSize);
        lv->setName("lock_lv");
        lv->setTextColor(Color4B::WHITE);
        lv->enableOutline(Color4B::BLACK, 2);
        lv->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
        lv->setPosition(kLockLvPos);
        lock->addChild(lv);
        Label* unlockLabel = Label::createWithTTF(itoa(unlock), kNumberFont, kLockTextSize);
        unlockLabel->setName("lock_level");
        unlockLabel->setTextColor(Color4B::WHITE);
        unlockLabel->enableOutline(Color4B::BLACK, 2);
        unlockLabel->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
        unlockLabel->setPosition(kLockLevelPos);
        lock->addChild(unlockLabel);
    } else {
        Button* play = Button::create(kPlayImage);
        play->setName("theme_play");
        play->setZoomScale(kPlayPressedZoom);
        play->setPosition(kPlayPos);
        play->addClickEventListener([theme](engine::Ref* sender) {
            playEffectSound(kClickSound);
            static_cast<Button*>(sender)->setEnabled(false);
            StaticVars::s_gameMode = kModeNormal;
            Navigation::goToCardSelect(theme);
        });
        card->addChild(play, 2);

        Button* collection = Common::createTextButton(
            kCollectionImage, itoa(UserData::getInstance()->getCollectionCount(theme)) + "/16",
            kCollectionTitleSize);
        collection->setName("theme_collection");
        collection->setTitleColor(kCollectionTitleColor);
        collection->setPosition(kCollectionPos);
        collection->addClickEventListener([this, theme](engine::Ref* sender) {
            playEffectSound(kClickSound);
            RefPtr<Button> button = static_cast<Button*>(sender);
            button->setEnabled(false);
            Node* detail =
                Navigation::showCollectionDetail(this, kCollectionDetailZOrder, theme, false,
                                                 [button] { button->setEnabled(true); });
            if (!detail) button->setEnabled(true);
        });
        card->addChild(collection, 2);
    }

    // The trail to the next theme: one dot per level between the two unlock levels, lit once
    // the player has reached it.
    if (theme + 1 >= StaticVars::kThemeCount) return;
    const int next = StaticVars::unlockLevel[theme + 1];
    const int dots = next - unlock - 1;
    const float cardMiddle = card->getContentSize().width / 2;
    for (int k = 1; k <= dots; ++k) {
        const int dotLevel = unlock + k;
        Sprite* dot = Sprite::create(kDot);
        dot->setName("trail_dot");
        dot->setTag(dotLevel);
        dot->setScale(kDotScale);
        dot->setPosition(cardMiddle + kThemeSpacing * static_cast<float>(k) / (dots + 1),
                         card->getContentSize().height + kDotAboveCard);
        card->addChild(dot, 1);
        if (level >= dotLevel) {
            Sprite* lit = Sprite::create(kDotOn);
            lit->setName("dot_on");
            lit->setPosition(middleOf(dot));
            dot->addChild(lit);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Entry and exit

void MainScene::onEnter() {
    Common::onEnter();
    playBackgroundMusic(kMusic);
    if (StaticVars::s_gameMode == kModeTournament)
        Navigation::showTournament(this, kTournamentZOrder);
    UserData* user = UserData::getInstance();
    if (Common* panel = user->getStatusPan()) {
        if (panel->getParent() != this) {
            RefPtr<Common> keep = panel;
            panel->removeFromParentAndCleanup(false);
            addChild(panel, kStatusPanelZOrder);
        }
        // A shop opened in the round or over its chests slid the panel above the screen (or is
        // sliding it there): here it stands in its place.
        panel->stopAllActions();
        panel->setPosition(0, 0);
    }
    user->setStatusLevelVisible(true);
    user->setStatusTouchEnabled(true);
    user->refreshPicture();
}

void MainScene::onExit() {
    if (Common* panel = UserData::getInstance()->getStatusPan())
        panel->removeChildByTag(kFlyingChipTag);
    Common::onExit();
}

// ---------------------------------------------------------------------------------------------
// The countdowns

void MainScene::updateTime(float dt) {
    UserPacket* record = currentRecord();
    if (!record) return;
    record->bonus_date -= dt;
    if (record->bonus_date > 0) {
        bonusButton_->setVisible(false);
        bonusTimer_->setVisible(true);
        const std::string text = countdownText(record->bonus_date);
        if (bonusTimerLabel_->getString() != text) bonusTimerLabel_->setString(text);
    } else {
        bonusButton_->setVisible(true);
        bonusTimer_->setVisible(false);
    }
    record->tournament_rest_time = std::max(0.0f, record->tournament_rest_time - dt);
    const std::string text = countdownText(record->tournament_rest_time);
    if (tournamentLabel_->getString() != text) tournamentLabel_->setString(text);
}

// ---------------------------------------------------------------------------------------------
// The tutorial prompt

void MainScene::showTutorialPrompt() {
    LayerColor* layer = createDimLayer();
    layer->setName("tutorial_prompt");
    addChild(layer, kTutorialZOrder);

    Sprite* panel = Sprite::create(kTutorialPanel);
    panel->setName("tutorial_panel");
    panel->setPosition(middleOf(layer));
    layer->addChild(panel);
    Label* title = Label::createWithTTF(kTutorialTitle, kTitleFont, kTutorialTitleSize);
    title->setName("tutorial_title");
    title->setTextColor(kTutorialTitleColor);
    title->enableOutline(kTitleOutline, kTitleOutlineWidth);
    title->enableShadow(Color4B(0, 0, 0, 128), Size(0, -2));
    title->setPosition(kTutorialTitlePos);
    panel->addChild(title);
    Label* text = Label::createWithTTF(kTutorialText, kTextFont, kTutorialTextSize);
    text->setName("tutorial_text");
    text->setTextColor(Color4B::WHITE);
    // White on the light panel reads only with a dark edge, as the other light panels' texts.
    text->enableOutline(kTutorialTextOutline, 2);
    text->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    text->setPosition(kTutorialTextPos);
    panel->addChild(text);

    Button* skip = Common::createTextButton(kPurpleButton, "SKIP", kTutorialButtonSize);
    skip->setName("tutorial_skip");
    skip->getTitleLabel()->enableOutline(kButtonOutline, 2);
    skip->setPosition(kTutorialTextPos.x - kTutorialButtonOffset, kTutorialButtonY);
    skip->addClickEventListener([layer](engine::Ref* sender) {
        playEffectSound(kClickSound);
        static_cast<Button*>(sender)->setEnabled(false);
        engine::UserDefault* store = engine::UserDefault::getInstance();
        store->setBoolForKey(kDidTutorialKey, true);
        store->flush();
        layer->removeFromParent();
    });
    panel->addChild(skip);

    Button* next = Common::createTextButton(kPurpleButton, "CONTINUE", kTutorialButtonSize);
    next->setName("tutorial_continue");
    next->getTitleLabel()->enableOutline(kButtonOutline, 2);
    next->setPosition(kTutorialTextPos.x + kTutorialButtonOffset, kTutorialButtonY);
    next->addClickEventListener([this, layer, panel](engine::Ref* sender) {
        playEffectSound(kClickSound);
        static_cast<Button*>(sender)->setEnabled(false);
        RefPtr<LayerColor> keep = layer;
        panel->removeFromParent();
        StaticVars::tutorialState = 1;

        // A copy of the first theme's play button where that button stands, and an arrow at it.
        Node* original = engine::findNodeByName(
            themeStrip_->getInnerContainer()->getChildByName("theme_card_0"), "theme_play");
        Button* play = Button::create(kPlayImage);
        play->setName("tutorial_play");
        play->setZoomScale(kPlayPressedZoom);
        play->setPosition(
            original ? layer->convertToNodeSpace(original->convertToWorldSpace(middleOf(original)))
                     : middleOf(layer));
        play->addClickEventListener([](engine::Ref* pressed) {
            playEffectSound(kClickSound);
            static_cast<Button*>(pressed)->setEnabled(false);
            StaticVars::s_gameMode = kModeNormal;
            Navigation::goToCardSelect(0);
        });
        layer->addChild(play);

        Sprite* arrow = Sprite::create(kTutorialArrow);
        arrow->setName("tutorial_arrow");
        arrow->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
        arrow->setPosition(play->getPosition() +
                           Vec2(play->getContentSize().width / 2 + kArrowGap, 0));
        layer->addChild(arrow);
        arrow->runAction(engine::Repeat::create(
            engine::Sequence::create(
                engine::Spawn::create(engine::ScaleTo::create(kArrowTime, 0.8f, 1.3f),
                                      engine::MoveBy::create(kArrowTime, Vec2(-kArrowTravel, 0))),
                engine::Spawn::create(engine::ScaleTo::create(kArrowTime, 1.0f, 1.0f),
                                      engine::MoveBy::create(kArrowTime, Vec2(kArrowTravel, 0)))),
            kArrowLoops));
    });
    panel->addChild(next);
    popIn(panel);
}

// ---------------------------------------------------------------------------------------------
// The daily bonus

void MainScene::showBonus() {
    UserPacket* record = currentRecord();
    if (!record || record->bonus_date > 0) return;
    addChild(BonusLayer::create([this] { claimBonus(); }), kBonusZOrder);
}

void MainScene::claimBonus() {
    UserPacket* record = currentRecord();
    if (!record) return;
    startIndicator();
    // The claim is kept alive beyond the lobby: a bonus the server granted reaches the player
    // state even when the lobby has gone meanwhile (the lobby itself is kept until the answer).
    RefPtr<MainScene> self = this;
    RequestEnvelope::send(kBonusPath, kBonusQueryKey,
                          RequestEnvelope::makePayload({record->user_id}),
                          [self](engine::HttpClient* client, engine::HttpResponse* response) {
                              self->onHttpRequestCompleted_ResetBonusTime(client, response);
                          });
}

void MainScene::onHttpRequestCompleted_ResetBonusTime(engine::HttpClient*,
                                                      engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.packet();
    if (answer.accepted() && packet->user_packet && packet->user_packet->user_id >= 1) {
        UserData* user = UserData::getInstance();
        const int oldChips = user->getUserPacket() ? user->getUserPacket()->chips : 0;
        user->refreshWithResponsePacket(packet);
        const UserPacket& fresh = *user->getUserPacket();
        if (engine::UserDefault::getInstance()->getBoolForKey(kNotificationSwitch, true) &&
            fresh.bonus_date > 0)
            rescheduleLocalNotifications();
        if (fresh.chips > oldChips && isRunning()) showChipGain(oldChips, fresh.chips);
    }
    stopIndicator();
}

void MainScene::showChipGain(int oldChips, int newChips) {
    Common* panel = UserData::getInstance()->getStatusPan();
    if (!panel) return;
    Node* counter = engine::findNodeByName(panel, "chip_label");
    // The counter shows the old balance first; the chip aims at it as shown (its width, and so
    // its middle, goes with the digits).
    auto* label = dynamic_cast<Label*>(counter);
    if (label) label->setString(toScoreString(oldChips));

    // A chip flies from the bonus button to the chip counter.
    panel->removeChildByTag(kFlyingChipTag);
    Sprite* chip = Sprite::create(kChipIcon);
    chip->setName("flying_chip");
    chip->setContentSize(kFlyingChipSize);
    const Vec2 from =
        panel->convertToNodeSpace(bonusButton_->convertToWorldSpace(middleOf(bonusButton_.get())));
    const Vec2 to =
        counter ? panel->convertToNodeSpace(counter->convertToWorldSpace(middleOf(counter))) : from;
    chip->setPosition(from);
    panel->addChild(chip, 10, kFlyingChipTag);
    const Vec2 bend((from.x + to.x) / 2, std::max(from.y, to.y) - 80);
    chip->runAction(engine::Sequence::create(
        engine::CardinalSplineTo::create(kChipFlightTime, {from, bend, to}, 0),
        engine::Spawn::create(engine::FadeOut::create(kChipFadeTime),
                              engine::ScaleTo::create(kChipFadeTime, 2)),
        engine::CallFunc::create([] { playEffectSound(kChipLandSound); }),
        engine::RemoveSelf::create()));

    // Then it counts up one chip every 0.05 s.
    if (!label) return;
    RefPtr<Label> shown = label;
    auto value = std::make_shared<int>(oldChips);
    const unsigned steps = static_cast<unsigned>(newChips - oldChips);
    schedule(
        [shown, value, newChips](float) {
            if (*value < newChips) ++*value;
            shown->setString(toScoreString(*value));
        },
        kCountUpStep, steps - 1, kCountUpDelay, "count_chips");
}

// ---------------------------------------------------------------------------------------------
// Events and promotions

void MainScene::getEventData() {
    engine::HttpRequest* request = engine::HttpRequest::create();
    const std::string language = engine::Application::getInstance()->getCurrentLanguageCode();
    request->setUrl(RequestEnvelope::baseUrl() + kEventPath + "?lang=" + language +
                    "&platform=" + kPlatform);
    request->setRequestType(engine::HttpRequest::Type::GET);
    request->setResponseCallback(
        [this](engine::HttpClient* client, engine::HttpResponse* response) {
            onHttpRequestCompleted_CheckEvent(client, response);
        });
    addPendingRequest(request);
    engine::HttpClient::getInstance()->sendImmediate(request);
    startIndicator();
}

void MainScene::onHttpRequestCompleted_CheckEvent(engine::HttpClient*,
                                                  engine::HttpResponse* response) {
    const bool say = sayWhenNoEvent_;
    sayWhenNoEvent_ = false;
    showPromotion();
    const ServerAnswer answer = ServerAnswer::accept(response);
    if (answer.accepted() && answer.packet()->event_notice) {
        StaticVars::s_eventPacket = std::make_shared<EventData>(*answer.packet()->event_notice);
        loadImageAndDo(StaticVars::s_eventPacket->picture, [this, say](bool available) {
            if (available) showEvent();
            if (say && !getChildByName("event_popup")) sayNoEvent();
        });
    } else if (say) {
        sayNoEvent();
    }
    stopIndicator();
}

void MainScene::sayNoEvent() {
    // Over a promotion just shown, the promotion says enough.
    if (getChildByName("promotion_popup")) return;
    showAlert(kNoEventTitle, kNoEventMessage, kNoEventButton, nullptr, false, true);
}

void MainScene::loadImageAndDo(const std::string& url, std::function<void(bool)> callback) {
    const std::string path = cachedPicturePath(url);
    if (path.empty()) {
        if (callback) callback(false);
        return;
    }
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        if (callback) callback(true);
        return;
    }
    downloadPicture(url, path, this, std::move(callback));
}

namespace {
// A popup picture on a dimmed modal layer, with the close button 24 in from its top-right
// corner. Null when the picture file does not load.
LayerColor* picturePopup(Node* parent, const std::string& path, const char* name) {
    Sprite* picture = Sprite::create(path);
    if (!picture->getTexture()) return nullptr;
    LayerColor* layer = Common::createDimLayer();
    layer->setName(name);
    parent->addChild(layer, kPopupZOrder);
    picture->setName(std::string(name) + "_picture");
    picture->setPosition(middleOf(layer));
    layer->addChild(picture);
    const Size& size = picture->getContentSize();
    RefPtr<LayerColor> self = layer;
    Button* close = Common::createCloseButton([layer] { layer->removeFromParent(); });
    close->setPosition(size.width - kCloseInset, size.height - kCloseInset);
    picture->addChild(close, 10);
    Common::popIn(picture);
    return layer;
}
}  // namespace

void MainScene::showPromotion() {
    for (const EventData& promotion : StaticVars::s_promotionPacketList) {
        if (promotion.status != 2 && promotion.status != 3) continue;
        const std::string path = cachedPicturePath(promotion.picture_pop);
        if (path.empty() || !engine::FileUtils::getInstance()->isFileExist(path)) continue;
        LayerColor* layer = picturePopup(this, path, "promotion_popup");
        if (!layer) break;
        Node* picture = layer->getChildByName("promotion_popup_picture");
        Button* download = Button::create(kPurpleButton);
        download->setName("promotion_download");
        download->setScale9Enabled(true);
        download->setCapInsets(kDownloadInsets);
        download->setContentSize(kDownloadSize);
        download->setZoomScale(kPressedShrink);
        download->setTitleFontName(kNumberFont);
        download->setTitleFontSize(kDownloadTitleSize);
        download->setTitleText(kDownloadText);
        download->setTitleColor(Color3B::WHITE);
        download->getTitleLabel()->enableOutline(kButtonOutline, 3);
        download->setPosition(picture->getContentSize().width / 2, kDownloadUp);
        const std::string link = promotion.url;
        download->addClickEventListener([layer, link](engine::Ref* sender) {
            playEffectSound(kClickSound);
            static_cast<Button*>(sender)->setEnabled(false);
            RefPtr<LayerColor> keep = layer;
            NativeHelper::openURL(link);
            layer->removeFromParent();
        });
        picture->addChild(download, 10);
    }
}

void MainScene::showEvent() {
    const std::shared_ptr<EventData> event = StaticVars::s_eventPacket;
    if (!event || event->picture.empty()) return;
    const std::string path = cachedPicturePath(event->picture);
    if (path.empty() || !engine::FileUtils::getInstance()->isFileExist(path)) return;
    LayerColor* layer = picturePopup(this, path, "event_popup");
    if (!layer) return;
    eventLayer_ = layer;
    Node* picture = layer->getChildByName("event_popup_picture");

    // One button per position that has a product and a name too; a button whose picture does
    // not load is left out.
    const std::size_t count = eventButtonCount(*event);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = event->button_name[i];
        Button* button = nullptr;
        const char* title = name == "btn_event_ok.png"     ? "OK"
                            : name == "btn_event_play.png" ? "PLAY"
                            : name == "btn_event_buy.png"  ? "BUY"
                                                           : nullptr;
        if (title) {
            button = Common::createTextButton(kGreenButton, title, kEventButtonTitleSize);
            button->getTitleLabel()->enableOutline(kButtonOutline, 2);
        } else {
            if (!isPlainFileName(name)) continue;
            const std::string image = kEventPictureFolder + name;
            if (!Sprite::create(image)->getTexture()) continue;
            button = Button::create(image);
            button->setZoomScale(kPressedShrink);
        }
        button->setName("event_button_" + itoa(static_cast<int>(i)));
        button->setPosition(event->button_position[i]);
        const std::string product = event->product_id[i];
        button->addClickEventListener([this, product](engine::Ref*) {
            playEffectSound(kClickSound);
            UserPacket* record = currentRecord();
            NativeHelper::purchaseProduct(
                product, record ? record->user_id : 0,
                [this](engine::HttpClient* client, engine::HttpResponse* response, int code) {
                    onEventPurchase(client, response, code);
                },
                this);
        });
        picture->addChild(button, 5);
    }
}

void MainScene::onEventPurchase(engine::HttpClient*, engine::HttpResponse* response, int code) {
    endPurchase(this, PurchaseEnd::judge(response, code), [this](ResponsePacket*) {
        if (eventLayer_) {
            eventLayer_->removeFromParent();
            eventLayer_ = nullptr;
        }
        getEventData();
    });
}

// ---------------------------------------------------------------------------------------------
// The special rooms

void MainScene::menuActionSpecial(engine::Ref*) {
    LayerColor* layer = createDimLayer();
    layer->setName("special_popup");
    addChild(layer, kSpecialZOrder);

    Sprite* frame = Sprite::create(kSpecialFrame);
    frame->setName("special_frame");
    frame->setPosition(layer->getContentSize().width / 2,
                       layer->getContentSize().height / 2 - kSpecialFrameBelowMiddle);
    layer->addChild(frame);
    const Size& size = frame->getContentSize();
    Sprite* title = Sprite::create(kSpecialTitle);
    title->setName("special_title");
    title->setPosition(size.width / 2, size.height - kSpecialTitleBelowTop);
    frame->addChild(title);

    RefPtr<Button> special = specialButton_;
    Button* close = createCloseButton([layer, special] {
        layer->removeFromParent();
        special->setTouchEnabled(true);
    });
    close->setPosition(size.width - kSpecialCloseFromTopRight.x,
                       size.height - kSpecialCloseFromTopRight.y);
    frame->addChild(close, 10);

    for (int room = 0; room < StaticVars::kSpecialRoomCount; ++room) {
        Button* button = Button::create(format(kSpecialRoomImage, room + 1));
        button->setName("special_room_" + itoa(room + 1));
        button->setScale(kSpecialRoomScale);
        button->setCascadeColorEnabled(true);
        button->setPosition(size.width / 2 + (room - 1) * kSpecialRoomSpacing, kSpecialRoomY);
        button->setTitleFontName(kNumberFont);
        button->setTitleFontSize(kSpecialNameSize);
        button->setTitleText(StaticVars::sp_themeName[room]);
        Label* name = button->getTitleLabel();
        name->setTextColor(Color4B::WHITE);
        name->setLineSpacing(kSpecialNameLineSpacing);
        name->enableOutline(Color4B::BLACK, kSpecialNameOutline);
        name->setPositionY(kSpecialNameY);
        const int mode = room == 0 ? kModeSpecial1 : kModeSpecial2;
        button->addTouchEventListener(
            [mode](engine::Ref* sender, engine::Widget::TouchEventType type) {
                auto* pressed = static_cast<Button*>(sender);
                switch (type) {
                    case engine::Widget::TouchEventType::BEGAN:
                        pressed->setColor(kPressedTint);
                        break;
                    case engine::Widget::TouchEventType::MOVED:
                        break;
                    case engine::Widget::TouchEventType::CANCELED:
                        pressed->setColor(Color3B::WHITE);
                        break;
                    case engine::Widget::TouchEventType::ENDED:
                        playEffectSound(kClickSound);
                        pressed->setColor(Color3B::WHITE);
                        pressed->setEnabled(false);
                        StaticVars::s_gameMode = mode;
                        Navigation::goToCardSelect(mode);
                        break;
                }
            });
        frame->addChild(button);
    }
    Button* none = Button::create(kSpecialNoneImage);
    none->setName("special_room_none");
    none->setScale(kSpecialRoomScale);
    none->setCascadeColorEnabled(true);
    none->setColor(Color3B(128, 128, 128));
    none->setEnabled(false);
    none->setPosition(size.width / 2 + kSpecialRoomSpacing, kSpecialRoomY);
    frame->addChild(none);

    frame->setScale(0);
    engine::Action* grow = engine::EaseBackOut::create(engine::ScaleTo::create(kSpecialPopTime, 1));
    grow->setTag(kPopInTag);
    frame->runAction(grow);
}
