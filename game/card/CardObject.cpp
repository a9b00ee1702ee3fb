// The player's card: build, layout, daubs, BINGO, the bad-bingo freeze, power items and the
// card change.
#include "game/card/CardObject.h"

#include <algorithm>
#include <cstdio>

#include "engine/action/Actions.h"
#include "game/account/UserData.h"
#include "game/card/BingoPatterns.h"
#include "game/card/CardRound.h"
#include "game/card/CardServices.h"
#include "game/card/CardShuffle.h"
#include "game/card/GameMode.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/net/ConfigData.h"

namespace {

// Runs one playable card: it deals numbers, items and gems into a grid of cells, then turns
// touches, power items and the two buttons into daubs, rewards, a bingo or a timed freeze. A
// touched cell reaches onCellDaubed, which asks the round whether its number was called; the BINGO
// button goes through checkBingo to callBingo or freeze. The flags finished_, didBingo_ and
// frozen_ decide what is still allowed. The static helpers read the global game mode while the
// card keeps its own copy, so the mode must not change during a card's life.
const engine::Size kCardSize4x4{382, 438};
const engine::Size kCardSize5x5{372, 508};

const char* const kBingoButtonImage = ResourceNames::kPurpleButton;
const engine::Rect kBingoButtonInsets{30, 30, 30, 30};
const engine::Size kBingoButtonSize{232, 74};
const char* const kBingoTitle = "BINGO!";
const char* const kButtonFont = ResourceNames::kSemiBoldFont;
constexpr float kBingoTitleSize = 36;
const engine::Color4B kBingoTitleOutline{64, 64, 64, 128};
const char* const kChangeButtonImage = "images/CardObjectImages/btn_change.png";
const engine::Vec2 kChangePricePos{86, 60};
constexpr float kChangePriceSize = 20;

const char* const kBoard = "images/CardObjectImages/board.png";
const char* const kBoardS1 = "images/CardObjectImages/board_s1.png";
const char* const kBoardS2 = "images/CardObjectImages/board_s2.png";
constexpr float kBoardY = 268;
constexpr float kEmptyBoardY = 271;
constexpr uint8_t kEmptyBoardOpacity = 128;
const engine::Vec2 kBingoPos{135, 40};
const engine::Vec2 kChangePos{304, 40};
const engine::Vec2 kBingoPosS1{139, 40};
const engine::Vec2 kChangePosS1{307, 40};

const char* const kDidBingo4x4 = "images/CardObjectImages/didbingo_white_4x4.png";
const char* const kDidBingo5x5 = "images/CardObjectImages/didbingo_white_5x5.png";
const char* const kBadBingo4x4 = "images/CardObjectImages/badbingo_red_4x4.png";
const char* const kBadBingo5x5 = "images/CardObjectImages/badbingo_red_5x5.png";
const char* const kBingoText = "images/CardObjectImages/bingo.png";
const char* const kBadBingoText = "images/CardObjectImages/text_badbingo.png";
constexpr float kBadBingoTextY = 256;
constexpr float kCountdownY = 188;
constexpr float kCountdownSize = 45;
constexpr int kFreezeSeconds = 5;

const char* const kXpFont = ResourceNames::kMediumFont;
constexpr float kXpSize = 22;
const engine::Color4B kXpColour{52, 214, 251, 255};

const char* const kClickSound = ResourceNames::kClickSound;
const char* const kItemDropSound = "sounds/item_drop.mp3";
const char* const kBingoSound1 = "sounds/m_bingo_1.mp3";
const char* const kBingoSound2 = "sounds/m_bingo_2.mp3";
const char* const kBadBingoSound = "sounds/m_bad_bingo.mp3";
const char* const kCardChangeSound = "sounds/card_change.mp3";

// Draw order within the card: board, buttons, plain cells, cells with an item, rising experience
// text, and the result covers on top of all.
constexpr int kZBoard = 1;
constexpr int kZBingoButton = 2;
constexpr int kZChangeButton = 3;
constexpr int kZCell = 5;
constexpr int kZCellWithItem = 10;
constexpr int kZXp = 50;
constexpr int kZDidBingo = 9999;
constexpr int kZBingoText = 10000;
constexpr int kZBadBingo = 10000;

constexpr int kKeyChance = 14;         // a key when arc4random() % 100 <= 14: 15 %
constexpr int kChangeItemChance = 12;  // an item on a changed cell when % 100 <= 12: 13 %

const char* boardPicture(int mode) {
    if (mode == kModeSpecial1) return kBoardS1;
    if (mode == kModeSpecial2) return kBoardS2;
    return kBoard;
}

// The starting items: a key 15 % of the time, then an experience item and a treasure chest.
std::vector<ItemType> startingItems() {
    // Gives two or three items. placeItemsAndGems deals them in this order onto shuffled cells,
    // while changeCard shuffles them first because it may not place them all.
    std::vector<ItemType> items;
    if (arc4random32() % 100 <= kKeyChance) items.push_back(ItemType::Key);
    items.push_back(ItemType::Exp);
    items.push_back(ItemType::TreasureChest);
    return items;
}

std::string countdownText(int seconds) {
    return format("00:%02d", seconds);
}

// A point of the card in the space of a child sprite placed on the card.
engine::Vec2 inChild(const engine::Node* child, const engine::Vec2& cardPoint) {
    // Position minus anchor offset is the child's bottom-left corner, the origin of its own space.
    // For a 100 x 100 child centred at (150, 200) the corner is (100, 150), so card point (186,
    // 256) becomes (86, 106). This holds for a child that is neither scaled nor rotated.
    return cardPoint - (child->getPosition() - child->getAnchorPointInPoints());
}

}  // namespace

