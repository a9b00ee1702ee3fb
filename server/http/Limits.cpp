// The rate limits: requests per client address and per player, and new guest accounts per
// address. Past a limit the answer is the protocol's refusal "not allowed now" (3), and the first
// refusal of a burst is logged.
#include <iostream>

#include "server/codec/Envelope.h"
#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/http/Routes.h"

namespace server {

HttpResponse Router::rateLimited(int64_t userId) {
    HttpResponse r =
        refusal(ResultCode::NotNow,
                "Too many requests at once. Please wait a moment and try again.", userId);
    r.refusalReason = "rate_limit";
    return r;
}

std::optional<int64_t> Router::requestUser(const Route& route, const HttpRequest& request) const {
    if (!route.userKey) return std::nullopt;
    auto range = request.query.equal_range(route.userKey);
    if (range.first == range.second || std::next(range.first) != range.second) return std::nullopt;
    std::optional<std::string> text = range.first->second;
    if (!route.clearText)
        text = openEnvelope(*text, CipherKeys{settings_.cipherKey, settings_.chainBlock});
    if (!text) return std::nullopt;
    std::vector<std::string> fields = splitFields(*text);
    if (fields.size() <= route.userField) return std::nullopt;
    auto id = parseInt32(fields[route.userField]);
    if (!id) return std::nullopt;
    return *id;
}

std::optional<HttpResponse> Router::overLimit(const Route& route, const HttpRequest& request) {
    const int64_t t = wallClockMs_();
    if (perAddress_.enabled()) {
        auto verdict = perAddress_.take(request.clientAddress, t);
        if (verdict == RateLimiter::Verdict::RefusedFirst)
            std::cerr << "rate limit: address " << request.clientAddress << " is over "
                      << perAddress_.perWindow() << " requests per second; refusing it until it "
                      << "slows down\n";
        if (verdict != RateLimiter::Verdict::Allowed) return rateLimited(0);
    }
    if (perUser_.enabled()) {
        if (auto user = requestUser(route, request)) {
            // A request names its player by a bare id that anyone can write: keyed by the id
            // alone, a forged flood naming a victim would spend the victim's own requests. Keyed
            // by the id and the address it comes from, a flood spends only its sender's, and
            // the limit per address still bounds each sender.
            auto verdict = perUser_.take(std::to_string(*user) + "@" + request.clientAddress, t);
            if (verdict == RateLimiter::Verdict::RefusedFirst)
                std::cerr << "rate limit: user " << *user << " from " << request.clientAddress
                          << " is over " << perUser_.perWindow()
                          << " requests per second; refusing them until they slow down\n";
            if (verdict != RateLimiter::Verdict::Allowed) return rateLimited(*user);
        }
    }
    return std::nullopt;
}

bool Router::takeGuestAccount(const HttpRequest& request) {
    auto verdict = guestsPerAddress_.take(request.clientAddress, wallClockMs_());
    if (verdict == RateLimiter::Verdict::RefusedFirst)
        std::cerr << "rate limit: address " << request.clientAddress << " made "
                  << guestsPerAddress_.perWindow()
                  << " guest accounts within a minute; refusing more until it slows down\n";
    return verdict == RateLimiter::Verdict::Allowed;
}

}  // namespace server
