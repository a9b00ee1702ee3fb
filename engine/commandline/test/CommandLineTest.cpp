// The command-line reader: what each kind of argument becomes, and the error for each kind of
// argument it cannot use.
#include "engine/commandline/CommandLine.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A program with a value, a repeatable value, a flag with an alias and --help.
struct Program {
    // Empty until --seconds is read. The reader stores before it judges, so a refused "0" stays
    // here as 0, while "soon" leaves it empty.
    std::optional<double> seconds;
    std::vector<std::string> folders;
    bool quiet = false;
    bool help = false;
    std::vector<std::string> words;

    // The readers capture this and write into the Program that built the table, so the table must
    // not outlive it. Values pile up in the fields, which is why each reading in these tests
    // starts from a new Program.
    std::vector<CommandOption> options() {
        return {
            valueOption("--seconds", "a number of seconds above 0",
                        [this](const std::string& v) {
                            seconds = readDecimal(v);
                            return seconds && *seconds > 0;
                        }),
            valueOption("--resources", "a folder",
                        [this](const std::string& v) {
                            folders.push_back(v);
                            return !v.empty();
                        })
                .repeated(),
            flagOption("--quiet", [this] { quiet = true; }).alsoAs("-q"),
            flagOption("--help", [this] { help = true; }).alsoAs("-h").stopsReading(),
        };
    }
};

