// The players panel and the place suffix.
#include "game/round/PlayerStatusLayer.h"

#include <algorithm>

#include "engine/action/IntervalActions.h"
#include "engine/action/Repeat.h"
#include "engine/action/Sequence.h"
#include "engine/draw/Sprite.h"
#include "game/common/ResourceNames.h"

namespace {
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;

// The top block: bingos left.
constexpr const char* kTopBlock = "player_bg0.png";
// This height and the gap below only place the blocks; the blocks' own size comes from their
// pictures.
constexpr float kTopBlockHeight = 66;
constexpr const char* kBingosLeftText = "BINGOS\nLEFT";
// Positions of the texts and icons are in the coordinates of the block they are added to, not of
// the whole panel.
constexpr engine::Vec2 kBingosLeftTextPos{90, 33};
constexpr float kBingosLeftTextSize = 18;
constexpr float kBingosLeftTextLineSpacing = -3;
constexpr engine::Vec2 kBingosLeftPos{50, 33};
constexpr float kBingosLeftSize = 44;
constexpr float kPulseTime = 0.2f;
constexpr float kPulseUp = 1.2f;
constexpr float kPulseDown = 0.88f;
constexpr float kBlinkTime = 0.2f;
// A finite count that outlasts a round in practice: 10000 blinks of 0.4 s each are 4000 s, a
// little over an hour.
constexpr unsigned kBlinkRepeats = 10000;

// The block below it: the players and the list of bingos.
constexpr const char* kPlayersBlock = "player_bg1.png";
constexpr float kPlayersBlockGap = 10;
constexpr engine::Size kPlayersBlockSize{178, 240};
constexpr const char* kPlayerIcon = "icon_man.png";
constexpr engine::Vec2 kPlayerIconPos{26, 214};
constexpr engine::Vec2 kPlayerCountPos{84, 214};  // right edge
constexpr float kPlayerCountSize = 30;
constexpr const char* kPlayersText = "PLAYERS";
constexpr engine::Vec2 kPlayersTextPos{90, 212};  // left edge
constexpr float kPlayersTextSize = 16;
constexpr engine::Size kPlaceListSize{158, 180};
constexpr engine::Vec2 kPlaceListCentre{88, 95};
constexpr float kPlaceListMargin = 2;

// A row of the list.
constexpr engine::Size kRowSize{157, 52};
constexpr const char* kPlayerRowBackground = "player_bg3.png";
constexpr const char* kOpponentRowBackground = "player_bg2.png";
constexpr const char* kMeText = "ME!";
constexpr engine::Vec2 kMePos{26, 15};
constexpr float kMeSize = 18;
constexpr engine::Color3B kPlaceColor{255, 255, 200};
// Right edge, vertical centre: the suffix right after the number is up to 15 wide ("nd"), so at
// 80 it ends at least 5 clear of "Bingo!" at 100.
constexpr engine::Vec2 kPlacePos{80, 27};
constexpr float kPlaceSize = 20;
// The top edge of the suffix, which hangs from it and so stands raised beside the place number,
// whose centre is at 27.
constexpr float kSuffixTop = 38;
constexpr float kSuffixSize = 12;
constexpr const char* kBingoText = "Bingo!";
constexpr engine::Vec2 kBingoTextPos{100, 26};  // left edge
constexpr float kBingoTextSize = 16;

// The anchor decides which point of the text stays at `position` when its length changes: {0, 0.5}
// fixes the left edge, {1, 0.5} the right edge and {0.5, 0.5} the centre.
engine::Label* makeLabel(const std::string& text, const char* font, float size,
                         const engine::Vec2& anchor, const engine::Vec2& position,
                         const std::string& name) {
    engine::Label* label = engine::Label::createWithTTF(text, font, size);
    label->setName(name);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    return label;
}
}  // namespace

