// The player holder: reward counters and configuration draws, the user record and collections
// taken from answers, and the status panel.
#include "game/account/UserData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/service/FileUtils.h"
#include "game/app/Navigation.h"
#include "game/app/ShopTab.h"
#include "game/common/PictureFiles.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/net/EncryptUtil.h"
#include "game/net/NativeHelper.h"
#include "game/net/ResponsePacket.h"
#include "game/net/TextNumber.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::RefPtr;
using engine::Sprite;
using engine::Vec2;

namespace {
// Keeps the player's state for the process: the user record, configuration, collections, encrypted
// reward counters and the status panel that displays the record. Answers enter through
// refreshWithResponsePacket, which replaces the parts they carry and redraws the panel through
// refreshNumber. Spending during a round is both taken from the held record and listed, so that a
// new record arriving before the round closes can be reduced by the same sums. Countdowns are
// counted from clockBase_, which has to move whenever they are brought up to date.
bool validType(RewardDataType type) {
    int t = static_cast<int>(type);
    return t >= 1 && t <= RewardData::kCount;
}

// The status panel; y of the panel's own children is measured down from its top (H - offset).
constexpr const char* kLevelBadgeImage = "images/UserDataImages/lv_bg.png";
constexpr Vec2 kLevelBadgePos{169, 47};  // (x, H - y)
constexpr const char* kPlaceholderPicture = "images/CommonImages/nopic.png";
constexpr Vec2 kPicturePos{76, 36};
constexpr engine::Size kPictureSize{58, 58};
constexpr const char* kLevelIconImage = "images/UserDataImages/icon_lv.png";
constexpr Vec2 kLevelIconPos{24, 54};
constexpr const char* kExpBarImage = "images/UserDataImages/exp_bar.png";
constexpr Vec2 kExpBarPos{114, 50};
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr float kExpLabelSize = 28;
constexpr Vec2 kExpLabelPos{122, 50};
constexpr const char* kNameFont = "Arial Rounded MT Bold";
constexpr float kNameSize = 20;
constexpr Color4B kNameColor{40, 15, 2, 255};
constexpr Vec2 kNamePos{116, 20};
constexpr float kLevelSize = 24;
constexpr float kLevelSizeAbove99 = 20;
// The level stands on the star, white with a dark edge on its gold.
constexpr Color4B kLevelColor{255, 255, 255, 255};
constexpr Color4B kLevelOutline{90, 45, 0, 255};
constexpr int kLevelOutlineWidth = 2;
constexpr Vec2 kLevelPos{24, 52};
constexpr const char* kCoinButtonImage = "images/UserDataImages/coin_bg.png";
constexpr Vec2 kCoinButtonPos{465, 37};  // (x, H - y)
constexpr Vec2 kCoinLabelPos{184, 27};
constexpr const char* kChipButtonImage = "images/UserDataImages/bingochip_bg.png";
constexpr Vec2 kChipButtonPos{715, 37};  // (x, H - y)
constexpr Vec2 kChipLabelPos{158, 27};
constexpr float kCurrencyLabelSize = 28;
constexpr float kCurrencyPressedZoom = -0.05f;
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr int kShopZOrder = 1000;

// Large balances shrink to keep inside their counters.
constexpr int kCoinsShownSmaller = 999999;  // above this
constexpr float kCoinsSmallerScale = 0.73333335f;
constexpr int kChipsShownSmaller = 10000;  // above this
constexpr float kChipsSmallerScale = 0.76666665f;

// A downloaded social picture.
constexpr float kSocialPictureScale = 1.16f;
// The sprite's tag doubles as its state: refreshPicture reads it to tell whether a downloaded
// picture or the placeholder is showing.
constexpr int kSocialPictureTag = 1;
constexpr int kPlaceholderTag = 0;

// Names shown for the ways of signing in.
constexpr const char* kAppleAuth = "A";
constexpr const char* kSocialAuth = "FB";
constexpr const char* kAppleSignedIn = "Apple Signed in";
constexpr const char* kSocialConnected = "Facebook Connected";
constexpr const char* kGuest = "Guest";

// What each complete collection adds to the daily bonus: one entry per theme, and the same for
// the tournament's and the special rooms'.
constexpr std::array<int, 12> kThemeCollectionBonus = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kOtherCollectionBonus = 2;

int64_t now() {
    return engine::Clock::get().wallSeconds();
}

// Stops at zero: 100 seconds left with 130 gone by gives 0, not -30.
float aged(float countdown, int64_t elapsed) {
    return std::max(countdown - static_cast<float>(elapsed), 0.0f);
}

bool isComplete(const CollectionFlags& flags) {
    return UserData::countOwnedPieces(flags) == UserData::kPieceCount;
}

// A downloaded social picture on the profile sprite.
void showDownloadedPicture(Sprite* sprite, const std::string& path) {
    // The tag changes only when the file could be shown. After a failure the sprite still counts
    // as a placeholder, and the next refreshPicture tries again.
    if (showPictureFile(sprite, path, kSocialPictureScale)) sprite->setTag(kSocialPictureTag);
}

// A currency button's tap: the shop on its tab, over the screen that shows the panel.
void openShop(Common* panel, ShopTab tab) {
    Common::playEffectSound(kClickSound);
    // A panel that is on no screen has no parent to open the shop over, so the tap then only plays
    // its sound.
    if (panel->getParent()) Navigation::showShop(panel->getParent(), kShopZOrder, tab);
}

// The text after the URL's last ".".
std::string extensionOf(const std::string& url) {
    // "a/pic.gif" gives "gif"; a URL without a dot gives an empty text. Letter case is kept.
    const std::size_t dot = url.rfind('.');
    return dot == std::string::npos ? "" : url.substr(dot + 1);
}
}  // namespace