// One list mixes an inline value, a value in the next argument, an alias and a repeated option;
// the folders must come out in the order given.
TEST(CommandLineTest, OptionsAreReadInOrderInEitherSpelling) {
    Program p;
    const std::string error =
        readCommandLine({"--seconds=2.5", "--resources", "a", "-q", "--resources=b"}, p.options());
    EXPECT_EQ(error, "");
    EXPECT_EQ(p.seconds, 2.5);
    EXPECT_EQ(p.folders, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(p.quiet);
    EXPECT_FALSE(p.help);
}

TEST(CommandLineTest, EachBadArgumentHasItsError) {
    // A bare "--seconds" at the end fails before its reader is called, whereas "--seconds=" passes
    // an empty text that readDecimal() refuses; both give the same message. The error for
    // "--bogus=1" names the option without its value.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--seconds"}, "--seconds needs a number of seconds above 0"},
        {{"--seconds", "soon"}, "--seconds needs a number of seconds above 0"},
        {{"--seconds", "0"}, "--seconds needs a number of seconds above 0"},
        {{"--seconds="}, "--seconds needs a number of seconds above 0"},
        {{"--seconds", "1", "--seconds", "2"}, "--seconds given twice"},
        {{"-q", "--quiet", "--seconds", "1", "--seconds=1"}, "--seconds given twice"},
        {{"-q", "--quiet", "--bogus"}, "unknown option --bogus"},  // a flag twice is no error
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--resources", ""}, "--resources needs a folder"},
        {{"word"}, "unexpected argument \"word\""},
        {{"--quiet", "-"}, "unexpected argument \"-\""},
        // --help ends the reading: what follows it does not matter.
        {{"--help", "--bogus"}, ""},
        {{"--bogus", "--help"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        // A new Program for each case, so no value carries over from the one before.
        Program p;
        // front() labels a failure, so every case needs at least one argument.
        EXPECT_EQ(readCommandLine(c.args, p.options()), c.error) << c.args.front();
    }
}

TEST(CommandLineTest, WordsGoWhereTheProgramTakesThem) {
    Program p;
    // Only the destination is given: "--" has no special meaning and unknown options are still
    // refused.
    CommandWords words{&p.words};
    EXPECT_EQ(readCommandLine({"admin", "-q", "user", "-"}, p.options(), words), "");
    EXPECT_EQ(p.words, (std::vector<std::string>{"admin", "user", "-"}));
    EXPECT_TRUE(p.quiet);

    // "--" ends the options where the program says so; elsewhere it is an unknown option.
    Program q;
    words = {&q.words, true};
    // After "--" the text "--seconds" is a plain word and asks for no value; the "-q" before it
    // still sets the flag.
    EXPECT_EQ(readCommandLine({"-q", "--", "--seconds", "-q"}, q.options(), words), "");
    EXPECT_EQ(q.words, (std::vector<std::string>{"--seconds", "-q"}));
    Program r;
    EXPECT_EQ(readCommandLine({"--"}, r.options(), {&r.words}), "unknown option --");

    // A command's own options pass to it, but only after the command; the program's options
    // are still the program's wherever they stand.
    Program s;
    words = {&s.words, false, CommandWords::Unknown::CommandsOwn};
    // "show" is the first word, so the unknown --id may follow it into the words, and "5" is a
    // word anyway. --seconds is in the table, so it takes "3" for the program.
    EXPECT_EQ(readCommandLine({"show", "--id", "5", "--seconds", "3"}, s.options(), words), "");
    EXPECT_EQ(s.words, (std::vector<std::string>{"show", "--id", "5"}));
    EXPECT_EQ(s.seconds, 3);
    Program t;
    words = {&t.words, false, CommandWords::Unknown::CommandsOwn};
    // No word has been read when --id comes up, and the reading stops there without reaching
    // "show".
    EXPECT_EQ(readCommandLine({"--id", "5", "show"}, t.options(), words), "unknown option --id");

    // Passed on: what the table does not know goes on in order, for a reader after this one.
    Program u;
    words = {&u.words, false, CommandWords::Unknown::PassedOn};
    // "--at=2" is passed on uncut, and taking "-q" out of the middle leaves the order of the
    // others alone.
    EXPECT_EQ(readCommandLine({"--size", "960x640", "-q", "--at=2", "x"}, u.options(), words), "");
    EXPECT_EQ(u.words, (std::vector<std::string>{"--size", "960x640", "--at=2", "x"}));
    EXPECT_TRUE(u.quiet);
}

TEST(CommandLineTest, NumbersAreWrittenWhole) {
    // Each text goes through both readers. "+1" and "1e3" are decimals but not whole numbers,
    // because readWhole() accepts digits only; "1001" fails there on the limit alone. The 23 nines
    // round to the same double as 1e23, so the comparison can be exact.
    const struct {
        const char* text;
        std::optional<double> decimal;
        std::optional<uint64_t> whole;  // at most 1000
    } cases[] = {
        {"0", 0, 0},
        {"1000", 1000, 1000},
        {"1001", 1001, std::nullopt},
        {"2.5", 2.5, std::nullopt},
        {"-1", -1, std::nullopt},
        {"+1", 1, std::nullopt},
        {"1e3", 1000, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1x", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"99999999999999999999999", 1e23, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readDecimal(c.text), c.decimal) << c.text;
        EXPECT_EQ(readWhole(c.text, 1000), c.whole) << c.text;
    }
    // The last step has value 1844674407370955161. With digit 5, (max - 5) / 10 is that same
    // number and passes; with digit 6 the quotient is one less, so the next text is refused before
    // anything wraps.
    EXPECT_EQ(readWhole("18446744073709551615", UINT64_MAX), UINT64_MAX);
    EXPECT_EQ(readWhole("18446744073709551616", UINT64_MAX), std::nullopt);
    // A single digit above the limit is caught by the digit > max test.
    EXPECT_EQ(readWhole("7", 5), std::nullopt);
}

TEST(CommandLineTest, APositionalNumberKeepsTheFirstWrongOneForItsError) {
    const std::vector<std::string> words = {"8080", "0", "x", "600"};
    // One error text is shared by the calls below, to show that successes leave it empty and that
    // the first failure stays.
    std::string error;
    EXPECT_EQ(readWholeWord(words, 0, "PORT", 1, 65535, error), 8080u);
    EXPECT_EQ(readWholeWord(words, 3, "SECONDS", 1, 600, error), 600u);  // its bounds are whole
    // The result would be 0 on failure too, so only the empty error shows that this was accepted.
    readWholeWord(words, 1, "WAIT_MS", 0, 9, error);                     // the least, 0
    EXPECT_EQ(error, "");
    // "0" reads as a number within 1000 but lies below the least, 1.
    EXPECT_EQ(readWholeWord(words, 1, "PLAYERS", 1, 1000, error), 0u);  // below its least
    EXPECT_EQ(error, "PLAYERS needs a whole number from 1 to 1000");
    // "x" is no number, and index 9 lies past the four words; both return 0 and leave the PLAYERS
    // message in place.
    EXPECT_EQ(readWholeWord(words, 2, "WAIT_MS", 0, 9, error), 0u);
    EXPECT_EQ(readWholeWord(words, 9, "DEVICE", 0, 9, error), 0u);  // missing
    EXPECT_EQ(error, "PLAYERS needs a whole number from 1 to 1000");

    // With a fresh error text, a missing word does report itself.
    std::string missing;
    readWholeWord(words, 9, "WAIT_MS", 0, 9, missing);
    EXPECT_EQ(missing, "WAIT_MS needs a whole number from 0 to 9");
}

}  // namespace
}  // namespace engine
