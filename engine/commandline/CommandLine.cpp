// Reading a command line against its table of options.
#include "engine/commandline/CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace engine {

// Turns a program's arguments into calls on its table of options, and number texts into values.
// valueOption() and flagOption() build the entries; an empty `needs` is what marks a flag.
// readCommandLine() walks the arguments once from left to right and calls each reader as it goes,
// so when it stops at an error the options before it have already taken effect. The number readers
// take a text whole or not at all, and readWholeWord() adds a lower bound and an error text to
// readWhole().
CommandOption valueOption(std::string name, std::string needs, CommandOption::Reader read) {
    CommandOption option;
    option.name = std::move(name);
    option.needs = std::move(needs);
    option.read = std::move(read);
    return option;
}

CommandOption flagOption(std::string name, std::function<void()> set) {
    CommandOption option;
    option.name = std::move(name);
    option.read = [set = std::move(set)](const std::string&) {
        if (set) set();
        return true;
    };
    return option;
}

std::string readCommandLine(const std::vector<std::string>& args,
                            const std::vector<CommandOption>& options, CommandWords words) {
    // Keyed by table entry, not by spelling, so a name and its alias count as the same option.
    std::set<const CommandOption*> seen;
    bool onlyWords = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty text are words. "-5" looks like an option, so it can be a value
        // only right after the option that takes it.
        const bool looksLikeOption = arg.size() > 1 && arg[0] == '-';
        if (onlyWords || !looksLikeOption) {
            if (!words.words) return "unexpected argument \"" + arg + "\"";
            words.words->push_back(arg);
            continue;
        }
        if (arg == "--" && words.dashDashEndsOptions) {
            onlyWords = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only arguments with two dashes are split, at the first "=": "--at=a=b" gives "--at" and
        // "a=b", while "-q=1" is looked up whole.
        if (auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const CommandOption* option = nullptr;
        for (const CommandOption& o : options)
            if (o.name == name || (!o.alias.empty() && o.alias == name)) option = &o;
        if (!option) {
            const bool passed = words.unknownOptions == CommandWords::Unknown::PassedOn ||
                                (words.unknownOptions == CommandWords::Unknown::CommandsOwn &&
                                 !words.words->empty());
            if (words.words && passed) {
                words.words->push_back(arg);
                continue;
            }
            return "unknown option " + name;
        }
        // A flag twice says the same thing twice; a value twice would leave one unused.
        if (!option->repeatable && !option->needs.empty() && !seen.insert(option).second)
            return option->name + " given twice";
        std::string value;
        if (option->needs.empty()) {
            if (inlineValue) return option->name + " takes no value";
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so "--seconds -1" hands "-1" to
            // the reader.
            value = args[++i];
        } else {
            return option->name + " needs " + option->needs;
        }
        if (option->read && !option->read(value)) return option->name + " needs " + option->needs;
        if (option->endsReading) return "";
    }
    return "";
}

std::vector<std::string> commandArguments(int argc, const char* const* argv) {
    if (argc <= 1 || !argv) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<double> readDecimal(const std::string& text) {
    // strtod() skips leading spaces by itself, so they are refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    // strtod() sets errno only on a range error; a value left from an earlier call would look like
    // one.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<uint64_t> readWhole(const std::string& text, uint64_t max) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests value * 10 + digit <= max without computing it, so nothing overflows. With max
        // 1000, "1001" reaches value 100 and digit 1: 999 / 10 is 99, so it is refused. The first
        // test keeps max - digit from wrapping.
        if (digit > max || value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

uint64_t readWholeWord(const std::vector<std::string>& words, size_t index, const char* name,
                       uint64_t lo, uint64_t hi, std::string& error) {
    // A plain value and a flag rather than the optional: GCC 12's optimiser takes an optional's
    // value for one that may be uninitialised here and stops a release build.
    uint64_t n = 0;
    bool read = false;
    if (index < words.size()) {
        if (auto v = readWhole(words[index], hi)) {
            n = *v;
            read = true;
        }
    }
    if (read && n >= lo) return n;
    // 0 is also a valid result when lo is 0, so callers must look at `error` to tell a failure.
    if (error.empty())
        error = std::string(name) + " needs a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi);
    return 0;
}

}  // namespace engine
