// Settings: the INI reader, the flags and the checks of what the server cannot run with.
#include "server/Settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/commandline/CommandLine.h"

namespace server {
namespace {

// Carriage return is in the set because getline stops at the newline only, so a file with CRLF
// endings leaves one on each line. A string of nothing but blanks gives "", which applyIni() then
// skips as an empty line.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts the text only if the whole of it is one decimal number within lo..hi, both ends
// included. "12ab" fails because parsing stops before the end, "+5" and " 5" fail because
// from_chars takes neither a plus sign nor blanks, and a number too big for long long fails
// through ec. On failure out keeps its old value.
bool toInt(const std::string& text, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return false;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

using Setter = std::function<std::string(const std::string&, Settings&)>;

// Makes a setter that returns "" on success, or an error text starting with a verb, which
// applyIni() puts after the key's name. The lambda copies the member pointer and the bounds, since
// it is called long after this function has returned. The bounds must fit an int, or the cast
// below would change the value; the largest used in the table is 1000000000.
Setter intKey(int Settings::*field, long long lo, long long hi) {
    return [=](const std::string& v, Settings& s) -> std::string {
        long long n = 0;
        if (!toInt(v, lo, hi, n))
            return "expects a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        s.*field = static_cast<int>(n);
        return "";
    };
}

// The counterpart of intKey() for fields one level down, in settings.economy: a pointer to a
// member of Settings cannot name a member of its nested struct.
Setter economyInt(int EconomySettings::*field, long long lo, long long hi) {
    return [=](const std::string& v, Settings& s) -> std::string {
        long long n = 0;
        if (!toInt(v, lo, hi, n))
            return "expects a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        s.economy.*field = static_cast<int>(n);
        return "";
    };
}

// Reads exactly count numbers separated by commas, with blanks around each allowed. With a count
// of 2 the pair is a range: "10, 20" is stored as {10, 20}, "20, 10" is refused, and equal ends
// pass. Longer lists have no order check.
Setter economyList(std::vector<int> EconomySettings::*field, size_t count) {
    return [=](const std::string& v, Settings& s) -> std::string {
        std::vector<int> out;
        std::stringstream in(v);
        std::string piece;
        while (std::getline(in, piece, ',')) {
            long long n = 0;
            // An empty piece, as in "1,,2", is refused here, because toInt() takes no empty text.
            if (!toInt(trim(piece), 0, 1000000, n))
                return "expects numbers 0..1000000 separated by commas";
            out.push_back(static_cast<int>(n));
        }
        if (out.size() != count) return "expects " + std::to_string(count) + " numbers";
        if (count == 2 && out[1] < out[0])
            return "expects a range whose second number is not below the first";
        // The field is written only after the whole list has passed, so a bad entry leaves the
        // earlier list intact.
        s.economy.*field = out;
        return "";
    };
}

// Reads a reward as three numbers in a fixed order: "500, 20, 1" becomes 500 coins, 20 chips and 1
// power item. Two or four numbers are refused, so a reward without chips still needs its 0.
Setter tournamentReward(TournamentReward TournamentSettings::*field) {
    return [=](const std::string& v, Settings& s) -> std::string {
        std::vector<int> out;
        std::stringstream in(v);
        std::string piece;
        while (std::getline(in, piece, ',')) {
            long long n = 0;
            if (!toInt(trim(piece), 0, 100000000, n))
                return "expects coins, chips and power items: numbers 0..100000000";
            out.push_back(static_cast<int>(n));
        }
        if (out.size() != 3) return "expects three numbers: coins, chips, power items";
        s.tournament.*field = TournamentReward{out[0], out[1], out[2]};
        return "";
    };
}

// Takes whatever text it gets, the empty one included, and so never fails. Where a text must have
// a certain form, such as the key lengths or the database URL, validate() checks it once all
// sources are merged.
Setter textKey(std::string Settings::*field) {
    return [=](const std::string& v, Settings& s) -> std::string {
        s.*field = v;
        return "";
    };
}

// The words are matched exactly, so "True" or "yes" is an error. out is left alone in that case.
std::string readBool(const std::string& v, bool& out) {
    if (v == "true" || v == "1" || v == "on") {
        out = true;
    } else if (v == "false" || v == "0" || v == "off") {
        out = false;
    } else {
        return "expects true or false";
    }
    return "";
}

Setter boolKey(bool Settings::*field) {
    return [=](const std::string& v, Settings& s) -> std::string { return readBool(v, s.*field); };
}

// Maps "section.key" to the setter that checks and stores its value. The table is built once, on
// the first call, and shared from then on, so setters must hold no state of one particular
// Settings; they get it as an argument. A key missing here is reported by applyIni() as unknown,
// so a new setting needs its entry in this table.
const std::map<std::string, Setter>& keyTable() {
    static const std::map<std::string, Setter> table = [] {
        std::map<std::string, Setter> t;
        t["server.listen"] = textKey(&Settings::listenHost);
        // Port 0 is allowed because it asks for a free port; effectivePublicUrl() therefore takes
        // the port really bound as an argument.
        t["server.port"] = intKey(&Settings::port, 0, 65535);
        t["server.data"] = textKey(&Settings::dataDir);
        t["server.threads"] = intKey(&Settings::threads, 1, 1024);
        t["server.route_threads"] = intKey(&Settings::routeThreads, 1, 1024);
        t["server.keep_alive_max_count"] = intKey(&Settings::keepAliveMaxCount, 1, 100000);
        t["server.keep_alive_timeout"] = intKey(&Settings::keepAliveTimeoutSeconds, 1, 3600);
        t["server.header_timeout"] = intKey(&Settings::headerTimeoutSeconds, 1, 3600);
        t["server.body_timeout"] = intKey(&Settings::bodyTimeoutSeconds, 1, 3600);
        t["server.write_timeout"] = intKey(&Settings::writeTimeoutSeconds, 1, 3600);
        // Written out rather than made with intKey(), which can point only to int fields. The same
        // goes for the other sizes in bytes or KiB below.
        t["server.payload_max_bytes"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 1024, 64 * 1024 * 1024, n)) return "expects a size from 1024 to 67108864";
            s.payloadMaxBytes = static_cast<size_t>(n);
            return "";
        };
        t["server.header_max_bytes"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 1024, 1024 * 1024, n)) return "expects a size from 1024 to 1048576";
            s.headerMaxBytes = static_cast<size_t>(n);
            return "";
        };
        t["server.header_max_count"] = intKey(&Settings::headerMaxCount, 1, 10000);
        t["server.log_requests"] = boolKey(&Settings::logRequests);
        t["server.test_mode"] = boolKey(&Settings::testMode);
        t["server.port_file"] = textKey(&Settings::portFile);
        t["server.public_url"] = textKey(&Settings::publicUrl);
        t["database.url"] = textKey(&Settings::databaseUrl);
        t["database.pool_size"] = intKey(&Settings::poolSize, 1, 512);
        t["database.sqlite_busy_timeout_ms"] = intKey(&Settings::sqliteBusyTimeoutMs, 0, 600000);
        t["database.sqlite_cache_kib"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 64, 16777216, n)) return "expects a whole number from 64 to 16777216";
            s.sqliteCacheKib = n;
            return "";
        };
        t["database.sqlite_writer_cache_kib"] = [](const std::string& v,
                                                   Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 64, 16777216, n)) return "expects a whole number from 64 to 16777216";
            s.sqliteWriterCacheKib = n;
            return "";
        };
        t["database.sqlite_mmap_bytes"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            // The shift is done on a long long, since 1 << 40 would not fit an int. The bound is
            // 1099511627776, the number given in the message.
            if (!toInt(v, 0, 1LL << 40, n)) return "expects a whole number from 0 to 1099511627776";
            s.sqliteMmapBytes = n;
            return "";
        };
        t["database.postgres_lock_timeout_ms"] =
            intKey(&Settings::postgresLockTimeoutMs, 0, 600000);
        t["database.state_refresh_ms"] = intKey(&Settings::stateRefreshMs, 0, 60000);
        t["database.health_window_ms"] = intKey(&Settings::healthWindowMs, 0, 3600000);
        t["database.health_lock_wait_ms"] = intKey(&Settings::healthLockWaitMs, 0, 600000);
        t["database.backup_step_pages"] = intKey(&Settings::backupStepPages, 1, 1000000);
        t["database.backup_pause_ms"] = intKey(&Settings::backupPauseMs, 0, 10000);
        t["log.file"] = textKey(&Settings::logFile);
        t["log.max_bytes"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 65536, 1LL << 40, n)) return "expects a size from 65536 to 2^40";
            s.logMaxBytes = static_cast<size_t>(n);
            return "";
        };
        t["log.files"] = intKey(&Settings::logFiles, 1, 1000);
        t["log.error_lines_per_second"] = intKey(&Settings::logErrorLinesPerSecond, 1, 1000000);
        t["metrics.listen"] = textKey(&Settings::metricsListen);
        // Reads the bucket bounds as strictly rising decimals: "5, 10, 25.5" passes, while "5, 5"
        // and "10, 5" fail at their second number.
        t["metrics.latency_buckets_ms"] = [](const std::string& v, Settings& s) -> std::string {
            std::vector<double> out;
            std::stringstream in(v);
            std::string piece;
            while (std::getline(in, piece, ',')) {
                piece = trim(piece);
                char* end = nullptr;
                double d = piece.empty() ? 0 : std::strtod(piece.c_str(), &end);
                // The order of the tests matters: end stays null for an empty piece, so
                // piece.empty() must come before *end is read. Writing !(d > 0) instead of d <= 0
                // also refuses NaN, for which each comparison is false, and the upper limit
                // refuses infinity.
                if (piece.empty() || *end != '\0' || !(d > 0) || d > 1e7 ||
                    (!out.empty() && d <= out.back()))
                    return "expects rising positive numbers of milliseconds separated by commas";
                out.push_back(d);
            }
            // An empty value runs the loop zero times and is caught here, so the stored list has
            // at least one bound.
            if (out.empty() || out.size() > 50) return "expects 1 to 50 bucket bounds";
            s.metricsLatencyBucketsMs = out;
            return "";
        };
        t["protocol.cipher_key"] = textKey(&Settings::cipherKey);
        t["protocol.chain_block"] = textKey(&Settings::chainBlock);
        t["protocol.device_check_word"] = textKey(&Settings::deviceCheckWord);
        t["notices.auth_exception"] = textKey(&Settings::authException);
        t["notices.maintenance"] = textKey(&Settings::maintenanceNotice);
        t["notices.latest_version"] = textKey(&Settings::latestVersion);
        t["notices.latest_version_url"] = textKey(&Settings::latestVersionUrl);
        t["notices.force_upgrade"] = boolKey(&Settings::forceUpgrade);
        t["notices.update_notice"] = textKey(&Settings::updateNotice);
        t["notices.support_address"] = textKey(&Settings::supportAddress);
        t["notices.events_file"] = textKey(&Settings::eventsFile);
        // The zone is kept as seconds from UTC, not as text: "UTC+05:30" is stored as 19800.
        // validate() later checks the stored number against the largest allowed offset.
        t["notices.tournament_time_zone"] = [](const std::string& v, Settings& s) -> std::string {
            std::optional<int> offset = parseTimeZoneOffset(v);
            if (!offset) return "expects UTC or UTC+HH:MM (UTC-HH:MM west of it)";
            s.tournamentOffsetSeconds = *offset;
            return "";
        };
        t["sandbox.store_public_key_file"] = textKey(&Settings::storePublicKeyFile);
        t["sandbox.social_secret"] = textKey(&Settings::socialSecret);
        t["sandbox.store_package"] = textKey(&Settings::storePackage);
        t["sandbox.catalogue_file"] = textKey(&Settings::catalogueFile);
        // The tournament fields lie in a nested struct that intKey() cannot reach, so their
        // setters are written out; the budget ones below are for the same reason.
        t["tournament.rounds_per_set"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 1, 100, n)) return "expects a whole number from 1 to 100";
            s.tournament.roundsPerSet = static_cast<int>(n);
            return "";
        };
        t["tournament.grace_seconds"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 0, 86400, n)) return "expects a whole number from 0 to 86400";
            s.tournament.graceSeconds = static_cast<int>(n);
            return "";
        };
        t["rules.round_time_slack_seconds"] =
            intKey(&Settings::roundTimeSlackSeconds, 0, 1000000000);
        t["budget.enabled"] = [](const std::string& v, Settings& s) -> std::string {
            return readBool(v, s.budget.enabled);
        };
        static const char* kBudgetKeys[kBudgetCurrencies] = {"exp", "coins", "chips", "keys"};
        // Each name's position is its index in budget.perHour, so "budget.coins_per_hour" writes
        // perHour[1]. Reordering the names would send limits to the wrong currency.
        for (int i = 0; i < kBudgetCurrencies; ++i) {
            t[std::string("budget.") + kBudgetKeys[i] + "_per_hour"] =
                [i](const std::string& v, Settings& s) -> std::string {
                long long n = 0;
                if (!toInt(v, 0, 1000000000, n)) return "expects a whole number from 0 to 10^9";
                s.budget.perHour[i] = n;
                return "";
            };
        }
        t["budget.burst_minutes"] = [](const std::string& v, Settings& s) -> std::string {
            long long n = 0;
            if (!toInt(v, 1, 10080, n)) return "expects a whole number of minutes from 1 to 10080";
            s.budget.burstMinutes = n;
            return "";
        };
        t["limits.requests_per_user_per_second"] =
            intKey(&Settings::requestsPerUserPerSecond, 0, 1000000);
        t["limits.guest_accounts_per_address_per_minute"] =
            intKey(&Settings::guestAccountsPerAddressPerMinute, 0, 1000000);
        t["limits.requests_per_address_per_second"] =
            intKey(&Settings::requestsPerAddressPerSecond, 0, 1000000);
        t["limits.trusted_proxy_header"] = textKey(&Settings::trustedProxyHeader);
        using T = TournamentSettings;
        t["tournament.reward_first"] = tournamentReward(&T::first);
        t["tournament.reward_second"] = tournamentReward(&T::second);
        t["tournament.reward_third"] = tournamentReward(&T::third);
        t["tournament.reward_top10"] = tournamentReward(&T::top10);
        t["tournament.reward_top100"] = tournamentReward(&T::top100);
        t["tournament.reward_played"] = tournamentReward(&T::played);
        using E = EconomySettings;
        t["economy.start_level"] = economyInt(&E::startLevel, 1, 1000);
        t["economy.start_exp"] = economyInt(&E::startExp, 0, 100000000);
        t["economy.start_coins"] = economyInt(&E::startCoins, 0, 100000000);
        t["economy.start_chips"] = economyInt(&E::startChips, 0, 100000000);
        t["economy.start_keys"] = economyInt(&E::startKeys, 0, 100000000);
        static const char* kItems[6] = {"coins", "chips", "single", "double", "instant", "chest"};
        // As with the budget keys, the position of a name picks the slot:
        // "economy.start_item_single" writes startItems[2]. The order of kItems must stay in step
        // with what reads startItems.
        for (int i = 0; i < 6; ++i) {
            t[std::string("economy.start_item_") + kItems[i]] = [i](const std::string& v,
                                                                    Settings& s) -> std::string {
                long long n = 0;
                if (!toInt(v, 0, 100000, n)) return "expects a whole number from 0 to 100000";
                s.economy.startItems[i] = static_cast<int>(n);
                return "";
            };
        }
        t["economy.bonus_interval"] = economyInt(&E::bonusIntervalSeconds, 1, 100000000);
        t["economy.bonus_chips_per_collection"] =
            economyInt(&E::bonusChipsPerCollection, 0, 1000000);
        t["economy.tutorial_coins"] = economyInt(&E::tutorialCoins, 0, 1000000);
        t["economy.player_count"] = economyInt(&E::playerCount, 0, 1000);
        t["economy.percent"] = economyInt(&E::percent, 0, 100);
        t["economy.item_cool"] = economyInt(&E::itemCool, 0, 3600);
        t["economy.item_cool_tournament"] = economyInt(&E::itemCoolTournament, 0, 3600);
        t["economy.collection_not_duplicate"] = economyInt(&E::collectionNotDuplicate, 0, 100);
        // A count of 2 makes each of these a low and high pair, so economyList() also checks the
        // order of its two numbers.
        t["economy.chest_xp"] = economyList(&E::chestXp, 2);
        t["economy.chest_chip"] = economyList(&E::chestChip, 2);
        t["economy.chest_coin"] = economyList(&E::chestCoin, 2);
        t["economy.chest_key"] = economyList(&E::chestKey, 2);
        t["economy.item_xp"] = economyList(&E::itemXp, 2);
        t["economy.item_chip"] = economyList(&E::itemChip, 2);
        t["economy.item_coin"] = economyList(&E::itemCoin, 2);
        t["economy.item_key"] = economyList(&E::itemKey, 2);
        t["economy.reward_xp"] = economyList(&E::rewardXp, 2);
        t["economy.reward_chip"] = economyList(&E::rewardChip, 2);
        t["economy.reward_coin"] = economyList(&E::rewardCoin, 2);
        t["economy.daub_xp"] = economyInt(&E::daubXp, 0, 100000);
        // Six numbers are required, and they may rise or fall freely, since the order check is for
        // pairs only.
        t["economy.item_p"] = economyList(&E::itemP, 6);
        t["economy.item_a"] = economyList(&E::itemA, 6);
        return t;
    }();
    return table;
}