CardObject* CardObject::create(const engine::Rect& frame, CardRound* round) {
    auto* card = new CardObject();
    if (card->init(frame, round)) {
        card->autorelease();
        return card;
    }
    // Drops the one reference held since new, which destroys a card whose init failed part way. On
    // success the reference is handed to the autorelease pool, so the caller must add or retain
    // the card.
    card->release();
    return nullptr;
}

CardObject* CardObject::createEmptyCard(const engine::Rect& frame) {
    auto* card = new CardObject();
    if (card->initEmptyCard(frame)) {
        card->autorelease();
        return card;
    }
    card->release();
    return nullptr;
}

// Column c draws from the fifteen numbers starting at 15c + 1, so column 3 holds numbers from 46
// to 60 and no number occurs twice on a card. The result is indexed column first, which the cell
// index c * n + r relies on.
CardObject::NumberLayout CardObject::makeNumbers() {
    const int n = cardGridSize(StaticVars::s_gameMode);
    NumberLayout layout(n);
    for (int c = 0; c < n; ++c) {
        std::vector<int> band(15);
        for (int i = 0; i < 15; ++i) band[i] = 15 * c + 1 + i;
        // Two, three or four passes.
        const uint32_t passes = arc4random32() % 3 + 2;
        for (uint32_t p = 0; p < passes; ++p) shuffleFromDevice(band);
        layout[c].assign(band.begin(), band.begin() + n);
    }
    return layout;
}

engine::Size CardObject::getCardSize() {
    return StaticVars::s_gameMode == kModeSpecial1 ? kCardSize4x4 : kCardSize5x5;
}

// The cell's rectangle in card space, with row 0 at the bottom. In an ordinary room column 2, row
// 2 starts at (150, 231); the 4x4 room has larger cells and wider margins.
engine::Rect CardObject::getCellFrame(int column, int row) {
    const int mode = StaticVars::s_gameMode;
    if (mode == kModeSpecial1) return {76.0f * column + 38, 76.0f * row + 93, 76, 76};
    if (mode == kModeSpecial2) return {70.0f * column + 10, 70.0f * row + 92, 70, 70};
    return {70.0f * column + 10, 70.0f * row + 91, 70, 70};
}

// Cards stand in pairs, even indices on the left and odd ones on the right, and a fifth of the
// width beyond 764 widens the space between them. At a page width of 964 the gap is 40, which puts
// the left card at x = 90 and the right one at x = 512.
engine::Vec2 CardObject::getPagePosition(int cardIndex, float pageWidth) {
    const float gap = (pageWidth - 764) * 0.2f;
    if (cardIndex % 2 == 0) return {pageWidth / 2 - 372 - gap / 2, 10};
    return {pageWidth / 2 + 10 + gap / 2, 10};
}

