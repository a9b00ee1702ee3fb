// The request envelope and the judging of answers: payload texts, spaces, the sealed value and
// its URL, the base URL setting, how an enveloped GET is sent, and every way an answer fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/AppIdentity.h"
#include "engine/base/Log.h"
#include "engine/base/TaskQueue.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/service/Settings.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/net/EncryptUtil.h"
#include "game/net/RequestEnvelope.h"

namespace {

// What the server does with a sealed value: decipher, then Base64-decode.
std::string unseal(const std::string& hex) {
    // The layers come off in the reverse of the order in which seal() puts them on: the hex is
    // deciphered into Base64 text first, and that text is then decoded into the payload.
    return EncryptUtil::base64_decode(EncryptUtil::Decrypt(hex));
}

// The base URL, the settings, the environment and the HTTP client are process-wide, so the fixture
// resets them before each test. Requests go to the scripted client, which records them and puts
// answers on answers_; a handler runs when a test drains that queue.
class RequestEnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AppIdentity::set({"Ovantis", "Ovantis"});  // as the game's main() does
        // The variable outranks the stored setting, so a value in the developer's shell would
        // otherwise decide what baseUrl() returns.
        unsetenv("OVANTIS_SERVER_URL");
        engine::Settings::getInstance().clear();
        RequestEnvelope::setBaseUrl("");
        auto client = std::make_unique<engine::ScriptedHttpClient>(answers_);
        // The pointer is taken before std::move empties client. HttpClient owns the object from
        // the next line on, so client_ may be used until TearDown destroys the instance.
        client_ = client.get();
        engine::HttpClient::setInstance(std::move(client));
    }
    void TearDown() override {
        // The client goes first because it posts to answers_, a member that is destroyed after
        // TearDown has returned.
        engine::HttpClient::destroyInstance();
        RequestEnvelope::setBaseUrl("");
        engine::Settings::getInstance().clear();
        engine::AutoreleasePool::current().clear();
    }

    engine::TaskQueue answers_;
    engine::ScriptedHttpClient* client_ = nullptr;
};

TEST_F(RequestEnvelopeTest, PayloadFieldsAreJoinedByDoubleColons) {
    EXPECT_EQ(RequestEnvelope::makePayload({12, "com.corvane.ovantis.iap.coin1"}),
              "12::com.corvane.ovantis.iap.coin1");
    EXPECT_EQ(RequestEnvelope::makePayload({-3, 0, 2147483647}), "-3::0::2147483647");
    EXPECT_EQ(RequestEnvelope::makePayload({"dev", "android", "", "com.corvane.Ovantis", "en"}),
              "dev::android::::com.corvane.Ovantis::en")
        << "an empty field gives four colons in a row";
    // n fields take n - 1 separators whether they are empty or not: two empty fields give one
    // "::", one field gives none, and an empty list gives an empty text.
    EXPECT_EQ(RequestEnvelope::makePayload({"", ""}), "::");
    EXPECT_EQ(RequestEnvelope::makePayload({7}), "7");
    EXPECT_EQ(RequestEnvelope::makePayload({}), "");
}

TEST_F(RequestEnvelopeTest, EverySpaceGoesAndNothingElse) {
    // Five blanks go: one in front, two inside the name, one between a and b, and one at the end.
    // The tab and the line break are whitespace too, yet they stay.
    EXPECT_EQ(RequestEnvelope::removeSpaces(" Nile  Queen\t::a b\n "), "NileQueen\t::ab\n");
    EXPECT_EQ(RequestEnvelope::removeSpaces("   "), "");
    // A player name of two words reaches the server as one.
    std::string sealed = RequestEnvelope::seal("dev 1::Galaxy S 9::13");
    EXPECT_EQ(unseal(sealed), "dev1::GalaxyS9::13");
}

TEST_F(RequestEnvelopeTest, TheSealedValueIsUpperCaseHexAndTheSameEveryTime) {
    std::string payload = "42::0::100::0::0::0::0::0::0::0::0::0";
    std::string sealed = RequestEnvelope::seal(payload);
    // An empty text would pass the next two checks, since find_first_not_of gives npos on it and 0
    // % 32 is 0, so the test stops here instead.
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find_first_not_of("0123456789ABCDEF"), std::string::npos) << sealed;
    EXPECT_EQ(sealed.size() % 32, 0u) << "whole cipher blocks";
    EXPECT_EQ(sealed, EncryptUtil::Encrypt(EncryptUtil::base64_encode(payload)));
    EXPECT_EQ(RequestEnvelope::seal(payload), sealed) << "no time stamp or nonce";
    EXPECT_EQ(unseal(sealed), payload);
}

