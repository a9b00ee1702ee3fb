// The cell: its build, touches, daub states, items and gems.
#include "game/card/CellObject.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/draw/ParticleSystem.h"
#include "game/account/UserData.h"
#include "game/card/CardServices.h"
#include "game/card/GameMode.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/net/ConfigData.h"

namespace {

const char* const kNumberFont = ResourceNames::kSemiBoldFont;
constexpr float kNumberFontSize = 45;
const char* const kMarkNormal = "images/GameImages/icon_item_b00.png";
const char* const kMarkIce = "images/CardSelectImages/mark_ice.png";
const char* const kMarkChoco = "images/CardSelectImages/mark_choco.png";
const char* const kMarkFree = "images/GameImages/icon_item_b04.png";
const char* const kStarParticles = "images/Particle/particle_star.plist";
const char* const kGemPattern = "images/CardSelectImages/special_collect_%02d.png";
const char* const kDaubSound = "sounds/daub.mp3";
const char* const kUndaubSound = "sounds/undaub.mp3";
const char* const kItemGetSound = "sounds/item_get.mp3";
const engine::Rect kIconRect{0, 0, 68, 68};

const engine::Color4B kNumberDark{43, 43, 43, 255};
const engine::Color4B kNumberLight{218, 218, 218, 255};
const engine::Color4B kNumberOutlineSpecial2{54, 26, 26, 255};
const engine::Color4B kMarkedIce{104, 125, 201, 255};
const engine::Color4B kMarkedChoco{255, 170, 170, 255};
const engine::Color4B kMarkedNormal{255, 255, 255, 255};

// Ordinary rooms stack item 1, mark 2, number 3, gem 4. In special rooms the item moves up to 3,
// because there the mark covers open cells and would hide an icon below it.
constexpr int kZItemSpecial = 3;
constexpr int kZItem = 1;
constexpr int kZMark = 2;
constexpr int kZNumber = 3;
constexpr int kZGem = 4;
constexpr int kZParticles = 1000;

// The mark sprite plays two parts: in the special modes it is the cover of a cell still open,
// elsewhere the stamp on a marked one. Its visibility is therefore switched the opposite way round
// in the two cases.
const char* markPicture(int mode) {
    if (mode == kModeSpecial1) return kMarkIce;
    if (mode == kModeSpecial2) return kMarkChoco;
    return kMarkNormal;
}

const engine::Color4B& openColour(int mode) {
    return mode == kModeSpecial2 ? kNumberLight : kNumberDark;
}

const engine::Color4B& markedColour(int mode) {
    if (mode == kModeSpecial1) return kMarkedIce;
    if (mode == kModeSpecial2) return kMarkedChoco;
    return kMarkedNormal;
}

// The icon of an item on a cell; empty for kinds that never show one.
const char* itemPicture(ItemType item, int mode) {
    switch (item) {
        case ItemType::Key:
            return "images/GameImages/icon_item_b06.png";
        case ItemType::Exp:
            return "images/GameImages/icon_item_b07.png";
        case ItemType::TreasureChest:
            return "images/GameImages/icon_item_b05.png";
        case ItemType::Coins:
            return "images/GameImages/icon_item_b01.png";
        case ItemType::BingoChip:
            return "images/GameImages/icon_item_b02.png";
        case ItemType::InstantBingo:
            return isSpecialRoom(mode) ? "" : "images/GameImages/icon_item_b03.png";
        default:
            return "";
    }
}

}  // namespace

// One counter for all cells, so a change on one card also outdates the pattern the other cards
// have cached; CardObject keeps the value it last worked with in patternRevision_.
uint64_t CellObject::revision_ = 0;

CellObject* CellObject::create(const engine::Rect& frame, DaubHandler handler,
                               CellStatusType status, ItemType /*item*/) {
    auto* cell = new CellObject();
    if (cell->init(frame, std::move(handler), status)) {
        // A returned cell is autoreleased, so the caller has to retain it or add it to a parent; a
        // failed init gives back the reference from new instead.
        cell->autorelease();
        return cell;
    }
    cell->release();
    return nullptr;
}

