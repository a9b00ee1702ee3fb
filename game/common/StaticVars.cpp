// The process-wide game values and their starting values.
#include "game/common/StaticVars.h"

namespace StaticVars {

int s_gameMode = kModeNormal;
int newTheme = 0;
int tutorialState = 0;
std::string backgroundMusic;
float s_bgmVolume = kDefaultBgmVolume;
std::string auth_exception;
std::shared_ptr<EventData> s_eventPacket;
std::vector<EventData> s_promotionPacketList;

// Repeats the starting values above by hand, so a variable added there needs a line here as well.
// Other holders of the event's shared_ptr keep it alive after this.
void reset() {
    s_gameMode = kModeNormal;
    newTheme = 0;
    tutorialState = 0;
    backgroundMusic.clear();
    s_bgmVolume = kDefaultBgmVolume;
    auth_exception.clear();
    s_eventPacket.reset();
    s_promotionPacketList.clear();
}

}  // namespace StaticVars
