// TutorialScene: the tutorial round's script, its pointers and its reward.
#include "game/round/TutorialScene.h"

#include <algorithm>

#include "engine/action/Actions.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/UserDefault.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/card/CardObject.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/StoredKeys.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/RoundLayout.h"
#include "game/round/TutorialCard.h"

using engine::Label;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

// ---- Resources ----
constexpr const char* kGameSheet = "images/Pack/Game.plist";
// The texture is named apart from the sheet because onExit() drops the two separately: the frames
// by the plist's name, then the texture by this key.
constexpr const char* kGameTexture = "images/Pack/Game.pvr.ccz";
constexpr const char* kBackground = "images/BackgroundImages/game_bg.jpg";
constexpr const char* kLobbyPicture = "images/CommonImages/btn_lobby.png";
constexpr const char* kShopPicture = "images/CommonImages/btn_shop.png";
constexpr const char* kMessagePanel = "images/CommonImages/pop_bg_s3.png";
constexpr const char* kShadowImage = "images/TutorialImages/tutorial_shadow.png";
constexpr const char* kArrowImage = "images/TutorialImages/tutorial_arrow.png";
constexpr const char* kPatternsPanel = "images/CommonImages/pop_bg_s2.png";
constexpr const char* kPatternsPicture = "images/TutorialImages/tutorial_win_pattern.png";
constexpr const char* kCompletedPanel = "images/CommonImages/pop_bg_s1.png";
constexpr const char* kTitleFont = ResourceNames::kTitleFont;
constexpr const char* kBodyFont = ResourceNames::kMediumFont;

// ---- Sounds ----
constexpr const char* kPreloadedSounds[] = {
    "sounds/item_drop.mp3",     "sounds/item_get.mp3",  "sounds/m_ready_go.mp3",
    "sounds/m_bingo_1.mp3",     "sounds/m_bingo_2.mp3", "sounds/switch_card.mp3",
    "sounds/poweritem_use.mp3", "sounds/poweritem.mp3", "sounds/daub.mp3",
    "sounds/card_change.mp3",   "sounds/m_3.mp3",       "sounds/m_16.mp3",
    "sounds/m_56.mp3",          "sounds/m_64.mp3",
};
constexpr const char* kPowerUseSound = "sounds/poweritem_use.mp3";

// ---- Texts ----
constexpr const char* kPatternsTitle = "13 Ways To Win!";
constexpr const char* kPatternsText = "Winning Patterns";
constexpr const char* kDaubText = "Daub on the numbers\nas they are called.";
constexpr const char* kItemText =
    "You get bonus items as you daub\non cells with items on them.\nFor now you get extra coins.";
constexpr const char* kGaugeText =
    "Every numbers you daub helps you\nfill your Power Item boost meter.\nDaub this to fill the "
    "meter!";
constexpr const char* kPowerText =
    "Power Items is ready to use\nevery 3 daubed numbers.\nUse Power Items to increase\nyour "
    "chances of Bingo!";
constexpr const char* kChangeText =
    "You seems to have no good card\nthis round. You can change your\ncard with Bingo Chips for "
    "better\nchances of getting Bingo instantly!";
constexpr const char* kBingoText = "You have a Bingo!\nTap Bingo to win this round!";
constexpr const char* kCompletedTitle = "Tutorial Completed";
constexpr const char* kCompletedText =
    "Congratulations you completed the tutorial!\nAs a reward you get 100 coins!\nLet's start "
    "new round with\n'Way to Eternity' chapter!";

