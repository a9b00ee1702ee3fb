// The load run's players (bench/server/load.sh), loopback only:
//   ovantis_server_players PORT PLAYERS SECONDS STORE_KEY_PEM [DEVICE_PREFIX]
// PLAYERS simulated players, one connection each, play for SECONDS without pausing between
// requests: each signs in, then picks its next step at random: a round (getGameInfo +
// finishGame, 45 %), a tournament round (its record, getGameInfo in the tournament, the
// tournament's finishGame, the ranking every fourth time, RE-PLAY bought from the store when
// no round is left; 20 %), a coin purchase in the shop (power items or keys, 10 %), a store
// purchase (a coin or chip pack with a receipt signed by the sandbox store key, one in ten of
// them logging an earlier token again, as a restore does; 15 %), or a fresh sign-in (10 %).
// Prints requests/s and latency percentiles by kind, every answer that was not the one expected
// (HTTP failures and refusals by status) and exits 1 when there was any.
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/commandline/CommandLine.h"
#include "server/codec/Envelope.h"
#include "server/rules/Receipt.h"

namespace {

using Clock = std::chrono::steady_clock;
const server::CipherKeys kKeys{"QuartzMelonTiger", "7c1e5b08d2a94f63"};
const std::string kVersion = "1.33.1.2";
const std::string kPackage = "com.corvane.Ovantis";
const std::string kIap = "com.corvane.ovantis.iap.";

enum Kind {
    kSignIn,
    kStart,
    kFinish,
    kBuyItems,
    kBuyKeys,
    kPaylog,
    kPaylogRestore,
    kPaylogReplay,
    kTournamentRecord,
    kTournamentStart,
    kTournamentFinish,
    kGlobalRank,
    kKinds
};
const char* kKindNames[kKinds] = {"loginUser",
                                  "getGameInfo",
                                  "finishGame",
                                  "setBuyItems",
                                  "setBuyKeys",
                                  "setPaylog (new token)",
                                  "setPaylog (restore)",
                                  "setPaylog (RE-PLAY)",
                                  "getTournamentUserData",
                                  "getGameInfo (tournament)",
                                  "tournament/finishGame",
                                  "getGlobalRank"};

// What one player thread saw.
struct Tally {
    std::array<std::vector<float>, kKinds> micros;          // latency of every answer
    std::array<std::map<std::string, long>, kKinds> wrong;  // unexpected answers by what they were
};

// The number after `"key":` (quoted or not), or -1.
long long field(const std::string& body, const std::string& key) {
    auto at = body.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    at += key.size() + 3;
    if (at < body.size() && body[at] == '"') ++at;
    return std::atoll(body.c_str() + at);
}

class Player {
public:
    Player(int port, std::string device, const std::string& key, uint32_t seed, Tally& tally)
        : client_("127.0.0.1", port),
          device_(std::move(device)),
          key_(key),
          random_(seed),
          tally_(tally) {
        client_.set_keep_alive(true);
        client_.set_read_timeout(30, 0);
    }

    void play(Clock::time_point until) {
        signIn();
        while (Clock::now() < until) {
            if (uid_ == 0) {
                signIn();
                continue;
            }
            int roll = std::uniform_int_distribution<int>(0, 99)(random_);
            if (roll < 45) {
                round();
            } else if (roll < 65) {
                tournamentRound();
            } else if (roll < 75) {
                shop();
            } else if (roll < 90) {
                store();
            } else {
                signIn();
            }
        }
    }

private:
    // One request; returns its body when it answered 200 with status `expect`, else counts it.
    std::optional<std::string> call(Kind kind, const std::string& path, int expect = 0) {
        auto t0 = Clock::now();
        auto r = client_.Get(path.c_str());
        tally_.micros[kind].push_back(
            std::chrono::duration<float, std::micro>(Clock::now() - t0).count());
        if (!r) {
            ++tally_.wrong[kind]["no answer (" + httplib::to_string(r.error()) + ")"];
            return std::nullopt;
        }
        if (r->status != 200) {
            ++tally_.wrong[kind]["HTTP " + std::to_string(r->status)];
            return std::nullopt;
        }
        long long status = field(r->body, "status");
        if (status != expect) {
            ++tally_.wrong[kind]["status " + std::to_string(status)];
            return std::nullopt;
        }
        return r->body;
    }
    std::string sealed(const std::string& path, const std::string& key,
                       const std::string& payload) {
        return "/Ovantis" + path + "?" + key + "=" + server::sealEnvelope(payload, kKeys);
    }
    std::string u() const { return std::to_string(uid_); }
    void keepBalances(const std::string& body) {
        if (long long c = field(body, "coins"); c >= 0) coins_ = c;
        if (long long c = field(body, "chips"); c >= 0) chips_ = c;
    }

