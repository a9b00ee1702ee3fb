// The daily tournament's rules, free of storage and sockets: its days on the server's (movable)
// clock, the rounds and sets a player has, the best-set ranking and the rewards by rank.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "server/Settings.h"

namespace server {

// Days run from 00:00 to 24:00 in the tournament time zone; a day is numbered by the days since
// 1970-01-01 in that zone. A day is frozen `graceSeconds` after its midnight: a round started
// before midnight that finishes by then still counts for its day, and the day's results are
// computed from what stands at that moment, whenever the first request after it arrives.
class TournamentCalendar {
public:
    TournamentCalendar(int offsetSeconds, int graceSeconds)
        : offset_(offsetSeconds), grace_(graceSeconds) {}

    int64_t dayOf(int64_t now) const;
    int64_t endOf(int64_t day) const;  // the midnight that ends the day (seconds since the epoch)
    int64_t restTime(int64_t now) const { return endOf(dayOf(now)) - now; }
    int64_t frozenAt(int64_t day) const { return endOf(day) + grace_; }
    bool frozen(int64_t day, int64_t now) const { return now >= frozenAt(day); }

private:
    int64_t offset_;
    int64_t grace_;
};

// A player's day: the sets of rounds they have (one, plus one per replay bought that day) and
// the rounds started so far (a round is used when it starts).
struct TournamentDay {
    int sets = 1;
    int started = 0;
};

int roundsLeft(const TournamentDay& d, int roundsPerSet);

// The set and the position in it of the n-th round started that day (n from 0).
std::pair<int, int> setAndRound(int roundNumber, int roundsPerSet);

// The scores as the score view shows them: one list per set, oldest first, each holding the
// scores of its finished rounds in order; the set still to be played is listed empty once its
// first round is due, so that a bought set shows as a new page. `scores` are (round number,
// score) pairs; a round closed without a result has the score 0.
std::vector<std::vector<int>> scoreSets(const std::vector<std::pair<int, int>>& scores,
                                        const TournamentDay& d, int roundsPerSet);

// One player's standing on a day: the best set's total and when it was reached.
struct Standing {
    int64_t userId = 0;
    int64_t total = 0;
    int64_t reachedAt = 0;
};

// The ranking's order: total score descending, ties to whoever reached it first, then the lower
// user id (so that the order is total).
bool ranksBefore(const Standing& a, const Standing& b);

// The reward of a final rank. Only a total above 0 earns a rank's reward; everyone else who
// played gets the reward for taking part.
TournamentReward rewardFor(int rank, int64_t total, const TournamentSettings& t);

}  // namespace server
