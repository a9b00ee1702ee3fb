// The server's routes as plain functions from a request value to an answer value: no sockets, so
// every route is testable and fuzzable on its own. The socket adapter (HttpServer) only copies
// requests in and answers out. Routes.cpp holds the routing table; each group of routes has a
// file of its own, and they share Call.h (the request and its fields) and Answer.h (the JSON).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "server/http/Events.h"
#include "server/http/RateLimiter.h"
#include "server/rules/Catalogue.h"
#include "server/rules/Receipt.h"
#include "server/rules/Tournament.h"
#include "server/storage/Store.h"

namespace server {

struct HttpRequest {
    std::string method;                             // "GET", "POST", ...
    std::string path;                               // without the query
    std::multimap<std::string, std::string> query;  // decoded query parameters
    std::string body;
    // Who sent it: the socket's peer, or the trusted proxy's header when one is configured
    // (limits.trusted_proxy_header); empty when it came from no socket.
    std::string clientAddress;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string filePath;  // not empty: answer with this file's bytes instead of body
    // For the request log: the path as it may show it, the answer's result code (-1 when it is
    // no game answer) and the user. A path that names no route or served picture is cut to the
    // known part it starts with ("/Ovantis/user_new/..."), so nothing a client puts in a path
    // reaches the log.
    std::string logPath;
    int resultCode = -1;
    int64_t userId = 0;
    // Why a request was refused beyond its status, for the metrics and the log: "caps", "clock",
    // "rate_limit"; or "budget" for a result accepted with its gains cut to the account's reward
    // budget; empty otherwise.
    std::string refusalReason;
};

// Milliseconds since the epoch: the clock of the rounds' times and of the rate limits.
struct MillisecondClock {
    std::function<int64_t()> ms;
};

class Router {
public:
    // wallClock gives seconds since the epoch; in test mode the offset that "admin clock" keeps in
    // the database is added to it.
    Router(Settings settings, Store& store, std::function<int64_t()> wallClock,
           std::string publicUrl);
    // The same with a clock in milliseconds, which times rounds to the millisecond.
    Router(Settings settings, Store& store, MillisecondClock wallClock, std::string publicUrl);

    HttpResponse handle(const HttpRequest& request);

    // Whether the path's route answers without waiting behind the database's writes (the health
    // page, the pictures, the privacy page): always served on the workers.
    bool answersAtOnce(const std::string& path) const;
    // Whether a write may now wait long (another process holds SQLite's write lock): the socket
    // side then serves the game routes on threads of its own, so no worker waits.
    bool writesMayWait() const { return store_.writesMayWait(); }

    // The path as the request log may show it for a request refused before it reached a route
    // (too large, malformed): a route's path whole, anything else cut to its known start.
    std::string logPath(const std::string& path) const;

    // What keeps the server from serving (an unreadable store key or catalogue file, an events
    // file that is broken or names a product the store does not sell); empty when it can serve.
    const std::string& problem() const { return problem_; }
    // Settings that work but must not reach production (the published sandbox secret and key);
    // the server prints them at start-up.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Where players fetch pictures (origin + "/Ovantis"); set once the port is bound, before
    // the first request.
    void setPublicUrl(std::string url) { publicUrl_ = std::move(url); }

    // The path prefix of every route.
    static constexpr const char* kPrefix = "/Ovantis";

private:
    struct Call;
    using Handler = HttpResponse (Router::*)(Call&);
    struct Route {
        const char* method;
        Handler handler;
        // Where the request names its player, for the limit per user: the query key of the
        // payload and the field of the user id; the payload is enveloped unless `clearText`.
        const char* userKey = nullptr;
        size_t userField = 0;
        bool clearText = false;
    };