bool CellObject::init(const engine::Rect& frame, DaubHandler handler, CellStatusType status) {
    if (!Widget::init()) return false;
    // The mode is copied once, so a later change of s_gameMode does not alter the look of a cell
    // already built.
    mode_ = StaticVars::s_gameMode;
    handler_ = std::move(handler);
    // Set directly and not through setStatus, which works on mark_ and numberLabel_, and neither
    // exists yet. The look built below is that of an open cell.
    changeStatus(status);
    setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    setPosition(frame.origin);
    setContentSize(frame.size);
    // The children carry opacities of their own (an item icon rests at 128, the number fades), so
    // the cell's opacity is not passed down to them.
    setCascadeOpacityEnabled(false);
    const engine::Vec2 centre(frame.size.width / 2, frame.size.height / 2);

    itemIcon_ = engine::Sprite::create();
    itemIcon_->setName("item_icon");
    itemIcon_->setPosition(centre);
    itemIcon_->setVisible(false);
    addChild(itemIcon_.get(), isSpecialRoom(mode_) ? kZItemSpecial : kZItem);

    mark_ = engine::Sprite::create(markPicture(mode_));
    mark_->setName("daub_mark");
    mark_->setPosition(centre);
    mark_->setVisible(isSpecialRoom(mode_));  // ice or chocolate over the number
    addChild(mark_.get(), kZMark);

    numberLabel_ = engine::Label::createWithTTF("  ", kNumberFont, kNumberFontSize);
    numberLabel_->setName("number");
    numberLabel_->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    numberLabel_->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    numberLabel_->setPosition(centre);
    if (mode_ == kModeSpecial2) {
        numberLabel_->setTextColor(kNumberLight);
        numberLabel_->enableOutline(kNumberOutlineSpecial2, 1);
    } else {
        numberLabel_->setTextColor(kNumberDark);
    }
    addChild(numberLabel_.get(), kZNumber);

    addClickEventListener([this](engine::Ref*) { touch(); });
    return true;
}

// A number of 0 or less leaves the label blank, while changeNumber prints whatever number_ holds.
void CellObject::showNumber() {
    numberLabel_->setString(number_ > 0 ? std::to_string(number_) : "");
}

void CellObject::changeNumber() {
    numberLabel_->setString(std::to_string(number_));
}

// The text is swapped after 0.3 s, while the label is fully faded out, and number_ is read at that
// moment, not when the animation starts.
void CellObject::animateNumber() {
    numberLabel_->runAction(engine::Sequence::create(
        engine::FadeOut::create(0.3f), engine::CallFunc::create([this] { changeNumber(); }),
        engine::FadeIn::create(0.3f), nullptr));
}

// Toggles between Open and Marked. The mark is set before the handler runs, since the card accepts
// only a cell that is already Marked; taking a mark back calls no handler.
void CellObject::touch() {
    engine::RefPtr<CellObject> keep = this;  // the handler may change the card around us
    if (status_ == CellStatusType::Marked) {
        setStatus(CellStatusType::Open, false);
        return;
    }
    setStatus(CellStatusType::Marked, false);
    if (handler_) handler_(this);
}