    void signIn() {
        auto b = call(kSignIn, sealed("/user_new/loginUser", "loginInfo",
                                      device_ + "::LoadPhone::14::en::" + kPackage +
                                          "::" + kVersion + "::::load::"));
        if (!b) return;
        uid_ = int(field(*b, "user_id"));
        keepBalances(*b);
    }

    // A themed round of one or two cards at a price of one chip each.
    void round() {
        int cards = chips_ >= 2 ? 2 : 1;
        if (chips_ < cards) return store();
        if (!call(kStart, sealed("/user_new/getGameInfo", "playInfo",
                                 u() + "::" + std::to_string(cards) + "::0::0::" + kVersion)))
            return;
        auto b = call(kFinish,
                      sealed("/user_new/finishGame", "finishInfo",
                             u() + "::15::40::1::0::0::0::0::0::0::0::-" + std::to_string(cards)));
        if (b) keepBalances(*b);
    }

    void tournamentRound() {
        auto rec =
            call(kTournamentRecord, sealed("/tournament/getTournamentUserData", "user_id", u()));
        if (!rec) return;
        if (field(*rec, "left_round_count") == 0) {
            // RE-PLAY from the store: a set of rounds more.
            if (!paylog(kPaylogReplay, kIap + "replay", newToken())) return;
        }
        if (chips_ < 1) return store();
        if (!call(kTournamentStart,
                  sealed("/user_new/getGameInfo", "playInfo", u() + "::1::1::0::" + kVersion)))
            return;
        int coins = std::uniform_int_distribution<int>(0, 200)(random_);
        auto b = call(kTournamentFinish, sealed("/tournament/finishGame", "finishInfo",
                                                u() + "::10::" + std::to_string(coins) +
                                                    "::0::0::0::0::0::0::0::0::-1"));
        if (b) keepBalances(*b);
        if (++tournamentRounds_ % 4 == 0)
            call(kGlobalRank, sealed("/tournament/getGlobalRank", "globalInfo", u()));
    }

    void shop() {
        bool keys = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
        if (coins_ < 1000) return round();
        auto b = keys ? call(kBuyKeys, sealed("/user_new/setBuyKeys", "buyKeysInfo",
                                              u() + "::" + kIap + "keys5"))
                      : call(kBuyItems, sealed("/user_new/setBuyItems", "buyItemsInfo",
                                               u() + "::" + kIap + "power3"));
        if (b) keepBalances(*b);
    }

    void store() {
        if (!tokens_.empty() && std::uniform_int_distribution<int>(0, 9)(random_) == 0) {
            paylog(kPaylogRestore, kIap + "chips10", tokens_[tokens_.size() / 2]);
            return;
        }
        static const char* kPacks[] = {"coins1000", "coins5000", "chips10", "chips50"};
        std::string token = newToken();
        if (paylog(kPaylog, kIap + kPacks[std::uniform_int_distribution<int>(0, 3)(random_)],
                   token))
            tokens_.push_back(token);
    }

    std::string newToken() { return device_ + "-t" + std::to_string(++purchases_); }

    bool paylog(Kind kind, const std::string& product, const std::string& token) {
        server::Purchase p{"GPA." + token, kPackage, product, 1700000000000 + purchases_, token};
        std::string data = server::purchaseDataJson(p);
        std::string path =
            "/Ovantis/user_new/setPaylog?data=google::" + u() + "::" + kPackage + "::" + kVersion +
            "&receipt=" +
            server::sealEnvelope(data + "::" + server::signPurchaseData(data, key_), kKeys);
        auto b = call(kind, path);
        if (b) keepBalances(*b);
        return b.has_value();
    }