// Progress through the current level from 0 to 100. With min_exp 100, max_exp 300 and exp 150 it
// is 50 / 200 * 100 = 25. The subtraction is done in double, so it cannot overflow an integer and
// the fraction is kept. A level without a span gives 0 instead of a division by zero.
float experiencePercent(const UserPacket& user) {
    const double span = double(user.max_exp) - double(user.min_exp);
    if (span <= 0) return 0;
    const double percent = (double(user.exp) - double(user.min_exp)) / span * 100;
    return static_cast<float>(std::clamp(percent, 0.0, 100.0));
}

// Reward counters are kept as the encrypted decimal digits of the value; convertToDecInteger is
// the way back, and the two must change together.
std::string convertToEncString(int value) {
    const std::string digits = format("%d", value);
    return EncryptUtil::Encrypt(digits);
}

int convertToDecInteger(const std::string& text) {
    return textToInt(EncryptUtil::Decrypt(text));
}

// Draws a whole number with both ends included: {5, 8} has a span of 4, the offset is 0 to 3, and
// the result is 5 to 8. An empty range gives 0; a single entry or a reversed pair gives the first
// entry without using a random number.
int drawFromRange(const std::vector<int>& range) {
    if (range.empty()) return 0;
    if (range.size() < 2 || range[1] < range[0]) return range[0];
    // The span reaches 2^32 for the widest range, so it is counted in 64 bits.
    const uint64_t span = static_cast<uint64_t>(int64_t{range[1]} - range[0]) + 1;
    const uint64_t offset = engine::Random::get().next32() % span;
    return static_cast<int>(int64_t{range[0]} + static_cast<int64_t>(offset));
}

// Picks a kind with a chance in proportion to its weight. With weights {10, 20, 0, 0, 5, 5} the
// sum is 40; a draw of 25 is not below 10 but is below 30, so BingoChip comes out. A list that is
// too short or has no positive sum falls back to an even draw.
ItemType drawItemType(const std::vector<int>& weights) {
    // Casts a number from 1 to 6 straight to ItemType, so this fallback depends on the enum's
    // numbering, while the weighted draw goes by the kinds array.
    auto uniform = [] { return static_cast<ItemType>(engine::Random::get().next32() % 6 + 1); };
    if (weights.size() < 6) return uniform();
    int64_t sum = 0;
    // Summed in 64 bits, since six large int weights could overflow an int.
    for (int i = 0; i < 6; ++i) sum += weights[i];
    if (sum <= 0) return uniform();
    const int64_t r = static_cast<int64_t>(engine::Random::get().next32() % uint64_t(sum));
    constexpr ItemType kinds[6] = {ItemType::Coins,        ItemType::BingoChip,
                                   ItemType::SingleCell,   ItemType::DoubleCell,
                                   ItemType::InstantBingo, ItemType::TreasureChest};
    int64_t cumulative = 0;
    // Only five limits are tested. The draw is below the full sum, so whatever passes them belongs
    // to the sixth kind.
    for (int i = 0; i < 5; ++i) {
        cumulative += weights[i];
        if (r < cumulative) return kinds[i];
    }
    return ItemType::TreasureChest;
}