// ---- Layout (the content root's space, W wide and H high) ----
constexpr engine::Rect kCardFrame{10, 2, 372, 508};
// The stacking carries the tutorial's look: the shadow lies over the card, the arrow over the
// shadow and the message over the arrow, while a popup covers them all. A new node in the content
// root has to fit between these values.
constexpr int kCardZOrder = 1;
constexpr int kShadowZOrder = 20;
constexpr int kArrowZOrder = 21;
constexpr int kMessageZOrder = 22;
constexpr int kPopupZOrder = 30;
constexpr float kMessageBelowMiddle = 30;  // the message's centre, below the screen's middle
constexpr float kMessageSize = 25;
constexpr float kArrowGap = 4;  // between the arrow's tip and what it points at
constexpr float kArrowBounce = 10;
constexpr float kArrowBounceTime = 0.3f;
constexpr float kTitleSize = 35;
constexpr engine::Color4B kTitleColor{150, 62, 0, 255};  // dark on the light popups
constexpr engine::Color4B kTitleShadow{0, 0, 0, 160};
constexpr engine::Size kTitleShadowOffset{0, -2};
// The popups' texts are dark on their light panels.
constexpr engine::Color4B kPanelTextColor{70, 40, 15, 255};
// In the patterns popup (720 x 500).
constexpr Vec2 kPatternsTitlePos{360, 452};
constexpr Vec2 kPatternsPicturePos{360, 268};
constexpr Vec2 kPatternsTextPos{360, 125};  // clear of CONTINUE
constexpr Vec2 kPatternsContinuePos{360, 50};
constexpr float kPopupGrowTime = 0.3f;
// In the completion popup (740 x 340).
constexpr Vec2 kCompletedTitlePos{370, 292};
constexpr Vec2 kCompletedTextPos{370, 176};
constexpr Vec2 kCompletedContinuePos{370, 52};

// ---- Timing ----
constexpr float kFirstStepDelay = 0.5f;
// The pause between the bingo step and the completion popup. getAwaitedNode() gives null while it
// runs.
constexpr float kCompletedDelay = 2.0f;
// Slightly more than a third of 100, so that three daubs pass the mark: 33.4, 66.8, 100.2. With
// 33.3 the third daub would stop at 99.9.
constexpr float kGaugeStep = 33.4f;
constexpr float kGaugeStepTime = 0.2f;

// The cells the script points at: the called numbers of the start layout.
constexpr int kCellOf3 = 2;    // column 0, row 2
constexpr int kCellOf16 = 8;   // column 1, row 3
constexpr int kCellOf56 = 15;  // column 3, row 0

Label* titleLabel(const char* text) {
    Label* title = Label::createWithTTF(text, kTitleFont, kTitleSize);
    title->setName("popup_title");
    title->setTextColor(kTitleColor);
    title->enableOutline(Common::kTitleOutline, Common::kTitleOutlineWidth);
    title->enableShadow(kTitleShadow, kTitleShadowOffset);
    return title;
}

// White is the default for the message panel; openPanel() recolours the text for its light panels.
// The name is what the label can later be looked up by.
Label* bodyLabel(const char* text, const char* name) {
    Label* label = Label::createWithTTF(text, kBodyFont, kMessageSize);
    label->setName(name);
    label->setTextColor(engine::Color4B::WHITE);
    label->setAlignment(engine::TextHAlignment::CENTER);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

engine::Scene* TutorialScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    // When no layer could be made the scene is still returned, just without a child.
    if (TutorialScene* layer = create()) scene->addChild(layer);
    return scene;
}

TutorialScene* TutorialScene::create() {
    return engine::makeAutoreleased<TutorialScene>();
}

void TutorialScene::installNavigation() {
    // Only a factory is stored here. The scene is built when the navigation calls it, so this can
    // run at start-up, before any sheet or sound is needed.
    Navigation::screens().tutorial = [] { return TutorialScene::scene(); };
}

TutorialScene::TutorialScene() {
    // The sheet is loaded before init() builds the first child. onEnter() checks it once more,
    // because another scene's onExit() can drop it between this scene's creation and its entry.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kGameSheet);
}

TutorialScene::~TutorialScene() = default;

// The order matters: the base class is set up first, then the top bar, the card and the message,
// and the script's timer is set last. Both early returns come before the timer, so a failed init
// never starts a script without a card.
bool TutorialScene::init() {
    if (!Common::init()) return false;
    setName("tutorial_scene");
    for (const char* sound : kPreloadedSounds)
        engine::AudioEngine::getInstance()->preloadEffect(sound);

    Sprite* background = Sprite::create(kBackground);
    background->setName("background");
    const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
    background->setPosition(visible.origin.x + visible.size.width / 2,
                            visible.origin.y + visible.size.height / 2);
    // The larger of the two ratios lets the picture cover the whole visible area and overflow on
    // one axis. A 1000 x 500 picture on a 1200 x 750 area has the ratios 1.2 and 1.5; at 1.5 it
    // becomes 1500 x 750. A picture without a size keeps its scale, as the ratios would divide by
    // zero.
    const engine::Size& picture = background->getContentSize();
    if (picture.width > 0 && picture.height > 0)
        background->setScale(
            std::max(visible.size.width / picture.width, visible.size.height / picture.height));
    addChild(background, -1);

    buildTopBar();

    // The card gets the scene itself, since it reads the current number from the script and
    // reports accepted daubs through raisePowerGauge().
    card_ = TutorialCard::create(kCardFrame, this);
    if (!card_) return false;
    getContentRoot()->addChild(card_.get(), kCardZOrder);

    buildMessage();
    // The script starts from a timer and not from init(), so step 0 opens its popup only after the
    // layer has been built.
    scheduleOnce([this](float) { nextStep(); }, kFirstStepDelay, "tutorialStart");
    return true;
}