// The price in bingo chips, growing with the last four digits of the room code except in the
// tournament. Room 20001 gives theme 1: 4 chips in an ordinary room, 9 in a special one. Theme 0
// still costs 2 or 6.
int CardObject::getChangePrice(int gameMode, int roomCode) {
    const int theme = roomCode % 10000;
    if (gameMode == kModeTournament) return 5;
    if (isSpecialRoom(gameMode)) return theme * 3 + 6;
    return theme * 2 + 2;
}

void CardObject::buildBoard(bool emptyCard) {
    const float width = getContentSize().width;
    const float x = (mode_ == kModeSpecial1 || emptyCard) ? width / 2 : width / 2 - 2;
    board_ = engine::Sprite::create(boardPicture(mode_));
    board_->setName("board");
    board_->setPosition(x, emptyCard ? kEmptyBoardY : kBoardY);
    if (emptyCard) board_->setOpacity(kEmptyBoardOpacity);
    addChild(board_.get(), kZBoard);
}

bool CardObject::initEmptyCard(const engine::Rect& frame) {
    if (!initWithColor(engine::Color4B(0, 0, 0, 0), frame.size.width, frame.size.height))
        return false;
    mode_ = StaticVars::s_gameMode;
    gridSize_ = cardGridSize(mode_);
    setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    setPosition(frame.origin);
    // An empty card is finished from the start and has neither cells nor buttons, so the play
    // methods return at their first check and setControlsActive skips its null buttons.
    finished_ = true;
    place_ = 0;
    buildBoard(true);
    return true;
}

bool CardObject::init(const engine::Rect& frame, CardRound* round) {
    if (!initWithColor(engine::Color4B(0, 0, 0, 0), frame.size.width, frame.size.height))
        return false;
    mode_ = StaticVars::s_gameMode;
    gridSize_ = cardGridSize(mode_);
    round_ = round;
    setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    setPosition(frame.origin);
    finished_ = didBingo_ = false;
    place_ = 0;

    const NumberLayout layout = makeNumbers();

    bingoButton_ = createBingoButton();
    // Both button listeners capture a bare this; the buttons are children of the card and are
    // meant to live no longer than it does.
    bingoButton_->addClickEventListener([this](engine::Ref*) {
        Common::playEffectSound(kClickSound);
        checkBingo();
    });

    changeButton_ = engine::Button::create(kChangeButtonImage);
    changeButton_->setName("change_button");
    changeButton_->setZoomScale(0.1f);
    auto* price = engine::Label::createWithTTF(
        std::to_string(getChangePrice(mode_, round_ ? round_->getRoomCode() : 0)), kButtonFont,
        kChangePriceSize);
    price->setName("change_price");
    price->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    price->setTextColor(engine::Color4B::WHITE);
    price->enableOutline(engine::Color4B::BLACK, 1);
    price->setPosition(kChangePricePos);
    changeButton_->addChild(price);
    changeButton_->addClickEventListener([this](engine::Ref* button) {
        Common::playEffectSound(kClickSound);
        changeCard(button);
    });

    buildBoard(false);
    bingoButton_->setPosition(mode_ == kModeSpecial1 ? kBingoPosS1 : kBingoPos);
    changeButton_->setPosition(mode_ == kModeSpecial1 ? kChangePosS1 : kChangePos);
    addChild(bingoButton_.get(), kZBingoButton);
    addChild(changeButton_.get(), kZChangeButton);

    const int n = gridSize_;
    std::vector<int> candidates;
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            auto* cell = CellObject::create(
                getCellFrame(c, r), [this](CellObject* touched) { onCellDaubed(touched); },
                CellStatusType::Open, ItemType::None);
            // Fails the whole init; create then releases the card together with the cells already
            // added.
            if (!cell) return false;
            // Cells must enter cells_ in this order, because the position in the vector is also
            // the bit number in the pattern masks: column 2, row 2 of a 5x5 card is 12, the
            // centre.
            const int index = c * n + r;
            cell->setName("cell_" + std::to_string(index));
            cell->setNumber(layout[c][r]);
            addChild(cell, kZCell);
            cells_.emplace_back(cell);
            // The centre receives a number but does not show it, and it is left out of the
            // candidates so that neither an item nor a gem lands on it.
            if (n == 5 && index == BingoPatterns::kCentre) {
                cell->setStatus(CellStatusType::FreeDaub, false);
                if (mode_ == kModeSpecial2) cell->setCheckVisible(true);
            } else {
                cell->showNumber();
                candidates.push_back(index);
            }
        }
    }
    placeItemsAndGems(std::move(candidates));
    return true;
}