// Reads the whole file as bytes, without newline translation; trim() deals with the carriage
// returns later. False means the file could not be opened. An empty file gives true and "", which
// applyIni() accepts as having no settings.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

// Worked out at each call rather than stored, so a --data flag applied after the settings file
// still moves the default SQLite file. The conditional binds more loosely than +, so the whole
// joined path is the default branch.
std::string Settings::effectiveDatabaseUrl() const {
    return databaseUrl.empty() ? "sqlite:" + dataDir + "/ovantis.db" : databaseUrl;
}

std::string Settings::effectiveEventsFile() const {
    return eventsFile.empty() ? dataDir + "/events.json" : eventsFile;
}

// A configured public URL wins and is returned as it stands. Otherwise the address is built from
// the listening host and boundPort, not from the port field, which may be 0.
std::string Settings::effectivePublicUrl(int boundPort) const {
    if (!publicUrl.empty()) return publicUrl;
    return "http://" + listenHost + ":" + std::to_string(boundPort) + "/Ovantis";
}

// Returns seconds east of UTC, negative to the west: "UTC+05:30" is 5 * 3600 + 30 * 60 = 19800,
// and "UTC-03:00" is -10800. Hours need two digits, so "UTC+5:30" gives nullopt.
std::optional<int> parseTimeZoneOffset(const std::string& z) {
    if (z == "UTC") return 0;
    // UTC+HH:MM or UTC-HH:MM
    if (z.size() != 9 || z.compare(0, 3, "UTC") != 0 || (z[3] != '+' && z[3] != '-') || z[6] != ':')
        return std::nullopt;
    long long h = 0, m = 0;
    // Hours and minutes are limited separately, so 14:59 parses, as 53940. The limit on the sum is
    // kLargestTimeZoneOffset, checked in validate().
    if (!toInt(z.substr(4, 2), 0, 14, h) || !toInt(z.substr(7, 2), 0, 59, m)) return std::nullopt;
    int off = static_cast<int>(h * 3600 + m * 60);
    return z[3] == '-' ? -off : off;
}

