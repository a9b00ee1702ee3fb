// The rules of a round that follow from its mode and room.
#include "game/round/RoundRules.h"

#include <cstdio>

#include "game/account/UserData.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"

int roundCardsCost(int gameMode, int roomCode, int cardCount) {
    if (gameMode == kModeSpecial1) return cardCount * 3;
    if (gameMode == kModeSpecial2) return cardCount * 5;
    return cardCount * (roomCode % 10000 + 1);
}

int roundPoolSize(int gameMode) {
    return gameMode == kModeSpecial1 ? 60 : 75;
}

float roundCallInterval(int gameMode) {
    return gameMode == kModeSpecial1 ? 4.5f : 5.0f;
}

int bingosLeftAtStart(int percent, int opponentCards) {
    // As the game has always computed it: the percentage as a float, scaled by 0.01 in double
    // precision (so 30 % of 10 cards is 3, not 2.9999).
    return static_cast<int>(static_cast<float>(percent) * 0.01 * static_cast<float>(opponentCards));
}

std::string finishPayload(int userId, const UserData& r) {
    using T = RewardDataType;
    return format("%d::%d::%d::%d::%d::%d::%d::%d::%d::%d::%d::%d", userId, r.getRewardData(T::Exp),
                  r.getRewardData(T::ItemCoins) + r.getRewardData(T::BingoCoins),
                  r.getRewardData(T::Chips) + r.getRewardData(T::ChangeCardChips),
                  r.getRewardData(T::Keys), r.getRewardData(T::UsedCoins),
                  r.getRewardData(T::UsedChips), r.getRewardData(T::UsedSingleCell),
                  r.getRewardData(T::UsedDoubleCell), r.getRewardData(T::UsedInstantBingo),
                  r.getRewardData(T::UsedTreasureChest), r.getRewardData(T::CardChips));
}

std::string leavePayload(int userId, const UserData& r) {
    return format("%d::0::0::%d::0::0::0::0::0::0::0::%d", userId,
                  r.getRewardData(RewardDataType::ChangeCardChips),
                  r.getRewardData(RewardDataType::CardChips));
}