// Shuffling the candidates and taking them from the front picks distinct cells. The list is taken
// by value because it is reordered here.
void CardObject::placeItemsAndGems(std::vector<int> candidates) {
    const std::vector<ItemType> items = startingItems();
    shuffleFromDevice(candidates);
    for (std::size_t j = 0; j < items.size() && j < candidates.size(); ++j) {
        CellObject* cell = cells_[candidates[j]].get();
        cell->addItem(items[j]);
        // Draws the cell above its neighbours; redeal and changeCard lower it again when they
        // clear the item.
        reorderChild(cell, kZCellWithItem);
    }

    if (mode_ == kModeSpecial2) {
        // A fresh shuffle makes the gems independent of the items, so one cell may carry both.
        shuffleFromDevice(candidates);
        for (int j = 0; j < BingoPatterns::kGemsPerCard && j < static_cast<int>(candidates.size());
             ++j)
            cells_[candidates[j]]->addGem();
    }

    Common::playEffectSound(kItemDropSound);
}

// Starts a new play on the same nodes instead of building a card again. Old state goes first and
// new contents come last: a countdown left running would later clear frozen_ and switch the
// controls in the middle of the new play.
void CardObject::redeal() {
    if (cells_.empty()) return;
    engine::RefPtr<CardObject> keep = this;
    // What the last play left: a bad-bingo countdown, the covers, the rising experience.
    stopAllActions();
    // The inner loop repeats per name because several experience labels can be rising at once. The
    // bad-bingo text and countdown are children of their overlay and leave with it.
    for (const char* left : {"didbingo_overlay", "bingo_text", "badbingo_overlay", "xp_label"})
        while (engine::Node* node = getChildByName(left)) node->removeFromParent();
    finished_ = didBingo_ = frozen_ = false;
    place_ = 0;

    const NumberLayout layout = makeNumbers();
    const int n = gridSize_;
    std::vector<int> candidates;
    for (int index = 0; index < n * n; ++index) {
        CellObject* cell = cells_[index].get();
        // Item and gem are cleared before the new deal; gems left over would come on top of the
        // seven dealt afterwards.
        cell->resetItem();
        cell->removeGem();
        reorderChild(cell, kZCell);
        cell->setNumber(layout[index / n][index % n]);
        const bool centre = n == 5 && index == BingoPatterns::kCentre;
        if (centre) {
            cell->setStatus(CellStatusType::FreeDaub, true);
            if (mode_ == kModeSpecial2) cell->setCheckVisible(true);
        } else {
            cell->setStatus(CellStatusType::Open, true);
            cell->showNumber();
            candidates.push_back(index);
        }
        cell->setTouchEnabled(!centre);
    }
    // Called directly rather than through setEnable, which would keep the buttons hidden if the
    // round still reports itself as over.
    setControlsActive(true);
    placeItemsAndGems(std::move(candidates));
}

// Reaches the existing cells and also decides whether showXp creates its labels; experience is
// booked either way.
void CardObject::setEffectsShown(bool shown) {
    effectsShown_ = shown;
    for (const auto& cell : cells_) cell->setEffectsShown(shown);
}

CellObject* CardObject::getCell(int index) const {
    // An index outside the card, or any index on an empty card, gives null.
    if (index < 0 || index >= static_cast<int>(cells_.size())) return nullptr;
    return cells_[index].get();
}

uint32_t CardObject::getDaubedMask() const {
    updatePattern();
    return daubedMask_;
}

