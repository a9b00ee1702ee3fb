// The server's request handler fed a few requests in a row: a method, a path (a route, a picture
// or any text), query parameters and a body, with payloads (a route's own with fields changed,
// or made up) sealed in a valid envelope of the default cipher settings, so that they get past
// the envelope to the routes' field checks, the rules and the store. Any answer is fine; a
// crash, a sanitizer report, a status outside HTTP's or an empty 200 is a fault. The store is a
// real SQLite database in a folder of the run's own, removed at the end.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "server/codec/Envelope.h"
#include "server/http/Routes.h"
#include "server/storage/Store.h"

namespace {

// The routes, each with its parameter and a payload it accepts from user 1 (empty: none known
// here, its fields are made up whole).
struct Route {
    const char* path;
    const char* key;
    const char* payload;
};
constexpr Route kRoutes[] = {
    {"/notice/checkMaintainanceData", "data", ""},
    {"/notice/checkEvent", "data", ""},
    {"/user_new/loginUser", "loginInfo",
     "device-2::Pixel7::14::en::com.corvane.Ovantis::1.33.1.2::::info::"},
    {"/user_new/getGameInfo", "playInfo", "1::2::0::0::1.33.1.2"},
    {"/user_new/finishGame", "finishInfo", "1::120::300::3::1::0::0::-1::0::0::0::-2"},
    {"/user_new/resetBonusTime", "resetInfo", "1"},
    {"/user_new/deleteUserData", "user_info", "CODE::device-3::info"},
    {"/user_new/setNotificationToken", "tokenInfo", "device-1::1::token::en::info"},
    {"/user_new/setBuyItems", "p", ""},
    {"/user_new/setBuyKeys", "p", ""},
    {"/user_new/setPaylog", "receipt", ""},
    {"/user_new/setCollectionInfo", "collectionInfo", ""},
    {"/user_new/setSpecialCollectionInfo", "collectionInfo", ""},
    {"/tournament/setCollectionInfo", "collectionInfo", ""},
    {"/tournament/getTournamentUserData", "user_info", ""},
    {"/tournament/getGlobalRank", "user_info", ""},
    {"/tournament/setTournamentUserData", "user_info", ""},
    {"/tournament/finishGame", "finishInfo", ""},
    {"/health", "", ""},
    {"/privacy", "", ""},
};
constexpr const char* kKeys[] = {"loginInfo", "playInfo", "finishInfo",     "resetInfo",
                                 "user_info", "receipt",  "collectionInfo", "data",
                                 "device",    "p",        "tokenInfo"};
// Field values the routes accept (a device, the game's version and package, a language), so
// that a payload can be whole and valid and reach the rules and the store.
constexpr const char* kWords[] = {
    "device-1", "device-2", "Pixel7", "14", "en", "com.corvane.Ovantis", "1.33.1.2", "info",
    "",         "0",        "1",      "2",  "FB"};
constexpr const char* kMethods[] = {"GET", "POST", "HEAD", "PUT", "DELETE", "get", ""};

struct Server {
    Server() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ovantis-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        settings.dataDir = dir.string();
        settings.databaseUrl = "sqlite:" + (dir / "ovantis.db").string();
        settings.testMode = true;
        settings.logRequests = false;
        std::string error;
        store = server::Store::open(settings.databaseUrl, 2, 5000, error);
        if (!store) std::abort();
        router = std::make_unique<server::Router>(
            settings, *store, [this] { return now; }, "http://127.0.0.1:1/Ovantis");
        if (!router->problem().empty()) std::abort();
        // A player signed in from the start, so that the routes that need one find user 1.
        server::HttpRequest login;
        login.method = "GET";
        login.path = std::string(server::Router::kPrefix) + "/user_new/loginUser";
        login.query.emplace("loginInfo",
                            server::sealEnvelope("device-1::Pixel7::14::en::"
                                                 "com.corvane.Ovantis::1.33.1.2::::info::",
                                                 {settings.cipherKey, settings.chainBlock}));
        if (router->handle(login).resultCode != 0) std::abort();
    }
    ~Server() {
        router.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    server::Settings settings;
    std::filesystem::path dir;
    std::unique_ptr<server::Store> store;
    std::unique_ptr<server::Router> router;
    int64_t now = 1'800'000'000;
};

Server& theServer() {
    static Server s;  // destroyed at exit: the database folder goes with it
    return s;
}

// One field of a payload: a number (most routes read numbers and ids), a value the routes know
// or any text.
std::string field(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            return std::to_string(in.ConsumeIntegralInRange(-3, 40));
        case 1:
            return std::to_string(in.ConsumeIntegral<int32_t>());
        case 2:
            return in.PickValueInArray(kWords);
        default:
            return in.ConsumeRandomLengthString(64);
    }
}