TEST_F(RequestEnvelopeTest, TheUrlIsBaseUrlPathKeyAndSealedValue) {
    RequestEnvelope::setBaseUrl("https://games.example/Ovantis");
    std::string url =
        RequestEnvelope::url("/user_new/getGameInfo", "?playInfo=", "7::1::0::4::1.33.1.2");
    EXPECT_EQ(url, "https://games.example/Ovantis/user_new/getGameInfo?playInfo=" +
                       RequestEnvelope::seal("7::1::0::4::1.33.1.2"));
    EXPECT_EQ(RequestEnvelope::url("/user_new/getGameInfo", "?playInfo=", "7::1::0::4::1.33.1.2"),
              url);
    // Plain parameters may stand before the enveloped one; they are not touched.
    EXPECT_EQ(RequestEnvelope::url("/user_new/setPaylog",
                                   "?data=google::12::pkg::1.33.1.2&receipt=", "d::s"),
              "https://games.example/Ovantis/user_new/setPaylog?data=google::12::pkg::1.33.1.2"
              "&receipt=" +
                  RequestEnvelope::seal("d::s"));
}

TEST_F(RequestEnvelopeTest, TheBaseUrlComesFromItsSettingWithADefault) {
    engine::Settings& settings = engine::Settings::getInstance();
    EXPECT_EQ(RequestEnvelope::baseUrl(), RequestEnvelope::kDefaultServerUrl);

    struct Case {
        const char* setting;
        const char* baseUrl;
    } cases[] = {
        {"https://play.example.org/Ovantis", "https://play.example.org/Ovantis"},
        {"http://127.0.0.1:41234/Ovantis/", "http://127.0.0.1:41234/Ovantis"},
        {"https://play.example.org", "https://play.example.org"},
        {"ftp://play.example.org/Ovantis", RequestEnvelope::kDefaultServerUrl},
        {"play.example.org/Ovantis", RequestEnvelope::kDefaultServerUrl},
        {"https:///Ovantis", RequestEnvelope::kDefaultServerUrl},
        {"https://play.example.org/Ovantis?x=1", RequestEnvelope::kDefaultServerUrl},
        {"", RequestEnvelope::kDefaultServerUrl},
    };
    engine::log::setSink([](std::string_view, std::string_view) {});
    for (const Case& c : cases) {
        engine::log::resetOnce();
        settings.set(RequestEnvelope::kServerUrlKey, c.setting);
        // baseUrl() follows each change of the setting at once, so it keeps no value from an
        // earlier call.
        EXPECT_EQ(RequestEnvelope::baseUrl(), c.baseUrl) << c.setting;
    }
    engine::log::setSink(nullptr);

    // A valid setting goes in first, so the next check proves that the environment beats it and
    // not merely the default.
    settings.set(RequestEnvelope::kServerUrlKey, "https://play.example.org/Ovantis");
    setenv("OVANTIS_SERVER_URL", "http://localhost:9000/Ovantis", 1);
    EXPECT_EQ(RequestEnvelope::baseUrl(), "http://localhost:9000/Ovantis")
        << "the environment overrides the file";
    RequestEnvelope::setBaseUrl("http://localhost:8081/Ovantis");
    EXPECT_EQ(RequestEnvelope::baseUrl(), "http://localhost:8081/Ovantis")
        << "an override (a command-line flag) wins over both";
    unsetenv("OVANTIS_SERVER_URL");
}

