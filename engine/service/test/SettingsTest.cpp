// The settings file: parsing rules, bad lines, typed reads and environment overrides.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/service/Settings.h"
#include "engine/service/test/TestSupport.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::WarningCapture;

// Loads settings from text, files and the environment, then reads them back through typed getters
// and checks values, fallbacks and warnings. A WarningCapture has to exist before the load or read
// it observes, because its constructor installs the log sink and resets the once-only warnings,
// giving each table case a fresh start. Environment values are set through scoped guards, so they
// disappear again at the end of their block.
TEST(Settings, ParsesKeysSectionsQuotesAndComments) {
    WarningCapture warnings;
    engine::Settings settings;
    settings.loadString(
        "# engine\n"
        "http_connect_timeout = 4\r\n"
        "   server_url=https://play.example.test/Ovantis   \n"
        "cipher_key = \"  padded # not a comment \"\n"
        "empty =\n"
        "\n"
        "[audio]\n"
        "volume = 0.5\n"
        "[ net.test ]\n"
        "retry = yes\n");
    // The streamed message is evaluated only when the check fails, so front() is reached only if
    // there is at least one warning.
    EXPECT_EQ(warnings.count(), 0u) << warnings.warnings().front();
    // This line ended in \r\n, so the carriage return must be dropped before the number is parsed.
    EXPECT_EQ(settings.getInteger("http_connect_timeout", 10), 4);
    EXPECT_EQ(settings.getString("server_url"), "https://play.example.test/Ovantis");
    EXPECT_EQ(settings.getString("cipher_key"), "  padded # not a comment ");
    // A key written with nothing after the equals sign still counts as present, so the fallback is
    // not used.
    EXPECT_EQ(settings.getString("empty", "fallback"), "");
    EXPECT_DOUBLE_EQ(settings.getDouble("audio.volume", 1), 0.5);
    // The section name is trimmed and joined to the key with a dot: "[ net.test ]" and "retry"
    // give net.test.retry.
    EXPECT_TRUE(settings.getBool("net.test.retry", false));
    EXPECT_FALSE(settings.find("volume"));
}

TEST(Settings, BadLinesAreNamedAndSkippedTheRestStillLoads) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"just words", "expected key = value"},
        {"= value", "bad key"},
        {"two words = x", "bad key"},
        {"quoted = \"open", "unterminated"},
        {"[]", "bad section"},
        {"[unclosed", "bad section"},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        engine::Settings settings;
        // The bad line sits second between two good ones, so the warning has to name test.ini:2,
        // and the last line shows whether parsing went on.
        settings.loadString(std::string("before = 1\n") + c.line + "\nafter = 2\n", "test.ini");
        // Exactly one warning also means that a key skipped after a bad section header adds none
        // of its own.
        ASSERT_EQ(warnings.count(), 1u) << c.line;
        EXPECT_NE(warnings.warnings()[0].find("test.ini:2"), std::string::npos) << c.line;
        EXPECT_NE(warnings.warnings()[0].find(c.why), std::string::npos)
            << c.line << ": " << warnings.warnings()[0];
        EXPECT_EQ(settings.getInteger("before", 0), 1) << c.line;
        // Keys after a bad section header belong to no valid section and are skipped.
        bool badSection = std::string(c.why) == "bad section";
        EXPECT_EQ(settings.getInteger("after", 0), badSection ? 0 : 2) << c.line;
    }
}

TEST(Settings, RepeatedKeyWarnsAndTheLaterWins) {
    WarningCapture warnings;
    engine::Settings settings;
    settings.loadString("a = 1\na = 2\n");
    EXPECT_EQ(settings.getInteger("a", 0), 2);
    // No source name is passed here, so only the line number and the text after it are matched.
    EXPECT_TRUE(warnings.any(":2: repeated key a"));
}

