// A farming client, loopback only: one scripted player that plays one-card rounds in theme 0 as
// fast as the server lets it, through the real protocol.
//   ovantis_server_farm PORT SECONDS WAIT_MS [DEVICE] [coins|exp]
// Each round: getGameInfo, then WAIT_MS of waiting, then finishes that ask for the most coins
// (or experience) the server admits right now, with 2 chips, found by halving (a refused result
// leaves the round open, so a farmer may try again for free), and the largest accepted one. Prints
// the rounds, the requests and their refusals by status, and the player's level, experience, coins
// and chips before and after, and what they gained per minute.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/commandline/CommandLine.h"
#include "server/codec/Envelope.h"

namespace {

using Clock = std::chrono::steady_clock;
const server::CipherKeys kKeys{"QuartzMelonTiger", "7c1e5b08d2a94f63"};

long long field(const std::string& body, const std::string& key) {
    auto at = body.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    at += key.size() + 3;
    if (at < body.size() && body[at] == '"') ++at;
    return std::atoll(body.c_str() + at);
}

class Farmer {
public:
    Farmer(int port, std::string device, bool claimExp)
        : client_("127.0.0.1", port), device_(std::move(device)), claimExp_(claimExp) {
        client_.set_keep_alive(true);
    }

    // The answer's body, or "" when there was none.
    std::string call(const std::string& path, const std::string& key, const std::string& payload) {
        ++requests_;
        auto r = client_.Get(
            ("/Ovantis" + path + "?" + key + "=" + server::sealEnvelope(payload, kKeys)).c_str());
        if (!r) return "";
        long long status = field(r->body, "status");
        if (status != 0) ++refused_[status];
        return r->body;
    }

    std::string signIn() {
        std::string b = call("/user_new/loginUser", "loginInfo",
                             device_ +
                                 "::FarmPhone::14::en::com.corvane.Ovantis::1.33.1.2::::"
                                 "farm::");
        uid_ = std::to_string(field(b, "user_id"));
        return b;
    }

    // A result with `amount` coins (or experience) and 2 chips, a bingo's least, so the chips
    // pay for the next round's card; leaving early (`amount` 0) claims nothing.
    std::string finish(long long amount) {
        const std::string a = std::to_string(amount);
        const std::string chips = amount > 0 ? "2" : "0";
        return call("/user_new/finishGame", "finishInfo",
                    uid_ + (claimExp_ ? "::" + a + "::0" : "::0::" + a) + "::" + chips +
                        "::0::0::0::0::0::0::0::-1");
    }

    // One round; true when a result with coins in it was accepted.
    bool round(int waitMs) {
        std::string s = call("/user_new/getGameInfo", "playInfo", uid_ + "::1::0::0::1.33.1.2");
        if (field(s, "status") != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the rate limit
            return false;
        }
        if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        // The most coins accepted now, by halving between 0 and far beyond any cap.
        long long lo = 0, hi = 1 << 22;
        while (hi - lo > 1) {
            long long mid = (lo + hi) / 2;
            std::string b = finish(mid);
            if (field(b, "status") == 0) {
                gained_ += mid;
                return true;  // accepted: the round is closed
            }
            if (field(b, "status") == 3 && b.find("Too many") != std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;  // the rate limit: try the same again
            }
            hi = mid;
        }
        // Nothing with coins fits: leave with the cost alone.
        finish(0);
        return false;
    }

    long long requests_ = 0, gained_ = 0;
    std::map<long long, long long> refused_;

private:
    httplib::Client client_;
    std::string device_;
    bool claimExp_ = false;
    std::string uid_;
};

}  // namespace

int main(int argc, char** argv) {
    const char* const kUsage =
        "usage: ovantis_server_farm PORT SECONDS WAIT_MS [DEVICE] [coins|exp]";
    std::vector<std::string> words;
    engine::CommandWords takes;
    takes.words = &words;
    std::string error = engine::readCommandLine(engine::commandArguments(argc, argv), {}, takes);
    // Each number with its bounds; a word that is none, or out of them, stops the run.
    auto number = [&](size_t i, const char* name, uint64_t lo, uint64_t hi) {
        return static_cast<int>(engine::readWholeWord(words, i, name, lo, hi, error));
    };
    int port = number(0, "PORT", 1, 65535);
    int seconds = number(1, "SECONDS", 1, 3600);
    int waitMs = number(2, "WAIT_MS", 0, 600000);
    if (error.empty() && words.size() > 4 && words[4] != "coins" && words[4] != "exp")
        error = "the claim is coins or exp, not \"" + words[4] + "\"";
    if (error.empty() && words.size() > 5) error = "unexpected argument \"" + words[5] + "\"";
    if (!error.empty()) {
        std::fprintf(stderr, "ovantis_server_farm: %s (%s)\n", error.c_str(), kUsage);
        return 2;
    }
    const bool claimExp = words.size() > 4 && words[4] == "exp";
    Farmer f(
        port,
        words.size() > 3 && !words[3].empty() ? words[3] : "farm-" + std::to_string(::getpid()),
        claimExp);
    std::string before = f.signIn();
    auto until = Clock::now() + std::chrono::seconds(seconds);
    long long rounds = 0, paid = 0;
    while (Clock::now() < until) {
        ++rounds;
        if (f.round(waitMs)) ++paid;
    }
    std::string after = f.signIn();
    std::printf(
        "farming %d s, waiting %d ms per round, claiming %s: %lld rounds, %lld paid, %lld "
        "requests\n",
        seconds, waitMs, claimExp ? "experience" : "coins", rounds, paid, f.requests_);
    for (const auto& [status, n] : f.refused_)
        std::printf("  refused with status %lld: %lld\n", status, n);
    for (const char* k : {"level", "exp", "coins", "chips", "keys"})
        std::printf("  %s: %lld -> %lld\n", k, field(before, k), field(after, k));
    for (const char* k : {"exp", "coins"})
        std::printf("  %s per minute: %.0f\n", k,
                    double(field(after, k) - field(before, k)) * 60.0 / seconds);
    return 0;
}