// With force, the look is set directly from whatever state the cell is in, without sound or stars.
// Without it, only the four transitions below take effect and other pairs are ignored: Open to
// Daubed does nothing, because a daub has to pass through Marked.
void CellObject::setStatus(CellStatusType status, bool force) {
    if (force) {
        if (status == status_) return;
        switch (status) {
            case CellStatusType::FreeDaub:
                // The forced form shows the free mark in every mode; the unforced one hides both
                // mark and number in special rooms.
                mark_->setTexture(kMarkFree);
                mark_->setVisible(true);
                numberLabel_->setVisible(false);
                setTouchEnabled(false);
                break;
            case CellStatusType::Daubed:
                numberLabel_->setTextColor(markedColour(mode_));
                if (isSpecialRoom(mode_)) {
                    mark_->setVisible(false);
                } else {
                    // The picture is set again because the cell may come from FreeDaub, whose mark
                    // would otherwise stay.
                    mark_->setTexture(kMarkNormal);
                    mark_->setVisible(true);
                }
                // Has to follow the visibility changes above: on a gem cell it hides the mark they
                // may just have shown.
                showGemInsteadOfNumber();
                setTouchEnabled(false);
                break;
            case CellStatusType::Open:
                numberLabel_->setTextColor(openColour(mode_));
                // A cell free-daubed before the change would otherwise keep the free mark's
                // picture and show it at its next daub.
                mark_->setTexture(markPicture(mode_));
                mark_->setVisible(isSpecialRoom(mode_));
                // A free daub or a gem may have hidden the number.
                numberLabel_->setVisible(true);
                setTouchEnabled(true);
                break;
            default:
                // Leaves before changeStatus, so a status without a case here, such as Marked,
                // cannot be forced and the old one stays.
                return;
        }
        changeStatus(status);
        return;
    }

    if (status_ == CellStatusType::Marked && status == CellStatusType::Open) {
        changeStatus(status);
        numberLabel_->setTextColor(openColour(mode_));
        // The texture needs no reset here, because marking changes only the mark's visibility, not
        // its picture.
        mark_->setVisible(isSpecialRoom(mode_));
        Common::playEffectSound(kUndaubSound);
    } else if (status_ == CellStatusType::Open && status == CellStatusType::Marked) {
        changeStatus(status);
        if (effectsShown_) {
            auto* stars = engine::ParticleSystem::create(kStarParticles);
            stars->setName("stars");
            stars->setPosition(getContentSize().width / 2, getContentSize().height / 2);
            // The stars remove themselves when done, so marking and unmarking again and again does
            // not pile up nodes.
            stars->setAutoRemoveOnFinish(true);
            addChild(stars, kZParticles);
        }
        numberLabel_->setTextColor(markedColour(mode_));
        mark_->setVisible(!isSpecialRoom(mode_));
        Common::playEffectSound(kDaubSound);
    } else if (status_ == CellStatusType::Marked && status == CellStatusType::Daubed) {
        // Colour and mark were already set when the cell was marked; what remains is the gem and
        // closing the cell to touches.
        changeStatus(status);
        showGemInsteadOfNumber();
        setTouchEnabled(false);
    } else if (status_ == CellStatusType::Open && status == CellStatusType::FreeDaub) {
        changeStatus(status);
        if (isSpecialRoom(mode_)) {
            numberLabel_->setVisible(false);
            mark_->setVisible(false);
        } else {
            mark_->setTexture(kMarkFree);
            mark_->setVisible(true);
            numberLabel_->setVisible(false);
        }
        showGemInsteadOfNumber();
        setTouchEnabled(false);
    }
}

// Does nothing without a gem, so setStatus can call it for any daub. Number and mark vanish at
// once, the gem follows after showGem's delay.
void CellObject::showGemInsteadOfNumber() {
    if (!gem_) return;
    numberLabel_->setVisible(false);
    mark_->setVisible(false);
    showGem();
}

void CellObject::addItem(ItemType item) {
    item_ = item;
    ++revision_;
    const std::string picture = itemPicture(item, mode_);
    if (!picture.empty()) {
        itemIcon_->setTexture(picture);
        // Icons are cut to the same 68 x 68 area, and only when a texture is really there.
        if (itemIcon_->getTexture()) itemIcon_->setTextureRect(kIconRect);
    }
    // An earlier item may still be flying off after takeItem, moving up and fading for 1 s.
    // Without the stop and the resets below, the new icon would inherit that motion, position and
    // opacity.
    itemIcon_->stopAllActions();
    itemIcon_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    itemIcon_->setScale(5);
    itemIcon_->setOpacity(255);
    itemIcon_->setVisible(true);
    itemIcon_->runAction(engine::Spawn::create(engine::ScaleTo::create(0.5f, 1),
                                               engine::FadeTo::create(0.5f, 128), nullptr));
}

