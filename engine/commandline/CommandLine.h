// Command-line options read against a table, the same way in every program: "--name VALUE",
// "--name=VALUE" and "--flag", in the order given, with one clear error for the first argument
// that cannot be used. The programs keep their own --help texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct CommandOption {
    using Reader = std::function<bool(const std::string& value)>;

    std::string name;  // with its dashes: "--seconds"
    // What the value must be, for the error ("--seconds needs a number of seconds above 0");
    // empty: the option is a flag and takes no value.
    std::string needs;
    // Takes the value (empty for a flag); false when it cannot use it. Called in the order the
    // options stand, so an option may refer to the one before it.
    Reader read;
    // A value that may be given again (each is read); a flag may always stand twice.
    bool repeatable = false;
    std::string alias;  // another spelling ("-h"), or empty
    // Reading ends at this option, whatever follows (--help).
    bool endsReading = false;

    CommandOption& repeated() {
        repeatable = true;
        return *this;
    }
    CommandOption& alsoAs(std::string spelling) {
        alias = std::move(spelling);
        return *this;
    }
    CommandOption& stopsReading() {
        endsReading = true;
        return *this;
    }
};

// An option with a value: valueOption("--seconds", "a number of seconds above 0", reader).
CommandOption valueOption(std::string name, std::string needs, CommandOption::Reader read);
// A flag: flagOption("--offscreen", [&] { offscreen = true; }).
CommandOption flagOption(std::string name, std::function<void()> set);

// What a program takes besides its options.
struct CommandWords {
    // Where the words that are no options go, in order; null: a word is an error.
    std::vector<std::string>* words = nullptr;
    // "--" ends the options: every argument after it is a word.
    bool dashDashEndsOptions = false;
    // What an option the table does not know is: an error, a word once a first word (a
    // command) has been read, for the command to read, or always a word, passed on in order to
    // whatever reads the rest (with the value that follows it, which is a word anyway).
    enum class Unknown { Refused, CommandsOwn, PassedOn };
    Unknown unknownOptions = Unknown::Refused;
};

// Reads the arguments after the program's name; returns the error ("unknown option --x",
// "--seconds needs a number of seconds above 0", "--size given twice", "unexpected argument
// \"x\""), or an empty text when every argument was used.
std::string readCommandLine(const std::vector<std::string>& args,
                            const std::vector<CommandOption>& options, CommandWords words = {});

// The arguments of main() after the program's name.
std::vector<std::string> commandArguments(int argc, const char* const* argv);

// A finite decimal number written whole ("2.5", "-1", "1e3"); nothing for an empty text,
// trailing characters, leading spaces, infinities or NaN.
std::optional<double> readDecimal(const std::string& text);
// A whole number of digits only, 0..max ("+", "-", spaces and overflow are nothing).
std::optional<uint64_t> readWhole(const std::string& text, uint64_t max);
// The word at `index` as a whole number from lo to hi (a missing word is none). The first
// failure is kept in `error` ("PORT needs a whole number from 1 to 65535"); a later one leaves it
// as it is, so a program reads all its numbers and reports the first that is wrong. 0 when none.
uint64_t readWholeWord(const std::vector<std::string>& words, size_t index, const char* name,
                       uint64_t lo, uint64_t hi, std::string& error);

}  // namespace engine