// Recomputes the mask and the win flag only when the revision shared by all cells has moved, so a
// change on another card also causes a rescan. The cache is right only as long as each change of a
// cell's status, item or gem moves that revision.
void CardObject::updatePattern() const {
    if (patternRevision_ == CellObject::revision()) return;
    patternRevision_ = CellObject::revision();
    uint32_t daubed = 0;
    for (std::size_t k = 0; k < cells_.size(); ++k)
        if (cells_[k]->isDaubed()) daubed |= BingoPatterns::bit(static_cast<int>(k));
    daubedMask_ = daubed;
    if (mode_ == kModeSpecial1) {
        // The 4x4 room needs all sixteen cells, a mask of 65535.
        winning_ = daubed == BingoPatterns::fullCard(gridSize_);
    } else if (mode_ == kModeSpecial2) {
        int gems = 0;
        for (const auto& cell : cells_) gems += cell->hasGem() && cell->isDaubed();
        winning_ = gems >= BingoPatterns::kGemsForBingo;
    } else {
        winning_ = BingoPatterns::countCompletePatterns(daubed, mode_ == kModeTournament) >= 1;
        // Tried only when no pattern is complete, and it stops at the first hit: one daubed
        // Instant Bingo wins without any line.
        for (std::size_t k = 0; !winning_ && k < cells_.size(); ++k)
            winning_ = cells_[k]->isDaubed() && cells_[k]->getItem() == ItemType::InstantBingo;
    }
}

// Hides the buttons as well as disabling them, so an inactive card shows neither.
void CardObject::setControlsActive(bool active) {
    for (engine::Button* button : {bingoButton_.get(), changeButton_.get()}) {
        if (!button) continue;
        button->setTouchEnabled(active);
        button->setVisible(active);
    }
}

void CardObject::onCellDaubed(CellObject* cell) {
    if (!cell || !round_) return;
    // A marked cell whose number was not called stays Marked and earns nothing. checkBingo finds
    // it later and freezes the card for it.
    if (!round_->isNumberCalled(cell->getNumber()) || cell->getStatus() != CellStatusType::Marked)
        return;
    // Taking the item can call bingo, and the round's answer to that might release the card; this
    // reference keeps it alive until the method returns.
    engine::RefPtr<CardObject> keep = this;
    round_->fillPowerGauge();
    // The daub comes before the item, so that a bingo called by the item already finds this cell
    // counted in the mask.
    cell->setStatus(CellStatusType::Daubed, false);
    const int itemExperience = cell->takeItem([this] { callBingo(); }, false);
    const int daubExperience = currentConfig().daub_xp;
    bookReward(RewardDataType::Exp, daubExperience);
    // The label shows the sum, but only the daub's share is booked in this method. With 10 from
    // the item and a daub_xp of 2, it reads XP+12 while 2 is booked here.
    showXp(cell, itemExperience + daubExperience);
}

void CardObject::showXp(CellObject* cell, int experience) {
    if (!effectsShown_) return;
    const std::string text = format("XP+%d", experience);
    auto* label = engine::Label::createWithTTF(text, kXpFont, kXpSize);
    label->setName("xp_label");
    label->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    label->setTextColor(kXpColour);
    const engine::Size& size = cell->getContentSize();
    label->setPosition(cell->getPosition() + engine::Vec2(size.width / 2, size.height / 2));
    // A child of the card rather than of the cell, so it is drawn above the neighbouring cells. It
    // rises for one second while fading and then removes itself.
    addChild(label, kZXp);
    label->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveBy::create(1, engine::Vec2(0, 100)),
                              engine::FadeOut::create(1), nullptr),
        engine::RemoveSelf::create(), nullptr));
}

// Marks are examined before patterns: a single marked number that was not called freezes the card
// even if a line is complete. Open cells carry no claim and free daubs need no call, so both are
// skipped. Without a round no number counts as called.
void CardObject::checkBingo() {
    if (cells_.empty() || finished_) return;
    for (const auto& cell : cells_) {
        const CellStatusType status = cell->getStatus();
        if (status == CellStatusType::Open || status == CellStatusType::FreeDaub) continue;
        if (!round_ || !round_->isNumberCalled(cell->getNumber())) {
            freeze(-1, nullptr);
            return;
        }
    }
    if (hasWinningPattern())
        callBingo();
    else
        freeze(-1, nullptr);
}

