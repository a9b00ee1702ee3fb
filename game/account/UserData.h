// The process-wide player holder: the user record and the server's game configuration from the
// last answers that carried them, the three collection tables, the round's reward counters
// (kept only enciphered) with the draws made from the configuration, and the status panel every
// screen shows (level badge, profile picture, experience bar, coin and Bingo Chip counters).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "game/common/Common.h"
#include "game/common/ItemType.h"
#include "game/net/ConfigData.h"
#include "game/net/PacketRecords.h"

class ResponsePacket;

enum class RewardDataType {
    Exp = 1,
    ItemCoins = 2,
    Chips = 3,
    Keys = 4,
    Chests = 5,
    UsedCoins = 6,
    UsedChips = 7,
    UsedSingleCell = 8,
    UsedDoubleCell = 9,
    UsedInstantBingo = 10,
    UsedTreasureChest = 11,
    ChangeCardChips = 12,
    CardChips = 13,
    BingoCoins = 14,
};

// The fourteen counters of a round, one per RewardDataType in order, each held only as the
// enciphered text of its decimal value so that the plain numbers never sit in memory.
struct RewardData {
    static constexpr int kCount = 14;
    std::array<std::string, kCount> counters;
};

// The enciphered number format of the counters: the payload cipher of the decimal digits.
std::string convertToEncString(int value);
// The leading decimal integer of the deciphered text (0 when there is none).
int convertToDecInteger(const std::string& text);

// A value from a configuration range: empty gives 0; one entry, or a second entry below the
// first, gives the first; otherwise first + (a 32-bit draw modulo the span). Entries after the
// second are ignored.
int drawFromRange(const std::vector<int>& range);

// A power-item kind drawn by the weights Coins, BingoChip, SingleCell, DoubleCell, InstantBingo,
// TreasureChest. Fewer than six weights, or a sum of 0 or less, give a uniform draw of the
// values 1..6, which the callers redraw when it is no power item.
ItemType drawItemType(const std::vector<int>& weights);

// One flag per piece of a collection (true when owned); 16 pieces make it complete.
using CollectionFlags = std::vector<bool>;
// Pieces 0..15 of a collection, owned or not.
using CollectionPieces = std::array<bool, 16>;

// UserData is an engine node that lives as long as the process.
class UserData : public engine::Node {
public:
    // The single instance, created (and initialised) on first use.
    static UserData* getInstance();
    // A separate holder (autoreleased) for tests; the game uses getInstance().
    static UserData* create();

    UserData() = default;
    // Clears the reward counters, builds the status panel and starts the clock base.
    bool init() override;

    // ---- The user record ----
    // The current record, shared with the answer it came from; null until the first refresh
    // (callers check).
    const std::shared_ptr<UserPacket>& getUserPacket() const { return userPacket_; }
    // Forgets the player as a fresh process knows none: no record, configuration or
    // collections, the round's counters at zero, no round payments open (the holder and its
    // status panel stay).
    void forgetPlayer();
    // Takes the user record, the non-empty collection tables and the configuration of an
    // accepted answer and redraws the panel. The countdowns of a record just received are taken
    // as sent; the clock base becomes now.
    // While a round's payments are open, a record received is taken net of them.
    void refreshWithResponsePacket(ResponsePacket* packet);
    // A sign-in's answer: taken as it is (a round left open is the server's to charge at the
    // next start), so the open round's payments close first.
    void signIn(ResponsePacket* packet) {
        closeRoundPayments();
        refreshWithResponsePacket(packet);
    }
    // Redraws the panel's numbers from the current record (nothing without one).
    void refreshNumber();
    // Shows the social-login picture (downloading it when needed) or the placeholder. The
    // argument is not used.
    void refreshPicture(engine::Node* node = nullptr);
    // Downloads a picture into the local picture folder and shows it on `sprite` when it is
    // still on screen; nothing when the file is there already or the URL ends in no plain name.
    void loadImage(const std::string& url, engine::Sprite* sprite);

