// Runs the built ovantis-sim on good and bad arguments, as an operator would.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sim/test/SimRun.h"

namespace {

using Result = simtest::SimRun;
using simtest::slurp;

// The path handed on with the arguments carries this process's id, so test processes running at
// the same time in one temp directory don't pass the same path.
Result runSim(const std::vector<std::string>& args) {
    return simtest::runSim(args,
                           ::testing::TempDir() + "ovantis-sim-test-" + std::to_string(getpid()));
}

// The fields mirror the members of the JSON that `deal` prints. `size` is the side of the card, so
// a 5 stands for 25 cells.
struct Card {
    std::string mode;
    int size = 0;
    struct Cell {
        int index, number;
        std::string status, item;
        bool gem;
    };
    std::vector<Cell> cells;
};

// Text that isn't a JSON object records a failure and gives back a default Card. Its empty cell
// list then stops the caller at the assertion on the cell count.
Card parseCard(const std::string& text) {
    rapidjson::Document json;
    json.Parse(text.c_str());
    Card card;
    EXPECT_TRUE(json.IsObject()) << text;
    // EXPECT_TRUE records the failure but carries on, and an ASSERT can't be used in a function
    // that returns a value, so the early return keeps the member lookups off a non-object.
    if (!json.IsObject()) return card;
    card.mode = json["mode"].GetString();
    card.size = json["size"].GetInt();
    for (const auto& cell : json["cells"].GetArray())
        card.cells.push_back({cell["index"].GetInt(), cell["number"].GetInt(),
                              cell["status"].GetString(), cell["item"].GetString(),
                              cell["gem"].GetBool()});
    return card;
}

TEST(SimTool, DealsACardAsJson) {
    struct Case {
        const char* mode;
        bool opponent;
        int size, free, gems, minItems, maxItems;
    };
    // Free cells and gems are exact counts, while items need only fall within a range. An
    // opponent's card must have no items but the same free cells and gems as the player's card of
    // that mode.
    const Case cases[] = {
        {"normal", false, 5, 1, 0, 2, 3},   {"tournament", false, 5, 1, 0, 2, 3},
        {"special1", false, 4, 0, 0, 2, 3}, {"special2", false, 5, 1, 7, 2, 3},
        {"normal", true, 5, 1, 0, 0, 0},    {"special1", true, 4, 0, 0, 0, 0},
        {"special2", true, 5, 1, 7, 0, 0},
    };
    for (const Case& c : cases) {
        // The last seed is 2^64 - 1, the largest unsigned 64-bit value. BadArgumentsAreRefused
        // passes the next number up and expects it to fail.
        for (const char* seed : {"1", "42", "18446744073709551615"}) {
            std::vector<std::string> args{"deal", "--mode", c.mode, "--seed", seed};
            if (c.opponent) args.push_back("--opponent");
            const Result run = runSim(args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one line";
            const Card card = parseCard(run.out);
            EXPECT_EQ(card.mode, c.mode);
            EXPECT_EQ(card.size, c.size);
            // This has to stop the test on a mismatch, since the loop below checks the cells that
            // came back and can't notice absent ones.
            ASSERT_EQ(static_cast<int>(card.cells.size()), c.size * c.size);
            std::set<int> numbers;
            int free = 0, gems = 0, items = 0;
            for (std::size_t k = 0; k < card.cells.size(); ++k) {
                const Card::Cell& cell = card.cells[k];
                EXPECT_EQ(cell.index, static_cast<int>(k));
                // Cells are numbered down the columns, and each column has its own band of fifteen
                // numbers. On a 5x5 card index 12 gives 12 / 5 = 2, so 31 to 45; on a 4x4 card
                // index 15 gives column 3, so 46 to 60.
                const int column = cell.index / c.size;
                EXPECT_GE(cell.number, 15 * column + 1);
                EXPECT_LE(cell.number, 15 * column + 15);
                numbers.insert(cell.number);
                // Index 12 is column 2, row 2 of a 5x5 card. On a 4x4 card it is an ordinary cell
                // at the top of the last column, hence the test on size.
                const bool centre = c.size == 5 && cell.index == 12;
                EXPECT_EQ(cell.status, centre ? "free" : "open");
                free += cell.status == "free";
                gems += cell.gem;
                if (cell.item != "none") {
                    ++items;
                    EXPECT_TRUE(cell.item == "key" || cell.item == "exp" || cell.item == "chest")
                        << cell.item;
                    EXPECT_FALSE(centre);
                }
                // An opponent's card may have a gem in the centre; its total must still match
                // `c.gems`.
                if (centre && !c.opponent) {
                    EXPECT_FALSE(cell.gem);
                }
            }
            // The set drops duplicates, so its size equals the cell count only when no number
            // repeats. The free centre counts too, as it also carries a number.
            EXPECT_EQ(static_cast<int>(numbers.size()), c.size * c.size);
            EXPECT_EQ(free, c.free);
            EXPECT_EQ(gems, c.gems);
            EXPECT_GE(items, c.minItems);
            EXPECT_LE(items, c.maxItems);
        }
    }
}

TEST(SimTool, ASeedDealsTheSameCard) {
    const Result a = runSim({"deal", "--mode", "special2", "--seed", "7"});
    const Result b = runSim({"deal", "--mode", "special2", "--seed", "7"});
    const Result c = runSim({"deal", "--mode", "special2", "--seed", "8"});
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    // The seed alone doesn't fix the card: the same mode and seed must deal differently for an
    // opponent.
    const Result opponent = runSim({"deal", "--mode", "special2", "--seed", "7", "--opponent"});
    EXPECT_NE(a.out, opponent.out);
}

// The seven labelled lines of `cards`, as numbers.
std::vector<double> figures(const std::string& text) {
    // The order matters: each label is matched against the next line of output, and callers pick
    // the values by position.
    const char* labels[] = {
        "mean calls to the first bingo: ",      "median calls to the first bingo: ",
        "probability of a bingo by 10 calls: ", "probability of a bingo by 20 calls: ",
        "probability of a bingo by 30 calls: ", "probability of a bingo by 40 calls: ",
        "probability of a bingo by 50 calls: "};
    std::istringstream lines(text);
    std::string line;
    std::vector<double> values;
    for (const char* label : labels) {
        // Short output ends the loop early and returns fewer values. The check after the loop
        // still passes then, so callers have to check the size or use `at`.
        if (!std::getline(lines, line)) break;
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        EXPECT_EQ(line.rfind(label, 0), 0u) << line;
        values.push_back(std::atof(line.c_str() + std::string(label).size()));
    }
    EXPECT_FALSE(std::getline(lines, line)) << "nothing after the seven lines";
    return values;
}

TEST(SimTool, CardsGivesTheCallsToAFirstBingo) {
    struct Case {
        const char* mode;
        bool opponent;
        double minMean, maxMean;
        double byTen;  // the chance by 10 calls, when it is certain (-1 otherwise)
    };
    const Case cases[] = {
        {"normal", false, 15, 55, -1},  {"tournament", false, 5, 40, -1},
        {"special1", false, 40, 60, 0}, {"special2", false, 20, 70, -1},
        {"normal", true, 15, 55, -1},   {"special1", true, 40, 60, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cards", "--mode", c.mode, "--trials", "120", "--seed", "3"};
        if (c.opponent) args.push_back("--opponent");
        const Result run = runSim(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> v = figures(run.out);
        ASSERT_EQ(v.size(), 7u) << run.out;
        EXPECT_GT(v[0], c.minMean) << c.mode;
        EXPECT_LT(v[0], c.maxMean) << c.mode;
        // The median gets a lower bound five calls looser than the mean's, so 10 for a minimum of
        // 15, and no upper bound.
        EXPECT_GT(v[1], c.minMean - 5) << c.mode;
        // Entries 2 to 6 are the chances by 10, 20, 30, 40 and 50 calls.
        for (int i = 2; i < 7; ++i) {
            EXPECT_GE(v[i], 0);
            EXPECT_LE(v[i], 1);
            // The first chance is left out because the entry before it is the median, not a
            // chance.
            if (i > 2) {
                EXPECT_GE(v[i], v[i - 1]) << "chances never fall with more calls";
            }
        }
        if (c.byTen >= 0) {
            EXPECT_EQ(v[2], c.byTen) << c.mode;
        }
        // The same seed repeats the run.
        EXPECT_EQ(runSim(args).out, run.out);
    }
    // Special room 1 wants all sixteen numbers of a 4x4 card: never before the 16th call.
    const Result blackout = runSim({"cards", "--mode", "special1", "--trials", "50"});
    ASSERT_EQ(blackout.status, 0) << blackout.err;
    // `at` throws if fewer than three values were read, which fails the test instead of reading
    // past the end.
    EXPECT_EQ(figures(blackout.out).at(2), 0);
}

// What a trial creates goes with the trial: many times the trials take no more memory than a few
// (a card left to the end of the command, or a sound recorded per daub, grows it by megabytes).
TEST(SimTool, CardsTakeTheSameMemoryAtAnyNumberOfTrials) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer holds freed memory back, so the peak follows what was allocated";
#endif
    struct Case {
        bool opponent;
        const char *few, *many;
    };
    const Case cases[] = {{false, "100", "3000"}, {true, "500", "15000"}};
    // Both cases multiply the trials by 30. The limit allows about 720 bytes for each of the 2900
    // extra player trials, and about 145 for each of the 14500 extra opponent trials.
    constexpr long kMostGrowthKb = 2048;
    for (const Case& c : cases) {
        std::vector<std::string> args{"cards", "--mode", "normal", "--seed", "5", "--trials"};
        // The flag goes in right after the command so that `--trials` stays last, ready for the
        // count appended next.
        if (c.opponent) args.insert(args.begin() + 1, "--opponent");
        args.push_back(c.few);
        const Result few = runSim(args);
        // The count is the last argument, so replacing it leaves the two runs otherwise identical.
        args.back() = c.many;
        const Result many = runSim(args);
        ASSERT_EQ(few.status, 0) << few.err;
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_LT(many.peakKb - few.peakKb, kMostGrowthKb)
            << (c.opponent ? "opponent" : "player") << " cards: " << c.few << " trials peak at "
            << few.peakKb << " KB, " << c.many << " at " << many.peakKb << " KB";
    }
}

TEST(SimTool, BadArgumentsAreRefused) {
    // Nearly every row spoils one thing in an otherwise good command: an absent, repeated or
    // misplaced option, a value that is malformed or out of range, or a stray word. The final row
    // fails because `--opponent` takes no value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"shuffle"},
        {"deal"},
        {"deal", "--mode", "normal"},
        {"deal", "--seed", "1"},
        {"deal", "--mode", "bingo", "--seed", "1"},
        {"deal", "--mode", "normal", "--seed", "abc"},
        {"deal", "--mode", "normal", "--seed", "-1"},
        {"deal", "--mode", "normal", "--seed", "18446744073709551616"},
        {"deal", "--mode", "normal", "--seed", ""},
        {"deal", "--mode", "normal", "--seed", "1", "--trials", "5"},
        {"deal", "--mode", "normal", "--seed", "1", "--seed", "2"},
        {"deal", "--mode", "normal", "--seed", "1", "extra"},
        {"deal", "--mode", "normal", "--seed"},
        {"cards", "--mode", "normal"},
        {"cards", "--mode", "normal", "--trials", "0"},
        {"cards", "--mode", "normal", "--trials", "10000001"},
        {"cards", "--mode", "normal", "--trials", "1e3"},
        {"cards", "--mode", "normal", "--trials", "10", "--seed", "x"},
        {"cards", "--mode", "normal", "--trials", "10", "--opponent", "yes"},
    };
    for (const auto& args : cases) {
        const Result run = runSim(args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        // A refusal means status 2, a message on the error stream and nothing on standard output,
        // so a script reading the output never gets a partial result.
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_TRUE(run.out.empty()) << line << run.out;
        EXPECT_FALSE(run.err.empty()) << line;
    }
    // Asking for help is a success, and its text goes to standard output, unlike the messages for
    // refused arguments.
    const Result help = runSim({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("deal --mode"), std::string::npos);
    EXPECT_NE(help.out.find("cards --mode"), std::string::npos);
}

}  // namespace
