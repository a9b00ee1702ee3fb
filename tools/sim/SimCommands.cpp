// The command table of ovantis-sim and its usage text.
#include "tools/sim/SimCommands.h"

#include <ostream>

namespace {

// Picks the command named by the first argument and hands it the remaining ones. A single table
// drives both the dispatch in runSim and the usage text, so an entry added there is runnable and
// documented at once. The status a command returns becomes the status of the whole run, while
// runSim itself answers 0 for help and 2 for a missing or unknown command.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
};

// A new command is a file with its run function and one line here.
const Command kCommands[] = {
    {"deal",
     "deal --mode normal|tournament|special1|special2 --seed S [--opponent]\n"
     "      one card as dealt, as JSON in cell order (an opponent's card with --opponent)",
     runDeal},
    {"cards",
     "cards --mode M --trials N [--seed S] [--opponent]\n"
     "      N cards played alone, every called number daubed at once: the mean and median\n"
     "      calls to the first bingo and the chance of one by 10, 20, 30, 40 and 50 calls",
     runCards},
    {"round",
     "round --mode M --cards N [--theme T] [--opponents P] [--percent Q] [--rounds R]\n"
     "      [--seed S] [--json] [--screenshot FILE --at SECONDS] [--server-config FILE]\n"
     "      whole rounds against the crowd, the player daubing every call 1 s after it,\n"
     "      calling BINGO at once and using every power item offered: per round the calls,\n"
     "      the bingos of the player and the crowd, the places and the result payload, and\n"
     "      with --rounds the means; --json gives one object per round and line;\n"
     "      --screenshot draws the first round at SECONDS offscreen at 1136 x 640 (PNG);\n"
     "      the economy is the server's defaults, or the server's settings file FILE",
     runRound},
    {"report",
     "report --out DIR [--rounds N] [--theme-rounds M] [--sessions K] [--session-rounds R]\n"
     "      [--seed S] [--server-config FILE]\n"
     "      the economy as a player meets it: N rounds of the round command's robot in every\n"
     "      room with 1 to 4 cards, M one-card rounds in every theme, K sessions of R rounds\n"
     "      of a new account with the balances carried (keys bought with coins or not);\n"
     "      writes DIR/economy.html (charts) and DIR/economy.json (the figures)",
     runReport},
};

void usage(std::ostream& out) {
    out << "usage: ovantis-sim COMMAND [OPTIONS]\n";
    // Only the first line of an entry is indented here; its further lines carry their own six
    // spaces inside the text.
    for (const Command& command : kCommands) out << "  " << command.usage << '\n';
    out << "Without --seed the system's random source is used; with it a run repeats exactly.\n";
}

}  // namespace

int runSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Comes first because the code below reads args[0]. A missing command is an error, so the
    // usage goes to `err`; when asked for, it goes to `out` with status 0.
    if (args.empty()) {
        usage(err);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        usage(out);
        return 0;
    }
    // Names must match in full, with no abbreviations. The help words are tested earlier, so a
    // table entry called "help" would never be reached.
    for (const Command& command : kCommands)
        if (args[0] == command.name)
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    err << "ovantis-sim: unknown command \"" << args[0] << "\"\n";
    return 2;
}
