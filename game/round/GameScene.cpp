// The round: set-up, the number caller, the bingos, the power gauge and the end of the round.
#include "game/round/GameScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/UserDefault.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/card/CardShuffle.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/StoredKeys.h"
#include "game/net/NativeHelper.h"
#include "game/net/PacketRecords.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/NumberStatusLayer.h"
#include "game/round/PlayerStatusLayer.h"
#include "game/round/PowerItems.h"
#include "game/round/RoundLayout.h"
#include "game/round/RoundRules.h"
#include "game/round/SidePanel.h"
#include "game/round/SummaryLayer.h"

using engine::Vec2;

namespace {

// ---- Resources ----
constexpr const char* kGameSheet = "images/Pack/Game.plist";
// Named apart from the sheet because onExit drops the frames and the texture in two separate
// steps.
constexpr const char* kGameTexture = "images/Pack/Game.pvr.ccz";
constexpr const char* kGameBackground = "images/BackgroundImages/game_bg.jpg";
constexpr const char* kTournamentBackground = "images/BackgroundImages/tournament_bg.jpg";
constexpr const char* kLobbyButtonImage = "images/CommonImages/btn_lobby.png";
constexpr const char* kShopButtonImage = "images/CommonImages/btn_shop.png";
constexpr const char* kArrowDown = "btn_arrow_down.png";
constexpr const char* kArrowUp = "btn_arrow_up.png";
constexpr const char* kReadyText = "images/GameImages/text_ready.png";
constexpr const char* kGoText = "images/GameImages/text_go.png";
constexpr const char* kBannerBackground = "images/CommonImages/black_bg.png";
constexpr const char* kRoundOverText = "images/GameImages/text_roundover.png";

// ---- Sounds ----
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kSwitchCardSound = "sounds/switch_card.mp3";
constexpr const char* kReadyGoSound = "sounds/m_ready_go.mp3";
constexpr const char* kOpponentBingoSound = "sounds/last_bingo_countdown.mp3";
constexpr const char* kRoundOverSound = "sounds/m_round_over.mp3";
constexpr const char* kPowerUseSound = "sounds/poweritem_use.mp3";
constexpr const char* kReportSound = "sounds/card_select.mp3";

// ---- Texts ----
constexpr const char* kLeaveTitle = "Return to Lobby?";
constexpr const char* kLeaveMessage = "You will lose all your current rewards if you leave now.";
constexpr const char* kLeaveOk = "Lobby";
constexpr const char* kLeaveCancel = "Cancel";

// ---- The result report ----
constexpr const char* kFinishPath = "/user_new/finishGame";
constexpr const char* kTournamentFinishPath = "/tournament/finishGame";
constexpr const char* kFinishQueryKey = "?finishInfo=";
constexpr const char* kPlayCountKey = "playcount";

// ---- Layout (the content root's space; W is its width, H its height) ----
// The top bar's buttons, the ball tray and the power button stand where RoundLayout says.
constexpr float kSidePanelButtonFromRight = 50;
constexpr float kPageHeight = 525;
constexpr float kSidePanelColumn = 196;  // the side panel's column, right of the pages
constexpr engine::Size kSidePanelSize{176, 420};
constexpr float kSidePanelY = 310;
constexpr float kPageArrowY = 50;
// The banner's centre starts left of the window; its slide passes the middle by kBannerOvershoot
// before a shorter move brings it back.
constexpr float kBannerStartX = -374;
constexpr float kBannerOvershoot = 45;

// ---- Timing ----
constexpr float kFirstCallDelay = 3.0f;
// Equal to the first call's delay, so the crowd starts stepping at about the time the first number
// is called.
constexpr float kStartOpponentsDelay = 3.0f;
constexpr float kCatchUpSpacing = 0.3f;
constexpr int kCatchUpSecondsPerCall = 5;
constexpr int kCatchUpActionTag = 7001;
constexpr float kRoundMusicVolume = 0.5f;
// Three steps make 102, which passes kGaugeFull, so the third one completes the gauge. A step of
// 33 would stop at 99 and need a fourth.
constexpr int kGaugeStep = 34;
constexpr int kGaugeFull = 100;
// These orders share this layer: the banner lies under the shop, the status panel one above the
// shop, and the result popups over all three.
constexpr int kShopZOrder = 1000;
constexpr int kStatusPanelZOrder = 1001;
constexpr int kBannerZOrder = 900;
constexpr int kResultZOrder = 2000;
// The answer's alert stands above the result popups the report was sent from.
constexpr int kReportAlertZOrder = 3000;

// Falls back to a default-built ConfigData while none is loaded, so callers need no null test. The
// reference points into the current configuration; fetch it again rather than keep it.
const ConfigData& config() {
    static const ConfigData defaults;
    const auto& current = UserData::getInstance()->getConfigData();
    return current ? *current : defaults;
}

// Can be null, so callers test it. The pointer owns nothing and is meant for use within one call.
UserPacket* userRecord() {
    return UserData::getInstance()->getUserPacket().get();
}

int powerCount() {
    return UserData::getInstance()->getPowerCount();
}

engine::Button* makeButton(const std::string& image, engine::TextureResType type,
                           const std::string& name) {
    engine::Button* button = engine::Button::create(image, "", "", type);
    button->setZoomScale(-0.1f);
    button->setName(name);
    return button;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

engine::Scene* GameScene::scene(int roomCode, int cardCount) {
    engine::Scene* scene = engine::Scene::create();
    // If the layer fails, the caller still gets a scene, though an empty one.
    if (GameScene* layer = create(roomCode, cardCount)) scene->addChild(layer);
    return scene;
}

// autorelease comes only after init has succeeded; a failed layer is released at once instead.
GameScene* GameScene::create(int roomCode, int cardCount) {
    auto* layer = new GameScene();
    if (layer->init(roomCode, cardCount)) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

// Loaded before init, which builds buttons by frame name.
GameScene::GameScene() {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kGameSheet);
}

GameScene::~GameScene() = default;

// mode_ and cardCount_ are set before anything is built, because the cost, the number pool, the
// background and the card pages depend on them.
bool GameScene::init(int roomCode, int cardCount) {
    if (!Common::init()) return false;
    setTag(kTag);
    setName("game_scene");

    mode_ = StaticVars::s_gameMode;
    // The remainder by 10000 is the theme index: a room code of 30012 gives 12.
    themeIndex_ = roomCode % 10000;
    // Later code counts on one to four cards, which means two pages at most and an arrow that
    // switches between pages 0 and 1.
    cardCount_ = std::clamp(cardCount, 1, 4);
    roomCode_ = roomCode;
    cardsCost_ = roundCardsCost(mode_, roomCode_, cardCount_);

    UserData* user = UserData::getInstance();
    // Cleared first, then charged with the cards' cost. In the other order the clearing would wipe
    // the cost out.
    user->initRewardData();
    user->setRewardChange(RewardDataType::CardChips, -cardsCost_);
    // Card selection opened the payments when the server accepted the start (nothing is spent
    // in between); the round holds them from here to its result or its exit.
    user->openRoundPayments(cardsCost_);

    const int poolSize = roundPoolSize(mode_);
    numberPool_.clear();
    // The pool holds each number once and callNumber takes out what it calls, so no number comes
    // twice in a round.
    for (int number = 1; number <= poolSize; ++number) numberPool_.push_back(number);
    powerGauge_ = 0;
    selectedItem_ = ItemType::None;
    coolingDown_ = false;

    // The background covers the visible area.
    engine::Sprite* background =
        engine::Sprite::create(mode_ == kModeTournament ? kTournamentBackground : kGameBackground);
    background->setName("background");
    const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
    background->setPosition(visible.origin.x + visible.size.width / 2,
                            visible.origin.y + visible.size.height / 2);
    const engine::Size& picture = background->getContentSize();
    // The larger ratio leaves no gap and lets the other side run over: a 1000 x 500 picture in a
    // 1200 x 800 area is scaled by 1.6, not 1.2. A picture without size is left alone, which
    // avoids dividing by zero.
    if (picture.width > 0 && picture.height > 0)
        background->setScale(
            std::max(visible.size.width / picture.width, visible.size.height / picture.height));
    addChild(background, -1);

    buildTopBar();
    // The count passed here is the stock at this moment. menuActionItem and refreshPowerItem must
    // set it again after the stock changes.
    powerButton_.build(getContentRoot(), powerCount(), [this] { menuActionItem(); });
    buildSidePanel();
    buildCards();
    return true;
}

void GameScene::buildTopBar() {
    engine::Node* root = getContentRoot();
    const engine::Size area = root->getContentSize();
    const float barY = area.height - RoundLayout::kTopBarFromTop;

    // The tray fills what the buttons leave between them, shrinking on narrow screens.
    ballTray_.build(root);

    engine::Button* lobby =
        makeButton(kLobbyButtonImage, engine::TextureResType::LOCAL, "lobby_button");
    lobby->setPosition(RoundLayout::kLobbyButtonX, barY);
    lobby->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        menuActionLobby();
    });
    pressOnBackKey(lobby);  // Escape asks to leave, as the button does
    root->addChild(lobby, 3);

