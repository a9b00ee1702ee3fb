// The game's process-wide state put back as a fresh process has it.
#include "game/testing/GameReset.h"

#include "engine/testing/ProcessReset.h"
#include "game/account/StaticVars.h"
#include "game/account/UserData.h"

namespace gametest {

void resetGameState() {
    engine::resetProcessState();
    StaticVars::reset();
    UserData::getInstance()->forgetPlayer();
}

}  // namespace gametest