// Splits HOST:PORT at the last colon, because an IPv6 host has colons of its own: "[::1]:9090"
// gives the host "::1" and the port 9090. An empty host or a port that is absent or out of range
// gives nullopt. So does an empty setting, which is why validate() tests for that first: there it
// means no metrics.
std::optional<std::pair<std::string, int>> Settings::metricsAddress() const {
    size_t colon = metricsListen.rfind(':');
    long long port = 0;
    if (colon == std::string::npos || colon == 0 ||
        !toInt(metricsListen.substr(colon + 1), 0, 65535, port))
        return std::nullopt;
    std::string host = metricsListen.substr(0, colon);
    // An IPv6 address stands in brackets before its port.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return std::make_pair(host, static_cast<int>(port));
}

// Returns the first problem found, or "" when the settings can be used. It changes nothing, and it
// looks at the merged result, so a rule that involves several sources belongs here and not in a
// setter.
std::string Settings::validate() const {
    // The three lengths are counted in bytes and must match exactly; a shorter or longer value is
    // refused, not padded or cut.
    if (cipherKey.size() != 16) return "protocol.cipher_key must be 16 characters";
    if (chainBlock.size() != 16) return "protocol.chain_block must be 16 characters";
    if (deviceCheckWord.size() != 10) return "protocol.device_check_word must be 10 characters";
    if (tournamentOffsetSeconds < -kLargestTimeZoneOffset ||
        tournamentOffsetSeconds > kLargestTimeZoneOffset)
        return "notices.tournament_time_zone must be UTC or UTC+HH:MM";
    std::string url = effectiveDatabaseUrl();
    // rfind with position 0 can match only at the start, so this is a prefix test. It runs on the
    // effective URL, so an empty database.url passes through its sqlite: default.
    if (url.rfind("sqlite:", 0) != 0 && url.rfind("postgresql://", 0) != 0 &&
        url.rfind("postgres://", 0) != 0)
        return "database.url must start with sqlite: or postgresql://";
    if (listenHost.empty()) return "server.listen must not be empty";
    if (!metricsListen.empty() && !metricsAddress())
        return "metrics.listen must be HOST:PORT (or empty: no metrics)";
    // The characters are read as unsigned char because isalnum is undefined for negative values,
    // which a plain char may hold for non-ASCII bytes. An empty name skips the loop and is
    // accepted.
    for (unsigned char ch : trustedProxyHeader) {
        if (!std::isalnum(ch) && ch != '-' && ch != '_')
            return "limits.trusted_proxy_header must be a header name (letters, digits, - and _)";
    }
    // No secret would turn social sign-in off without a word (no token verifies).
    if (socialSecret.empty())
        return "sandbox.social_secret must not be empty (notices.auth_exception = FB turns social "
               "sign-in off)";
    return "";
}