    engine::Button* shop =
        makeButton(kShopButtonImage, engine::TextureResType::LOCAL, "shop_button");
    shop->setPosition(RoundLayout::kShopButtonX, barY);
    shop->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showShop(ShopTab::PowerItems);
    });
    root->addChild(shop, 3);

    sidePanelButton_ = makeButton(SidePanel::kPlayersFaceButton, engine::TextureResType::PLIST,
                                  "side_panel_button");
    sidePanelButton_->setPosition(area.width - kSidePanelButtonFromRight, barY);
    sidePanelButton_->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        changeSidePanel(sender);
    });
    root->addChild(sidePanelButton_.get(), 3);
}

void GameScene::buildSidePanel() {
    engine::Node* root = getContentRoot();
    // Both faces are placed by their centre.
    numberStatusLayer_ = NumberStatusLayer::create(kSidePanelSize);
    numberStatusLayer_->setName("number_board");
    playerStatusLayer_ = PlayerStatusLayer::create(kSidePanelSize);
    playerStatusLayer_->setName("players_panel");
    for (engine::Node* face : {static_cast<engine::Node*>(numberStatusLayer_.get()),
                               static_cast<engine::Node*>(playerStatusLayer_.get())}) {
        // Without this the anchor set on the next line would not count when the face is placed.
        face->setIgnoreAnchorPointForPosition(false);
        face->setAnchorPoint(Vec2(0.5f, 0.5f));
        root->addChild(face, 2);
    }
    SidePanel::place(playerStatusLayer_.get(), numberStatusLayer_.get(), sidePanelButton_.get(),
                     root->getContentSize().width, kSidePanelY);
    // SidePanel::flip takes this flag as the face now shown and returns the new one, so it must
    // start in step with what place has set up.
    boardShown_ = false;
}