bool CardObject::hasWinningPattern() const {
    updatePattern();
    return winning_;
}

const char* CardObject::overlayPicture(bool bingo) const {
    if (mode_ == kModeSpecial1) return bingo ? kDidBingo4x4 : kBadBingo4x4;
    return bingo ? kDidBingo5x5 : kBadBingo5x5;
}

void CardObject::callBingo() {
    // One bingo per card: a second call (two Instant Bingo items collected by one Double
    // Cell) would book the same card twice.
    if (cells_.empty() || didBingo_) return;
    // Held until the end because addBingo hands the card to the round, whose reaction is outside
    // this method's control.
    engine::RefPtr<CardObject> keep = this;
    if (bingoButton_) bingoButton_->setTouchEnabled(false);
    if (!finished_) {
        for (const auto& cell : cells_) cell->setTouchEnabled(false);
        setControlsActive(false);
    }
    // Both flags are set before the round is told. A call that comes back into this card then
    // stops at the guards, and setEnable can no longer switch the cells on again.
    finished_ = true;
    didBingo_ = true;
    Common::playEffectSound((arc4random32() & 1) ? kBingoSound2 : kBingoSound1);

    showBingoCover(this, board_->getPosition(), overlayPicture(true));

    if (round_) round_->addBingo(this);
}

engine::Button* CardObject::createBingoButton() {
    engine::Button* button = engine::Button::create(kBingoButtonImage);
    button->setName("bingo_button");
    button->setScale9Enabled(true);
    button->setCapInsets(kBingoButtonInsets);
    button->setContentSize(kBingoButtonSize);
    button->setZoomScale(0.1f);
    button->setTitleFontName(kButtonFont);
    button->setTitleFontSize(kBingoTitleSize);
    button->setTitleText(kBingoTitle);
    button->getTitleLabel()->enableOutline(kBingoTitleOutline, 2);
    return button;
}

// Takes its target node and position as arguments and touches no state of the card, so it can
// cover a node that is not a CardObject.
void CardObject::showBingoCover(engine::Node* card, const engine::Vec2& at, const char* cover) {
    auto* white = engine::Sprite::create(cover);
    white->setName("didbingo_overlay");
    white->setPosition(at);
    card->addChild(white, kZDidBingo);

    auto* text = engine::Sprite::create(kBingoText);
    text->setName("bingo_text");
    text->setPosition(at);
    text->setOpacity(0);
    text->setScale(0);
    card->addChild(text, kZBingoText);
    // The text grows from 0 to 1.1, dips to 0.95 and settles at 1.0; the three steps last 0.5
    // seconds together, as long as the fade-in beside them.
    text->runAction(engine::Spawn::create(
        engine::FadeIn::create(0.5f),
        engine::Sequence::create(engine::ScaleTo::create(0.4f, 1.1f),
                                 engine::ScaleTo::create(0.05f, 0.95f),
                                 engine::ScaleTo::create(0.05f, 1.0f), nullptr),
        nullptr));
}

