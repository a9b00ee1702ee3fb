// The treasure-chest popup.
#include "game/lobby/RewardLayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/service/HttpRequest.h"
#include "engine/ui/Button.h"
#include "game/app/Navigation.h"
#include "game/app/ShopTab.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/lobby/LevelupLayer.h"
#include "game/net/ConfigData.h"
#include "game/round/NumberLabel.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr const char* kRewardsSound = "sounds/rewards.mp3";
constexpr const char* kOpenChestSound = "sounds/open_chest.mp3";
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr const char* kPurpleButton = ResourceNames::kPurpleButton;
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr int kButtonOutlineWidth = 2;

// The panel.
constexpr const char* kPanelImage = "images/CommonImages/pop_bg_s.png";
constexpr const char* kTitleFrame = "title_reward.png";
constexpr Vec2 kTitlePos{374, 474};
constexpr const char* kInnerBoxImage = "images/frame_box_inner.png";
// The counter order is shared by position: icons, names, x positions and flight targets all use
// slot 0 for experience, 1 for chips, 2 for coins and 3 for keys. Reordering one of these tables
// means reordering the others, slotOf and updateNumbers too.
constexpr engine::Rect kInnerBoxInsets{20, 20, 10, 10};
constexpr engine::Size kInnerBoxSize{690, 313};
constexpr Vec2 kInnerBoxPos{374, 268.5f};
constexpr const char* kHighlightFrame = "highlight_bar.png";
constexpr engine::Rect kHighlightInsets{190, 0, 20, 61};
constexpr engine::Size kHighlightSize{690, 61};
constexpr Vec2 kHighlightPos{374, 378.5f};

// The four counters: experience, chips, coins, keys.
constexpr const char* kCounterIcons[4] = {
    "images/CommonImages/icon_xp.png", "images/CommonImages/icon_chip.png",
    "images/CommonImages/icon_coin.png", "images/CommonImages/icon_key.png"};
constexpr const char* kCounterNames[4] = {"exp", "chips", "coins", "keys"};
constexpr float kCounterX[4] = {211, 319, 427, 535};
constexpr float kIconY = 379;
constexpr float kCounterY = 328;
constexpr float kCounterSize = 30;
// Dark with a light edge: they stand on the parchment and on the gold key button.
constexpr Color4B kCounterColor{70, 35, 5, 255};
constexpr Color4B kCounterOutline{255, 240, 200, 255};
constexpr int kCounterOutlineWidth = 2;
// Where a flying item ends, on its counter's icon.
constexpr Vec2 kItemTargets[4] = {{207, 379}, {315, 379}, {423, 379}, {531, 379}};
// Seconds between the popup's creation and the first count-up, which init schedules as a delayed
// action.
constexpr float kCountStartDelay = 0.8f;

// The key button with the player's key balance.
constexpr const char* kKeyButtonFrame = "btn_key.png";
constexpr float kKeyButtonZoom = -0.05f;
// Inside the panel's right edge (the panel is 750 wide, the button 110).
constexpr Vec2 kKeyButtonPos{660, 113};
constexpr float kKeyBalanceSize = 35;
// The balance stands on the button's right part, beside the key drawn on its left.
constexpr float kKeyBalanceShare = 0.66f;

// The chests.
constexpr const char* kChestClosedFrame = "treasurechest_close.png";
constexpr const char* kChestOpenFrame = "treasurechest_open.png";
constexpr Vec2 kChestPos{466, 103};
constexpr const char* kChestCountFormat = "x%d";
// Beside the chest, not over it: the opened chest shows its coins there.
constexpr Vec2 kChestCountPos{566, 110};
constexpr float kChestCountSize = 30;
constexpr Color4B kDarkText{43, 43, 43, 255};
constexpr const char* kLightFrames[2] = {"light_1.png", "light_2.png"};
constexpr Vec2 kLightPos{374, 244};