void GameScene::buildCards() {
    engine::Node* root = getContentRoot();
    const engine::Size area = root->getContentSize();
    const float pageWidth = area.width - kSidePanelColumn;
    const engine::Size cardSize = CardObject::getCardSize();

    for (int i = 0; i < cardCount_; ++i) {
        const engine::Rect frame(CardObject::getPagePosition(i, pageWidth), cardSize);
        CardObject* card = CardObject::create(frame, this);
        if (!card) continue;
        card->setName("card_" + std::to_string(i));
        cards_.emplace_back(card);
    }
    // Every page holds two cards: an odd count gets the empty card on the right.
    if (cardCount_ % 2 == 1) {
        // cardCount_ is also the index of the first free slot: with three cards that is slot 3,
        // the right half of the second page.
        const engine::Rect frame(CardObject::getPagePosition(cardCount_, pageWidth), cardSize);
        if (CardObject* empty = CardObject::createEmptyCard(frame)) {
            empty->setName("empty_card");
            // The empty card joins cards_ as well, so loops over cards_ meet it. Compare with
            // cardCount_ where only the player's own cards should count.
            cards_.emplace_back(empty);
        }
    }

    pageView_ = engine::PageView::create();
    pageView_->setName("card_pages");
    pageView_->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    pageView_->setBounceEnabled(false);
    pageView_->setContentSize(engine::Size(pageWidth, kPageHeight));
    pageView_->setPosition(Vec2(0, 0));
    engine::Node* page = nullptr;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // An even index opens a page: cards 0 and 1 go on page_0, cards 2 and 3 on page_1. Index 0
        // is even, so page is set before the first card is added.
        if (i % 2 == 0) {
            page = engine::Node::create();
            page->setName("page_" + std::to_string(i / 2));
            page->setContentSize(engine::Size(pageWidth, kPageHeight));
            pageView_->addPage(page);
        }
        page->addChild(cards_[i].get());
    }
    pageView_->setCurrentPageIndex(0);
    // A swipe turns the page without the arrow being pressed, so the arrow's picture has to follow
    // the page view's own event too.
    pageView_->addEventListener(
        [this](engine::Ref*, engine::PageView::EventType) { updatePageArrow(); });
    root->addChild(pageView_.get(), 1);

    pageArrow_ = makeButton(kArrowDown, engine::TextureResType::PLIST, "page_arrow");
    pageArrow_->setPosition(area.width - SidePanel::kInset, kPageArrowY);
    // One or two cards fill a single page, and the arrow then has nowhere to lead.
    pageArrow_->setVisible(pageView_->getPageCount() == 2);
    pageArrow_->addClickEventListener([this](engine::Ref*) { menuActionPageArrow(); });
    root->addChild(pageArrow_.get(), 3);
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving

void GameScene::onEnter() {
    Common::onEnter();
    // A round that replaces another has seen the sheet go with the old round's exit.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    if (!frames->isSpriteFramesWithFileLoaded(kGameSheet))
        frames->addSpriteFramesWithFile(kGameSheet);
    if (engine::UserDefault::getInstance()->getBoolForKey(StoredKeys::kMusicOn, true)) {
        engine::AudioEngine::getInstance()->setBackgroundMusicVolume(kRoundMusicVolume);
        StaticVars::s_bgmVolume = kRoundMusicVolume;
    }
    // The sheet and the music volume are restored on every entry, but what follows must happen
    // once: a second pass would build another crowd, reset the bingos left and schedule the caller
    // again.
    if (autoPlayManager_) return;  // entered once already

    autoPlayManager_ = AutoPlayManager::create(this, config().player_count);
    autoPlayManager_->setName("auto_play_manager");
    addChild(autoPlayManager_.get());

    // Needs the crowd already dealt, since the bingos left are worked out from its total of cards
    // and that total is random.
    bingosLeft_ = bingosLeftAtStart(config().percent, autoPlayManager_->getTotalCards());
    playerCount_ = config().player_count + 1;
    playerStatusLayer_->setBingoLeftCount(bingosLeft_);
    playerStatusLayer_->setPlayerCount(playerCount_);

    showReadyGo();
    // The state is tested when the delay has run out, not now: by then the player may have left,
    // or an offline alert may have stopped the round, and startAuto would set the crowd going
    // again.
    scheduleOnce(
        [this](float) {
            if (!roundOver_ && !offlineAlert_) autoPlayManager_->startAuto();
        },
        kStartOpponentsDelay, "startGame");
    // The repeat count is the pool's size, so the schedule can reach the last number. Catch-up
    // calls draw from the same pool and may empty it sooner; callNumber then takes itself off the
    // schedule.
    schedule(&GameScene::callNumber, roundCallInterval(mode_),
             static_cast<unsigned>(numberPool_.size()), kFirstCallDelay);
    // Paired with onExit, which lets the screen sleep again.
    engine::Application::getInstance()->setKeepScreenOn(true);
}

void GameScene::showReadyGo() {
    engine::Node* root = getContentRoot();
    const engine::Size area = root->getContentSize();
    playEffectSound(kReadyGoSound);
    // A text is on screen for 0.6 s after its delay: the first from 0.3 to 0.9 s, the second from
    // 1.3 to 1.9 s, so both are gone before the first call at 3 s.
    const std::pair<const char*, float> texts[] = {{kReadyText, 0.3f}, {kGoText, 1.3f}};
    for (const auto& [image, delay] : texts) {
        engine::Sprite* text = engine::Sprite::create(image);
        // Compares pointers, not text. That works because image was copied from the same constant
        // in the table above.
        text->setName(image == kReadyText ? "ready_text" : "go_text");
        text->setPosition(area.width / 2, area.height / 2);
        text->setVisible(false);
        text->setOpacity(0);
        text->setScale(0);
        root->addChild(text, 100);
        text->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay), engine::Show::create(),
            engine::Spawn::create(engine::ScaleTo::create(0.6f, 2.0f),
                                  engine::Sequence::create(engine::FadeIn::create(0.3f),
                                                           engine::FadeOut::create(0.3f))),
            engine::Hide::create()));
    }
}

// Lets go of the balls and cards held here, then of the sheet's frames and its texture. The base
// class comes last, the reverse of onEnter, where it comes first.
void GameScene::onExit() {
    engine::Application::getInstance()->setKeepScreenOn(false);
    ballTray_.clear();
    cards_.clear();
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kGameSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kGameTexture);
    Common::onExit();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void GameScene::menuActionLobby() {
    // The answer may come after the round has ended, so goLobby tests roundOver_ itself instead of
    // relying on the state at the press.
    showConfirm(
        kLeaveTitle, kLeaveMessage, kLeaveOk, kLeaveCancel,
        [this](bool leave) {
            if (leave) goLobby();
        },
        true);
}

void GameScene::menuActionPageArrow() {
    playEffectSound(kSwitchCardSound);
    const std::size_t next = pageView_->getCurrentPageIndex() == 0 ? 1 : 0;
    pageView_->scrollToPage(next, 0.3f);
    // Set for the target page at once, without waiting for the scroll. updatePageArrow later sets
    // it from the page really shown, which also covers a scroll that ends elsewhere.
    pageArrow_->loadTextureNormal(next == 1 ? kArrowUp : kArrowDown, engine::TextureResType::PLIST);
}

void GameScene::updatePageArrow() {
    pageArrow_->loadTextureNormal(pageView_->getCurrentPageIndex() == 1 ? kArrowUp : kArrowDown,
                                  engine::TextureResType::PLIST);
}

void GameScene::changeSidePanel(engine::Ref*) {
    boardShown_ =
        SidePanel::flip(playerStatusLayer_.get(), numberStatusLayer_.get(), sidePanelButton_.get(),
                        boardShown_, getContentRoot()->getContentSize().width);
}

// ---------------------------------------------------------------------------------------------
// The caller

