// The treasure-chest popup that closes every round before its result is reported: what the round
// earned (experience, Bingo Chips, coins, keys, counted up), the chests collected (at least one),
// OPEN ALL paying one key per chest, each chest turning into a reward from the server's ranges
// or, now and then, a collection piece; then CONTINUE, on to the level-up popup or the report.
// Every amount is booked in the round's reward counters, so it reaches the server with the
// round's result.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"

namespace engine {
class Button;
class Label;
}  // namespace engine
class NumberLabel;

class RewardLayer : public Common {
public:
    using Callback = std::function<void()>;

    // Made by the round at its end and added at z-order 2000 (through
    // Navigation::showReward(round, 2000, roomCode, onContinue)). `collectionIndex` is the room
    // code of the round, which is also the id of the room's collection. `onContinue` is where the
    // round reports its result: it runs exactly once, after CONTINUE, or, when the round's
    // experience reaches the next level, when the level-up popup is done. The popup stays until
    // the report changes the scene.
    static RewardLayer* create(Callback onContinue, int collectionIndex);
    bool init(Callback onContinue, int collectionIndex);
    // The start-up's wiring: Navigation::showReward builds this popup.
    static void installNavigation();
    std::string getTypeName() const override { return "RewardLayer"; }

    void onEnter() override;
    // Takes the chest sheet's frames and texture out of the caches.
    void onExit() override;

    // The counters count up to experience, chips, coins (cells and bingos) and keys of the round.
    void updateNumbers();
    // Opens every chest, one key each, once; without the keys, the need-keys popup.
    void menuActionOpenAll(engine::Button* button);
    void showNeedKeys();
    void showCollectionDetail();
    // OPEN ALL gives way to CONTINUE (once).
    void makeContinue();
    void menuActionContinue(engine::Button* button);
    // The shop on its Keys tab with the player's status panel sliding in above it.
    void showShop();

    int getOpenedChests() const { return openedChests_; }
    bool hasCollectionPiece() const { return collectionPiece_; }

    // One chest in ten holds a collection piece, unless the room's collection is complete and
    // the server lets no duplicate through (`collection_not_duplicate` 100). Only pieces 0..15
    // count; a flag missing from a short list is a piece not owned.
    static int collectionChance(const CollectionFlags& owned, int notDuplicate);

    static constexpr const char* kSheet = "images/Pack/Reward.plist";
    static constexpr const char* kSheetTexture = "images/Pack/Reward.pvr.ccz";
    static constexpr int kZOrder = 2000;

    RewardLayer();

protected:
    ~RewardLayer() override;

private:
    // A chest's reward: 1 experience, 2 coins, 3 chips, 4 keys.
    struct RewardItem {
        int kind = 0;
        int amount = 0;
    };

    void buildCounters(engine::Node* panel);
    void flyItems(const std::vector<RewardItem>& items);
    void shopClosed();
    void setKeyButtonEnabled(bool enabled);

    int collectionIndex_ = 0;
    int openedChests_ = 0;
    bool collectionPiece_ = false;
    Callback onContinue_;
    // Experience, chips, coins, keys, in the order they stand on the panel.
    std::array<engine::RefPtr<NumberLabel>, 4> counters_;
    std::array<engine::RefPtr<engine::Sprite>, 4> icons_;
    engine::RefPtr<engine::Button> keyButton_;
    engine::RefPtr<NumberLabel> keyBalance_;
    engine::RefPtr<engine::Sprite> chest_;
    engine::RefPtr<engine::Button> openAll_;
    engine::RefPtr<engine::Button> continueButton_;
    engine::RefPtr<Common> needKeys_;
    engine::RefPtr<engine::Sprite> panel_;
    bool shopOpen_ = false;
    bool continued_ = false;
};