void TutorialScene::buildTopBar() {
    Node* root = getContentRoot();
    // Measured down from the top edge, so the bar keeps its distance from the top whatever the
    // height of the content root.
    const float barY = root->getContentSize().height - RoundLayout::kTopBarFromTop;
    ballTray_.build(root);
    // The lobby and shop buttons are only pictures here: the tutorial cannot be left.
    const std::pair<const char*, float> pictures[] = {{kLobbyPicture, RoundLayout::kLobbyButtonX},
                                                      {kShopPicture, RoundLayout::kShopButtonX}};
    for (const auto& [image, x] : pictures) {
        Sprite* sprite = Sprite::create(image);
        // This compares pointers, not texts. It works because the array holds the constant itself;
        // a copy of the same path would get the other name.
        sprite->setName(image == kLobbyPicture ? "lobby_picture" : "shop_picture");
        sprite->setPosition(x, barY);
        root->addChild(sprite, 3);
    }
    // The callback is wired from the start, but menuActionItem() ignores a press until step 4 has
    // offered the item.
    powerButton_.build(root, 1, [this] { menuActionItem(); });
}

// The message, shadow and arrow are made once, hidden, and then reused: each step changes their
// text or position instead of creating new nodes. The members hold references to them besides the
// parent's.
void TutorialScene::buildMessage() {
    Node* root = getContentRoot();
    const engine::Size area = root->getContentSize();
    message_ = Sprite::create(kMessagePanel);
    message_->setName("tutorial_message");
    // The message is centred in the space right of the card. The card ends at 10 + 372 = 382, so
    // in a root 1136 wide the centre is at (382 + 1136) / 2 = 759.
    const float cardRight = kCardFrame.origin.x + kCardFrame.size.width;
    message_->setPosition((cardRight + area.width) / 2, area.height / 2 - kMessageBelowMiddle);
    message_->setVisible(false);
    root->addChild(message_.get(), kMessageZOrder);
    messageText_ = bodyLabel("", "tutorial_message_text");
    const engine::Size& panel = message_->getContentSize();
    messageText_->setPosition(panel.width / 2, panel.height / 2);
    message_->addChild(messageText_.get());

    shadow_ = Sprite::create(kShadowImage);
    shadow_->setName("tutorial_shadow");
    shadow_->setVisible(false);
    root->addChild(shadow_.get(), kShadowZOrder);

    arrow_ = Sprite::create(kArrowImage);
    arrow_->setName("tutorial_arrow");
    // The anchor is the arrow's tip, so setting the position places the tip, and scaling or
    // mirroring leaves the tip where it is while the shaft changes.
    arrow_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    arrow_->setVisible(false);
    root->addChild(arrow_.get(), kArrowZOrder);
}

void TutorialScene::onEnter() {
    Common::onEnter();
    // A scene that replaces a round (or another tutorial) has seen the sheet go with its exit.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    if (!frames->isSpriteFramesWithFileLoaded(kGameSheet))
        frames->addSpriteFramesWithFile(kGameSheet);
}

void TutorialScene::onExit() {
    // The tray is cleared while the sheet is still loaded; then the frames go, then their texture,
    // and the base class leaves last.
    ballTray_.clear();
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kGameSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kGameTexture);
    Common::onExit();
}

// ---------------------------------------------------------------------------------------------
// The script