constexpr const char* kOpenAllText = "OPEN ALL";
constexpr float kOpenAllSize = 32;
constexpr Vec2 kBottomButtonPos{374, 60};
constexpr float kContinueSize = 34;

// What a chest holds: one in ten a collection piece, else by a draw of 0..99 experience below
// 30, chips below 54, coins below 84, keys from there.
constexpr int kPieceChance = 10;
// These are upper bounds of a 0..99 draw, tested in rising order, so the shares are the gaps
// between them: 30 in 100 experience, 24 chips (30..53), 30 coins (54..83) and 16 keys (84..99).
// Moving one bound changes the shares on both sides of it.
constexpr int kExpBelow = 30;
constexpr int kChipsBelow = 54;
constexpr int kCoinsBelow = 84;
// The kind numbers differ from the slot numbers: coins are kind 2 and slot 2, but chips are kind 3
// and slot 1. Go through slotOf before indexing a counter table with a kind.
constexpr int kItemExp = 1, kItemCoins = 2, kItemChips = 3, kItemKeys = 4;

// A flying reward: its frame, and how it is laid out and flies to its counter.
constexpr const char* kItemFrame = "frame_reward.png";
constexpr Vec2 kItemStart{374, 190};
// Far above the PanelZ layers, so the flying items pass in front of the chest and buttons.
// flyItems subtracts the item's index from it.
constexpr int kItemTopZOrder = 1000;
constexpr Vec2 kItemIconPos{32, 53};
constexpr float kItemIconScale = 0.72f;
constexpr Vec2 kItemAmountPos{32, 14};
constexpr float kItemAmountSize = 16;
constexpr float kItemStagger = 0.1f;
constexpr float kItemRowY = 244;
// The row's middle, 370, plus half a spacing. With 36 taken off per item, a single item lands at
// 406 - 36 = 370, and three items land at 298, 370 and 442.
constexpr float kItemRowFirstX = 406;
constexpr float kItemSpacing = 72;
constexpr float kItemHalfSpacing = 36;

// The need-keys popup.
constexpr int kNeedKeysZOrder = 1000;
constexpr const char* kNeedKeysFrame = "images/frame_popup_mini.png";
constexpr const char* kNeedKeysIcon = "images/CommonImages/icon_key.png";
constexpr Vec2 kNeedKeysIconPos{298, 228};
// Above the centre, so the chest count and the key balance below stay in sight.
constexpr float kNeedKeysAbove = 50;
constexpr const char* kNeedKeysText = "You need more keys to open...";
constexpr Color4B kNeedKeysTextColor{96, 48, 16, 255};
constexpr float kNeedKeysTextSize = 30;
constexpr Color4B kTextOutline{96, 48, 16, 255};
constexpr const char* kSkipText = "SKIP";
constexpr Vec2 kSkipPos{177, 62};
constexpr const char* kBuyText = "BUY";
constexpr Vec2 kBuyPos{416.5f, 62};
constexpr float kNeedKeysButtonSize = 34;

// The status panel over the shop.
constexpr int kShopZOrder = 2000;
// One above the shop, so the status panel stays visible while the shop covers the rest of the
// popup.
constexpr int kStatusPanelZOrder = 2001;
constexpr Vec2 kPanelAbove{-70, 100};
constexpr Vec2 kPanelOvershoot{-70, 90};
constexpr Vec2 kPanelShown{-70, 0};

// The counter slot of an item kind, in the panel's order (experience, chips, coins, keys).
int slotOf(int kind) {
    // Keys have no case of their own: kind 4 and a kind that is not listed both fall to slot 3. A
    // new kind needs its own case here and in counterOf, or it would be shown and booked as keys.
    switch (kind) {
        case kItemExp:
            return 0;
        case kItemChips:
            return 1;
        case kItemCoins:
            return 2;
        default:
            return 3;
    }
}