// Both starts the penalty and counts it down. freeze(-1) covers the card and shows 00:05; a second
// later it calls itself with 4 and the same label, and so on until the call with 0 removes the
// cover and gives the controls back. Callers outside the countdown pass -1 and null.
void CardObject::freeze(int seconds, engine::Label* countdown) {
    if (cells_.empty()) return;
    engine::RefPtr<CardObject> keep = this;
    if (seconds < 0) {
        if (!finished_) {
            for (const auto& cell : cells_) cell->setTouchEnabled(false);
            setControlsActive(false);
        }
        // Set for the whole countdown so that a setEnable(true) from elsewhere cannot lift the
        // penalty early.
        frozen_ = true;
        Common::playEffectSound(kBadBingoSound);

        auto* cover = engine::Sprite::create(overlayPicture(false));
        cover->setName("badbingo_overlay");
        cover->setPosition(board_->getPosition());
        addChild(cover, kZBadBingo);
        const float centreX = getContentSize().width / 2;

        auto* text = engine::Sprite::create(kBadBingoText);
        text->setName("badbingo_text");
        // The text and the countdown belong to the cover and vanish with it, so their card
        // coordinates are converted into the cover's space.
        text->setPosition(inChild(cover, {centreX, kBadBingoTextY}));
        cover->addChild(text);

        countdown = engine::Label::createWithTTF("", kButtonFont, kCountdownSize);
        countdown->setName("badbingo_countdown");
        countdown->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
        countdown->enableOutline(engine::Color4B::BLACK, 2);
        countdown->setPosition(inChild(cover, {centreX, kCountdownY}));
        cover->addChild(countdown);
        seconds = kFreezeSeconds;
    }

    if (seconds > 0) {
        if (countdown) countdown->setString(countdownText(seconds));
        // A counted reference, because resume may remove the cover, and with it the label, before
        // the next second has passed.
        engine::RefPtr<engine::Label> label = countdown;
        runAction(engine::Sequence::create(
            engine::DelayTime::create(1),
            engine::CallFunc::create([this, label, seconds] { freeze(seconds - 1, label.get()); }),
            nullptr));
        return;
    }

    if (countdown) {
        countdown->setString(countdownText(0));
        if (engine::Node* cover = countdown->getParent()) cover->removeFromParent();
    }
    // Must come before setEnable, which keeps the controls off while frozen_ is true.
    frozen_ = false;
    setEnable(true);
}

// A finished card ignores the call in both directions; callBingo has already switched it off.
// Otherwise a request to enable also needs the card unfrozen and the round still running.
void CardObject::setEnable(bool on) {
    if (finished_) return;
    // Once the round is over no card comes back, even when a bad-bingo countdown ends after it.
    const bool active = on && !frozen_ && !(round_ && round_->isRoundOver());
    for (const auto& cell : cells_) cell->setTouchEnabled(active);
    setControlsActive(active);
}

// Ends a freeze without waiting for the countdown. The overlay may be null, and the controls still
// stay off if the card is finished or the round is over.
void CardObject::resume(engine::Node* overlay) {
    frozen_ = false;
    if (overlay) overlay->removeFromParent();
    setEnable(true);
}

// Passes the request on to the round and changes no flag of the card; a round already over is not
// told again.
void CardObject::finishGame() {
    if (round_ && !round_->isRoundOver()) round_->finishGame();
}

// Places one power item on random open cells. Single and Double Cell, and Instant Bingo in a
// special room, daub one, two or three cells at once; the other kinds lay the item on one cell to
// be collected later. With fewer open cells than needed, the rest is dropped.
void CardObject::setItem(ItemType item) {
    if (cells_.empty() || finished_ || didBingo_) return;
    engine::RefPtr<CardObject> keep = this;
    const bool special = isSpecialRoom(mode_);
    int remaining = 1;
    if (item == ItemType::DoubleCell) remaining = 2;
    if (item == ItemType::InstantBingo && special) remaining = 3;
    const bool daubs = item == ItemType::SingleCell || item == ItemType::DoubleCell ||
                       (item == ItemType::InstantBingo && special);

    std::vector<int> candidates;
    for (std::size_t k = 0; k < cells_.size(); ++k)
        if (cells_[k]->getStatus() == CellStatusType::Open)
            candidates.push_back(static_cast<int>(k));
    shuffleFromDevice(candidates);

    auto handled = [this, &remaining](CellObject* cell) {
        reorderChild(cell, kZCellWithItem);
        Common::playEffectSound(kItemDropSound);
        --remaining;
    };
    for (int index : candidates) {
        if (remaining <= 0) break;
        CellObject* cell = cells_[index].get();
        if (daubs) {
            // Noted before the free daub changes the cell. An item already lying there is then
            // collected as if the player had daubed the cell, and an Instant Bingo among them
            // calls bingo straight away.
            const bool carries = cell->getItem() != ItemType::None;
            cell->addFreeDaub();
            if (carries) cell->takeItem([this] { callBingo(); }, false);
            handled(cell);
        } else if (cell->getItem() == ItemType::None) {
            cell->addItem(item);
            handled(cell);
        }
    }
    if (!daubs) {
        // Every open cell already carries an item: replace one.
        for (int index : candidates) {
            // Replaces the item on the first open cell in shuffled order and stops there. With no
            // open cell at all, nothing is placed.
            if (remaining <= 0) break;
            CellObject* cell = cells_[index].get();
            if (cell->getStatus() != CellStatusType::Open) continue;
            cell->addItem(item);
            handled(cell);
        }
    }
}