TEST(Settings, TypedReadsFallBackOnBadValuesWithOneWarningPerKey) {
    struct Case {
        const char* value;
        // In both number columns -99 means the value is refused, since -99 is also the fallback
        // passed to the getters.
        long long integer;
        double number;
        int boolean;  // -1: not a boolean, the fallback is read
    };
    // The number columns differ on purpose: 2.5 and 1e3 are refused as integers but read as
    // doubles, and the twenty-digit value overflows long long yet reads as 1e20. nan and inf are
    // refused by every getter.
    const Case cases[] = {
        {"42", 42, 42, -1},
        {" -7 ", -7, -7, -1},
        {"1", 1, 1, 1},
        {"0", 0, 0, 0},
        {"2.5", -99, 2.5, -1},
        {"1e3", -99, 1000, -1},
        {"TRUE", -99, -99, 1},
        {"Off", -99, -99, 0},
        {"12abc", -99, -99, -1},
        {"", -99, -99, -1},
        {"nan", -99, -99, -1},
        {"inf", -99, -99, -1},
        {"99999999999999999999", -99, 1e20, -1},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        engine::Settings settings;
        // set() takes the value without going through the line parser, so the spaces around -7 are
        // not removed by line parsing.
        settings.set("k", c.value);
        EXPECT_EQ(settings.getInteger("k", -99), c.integer) << c.value;
        EXPECT_DOUBLE_EQ(settings.getDouble("k", -99), c.number) << c.value;
        // Reading with both fallbacks tells a real boolean from a refused one: "Off" gives false
        // twice, while "42" gives true and then false.
        EXPECT_EQ(settings.getBool("k", true), c.boolean == -1 ? true : c.boolean == 1) << c.value;
        EXPECT_EQ(settings.getBool("k", false), c.boolean == 1) << c.value;
        // Repeated reads of the same bad value warn once.
        settings.getInteger("k", -99);
        // Counts how many of the three types refuse the value. "12abc" is refused by all three, so
        // bad is 3 but one warning is expected, because warnings are limited per key; "1" is
        // accepted by all, so none is.
        std::size_t bad = (c.integer == -99) + (c.number == -99) + (c.boolean == -1);
        EXPECT_EQ(warnings.count(), bad ? 1u : 0u) << c.value;
    }
}

TEST(Settings, EnvironmentOverridesTheFile) {
    // The variable name is the prefix plus the key in capitals, with dots turned into underscores.
    EXPECT_EQ(engine::Settings::environmentName("http_ca_file"), "OVANTIS_HTTP_CA_FILE");
    EXPECT_EQ(engine::Settings::environmentName("audio.volume"), "OVANTIS_AUDIO_VOLUME");
    engine::Settings settings;
    settings.loadString("http_transfer_timeout = 30\n");
    {
        ScopedEnv env("OVANTIS_HTTP_TRANSFER_TIMEOUT", "2");
        // The variable is set after the text was loaded and still wins, so it is looked up on each
        // read; once the guard goes, the loaded 30 is back.
        EXPECT_EQ(settings.getInteger("http_transfer_timeout", 0), 2);
    }
    EXPECT_EQ(settings.getInteger("http_transfer_timeout", 0), 30);
    {
        ScopedEnv env("OVANTIS_ONLY_IN_ENV", "here");
        EXPECT_EQ(settings.getString("only_in_env"), "here");
    }
}

TEST(Settings, LoadsAFileAndTreatsAMissingOneAsEmpty) {
    testsupport::TempDir dir;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // loadFile opens it.
    std::ofstream(dir / "settings.ini") << "data_dir = /srv/players/one\n";
    engine::Settings settings;
    EXPECT_TRUE(settings.loadFile(dir / "settings.ini"));
    EXPECT_EQ(settings.getString("data_dir"), "/srv/players/one");
    // A missing file counts as success, and loading it drops the earlier values: data_dir is gone
    // afterwards.
    EXPECT_TRUE(settings.loadFile(dir / "missing.ini"));
    EXPECT_FALSE(settings.find("data_dir"));

    // From here the sources are removed one by one to show their order: OVANTIS_SETTINGS, then
    // XDG_CONFIG_HOME, then .config under HOME.
    ScopedEnv settingsPath("OVANTIS_SETTINGS", dir / "elsewhere.ini");
    EXPECT_EQ(engine::Settings::defaultPath(), dir / "elsewhere.ini");
    // This second guard on the same variable saves the value set by the first. Guards are
    // destroyed in reverse order, so the value from before the test is restored last.
    ScopedEnv noOverride("OVANTIS_SETTINGS", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(engine::Settings::defaultPath(), "/xdg/config/ovantis/settings.ini");
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(engine::Settings::defaultPath(), "/home/player/.config/ovantis/settings.ini");
}

TEST(Settings, TheApplicationsNameNamesTheFileAndTheVariables) {
    ASSERT_TRUE(engine::AppIdentity::set({"Sky-Garden", "Sky Garden"}));
    EXPECT_EQ(engine::Settings::environmentName("http_ca_file"), "SKY_GARDEN_HTTP_CA_FILE");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
        ScopedEnv noOverride("SKY_GARDEN_SETTINGS", std::nullopt);
        EXPECT_EQ(engine::Settings::defaultPath(), "/xdg/config/sky-garden/settings.ini");
        ScopedEnv settingsPath("SKY_GARDEN_SETTINGS", "/etc/sky.ini");
        EXPECT_EQ(engine::Settings::defaultPath(), "/etc/sky.ini");
    }
    engine::Settings settings;
    settings.loadString("store = from-file.json\n");
    {
        ScopedEnv other("OVANTIS_STORE", "not-ours.json");
        EXPECT_EQ(settings.getString("store"), "from-file.json") << "another program's variable";
        ScopedEnv ours("SKY_GARDEN_STORE", "ours.json");
        EXPECT_EQ(settings.getString("store"), "ours.json");
    }
    ASSERT_TRUE(engine::AppIdentity::set({"Ovantis", "Ovantis"}));
}

}  // namespace