void TutorialScene::nextStep() {
    // The local reference keeps the scene alive until the end of the method, even if a call inside
    // drops another one: step_ is still written after the switch.
    engine::RefPtr<TutorialScene> keep = this;
    // A step sets up what the player sees and returns; the script then waits. Timers start steps 0
    // and 8, and CONTINUE in the patterns popup starts step 1.
    switch (step_) {
        case 0:
            showPatterns();
            break;
        case 1:
            // The number is called before pointAtCell() makes the cell touchable, so a tap on the
            // cell already finds 3 as the current number. Steps 2 and 3 keep the same order for 16
            // and 56.
            callNumber();
            showMessage(kDaubText);
            pointAtCell(kCellOf3);
            break;
        case 2:
            callNumber();
            showMessage(kItemText);
            pointAtCell(kCellOf16);
            break;
        case 3:
            callNumber();
            showMessage(kGaugeText);
            pointAtCell(kCellOf56);
            break;
        case 4: {
            // Nothing is called and no cell is made touchable: the cell of 64 waits for the call
            // of the next step, where only the card change goes on (a daub of 64 there would
            // lead to a bingo step without a pattern, and the tutorial could not be finished).
            shadow_->setVisible(false);
            // This has to be set before the animation call below, which passes selectedItem_ on,
            // and before the button is touchable, since menuActionItem() drops a press while
            // nothing is offered.
            selectedItem_ = ItemType::SingleCell;
            powerButton_.showIcon(selectedItem_);
            setPowerButtonAnimation(true);
            // The tutorial's own arrow points at the button from where the hint would swing.
            powerButton_.hideArrowHint();
            getPowerButton()->setTouchEnabled(true);
            showMessage(kPowerText);
            engine::Button* power = getPowerButton();
            // The tip goes to the middle of the button's left edge, and the mirrored arrow stands
            // to the left of it. The button's position is used as it is, in the content root's
            // space, unlike those of the card's buttons below.
            pointAt(power->getPosition() - Vec2(power->getContentSize().width / 2, 0), true);
            break;
        }
        case 5: {
            callNumber();
            showMessage(kChangeText);
            engine::Button* change = card_->getChangeButton();
            // The button's position is in the card's space, so it goes through world space into
            // the content root's, where the arrow lives. Half the width is added first, to reach
            // the right edge.
            pointAt(getContentRoot()->convertToNodeSpace(card_->convertToWorldSpace(
                        change->getPosition() + Vec2(change->getContentSize().width / 2, 0))),
                    false);
            card_->setChangeButtonEnabled(true);
            break;
        }
        case 6: {
            showMessage(kBingoText);
            engine::Button* bingo = card_->getBingoButton();
            pointAt(getContentRoot()->convertToNodeSpace(card_->convertToWorldSpace(
                        bingo->getPosition() + Vec2(bingo->getContentSize().width / 2, 0))),
                    false);
            card_->setBingoButtonEnabled(true);
            break;
        }
        case 7:
            message_->setVisible(false);
            hideArrow();
            // No tap leads on from here: this step sets the timer for the next one itself.
            scheduleOnce([this](float) { nextStep(); }, kCompletedDelay, "tutorialCompleted");
            break;
        case 8:
            showCompleted();
            break;
        // Returning skips the increment, so after the last step step_ stays at 9 and further calls
        // change nothing.
        default:
            return;
    }
    // Counted only after the step has run, so between steps step_ names the next one and step_ - 1
    // the one on screen.
    ++step_;
}

engine::Node* TutorialScene::getAwaitedNode() const {
    // A popup that is closed, or whose button is disabled, counts as nothing to wait for.
    auto continueOf = [this](const char* popup) -> Node* {
        Node* panel = getContentRoot()->getChildByName(popup);
        auto* next = panel ? panel->getChildByName<engine::Button>("continue_button") : nullptr;
        return next && next->isEnabled() ? next : nullptr;
    };
    // The step on screen is the one before step_. Before the first step this is -1 and, like the
    // pause of step 7, falls to the default.
    switch (step_ - 1) {
        case 0:
            return continueOf("tutorial_patterns");
        case 1:
            return card_->getCell(kCellOf3);
        case 2:
            return card_->getCell(kCellOf16);
        case 3:
            return card_->getCell(kCellOf56);
        case 4:
            return getPowerButton();
        case 5:
            return card_->getChangeButton();
        case 6:
            return card_->getBingoButton();
        case 8:
            return continueOf("tutorial_completed");
        default:
            return nullptr;
    }
}