std::string placeSuffix(int place, bool capitals) {
    const char* suffix = "th";
    const int lastTwo = place % 100;
    // The teens are caught by the last two digits before the last digit is looked at: 112 leaves
    // 12 and keeps "th", while 122 leaves 22, goes on to the switch with 2 and gets "nd".
    if (place > 0 && (lastTwo < 11 || lastTwo > 19)) {
        switch (place % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    std::string text = suffix;
    if (capitals) std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    return text;
}

PlayerStatusLayer* PlayerStatusLayer::create(const engine::Size& size) {
    auto* layer = new PlayerStatusLayer();
    if (!layer->init(size)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool PlayerStatusLayer::init(const engine::Size& size) {
    if (!engine::LayerColor::initWithColor(engine::Color4B(0, 0, 0, 0), size.width, size.height))
        return false;

    engine::Sprite* top = engine::Sprite::createWithSpriteFrameName(kTopBlock);
    top->setName("bingos_left_block");
    // Blocks are placed by their centres and stacked down from the top edge: for a height of 420
    // this one is at 420 - 33 = 387.
    top->setPosition(size.width / 2, size.height - kTopBlockHeight / 2);
    addChild(top, 0);
    engine::Label* leftText = makeLabel(kBingosLeftText, kNumberFont, kBingosLeftTextSize,
                                        {0, 0.5f}, kBingosLeftTextPos, "bingos_left_text");
    leftText->setAlignment(engine::TextHAlignment::LEFT);
    leftText->setLineSpacing(kBingosLeftTextLineSpacing);
    top->addChild(leftText);
    // Held as a member because setBingoLeftCount rewrites it later; the "BINGOS LEFT" text beside
    // it never changes and is left to its parent. The "0" stands until the first count arrives.
    bingoLeftLabel_ =
        makeLabel("0", kNumberFont, kBingosLeftSize, {0.5f, 0.5f}, kBingosLeftPos, "bingos_left");
    top->addChild(bingoLeftLabel_.get());

    engine::Sprite* players = engine::Sprite::createWithSpriteFrameName(kPlayersBlock);
    players->setName("players_block");
    // Below the top block and the gap: for a height of 420 the centre is at 420 - 66 - 10 - 120 =
    // 224.
    players->setPosition(size.width / 2, size.height - kTopBlockHeight - kPlayersBlockGap -
                                             kPlayersBlockSize.height / 2);
    addChild(players, 0);
    engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(kPlayerIcon);
    icon->setName("players_icon");
    icon->setPosition(kPlayerIconPos);
    players->addChild(icon);
    // Anchored at its right edge, so a longer count grows to the left, away from the "PLAYERS"
    // text that starts at x 90.
    playerCountLabel_ =
        makeLabel("0", kNumberFont, kPlayerCountSize, {1, 0.5f}, kPlayerCountPos, "player_count");
    playerCountLabel_->setAlignment(engine::TextHAlignment::RIGHT);
    players->addChild(playerCountLabel_.get());
    players->addChild(makeLabel(kPlayersText, kNumberFont, kPlayersTextSize, {0, 0.5f},
                                kPlayersTextPos, "players_text"));

    // The list starts empty, and getRowCount reads the places given so far from it, so it should
    // hold nothing but the rows of addPlayer.
    placeList_ = engine::ListView::create();
    placeList_->setName("place_list");
    placeList_->setContentSize(kPlaceListSize);
    placeList_->setAnchorPoint({0.5f, 0.5f});
    placeList_->setPosition(kPlaceListCentre);
    placeList_->setScrollBarEnabled(false);
    placeList_->setItemsMargin(kPlaceListMargin);
    players->addChild(placeList_.get());
    return true;
}

// Runs in a fixed order: text, pulse, the start of the blinking at kBlinkFrom, then the stop at 0
// or less. The stop comes last so that it also ends the pulse this same call has just started.
void PlayerStatusLayer::setBingoLeftCount(int n) {
    engine::Label* label = bingoLeftLabel_.get();
    label->setString(std::to_string(std::max(n, 0)));
    // The pulse grows the count to 1.2 and settles at 0.88, not at 1, so the count rests slightly
    // smaller after it and the next pulse starts from there. It has no tag, so stopping the blink
    // by its tag leaves it running.
    label->runAction(engine::Sequence::create(engine::ScaleTo::create(kPulseTime, kPulseUp),
                                              engine::ScaleTo::create(kPulseTime, kPulseDown)));
    // An equality, not "at most": the blinking starts once at 15 and simply runs on through 14, 13
    // and so on, without being restarted at each call.
    if (n == kBlinkFrom) {
        // A second call with 15 would otherwise lay another blink over the first, both tinting the
        // same label.
        label->stopAllActionsByTag(kBlinkActionTag);
        auto* blink = engine::Repeat::create(
            engine::Sequence::create(engine::TintTo::create(kBlinkTime, engine::Color3B::RED),
                                     engine::TintTo::create(kBlinkTime, engine::Color3B::WHITE)),
            kBlinkRepeats);
        blink->setTag(kBlinkActionTag);
        label->runAction(blink);
    }
    if (n <= 0) {
        label->stopAllActions();
        // The blink may be cut off halfway to red, so the colour has to be put back by hand.
        label->setColor(engine::Color3B::WHITE);
    }
}

void PlayerStatusLayer::setPlayerCount(int n) {
    playerCountLabel_->setString(std::to_string(n));
}

// Builds the row completely, appends it and returns the new row count, which equals the place
// written on the row. The place depends only on how many rows exist: with three in the list, the
// next call makes "4th" and returns 4, whoever `who` is.
int PlayerStatusLayer::addPlayer(int who) {
    const bool mine = who == kPlayerRow;
    // Counted before the row is appended, hence the + 1.
    const int place = getRowCount() + 1;

    engine::Node* row = engine::Node::create();
    row->setName(mine ? "my_place_row" : "place_row");
    row->setContentSize(kRowSize);
    row->setAnchorPoint({0.5f, 0.5f});
    // The two kinds of row differ in the background, the row's name and the "ME!" label; the
    // place, suffix and "Bingo!" text are made alike for both.
    engine::Sprite* background = engine::Sprite::createWithSpriteFrameName(
        mine ? kPlayerRowBackground : kOpponentRowBackground);
    background->setName("place_row_bg");
    background->setPosition(kRowSize.width / 2, kRowSize.height / 2);
    row->addChild(background, 0);
    if (mine) {
        engine::Label* me =
            makeLabel(kMeText, kTextFont, kMeSize, {0.5f, 0.5f}, kMePos, "place_me");
        me->enableOutline(engine::Color4B::BLACK, 1);
        row->addChild(me, 1);
    }
    // The number's right edge stays at x 80, so 7 and 12 both end where the suffix begins.
    engine::Label* number = makeLabel(std::to_string(place), kNumberFont, kPlaceSize, {1, 0.5f},
                                      kPlacePos, "place_number");
    number->setTextColor(engine::Color4B(kPlaceColor));
    row->addChild(number, 1);
    // Its left edge shares the x of the number's right edge, so the two read as one word such as
    // "2nd" without measuring the number.
    engine::Label* suffix = makeLabel(placeSuffix(place), kTextFont, kSuffixSize, {0, 1},
                                      {kPlacePos.x, kSuffixTop}, "place_suffix");
    suffix->setTextColor(engine::Color4B(kPlaceColor));
    row->addChild(suffix, 1);
    engine::Label* bingo =
        makeLabel(kBingoText, kTextFont, kBingoTextSize, {0, 0.5f}, kBingoTextPos, "place_bingo");
    bingo->setTextColor(engine::Color4B(kPlaceColor));
    row->addChild(bingo, 1);

    placeList_->pushBackCustomItem(row);
    // Has to follow the append, so that the bottom jumped to includes the new row.
    placeList_->jumpToBottom();
    return getRowCount();
}