RewardDataType counterOf(int kind) {
    switch (kind) {
        case kItemExp:
            return RewardDataType::Exp;
        case kItemChips:
            return RewardDataType::Chips;
        // Coins from chests go to ItemCoins, apart from BingoCoins. The panel has one coin counter
        // for both, and updateNumbers adds them up.
        case kItemCoins:
            return RewardDataType::ItemCoins;
        default:
            return RewardDataType::Keys;
    }
}

uint32_t draw100() {
    // The remainder is taken on the unsigned value, so the result lies in 0..99 and can be cast to
    // int and compared with the percentage bounds.
    return engine::Random::get().next32() % 100;
}

Button* outlinedButton(const char* title, float size, const char* name) {
    Button* button = Common::createTextButton(kPurpleButton, title, size);
    button->setName(name);
    button->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    return button;
}

Sprite* frameAt(const char* frame, const char* name, const Vec2& position, Node* parent,
                int zOrder = 0) {
    // The frame is looked up by name in the sprite frame cache, so the sheet that holds it has to
    // be loaded first; the constructor does that.
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setName(name);
    sprite->setPosition(position);
    parent->addChild(sprite, zOrder);
    return sprite;
}

NumberLabel* counterLabel(int number, float size, const char* name) {
    NumberLabel* label =
        NumberLabel::create(number, kNumberFont, static_cast<int>(size), kCounterColor, true);
    label->setName(name);
    label->enableOutline(kCounterOutline, kCounterOutlineWidth);
    return label;
}

// The panel's layers, back to front.
enum PanelZ { kBoxZ = 0, kLightZ = 1, kCounterZ = 2, kChestZ = 3, kButtonZ = 4 };
}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

RewardLayer::RewardLayer() {
    // Loaded in the constructor because init already builds the title, highlight bar, key button
    // and chest from frame names. onExit is the counterpart that takes the sheet out again.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
}

RewardLayer::~RewardLayer() = default;

RewardLayer* RewardLayer::create(Callback onContinue, int collectionIndex) {
    return engine::makeAutoreleased<RewardLayer>(std::move(onContinue), collectionIndex);
}

void RewardLayer::installNavigation() {
    // The navigation hook takes the index first and the callback second, while create takes them
    // the other way round; this lambda swaps them.
    Navigation::screens().reward = [](int collectionIndex,
                                      Navigation::Callback onContinue) -> Node* {
        return RewardLayer::create(std::move(onContinue), collectionIndex);
    };
}