TEST_F(RequestEnvelopeTest, AnEnvelopedRequestIsAnImmediateGetWithoutBodyOrTag) {
    RequestEnvelope::setBaseUrl("http://127.0.0.1:8080/Ovantis");
    // The handler writes these two through references, so the queue has to be drained before the
    // test returns and they go out of scope.
    int answered = 0;
    long code = 0;
    engine::HttpRequest* request =
        RequestEnvelope::send("/user_new/resetBonusTime", "?resetInfo=", "42",
                              [&](engine::HttpClient*, engine::HttpResponse* response) {
                                  ++answered;
                                  code = response->getResponseCode();
                              });
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(client_->getSent().size(), 1u);
    const engine::ScriptedHttpClient::Sent& sent = client_->getSent()[0];
    EXPECT_EQ(sent.request.get(), request);
    EXPECT_FALSE(sent.queued) << "sent at once, not behind the queue";
    EXPECT_EQ(request->getRequestType(), engine::HttpRequest::Type::GET);
    EXPECT_TRUE(request->getRequestData().empty());
    EXPECT_TRUE(request->getTag().empty());
    EXPECT_EQ(request->getUrl(),
              "http://127.0.0.1:8080/Ovantis/user_new/resetBonusTime"
              "?resetInfo=" +
                  RequestEnvelope::seal("42"));

    // respond() finds the sent request by a piece of its URL and only puts the answer on the
    // queue; the handler runs inside drain().
    ASSERT_TRUE(client_->respond("resetBonusTime", 200, R"({"result_packet":{"status":0}})"));
    EXPECT_EQ(answered, 0) << "answers arrive on the main thread's next drain";
    answers_.drain();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(code, 200);
}

TEST_F(RequestEnvelopeTest, OnlyAStatus200WithAPacketIsAnAnswer) {
    using Outcome = ServerAnswer::Outcome;
    EXPECT_EQ(ServerAnswer::accept(nullptr).outcome(), Outcome::Failed) << "no response";

    // A transport success and exactly status 200 are needed before the body counts, so a good
    // packet under 500 or 201 is still Failed. A body that is not JSON is Unreadable. What remains
    // is Accepted for the integer status 0 and Refused for the other rows, also when the status is
    // absent or is the string "0".
    struct Case {
        const char* name;
        bool succeed;
        long code;
        const char* body;
        Outcome outcome;
        const char* message;
    } cases[] = {
        {"no answer at all", false, 0, "", Outcome::Failed, ""},
        {"500 with a good packet", true, 500, R"({"result_packet":{"status":0}})", Outcome::Failed,
         ""},
        {"201 with a good packet", true, 201, R"({"result_packet":{"status":0}})", Outcome::Failed,
         ""},
        {"404 page", true, 404, "<h1>Not Found</h1>", Outcome::Failed, ""},
        {"200 with an HTML page", true, 200, "<html><body>Bad gateway</body></html>",
         Outcome::Unreadable, ""},
        {"200 with an empty body", true, 200, "", Outcome::Unreadable, ""},
        {"200 with a refusal", true, 200,
         R"({"result_packet":{"status":5,"message":"Not enough chips"}})", Outcome::Refused,
         "Not enough chips"},
        {"200 without result_packet", true, 200, R"({"user_packet":{"coins":"5"}})",
         Outcome::Refused, ""},
        {"200 with the status as a string", true, 200, R"({"result_packet":{"status":"0"}})",
         Outcome::Refused, ""},
        {"200 with success", true, 200,
         R"({"result_packet":{"status":0,"message":"ok"},"user_packet":{"coins":"5"}})",
         Outcome::Accepted, ""},
    };
    for (const Case& c : cases) {
        engine::RefPtr<engine::HttpRequest> request = engine::HttpRequest::create();
        // The new object starts with one reference, given back by release() below. That happens
        // before the answer is examined, so the answer must hold its packet without leaning on the
        // response.
        auto* response = new engine::HttpResponse(request.get());
        response->setSucceed(c.succeed);
        response->setResponseCode(c.code);
        std::string body = c.body;
        response->setResponseData(std::vector<char>(body.begin(), body.end()));
        ServerAnswer answer = ServerAnswer::accept(response);
        response->release();
        EXPECT_EQ(answer.outcome(), c.outcome) << c.name;
        EXPECT_EQ(answer.accepted(), c.outcome == Outcome::Accepted) << c.name;
        // The "ok" of the success row is not passed on: message() carries the text of a refusal
        // and is empty when the answer is accepted.
        EXPECT_EQ(answer.message(), c.message) << c.name;
        // Callers may dereference packet() after Refused or Accepted; for Failed and Unreadable it
        // is null.
        EXPECT_EQ(answer.packet() != nullptr,
                  c.outcome == Outcome::Refused || c.outcome == Outcome::Accepted)
            << c.name;
        EXPECT_EQ(answer.httpStatus(), c.succeed ? c.code : 0) << c.name;
        if (c.outcome == Outcome::Accepted) {
            ASSERT_TRUE(answer.packet()->user_packet) << c.name;
            EXPECT_EQ(answer.packet()->user_packet->coins, 5);
        }
    }
}

}  // namespace
