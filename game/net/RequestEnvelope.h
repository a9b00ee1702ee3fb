// The one way requests reach the game server and answers are taken back: payload texts of
// "::"-separated fields, stripped of spaces, Base64-encoded and enciphered into one query value
// under the server base URL; answers accepted only with HTTP status 200 and a readable packet.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/base/Ref.h"
#include "engine/service/HttpRequest.h"
#include "game/net/ResponsePacket.h"

namespace engine {
class HttpResponse;
class Settings;
}  // namespace engine

// One field of a payload: an integer in plain decimal or a text as it is.
class PayloadField {
public:
    PayloadField(int value) : text_(std::to_string(value)) {}
    PayloadField(long value) : text_(std::to_string(value)) {}
    PayloadField(long long value) : text_(std::to_string(value)) {}
    PayloadField(std::string_view text) : text_(text) {}
    PayloadField(const std::string& text) : text_(text) {}
    PayloadField(const char* text) : text_(text ? text : "") {}

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class RequestEnvelope {
public:
    // The settings key of the server base URL and its default: the origin of a server run on
    // this machine with its default settings, followed by "/Ovantis".
    static constexpr const char* kServerUrlKey = "server_url";
    static constexpr const char* kDefaultServerUrl = "http://127.0.0.1:8080/Ovantis";

    // The server base URL: the one set with setBaseUrl, else the "server_url" setting, else the
    // default. A setting that is not an http or https URL with a host is warned about once and
    // the default is used; trailing "/" are dropped, so endpoint paths append cleanly.
    static std::string baseUrl();
    static std::string baseUrlFrom(const engine::Settings& settings);
    // Overrides the setting for the rest of the process (a command-line flag, a test); an empty
    // text returns to the setting.
    static void setBaseUrl(std::string url);

    // The fields joined by "::", nothing before the first or after the last; an empty field
    // gives two separators in a row.
    static std::string makePayload(std::initializer_list<PayloadField> fields);
    // Every space (0x20) removed, wherever it stands; nothing else is touched.
    static std::string removeSpaces(std::string_view text);
    // The enveloped value of a payload: spaces removed, Base64, then the payload cipher, giving
    // upper-case hex that needs no URL encoding. Equal payloads give equal values.
    static std::string seal(std::string_view payload);
    // base URL + path + query key + sealed payload. The query key is written with its "?" and
    // "=" ("?playInfo="); it may carry plain parameters before the enveloped one.
    static std::string url(std::string_view path, std::string_view queryKey,
                           std::string_view payload);

    // Sends the enveloped GET at once (no body, no headers, no tag, the client's time-outs) and
    // returns the request (one pending release) so that a screen can keep it in its pending
    // list.
    static engine::HttpRequest* send(std::string_view path, std::string_view queryKey,
                                     std::string_view payload,
                                     engine::HttpRequest::ResponseCallback callback);
};

// What an answer to an enveloped request comes to, judged the same way by every handler.
class ServerAnswer {
public:
    enum class Outcome {
        Failed,      // no response, no answer from the server, or a status code other than 200
        Unreadable,  // status 200, but the body is not JSON
        Refused,     // a packet whose status is not 0; message() says why
        Accepted,    // a packet with status 0
    };

    static ServerAnswer accept(const engine::HttpResponse* response);

    Outcome outcome() const { return outcome_; }
    bool accepted() const { return outcome_ == Outcome::Accepted; }
    // The HTTP status code; 0 when there was no answer.
    long httpStatus() const { return httpStatus_; }
    // The packet of a Refused or Accepted answer, null otherwise; held as long as this value.
    ResponsePacket* packet() const { return packet_.get(); }
    // The server's message of a refusal (empty otherwise).
    std::string message() const;

private:
    Outcome outcome_ = Outcome::Failed;
    long httpStatus_ = 0;
    engine::RefPtr<ResponsePacket> packet_;
};
