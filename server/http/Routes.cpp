// The routing table: which path and method reach which route, the request ids, the clock, and
// the internal error that an exception of a route becomes. The routes themselves live in one file
// per group (AccountRoutes.cpp, RoundRoutes.cpp, ...).
#include "server/http/Routes.h"

#include <openssl/rand.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/log/Log.h"

namespace server {

Router::Router(Settings settings, Store& store, std::function<int64_t()> wallClock,
               std::string publicUrl)
    : Router(std::move(settings), store,
             MillisecondClock{[clock = std::move(wallClock)] { return clock() * 1000; }},
             std::move(publicUrl)) {}

Router::Router(Settings settings, Store& store, MillisecondClock wallClock, std::string publicUrl)
    : settings_(std::move(settings)),
      store_(store),
      wallClockMs_(std::move(wallClock.ms)),
      wallClock_([this] { return wallClockMs_() / 1000; }),
      publicUrl_(std::move(publicUrl)),
      events_(settings_.effectiveEventsFile(),
              [this](const EventsData& d) { return eventProductsProblem(d); }),
      configJson_(renderConfig(settings_.economy)),
      perUser_(settings_.requestsPerUserPerSecond, 1000),
      perAddress_(settings_.requestsPerAddressPerSecond, 1000),
      guestsPerAddress_(settings_.guestAccountsPerAddressPerMinute, 60000) {
    // The prefix tells the request ids of the processes behind one load balancer apart. Should
    // OpenSSL's generator fail, the system's random device (and the process id) still give each
    // process a prefix of its own, rather than all of them 00000000.
    unsigned char rnd[4] = {};
    if (RAND_bytes(rnd, sizeof rnd) != 1) {
        uint32_t v = 0;
        try {
            v = std::random_device{}();
        } catch (const std::exception&) {
        }
        v ^= static_cast<uint32_t>(::getpid()) * 2654435761u ^
             static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::memcpy(rnd, &v, sizeof rnd);
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02x%02x%02x%02x", rnd[0], rnd[1], rnd[2], rnd[3]);
    requestPrefix_ = prefix;
    // The store's public key (the documented sandbox key unless a file names another) and the
    // catalogue file's products.
    std::string pem = kSandboxStorePublicKeyPem;
    if (!settings_.storePublicKeyFile.empty()) {
        std::ifstream in(settings_.storePublicKeyFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        pem = in ? ss.str() : "";
    }
    receipts_ = std::make_unique<ReceiptVerifier>(pem);
    if (!receipts_->ok())
        problem_ =
            "sandbox.store_public_key_file is not a readable RSA public key (PEM) of at "
            "least 2048 bits";
    // The sandbox's secret and key pair are published with the server: fine for development,
    // but anyone can sign sign-in tokens or purchases with them.
    if (settings_.socialSecret == Settings().socialSecret)
        warnings_.push_back(
            "sandbox.social_secret is the documented sandbox default: anyone can sign social "
            "sign-in tokens; set a secret of your own outside development");
    if (receipts_->sameKey(ReceiptVerifier(kSandboxStorePublicKeyPem))) {
        std::string which = settings_.storePublicKeyFile.empty()
                                ? "is not set: purchases are checked with"
                                : "holds";
        warnings_.push_back("sandbox.store_public_key_file " + which +
                            " the documented sandbox store key, whose private half is published: "
                            "anyone can sign purchases; name your store's key outside development");
    }
    if (!settings_.catalogueFile.empty()) {
        std::ifstream in(settings_.catalogueFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string err = in ? catalogue_.addFromJson(ss.str()) : "cannot be read";
        if (!err.empty())
            problem_ = "sandbox.catalogue_file " + settings_.catalogueFile + ": " + err;
    }
    // The events file as it stands at start-up: its buttons sell through the store, so a product
    // the store would refuse stops the start here rather than failing every player who taps it.
    if (problem_.empty()) {
        std::string err = events_.load();
        if (!err.empty())
            problem_ = "notices.events_file " + settings_.effectiveEventsFile() + ": " + err;
    }
    routes_ = {
        {"/notice/checkMaintainanceData", {"GET", &Router::checkMaintenance}},
        {"/notice/checkEvent", {"GET", &Router::checkEvent}},
        {"/user_new/loginUser", {"GET", &Router::loginUser}},
        {"/user_new/getGameInfo", {"GET", &Router::getGameInfo, "playInfo"}},
        {"/user_new/finishGame", {"GET", &Router::finishGame, "finishInfo"}},
        {"/user_new/resetBonusTime", {"GET", &Router::resetBonusTime, "resetInfo"}},
        {"/user_new/deleteUserData", {"GET", &Router::deleteUserData}},
        {"/user_new/setNotificationToken", {"POST", &Router::setNotificationToken}},
        {"/user_new/setBuyItems", {"GET", &Router::setBuyItems, "buyItemsInfo"}},
        {"/user_new/setBuyKeys", {"GET", &Router::setBuyKeys, "buyKeysInfo"}},
        {"/user_new/setPaylog", {"GET", &Router::setPaylog, "data", 1, true}},
        {"/user_new/setCollectionInfo", {"GET", &Router::setCollectionInfo, "collectionInfo"}},
        {"/user_new/setSpecialCollectionInfo",
         {"GET", &Router::setSpecialCollectionInfo, "collectionInfo"}},
        {"/tournament/setCollectionInfo",
         {"GET", &Router::setTournamentCollectionInfo, "collectionInfo"}},
        {"/tournament/getTournamentUserData", {"GET", &Router::getTournamentUserData, "user_id"}},
        {"/tournament/getGlobalRank", {"GET", &Router::getGlobalRank, "globalInfo"}},
        {"/tournament/setTournamentUserData", {"GET", &Router::setTournamentUserData, "user_id"}},
        {"/tournament/finishGame", {"GET", &Router::tournamentFinishGame, "finishInfo"}},
        {"/health", {"GET", &Router::health}},
        {"/privacy", {"GET", &Router::privacy}},
    };
    knownPrefixes_ = {kPrefix, std::string(kPrefix) + "/images/"};
    for (const auto& [path, route] : routes_)
        knownPrefixes_.push_back(kPrefix + path.substr(0, path.rfind('/') + 1));
}

std::string Router::eventProductsProblem(const EventsData& d) const {
    if (!d.event) return "";
    for (const EventButton& b : d.event->buttons) {
        const Product* p = catalogue_.find(b.productId);
        if (!p || p->sale != Product::Sale::Store)
            return "the event button's product \"" + b.productId +
                   "\" is not a store product of the catalogue (the built-in one and "
                   "sandbox.catalogue_file)";
    }
    return "";
}

std::string Router::nextRequestId() {
    // The buffer fits the longest id: 8 hex digits, a dash, up to 20 digits of a 64-bit counter
    // and the final zero make 30 bytes.
    char id[32];
    std::snprintf(id, sizeof id, "%s-%llu", requestPrefix_.c_str(),
                  static_cast<unsigned long long>(++requestCounter_));
    return id;
}

int64_t Router::now(Tx& tx) {
    return nowMs(tx) / 1000;
}

int64_t Router::nowMs(Tx& tx) {
    int64_t t = wallClockMs_();
    if (settings_.testMode) {
        if (auto offset = tx.recentState("clock_offset")) t += std::stoll(*offset) * 1000;
    }
    return t;
}

// A stored value wins even when it is empty, because only its presence is tested. Storing an empty
// "maintenance" therefore lifts a notice that is set in the settings.
std::string Router::effective(Tx& tx, const std::string& key, const std::string& fallback) {
    auto v = tx.recentState(key);
    return v ? *v : fallback;
}

HttpResponse Router::handle(const HttpRequest& request) {
    HttpResponse r = dispatch(request);
    if (r.logPath.empty()) r.logPath = cutPath(request.path);
    return r;
}

std::string Router::logPath(const std::string& path) const {
    size_t prefix = std::string(kPrefix).size();
    if (path.compare(0, prefix, kPrefix) == 0 && routes_.count(path.substr(prefix))) return path;
    return cutPath(path);
}

std::string Router::cutPath(const std::string& path) const {
    std::string known = "/";
    for (const auto& p : knownPrefixes_) {
        if (p.size() > known.size() && path.compare(0, p.size(), p) == 0) known = p;
    }
    return known + "...";
}

HttpResponse Router::dispatch(const HttpRequest& request) {
    std::string prefix = kPrefix;
    if (request.path.compare(0, prefix.size(), prefix) != 0) return plain(404, "Not Found");
    std::string rest = request.path.substr(prefix.size());
    Call call{request, nextRequestId(), {}};
    Handler handler = nullptr;
    std::string method;
    if (rest.rfind("/images/", 0) == 0) {
        handler = &Router::picture;
        method = "GET";
    } else {
        auto it = routes_.find(rest);
        if (it == routes_.end()) return plain(404, "Not Found");
        handler = it->second.handler;
        method = it->second.method;
    }
    bool picture = handler == &Router::picture;
    static const Route kNoUser{"GET", nullptr};
    const Route& route = picture ? kNoUser : routes_.find(rest)->second;
    HttpResponse r;
    if (request.method != method) {
        r = plain(405, "Method Not Allowed");
    } else if (auto limited =
                   handler == &Router::health ? std::nullopt : overLimit(route, request)) {
        r = std::move(*limited);
    } else {
        try {
            r = (this->*handler)(call);
        } catch (const std::exception& e) {
            Log::process().error("request " + call.requestId + " " + rest + " failed: " + e.what());
            r = refusal(ResultCode::Internal,
                        "Something went wrong on our side (request " + call.requestId + ").",
                        call.userId);
        }
    }
    // The player the request named, for the log, whatever the answer.
    if (r.userId == 0) r.userId = call.userId;
    // A route's path is logged whole; a picture's only when it was there.
    if (!picture || r.status == 200) r.logPath = request.path;
    return r;
}

}  // namespace server
