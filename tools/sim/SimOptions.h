// Command-line options of ovantis-sim: "--name value" and "--flag", checked against what a
// command accepts, and the readers of modes, counts and seeds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct OptionSpec {
    std::string name;  // without the leading "--"
    bool takesValue = true;
    bool required = false;
};

struct SimOptions {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    const std::string& value(const std::string& name) const { return values.at(name); }
};

// Reads args against spec; on a bad line returns nothing and says why in `error`.
std::optional<SimOptions> parseOptions(const std::vector<std::string>& args,
                                       const std::vector<OptionSpec>& spec, std::string& error);

// "normal", "tournament", "special1", "special2" and their game modes.
std::optional<int> parseMode(const std::string& text);
const char* modeName(int mode);

// A decimal number 0..max, digits only.
std::optional<uint64_t> parseNumber(const std::string& text, uint64_t max);