// Applies the text line by line and stops at the first error, returning its message, or "" if all
// went well. Lines before the bad one have already changed settings by then, so after an error the
// caller must not go on with them. A key given twice keeps its last value.
std::string applyIni(const std::string& text, Settings& settings) {
    std::stringstream in(text);
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the file.
        ++number;
        std::string t = trim(line);
        // Only a # or ; at the start makes a comment. Further along the line it is part of the
        // value.
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        std::string where = "line " + std::to_string(number) + ": ";
        if (t.front() == '[') {
            if (t.back() != ']') return where + "a section name ends with ]";
            section = trim(t.substr(1, t.size() - 2));
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos) return where + "expected key = value";
        std::string key = trim(t.substr(0, eq));
        std::string value = trim(t.substr(eq + 1));
        // One pair of quotes is removed after trimming, so quotes are the way to keep outer
        // blanks: " hi " in quotes keeps both spaces. The size test stops a lone quote from
        // counting as both ends. There are no escapes inside.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A key before any section header is looked up with an empty section, as ".port", and so
        // is reported as unknown.
        auto it = keyTable().find(section + "." + key);
        if (it == keyTable().end()) return where + "unknown setting " + section + "." + key;
        std::string err = it->second(value, settings);
        if (!err.empty()) return where + section + "." + key + " " + err;
    }
    return "";
}