bool GameScene::checkConnection() {
    if (NativeHelper::isConnected()) return true;
    // One alert: the round cannot go on, so the caller and the crowd stop under it instead of
    // stacking an alert on every call while the opponents take the remaining bingos.
    if (!offlineAlert_) {
        // The stored alert also serves as a flag: while it is set, the delayed start in onEnter
        // leaves the crowd asleep.
        offlineAlert_ = showConnectionError([this] {
            stopOpponents();
            UserData::getInstance()->initRewardData();
        });
        stopForOfflineAlert();
    }
    return false;
}

// The round is driven from three sides: the scheduled caller, the catch-up calls waiting as tagged
// actions, and the crowd's step. All three have to stop here, or the one left would go on calling
// or daubing under the alert.
void GameScene::stopForOfflineAlert() {
    unschedule(&GameScene::callNumber);
    stopAllActionsByTag(kCatchUpActionTag);
    stopOpponents();
    // The opponents' bingos already waiting in their delay wait for ever too.
    if (autoPlayManager_) autoPlayManager_->pause();
}

// Stops the step alone. Bingos already found stay in their delay and still reach autoPlayCallback,
// unless the manager is paused as well. Before the first onEnter there is no manager, hence the
// test.
void GameScene::stopOpponents() {
    if (autoPlayManager_) autoPlayManager_->unschedule(AutoPlayManager::kUpdateKey);
}

// Reached from the schedule and from catchUp's actions, so the tests for the round's end, the
// connection and an empty pool stand here and not with the callers. A call refused by one of them
// takes no number from the pool.
void GameScene::callNumber(float) {
    if (roundOver_) return;
    if (!checkConnection()) return;
    if (numberPool_.empty()) {
        unschedule(&GameScene::callNumber);
        return;
    }
    // The whole pool is reshuffled before every draw with a fresh generator, as the game always
    // has; the number called is the one that ends up last.
    shuffleFromDevice(numberPool_);

    const int number = numberPool_.back();
    numberPool_.pop_back();
    // Recorded before the tray, the board and the crowd are told, so isNumberCalled already
    // answers yes to anything they set off.
    calledNumbers_.push_back(number);
    ballTray_.addBall(number);

    // The board counts from 0: number 1 marks cell 0.
    numberStatusLayer_->markCalledNumber(number - 1);
    if (autoPlayManager_) autoPlayManager_->setLastCalledNumber(number);
}

bool GameScene::isNumberCalled(int number) const {
    return std::find(calledNumbers_.begin(), calledNumbers_.end(), number) != calledNumbers_.end();
}

void GameScene::catchUp(int secondsAway) {
    // Whole spans of five seconds count: 23 s away gives 4 calls, 4 s gives none, and a negative
    // time is held to 0.
    const int calls = std::max(0, secondsAway / kCatchUpSecondsPerCall);
    startIndicator();
    // The indicator stays for as long as the calls take: with 4 calls it goes after 1.2 s, when
    // the last one comes (0.3 + 3 x 0.3). With no calls its delay is 0.
    auto* stop = engine::Sequence::create(
        engine::DelayTime::create(static_cast<float>(calls) * kCatchUpSpacing),
        engine::CallFunc::create([this] { stopIndicator(); }));
    // Runs without the catch-up tag, so the indicator is still taken down when an offline alert
    // cancels the calls.
    runAction(stop);
    if (secondsAway < kCatchUpSecondsPerCall) return;
    for (int i = 0; i < calls; ++i) {
        engine::Action* call = engine::Sequence::create(
            engine::DelayTime::create(kCatchUpSpacing + static_cast<float>(i) * kCatchUpSpacing),
            engine::CallFunc::create([this] { callNumber(0); }));
        // The tag is how stopForOfflineAlert finds the calls that are still waiting.
        call->setTag(kCatchUpActionTag);
        runAction(call);
    }
}

// ---------------------------------------------------------------------------------------------
// Bingos

void GameScene::addBingo(CardObject* card) {
    const ConfigData& tuning = config();
    const int xp = drawFromRange(tuning.reward_xp);
    const int chips = drawFromRange(tuning.reward_chip);
    const int coins = drawFromRange(tuning.reward_coin);

    --bingosLeft_;
    playerStatusLayer_->setBingoLeftCount(bingosLeft_);
    // addPlayer gives back the place of the row it adds. The card keeps it for showResult, which
    // hands the places to the summary.
    card->setPlace(playerStatusLayer_->addPlayer(PlayerStatusLayer::kPlayerRow));

    int bingoCards = 0;
    for (const auto& each : cards_)
        if (each->didBingo()) ++bingoCards;

    UserData* user = UserData::getInstance();
    user->setRewardChange(RewardDataType::Exp, xp);
    user->setRewardChange(RewardDataType::Chips, chips);
    user->setRewardChange(RewardDataType::BingoCoins, coins);
    // Four bingos in one round double what the bingos paid in coins (not in the tournament,
    // whose score is the coins).
    if (bingoCards == 4 && mode_ != kModeTournament && !coinsDoubled_) {
        // The flag keeps a later pass from doubling again. The counter is added to itself: 30
        // coins so far, with this bingo's already in, become 60.
        coinsDoubled_ = true;
        user->setRewardChange(RewardDataType::BingoCoins,
                              user->getRewardData(RewardDataType::BingoCoins));
    }
    // The round ends when the player's cards all have their bingo or when none are left to win.
    // cardCount_ leaves the empty card out. A bingo that arrives after the end is still booked
    // above but does not start the ending again.
    if (!roundOver_ && (bingoCards == cardCount_ || bingosLeft_ <= 0)) finishGame();
}