bool RewardLayer::init(Callback onContinue, int collectionIndex) {
    if (!Common::init()) return false;
    setName("reward_layer");
    setOpacity(kDimOpacity);
    // The round below (its lobby button among the rest) must not hear a touch any more.
    modalLayer(this);
    onContinue_ = std::move(onContinue);
    collectionIndex_ = collectionIndex;

    panel_ = Sprite::create(kPanelImage);
    panel_->setName("reward_panel");
    panel_->setPosition(getWindowSize().width / 2, getWindowSize().height / 2);
    addChild(panel_);

    frameAt(kTitleFrame, "reward_title", kTitlePos, panel_.get(), kCounterZ);
    auto* box = engine::Scale9Sprite::create(kInnerBoxImage, kInnerBoxInsets);
    box->setName("reward_box");
    box->setPreferredSize(kInnerBoxSize);
    box->setPosition(kInnerBoxPos);
    panel_->addChild(box, kBoxZ);
    auto* bar = engine::Scale9Sprite::createWithSpriteFrameName(kHighlightFrame, kHighlightInsets);
    bar->setName("reward_highlight");
    bar->setPreferredSize(kHighlightSize);
    bar->setPosition(kHighlightPos);
    panel_->addChild(bar, kCounterZ);
    buildCounters(panel_.get());

    UserData* user = UserData::getInstance();
    // Without a user record the balance reads 0. menuActionOpenAll treats that case the same way
    // and leads to the need-keys popup.
    const int keys = user->getUserPacket() ? user->getUserPacket()->keys : 0;
    keyButton_ = Button::create(kKeyButtonFrame, "", "", engine::TextureResType::PLIST);
    keyButton_->setName("key_button");
    keyButton_->setZoomScale(kKeyButtonZoom);
    keyButton_->setPosition(kKeyButtonPos);
    keyButton_->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showShop();
    });
    panel_->addChild(keyButton_, kButtonZ);
    keyBalance_ = counterLabel(keys, kKeyBalanceSize, "key_balance");
    // The label is a child of the button, so its position is in the button's own coordinates: on a
    // button 110 wide it stands at x 72.6, halfway up.
    const engine::Size& keyArea = keyButton_->getContentSize();
    keyBalance_->setPosition(keyArea.width * kKeyBalanceShare, keyArea.height / 2);
    keyButton_->addChild(keyBalance_, 1);

    // Every round ends with at least one chest.
    if (user->getRewardData(RewardDataType::Chests) == 0)
        user->setRewardChange(RewardDataType::Chests, 1);
    // Kept in a member because menuActionOpenAll later swaps its frame for the open chest.
    chest_ = frameAt(kChestClosedFrame, "chest", kChestPos, panel_.get(), kChestZ);
    // Read after the minimum has been booked, so a round that collected no chest shows \"x1\" and
    // needs one key, like a round that collected one.
    const std::string count =
        format(kChestCountFormat, user->getRewardData(RewardDataType::Chests));
    Label* chestCount = Label::createWithTTF(count, kTextFont, kChestCountSize);
    chestCount->setName("chest_count");
    chestCount->setTextColor(kDarkText);
    chestCount->setPosition(kChestCountPos);
    panel_->addChild(chestCount, kChestZ);

    openAll_ = outlinedButton(kOpenAllText, kOpenAllSize, "open_all");
    openAll_->setPosition(kBottomButtonPos);
    openAll_->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        auto* button = static_cast<Button*>(sender);
        // Disabled before the opening is tried, whatever its outcome. If keys are short, the
        // button stays off until shopClosed enables it again, or until makeContinue removes it
        // after SKIP.
        button->setEnabled(false);
        menuActionOpenAll(button);
    });
    panel_->addChild(openAll_, kButtonZ);

    popIn(panel_.get());
    // The action runs on the layer itself, so the captured `this` is the node that owns the
    // action. The counters stand at 0 until it fires.
    runAction(engine::Sequence::create(engine::DelayTime::create(kCountStartDelay),
                                       engine::CallFunc::create([this] { updateNumbers(); })));
    return true;
}

void RewardLayer::buildCounters(Node* panel) {
    for (int slot = 0; slot < 4; ++slot) {
        Sprite* icon = Sprite::create(kCounterIcons[slot]);
        icon->setName(std::string("icon_") + kCounterNames[slot]);
        icon->setPosition(kCounterX[slot], kIconY);
        panel->addChild(icon, kCounterZ);
        // Held so that flyItems can make the icon pulse when rewards of its kind arrive.
        icons_[slot] = icon;

        NumberLabel* counter =
            counterLabel(0, kCounterSize, (std::string("count_") + kCounterNames[slot]).c_str());
        counter->setPosition(kCounterX[slot], kCounterY);
        panel->addChild(counter, kCounterZ);
        counters_[slot] = counter;
    }
}

void RewardLayer::onEnter() {
    Common::onEnter();
    playEffectSound(kRewardsSound);
}

void RewardLayer::onExit() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kSheetTexture);
    Common::onExit();
}

