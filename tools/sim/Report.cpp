// ovantis-sim report: the economy as a player meets it, for an operator choosing the server's
// settings. It plays the real rounds of the round command (the robot who daubs every call a
// second after it) with the server's economy (its defaults or a settings file), in every room
// with one to four cards, one card in every theme, and whole sessions of a newcomer who carries
// the balances from round to round, and writes one self-contained HTML page (charts as inline
// SVG drawn here) and the figures as JSON.
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"
#include "tools/sim/RoundPlay.h"
#include "tools/sim/ServerEconomy.h"
#include "tools/sim/SimCommands.h"
#include "tools/sim/SimOptions.h"

namespace {

// The upper limits of the count options. The parsed 64-bit values are narrowed to int in
// runReport, so a raised limit must still fit an int.
constexpr uint64_t kMaxRounds = 1'000'000;
constexpr uint64_t kMaxSessions = 100'000;
constexpr uint64_t kMaxSessionRounds = 10'000;
// Also the length of kCardColours, which is indexed by cards - 1: a fifth card count needs a fifth
// colour.
constexpr int kMaxCards = 4;
constexpr int kThemes = 12;
// The length of an evening's play, marked on the session charts.
constexpr int kEveningRounds = 40;
// The buying player tops up the keys before a round while they could fall short of its chests:
// one chest per card, and one more per card when a Treasure Chest power item is used.
constexpr int kKeysWantedPerCard = 2;

struct Room {
    const char* name;
    int mode;
};
// The order matters. It is the order of the chart groups and of the cells played, and runReport
// takes the first cell, theme 0 with one card, as the newcomer for its closing lines.
const Room kRooms[] = {{"theme 0", kModeNormal},
                       {"special room 1", kModeSpecial1},
                       {"special room 2", kModeSpecial2},
                       {"tournament", kModeTournament}};
// Colour cards - 1 stands for that number of cards in the room and session charts. The theme chart
// borrows entries 2 and 3 for chips spent and won.
const char* const kCardColours[kMaxCards] = {"#c0392b", "#d68910", "#2e86c1", "#27ae60"};

// What rounds of one kind gave, per round.
struct Tally {
    int rounds = 0;
    int bingoRounds = 0;  // rounds with at least one bingo of the player
    int firstPlaces = 0;  // rounds where a card of the player took the first bingo
    int refused = 0;      // results the server's check refuses
    int unreported = 0;   // rounds whose end never reached the report
    // Sums over the rounds, not means: mean() divides by the round count when a figure is shown.
    double calls = 0, exp = 0, coins = 0, chipsWon = 0, chipsSpent = 0, keysWon = 0, keysSpent = 0,
           chests = 0, levelUps = 0;
    // The time the server saw each round open (card selection's shortest countdown, then the
    // round to its report), and what a round gained per minute of it: the sums give the mean
    // pace, the largest round's pace bounds any honest hour (no run of rounds gains faster
    // than its fastest round).
    double minutes = 0;
    // A losing round counts as a pace of 0 here, so these stay at 0 or above.
    double maxExpPerMinute = 0, maxCoinsPerMinute = 0, maxChipsPerMinute = 0, maxKeysPerMinute = 0;
    std::string firstRefusal;