    // ---- The open round's payments ----
    // The server books what a round spends (its cards, card changes, power items used, keys for
    // its chests) only with the round's result, so every record it sends meanwhile is short of
    // them. From the accepted start to the result's answer they are kept here and taken off
    // every record received, so no answer gives the player back what the round has spent.
    // A round left without its result (card selection left after the start) keeps them open:
    // the server charges its cards at the next start, so what the player can spend meanwhile
    // stays net of them. A start accepted opens them afresh (its record has that round charged),
    // a sign-in closes them (its record is taken as it is).
    // Opens them with an amount of chips kept (the cards' cost, when the record does not show it
    // paid yet).
    void openRoundPayments(int cardsCost);
    // Takes `amount` off a balance of the record and, while the payments are open, keeps it.
    void spendInRound(int UserPacket::*balance, int amount);
    // The result's answer books them all: records are taken as they come again.
    void closeRoundPayments();
    bool hasOpenRoundPayments() const { return roundPaymentsOpen_; }
    // What is kept for one balance (0 when nothing is, or the payments are closed).
    int roundPayment(int UserPacket::*balance) const;

    // ---- The status panel ----
    Common* getStatusPan() const { return statusPan_.get(); }
    void setStatusPan(Common* panel) { statusPan_ = panel; }
    // Shows or hides the level badge and every direct child of it.
    void setStatusLevelVisible(bool visible);
    // Turns touches on the coin and chip buttons on or off.
    void setStatusTouchEnabled(bool enabled);

    // ---- Collections (ids: 0..9999 themes, 10000 + i tournament, 20000 + i special rooms) ----
    // A copy; empty for an id without data.
    CollectionFlags getCollection(int id) const;
    // The owned pieces of a collection (0..16).
    int getCollectionCount(int id) const;
    // The daily bonus's extra Bingo Chips: 2 for every complete collection.
    int getCollectionCompleteCount() const;
    // What a flag list says of pieces 0..15: the server's tables are outside input, so flags
    // past the sixteenth are ignored and a flag missing from a short list is a piece not owned.
    static CollectionPieces ownedPieces(const CollectionFlags& flags);
    // The pieces of 0..15 owned (0..16); 16 is a complete collection.
    static int countOwnedPieces(const CollectionFlags& flags);
    // The power items the player owns, all six kinds together (0 without a record).
    int getPowerCount() const;

    // Every counter := the enciphered 0.
    void initRewardData();
    // The plain value of one counter; a type outside 1..14 reads as 0.
    int getRewardData(RewardDataType type) const;
    // counter := enciphered (plain + delta), stopping at the ends of the int range; a type
    // outside 1..14 changes nothing.
    void setRewardChange(RewardDataType type, int delta);
    const RewardData& rewardData() const { return rewardData_; }

    // The configuration of the last answer that carried one; none before sign-in.
    const std::shared_ptr<ConfigData>& getConfigData() const { return configData_; }
    void setConfigData(std::shared_ptr<ConfigData> config) { configData_ = std::move(config); }

    static constexpr int kPieceCount = 16;
    static_assert(std::tuple_size_v<CollectionPieces> == kPieceCount);
    static constexpr int kTournamentCollectionBase = 10000;
    static constexpr int kSpecialCollectionBase = 20000;

private:
    ~UserData() override = default;
    void buildStatusPanel();

    // The panel's nodes are held here too, so a panel replaced with setStatusPan never leaves a
    // dangling pointer behind.
    engine::RefPtr<Common> statusPan_;
    engine::RefPtr<engine::Sprite> levelBadge_;
    std::shared_ptr<UserPacket> userPacket_;
    std::shared_ptr<ConfigData> configData_;
    engine::RefPtr<engine::Label> expLabel_, coinLabel_, chipLabel_;
    int64_t clockBase_ = 0;  // wall-clock seconds of the last record taken
    engine::RefPtr<engine::Button> coinButton_, chipButton_;
    // Tag 1 while the social-login picture is shown, 0 while the placeholder is.
    engine::RefPtr<engine::Sprite> profilePicture_;
    engine::RefPtr<engine::Label> levelLabel_;
    engine::RefPtr<engine::ProgressTimer> expBar_;
    engine::RefPtr<engine::Label> nameLabel_;
    RewardData rewardData_;
    bool roundPaymentsOpen_ = false;
    std::vector<std::pair<int UserPacket::*, int>> roundPayments_;
    std::vector<CollectionFlags> collections_;
    std::vector<CollectionFlags> tournamentCollections_;
    std::vector<CollectionFlags> specialCollections_;
};

// The experience bar's fill: (exp - min) / (max - min) in per cent, 0 when the level has no span
// (max <= min), and never outside 0..100.
float experiencePercent(const UserPacket& user);