// This text is written by hand, apart from the option table in parseCommandLine(), so a flag added
// or changed there must be changed here too.
std::string usageText() {
    return "usage: ovantis-server [--config FILE] [--listen HOST:PORT] [--database URL] [--data "
           "DIR]\n"
           "       ovantis-server admin COMMAND ... [same flags]\n"
           "\n"
           "  --config FILE       settings file (INI; every key is in server/README.md)\n"
           "  --listen HOST:PORT  address to listen on (port 0 picks a free port)\n"
           "  --database URL      sqlite:PATH or postgresql://...\n"
           "  --data DIR          data folder (pictures, privacy page, events file, SQLite file)\n"
           "  --help              this text\n"
           "\n"
           "admin commands (they work on the database the running server reads):\n"
           "  admin maintenance on NOTICE | off\n"
           "  admin version VERSION [URL] [force] | clear\n"
           "  admin user show --id USER_ID | --code USER_CODE\n"
           "  admin user show USER_ID|USER_CODE      (when it can only be one of them)\n"
           "  admin grant USER_ID FIELD=AMOUNT ...   fields: coins chips keys exp item_coins\n"
           "                                        item_chips item_single item_double\n"
           "                                        item_instant item_chest\n"
           "  admin audit\n"
           "  admin backup FILE                      (SQLite: a copy made while the server runs)\n"
           "  admin clock advance SECONDS | show     (test_mode only)\n";
}