UserData* UserData::getInstance() {
    static UserData* instance = nullptr;
    // Built on first use. The pointer is set before the handlers are registered, so a handler that
    // calls getInstance finds this object and does not start a second one. If init fails the
    // pointer stays null: the caller gets null and the next call tries again.
    if (!instance) {
        auto* created = new UserData();
        if (created->init()) {
            instance = created;  // keeps its first reference for the life of the process
            // A purchase log whose screen has gone still credits the player.
            NativeHelper::setPlayerState(
                {[] {
                     const auto& user = UserData::getInstance()->getUserPacket();
                     // An id of 0 stands for no player.
                     return user ? user->user_id : 0;
                 },
                 [](ResponsePacket* packet) {
                     UserData::getInstance()->refreshWithResponsePacket(packet);
                 }});
        } else {
            created->release();
        }
    }
    return instance;
}

// Makes an object apart from the shared one; the player-state handlers are registered only in
// getInstance.
UserData* UserData::create() {
    return engine::makeAutoreleased<UserData>();
}

bool UserData::init() {
    if (!Node::init()) return false;
    initRewardData();
    buildStatusPanel();
    clockBase_ = now();
    return true;
}

// Starts a fresh list of what this round costs. The price of the cards is only noted here, with no
// balance changed, whereas spendInRound changes the held record as well.
void UserData::openRoundPayments(int cardsCost) {
    roundPaymentsOpen_ = true;
    roundPayments_.clear();
    if (cardsCost > 0) roundPayments_.emplace_back(&UserPacket::chips, cardsCost);
}

void UserData::spendInRound(int UserPacket::*balance, int amount) {
    // The held record is lowered whether or not a round is open; only the listing below depends on
    // that.
    if (userPacket_) (*userPacket_).*balance -= amount;
    if (!roundPaymentsOpen_) return;
    // Sums for the same balance are merged, so each has one entry: 10 chips for cards and then 3
    // more make a single entry of 13. roundPayment relies on this when it returns the first match.
    for (auto& [kept, sum] : roundPayments_)
        if (kept == balance) {
            sum += amount;
            return;
        }
    roundPayments_.emplace_back(balance, amount);
}

// From here on a new record is taken with the balances it brings, with nothing subtracted.
void UserData::closeRoundPayments() {
    roundPaymentsOpen_ = false;
    roundPayments_.clear();
}

int UserData::roundPayment(int UserPacket::*balance) const {
    for (const auto& [kept, sum] : roundPayments_)
        if (kept == balance) return sum;
    return 0;
}

// Collections and configuration must be cleared by hand, because an answer that lacks them leaves
// the held ones in place and the next player would see the previous one's. The object itself and
// its panel live on.
void UserData::forgetPlayer() {
    userPacket_.reset();
    configData_.reset();
    collections_.clear();
    specialCollections_.clear();
    tournamentCollections_.clear();
    initRewardData();
    closeRoundPayments();
    clockBase_ = now();
}

void UserData::initRewardData() {
    // Encrypted once and copied to each counter, so getRewardData reads 0 for a type that has not
    // changed yet.
    const std::string zero = convertToEncString(0);
    for (std::string& counter : rewardData_.counters) counter = zero;
}

int UserData::getRewardData(RewardDataType type) const {
    if (!validType(type)) return 0;
    // Types are numbered from 1 and slots from 0, hence the minus one. validType must have passed
    // first, or the index could leave the array.
    return convertToDecInteger(rewardData_.counters[static_cast<int>(type) - 1]);
}

void UserData::setRewardChange(RewardDataType type, int delta) {
    if (!validType(type)) return;
    std::string& counter = rewardData_.counters[static_cast<int>(type) - 1];
    // Added in 64 bits and then held to the int range: INT_MAX plus 5 stays INT_MAX instead of
    // wrapping to a negative count.
    int64_t sum = int64_t{convertToDecInteger(counter)} + delta;
    if (sum > INT_MAX) sum = INT_MAX;
    if (sum < INT_MIN) sum = INT_MIN;
    counter = convertToEncString(static_cast<int>(sum));
}

// ---------------------------------------------------------------------------------------------
// The status panel

