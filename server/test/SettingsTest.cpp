// The settings file and the flags.
#include "server/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace server {
namespace {

// Settings reach the server by three routes, and these tests drive each one: ini text through
// applyIni, a command line through parseCommandLine, and fields set by hand and judged by
// validate. All of them write to or read from one Settings object, so a case that needs the
// defaults starts from a fresh one. An empty string means success; otherwise the text says what
// was refused. Parsing and validation are separate steps, so both results are checked where both
// matter. A command line may name an ini file, whose values then give way to the flags.
TEST(SettingsTest, IniKeysOverrideDefaults) {
    Settings s;
    // The text mixes accepted spellings on purpose: a comment line, `=` with and without spaces, a
    // quoted value whose quotes are dropped, and lists with and without spaces after the commas.
    std::string err = applyIni(
        "# comment\n[server]\nport = 9000\nthreads=4\n[protocol]\ndevice_check_word = "
        "\"AbcdefGhij\"\n"
        "[economy]\nstart_coins = 10\nchest_xp = 5, 7\nitem_p = 1,2,3,4,5,6\nstart_item_chest = 9\n"
        "[notices]\nauth_exception = FB\n[rules]\nround_time_slack_seconds = 0\n"
        "[limits]\nrequests_per_user_per_second = 0\nrequests_per_address_per_second = 50\n"
        "guest_accounts_per_address_per_minute = 7\ntrusted_proxy_header = X-Real-IP\n"
        "[database]\nsqlite_cache_kib = 4096\nsqlite_writer_cache_kib = 8192\n"
        "sqlite_mmap_bytes = 1048576\n",
        s);
    EXPECT_EQ(err, "");
    EXPECT_EQ(s.port, 9000);
    EXPECT_EQ(s.threads, 4);
    EXPECT_EQ(s.deviceCheckWord, "AbcdefGhij");
    EXPECT_EQ(s.economy.startCoins, 10);
    EXPECT_EQ(s.economy.chestXp, (std::vector<int>{5, 7}));
    // The key is named start_item_chest but lands at index 5 of startItems, so a change in that
    // list's order shows up here.
    EXPECT_EQ(s.economy.startItems[5], 9);
    EXPECT_EQ(s.authException, "FB");
    // Zero is a legal value here and for the per-user request limit below, while -1 is refused for
    // the slack in the next test.
    EXPECT_EQ(s.roundTimeSlackSeconds, 0);
    EXPECT_EQ(s.requestsPerUserPerSecond, 0);
    EXPECT_EQ(s.requestsPerAddressPerSecond, 50);
    EXPECT_EQ(s.guestAccountsPerAddressPerMinute, 7);
    EXPECT_EQ(s.trustedProxyHeader, "X-Real-IP");
    EXPECT_EQ(s.sqliteCacheKib, 4096);
    EXPECT_EQ(s.sqliteWriterCacheKib, 8192);
    EXPECT_EQ(s.sqliteMmapBytes, 1048576);
    // Nothing in the text sets the cipher key, so this shows that applyIni leaves a setting it
    // does not meet at its default.
    EXPECT_EQ(s.cipherKey, "QuartzMelonTiger");
    EXPECT_EQ(s.validate(), "");
}

TEST(SettingsTest, MistakesNameTheLine) {
    struct Case {
        const char* ini;
        const char* expect;
    };
    const Case cases[] = {
        {"[server]\nprot = 1\n", "line 2: unknown setting server.prot"},
        {"port = 1\n", "line 1: unknown setting .port"},
        {"[server]\nport = 70000\n", "line 2: server.port expects"},
        {"[server]\nport = 8x\n", "line 2: server.port expects"},
        {"[economy]\nchest_xp = 9, 3\n", "line 2: economy.chest_xp expects a range"},
        {"[economy]\nitem_p = 1,2\n", "line 2: economy.item_p expects 6 numbers"},
        {"[server]\nlog_requests = maybe\n", "line 2: server.log_requests expects true or false"},
        {"[server\n", "line 1: a section name ends with ]"},
        {"[server]\njust words\n", "line 2: expected key = value"},
        {"[metrics]\nlatency_buckets_ms = 1, 5, 5\n",
         "line 2: metrics.latency_buckets_ms expects rising positive numbers"},
        {"[metrics]\nlatency_buckets_ms = 1, x\n",
         "line 2: metrics.latency_buckets_ms expects rising positive numbers"},
        {"[metrics]\nlatency_buckets_ms = 0\n",
         "line 2: metrics.latency_buckets_ms expects rising positive numbers"},
        {"[log]\nmax_bytes = 100\n", "line 2: log.max_bytes expects a size"},
        {"[log]\nerror_lines_per_second = 0\n", "line 2: log.error_lines_per_second expects"},
        {"[rules]\nround_time_slack_seconds = -1\n",
         "line 2: rules.round_time_slack_seconds expects"},
        {"[limits]\nrequests_per_user_per_second = lots\n",
         "line 2: limits.requests_per_user_per_second expects"},
        {"[database]\nsqlite_cache_kib = 8\n", "line 2: database.sqlite_cache_kib expects"},
        {"[database]\nsqlite_mmap_bytes = -1\n", "line 2: database.sqlite_mmap_bytes expects"},
        {"[database]\nsqlite_writer_cache_kib = x\n",
         "line 2: database.sqlite_writer_cache_kib expects"},
    };
    for (const auto& c : cases) {
        Settings s;
        // rfind with position 0 can match only at the start, so it yields 0 when the message
        // begins with the expected text. The wording after that prefix is free to change. The
        // second applyIni call runs only when the check fails, to print the message.
        EXPECT_EQ(applyIni(c.ini, s).rfind(c.expect, 0), 0u)
            << c.ini << " gave " << applyIni(c.ini, s);
    }
    Settings s;
    // Set directly on the object, so it is validate and not the ini parser that has to refuse the
    // short key.
    s.cipherKey = "short";
    EXPECT_NE(s.validate(), "");
    // Starting again from the defaults drops the short key; otherwise it would make the next check
    // pass whatever the offset was.
    s = Settings();
    // The limit is 14:59, or 53940 seconds, so one more minute gives 54000, exactly 15 hours.
    s.tournamentOffsetSeconds = kLargestTimeZoneOffset + 60;
    EXPECT_NE(s.validate(), "");
    // Minus 5:30 is -19800 seconds. The same object turns valid again, which shows that the offset
    // alone was at fault.
    s.tournamentOffsetSeconds = -(5 * 3600 + 30 * 60);
    EXPECT_EQ(s.validate(), "");
    s.socialSecret = "";
    EXPECT_NE(s.validate().find("sandbox.social_secret must not be empty"), std::string::npos);
    s = Settings();
    // The setting takes a bare header name, as in the first test; a name followed by a colon and a
    // value is refused.
    s.trustedProxyHeader = "X-Real-IP: 1.2.3.4";
    EXPECT_NE(s.validate().find("limits.trusted_proxy_header"), std::string::npos);
}

// The tournament's time zone is read once, into its offset: a zone it cannot read stops the
// start at its line.
TEST(SettingsTest, TheTournamentTimeZoneIsReadIntoItsOffset) {
    // An empty optional marks a zone that must be refused. The accepted form is a capital UTC,
    // alone or followed by a sign, two-digit hours, a colon and two-digit minutes below 60.
    // UTC+09:00 gives 9 * 3600 = 32400, and UTC+15:00 is the first whole minute past the limit.
    const struct {
        const char* zone;
        std::optional<int> offset;
    } cases[] = {
        {"UTC", 0},
        {"UTC+09:00", 9 * 3600},
        {"UTC-05:30", -(5 * 3600 + 30 * 60)},
        {"UTC+14:59", kLargestTimeZoneOffset},
        {"UTC-00:00", 0},
        {"Europe/Paris", std::nullopt},
        {"UTC+15:00", std::nullopt},
        {"UTC+09:60", std::nullopt},
        {"UTC+9:00", std::nullopt},
        {"UTC 09:00", std::nullopt},
        {"UTC+09-00", std::nullopt},
        {"utc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseTimeZoneOffset(c.zone), c.offset) << c.zone;
        Settings s;
        // 123 is not a whole number of minutes, so no zone in the table can produce it. It
        // therefore tells a written offset from an untouched one, also when the right answer is 0.
        s.tournamentOffsetSeconds = 123;
        std::string error =
            applyIni(std::string("[notices]\ntournament_time_zone = ") + c.zone + "\n", s);
        // This asks whether an offset is expected, not whether it is nonzero: plain UTC holds 0
        // and still takes this branch.
        if (c.offset) {
            EXPECT_EQ(error, "") << c.zone;
            EXPECT_EQ(s.tournamentOffsetSeconds, *c.offset) << c.zone;
        } else {
            EXPECT_EQ(error.rfind("line 2: notices.tournament_time_zone expects", 0), 0u)
                << c.zone << " gave " << error;
            // A refused zone must leave the earlier offset in place.
            EXPECT_EQ(s.tournamentOffsetSeconds, 123) << c.zone;
        }
    }
}

// The metrics address: empty (no metrics) or HOST:PORT; anything else stops the start.
TEST(SettingsTest, TheMetricsAddressIsEmptyOrHostAndPort) {
    // A port of -1 means that no address is expected, since 0 is a real port here. The empty
    // string is the case where the two answers differ: it is valid, yet metricsAddress returns
    // nothing. The brackets around an IPv6 host are not part of the host returned.
    struct Case {
        const char* listen;
        bool valid;
        const char* host;
        int port;
    } cases[] = {
        {"", true, "", -1},
        {"127.0.0.1:9181", true, "127.0.0.1", 9181},
        {"[::1]:0", true, "::1", 0},
        {"127.0.0.1", false, "", -1},
        {":9181", false, "", -1},
        {"127.0.0.1:70000", false, "", -1},
        {"127.0.0.1:91x", false, "", -1},
    };
    for (const auto& c : cases) {
        Settings s;
        s.metricsListen = c.listen;
        EXPECT_EQ(s.validate() == "", c.valid) << c.listen << ": " << s.validate();
        auto at = s.metricsAddress();
        EXPECT_EQ(at.has_value(), c.port >= 0) << c.listen;
        if (at) {
            EXPECT_EQ(at->first, c.host);
            EXPECT_EQ(at->second, c.port);
        }
    }
    Settings s;
    EXPECT_EQ(applyIni("[metrics]\nlisten = 127.0.0.1:0\nlatency_buckets_ms = 0.5, 2, 10\n"
                       "[log]\nfile = /var/log/o.log\nmax_bytes = 65536\nfiles = 3\n",
                       s),
              "");
    // Bucket bounds may be fractions. These three are exact in binary, so comparing the doubles
    // with == is sound.
    EXPECT_EQ(s.metricsLatencyBucketsMs, (std::vector<double>{0.5, 2, 10}));
    EXPECT_EQ(s.logFile, "/var/log/o.log");
    EXPECT_EQ(s.logMaxBytes, 65536u);
    EXPECT_EQ(s.logFiles, 3);
}

TEST(SettingsTest, FlagsOverrideTheFile) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    auto dir =
        std::filesystem::temp_directory_path() / ("ovantis_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // parseCommandLine opens the file.
    std::ofstream(dir / "s.ini")
        << "[server]\nport = 9000\nlisten = 0.0.0.0\n[database]\nurl = sqlite:/x.db\n";
    // argv holds only a pointer into this string, so it has to outlive the call below.
    std::string file = (dir / "s.ini").string();
    {
        Settings s;
        const char* argv[] = {"ovantis-server", "--config", file.c_str(), "--listen",
                              "127.0.0.1:0",    "--data",   "/d"};
        // The count includes the program name: 7 entries are the program and three flags with
        // their values.
        auto cl = parseCommandLine(7, argv, s);
        EXPECT_EQ(cl.error, "");
        EXPECT_EQ(cl.mode, CommandLine::Mode::Serve);
        EXPECT_EQ(s.listenHost, "127.0.0.1");
        // --listen replaces both halves of the address, so port 0 displaces the file's 9000.
        EXPECT_EQ(s.port, 0);
        EXPECT_EQ(s.dataDir, "/d");
        // No --database flag was given, so the file's URL stands, even though --data moved the
        // data folder.
        EXPECT_EQ(s.effectiveDatabaseUrl(), "sqlite:/x.db");
    }
    {
        Settings s;
        // --database is taken out of the words after `admin`, so only `audit` is left for the
        // command.
        const char* argv[] = {"ovantis-server", "admin", "audit", "--database", "sqlite:/y.db"};
        auto cl = parseCommandLine(5, argv, s);
        EXPECT_EQ(cl.mode, CommandLine::Mode::Admin);
        EXPECT_EQ(cl.adminArgs, (std::vector<std::string>{"audit"}));
        EXPECT_EQ(s.effectiveDatabaseUrl(), "sqlite:/y.db");
    }
    {
        // An admin command's own options are its words; the server's stay the server's.
        Settings s;
        const char* argv[] = {"ovantis-server", "--data", "/d", "admin",      "user",
                              "show",           "--id",   "5",  "--database", "sqlite:/z.db"};
        auto cl = parseCommandLine(10, argv, s);
        EXPECT_EQ(cl.error, "");
        EXPECT_EQ(cl.mode, CommandLine::Mode::Admin);
        EXPECT_EQ(cl.adminArgs, (std::vector<std::string>{"user", "show", "--id", "5"}));
        EXPECT_EQ(s.effectiveDatabaseUrl(), "sqlite:/z.db");
    }
    // Some of these are refused only for their place or number: --id passes after `admin` but not
    // before it, and --data may appear once. A bare word other than a known command, such as
    // `serve`, is an error too.
    for (auto args :
         std::vector<std::vector<const char*>>{{"ovantis-server", "--listen", "nocolon"},
                                               {"ovantis-server", "--listen"},
                                               {"ovantis-server", "--id", "5", "admin", "audit"},
                                               {"ovantis-server", "--data", "/a", "--data", "/b"},
                                               {"ovantis-server", "--data=/a", "--help=yes"},
                                               {"ovantis-server", "--config"},
                                               {"ovantis-server", "--config", "/no/such/file"},
                                               {"ovantis-server", "--database", "mysql://x"},
                                               {"ovantis-server", "--verbose"},
                                               {"ovantis-server", "serve"}}) {
        Settings s;
        EXPECT_NE(parseCommandLine(static_cast<int>(args.size()), args.data(), s).error, "")
            << args.back();
    }
    Settings s;
    const char* help[] = {"ovantis-server", "--help"};
    EXPECT_EQ(parseCommandLine(2, help, s).mode, CommandLine::Mode::Help);
    // A failed EXPECT does not leave the test, so the folder is removed after failed checks as
    // well.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server
