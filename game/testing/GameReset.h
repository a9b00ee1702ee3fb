// The one reset of the game's process-wide state between tests: the engine's (the director, the
// caches, the fonts looked up, the warnings given once), the static game values and the player's
// record. The shared fixtures call it in their tear-down, so the tests pass in any order.
#pragma once

namespace gametest {

void resetGameState();

}  // namespace gametest