    // Books one round. The experience, coins, chips and keys come from the report as the server
    // reads it; bingos, calls, chests and time come from the round as played. A refused result is
    // counted as refused and still enters the sums.
    void add(const RoundResult& r, const server::FinishReport& f, const std::string& refusal) {
        ++rounds;
        if (r.playerBingos > 0) ++bingoRounds;
        if (std::find(r.places.begin(), r.places.end(), 1) != r.places.end()) ++firstPlaces;
        if (!r.reported) ++unreported;
        if (!refusal.empty()) {
            // Tested before the counter goes up, so only the first refusal is kept, with its
            // payload to reproduce it.
            if (refused == 0) firstRefusal = refusal + " (" + r.payload + ")";
            ++refused;
        }
        calls += r.calls;
        exp += f.exp;
        coins += f.coins;
        chipsWon += f.chips;
        // The report carries the cards' cost as a negative change: a cost of 3 arrives as -3 and
        // adds 3 here.
        chipsSpent += -f.cardsCost;
        // The keys field is the keys won less one per opened chest.
        keysWon += f.keys + r.chestsOpened;
        // With a keys field of 2 and one chest opened, 3 keys were won and 1 was spent.
        keysSpent += r.chestsOpened;
        chests += r.chests;
        levelUps += r.levelUp ? 1 : 0;
        // Milliseconds to seconds, plus the round, then to minutes: a countdown of 10 s and a
        // round of 110 s would make 2 minutes.
        const double open = (double(server::kShortestCountdownMs) / 1000 + r.seconds) / 60;
        minutes += open;
        if (open > 0) {
            maxExpPerMinute = std::max(maxExpPerMinute, std::max(0, f.exp) / open);
            maxCoinsPerMinute = std::max(maxCoinsPerMinute, std::max(0, f.coins) / open);
            maxChipsPerMinute = std::max(maxChipsPerMinute, std::max(0, f.chips) / open);
            // Uses the keys field as reported, so this pace is net of the keys spent on chests,
            // unlike keysWon.
            maxKeysPerMinute = std::max(maxKeysPerMinute, std::max(0, f.keys) / open);
        }
    }
    // A fraction from 0 to 1, not a percentage: 3 of 4 rounds give 0.75. No rounds give 0 instead
    // of a division by zero.
    double share(int count) const { return rounds ? double(count) / rounds : 0; }
    double mean(double sum) const { return rounds ? sum / rounds : 0; }
};

// One combination of room, theme and card count with its results. The theme changes only in the
// list of themes; the room cells keep 0.
struct Cell {
    std::string room;
    int mode = kModeNormal;
    int theme = 0;
    int cards = 1;
    Tally tally;
};

// Sessions of a newcomer with `cards` cards in theme 0: the balances carried from round to round.
struct Sessions {
    int cards = 1;
    // Without buying: the round whose chests first stayed closed, or rounds + 1 when none did.
    std::vector<int> keysOut;
    // Buying keys with coins when short: the round whose chests first stayed closed all the same
    // (rounds + 1 when none did), and the mean balances after each round (index 0: the start).
    std::vector<int> stalled;
    // While playSessions runs these hold sums over the sessions, and its last step turns them into
    // means. Index i is the balance after i rounds, so there is one entry more than rounds.
    std::vector<double> keys, coins, chips, level;
    // A total over the buying sessions, as is coinsOnKeys. The page divides both by the number of
    // sessions.
    int packsBought = 0;
    double coinsOnKeys = 0;
    int chipsRanOut = 0;  // sessions that could not pay for their cards before the end
    Tally tally;          // every round of the buying sessions
};

// A half-width of the 95 % interval of a share p of n.
double margin(double p, int n) {
    // The normal approximation: p = 0.5 and n = 100 give 1.96 * 0.05 = 0.098. It is 0 when p is
    // exactly 0 or 1, however few rounds were played.
    return n ? 1.96 * std::sqrt(p * (1 - p) / n) : 0;
}

// Takes its values by copy because it sorts them, and the JSON later lists the caller's vector in
// the order played. An empty list gives 0.
double median(std::vector<int> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count takes the middle of the two central values, so 1, 3, 4, 9 give 3.5; dividing
    // by 2.0 keeps the half.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The values are the rounds at which something first failed, so a session lasts `rounds` rounds
// only if its value is strictly greater. For 40 rounds, the values 40, 41 and 61 give 2/3: the
// session that failed in round 40 does not count.
double shareAtLeast(const std::vector<int>& values, int rounds) {
    if (values.empty()) return 0;
    return double(std::count_if(values.begin(), values.end(), [&](int v) { return v > rounds; })) /
           double(values.size());
}

// Makes text fit for HTML and SVG. Working one character at a time keeps the ampersands it adds
// from being escaped again, and the bytes of UTF-8 characters pass through unchanged.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// ---- Charts: inline SVG ------------------------------------------------------------------

struct Series {
    std::string name;
    std::string colour;
    std::vector<double> values;
};

// The margins leave a plot of 910 by 230 units inside the picture. Axis, bars, lines and marks are
// all placed from these constants, so a change here moves them together.
constexpr int kChartWidth = 1000, kChartHeight = 330;
constexpr int kLeft = 70, kRight = 20, kTop = 50, kBottom = 50;

// A round top of the axis for the largest value.
double axisTop(double largest) {
    // A chart whose values are all 0 gets a top of 1, because the callers divide by the top and
    // log10 needs a positive number.
    if (largest <= 0) return 1;
    // The power of ten at or below the value, which is then scaled to the first round multiple
    // that covers it. For 37 the step is 10 and the top 50; for 23 it is 25; for 0.37 it is 0.5.
    const double step = std::pow(10, std::floor(std::log10(largest)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * step >= largest) return m * step;
    // Reached only if rounding in the logarithm leaves even the largest multiple just short.
    return 10 * step;
}

// With percent set the value is a fraction, so 0.25 reads "25 %". Otherwise whole numbers and
// values from 1000 up lose their decimals, and 2.5 stays "2.5".
std::string axisText(double value, bool percent) {
    if (percent) return format("%.0f %%", value * 100);
    if (std::fabs(value) >= 1000) return format("%.0f", value);
    return format(value == std::floor(value) ? "%.0f" : "%.1f", value);
}

void frame(std::ostringstream& svg, const std::string& title, double top, bool percent,
           const std::string& yLabel) {
    // Opens the svg element and leaves it open. The caller adds its drawing to the same stream and
    // must write the closing tag itself.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kChartWidth << "\" height=\""
        << kChartHeight << "\" viewBox=\"0 0 " << kChartWidth << ' ' << kChartHeight
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fffdf7\"/>\n"
        << "<text x=\"" << kLeft << "\" y=\"22\" font-size=\"16\" font-weight=\"bold\">"
        << escape(title) << "</text>\n";
    const int plotHeight = kChartHeight - kTop - kBottom;
    // Six grid lines, from 0 to the top in fifths. SVG's y grows downwards, so heights are taken
    // away from the bottom edge: the last line lies at 330 - 50 - 230 = 50, which is kTop.
    for (int i = 0; i <= 5; ++i) {
        const double value = top * i / 5;
        const double y = kChartHeight - kBottom - plotHeight * i / 5.0;
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << kChartWidth - kRight << "\" y1=\"" << y
            << "\" y2=\"" << y << "\" stroke=\"#ddd\"/>\n"
            << "<text x=\"" << kLeft - 6 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
            << axisText(value, percent) << "</text>\n";
    }
    // Rotated about its own position, so the label reads upwards and stays centred beside the
    // plot.
    svg << "<text x=\"14\" y=\"" << kTop + plotHeight / 2 << "\" transform=\"rotate(-90 14 "
        << kTop + plotHeight / 2 << ")\" text-anchor=\"middle\">" << escape(yLabel) << "</text>\n";
}

void legend(std::ostringstream& svg, const std::vector<Series>& series) {
    double x = kChartWidth - kRight;
    // Placed from the right edge leftwards, so the series are walked backwards to read in their
    // own order from left to right.
    for (auto s = series.rbegin(); s != series.rend(); ++s) {
        // The text width is estimated at 7 units per byte of the name: "1 card" takes 24 + 42 = 66
        // units with its colour box and gap.
        x -= 24 + 7.0 * double(s->name.size());
        svg << "<rect x=\"" << x << "\" y=\"30\" width=\"12\" height=\"12\" fill=\"" << s->colour
            << "\"/><text x=\"" << x + 16 << "\" y=\"40\">" << escape(s->name) << "</text>\n";
    }
}

// Bars of every series side by side in each group, the value written over each bar.
std::string barChart(const std::string& title, const std::vector<std::string>& groups,
                     const std::vector<Series>& series, bool percent, const std::string& yLabel) {
    double largest = 0;
    for (const Series& s : series)
        for (double v : s.values) largest = std::max(largest, v);
    // The tenth on top leaves room for the figures over the bars. A share's axis never passes 100
    // %: 0.42 gives a top of 0.5, while 0.95 would give 2 and is held at 1.
    const double top = percent ? std::min(1.0, axisTop(largest * 1.1)) : axisTop(largest * 1.1);
    std::ostringstream svg;
    frame(svg, title, top, percent, yLabel);
    legend(svg, series);
    const int plotWidth = kChartWidth - kLeft - kRight;
    const int plotHeight = kChartHeight - kTop - kBottom;
    // Groups and series must not be empty, since the widths divide by their counts. Four groups of
    // four series get 227.5 units a group and 45.5 a bar, with a tenth of the group left free on
    // either side.
    const double groupWidth = double(plotWidth) / double(groups.size());
    const double barWidth = groupWidth * 0.8 / double(series.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double x0 = kLeft + groupWidth * double(g) + groupWidth * 0.1;
        svg << "<text x=\"" << x0 + groupWidth * 0.4 << "\" y=\"" << kChartHeight - kBottom + 18
            << "\" text-anchor=\"middle\">" << escape(groups[g]) << "</text>\n";
        for (std::size_t s = 0; s < series.size(); ++s) {
            // A series shorter than the list of groups draws 0 for the missing ones instead of
            // reading past its end.
            const double v = g < series[s].values.size() ? series[s].values[g] : 0;
            // The clamp keeps the bar inside the plot; the text over it still shows the unclamped
            // value.
            const double h = plotHeight * std::clamp(v / top, 0.0, 1.0);
            const double x = x0 + barWidth * double(s);
            const double y = kChartHeight - kBottom - h;
            svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << barWidth * 0.92
                << "\" height=\"" << h << "\" fill=\"" << series[s].colour << "\"/>\n"
                << "<text x=\"" << x + barWidth * 0.46 << "\" y=\"" << y - 3
                << "\" text-anchor=\"middle\" font-size=\"10\">"
                << (percent ? format("%.1f", v * 100) : axisText(v, false)) << "</text>\n";
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

// Lines over rounds 0..n-1, with a dashed mark at `markX` (none when negative).
std::string lineChart(const std::string& title, const std::vector<Series>& series, bool percent,
                      const std::string& yLabel, const std::string& xLabel, int markX) {
    // The scale has to cover every series, and the longest one sets the width of the x axis.
    double largest = 0;
    std::size_t points = 0;
    for (const Series& s : series) {
        points = std::max(points, s.values.size());
        for (double v : s.values) largest = std::max(largest, v);
    }
    // Shares get a fixed axis up to 100 %, so the two survival charts can be compared by eye.
    // Other values get 5 % of headroom before rounding up.
    const double top = percent ? 1.0 : axisTop(largest * 1.05);
    std::ostringstream svg;
    frame(svg, title, top, percent, yLabel);
    legend(svg, series);
    const int plotWidth = kChartWidth - kLeft - kRight;
    const int plotHeight = kChartHeight - kTop - kBottom;
    // The index of the last point. A single point would make it 0 and xOf would divide by it, so 1
    // is used instead.
    const double last = points > 1 ? double(points - 1) : 1;
    auto xOf = [&](double i) { return kLeft + plotWidth * i / last; };
    auto yOf = [&](double v) {
        return kChartHeight - kBottom - plotHeight * std::clamp(v / top, 0.0, 1.0);
    };
    // Rounds the label distance up to a multiple of 5 that gives about a dozen labels: 60 rounds
    // are labelled every 5, 100 rounds every 10.
    const int step = std::max(1, static_cast<int>(std::ceil(last / 12 / 5)) * 5);
    for (int i = 0; i <= static_cast<int>(last); i += step)
        svg << "<text x=\"" << xOf(i) << "\" y=\"" << kChartHeight - kBottom + 16
            << "\" text-anchor=\"middle\">" << i << "</text>\n";
    svg << "<text x=\"" << kLeft + plotWidth / 2 << "\" y=\"" << kChartHeight - 8
        << "\" text-anchor=\"middle\">" << escape(xLabel) << "</text>\n";
    // A mark beyond the last round is left out: with sessions of 30 rounds the evening line at 40
    // is not drawn.
    if (markX >= 0 && markX <= last)
        svg << "<line x1=\"" << xOf(markX) << "\" x2=\"" << xOf(markX) << "\" y1=\"" << kTop
            << "\" y2=\"" << kChartHeight - kBottom
            << "\" stroke=\"#555\" stroke-dasharray=\"4 3\"/>\n";
    // The x scale is shared, so a series with fewer points simply ends earlier.
    for (const Series& s : series) {
        svg << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << s.colour << "\" points=\"";
        for (std::size_t i = 0; i < s.values.size(); ++i)
            svg << (i ? " " : "") << xOf(double(i)) << ',' << yOf(s.values[i]);
        svg << "\"/>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

// ---- Playing ------------------------------------------------------------------------------

struct Plan {
    // Not owned. runReport sets it before any round is played, and the economy it points to must
    // live as long as the plan is used.
    const ServerEconomy* economy = nullptr;
    // Empty when the defaults are played. The page then names the defaults and the JSON holds an
    // empty string.
    std::string settingsFile;
    uint64_t seed = 1;
    int rounds = 0;
    int themeRounds = 0;
    int sessions = 0;
    int sessionRounds = 0;
};

// The result as the server reads it, and its refusal by the server's check, if any.
server::FinishReport judge(const RoundResult& r, int room, int cards, const UserPacket& before,
                           const ServerEconomy& economy, std::string& refusal) {
    // A payload that cannot be read gives a default report and a refusal text, so callers book it
    // like any other round and the tally counts it as refused.
    const std::optional<server::FinishReport> f = readFinishPayload(r.payload);
    if (!f) {
        refusal = "the payload is not twelve numbers";
        return {};
    }
    // The check compares the result with the balances from before the round, so judge must run
    // before applyFinish changes the account. The refusal comes back empty when the result is
    // accepted.
    refusal = finishRefusal(*f, room, cards, r.cost, r.seconds, before, economy.settings);
    return *f;
}

void playCell(const Plan& plan, Cell& cell, int rounds, std::ostream& err) {
    const int room = roomCodeFor(cell.mode, cell.theme);
    // A constant reference: every round of a cell starts from the same new account and nothing
    // carries over. Carried balances are what playSessions is for.
    const UserPacket& account = plan.economy->newAccount;
    bool shotFailed = false;
    // One stage serves the whole cell and is built outside the loop, since a new one per round
    // would start from the same seed again. Each cell starts with the plan's seed, which is what
    // makes the themes comparable.
    RoundStage stage(cell.mode, plan.seed);
    for (int i = 0; i < rounds; ++i) {
        const RoundResult r = playRound(stage.world(), room, cell.cards, plan.economy->config,
                                        account, nullptr, shotFailed, err);
        std::string refusal;
        const server::FinishReport f = judge(r, room, cell.cards, account, *plan.economy, refusal);
        cell.tally.add(r, f, refusal);
    }
}

// Plays the sessions twice. The first pass never buys keys and yields only keysOut; the second
// buys them and fills the balances, stalled, the pack figures and the tally. The stage is shared
// by both passes and is not seeded anew between them.
void playSessions(const Plan& plan, Sessions& s, std::ostream& err) {
    const ServerEconomy& economy = *plan.economy;
    const int room = roomCodeFor(kModeNormal, 0);
    // Used only to see whether the player can pay; the chips themselves change when the finish
    // report is applied. If no price is found, one chip per card is assumed.
    const int cost = server::cardPrice(server::kRoomNormal, 0).value_or(1) * s.cards;
    // The page calls the first pack the cheapest, so the order of the list matters. With no packs
    // the pointer is null and the buying pass buys nothing.
    const KeyPack* pack = economy.keyPacks.empty() ? nullptr : &economy.keyPacks.front();
    const std::size_t points = static_cast<std::size_t>(plan.sessionRounds) + 1;
    s.keys.assign(points, 0);
    s.coins.assign(points, 0);
    s.chips.assign(points, 0);
    s.level.assign(points, 0);
    bool shotFailed = false;
    RoundStage stage(kModeNormal, plan.seed);
    for (int buying = 0; buying < 2; ++buying) {
        for (int n = 0; n < plan.sessions; ++n) {
            UserPacket account = economy.newAccount;
            // One past the last round means that the chests never stayed closed: 61 for sessions
            // of 60 rounds, which shareAtLeast counts as lasting all 60.
            int closedAt = plan.sessionRounds + 1;
            bool ranOut = false;
            for (int round = 1; round <= plan.sessionRounds; ++round) {
                // Sampled before any purchase, so entry round - 1 is what the previous round left.
                // The sums need this in every round of every buying session, since all entries are
                // divided by the same number of sessions.
                if (buying) {
                    s.keys[round - 1] += account.keys;
                    s.coins[round - 1] += account.coins;
                    s.chips[round - 1] += account.chips;
                    s.level[round - 1] += account.level;
                }
                if (account.chips < cost) {
                    // The player cannot pay for the cards: the balances stay as they are.
                    ranOut = true;
                    // Not a break: the buying pass must go on adding the unchanged balances for
                    // the remaining rounds, or the later means would be too low.
                    continue;
                }
                // Buys until the wanted keys are there or the coins fall short. With 4 cards 8
                // keys are wanted: from 1 key with packs of 3, three packs bring it to 10.
                while (buying && pack && account.keys < kKeysWantedPerCard * s.cards &&
                       account.coins >= pack->priceCoins) {
                    account.coins -= static_cast<int>(pack->priceCoins);
                    account.keys += static_cast<int>(pack->keys);
                    ++s.packsBought;
                    s.coinsOnKeys += static_cast<double>(pack->priceCoins);
                }
                const RoundResult r = playRound(stage.world(), room, s.cards, economy.config,
                                                account, nullptr, shotFailed, err);
                std::string refusal;
                // Judged against the account after the purchases and before the round is booked,
                // the same balances the round was played with.
                const server::FinishReport f = judge(r, room, s.cards, account, economy, refusal);
                if (buying) s.tally.add(r, f, refusal);
                // More chests than opened ones means some stayed closed. The second test holds
                // only until closedAt is first set, so a later closed round cannot overwrite it.
                if (r.chestsOpened < r.chests && closedAt > round) {
                    closedAt = round;
                    // Leaves before the round is booked, since the balances of this pass are not
                    // used any more. The buying pass plays on, because its charts need every
                    // round.
                    if (!buying) break;  // the figure is known
                }
                account = applyFinish(account, f);
            }
            // The loop samples only before each round, so the balances after the last one are
            // added here, in the extra entry.
            if (buying) {
                const std::size_t last = points - 1;
                s.keys[last] += account.keys;
                s.coins[last] += account.coins;
                s.chips[last] += account.chips;
                s.level[last] += account.level;
                s.stalled.push_back(closedAt);
                // Once per session, however many of its rounds could not be paid for.
                if (ranOut) ++s.chipsRanOut;
            } else {
                s.keysOut.push_back(closedAt);
            }
        }
    }
    // Turns the four sums into means. The lower bound of 1 avoids dividing by zero when no session
    // was played.
    const double count = std::max(1, plan.sessions);
    for (std::vector<double>* series : {&s.keys, &s.coins, &s.chips, &s.level})
        for (double& v : *series) v /= count;
}

// The share of sessions still opening their chests after each round 0..rounds.
std::vector<double> survival(const std::vector<int>& closedAt, int rounds) {
    std::vector<double> share;
    // Starts at 0, where the share is 1 for any session played, and so has rounds + 1 points like
    // the balance series on the same axis.
    for (int r = 0; r <= rounds; ++r) share.push_back(shareAtLeast(closedAt, r));
    return share;
}

// ---- The page and the figures -------------------------------------------------------------

std::string figuresJson(const Plan& plan, const std::vector<Cell>& cells,
                        const std::vector<Cell>& themes, const std::vector<Sessions>& sessions) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    // Writes its members into whichever object is open, so the caller must have started one. A
    // cell puts them beside its room and card count.
    auto tally = [&](const Tally& t) {
        w.Key("rounds");
        w.Int(t.rounds);
        w.Key("bingo_rounds");
        w.Int(t.bingoRounds);
        w.Key("first_place_rounds");
        w.Int(t.firstPlaces);
        w.Key("bingo_rate");
        w.Double(t.share(t.bingoRounds));
        w.Key("first_place_rate");
        w.Double(t.share(t.firstPlaces));
        // Sums here, divided by the rounds in the loop below. The level-up sum adds 1 per
        // level-up, so its mean is already a rate.
        const std::pair<const char*, double> means[] = {{"mean_calls", t.calls},
                                                        {"mean_exp", t.exp},
                                                        {"mean_coins", t.coins},
                                                        {"mean_chips_won", t.chipsWon},
                                                        {"mean_chips_spent", t.chipsSpent},
                                                        {"mean_keys_won", t.keysWon},
                                                        {"mean_keys_spent", t.keysSpent},
                                                        {"mean_chests", t.chests},
                                                        {"level_up_rate", t.levelUps}};
        for (const auto& [key, sum] : means) {
            w.Key(key);
            w.Double(t.mean(sum));
        }
        // Per minute the server saw the rounds open: the mean pace and the fastest round's.
        const double minutes = t.minutes > 0 ? t.minutes : 1;
        const std::pair<const char*, double> paces[] = {
            {"mean_minutes", t.mean(t.minutes)},
            {"exp_per_minute", t.exp / minutes},
            {"coins_per_minute", t.coins / minutes},
            {"chips_won_per_minute", t.chipsWon / minutes},
            {"max_exp_per_minute", t.maxExpPerMinute},
            {"max_coins_per_minute", t.maxCoinsPerMinute},
            {"max_chips_per_minute", t.maxChipsPerMinute},
            {"max_keys_per_minute", t.maxKeysPerMinute}};
        for (const auto& [key, value] : paces) {
            w.Key(key);
            w.Double(value);
        }
        w.Key("refused");
        w.Int(t.refused);
        w.Key("unreported");
        w.Int(t.unreported);
    };
    // Rooms and themes share one layout, so a reader of the JSON can treat both lists alike.
    auto cellList = [&](const char* key, const std::vector<Cell>& list) {
        w.Key(key);
        w.StartArray();
        for (const Cell& c : list) {
            w.StartObject();
            w.Key("room");
            w.String(c.room.c_str());
            w.Key("mode");
            w.String(modeName(c.mode));
            w.Key("theme");
            w.Int(c.theme);
            w.Key("cards");
            w.Int(c.cards);
            tally(c.tally);
            w.EndObject();
        }
        w.EndArray();
    };
    w.StartObject();
    w.Key("seed");
    w.Uint64(plan.seed);
    w.Key("server_config");
    w.String(plan.settingsFile.c_str());
    w.Key("config_packet");
    // The packet is copied in as it stands, without quoting or checking, so configJson must itself
    // be one complete JSON object or the whole document becomes unreadable.
    w.RawValue(plan.economy->configJson.c_str(), plan.economy->configJson.size(),
               rapidjson::kObjectType);
    cellList("rooms", cells);
    cellList("themes", themes);
    w.Key("sessions");
    w.StartArray();
    for (const Sessions& s : sessions) {
        w.StartObject();
        w.Key("cards");
        w.Int(s.cards);
        w.Key("sessions");
        w.Int(plan.sessions);
        w.Key("rounds");
        w.Int(plan.sessionRounds);
        w.Key("keys_out_median");
        w.Double(median(s.keysOut));
        w.Key("keys_last_evening");
        w.Double(shareAtLeast(s.keysOut, kEveningRounds));
        w.Key("keys_out");
        // One entry per session in the order played. A value of rounds + 1 means that the keys
        // never ran out, and the same holds for the stalled list.
        w.StartArray();
        for (int v : s.keysOut) w.Int(v);
        w.EndArray();
        w.Key("stalled_median");
        w.Double(median(s.stalled));
        w.Key("stalled");
        w.StartArray();
        for (int v : s.stalled) w.Int(v);
        w.EndArray();
        w.Key("packs_bought");
        w.Int(s.packsBought);
        w.Key("chips_ran_out");
        w.Int(s.chipsRanOut);
        w.Key("final_keys");
        w.Double(s.keys.empty() ? 0 : s.keys.back());
        w.Key("final_coins");
        w.Double(s.coins.empty() ? 0 : s.coins.back());
        w.Key("final_level");
        w.Double(s.level.empty() ? 0 : s.level.back());
        w.Key("round");
        w.StartObject();
        // Wrapped in an object of its own because tally writes a "rounds" key too, which would
        // clash with the session length above.
        tally(s.tally);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// For a table cell: 1250 of 2500 rounds read "50.0 % ± 2.0", both figures in percent. The count
// must come from the same tally, whose rounds are the divisor.
std::string rate(const Tally& t, int count) {
    const double p = t.share(count);
    return format("%.1f", p * 100) + " % ± " + format("%.1f", margin(p, t.rounds) * 100);
}

std::string page(const Plan& plan, const std::vector<Cell>& cells, const std::vector<Cell>& themes,
                 const std::vector<Sessions>& sessions) {
    const ServerEconomy& economy = *plan.economy;
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
         << "<title>Ovantis Bingo: the economy report</title>\n<style>\n"
         << "body{font-family:sans-serif;margin:24px;max-width:1040px;color:#222;"
            "background:#f4efe4}\n"
         << "table{border-collapse:collapse;margin:8px 0 20px}"
            "td,th{border:1px solid #bbb;padding:3px 6px;text-align:right;font-size:13px;"
            "white-space:nowrap}th{white-space:normal}"
            "th{background:#e8dcc0}td.l,th.l{text-align:left}\n"
         << "pre{background:#fff;padding:8px;white-space:pre-wrap;font-size:12px}"
            "p.note{font-size:13px;color:#555}\n"
         << "</style>\n</head>\n<body>\n<h1>Ovantis Bingo: the economy report</h1>\n";
    // The file name comes from the command line, so it is escaped before it goes into the page.
    html << "<p>Settings: "
         << (plan.settingsFile.empty() ? std::string("the server's defaults")
                                       : "the server's defaults under " + escape(plan.settingsFile))
         << ". Seed " << plan.seed << "; " << plan.rounds
         << " rounds for every room and card count, " << plan.themeRounds
         << " one-card rounds in every theme, " << plan.sessions << " sessions of "
         << plan.sessionRounds
         << " rounds for every card count (without buying keys, and buying them).</p>\n"
         << "<p class=\"note\">Every round is the game's own round scene played by the robot of "
            "<code>ovantis-sim round</code>: it daubs every called number one second after the "
            "call, calls BINGO at once, uses every power item the gauge offers, opens all chests "
            "when the keys allow (else skips) and goes through the level-up to the result "
            "report. The results are checked with the server's own finish check and booked as "
            "the server books them. A rate is shown with its 95 % interval.</p>\n";

    // The newcomer's figures first.
    const Cell* newcomer = nullptr;
    // Finds one cell at most, since kRooms holds a single normal room. The pointer reaches into
    // the caller's list, which is not changed while the page is built.
    for (const Cell& c : cells)
        if (c.mode == kModeNormal && c.cards == 1) newcomer = &c;
    // runReport adds the sessions by rising card count, so the first entry is the one-card player.
    const Sessions* newcomerSessions = sessions.empty() ? nullptr : &sessions.front();
    html << "<h2>A one-card newcomer</h2>\n<table>\n";
    if (newcomer) {
        const Tally& t = newcomer->tally;
        html << "<tr><th class=\"l\">rounds with a bingo</th><td>" << rate(t, t.bingoRounds)
             << "</td></tr>\n<tr><th class=\"l\">rounds with the first bingo</th><td>"
             << rate(t, t.firstPlaces) << "</td></tr>\n"
             << "<tr><th class=\"l\">coins, experience per round</th><td>"
             << format("%.1f", t.mean(t.coins)) << ", " << format("%.1f", t.mean(t.exp))
             << "</td></tr>\n<tr><th class=\"l\">keys won, spent per round</th><td>"
             << format("%.2f", t.mean(t.keysWon)) << ", " << format("%.2f", t.mean(t.keysSpent))
             << "</td></tr>\n";
    }
    // A session in keysOut also means that playSessions has filled the balances, so calling back()
    // on them below is valid.
    if (newcomerSessions && !newcomerSessions->keysOut.empty()) {
        const Sessions& s = *newcomerSessions;
        html << "<tr><th class=\"l\">rounds until the keys run out (median, no keys bought)</th>"
                "<td>"
             << format("%.1f", median(s.keysOut)) << "</td></tr>\n"
             << "<tr><th class=\"l\">sessions whose keys last " << kEveningRounds
             << " rounds</th><td>"
             << format("%.0f %%", shareAtLeast(s.keysOut, kEveningRounds) * 100) << "</td></tr>\n"
             << "<tr><th class=\"l\">after " << plan.sessionRounds
             << " rounds buying keys: keys, coins, level (means)</th><td>"
             << format("%.1f", s.keys.back()) << ", " << format("%.0f", s.coins.back()) << ", "
             << format("%.1f", s.level.back()) << "</td></tr>\n";
    }
    html << "</table>\n";

    // Rates by room and cards.
    std::vector<std::string> groups;
    for (const Room& room : kRooms) groups.push_back(room.name);
    std::vector<Series> bingo, first, calls;
    for (int cards = 1; cards <= kMaxCards; ++cards) {
        const std::string name = std::to_string(cards) + (cards == 1 ? " card" : " cards");
        // The copies take over the name and colour, so a card count looks the same in all three
        // charts.
        Series b{name, kCardColours[cards - 1], {}}, f = b, c = b;
        // Walks the rooms on the outside to put the values in the order of the groups, whatever
        // the order of the cells. It relies on one cell per room and card count, as a second would
        // shift the later bars.
        for (const Room& room : kRooms)
            for (const Cell& cell : cells)
                if (cell.mode == room.mode && cell.cards == cards) {
                    b.values.push_back(cell.tally.share(cell.tally.bingoRounds));
                    f.values.push_back(cell.tally.share(cell.tally.firstPlaces));
                    c.values.push_back(cell.tally.mean(cell.tally.calls));
                }
        bingo.push_back(b);
        first.push_back(f);
        calls.push_back(c);
    }
    html << "<h2>Bingos by room and cards</h2>\n"
         << barChart("Rounds with at least one bingo of the player", groups, bingo, true,
                     "share of rounds")
         << barChart("Rounds where the player took the first bingo", groups, first, true,
                     "share of rounds")
         << barChart("Numbers called per round", groups, calls, false, "calls");

    html << "<h2>Gained and spent per round</h2>\n<table>\n<tr><th class=\"l\">room</th>"
            "<th>cards</th><th>bingo</th><th>first</th><th>calls</th><th>exp</th>"
            "<th>coins</th><th>chips won</th><th>chips spent</th><th>keys won</th>"
            "<th>keys spent</th><th>chests</th><th>level-ups</th><th>refused</th></tr>\n";
    // One table row per cell, its columns in the order of the header just written; a new column
    // has to be added in both. The level-up sum is a whole number, so its cast to int loses
    // nothing.
    auto row = [&](const Cell& c) {
        const Tally& t = c.tally;
        html << "<tr><td class=\"l\">" << escape(c.room) << "</td><td>" << c.cards << "</td><td>"
             << rate(t, t.bingoRounds) << "</td><td>"
             << format("%.1f %%", t.share(t.firstPlaces) * 100) << "</td><td>"
             << format("%.1f", t.mean(t.calls)) << "</td><td>" << format("%.1f", t.mean(t.exp))
             << "</td><td>" << format("%.1f", t.mean(t.coins)) << "</td><td>"
             << format("%.2f", t.mean(t.chipsWon)) << "</td><td>"
             << format("%.2f", t.mean(t.chipsSpent)) << "</td><td>"
             << format("%.2f", t.mean(t.keysWon)) << "</td><td>"
             << format("%.2f", t.mean(t.keysSpent)) << "</td><td>"
             << format("%.2f", t.mean(t.chests)) << "</td><td>"
             << format("%.1f %%", t.share(static_cast<int>(t.levelUps)) * 100) << "</td><td>"
             << t.refused << "</td></tr>\n";
    };
    for (const Cell& c : cells) row(c);
    html << "</table>\n<p class=\"note\">Per round of a new account (its balances, level 1): "
            "chips won include the level-up reward; keys won are the key items and the chests' "
            "keys, keys spent one per opened chest; refused counts the results the server's "
            "finish check refuses.</p>\n";
    // Cells without refusals print nothing. The first refusal is escaped because it includes the
    // raw payload.
    for (const Cell& c : cells)
        if (c.tally.refused)
            html << "<p>The server refuses " << c.tally.refused << " results in " << escape(c.room)
                 << " with " << c.cards << " cards, the first: " << escape(c.tally.firstRefusal)
                 << "</p>\n";

    if (!themes.empty()) {
        std::vector<std::string> names;
        Series spent{"chips spent per round", kCardColours[2], {}};
        for (const Cell& c : themes) {
            names.push_back(std::to_string(c.theme));
            spent.values.push_back(c.tally.mean(c.tally.chipsSpent));
        }
        // The same seed deals the same rounds in every theme: only the prices differ.
        bool same = true;
        // Compares the totals of bingos and first places with those of the first theme. If they
        // differ, the page lists a rate for each theme instead of the common sentence.
        for (const Cell& c : themes)
            same = same && c.tally.bingoRounds == themes.front().tally.bingoRounds &&
                   c.tally.firstPlaces == themes.front().tally.firstPlaces;
        html << "<h2>One card in every theme</h2>\n<p>" << plan.themeRounds
             << " one-card rounds in each theme: ";
        if (same) {
            html << "a bingo in " << rate(themes.front().tally, themes.front().tally.bingoRounds)
                 << " of the rounds in every theme. With the same seed every theme plays the "
                    "very same rounds: a theme changes the cards' price (theme + 1 chips) and "
                    "the art, not the rules.";
        } else {
            for (const Cell& c : themes)
                html << "theme " << c.theme << " " << rate(c.tally, c.tally.bingoRounds) << "; ";
        }
        html << " What a one-card round costs and gives back in chips, by theme:</p>\n"
             << barChart(
                    "Chips per round, one card, by theme: the cards' price and what "
                    "comes back",
                    names,
                    {spent,
                     {"chips won per round", kCardColours[3],
                      [&] {
                          // A lambda called on the spot, so the second series can be filled inside
                          // the call to barChart.
                          std::vector<double> won;
                          for (const Cell& c : themes)
                              won.push_back(c.tally.mean(c.tally.chipsWon));
                          return won;
                      }()}},
                    false, "chips")
             << "<p class=\"note\">Chips won include the bingo reward, the chip items, the "
                "chests' chips and the level-up reward of a new account.</p>\n";
    }

    if (!sessions.empty()) {
        // One list per chart with one series per card count, all with rounds + 1 points, so the
        // five charts share the same x axis.
        std::vector<Series> out, stall, keys, coins, level;
        for (const Sessions& s : sessions) {
            const std::string name = std::to_string(s.cards) + (s.cards == 1 ? " card" : " cards");
            const char* colour = kCardColours[s.cards - 1];
            out.push_back({name, colour, survival(s.keysOut, plan.sessionRounds)});
            stall.push_back({name, colour, survival(s.stalled, plan.sessionRounds)});
            keys.push_back({name, colour, s.keys});
            coins.push_back({name, colour, s.coins});
            level.push_back({name, colour, s.level});
        }
        html << "<h2>A session of " << plan.sessionRounds << " rounds in theme 0</h2>\n"
             << "<p class=\"note\">A new account plays round after round with the balances the "
                "server books. Without buying, a session ends at the first round whose chests "
                "stay closed for want of keys. The buying player tops the keys up with the "
                "cheapest key pack ("
             << (economy.keyPacks.empty()
                     ? std::string("none sold")
                     : std::to_string(economy.keyPacks.front().keys) + " keys for " +
                           std::to_string(economy.keyPacks.front().priceCoins) + " coins")
             << ") before a round while the keys are fewer than " << kKeysWantedPerCard
             << " per card and the coins allow. The dashed line marks " << kEveningRounds
             << " rounds, an evening's play.</p>\n"
             << lineChart("Sessions still opening their chests, no keys bought", out, true,
                          "share of sessions", "rounds played", kEveningRounds)
             << lineChart("Sessions still opening their chests, keys bought with coins", stall,
                          true, "share of sessions", "rounds played", kEveningRounds)
             << lineChart("Keys owned before each round (mean), keys bought with coins", keys,
                          false, "keys", "rounds played", kEveningRounds)
             << lineChart("Coins owned before each round (mean), keys bought with coins", coins,
                          false, "coins", "rounds played", kEveningRounds)
             << lineChart("Level before each round (mean), keys bought with coins", level, false,
                          "level", "rounds played", kEveningRounds);
        html << "<table>\n<tr><th>cards</th><th>keys run out (median round, no buying)</th>"
                "<th>keys last "
             << kEveningRounds
             << " rounds</th><th>chests stay closed (median round, buying)</th>"
                "<th>key packs bought per session</th><th>coins on keys per session</th>"
                "<th>sessions out of chips</th><th>keys, coins, level after "
             << plan.sessionRounds << " rounds</th></tr>\n";
        for (const Sessions& s : sessions) {
            // A median past the last round means that at least half of the sessions never failed.
            // With 60 rounds, 61 reads "more than 60", and so does 60.5 from an even number of
            // sessions.
            auto roundText = [&](double m) {
                return m > plan.sessionRounds ? "more than " + std::to_string(plan.sessionRounds)
                                              : format("%.1f", m);
            };
            html << "<tr><td>" << s.cards << "</td><td>" << roundText(median(s.keysOut))
                 << "</td><td>" << format("%.0f %%", shareAtLeast(s.keysOut, kEveningRounds) * 100)
                 << "</td><td>" << roundText(median(s.stalled)) << "</td><td>"
                 << format("%.1f", plan.sessions ? double(s.packsBought) / plan.sessions : 0)
                 << "</td><td>" << format("%.0f", plan.sessions ? s.coinsOnKeys / plan.sessions : 0)
                 << "</td><td>" << s.chipsRanOut << "</td><td>" << format("%.1f", s.keys.back())
                 << ", " << format("%.0f", s.coins.back()) << ", " << format("%.1f", s.level.back())
                 << "</td></tr>\n";
        }
        html << "</table>\n";
    }

    // The packet is shown as the text it was read as, escaped so that its quotes and brackets
    // survive inside the pre element.
    html << "<h2>The economy played</h2>\n<p>The <code>config_packet</code> of every sign-in "
            "answer:</p>\n<pre>"
         << escape(economy.configJson) << "</pre>\n<p>A new account: level "
         << economy.newAccount.level << ", " << economy.newAccount.coins << " coins, "
         << economy.newAccount.chips << " chips, " << economy.newAccount.keys
         << " keys. Key packs:";
    for (const KeyPack& p : economy.keyPacks)
        html << ' ' << p.keys << " keys for " << p.priceCoins << " coins;";
    html << " cards cost theme + 1 chips each in the themes, 1 in the tournament, 3 and 5 in "
            "the special rooms.</p>\n</body>\n</html>\n";
    return html.str();
}

bool writeFile(const std::filesystem::path& path, const std::string& text, std::ostream& err) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closed before the test because buffered text may reach the disk only now, and a full disk
    // would show up here. A file that could not be opened fails the same test.
    file.close();
    if (!file) {
        err << "ovantis-sim report: cannot write " << path.string() << '\n';
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 when the arguments, the settings file or the folder are no good, before anything is
// played. It returns 1 when a file cannot be written or a result was refused or unreported,
// otherwise 0.
int runReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto options = parseOptions(args,
                                      {{"out", true, true},
                                       {"rounds", true, false},
                                       {"theme-rounds", true, false},
                                       {"sessions", true, false},
                                       {"session-rounds", true, false},
                                       {"seed", true, false},
                                       {"server-config", true, false}},
                                      error);
    if (!options) {
        err << "ovantis-sim report: " << error << '\n';
        return 2;
    }
    Plan plan;
    // Describes one count option, so a single loop can parse the four of them. The last member
    // points into plan, which must therefore be declared before the table.
    struct Count {
        const char* name;
        uint64_t max;
        uint64_t fallback;
        int* into;
    };
    const Count counts[] = {{"rounds", kMaxRounds, 2500, &plan.rounds},
                            {"theme-rounds", kMaxRounds, 200, &plan.themeRounds},
                            {"sessions", kMaxSessions, 200, &plan.sessions},
                            {"session-rounds", kMaxSessionRounds, 60, &plan.sessionRounds}};
    for (const Count& c : counts) {
        uint64_t value = c.fallback;
        if (options->has(c.name)) {
            const auto given = parseNumber(options->value(c.name), c.max);
            if (!given) {
                err << "ovantis-sim report: --" << c.name << " is a whole number 0.." << c.max
                    << '\n';
                return 2;
            }
            value = *given;
        }
        *c.into = static_cast<int>(value);
    }
    // Only this count must be at least 1, because the room figures are the core of the report. A 0
    // for one of the others just leaves its section out.
    if (plan.rounds == 0) {
        err << "ovantis-sim report: --rounds is a whole number 1.." << kMaxRounds << '\n';
        return 2;
    }
    if (options->has("seed")) {
        const auto seed = parseNumber(options->value("seed"), UINT64_MAX);
        if (!seed) {
            err << "ovantis-sim report: --seed is a whole number 0.." << UINT64_MAX << '\n';
            return 2;
        }
        plan.seed = *seed;
    }
    // Holds the economy for the rest of the function. The plan keeps a pointer into it, so it must
    // not be replaced once that pointer is taken.
    std::optional<ServerEconomy> economy;
    if (options->has("server-config")) {
        plan.settingsFile = options->value("server-config");
        economy = loadServerEconomy(plan.settingsFile, error);
        if (!economy) {
            err << "ovantis-sim report: " << error << '\n';
            return 2;
        }
    } else {
        economy = defaultServerEconomy();
    }
    plan.economy = &*economy;
    const std::filesystem::path dir = options->value("out");
    std::error_code made;
    // Done before the play, so a bad path fails at once and not after a long run. An existing
    // folder is no error, and the second test catches a path that is not a folder.
    std::filesystem::create_directories(dir, made);
    if (made || !std::filesystem::is_directory(dir)) {
        err << "ovantis-sim report: cannot make the folder " << dir.string() << '\n';
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<Cell> cells;
    // Theme 0 with one card is played first, and the summary at the end relies on its being the
    // first cell.
    for (const Room& room : kRooms)
        for (int cards = 1; cards <= kMaxCards; ++cards) {
            Cell cell{room.name, room.mode, 0, cards, {}};
            playCell(plan, cell, plan.rounds, err);
            cells.push_back(std::move(cell));
        }
    std::vector<Cell> themes;
    // With 0 theme rounds the list stays empty: the page skips its section and the JSON has an
    // empty array.
    if (plan.themeRounds > 0)
        for (int theme = 0; theme < kThemes; ++theme) {
            Cell cell{"theme " + std::to_string(theme), kModeNormal, theme, 1, {}};
            playCell(plan, cell, plan.themeRounds, err);
            themes.push_back(std::move(cell));
        }
    std::vector<Sessions> sessions;
    // Both counts must be positive, so a Sessions entry always has at least one session of one
    // round behind it.
    if (plan.sessions > 0 && plan.sessionRounds > 0)
        for (int cards = 1; cards <= kMaxCards; ++cards) {
            Sessions s;
            s.cards = cards;
            playSessions(plan, s, err);
            sessions.push_back(std::move(s));
        }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::filesystem::path pagePath = dir / "economy.html";
    const std::filesystem::path figuresPath = dir / "economy.json";
    // The page is written first, and if that fails the figures are not attempted. If only the
    // figures fail, the page stays in the folder.
    if (!writeFile(pagePath, page(plan, cells, themes, sessions), err) ||
        !writeFile(figuresPath, figuresJson(plan, cells, themes, sessions), err))
        return 1;

    int refused = 0, unreported = 0;
    // Adds up the room and theme cells; the buying sessions follow below. The rounds played
    // without buying are in no tally and so are not part of these counts.
    for (const std::vector<Cell>* list : {&cells, &themes})
        for (const Cell& c : *list) {
            refused += c.tally.refused;
            unreported += c.tally.unreported;
        }
    for (const Sessions& s : sessions) {
        refused += s.tally.refused;
        unreported += s.tally.unreported;
    }
    // Never empty, because the rooms and card counts are fixed and rounds of 0 were turned away
    // above.
    const Cell& newcomer = cells.front();
    out << "one card in theme 0: bingo in " << rate(newcomer.tally, newcomer.tally.bingoRounds)
        << " of " << newcomer.tally.rounds << " rounds, first place in "
        << rate(newcomer.tally, newcomer.tally.firstPlaces) << '\n';
    for (const Sessions& s : sessions)
        out << s.cards << (s.cards == 1 ? " card" : " cards") << ": keys run out after a median of "
            << format("%.1f", median(s.keysOut)) << " rounds ("
            << format("%.0f %%", shareAtLeast(s.keysOut, kEveningRounds) * 100)
            << " of sessions last " << kEveningRounds << "), buying keys the chests stay closed "
            << "after a median of " << format("%.1f", median(s.stalled)) << '\n';
    out << "results the server refuses: " << refused << ", rounds without a report: " << unreported
        << '\n'
        << "wrote " << pagePath.string() << " and " << figuresPath.string() << " in "
        << format("%.1f", seconds) << " s\n";
    // Both files are already written at this point, so a status of 1 still leaves a full report to
    // look into.
    return refused || unreported ? 1 : 0;
}