// A payload of "::"-separated fields: the route's own with a few fields changed, or made up.
std::string payload(FuzzedDataProvider& in, const Route& route) {
    std::vector<std::string> fields;
    if (*route.payload && in.ConsumeIntegralInRange(0, 3) > 0) {
        fields = server::splitFields(route.payload);
        const int changes = in.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < changes; ++i)
            fields[in.ConsumeIntegralInRange<std::size_t>(0, fields.size() - 1)] = field(in);
        if (in.ConsumeIntegralInRange(0, 7) == 0) fields.push_back(field(in));
    } else {
        const int count = in.ConsumeIntegralInRange(0, 14);
        for (int i = 0; i < count; ++i) fields.push_back(field(in));
    }
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "::" : "") + fields[i];
    return text;
}

// A parameter's value: a sealed payload (usually), or any text.
std::string value(FuzzedDataProvider& in, const Route& route, const server::CipherKeys& keys) {
    if (in.ConsumeIntegralInRange(0, 4) > 0) return server::sealEnvelope(payload(in, route), keys);
    return in.ConsumeRandomLengthString(256);
}

// One request made from the input.
server::HttpRequest request(FuzzedDataProvider& in, const server::CipherKeys& keys) {
    server::HttpRequest r;
    const Route& route = in.PickValueInArray(kRoutes);
    r.method = route.path == std::string("/user_new/setNotificationToken") ? "POST" : "GET";
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        r.method =
            in.ConsumeBool() ? in.PickValueInArray(kMethods) : in.ConsumeRandomLengthString(8);
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            r.path = in.ConsumeRandomLengthString(128);
            break;
        case 1:
            r.path = std::string(server::Router::kPrefix) + "/images/" +
                     in.ConsumeRandomLengthString(64);
            break;
        default:
            r.path = std::string(server::Router::kPrefix) + route.path;
            break;
    }
    if (*route.key && in.ConsumeIntegralInRange(0, 3) > 0) {
        const std::string v = value(in, route, keys);
        if (r.method == "POST") {
            r.body = std::string(route.key) + "=" + v;
        } else {
            r.query.emplace(route.key, v);
        }
    }
    const int extra = in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegralInRange(1, 3) : 0;
    for (int i = 0; i < extra; ++i) {
        const std::string key =
            in.ConsumeBool() ? in.PickValueInArray(kKeys) : in.ConsumeRandomLengthString(16);
        r.query.emplace(key, value(in, route, keys));
    }
    if (in.ConsumeIntegralInRange(0, 7) == 0) r.body = in.ConsumeRandomLengthString(512);
    return r;
}

}  // namespace

// A few requests in a row, so that what one changes (a round started, an account made or
// deleted) meets the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Server& s = theServer();
    FuzzedDataProvider in(data, size);
    const server::CipherKeys keys{s.settings.cipherKey, s.settings.chainBlock};
    const int requests = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < requests && in.remaining_bytes() > 0; ++i) {
        s.now += in.ConsumeIntegralInRange<int64_t>(0, 200'000);
        const server::HttpResponse answer = s.router->handle(request(in, keys));
        if (answer.status < 100 || answer.status > 599) std::abort();
        if (answer.body.empty() && answer.filePath.empty() && answer.status == 200) std::abort();
    }
    return 0;
}