void GameScene::autoPlayCallback() {
    // Holds the count before this bingo. Going from 1 to 0 is still shown and heard; a bingo that
    // arrives at 0 or below only lowers the count, without a row or a sound.
    const int before = bingosLeft_--;
    if (before > 0) {
        ++crowdBingos_;
        playerStatusLayer_->setBingoLeftCount(bingosLeft_);
        // A draw of 0 to 2 picks the row for an opponent, where addBingo passes kPlayerRow for the
        // player.
        playerStatusLayer_->addPlayer(static_cast<int>(engine::Random::get().next32() % 3));
        playEffectSound(kOpponentBingoSound);
    }
    // Below zero too: a pool that started empty ends at the first bingo taken from it.
    if (bingosLeft_ <= 0 && !roundOver_) finishGame();
}

void GameScene::finishGame() {
    if (roundOver_) return;
    // Set before the rest: from here callNumber returns at once and goLobby does nothing, so the
    // result can go out only by way of the banner.
    roundOver_ = true;
    // Cleared so that a value above 0, when the report is answered, must have been set after this
    // point. The answer's handler then leads to the lobby instead of card selection.
    StaticVars::newTheme = 0;
    playEffectSound(kRoundOverSound);

    stopOpponents();
    for (const auto& card : cards_) card->setEnable(false);
    unschedule(&GameScene::callNumber);

    const engine::Size window = getWindowSize();
    engine::Sprite* banner = engine::Sprite::create(kBannerBackground);
    banner->setName("roundover_banner");
    engine::Sprite* text = engine::Sprite::create(kRoundOverText);
    text->setName("roundover_text");
    const engine::Size& band = banner->getContentSize();
    text->setPosition(band.width / 2, band.height / 2);
    banner->addChild(text);
    banner->setPosition(kBannerStartX, window.height / 2);
    addChild(banner, kBannerZOrder);
    modalLayer(banner);
    // The result opens 2.4 s after the banner starts (0.3 + 0.1 + 2.0). The banner stays for one
    // more second beneath it and then removes itself.
    banner->runAction(engine::Sequence::create(
        engine::MoveTo::create(0.3f, Vec2(window.width / 2 + kBannerOvershoot, window.height / 2)),
        engine::MoveTo::create(0.1f, Vec2(window.width / 2, window.height / 2)),
        engine::DelayTime::create(2.0f), engine::CallFunc::create([this] { showResult(); }),
        engine::DelayTime::create(1.0f), engine::RemoveSelf::create()));
}

// ---------------------------------------------------------------------------------------------
// The result

void GameScene::showResult() {
    std::vector<int> places;
    int bingoCount = 0;
    for (const auto& card : cards_) {
        if (!card->didBingo()) continue;
        ++bingoCount;
        // A bingo without a place still counts in bingoCount, so the list of places can be shorter
        // than the count.
        if (card->getPlace() > 0) places.push_back(card->getPlace());
    }
    // Whichever way this goes, showChests must follow, because the report is sent from there:
    // directly without a bingo or without a summary layer, otherwise when the summary calls back.
    if (bingoCount == 0) {
        showChests();
        return;
    }
    SummaryLayer* summary =
        SummaryLayer::create([this] { showChests(); }, std::move(places), bingoCount);
    if (!summary) {
        showChests();
        return;
    }
    summary->setName("summary_layer");
    addChild(summary, kResultZOrder);
}

void GameScene::showChests() {
    // The chests settle what the round won before the report reads the counters.
    if (!Navigation::showReward(this, kResultZOrder, roomCode_, [this] { sendResult(); }))
        sendResult();  // no chest popup in this build: nothing to open, the round reports
}

void GameScene::sendResult() {
    // sendReport makes the same test, but here it also saves building the payload and keeps the
    // sound from playing a second time.
    if (resultSent_) return;
    const UserPacket* user = userRecord();
    // Without a user record the report still goes out, with user id 0.
    sendReport(finishPayload(user ? user->user_id : 0, *UserData::getInstance()));
    playEffectSound(kReportSound);
}

