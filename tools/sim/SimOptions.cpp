// Option parsing for ovantis-sim.
#include "tools/sim/SimOptions.h"

#include "engine/commandline/CommandLine.h"
#include "game/card/GameMode.h"

// Turns a command's option list into a table of callbacks, lets the engine's reader run them over
// the arguments, and then checks that the required options came. The callbacks write into the
// local `options`, so the reading has to finish before it is returned. The mode functions below
// translate between words and game modes.
std::optional<SimOptions> parseOptions(const std::vector<std::string>& args,
                                       const std::vector<OptionSpec>& spec, std::string& error) {
    SimOptions options;
    std::vector<engine::CommandOption> table;
    for (const OptionSpec& s : spec) {
        // Each callback keeps its own copy of the name, since this one is gone before the
        // arguments are read.
        const std::string name = s.name;
        if (s.takesValue)
            table.push_back(
                engine::valueOption("--" + name, "a value", [&options, name](const std::string& v) {
                    options.values[name] = v;
                    return true;
                }));
        else
            table.push_back(
                engine::flagOption("--" + name, [&options, name] { options.flags.insert(name); }));
    }
    error = engine::readCommandLine(args, table);
    if (!error.empty()) return std::nullopt;
    for (const OptionSpec& s : spec) {
        if (s.required && !options.has(s.name)) {
            error = "--" + s.name + " is required";
            return std::nullopt;
        }
    }
    return options;
}

std::optional<uint64_t> parseNumber(const std::string& text, uint64_t max) {
    return engine::readWhole(text, max);
}

std::optional<int> parseMode(const std::string& text) {
    if (text == "normal") return kModeNormal;
    if (text == "tournament") return kModeTournament;
    if (text == "special1") return kModeSpecial1;
    if (text == "special2") return kModeSpecial2;
    return std::nullopt;
}

const char* modeName(int mode) {
    switch (mode) {
        case kModeTournament:
            return "tournament";
        case kModeSpecial1:
            return "special1";
        case kModeSpecial2:
            return "special2";
        // Any value other than the three above also reads as "normal", so the result is never
        // null.
        default:
            return "normal";
    }
}