    httplib::Client client_;
    std::string device_;
    const std::string& key_;
    std::mt19937 random_;
    Tally& tally_;
    int uid_ = 0;
    long long coins_ = 0, chips_ = 0;
    long purchases_ = 0, tournamentRounds_ = 0;
    std::vector<std::string> tokens_;
};

float percentile(std::vector<float>& v, double q) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, size_t(q * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(i), v.end());
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    const char* const kUsage =
        "usage: ovantis_server_players PORT PLAYERS SECONDS STORE_KEY_PEM [DEVICE_PREFIX]\n";
    std::vector<std::string> words;
    engine::CommandWords takes;
    takes.words = &words;
    std::string error = engine::readCommandLine(engine::commandArguments(argc, argv), {}, takes);
    // Each number with its bounds; a word that is none, or out of them, stops the run.
    auto number = [&](size_t i, const char* name, uint64_t lo, uint64_t hi) {
        return static_cast<int>(engine::readWholeWord(words, i, name, lo, hi, error));
    };
    int port = number(0, "PORT", 1, 65535);
    int players = number(1, "PLAYERS", 1, 1000);
    int seconds = number(2, "SECONDS", 1, 600);
    if (error.empty() && words.size() < 4) error = "STORE_KEY_PEM needs the store key's file";
    if (error.empty() && words.size() > 5) error = "unexpected argument \"" + words[5] + "\"";
    if (!error.empty()) {
        std::fprintf(stderr, "ovantis_server_players: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    std::ifstream keyFile(words[3]);
    std::stringstream key;
    key << keyFile.rdbuf();
    if (key.str().empty()) {
        std::fprintf(stderr, "cannot read the store key %s\n", words[3].c_str());
        return 2;
    }
    std::string prefix = words.size() > 4 ? words[4] : "load-" + std::to_string(::getpid());
    std::string pem = key.str();

    auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double cpu0 = cpuSeconds();
    std::vector<Tally> tallies(static_cast<size_t>(players));
    auto start = Clock::now();
    auto until = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
        threads.emplace_back([&, p] {
            Player player(port, prefix + "-" + std::to_string(p), pem, uint32_t(1000 + p),
                          tallies[size_t(p)]);
            player.play(until);
        });
    }
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - start).count();

    long total = 0, wrongTotal = 0;
    std::vector<float> all;
    std::printf("load: %d players, %.1f s, the players' own CPU %.2f cores\n", players, secs,
                (cpuSeconds() - cpu0) / secs);
    std::printf("%-26s %9s %9s %8s %8s %8s %8s %8s %7s\n", "kind", "requests", "req/s", "p50 ms",
                "p90 ms", "p99 ms", "p99.9 ms", "max ms", "wrong");
    for (int k = 0; k < kKinds; ++k) {
        std::vector<float> v;
        long wrong = 0;
        for (auto& t : tallies) {
            v.insert(v.end(), t.micros[size_t(k)].begin(), t.micros[size_t(k)].end());
            for (auto& [what, n] : t.wrong[size_t(k)]) wrong += n;
        }
        all.insert(all.end(), v.begin(), v.end());
        total += long(v.size());
        wrongTotal += wrong;
        float most = v.empty() ? 0 : *std::max_element(v.begin(), v.end());
        std::printf("%-26s %9zu %9.0f %8.2f %8.2f %8.2f %8.2f %8.1f %7ld\n", kKindNames[k],
                    v.size(), double(v.size()) / secs, percentile(v, 0.5) / 1000,
                    percentile(v, 0.9) / 1000, percentile(v, 0.99) / 1000,
                    percentile(v, 0.999) / 1000, most / 1000, wrong);
    }
    float most = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    std::printf("%-26s %9ld %9.0f %8.2f %8.2f %8.2f %8.2f %8.1f %7ld\n", "all", total,
                double(total) / secs, percentile(all, 0.5) / 1000, percentile(all, 0.9) / 1000,
                percentile(all, 0.99) / 1000, percentile(all, 0.999) / 1000, most / 1000,
                wrongTotal);
    for (int k = 0; k < kKinds; ++k) {
        std::map<std::string, long> wrong;
        for (auto& t : tallies)
            for (auto& [what, n] : t.wrong[size_t(k)]) wrong[what] += n;
        for (auto& [what, n] : wrong)
            std::printf("wrong: %s: %s x %ld\n", kKindNames[k], what.c_str(), n);
    }
    return wrongTotal == 0 ? 0 : 1;
}