void GameScene::goLobby() {
    // A round ends once: left under a pending bingo or after its end, it is not reported again.
    if (roundOver_) return;
    // Makes the same stops as finishGame but skips the banner, the summary and the chests: the
    // leaving report goes out at once.
    roundOver_ = true;
    unschedule(&GameScene::callNumber);
    stopOpponents();
    for (const auto& card : cards_) card->setEnable(false);
    const UserPacket* user = userRecord();
    // Built while the counters still hold the round's changes; they are cleared only when the
    // answer, or its failure, has been dealt with.
    sendReport(leavePayload(user ? user->user_id : 0, *UserData::getInstance()));
}

void GameScene::sendReport(const std::string& payload) {
    if (resultSent_) return;  // one report per round
    // Set before the request is sent, so neither a second press while it is on its way nor a
    // failed answer leads to another report.
    resultSent_ = true;
    // Finishing and leaving share one path and differ in their payload; the tournament has a path
    // of its own.
    sendRequest(mode_ == kModeTournament ? kTournamentFinishPath : kFinishPath, kFinishQueryKey,
                payload, [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_FinishGame(client, response);
                });
    showReportIndicator();
}

void GameScene::showReportIndicator() {
    startIndicator();
    // The indicator stands in the content root, which the result popups (z 2000 on this layer)
    // cover: it is lifted above them so that the player sees the report on its way.
    liftIndicator();
}