// Collects the flags first, then applies the settings file, then the flags over it, and validates
// last. A flag so wins over the file wherever it stands on the command line. Trouble is reported
// through cl.error; settings may be partly changed by then.
CommandLine parseCommandLine(int argc, const char* const* argv, Settings& settings) {
    CommandLine cl;
    std::string config, listen, database, data;
    // Builds an option that only stores its text. It keeps a reference to the string, so the
    // strings above must outlive the table and the reading of the command line.
    auto text = [](const char* name, const char* needs, std::string& into) {
        return engine::valueOption(name, needs, [&into](const std::string& v) {
            into = v;
            return true;
        });
    };
    const std::vector<engine::CommandOption> table = {
        engine::flagOption("--help", [&] { cl.mode = CommandLine::Mode::Help; })
            .alsoAs("-h")
            .stopsReading(),
        text("--config", "a settings file", config),
        text("--listen", "HOST:PORT", listen),
        text("--database", "a URL", database),
        text("--data", "a folder", data),
    };
    // The words of an admin command, its own options among them ("user show --id 5"); the
    // server's options may stand anywhere.
    std::vector<std::string> rest;
    engine::CommandWords words;
    words.words = &rest;
    words.unknownOptions = engine::CommandWords::Unknown::CommandsOwn;
    cl.error = engine::readCommandLine(engine::commandArguments(argc, argv), table, words);
    // Help returns before the settings file is touched, so it works even with a broken or
    // unreadable file.
    if (cl.mode == CommandLine::Mode::Help || !cl.error.empty()) return cl;
    if (!rest.empty()) {
        if (rest[0] != "admin") {
            cl.error = "unknown command " + rest[0];
            return cl;
        }
        cl.mode = CommandLine::Mode::Admin;
        // The word "admin" itself is dropped: "admin user show --id 5" leaves user, show, --id and
        // 5.
        cl.adminArgs.assign(rest.begin() + 1, rest.end());
    }
    // An empty string stands for a flag that was not given, here and for the three flags below.
    if (!config.empty()) {
        std::string text;
        if (!readFile(config, text)) {
            cl.error = "cannot read the settings file " + config;
            return cl;
        }
        std::string err = applyIni(text, settings);
        if (!err.empty()) {
            cl.error = config + ": " + err;
            return cl;
        }
    }
    // These assignments must stay after applyIni(), or the file would overwrite the flags.
    if (!data.empty()) settings.dataDir = data;
    if (!database.empty()) settings.databaseUrl = database;
    if (!listen.empty()) {
        size_t colon = listen.rfind(':');
        long long port = 0;
        if (colon == std::string::npos || colon == 0 ||
            !toInt(listen.substr(colon + 1), 0, 65535, port)) {
            cl.error = "--listen expects HOST:PORT";
            return cl;
        }
        settings.listenHost = listen.substr(0, colon);
        settings.port = static_cast<int>(port);
    }
    // Checked only now, so a flag can replace a value from the file that would have failed, such
    // as a bad database.url. Admin commands pass the same checks as the server.
    std::string err = settings.validate();
    if (!err.empty()) cl.error = err;
    return cl;
}

}  // namespace server
