// Option parsing for ovantis-sim.
#include "tools/sim/SimOptions.h"

#include "game/card/GameMode.h"

std::optional<SimOptions> parseOptions(const std::vector<std::string>& args,
                                       const std::vector<OptionSpec>& spec, std::string& error) {
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error = "unexpected argument \"" + arg + "\"";
            return std::nullopt;
        }
        const std::string name = arg.substr(2);
        const OptionSpec* known = nullptr;
        for (const OptionSpec& s : spec)
            if (s.name == name) known = &s;
        if (!known) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (options.has(name)) {
            error = "option " + arg + " given twice";
            return std::nullopt;
        }
        if (!known->takesValue) {
            options.flags.insert(name);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return std::nullopt;
        }
        options.values[name] = args[++i];
    }
    for (const OptionSpec& s : spec) {
        if (s.required && !options.has(s.name)) {
            error = "option --" + s.name + " is required";
            return std::nullopt;
        }
    }
    return options;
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
        default:
            return "normal";
    }
}

std::optional<uint64_t> parseNumber(const std::string& text, uint64_t max) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (digit > max || value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}