void GameScene::onHttpRequestCompleted_FinishGame(engine::HttpClient*,
                                                  engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.packet();
    // Taken down before the answer is judged, so it is gone on the failure path as well.
    stopIndicator();
    // An accepted answer without a user record counts as a failure too: the payments may be closed
    // only against a record that can replace the local one.
    if (!answer.accepted() || !packet || !packet->user_packet) {
        // Never retried: the round's rewards are lost on the device and the game starts again.
        engine::LayerColor* alert =
            showConnectionError([] { UserData::getInstance()->initRewardData(); });
        if (alert) reorderChild(alert, kReportAlertZOrder);
        return;
    }

    UserData* user = UserData::getInstance();
    user->closeRoundPayments();  // the answer's record has booked them
    user->refreshWithResponsePacket(packet);
    // The counters hold this round's changes, and the record just taken in replaces them, so they
    // start again from zero.
    user->initRewardData();
    engine::UserDefault* store = engine::UserDefault::getInstance();
    const int plays = store->getIntegerForKey(kPlayCountKey, 0);
    // At INT_MAX the count stays as it is, since adding one would be signed overflow, which C++
    // leaves undefined.
    if (plays < INT_MAX) store->setIntegerForKey(kPlayCountKey, plays + 1);

    switch (mode_) {
        case kModeTournament: {
            std::shared_ptr<RoundData> round = packet->round_packet;
            // An answer without the round's record still shows the popup (with no rounds).
            if (!round) round = std::make_shared<RoundData>();
            if (!Navigation::showTournamentResult(this, kResultZOrder, std::move(round))) {
                // Without the popup, where its CONTINUE leads: the lobby, back to the tournament.
                StaticVars::s_gameMode = kModeTournament;
                Navigation::goToLobby();
            }
            break;
        }
        case kModeSpecial1:
        case kModeSpecial2:
            // The special modes pass the mode itself here, where the default case passes the room
            // code.
            Navigation::goToCardSelect(mode_);
            break;
        default:
            if (StaticVars::newTheme > 0)
                Navigation::goToLobby();
            else
                Navigation::goToCardSelect(roomCode_);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The power gauge and its items

void GameScene::fillPowerGauge() {
    // Hits that come during the cool-down or with a full gauge are not saved up for later.
    if (coolingDown_ || powerGauge_ >= kGaugeFull) return;
    powerGauge_ += kGaugeStep;
    setPowerButtonAnimation(false);
    // Switched off at every step and on again below only when the gauge is full. This also takes
    // back the touch that the end of a cool-down gave the button.
    powerButton_.getButton()->setTouchEnabled(false);
    if (powerGauge_ > kGaugeFull) {
        powerGauge_ = kGaugeFull;
        // With no items owned the button still becomes ready but has no kind selected, and a press
        // then leads menuActionItem to the shop.
        if (powerCount() <= 0)
            selectedItem_ = ItemType::None;
        else
            drawOwnedKind();
        powerButton_.showIcon(selectedItem_);
        setPowerButtonAnimation(true);
        powerButton_.getButton()->setTouchEnabled(true);
    }
    powerButton_.moveGaugeTo(static_cast<float>(powerGauge_), 0.3f);
}

// Draws among the kinds the player has in stock, by the weights in item_p; the opponents draw by
// item_a instead. Without a user record the result is None.
void GameScene::drawOwnedKind() {
    const UserPacket* user = userRecord();
    selectedItem_ =
        user ? drawOwnedPowerItem(config().item_p, powerItemStocks(*user)) : ItemType::None;
}

void GameScene::setPowerButtonAnimation(bool ready) {
    powerButton_.setAnimation(ready, selectedItem_);
}

void GameScene::menuActionItem() {
    // With no kind selected a press uses nothing: it opens the shop if the player owns no items
    // and is ignored otherwise.
    if (selectedItem_ == ItemType::None) {
        if (powerCount() < 1) showShop(ShopTab::PowerItems);
        return;
    }
    const ItemType item = selectedItem_;
    if (const PowerItemKind* kind = findPowerItemKind(item)) {
        UserPacket* user = userRecord();
        // kind->stock points to the record's member for this kind, so the same lines spend any
        // kind. The test keeps the stock from falling below zero, and the used counter moves only
        // together with the stock.
        if (user && user->*kind->stock >= 1) {
            UserData::getInstance()->spendInRound(kind->stock, 1);
            UserData::getInstance()->setRewardChange(kind->usedCounter, -1);
        }
    }
    for (const auto& card : cards_)
        if (!card->isFinished() && !card->didBingo()) card->setItem(item);
    playEffectSound(kPowerUseSound);

    startCoolDown();
    powerButton_.getButton()->setTouchEnabled(false);
    // Read again after the spending above, so the button shows what is left.
    powerButton_.setCount(powerCount());
    coolingDown_ = true;
    powerButton_.hideIcon();
    // Cleared before the next call, because setPowerButtonAnimation passes selectedItem_ on to the
    // button.
    selectedItem_ = ItemType::None;
    setPowerButtonAnimation(false);
}

void GameScene::startCoolDown() {
    // The stored gauge drops at once, while the button shows the cool-down over its own time.
    // coolingDown_ keeps hits from filling the gauge again until the callback runs.
    powerGauge_ = 0;
    powerButton_.startCoolDown(static_cast<float>(std::max(0, config().item_cool)), [this] {
        // The round may end during the cool-down. The button must then stay off, but the flag is
        // cleared in either case.
        if (!roundOver_) powerButton_.getButton()->setTouchEnabled(true);
        coolingDown_ = false;
    });
}

void GameScene::refreshPowerItem() {
    powerButton_.setCount(powerCount());
    // Past this test one case is left: a full gauge with no kind selected, and items now in stock,
    // as after a purchase in the shop. A kind already drawn is kept, so visiting the shop cannot
    // change it.
    if (roundOver_ || selectedItem_ != ItemType::None ||
        powerButton_.getGauge()->getPercentage() < kGaugeFull || powerCount() <= 0)
        return;
    // The ready animation was started without a kind. It is switched off and on again so that it
    // takes the one just drawn.
    setPowerButtonAnimation(false);
    drawOwnedKind();
    powerButton_.showIcon(selectedItem_);
    setPowerButtonAnimation(true);
}

void GameScene::showShop(ShopTab tab) {
    engine::Node* shop = Navigation::showShop(this, kShopZOrder, tab, [this] {
        // Fetched again when the callback runs instead of captured, because the panel belongs to
        // UserData and may be another one, or none, by then.
        if (Common* panel = UserData::getInstance()->getStatusPan()) {
            panel->stopAllActions();
            panel->runAction(engine::MoveTo::create(0.3f, Vec2(-70, 200)));
        }
        refreshPowerItem();
    });
    // If no shop opened, the status panel keeps its parent and its place.
    if (!shop) return;
    UserData* user = UserData::getInstance();
    Common* panel = user->getStatusPan();
    if (!panel) return;
    panel->stopAllActions();
    if (panel->getParent() != this) {
        // Held across the move, since leaving the old parent could drop the last reference and
        // destroy the panel. The new parent holds it before the release. Removing without cleanup
        // keeps the panel usable under this layer.
        panel->retain();
        panel->removeFromParentAndCleanup(false);
        addChild(panel, kStatusPanelZOrder);
        panel->release();
    } else {
        reorderChild(panel, kStatusPanelZOrder);
    }
    user->setStatusLevelVisible(false);
    user->setStatusTouchEnabled(false);
    user->refreshNumber();
    // Set outright after the actions were stopped, so the slide-in starts from the same height
    // even when an earlier slide-out was cut short.
    panel->setPosition(-70, 100);
    panel->runAction(engine::Sequence::create(engine::MoveTo::create(0.3f, Vec2(-70, 90)),
                                              engine::MoveTo::create(0.1f, Vec2(-70, 0))));
}
