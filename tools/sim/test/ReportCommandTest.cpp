// Runs the built ovantis-sim report as an operator would: a small report whose figures are those
// of the rounds the round command plays with the same seed, a page that is one well-formed
// document with its charts inline and nothing fetched, a seed that repeats it, a settings file
// that reaches the rounds, and the options and files it refuses.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sim/test/SimRun.h"

namespace {

namespace fs = std::filesystem;

using Result = simtest::SimRun;
using simtest::slurp;

// A folder of this test process, removed with it.
class Scratch {
public:
    // The folder name depends on the process id alone, so two Scratch objects alive at once would
    // share one folder, and the first destroyed would empty it for the other. Each test therefore
    // holds a single Scratch, and the next test finds the folder gone and makes it afresh.
    Scratch()
        : dir_(fs::path(::testing::TempDir()) / ("sim_report_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    // Also runs when a failed ASSERT leaves the test early, since the object is a local of the
    // test body.
    ~Scratch() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Successive calls reuse the same two capture files, run.out and run.err, so runs must follow one
// another; each result is already held in strings when the next run truncates the files.
Result runSim(const Scratch& scratch, const std::vector<std::string>& args) {
    return simtest::runSim(args, (scratch.dir() / "run").string());
}

// Splits at "::" and reads each piece as a decimal: "1::120::300" gives {1, 120, 300}. A piece
// without digits counts as 0, and an empty payload still gives one value, so the result is never
// empty.
std::vector<long> fields(const std::string& payload) {
    std::vector<long> values;
    for (std::size_t from = 0;;) {
        const std::size_t to = payload.find("::", from);
        // At the last field `to` is npos, and the huge length that results is cut by substr to
        // what remains of the string.
        values.push_back(std::strtol(payload.substr(from, to - from).c_str(), nullptr, 10));
        if (to == std::string::npos) break;
        from = to + 2;
    }
    return values;
}

// The figures of rounds computed from the round command's JSON lines.
struct Figures {
    // Sums over the rounds, not means; the test divides by `rounds` itself. The sums are doubles
    // so that this division keeps its fraction.
    int rounds = 0, bingoRounds = 0, firstPlaces = 0;
    double calls = 0, exp = 0, coins = 0, chipsWon = 0, chipsSpent = 0, keysWon = 0, keysSpent = 0,
           chests = 0;
};

// Needs the output of a run with --json. Fields 1 to 4 of the payload are read as experience,
// coins, chips and keys, and field 11 as the cards' cost, so a payload must have twelve fields.
Figures fromRoundLines(const std::string& out) {
    Figures f;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        rapidjson::Document d;
        d.Parse(line.c_str());
        if (!d.IsObject() || !d.HasMember("payload")) continue;  // the means
        const auto p = fields(d["payload"].GetString());
        ++f.rounds;
        // Counts rounds, not bingos: a round with three bingos adds one, which keeps the rate at
        // or below 1.
        if (d["player_bingos"].GetInt() > 0) ++f.bingoRounds;
        // The places of one round rise strictly, so at most one of them is 1 and this sum is also
        // the number of rounds with a first place.
        for (const auto& place : d["places"].GetArray())
            if (place.GetInt() == 1) ++f.firstPlaces;
        const int opened = d["chests_opened"].GetInt();
        f.calls += d["calls"].GetInt();
        f.exp += static_cast<double>(p[1]);
        f.coins += static_cast<double>(p[2]);
        f.chipsWon += static_cast<double>(p[3]);
        // The payload carries the cost as a negative number: four cards at one chip each give -4,
        // counted here as 4 spent.
        f.chipsSpent += static_cast<double>(-p[11]);
        // The payload's keys are net of those spent on chests, one for each chest opened. With 3
        // opened and a field of -1, the round won 2 keys and spent 3.
        f.keysWon += static_cast<double>(p[4] + opened);
        f.keysSpent += opened;
        f.chests += d["chests"].GetInt();
    }
    return f;
}

// The pointer returned leads into `report` and is good only while that document lives unchanged.
// Null means that no cell has this mode, theme and card count.
const rapidjson::Value* findCell(const rapidjson::Document& report, const char* list,
                                 const char* mode, int theme, int cards) {
    for (const auto& cell : report[list].GetArray())
        if (std::string(cell["mode"].GetString()) == mode && cell["theme"].GetInt() == theme &&
            cell["cards"].GetInt() == cards)
            return &cell;
    return nullptr;
}

// Parses the page as XML, so an unclosed tag is enough to fail it. On failure `charts` keeps its
// old value; `external` is only appended to, so the caller passes it in empty.
bool wellFormed(const std::string& page, int& charts, std::string& external) {
    // No network, no entities from outside: a page that needs either is not self-contained.
    xmlDocPtr doc =
        xmlReadMemory(page.data(), static_cast<int>(page.size()), "economy.html", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    charts = 0;
    // Each entry on the stack is the first node of a sibling list. The inner loop walks that list
    // and pushes the children of each element, so every element is met once without recursion,
    // though not in document order.
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNodePtr node = todo.back();
        todo.pop_back();
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(node->name);
            if (name == "svg") ++charts;
            if (name == "script" || name == "link" || name == "img" || name == "iframe")
                external += name + " ";
            for (xmlAttrPtr a = node->properties; a; a = a->next) {
                const std::string attr = reinterpret_cast<const char*>(a->name);
                // libxml2 keeps the name without its prefix, so xlink:href is caught as href.
                // Namespace declarations are not among the properties, so the xmlns of an inline
                // svg is not counted.
                if (attr == "src" || attr == "href") external += attr + " ";
            }
            if (node->children) todo.push_back(node->children);
        }
    }
    xmlFreeDoc(doc);
    return true;
}

// Replays chosen cells of the report through the round command, recomputes their figures from the
// JSON lines, then checks the sessions and the page of the same report.
TEST(SimReport, ItsFiguresAreThoseOfTheRoundsThatCommandPlaysWithTheSeed) {
    Scratch scratch;
    const fs::path out = scratch.dir() / "report";
    const Result run =
        runSim(scratch, {"report", "--out", out.string(), "--rounds", "6", "--theme-rounds", "3",
                         "--sessions", "2", "--session-rounds", "4", "--seed", "4"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("results the server refuses: 0"), std::string::npos) << run.out;
    rapidjson::Document report;
    report.Parse(slurp(out / "economy.json").c_str());
    ASSERT_TRUE(report.IsObject());
    EXPECT_EQ(report["seed"].GetUint64(), 4u);
    // Every room with one to four cards, every theme, every card count's sessions.
    EXPECT_EQ(report["rooms"].Size(), 16u);
    EXPECT_EQ(report["themes"].Size(), 12u);
    EXPECT_EQ(report["sessions"].Size(), 4u);

    // `rounds` must repeat what the report was given above: 6 for a room's cell, 3 for a theme's.
    // With another count the two sides would play different numbers of rounds.
    struct Case {
        const char* list;
        const char* mode;
        int theme, cards;
        const char* rounds;
    } cases[] = {{"rooms", "normal", 0, 1, "6"},
                 {"rooms", "tournament", 0, 3, "6"},
                 {"rooms", "special1", 0, 4, "6"},
                 {"rooms", "special2", 0, 2, "6"},
                 {"themes", "normal", 7, 1, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " theme " + std::to_string(c.theme) + ", " +
                     std::to_string(c.cards) + " cards");
        const rapidjson::Value* cell = findCell(report, c.list, c.mode, c.theme, c.cards);
        ASSERT_NE(cell, nullptr);
        // The replay starts at seed 4 with nothing played before it, so a cell's figures must not
        // depend on the cells the report played earlier.
        std::vector<std::string> args{
            "round",    "--mode", c.mode,   "--cards", std::to_string(c.cards),
            "--rounds", c.rounds, "--seed", "4",       "--json"};
        // The option is left out for rooms because the round command refuses a theme in a special
        // mode.
        if (std::string(c.list) == "themes") {
            args.push_back("--theme");
            args.push_back(std::to_string(c.theme));
        }
        const Result rounds = runSim(scratch, args);
        ASSERT_EQ(rounds.status, 0) << rounds.err;
        const Figures f = fromRoundLines(rounds.out);
        // Stops the test on a mismatch, as the rate and all the means below divide by this count.
        ASSERT_EQ((*cell)["rounds"].GetInt(), f.rounds);
        EXPECT_EQ((*cell)["bingo_rounds"].GetInt(), f.bingoRounds);
        EXPECT_EQ((*cell)["first_place_rounds"].GetInt(), f.firstPlaces);
        EXPECT_DOUBLE_EQ((*cell)["bingo_rate"].GetDouble(), double(f.bingoRounds) / f.rounds);
        const std::pair<const char*, double> means[] = {{"mean_calls", f.calls},
                                                        {"mean_exp", f.exp},
                                                        {"mean_coins", f.coins},
                                                        {"mean_chips_won", f.chipsWon},
                                                        {"mean_chips_spent", f.chipsSpent},
                                                        {"mean_keys_won", f.keysWon},
                                                        {"mean_keys_spent", f.keysSpent},
                                                        {"mean_chests", f.chests}};
        // The tolerance leaves room for rounding in a mean that was accumulated in another way
        // than sum over count.
        for (const auto& [key, sum] : means)
            EXPECT_NEAR((*cell)[key].GetDouble(), sum / f.rounds, 1e-9) << key;
        EXPECT_EQ((*cell)["refused"].GetInt(), 0);
    }

    // Sessions: a round's chests stay closed at the earliest in round 1, and a session that
    // never ran out counts one past its rounds.
    for (const auto& s : report["sessions"].GetArray()) {
        // Both lists hold one entry for each of the 2 sessions. With 4 rounds a session the values
        // run from 1 to 5, where 5 means it never happened.
        for (const char* key : {"keys_out", "stalled"}) {
            ASSERT_EQ(s[key].Size(), 2u) << key;
            for (const auto& round : s[key].GetArray()) {
                EXPECT_GE(round.GetInt(), 1) << key;
                EXPECT_LE(round.GetInt(), 5) << key;
            }
        }
        // Buying keys never closes the chests sooner than not buying.
        for (rapidjson::SizeType i = 0; i < 2; ++i)
            EXPECT_GE(s["stalled"][i].GetInt(), s["keys_out"][i].GetInt());
    }

    int charts = 0;
    std::string external;
    const std::string page = slurp(out / "economy.html");
    ASSERT_TRUE(wellFormed(page, charts, external)) << page.substr(0, 400);
    EXPECT_EQ(external, "");
    // Bingos, first places and calls by room; the chips by theme; five of the sessions.
    EXPECT_EQ(charts, 3 + 1 + 5);
    // The newcomer's rate as the page prints it.
    const rapidjson::Value* newcomer = findCell(report, "rooms", "normal", 0, 1);
    char rate[32];
    // A rate of 2 in 6 becomes "33.3 % ±". The cell is known to exist, since the first case above
    // asserted it.
    std::snprintf(rate, sizeof rate, "%.1f %% ±", (*newcomer)["bingo_rate"].GetDouble() * 100);
    EXPECT_NE(page.find(rate), std::string::npos) << rate;
}

TEST(SimReport, ASeedRepeatsThePageAndTheFigures) {
    Scratch scratch;
    // The lambda returns a value, so it can use EXPECT but not ASSERT, which needs a void
    // function.
    auto report = [&](const char* name, const char* seed) {
        const fs::path out = scratch.dir() / name;
        const Result run =
            runSim(scratch, {"report", "--out", out.string(), "--rounds", "3", "--theme-rounds",
                             "0", "--sessions", "1", "--session-rounds", "3", "--seed", seed});
        EXPECT_EQ(run.status, 0) << run.err;
        return slurp(out / "economy.html") + slurp(out / "economy.json");
    };
    const std::string first = report("a", "21");
    // slurp gives an empty string for a file it cannot open, so two runs that wrote nothing would
    // otherwise compare equal.
    ASSERT_FALSE(first.empty());
    // The two runs write to different folders, so the output path must not appear in either file.
    EXPECT_EQ(report("b", "21"), first);
    EXPECT_NE(report("c", "22"), first);
}

TEST(SimReport, AServerSettingsFileIsWhatTheRoundsPlay) {
    Scratch scratch;
    // Without opponents nobody takes a bingo from the player: every round ends when every card
    // has called, first. The chests hold keys only, four each.
    const fs::path settings = scratch.dir() / "server.ini";
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the tool starts.
    std::ofstream(settings) << "[economy]\nplayer_count = 0\nchest_key = 4,4\nstart_keys = 50\n";
    const fs::path out = scratch.dir() / "report";
    const Result run =
        runSim(scratch, {"report", "--out", out.string(), "--rounds", "2", "--theme-rounds", "0",
                         "--sessions", "0", "--seed", "3", "--server-config", settings.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    rapidjson::Document report;
    report.Parse(slurp(out / "economy.json").c_str());
    ASSERT_TRUE(report.IsObject());
    EXPECT_EQ(report["config_packet"]["player_count"].GetInt(), 0);
    EXPECT_EQ(report["server_config"].GetString(), settings.string());
    for (const auto& cell : report["rooms"].GetArray()) {
        SCOPED_TRACE(std::string(cell["room"].GetString()) + " " +
                     std::to_string(cell["cards"].GetInt()));
        // Exact comparison holds here, as 2 rounds out of 2 divide to precisely 1.0.
        EXPECT_EQ(cell["bingo_rate"].GetDouble(), 1.0);
        EXPECT_EQ(cell["first_place_rate"].GetDouble(), 1.0);
        EXPECT_EQ(cell["refused"].GetInt(), 0);
    }
    // The page shows the configuration's JSON as escaped text, so the quote that closes the key
    // appears as an entity.
    EXPECT_NE(slurp(out / "economy.html").find("player_count&quot;:0"), std::string::npos);
}

TEST(SimReport, RefusesWhatItCannotUse) {
    Scratch scratch;
    const fs::path unknown = scratch.dir() / "unknown.ini";
    std::ofstream(unknown) << "[economy]\npercnt = 50\n";
    // All the cases that name an output folder share this one, so a single check after the loop
    // covers them.
    const std::string out = (scratch.dir() / "never").string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"report"}, "--out is required"},
        {{"report", "--out", out, "--rounds", "0"}, "--rounds"},
        {{"report", "--out", out, "--rounds", "many"}, "--rounds"},
        {{"report", "--out", out, "--sessions", "-1"}, "--sessions"},
        {{"report", "--out", out, "--seed", "x"}, "--seed"},
        {{"report", "--out", out, "--cards", "2"}, "unknown option --cards"},
        {{"report", "--out", out, "--server-config", unknown.string()},
         "unknown setting economy.percnt"},
        {{"report", "--out", out, "--server-config", (scratch.dir() / "absent.ini").string()},
         "cannot read the settings file"},
    };
    for (const Case& c : cases) {
        const Result run = runSim(scratch, c.args);
        // A run ended by a signal is reported as -1, so a crash does not pass for a refusal.
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Nothing was written for a refused line.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
