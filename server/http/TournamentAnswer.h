// The daily tournament's answers: "tournament_packet" (yesterday's podium, the player's own row of
// today, the reward that waits, the time left) and the ranking rows of "rank_packet", in the JSON
// types the game's reader takes (text for text→int fields, integers for int fields).
#pragma once

#include <string>

#include "server/Settings.h"
#include "server/http/Events.h"
#include "server/rules/Tournament.h"
#include "server/storage/Store.h"

namespace server {

// The tournament_packet object as JSON text.
std::string tournamentPacket(Tx& tx, const Account& acc, int64_t now,
                             const TournamentCalendar& calendar, const TournamentSettings& t);

// One ranking row of tournament_rank or rank_packet.
void writeRankRow(JsonWriter& w, const RankRow& row, int roundsLeft);

// The name a ranking shows: the social name, the other login's name, or "Player" and the first
// four characters of the support id.
std::string displayName(const RankRow& row);

}  // namespace server
