// The game's process-wide state put back as a fresh process has it.
#include "game/testing/GameReset.h"

#include "engine/testing/ProcessReset.h"
#include "game/account/UserData.h"
#include "game/common/StaticVars.h"

namespace gametest {

void resetGameState() {
    engine::resetProcessState();
    StaticVars::reset();
    UserData::getInstance()->forgetPlayer();
}

}  // namespace gametest
