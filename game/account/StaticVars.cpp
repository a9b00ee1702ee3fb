// The process-wide game values and their starting values.
#include "game/account/StaticVars.h"

namespace StaticVars {

int s_gameMode = kModeNormal;
int newTheme = 0;
int tutorialState = 0;
std::string backgroundMusic;
float s_bgmVolume = 0.7f;
std::string auth_exception;
std::shared_ptr<EventData> s_eventPacket;
std::vector<EventData> s_promotionPacketList;

}  // namespace StaticVars