    // The routes, one file per group.
    // NoticeRoutes.cpp
    HttpResponse checkMaintenance(Call& c);
    HttpResponse checkEvent(Call& c);
    // AccountRoutes.cpp
    HttpResponse loginUser(Call& c);
    HttpResponse deleteUserData(Call& c);
    HttpResponse setNotificationToken(Call& c);
    // RoundRoutes.cpp
    HttpResponse getGameInfo(Call& c);
    HttpResponse finishGame(Call& c);
    // The caps of an honest round and, on top, what the time the round was open allows.
    std::optional<HttpResponse> checkRoundFinish(const FinishReport& report, const OpenRound& round,
                                                 const Account& acc, int64_t finishedAtMs) const;
    // What an accepted round's result credits: its gains cut to what the account's reward
    // budget holds at `nowMs`, the budget spent in `acc` (written with the balances).
    // `clipped` tells whether anything was cut.
    FinishReport budgetedFinish(const FinishReport& report, Account& acc, int64_t nowMs,
                                bool& clipped) const;
    // After the commit: marks the answer of a result the budget cut (metrics and log).
    void noteBudgetClipped(HttpResponse& answer, int64_t userId, const FinishReport& claimed,
                           const FinishReport& credited) const;
    // BonusRoutes.cpp
    HttpResponse resetBonusTime(Call& c);
    // ShopRoutes.cpp
    HttpResponse setBuyItems(Call& c);
    HttpResponse setBuyKeys(Call& c);
    HttpResponse buyWithCoins(Call& c, const char* key, Product::Sale sale);
    HttpResponse setPaylog(Call& c);
    // CollectionRoutes.cpp
    HttpResponse setCollectionInfo(Call& c);
    HttpResponse setTournamentCollectionInfo(Call& c);
    HttpResponse setSpecialCollectionInfo(Call& c);
    HttpResponse grantPiece(Call& c, int roomClass);
    // TournamentRoutes.cpp
    HttpResponse getTournamentUserData(Call& c);
    HttpResponse getGlobalRank(Call& c);
    HttpResponse setTournamentUserData(Call& c);
    HttpResponse tournamentFinishGame(Call& c);
    std::optional<HttpResponse> userField(Call& c, const char* key, int& userId);
    TournamentCalendar calendar() const;
    // Settles every day frozen by `now` that has no results yet (once per day, in any process).
    void settleTournaments(int64_t now);
    // ServiceRoutes.cpp
    HttpResponse health(Call& c);
    HttpResponse privacy(Call& c);
    HttpResponse picture(Call& c);

    // The server's clock: the wall clock plus, in test mode, the offset of "admin clock".
    int64_t now(Tx& tx);
    int64_t nowMs(Tx& tx);
    // Limits.cpp: a refusal when the request is over a limit of its address or its player.
    std::optional<HttpResponse> overLimit(const Route& route, const HttpRequest& request);
    std::optional<int64_t> requestUser(const Route& route, const HttpRequest& request) const;
    // Whether one more guest account may be made for this address now (takes it when so).
    bool takeGuestAccount(const HttpRequest& request);
    static HttpResponse rateLimited(int64_t userId);
    // A server state row (set by the admin commands) or the setting it overrides.
    std::string effective(Tx& tx, const std::string& key, const std::string& fallback);
    std::string nextRequestId();
    // What makes the events file unusable with this catalogue (a button's product that is no
    // store product); "" when nothing does.
    std::string eventProductsProblem(const EventsData& d) const;
    HttpResponse dispatch(const HttpRequest& request);
    // The longest known start of the path ("/Ovantis/user_new/"), followed by "...".
    std::string cutPath(const std::string& path) const;

    Settings settings_;
    Store& store_;
    std::function<int64_t()> wallClockMs_;
    std::function<int64_t()> wallClock_;  // the same in seconds
    std::string publicUrl_;
    EventsFile events_;
    std::string configJson_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> knownPrefixes_;
    Catalogue catalogue_;
    std::unique_ptr<ReceiptVerifier> receipts_;
    std::string problem_;
    std::vector<std::string> warnings_;
    std::atomic<int64_t> settledThrough_{std::numeric_limits<int64_t>::min()};
    std::atomic<uint64_t> requestCounter_{0};
    std::string requestPrefix_;
    RateLimiter perUser_;
    RateLimiter perAddress_;
    RateLimiter guestsPerAddress_;
};

}  // namespace server
