// The cards' door to the player holder and the random service.
#include "game/card/CardServices.h"

#include "engine/base/Random.h"
#include "game/account/UserData.h"
#include "game/net/ConfigData.h"
#include "game/net/PacketRecords.h"

// The result is a reference, so the fallback has to be static; a plain local would be gone on
// return. The choice is made anew at each call, so a configuration that arrives later is picked
// up.
const ConfigData& currentConfig() {
    static const ConfigData defaults;
    UserData* user = UserData::getInstance();
    if (user && user->getConfigData()) return *user->getConfigData();
    return defaults;
}

void bookReward(RewardDataType type, int delta) {
    // Without a user the change is dropped, not kept for later.
    if (UserData* user = UserData::getInstance()) user->setRewardChange(type, delta);
}

int bingoChipBalance() {
    UserData* user = UserData::getInstance();
    return user && user->getUserPacket() ? user->getUserPacket()->chips : 0;
}

void spendBingoChips(int chips) {
    UserData* user = UserData::getInstance();
    if (user) user->spendInRound(&UserPacket::chips, chips);
}

uint32_t arc4random32() {
    return engine::Random::get().next32();
}