// Drops the item without sound, reward or animation, and leaves the hidden icon in its resting
// state of scale 1 and opacity 128.
void CellObject::resetItem() {
    item_ = ItemType::None;
    ++revision_;
    itemIcon_->stopAllActions();
    itemIcon_->setVisible(false);
    itemIcon_->setScale(1);
    itemIcon_->setOpacity(128);
    itemIcon_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

// Returns the experience won, 0 for every other kind. noReward holds back keys, experience, coins
// and chips, and then no amount is drawn either; a chest is still counted and an instant bingo
// still runs its callback.
int CellObject::takeItem(const std::function<void()>& callback, bool noReward) {
    if (item_ == ItemType::None) return 0;
    // The callback may make the card let go of this cell, while the code after the switch still
    // uses its members.
    engine::RefPtr<CellObject> keep = this;
    Common::playEffectSound(kItemGetSound);
    const ConfigData& config = currentConfig();
    int experience = 0;
    switch (item_) {
        case ItemType::Key:
            if (!noReward) bookReward(RewardDataType::Keys, drawFromRange(config.item_key));
            break;
        case ItemType::Exp:
            if (!noReward) {
                experience = drawFromRange(config.item_xp);
                bookReward(RewardDataType::Exp, experience);
            }
            break;
        case ItemType::Coins:
            if (!noReward) bookReward(RewardDataType::ItemCoins, drawFromRange(config.item_coin));
            break;
        case ItemType::BingoChip:
            if (!noReward) bookReward(RewardDataType::Chips, drawFromRange(config.item_chip));
            break;
        case ItemType::TreasureChest:
            bookReward(RewardDataType::Chests, 1);
            break;
        case ItemType::InstantBingo:
            if (callback) callback();
            break;
        default:
            break;
    }
    // The pop-in of addItem may still be running: an item taken 0.25 s after it was placed is at
    // scale 3. The flight therefore starts from the resting state.
    itemIcon_->stopAllActions();
    itemIcon_->setVisible(true);
    itemIcon_->setScale(1);
    itemIcon_->setOpacity(128);
    itemIcon_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    itemIcon_->runAction(engine::Spawn::create(engine::ScaleTo::create(1, 2.5f),
                                               engine::MoveBy::create(1, engine::Vec2(0, 100)),
                                               engine::FadeOut::create(1), nullptr));
    // Cleared only after the reward or callback; from here on another takeItem returns 0.
    item_ = ItemType::None;
    ++revision_;
    return experience;
}

void CellObject::addFreeDaub() {
    if (isDaubed()) return;
    setStatus(CellStatusType::FreeDaub, false);
    // A free daub hides the mark in special rooms and on a gem cell, and then there is nothing to
    // pop in.
    if (mark_->isVisible()) {
        mark_->setScale(5);
        mark_->runAction(engine::ScaleTo::create(0.5f, 1));
    }
}

void CellObject::addGem() {
    // The old sprite must leave the cell before gem_ is replaced, or it would stay on as a child
    // that nothing here refers to.
    if (gem_) gem_->removeFromParent();
    // Picks picture 1 to 5: a draw of 7 gives 7 % 5 + 1 = 3, so special_collect_03.png. Each call
    // uses up one random draw, so with a seeded service the number and order of calls matter.
    const std::string name = format(kGemPattern, static_cast<int>(arc4random32() % 5 + 1));
    gem_ = engine::Sprite::create(name);
    ++revision_;
    gem_->setName("gem");
    gem_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    // Hidden and at scale 0 until showGem, which grows it from there.
    gem_->setVisible(false);
    gem_->setScale(0);
    addChild(gem_.get(), kZGem);
}

// Number and mark stay as they are; a forced change to Open puts them back.
void CellObject::removeGem() {
    if (!gem_) return;
    gem_->removeFromParent();
    gem_ = nullptr;
    ++revision_;
}

// Waits 0.2 s, then grows the gem to full size in 0.3 s, overshooting slightly before it settles.
void CellObject::showGem() {
    if (!gem_) return;
    gem_->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.2f), engine::Show::create(),
        engine::EaseBackOut::create(engine::ScaleTo::create(0.3f, 1)), nullptr));
}

// Switches the picture only: status_ and revision_ stay, so the daubed pattern is not affected,
// and a later setStatus may set the visibility anew.
void CellObject::setCheckVisible(bool visible) {
    mark_->setVisible(visible);
}
