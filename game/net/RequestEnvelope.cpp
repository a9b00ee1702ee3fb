// Building enveloped requests and judging their answers.
#include "game/net/RequestEnvelope.h"

#include <mutex>

#include "engine/base/Log.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/service/Settings.h"
#include "game/net/EncryptUtil.h"

namespace {

std::mutex overrideMutex;
std::string overrideUrl;

// http:// or https:// followed by a host name that holds no space, slash, '?' or '#'.
bool isServerUrl(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    std::size_t hostEnd = rest.find('/');
    std::string_view host = rest.substr(0, hostEnd);
    if (host.empty()) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F || c == '?' || c == '#') return false;
    return true;
}

std::string withoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

std::string RequestEnvelope::baseUrl() {
    {
        std::lock_guard lock(overrideMutex);
        if (!overrideUrl.empty()) return overrideUrl;
    }
    return baseUrlFrom(engine::Settings::getInstance());
}

std::string RequestEnvelope::baseUrlFrom(const engine::Settings& settings) {
    std::string url = withoutTrailingSlashes(settings.getString(kServerUrlKey, kDefaultServerUrl));
    if (isServerUrl(url)) return url;
    engine::log::warnOnce(std::string("setting:") + kServerUrlKey,
                          std::string("the setting ") + kServerUrlKey +
                              " is not an http or https URL with a host; using " +
                              kDefaultServerUrl);
    return kDefaultServerUrl;
}

void RequestEnvelope::setBaseUrl(std::string url) {
    url = withoutTrailingSlashes(std::move(url));
    if (!url.empty() && !isServerUrl(url)) {
        engine::log::warn("not a server URL (http or https with a host), ignored: " + url);
        return;
    }
    std::lock_guard lock(overrideMutex);
    overrideUrl = std::move(url);
}

std::string RequestEnvelope::makePayload(std::initializer_list<PayloadField> fields) {
    std::string payload;
    bool first = true;
    for (const PayloadField& field : fields) {
        if (!first) payload += "::";
        payload += field.text();
        first = false;
    }
    return payload;
}

std::string RequestEnvelope::removeSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

std::string RequestEnvelope::seal(std::string_view payload) {
    return EncryptUtil::Encrypt(EncryptUtil::base64_encode(removeSpaces(payload)));
}

std::string RequestEnvelope::url(std::string_view path, std::string_view queryKey,
                                 std::string_view payload) {
    std::string url = baseUrl();
    url += path;
    url += queryKey;
    url += seal(payload);
    return url;
}

engine::HttpRequest* RequestEnvelope::send(std::string_view path, std::string_view queryKey,
                                           std::string_view payload,
                                           engine::HttpRequest::ResponseCallback callback) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(url(path, queryKey, payload));
    request->setRequestType(engine::HttpRequest::Type::GET);
    request->setResponseCallback(std::move(callback));
    engine::HttpClient::getInstance()->sendImmediate(request);
    return request;
}

ServerAnswer ServerAnswer::accept(const engine::HttpResponse* response) {
    ServerAnswer answer;
    if (!response || !response->isSucceed()) return answer;
    answer.httpStatus_ = response->getResponseCode();
    if (answer.httpStatus_ != 200) return answer;
    const std::vector<char>& body = response->getResponseData();
    answer.packet_ = ResponsePacket::create(std::string(body.begin(), body.end()));
    if (!answer.packet_) {
        answer.outcome_ = Outcome::Unreadable;
        return answer;
    }
    answer.outcome_ = answer.packet_->status == 0 ? Outcome::Accepted : Outcome::Refused;
    return answer;
}

std::string ServerAnswer::message() const {
    return outcome_ == Outcome::Refused ? packet_->message : std::string();
}