void TutorialScene::callNumber() {
    // The four numbers are used up by steps 1, 2, 3 and 5. A further call would leave the tray and
    // the current number as they were.
    if (numbersToCall_.empty()) return;
    const int number = numbersToCall_.back();
    numbersToCall_.pop_back();
    currentNumber_ = number;
    ballTray_.addBall(number);
}

void TutorialScene::showMessage(const char* text) {
    messageText_->setString(text);
    message_->setVisible(true);
}

engine::Vec2 TutorialScene::cellCentre(int index) const {
    CellObject* cell = card_->getCell(index);
    // An index without a cell gives the origin, which is a valid position too, so callers have to
    // check the cell themselves, as pointAtCell() does.
    if (!cell) return {};
    const engine::Size& size = cell->getContentSize();
    return getContentRoot()->convertToNodeSpace(
        cell->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
}

void TutorialScene::pointAtCell(int index) {
    CellObject* cell = card_->getCell(index);
    if (!cell) return;
    const Vec2 centre = cellCentre(index);
    shadow_->setPosition(centre);
    shadow_->setVisible(true);
    pointAt(centre + Vec2(cell->getContentSize().width / 2, 0), false);
    // Touch comes last, when the shadow and the arrow are in place. Without a cell the method has
    // already returned, and the previous pointers stay as they were.
    card_->setCellTouchable(index, true);
}

void TutorialScene::pointAt(const Vec2& tip, bool mirrored) {
    // The picture points left with its tip at its anchor; mirrored, it points right.
    const float side = mirrored ? -1.0f : 1.0f;
    // The old bounce repeats for ever, so it must stop before the arrow is placed anew; otherwise
    // two bounces would move and scale it at once. Resetting position and scale also clears a
    // bounce cut off halfway.
    arrow_->stopAllActions();
    arrow_->setPosition(tip + Vec2(side * kArrowGap, 0));
    arrow_->setScale(side, 1.0f);
    arrow_->setVisible(true);
    // One bounce takes 0.6 s. For a tip at x = 500 the arrow rests at 504, runs to 494 and
    // returns; mirrored, it goes from 496 to 506 and back. The two moves cancel out, so it does
    // not drift. Each x scale carries the side's sign, or the arrow would flip over while
    // bouncing.
    arrow_->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::Spawn::create(
            engine::ScaleTo::create(kArrowBounceTime, side * 0.7f, 1.3f),
            engine::MoveBy::create(kArrowBounceTime, Vec2(-side * kArrowBounce, 0))),
        engine::Spawn::create(
            engine::ScaleTo::create(kArrowBounceTime, side, 1.0f),
            engine::MoveBy::create(kArrowBounceTime, Vec2(side * kArrowBounce, 0))))));
}

void TutorialScene::hideArrow() {
    arrow_->stopAllActions();
    arrow_->setVisible(false);
}

// A modal panel in the middle of the screen with its title and its text.
Sprite* TutorialScene::openPanel(const char* picture, const char* name, int tag, const char* title,
                                 engine::Vec2 titlePos, const char* text, engine::Vec2 textPos) {
    Node* root = getContentRoot();
    const engine::Size area = root->getContentSize();
    Sprite* popup = Sprite::create(picture);
    popup->setName(name);
    popup->setTag(tag);
    popup->setPosition(area.width / 2, area.height / 2);
    // The content root owns the popup from here on; the returned pointer is only for adding more
    // children and must not be used after the popup is removed.
    root->addChild(popup, kPopupZOrder);
    modalLayer(popup);

    Label* heading = titleLabel(title);
    heading->setPosition(titlePos);
    popup->addChild(heading);
    Label* body = bodyLabel(text, "popup_text");
    body->setTextColor(kPanelTextColor);
    body->setPosition(textPos);
    popup->addChild(body);
    return popup;
}

