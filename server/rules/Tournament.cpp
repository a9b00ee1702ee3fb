// The tournament's days, sets, ranking order and rewards.
#include "server/rules/Tournament.h"

#include <algorithm>

namespace server {

namespace {
// Plain calculations that map times to tournament days, started rounds to sets, and final ranks to
// rewards. Nothing here reads a clock or keeps state beyond the calendar's offset and grace
// period.
constexpr int64_t kDay = 86400;

// C++ division truncates toward zero, which would put times just before day 0 into day 0: -1 /
// 86400 is 0, while this gives -1.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

int64_t TournamentCalendar::dayOf(int64_t now) const {
    return floorDiv(now + offset_, kDay);
}

int64_t TournamentCalendar::endOf(int64_t day) const {
    // With an offset of 3600, day 0 ends at 82800, and dayOf(82800) is already 1.
    return (day + 1) * kDay - offset_;
}

int roundsLeft(const TournamentDay& d, int roundsPerSet) {
    return std::max(0, d.sets * roundsPerSet - d.started);
}

std::pair<int, int> setAndRound(int roundNumber, int roundsPerSet) {
    return {roundNumber / roundsPerSet, roundNumber % roundsPerSet};
}

std::vector<std::vector<int>> scoreSets(const std::vector<std::pair<int, int>>& scores,
                                        const TournamentDay& d, int roundsPerSet) {
    // Sets begun, plus the next one when rounds are left and the last begun set is complete.
    int begun = (d.started + roundsPerSet - 1) / roundsPerSet;
    // With two sets of 5 rounds, 5 started rounds show a second, empty set; at 6 that set has
    // begun and the count stays 2.
    int shown = begun;
    if (roundsLeft(d, roundsPerSet) > 0 && d.started % roundsPerSet == 0) shown = begun + 1;
    shown = std::max(shown, 1);
    std::vector<std::vector<int>> sets(static_cast<size_t>(shown));
    std::vector<std::pair<int, int>> sorted = scores;
    // Pairs sort by round number first, which puts each set's scores in playing order.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [number, score] : sorted) {
        if (number < 0 || number >= d.started) continue;
        int set = setAndRound(number, roundsPerSet).first;
        if (set < shown) sets[size_t(set)].push_back(score);
    }
    return sets;
}

bool ranksBefore(const Standing& a, const Standing& b) {
    if (a.total != b.total) return a.total > b.total;
    if (a.reachedAt != b.reachedAt) return a.reachedAt < b.reachedAt;
    return a.userId < b.userId;
}

TournamentReward rewardFor(int rank, int64_t total, const TournamentSettings& t) {
    if (total <= 0 || rank <= 0) return t.played;
    if (rank == 1) return t.first;
    if (rank == 2) return t.second;
    if (rank == 3) return t.third;
    if (rank <= 10) return t.top10;
    if (rank <= 100) return t.top100;
    return t.played;
}

}  // namespace server
