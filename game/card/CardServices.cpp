// The cards' door to the game mode, sounds, the chip balance and the random service.
#include "game/card/CardServices.h"

#include "engine/base/Random.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/UserDefault.h"
#include "game/account/UserData.h"
#include "game/card/GameMode.h"
#include "game/net/ConfigData.h"

namespace {
int gameMode = kModeNormal;
int chipBalance = 0;
}  // namespace

int currentGameMode() {
    return gameMode;
}

void setCurrentGameMode(int mode) {
    gameMode = mode;
}

void playCardSound(const std::string& path) {
    if (path.empty()) return;
    if (!engine::UserDefault::getInstance()->getBoolForKey("isSoundOn", true)) return;
    engine::AudioEngine::getInstance()->playEffect(path, false, 1, 0, 1);
}

int bingoChipBalance() {
    return chipBalance;
}

void spendBingoChips(int chips) {
    chipBalance -= chips;
}

uint32_t arc4random32() {
    return engine::Random::get().next32();
}

void setBingoChipBalance(int chips) {
    chipBalance = chips;
}

const ConfigData& currentConfig() {
    static const ConfigData defaults;
    UserData* user = UserData::getInstance();
    if (user && user->getConfigData()) return *user->getConfigData();
    return defaults;
}

void bookReward(RewardDataType type, int delta) {
    if (UserData* user = UserData::getInstance()) user->setRewardChange(type, delta);
}