void TutorialScene::showPatterns() {
    Sprite* popup = openPanel(kPatternsPanel, "tutorial_patterns", kPatternsTag, kPatternsTitle,
                              kPatternsTitlePos, kPatternsText, kPatternsTextPos);
    Sprite* patterns = Sprite::create(kPatternsPicture);
    patterns->setName("tutorial_patterns_picture");
    patterns->setPosition(kPatternsPicturePos);
    popup->addChild(patterns);
    // The popup is taken away before step 1 runs, so the first daub message does not appear
    // beneath it. The reference taken in the callback keeps the scene alive across both calls.
    engine::Button* next = Common::createContinueButton([this, popup] {
        engine::RefPtr<TutorialScene> keep = this;
        popup->removeFromParent();
        nextStep();
    });
    next->setPosition(kPatternsContinuePos);
    popup->addChild(next);

    // The popup grows from no height.
    popup->setScale(1.0f, 0.0f);
    popup->runAction(engine::ScaleTo::create(kPopupGrowTime, 1.0f, 1.0f));
}

void TutorialScene::showCompleted() {
    Sprite* popup = openPanel(kCompletedPanel, "tutorial_completed", kCompletedTag, kCompletedTitle,
                              kCompletedTitlePos, kCompletedText, kCompletedTextPos);
    // Unlike the patterns popup this one is not removed by its button: it stays up while the
    // request is under way, and the answer's handler leaves for the lobby.
    engine::Button* next = Common::createContinueButton([this] { sendFinish(); });
    next->setPosition(kCompletedContinuePos);
    popup->addChild(next);
}

// ---------------------------------------------------------------------------------------------
// The power item

void TutorialScene::setPowerButtonAnimation(bool ready) {
    powerButton_.setAnimation(ready, selectedItem_);
}

void TutorialScene::raisePowerGauge() {
    // The target is added up here and not read from the bar, so a daub that comes while the bar is
    // still moving adds a full step.
    gauge_ += kGaugeStep;
    powerButton_.moveGaugeTo(gauge_, kGaugeStepTime);
}

void TutorialScene::menuActionItem() {
    // The item is spent by the first press, which sets selectedItem_ to None below, so a second
    // press has no effect, even once the cool-down has made the button touchable again.
    if (selectedItem_ != ItemType::SingleCell) return;
    engine::RefPtr<TutorialScene> keep = this;
    card_->setItem();
    playEffectSound(kPowerUseSound);
    gauge_ = 0;
    // The button is blocked right after the cool-down starts and is released by its callback after
    // 18 seconds.
    powerButton_.startCoolDown(kCoolDownSeconds,
                               [this] { getPowerButton()->setTouchEnabled(true); });
    getPowerButton()->setTouchEnabled(false);
    powerButton_.setCount(0);
    powerButton_.hideIcon();
    // Cleared before the animation call, which hands selectedItem_ to the button and would
    // otherwise still pass Single Cell.
    selectedItem_ = ItemType::None;
    setPowerButtonAnimation(false);
}

// ---------------------------------------------------------------------------------------------
// The reward

void TutorialScene::sendFinish() {
    // Without a user packet the report goes out with user id 0 instead of being dropped, so the
    // handler still runs and leads to the lobby.
    const auto& user = UserData::getInstance()->getUserPacket();
    // The round's result payload with the tutorial's coins and nothing else.
    const std::string payload = RequestEnvelope::makePayload(
        {user ? user->user_id : 0, 0, kTutorialCoins, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    sendRequest(kFinishPath, kFinishQueryKey, payload,
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_FinishGame(client, response);
                });
    // Ended by stopIndicator() in the handler, which is reached whether or not the answer was
    // accepted.
    startIndicator();
}

void TutorialScene::onHttpRequestCompleted_FinishGame(engine::HttpClient*,
                                                      engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.accepted() ? answer.packet() : nullptr;
    // A rejected answer has become a null packet above, and one without a positive user id is
    // treated the same way: neither the account nor the stored flag is touched.
    if (packet && packet->user_packet && packet->user_packet->user_id > 0) {
        UserData* user = UserData::getInstance();
        user->refreshWithResponsePacket(packet);
        user->initRewardData();
        StaticVars::tutorialState = 3;
        engine::UserDefault::getInstance()->setBoolForKey(StoredKeys::kDidTutorial, true);
        // Written out at once, so the finished tutorial is remembered even if the app is closed
        // right after.
        engine::UserDefault::getInstance()->flush();
    }
    // The lobby in every case; after a failed report "didTutorial" stays unset, so the next
    // start offers the tutorial again.
    stopIndicator();
    Navigation::goToLobby();
}