void UserData::buildStatusPanel() {
    statusPan_ = Common::create();
    statusPan_->setName("status_panel");
    const float height = statusPan_->getContentSize().height;

    levelBadge_ = Sprite::create(kLevelBadgeImage);
    levelBadge_->setName("level_badge");
    levelBadge_->setPosition(kLevelBadgePos.x, height - kLevelBadgePos.y);
    statusPan_->addChild(levelBadge_);

    profilePicture_ = Sprite::create(kPlaceholderPicture);
    profilePicture_->setName("profile_picture");
    profilePicture_->setPosition(kPicturePos);
    profilePicture_->setContentSize(kPictureSize);
    profilePicture_->setTag(kPlaceholderTag);
    levelBadge_->addChild(profilePicture_);

    Sprite* levelIcon = Sprite::create(kLevelIconImage);
    levelIcon->setName("level_icon");
    levelIcon->setPosition(kLevelIconPos);
    levelBadge_->addChild(levelIcon);

    expBar_ = engine::ProgressTimer::create(Sprite::create(kExpBarImage));
    expBar_->setName("exp_bar");
    expBar_->setType(engine::ProgressTimer::Type::BAR);
    // A midpoint at the left edge with change along x only makes the bar fill from left to right
    // at full height.
    expBar_->setMidpoint(Vec2(0, 0.5f));
    expBar_->setBarChangeRate(Vec2(1, 0));
    expBar_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    expBar_->setPosition(kExpBarPos);
    expBar_->setPercentage(100);  // full until the first record
    levelBadge_->addChild(expBar_);

    expLabel_ = Label::createWithTTF("", kNumberFont, kExpLabelSize);
    expLabel_->setName("exp_label");
    // Anchored at its left edge, the number grows to the right and its start stays put.
    expLabel_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    expLabel_->setPosition(kExpLabelPos);
    levelBadge_->addChild(expLabel_);

    nameLabel_ = Label::createWithSystemFont("", kNameFont, kNameSize);
    nameLabel_->setName("name_label");
    nameLabel_->setTextColor(kNameColor);
    nameLabel_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    nameLabel_->setPosition(kNamePos);
    levelBadge_->addChild(nameLabel_);

    levelLabel_ = Label::createWithTTF("", kNumberFont, kLevelSize);
    levelLabel_->setName("level_label");
    levelLabel_->setTextColor(kLevelColor);
    levelLabel_->enableOutline(kLevelOutline, kLevelOutlineWidth);
    levelLabel_->setPosition(kLevelPos);
    levelBadge_->addChild(levelLabel_);

    coinButton_ = Button::create(kCoinButtonImage);
    coinButton_->setName("coin_button");
    coinButton_->setZoomScale(kCurrencyPressedZoom);
    coinButton_->setPosition(Vec2(kCoinButtonPos.x, height - kCoinButtonPos.y));
    // The buttons live in the panel, so their handlers hold it by plain pointer.
    Common* panel = statusPan_.get();
    coinButton_->addClickEventListener([panel](engine::Ref*) { openShop(panel, ShopTab::Coins); });
    statusPan_->addChild(coinButton_);
    coinLabel_ = Label::createWithTTF("", kNumberFont, kCurrencyLabelSize);
    coinLabel_->setName("coin_label");
    // Anchored at its right edge, the balance grows to the left, and the smaller scale for large
    // balances keeps that edge in place.
    coinLabel_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    coinLabel_->setPosition(kCoinLabelPos);
    coinButton_->addChild(coinLabel_);

    chipButton_ = Button::create(kChipButtonImage);
    chipButton_->setName("chip_button");
    chipButton_->setZoomScale(kCurrencyPressedZoom);
    chipButton_->setPosition(Vec2(kChipButtonPos.x, height - kChipButtonPos.y));
    chipButton_->addClickEventListener(
        [panel](engine::Ref*) { openShop(panel, ShopTab::BingoChips); });
    statusPan_->addChild(chipButton_);
    chipLabel_ = Label::createWithTTF("", kNumberFont, kCurrencyLabelSize);
    chipLabel_->setName("chip_label");
    chipLabel_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    chipLabel_->setPosition(kChipLabelPos);
    chipButton_->addChild(chipLabel_);
}

// Hides or shows the badge with its picture, name, level and experience. The currency buttons hang
// on the panel itself, so they are not affected. Each child's own visibility is overwritten too,
// whatever it was before.
void UserData::setStatusLevelVisible(bool visible) {
    if (!levelBadge_) return;
    levelBadge_->setVisible(visible);
    for (engine::Node* child : levelBadge_->getChildren()) child->setVisible(visible);
}