void CardObject::changeCard(engine::Ref* /*button*/) {
    if (cells_.empty() || finished_) return;
    engine::RefPtr<CardObject> keep = this;
    const int price = getChangePrice(mode_, round_ ? round_->getRoomCode() : 0);
    // A balance equal to the price is enough. Nothing on the card has changed yet, so a player
    // sent to the shop returns to the same card.
    if (bingoChipBalance() < price) {
        if (round_) round_->showShop(ShopTab::BingoChips);
        return;
    }
    Common::playEffectSound(kCardChangeSound);
    // The cost is booked as a negative reward and also taken from the balance; for a price of 4
    // the booked amount is -4.
    bookReward(RewardDataType::ChangeCardChips, -price);
    spendBingoChips(price);

    const NumberLayout layout = makeNumbers();
    std::vector<ItemType> items = startingItems();
    // Items are taken from the back below and some may go unused, so their order must be random.
    shuffleFromDevice(items);

    std::vector<int> gems;
    if (mode_ == kModeSpecial2) {
        // The 24 positions stand for the cells other than the centre. Drawn ones are erased, so no
        // gem is picked twice. Position 11 stays cell 11, 12 becomes cell 13 and 23 becomes cell
        // 24.
        std::vector<int> positions(24);
        for (int e = 0; e < 24; ++e) positions[e] = e;
        for (int g = 0; g < BingoPatterns::kGemsPerCard; ++g) {
            const std::size_t pick = arc4random32() % positions.size();
            const int e = positions[pick];
            positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(pick));
            gems.push_back(e < BingoPatterns::kCentre ? e : e + 1);  // never the centre
        }
        // The loop below visits cells in rising order and compares with the front entry alone, so
        // an unsorted list would lose gems.
        std::sort(gems.begin(), gems.end());
    }

    const int n = gridSize_;
    for (int i = 0; i < n * n; ++i) {
        CellObject* cell = cells_[i].get();
        cell->setNumber(layout[i / n][i % n]);
        // Before any addItem, so that nothing of the old card's items survives the change.
        cell->resetItem();
        reorderChild(cell, kZCell);
        if (n == 5 && i == BingoPatterns::kCentre) {
            cell->setStatus(CellStatusType::FreeDaub, true);
            if (mode_ == kModeSpecial2) cell->setCheckVisible(true);
            // Skips gem handling as well: the centre is left out whenever gems are dealt, so there
            // is none to remove.
            continue;
        }
        cell->setStatus(CellStatusType::Open, true);
        // Each cell has its own 13 % chance while items remain, about three hits over 24 cells, so
        // a changed card can end up with fewer items than a new one.
        if (!items.empty() && arc4random32() % 100 <= kChangeItemChance) {
            cell->addItem(items.back());
            items.pop_back();
            reorderChild(cell, kZCellWithItem);
        }
        if (mode_ == kModeSpecial2) {
            cell->removeGem();
            if (!gems.empty() && gems.front() == i) {
                cell->addGem();
                gems.erase(gems.begin());
            }
        }
        // Numbers called earlier in the round are daubed at once. This must follow the placing of
        // items, so that one under such a number is collected too. No daub experience, power gauge
        // or label comes from it, and a pattern completed this way still has to be claimed with
        // the BINGO button.
        if (round_ && round_->isNumberCalled(cell->getNumber())) {
            cell->setStatus(CellStatusType::Daubed, true);
            cell->takeItem(nullptr, false);  // an Instant Bingo collected here calls nothing
        }
        cell->animateNumber();
    }
    Common::playEffectSound(kItemDropSound);
}