void RewardLayer::updateNumbers() {
    UserData* user = UserData::getInstance();
    // Added in 64 bits, because two large int counters could overflow an int. The sum is then
    // clamped: 2,000,000,000 and 500,000,000 would show as 2,147,483,647.
    const int64_t coins = int64_t{user->getRewardData(RewardDataType::ItemCoins)} +
                          user->getRewardData(RewardDataType::BingoCoins);
    // The totals are read afresh on each call. The call that flyItems schedules therefore counts
    // on to values that include the chest rewards, which were booked when the chests opened.
    counters_[0]->setNumberWithAnimate(user->getRewardData(RewardDataType::Exp));
    counters_[1]->setNumberWithAnimate(user->getRewardData(RewardDataType::Chips));
    counters_[2]->setNumberWithAnimate(static_cast<int>(std::clamp<int64_t>(
        coins, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    counters_[3]->setNumberWithAnimate(user->getRewardData(RewardDataType::Keys));
}

// ---------------------------------------------------------------------------------------------
// Opening

int RewardLayer::collectionChance(const CollectionFlags& owned, int notDuplicate) {
    // Both conditions are needed: a complete collection still gives duplicates when the setting is
    // anything but 100, and with 100 an incomplete one still has the normal chance.
    if (notDuplicate == 100 && UserData::countOwnedPieces(owned) == UserData::kPieceCount) return 0;
    return kPieceChance;
}

void RewardLayer::menuActionOpenAll(Button*) {
    // The chests open once: a second press (a button enabled again) pays nothing more.
    if (openedChests_ > 0 || continued_) return;
    UserData* user = UserData::getInstance();
    const int chests = user->getRewardData(RewardDataType::Chests);
    const std::shared_ptr<UserPacket>& record = user->getUserPacket();
    // It is all or nothing: three chests with two keys open none of them and lead to the need-keys
    // popup. A missing record counts as having no keys.
    if (!record || record->keys < chests) {
        showNeedKeys();
        return;
    }

    playEffectSound(kOpenChestSound);
    // Set before anything is paid out. It is the guard against a second opening, it stops
    // shopClosed from enabling OPEN ALL again, and menuActionContinue books it as the keys spent.
    openedChests_ = chests;
    // This lowers the balance held in the user record, so five keys and three chests leave 2 on
    // the key button. The same three keys are booked in the round's reward counters later, at
    // CONTINUE.
    user->spendInRound(&UserPacket::keys, chests);
    keyBalance_->setNumber(record->keys);

    // A copy of the server's settings, or a default-constructed ConfigData when none has arrived,
    // so the ranges below can be read either way.
    const ConfigData tuning = user->getConfigData() ? *user->getConfigData() : ConfigData{};
    // Worked out once for the whole opening. That is enough, because the loop lets through at most
    // one piece.
    const int chance =
        collectionChance(user->getCollection(collectionIndex_), tuning.collection_not_duplicate);
    std::vector<RewardItem> items;
    for (int i = 0; i < chests; ++i) {
        // The draw is below 10 in ten of a hundred cases, and a chance of 0 can never match. Once
        // a piece has been found, later chests ignore this draw and go on to an ordinary reward.
        if (static_cast<int>(draw100()) < chance && !collectionPiece_) {
            collectionPiece_ = true;  // this chest holds the piece and nothing else
            continue;
        }
        // A second, separate draw, so the shares apply to the chests left over by the first. With
        // a chance of 10 and no piece found yet, a chest gives experience in 90% of 30%, or 27 in
        // 100 cases.
        const int r = static_cast<int>(draw100());
        RewardItem item;
        if (r < kExpBelow)
            item = {kItemExp, drawFromRange(tuning.chest_xp)};
        else if (r < kChipsBelow)
            item = {kItemChips, drawFromRange(tuning.chest_chip)};
        else if (r < kCoinsBelow)
            item = {kItemCoins, drawFromRange(tuning.chest_coin)};
        else
            item = {kItemKeys, drawFromRange(tuning.chest_key)};
        // Booked at once, before the flight starts; the animation only displays amounts that
        // already count.
        user->setRewardChange(counterOf(item.kind), item.amount);
        items.push_back(item);
    }

    chest_->setSpriteFrame(kChestOpenFrame);
    for (const char* light : kLightFrames)
        frameAt(light, "chest_light", kLightPos, panel_.get(), kLightZ);
    flyItems(items);
}

void RewardLayer::flyItems(const std::vector<RewardItem>& items) {
    // The chest with the collection piece adds no item, so this can be one less than the chests
    // opened. With a single chest holding the piece it is 0: nothing flies, but the closing action
    // below still runs.
    const int c = static_cast<int>(items.size());
    std::array<bool, 4> received{};
    for (int k = 0; k < c; ++k) {
        const RewardItem& item = items[k];
        const int slot = slotOf(item.kind);
        // Marks the kind rather than counting items, so an icon pulses once even when several
        // rewards reach it.
        received[slot] = true;

        Sprite* frame = Sprite::createWithSpriteFrameName(kItemFrame);
        frame->setName("reward_item");
        frame->setTag(item.kind);
        frame->setPosition(kItemStart);
        frame->setScale(0);
        // Earlier items get the higher z-order and lie over later ones where they overlap on the
        // way.
        panel_->addChild(frame, kItemTopZOrder - k);
        // The counter icons of the panel are also the item's icons, by kind.
        Sprite* icon = Sprite::create(kCounterIcons[slot]);
        icon->setName("reward_item_icon");
        icon->setScale(kItemIconScale);
        icon->setPosition(kItemIconPos);
        frame->addChild(icon);
        Label* amount = Label::createWithTTF(itoa(item.amount), kNumberFont, kItemAmountSize);
        amount->setName("reward_item_amount");
        amount->setTextColor(Color4B::WHITE);
        amount->enableOutline(Color4B::BLACK, 1);
        amount->setPosition(kItemAmountPos);
        frame->addChild(amount);

        // Laid out 72 apart around x 370, then off to the counter.
        const Vec2 laidOut(kItemRowFirstX + kItemSpacing * k - kItemHalfSpacing * c, kItemRowY);
        // Item k waits 0.1k seconds, grows into the row in 0.3, rests for 0.1c + 1 and flies off
        // in 0.3, so it lands at 0.1(k + c) + 1.6. The items leave in the order they came. Both
        // the move and the two shrinking steps take 0.3 seconds, so an item vanishes as it reaches
        // its counter, and RemoveSelf then takes it off the panel.
        frame->runAction(engine::Sequence::create(
            engine::DelayTime::create(kItemStagger * k),
            engine::Spawn::create(engine::ScaleTo::create(0.3f, 1),
                                  engine::MoveTo::create(0.3f, laidOut)),
            engine::DelayTime::create(kItemStagger * c + 1),
            engine::Spawn::create(engine::MoveTo::create(0.3f, kItemTargets[slot]),
                                  engine::Sequence::create(engine::ScaleTo::create(0.2f, 0.5f),
                                                           engine::ScaleTo::create(0.1f, 0))),
            engine::RemoveSelf::create()));
    }

    // A tenth of a second after the last landing. With three items the last one lands at 0.1 * (2
    // + 3) + 1.6 = 2.1 seconds and this gives 2.2. It has to follow the delays and durations above
    // if they change.
    const float arrived = c * 0.2f + 1.6f;
    for (int slot = 0; slot < 4; ++slot) {
        if (!received[slot]) continue;
        icons_[slot]->runAction(engine::Sequence::create(
            engine::DelayTime::create(arrived), engine::ScaleTo::create(0.2f, 1.3f),
            engine::ScaleTo::create(0.2f, 0.9f), engine::ScaleTo::create(0.1f, 1)));
    }
    // Counting up and moving on hang on this one action, so CONTINUE or the collection detail
    // appears after the items have landed. It also runs when no item flew.
    runAction(engine::Sequence::create(engine::DelayTime::create(arrived),
                                       engine::CallFunc::create([this] {
                                           updateNumbers();
                                           if (collectionPiece_)
                                               showCollectionDetail();
                                           else
                                               makeContinue();
                                       })));
}

void RewardLayer::showCollectionDetail() {
    // makeContinue is handed over as the callback that ends the detail. It ignores repeated calls,
    // so reaching it by more than one way still leaves one CONTINUE button.
    Node* detail = Navigation::showCollectionDetail(this, kZOrder, collectionIndex_, true,
                                                    [this] { makeContinue(); });
    // Without the detail the piece cannot be placed; the player still goes on.
    if (!detail) makeContinue();
}

// ---------------------------------------------------------------------------------------------
// Not enough keys

void RewardLayer::showNeedKeys() {
    // A popup still on screen is taken down first, so there is one at most and needKeys_ refers to
    // the newest.
    if (needKeys_) needKeys_->removeFromParent();
    needKeys_ = Common::create();
    Common* popup = needKeys_.get();
    popup->setName("need_keys");
    popup->setOpacity(kDimOpacity);
    modalLayer(popup);
    addChild(popup, kNeedKeysZOrder);

    Sprite* frame = Sprite::create(kNeedKeysFrame);
    frame->setName("need_keys_frame");
    frame->setPosition(popup->getContentSize().width / 2,
                       popup->getContentSize().height / 2 + kNeedKeysAbove);
    popup->addChild(frame);
    const engine::Size& area = frame->getContentSize();

    Sprite* key = Sprite::create(kNeedKeysIcon);
    key->setName("need_keys_icon");
    key->setPosition(kNeedKeysIconPos);
    frame->addChild(key);
    Label* text = Label::createWithTTF(kNeedKeysText, kTextFont, kNeedKeysTextSize);
    text->setName("need_keys_text");
    // Dark on the light frame.
    text->setTextColor(kNeedKeysTextColor);
    text->setPosition(area.width / 2, area.height / 2);
    frame->addChild(text);

    Button* skip = outlinedButton(kSkipText, kNeedKeysButtonSize, "skip_button");
    skip->setPosition(kSkipPos);
    frame->addChild(skip);
    Button* buy = outlinedButton(kBuyText, kNeedKeysButtonSize, "buy_button");
    buy->setPosition(kBuyPos);
    frame->addChild(buy);
    // The popup holds its buttons and so these handlers; `keep` holds it while they run.
    auto answer = [this, popup, skip, buy](bool buying) {
        engine::RefPtr<Common> keep = popup;
        playEffectSound(kClickSound);
        // Both buttons go off on the first press, so the popup gives one answer: SKIP after BUY,
        // or the reverse, has no further effect.
        skip->setEnabled(false);
        buy->setEnabled(false);
        if (buying)
            showShop();
        else
            makeContinue();  // the chests stay closed
        // Removal comes last, after the choice has been carried out, because the running handler
        // belongs to a button inside this popup.
        popup->removeFromParent();
        // The member is cleared only if it still points to this popup; a newer one put there in
        // the meantime is left alone.
        if (needKeys_.get() == popup) needKeys_ = nullptr;
    };
    // Each button gets its own copy of `answer`, with the popup and buttons as raw pointers. A
    // counted reference there would make the popup hold itself through its buttons and never be
    // freed.
    skip->addClickEventListener([answer](engine::Ref*) { answer(false); });
    buy->addClickEventListener([answer](engine::Ref*) { answer(true); });

    popIn(frame);
}

void RewardLayer::showShop() {
    if (shopOpen_ || continued_) return;
    Node* shop = Navigation::showShop(this, kShopZOrder, ShopTab::Keys, [this] { shopClosed(); });
    // Set even when no shop came back, because shopClosed does nothing unless this flag is on.
    // That path then restores the key button and OPEN ALL just as a real closing does.
    shopOpen_ = true;
    setKeyButtonEnabled(false);
    if (!shop) {
        // No shop to buy keys in: the player is where they were before asking.
        shopClosed();
        return;
    }
    UserData* user = UserData::getInstance();
    Common* status = user->getStatusPan();
    if (!status) return;
    status->stopAllActions();
    if (status->getParent() != this) {
        // Holds the panel while it has no parent: between leaving the old parent and joining this
        // layer, the old parent's reference is gone.
        engine::RefPtr<Common> keep = status;
        if (status->getParent()) status->removeFromParentAndCleanup(false);
        addChild(status, kStatusPanelZOrder);
    } else {
        reorderChild(status, kStatusPanelZOrder);
    }
    user->setStatusLevelVisible(false);
    user->setStatusTouchEnabled(false);
    user->refreshNumber();
    status->setPosition(kPanelAbove);
    status->runAction(engine::Sequence::create(engine::MoveTo::create(0.3f, kPanelOvershoot),
                                               engine::MoveTo::create(0.1f, kPanelShown)));
}

void RewardLayer::shopClosed() {
    // Makes a second closing harmless, and pairs this cleanup with one showShop.
    if (!shopOpen_) return;
    shopOpen_ = false;
    UserData* user = UserData::getInstance();
    // Keys may have been bought in the shop, so the balance is read from the record again before
    // the player retries the opening.
    if (user->getUserPacket()) keyBalance_->setNumber(user->getUserPacket()->keys);
    Common* status = user->getStatusPan();
    // The panel is shared through UserData, so it is moved only while it is still a child of this
    // layer. It slides out of view but is not handed back to its former parent here.
    if (status && status->getParent() == this) {
        status->stopAllActions();
        status->runAction(engine::MoveTo::create(0.3f, kPanelAbove));
    }
    // The player may try the opening again, but only while no chest has been opened and
    // OPEN ALL has not given way to CONTINUE: the chests pay once.
    if (openedChests_ == 0 && openAll_ && openAll_->getParent()) openAll_->setEnabled(true);
    setKeyButtonEnabled(true);
}

void RewardLayer::setKeyButtonEnabled(bool enabled) {
    // Once CONTINUE has been pressed, a request to enable is overruled, so a shop closing late
    // cannot bring the key button back.
    keyButton_->setEnabled(enabled && !continued_);
}

// ---------------------------------------------------------------------------------------------
// Continuing

void RewardLayer::makeContinue() {
    // The button itself is the mark that this step is done; SKIP, the end of the flight and the
    // collection detail all lead here.
    if (continueButton_) return;
    if (openAll_) {
        openAll_->removeFromParent();
        // Cleared as well as removed, so that shopClosed finds no OPEN ALL to enable.
        openAll_ = nullptr;
    }
    continueButton_ = Common::createContinueButton([this] { menuActionContinue(nullptr); });
    continueButton_->setPosition(kBottomButtonPos);
    continueButton_->setScale(0.5f);
    continueButton_->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.1f),
                                                        engine::ScaleTo::create(0.05f, 1)));
    panel_->addChild(continueButton_, kButtonZ);
}