void UserData::setStatusTouchEnabled(bool enabled) {
    if (coinButton_) coinButton_->setTouchEnabled(enabled);
    if (chipButton_) chipButton_->setTouchEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Refreshing from answers

void UserData::refreshWithResponsePacket(ResponsePacket* packet) {
    // Each part of the packet is optional, and a part that is absent leaves the held one
    // unchanged.
    if (!packet) return;
    if (const std::shared_ptr<UserPacket>& user = packet->user_packet) {
        // Read once and used both for the elapsed time and as the new base, so no second is lost
        // or counted twice between the two.
        const int64_t current = now();
        // A record just received carries countdowns measured by the server when it answered;
        // only the one already held has been running down since the clock base.
        if (user == userPacket_) {
            // With a base of 1000, a time of 1090 and a bonus_date of 600, the countdown becomes
            // 510 and the base 1090. Without moving the base, the same 90 seconds would be taken
            // off again next time.
            const int64_t elapsed = current - clockBase_;
            user->bonus_date = aged(user->bonus_date, elapsed);
            user->tournament_rest_time = aged(user->tournament_rest_time, elapsed);
        } else if (roundPaymentsOpen_) {
            // A different record replaces the balances that spendInRound had lowered, so the
            // listed sums are taken off it: 100 chips with 13 listed become 87. The record already
            // held skips this, or its payments would be subtracted twice.
            for (const auto& [balance, amount] : roundPayments_) (*user).*balance -= amount;
        }
        // The pointer is shared, not the record copied. The comparison above is therefore by
        // identity: another record with equal contents still counts as new.
        userPacket_ = user;
        clockBase_ = current;

        // The sign-in type chooses which name is shown, with a fixed text when that name is empty.
        // An unknown type is shown as a guest.
        if (user->auth_type == kAppleAuth)
            nameLabel_->setString(user->apple_name.empty() ? kAppleSignedIn : user->apple_name);
        else if (user->auth_type == kSocialAuth)
            nameLabel_->setString(user->facebook_name.empty() ? kSocialConnected
                                                              : user->facebook_name);
        else
            nameLabel_->setString(kGuest);

        levelLabel_->setString(itoa(user->level));
        if (user->level > 99) levelLabel_->setTTFConfig({kNumberFont, kLevelSizeAbove99});
        refreshNumber();
    }
    // An empty list is taken as not sent, so an answer cannot clear a collection table;
    // forgetPlayer does that.
    if (!packet->collection_packet.empty()) collections_ = packet->collection_packet;
    if (!packet->special_collection_packet.empty())
        specialCollections_ = packet->special_collection_packet;
    if (!packet->tournament_collection_packet.empty())
        tournamentCollections_ = packet->tournament_collection_packet;
    if (packet->config_packet) configData_ = packet->config_packet;
}

// Redraws the panel from the held record, so sums spent locally show up as soon as this is called.
// With no record the texts stay as they are.
void UserData::refreshNumber() {
    if (!userPacket_) return;
    const UserPacket& user = *userPacket_;
    levelLabel_->setString(itoa(user.level));
    expLabel_->setString(toScoreString(user.exp));
    coinLabel_->setString(toScoreString(user.coins));
    // 999999 is still shown at full size and 1000000 is reduced. The scale is set in both cases,
    // so it returns to 1 once the balance drops. The chips below follow the same pattern, with
    // 10001 as the first reduced value.
    coinLabel_->setScale(user.coins > kCoinsShownSmaller ? kCoinsSmallerScale : 1.0f);
    chipLabel_->setString(toScoreString(user.chips));
    chipLabel_->setScale(user.chips > kChipsShownSmaller ? kChipsSmallerScale : 1.0f);
    expBar_->setPercentage(experiencePercent(user));
}

// ---------------------------------------------------------------------------------------------
// The profile picture

void UserData::refreshPicture(engine::Node*) {
    if (!profilePicture_) return;
    const UserPacket* user = userPacket_.get();
    // The social picture needs the id, the picture URL and the name together; if one is missing,
    // the placeholder branch at the end applies.
    if (user && !user->facebook_id.empty() && !user->facebook_pic.empty() &&
        !user->facebook_name.empty()) {
        if (profilePicture_->getTag() != kPlaceholderTag) return;  // already shown
        // A URL that ends in no plain file name is neither looked for nor downloaded.
        const std::string path = cachedPicturePath(user->facebook_pic);
        if (path.empty()) return;
        // A file from an earlier download is shown straight away, with no request.
        if (engine::FileUtils::getInstance()->isFileExist(path)) {
            showDownloadedPicture(profilePicture_, path);
            return;
        }
        // A picture whose URL ends in "gif" is not downloaded, so the placeholder remains.
        if (extensionOf(user->facebook_pic) != "gif")
            loadImage(user->facebook_pic, profilePicture_);
        return;
    }
    // Reached without a record or without full social data, for instance after forgetPlayer. Size
    // and scale are restored with the texture, since the downloaded picture is shown at a scale of
    // its own.
    if (profilePicture_->getTag() > kPlaceholderTag) {
        profilePicture_->setTexture(kPlaceholderPicture);
        profilePicture_->setContentSize(kPictureSize);
        profilePicture_->setScale(1);
        profilePicture_->setTag(kPlaceholderTag);
    }
}

void UserData::loadImage(const std::string& url, Sprite* sprite) {
    const std::string path = cachedPicturePath(url);
    // A file that is already there ends the call without being shown; showing it is
    // refreshPicture's part.
    if (path.empty() || engine::FileUtils::getInstance()->isFileExist(path)) return;
    // The sprite is kept alive until the answer; the request joins the pending list of the
    // screen holding it (the status panel), so it is dropped once that leaves the screen.
    RefPtr<Sprite> target = sprite;
    downloadPicture(url, path, Common::ownerOf(sprite), [target, path](bool saved) {
        // The held reference keeps the sprite alive but not on a screen, so the parent is checked
        // before the picture is changed.
        if (saved && target && target->getParent()) showDownloadedPicture(target, path);
    });
}

// ---------------------------------------------------------------------------------------------
// Collections and stocks

CollectionFlags UserData::getCollection(int id) const {
    // One id covers three tables: plain ids index the themes, and ids from each base upwards index
    // the tournament and special tables after the base is subtracted. A negative id gives empty
    // flags.
    if (id < 0) return {};
    const std::vector<CollectionFlags>* table = &collections_;
    int index = id;
    // The special range is tested first, so its base has to be the higher one; otherwise special
    // ids would be looked up among the tournament's.
    if (id >= kSpecialCollectionBase) {
        table = &specialCollections_;
        index = id - kSpecialCollectionBase;
    } else if (id >= kTournamentCollectionBase) {
        table = &tournamentCollections_;
        index = id - kTournamentCollectionBase;
    }
    // An id past the end of its table yields empty flags, which count as no owned pieces. The
    // result is a copy, so a later answer does not change it under the caller.
    if (index >= static_cast<int>(table->size())) return {};
    return (*table)[index];
}

int UserData::getCollectionCount(int id) const {
    return countOwnedPieces(getCollection(id));
}

int UserData::getCollectionCompleteCount() const {
    // Adds up the bonus of complete collections only. Three complete themes and one complete
    // tournament collection give 3 * 2 + 2 = 8; a collection that lacks one piece adds nothing.
    int chips = 0;
    // The bonus table has 12 entries; a theme beyond it takes the common bonus, so a longer list
    // from the server does not read past the table.
    for (std::size_t i = 0; i < collections_.size(); ++i)
        if (isComplete(collections_[i]))
            chips +=
                i < kThemeCollectionBonus.size() ? kThemeCollectionBonus[i] : kOtherCollectionBonus;
    for (const CollectionFlags& flags : tournamentCollections_)
        if (isComplete(flags)) chips += kOtherCollectionBonus;
    for (const CollectionFlags& flags : specialCollections_)
        if (isComplete(flags)) chips += kOtherCollectionBonus;
    return chips;
}

CollectionPieces UserData::ownedPieces(const CollectionFlags& flags) {
    CollectionPieces owned{};
    // Stops at the shorter of the two: pieces without a flag stay not owned, and surplus flags are
    // ignored. countOwnedPieces and the completeness test rest on this fixed size.
    for (std::size_t i = 0; i < owned.size() && i < flags.size(); ++i) owned[i] = flags[i];
    return owned;
}

int UserData::countOwnedPieces(const CollectionFlags& flags) {
    const CollectionPieces owned = ownedPieces(flags);
    return static_cast<int>(std::count(owned.begin(), owned.end(), true));
}

int UserData::getPowerCount() const {
    if (!userPacket_) return 0;
    const UserPacket& u = *userPacket_;
    // The first term is widened to 64 bits, which carries the whole left-to-right sum in 64 bits.
    // The clamp then brings it back into the int range.
    const int64_t sum = int64_t{u.item_coins} + u.item_chips + u.item_single + u.item_double +
                        u.item_instant + u.item_chest;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}