void RewardLayer::menuActionContinue(Button*) {
    // One CONTINUE, one report.
    if (continued_) return;
    // Set before the report or the level-up popup starts, so a press that comes in during either
    // returns at the guard. showShop checks the same flag.
    continued_ = true;
    setKeyButtonEnabled(false);
    // After SKIP openedChests_ is still 0 and the key change booked below is 0; after three chests
    // it is -3, next to any keys the chests gave.
    UserData* user = UserData::getInstance();
    // The keys spent go to the server with the round.
    user->setRewardChange(RewardDataType::Keys, -openedChests_);

    const std::shared_ptr<UserPacket>& record = user->getUserPacket();
    // The round's experience is not yet in the record, so it is added here, in 64 bits to avoid
    // overflow. Reaching the limit exactly is enough: 900 held and 100 earned against a max_exp of
    // 1000 is a level-up. Without a record there is none.
    const bool levelUp =
        record &&
        int64_t{record->exp} + user->getRewardData(RewardDataType::Exp) >= record->max_exp;
    // A local copy, so the callback stays alive while it runs even if the report changes the scene
    // and this layer is released.
    Callback report = onContinue_;
    if (!levelUp) {
        if (report) report();
        return;
    }
    // The report is handed on instead of being called here, so the two paths cannot both run it.
    // The level-up popup lies over this layer, which stays in place beneath it.
    addChild(LevelupLayer::create(std::move(report)), kNeedKeysZOrder);
}
