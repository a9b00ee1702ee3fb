// The host bridge against the scripted host and the scripted HTTP client: every call's fallback,
// the kept callbacks and their owners, the native methods, the purchase log and the push-token
// registration, the URLs a player may be sent to, and the dated notification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/TaskQueue.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "engine/testing/ZoneClock.h"
#include "game/net/EncryptUtil.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"
#include "host/testing/ScriptedHost.h"

namespace {

// The coins are a JSON string here, yet the tests below read them back as the number 6000. Status
// 0 makes this the one body that counts as a success.
const char* kGoodAnswer = R"({"result_packet":{"status":0},"user_packet":{"coins":"6000"}})";

// Undoes the sealing in reverse order: the hex text is deciphered with the current cipher
// settings, then the result is Base64-decoded. The decoder keeps at most 1000 bytes and stops at a
// zero byte, so it suits only short text payloads.
std::string unseal(const std::string& hex) {
    return EncryptUtil::base64_decode(EncryptUtil::Decrypt(hex));
}

// One purchase-callback call as the screen saw it.
struct PurchaseAnswer {
    // Only whether the pointer was set is kept, not the pointer, so a record can be checked after
    // the client and the response are gone.
    bool client;
    bool response;
    long status;  // the response's HTTP status, -1 without a response
    // The code exactly as the callback received it: kPurchaseLogged, kNoPurchasing or the failure
    // code given by the host.
    int code;
};

// Drives the static NativeHelper with a scripted host on one side and a scripted HTTP client on
// the other. Answers given to the client wait in answers_ until a test drains it, so a test
// decides when callbacks run. Host, player state, base URL, HTTP client, application and locale
// are process-wide, which is why SetUp sets them and TearDown undoes them.
class NativeHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The push-token test expects "de" as the last field of its payload; this setting makes
        // that independent of the machine's own locale.
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        RequestEnvelope::setBaseUrl("http://127.0.0.1:8080/Ovantis");
        auto client = std::make_unique<engine::ScriptedHttpClient>(answers_);
        // The raw pointer has to be taken before the move below hands the client over; from then
        // on HttpClient owns it and http_ only observes.
        http_ = client.get();
        engine::HttpClient::setInstance(std::move(client));
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());
        NativeHelper::setPlayerState({});
        useHost();
    }
    // The client goes away here while answers_, the queue it was built on, still exists, because
    // members are destroyed only after TearDown. LC_ALL is removed, not set back to an earlier
    // value.
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        NativeHelper::setPlayerState({});
        engine::HttpClient::destroyInstance();
        engine::Application::setInstance(nullptr);
        RequestEnvelope::setBaseUrl("");
        unsetenv("LC_ALL");
        // Releases what was autoreleased during the test, such as packets from
        // ResponsePacket::create, so nothing pending is carried into the next test.
        engine::AutoreleasePool::current().clear();
    }

    // A fresh scripted host with every method present.
    host::ScriptedHost& useHost() {
        auto scripted = std::make_unique<host::ScriptedHost>();
        // NativeHelper takes ownership on the next line, so host_ must not be used once a test has
        // called setHost(nullptr) or installed another host.
        host_ = scripted.get();
        NativeHelper::setHost(std::move(scripted));
        return *host_;
    }

    // The returned callback holds a reference to the vector and may stay kept in NativeHelper, so
    // the vector must still exist whenever an answer can arrive.
    NativeHelper::PurchaseCallback recordPurchase(std::vector<PurchaseAnswer>& into) {
        return [&into](engine::HttpClient* client, engine::HttpResponse* response, int code) {
            // A missing response is recorded as -1 and not 0, because an answer that never came is
            // delivered as a response whose status is 0.
            into.push_back({client != nullptr, response != nullptr,
                            response ? response->getResponseCode() : -1, code});
        };
    }

    engine::TaskQueue answers_;
    engine::ScriptedHttpClient* http_ = nullptr;
    host::ScriptedHost* host_ = nullptr;
};

// The table pairs each query with the name the host is scripted under, so one list serves three
// rounds: host answers, methods missing, no host. Each scripted text contains its own method name,
// so a query wired to the wrong host method fails.
TEST_F(NativeHelperTest, EveryQueryAnswersTheHostsValueOrItsFallback) {
    struct Query {
        const char* method;
        std::string (*call)();
    } queries[] = {
        {"getDeviceID", NativeHelper::getDeviceID},
        {"getAndroidID", NativeHelper::getAndroidID},
        {"getDeviceInfo", NativeHelper::getDeviceInfo},
        {"getBundleID", NativeHelper::getBundleID},
        {"getDeviceModel", NativeHelper::getDeviceModel},
        {"getOSVersion", NativeHelper::getOSVersion},
        {"getNotificationToken", NativeHelper::getNotificationToken},
        {"getAccessToken", NativeHelper::getAccessToken},
    };
    for (const Query& q : queries) host_->setText(q.method, std::string("value of ") + q.method);
    // The fallback is true, so only a scripted false can show that the host's own answer is used.
    host_->setConnected(false);
    for (const Query& q : queries) EXPECT_EQ(q.call(), std::string("value of ") + q.method);
    EXPECT_FALSE(NativeHelper::isConnected());
    // Empty even though the host is complete at this point, so this query has no scripted value to
    // return.
    EXPECT_EQ(NativeHelper::getAppleUserInfo(), "");

    // A host that lacks every query, and no host at all, give the fallbacks.
    for (const Query& q : queries) host_->setMissing(q.method);
    host_->setMissing("isConnected");
    for (const Query& q : queries) EXPECT_EQ(q.call(), "") << q.method;
    EXPECT_TRUE(NativeHelper::isConnected());
    NativeHelper::setHost(nullptr);
    for (const Query& q : queries) EXPECT_EQ(q.call(), "") << q.method;
    EXPECT_TRUE(NativeHelper::isConnected());
    // With no host these three calls have nothing to observe; the test only requires that they
    // return normally.
    NativeHelper::scheduleNotification(100, 60, "t", "b");
    NativeHelper::unscheduleAllNotifications();
    NativeHelper::logoutFacebook();
}

TEST_F(NativeHelperTest, CallsWithoutAResultReachTheHostOrNothing) {
    // 259200 seconds are three days (3 * 86400). The id 300 is the key under which the scripted
    // host files the notification.
    NativeHelper::scheduleNotification(300, 259200, "Daily Bonus is ready!!", "Collect it!");
    NativeHelper::logoutFacebook();
    ASSERT_EQ(host_->notifications().count(300), 1u);
    EXPECT_EQ(host_->notifications().at(300).seconds, 259200);
    EXPECT_EQ(host_->notifications().at(300).title, "Daily Bonus is ready!!");
    NativeHelper::unscheduleAllNotifications();
    EXPECT_TRUE(host_->notifications().empty());
    EXPECT_EQ(host_->count("logoutFacebook"), 1u);

    host_->setMissing("scheduleNotification");
    host_->setMissing("unscheduleAllNotifications");
    host_->setMissing("logoutFacebook");
    // The first half of the test left its calls in the record; without clearing them the check for
    // an empty record below could not hold.
    host_->clearCalls();
    NativeHelper::scheduleNotification(300, 10, "t", "b");
    NativeHelper::unscheduleAllNotifications();
    NativeHelper::logoutFacebook();
    EXPECT_TRUE(host_->calls().empty());
}

TEST_F(NativeHelperTest, WithoutTheHostMethodEveryCallbackIsAnsweredAtOnce) {
    for (const char* method :
         {"requestNotificationPermission", "loginFacebook", "purchaseProduct", "restoreProduct"})
        host_->setMissing(method);
    // The order matters: the round with a host that lacks the methods must come first, since
    // setHost(nullptr) drops that host for the rest of the test.
    for (bool withHost : {true, false}) {
        if (!withHost) NativeHelper::setHost(nullptr);
        std::vector<bool> granted;
        std::vector<std::string> tokens;
        std::vector<PurchaseAnswer> purchases;
        NativeHelper::requestNotificationPermission([&](bool g) { granted.push_back(g); });
        NativeHelper::loginFacebook([&](const std::string& t) { tokens.push_back(t); });
        NativeHelper::purchaseProduct("com.corvane.ovantis.iap.coin1", 12,
                                      recordPurchase(purchases));
        NativeHelper::restoreProduct(recordPurchase(purchases));
        // Comparing the whole vector checks two things at once: the callback ran before the
        // request returned, and it ran exactly once.
        EXPECT_EQ(granted, std::vector<bool>{false});
        // Nobody would ever answer a sign-in the host cannot do: "" at once.
        EXPECT_EQ(tokens, std::vector<std::string>{""});
        // Purchase and restore record into the same vector, so two entries mean one immediate
        // answer for each.
        ASSERT_EQ(purchases.size(), 2u);
        for (const PurchaseAnswer& p : purchases) {
            EXPECT_FALSE(p.client);
            EXPECT_FALSE(p.response);
            EXPECT_EQ(p.code, NativeHelper::kNoPurchasing);
        }
        // An immediate answer must not leave its callback in the slot, or a later host event could
        // call it a second time.
        EXPECT_FALSE(NativeHelper::callback_notificationPermissionGranted);
        EXPECT_FALSE(NativeHelper::callback_loginFacebook);
        EXPECT_FALSE(NativeHelper::callback_purchaseProduct);
    }
}

TEST_F(NativeHelperTest, PermissionAndSignInCallbacksStayKeptAcrossAnswers) {
    std::vector<bool> granted;
    std::vector<std::string> tokens;
    NativeHelper::requestNotificationPermission([&](bool g) { granted.push_back(g); });
    NativeHelper::loginFacebook([&](const std::string& t) { tokens.push_back(t); });
    EXPECT_EQ(host_->count("requestNotificationPermission"), 1u);
    EXPECT_EQ(host_->count("loginFacebook"), 1u);
    EXPECT_TRUE(granted.empty()) << "the host answers later";
    // Two answers to one request must both reach the same callback: these slots are not emptied by
    // an answer, unlike the purchase slot after a failure.
    host_->answerPermission(true);
    host_->answerPermission(false);
    host_->answerLogin("v1.token");
    host_->answerLogin("");
    host_->changeToken("new-push-token");  // ignored
    EXPECT_EQ(granted, (std::vector<bool>{true, false}));
    EXPECT_EQ(tokens, (std::vector<std::string>{"v1.token", ""}));
    EXPECT_TRUE(NativeHelper::callback_notificationPermissionGranted);
    EXPECT_TRUE(NativeHelper::callback_loginFacebook);

    // A later request replaces the kept callback.
    std::vector<std::string> second;
    NativeHelper::loginFacebook([&](const std::string& t) { second.push_back(t); });
    host_->answerLogin("v1.again");
    // The first callback's list stays at its two earlier entries, so the new answer went to the
    // replacement alone.
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_EQ(second, std::vector<std::string>{"v1.again"});
}

TEST_F(NativeHelperTest, APurchaseFailureIsCalledWithItsCodeAndClearsTheCallback) {
    // The cancel code and two arbitrary codes take the same path: the code is passed on unchanged,
    // with neither client nor response.
    for (int code : {NativeHelper::kPurchaseCancelled, 3, 7}) {
        std::vector<PurchaseAnswer> first, second;
        NativeHelper::purchaseProduct("com.corvane.ovantis.iap.coin1", 12, recordPurchase(first));
        NativeHelper::purchaseProduct("com.corvane.ovantis.iap.chip2", 12, recordPurchase(second));
        host_->failPurchase(code);
        // The second failure finds an empty slot and must do nothing; it is what makes the count
        // of one below meaningful.
        host_->failPurchase(code);
        EXPECT_TRUE(first.empty()) << "replaced by the later purchase";
        ASSERT_EQ(second.size(), 1u) << "called once, then cleared";
        EXPECT_FALSE(second[0].client);
        EXPECT_FALSE(second[0].response);
        EXPECT_EQ(second[0].code, code);
        EXPECT_FALSE(NativeHelper::callback_purchaseProduct);
    }
    auto calls = host_->callsOf("purchaseProduct");
    ASSERT_FALSE(calls.empty());
    // The user id reaches the host as the text "12", after the product id. The record grows over
    // all three rounds, and its last entry is the later purchase of the last round.
    EXPECT_EQ(calls.back().args, (std::vector<std::string>{"com.corvane.ovantis.iap.chip2", "12"}));

    // A callback that starts the next purchase from inside its failure keeps the new one.
    std::vector<PurchaseAnswer> retried;
    // The slot has to be emptied before the callback runs. Cleared afterwards, it would lose the
    // purchase started inside. Here failure 5 runs the outer callback, which installs the
    // recording one, and failure 6 then reaches that one, so retried holds a single entry with
    // code 6.
    NativeHelper::purchaseProduct("p", 1, [&](engine::HttpClient*, engine::HttpResponse*, int) {
        NativeHelper::purchaseProduct("p", 1, recordPurchase(retried));
    });
    host_->failPurchase(5);
    EXPECT_TRUE(NativeHelper::callback_purchaseProduct);
    host_->failPurchase(6);
    ASSERT_EQ(retried.size(), 1u);
    EXPECT_EQ(retried[0].code, 6);
}

TEST_F(NativeHelperTest, AnOwnerTakesBackOnlyItsOwnCallbacks) {
    // Only the addresses matter: an owner is an identity to compare, and the values are never
    // read.
    int shop = 0, lobby = 0;  // two screens
    std::vector<PurchaseAnswer> shopAnswers, lobbyAnswers;
    std::vector<std::string> shopTokens;
    NativeHelper::loginFacebook([&](const std::string& t) { shopTokens.push_back(t); }, &shop);
    NativeHelper::purchaseProduct("p1", 12, recordPurchase(shopAnswers), &shop);
    // One slot serves all purchases, so this call replaces both the shop's callback and the shop's
    // ownership of it.
    NativeHelper::purchaseProduct("p2", 12, recordPurchase(lobbyAnswers), &lobby);

    // The shop goes away: its sign-in callback goes with it; the purchase slot is the lobby's.
    NativeHelper::clearCallbacks(&shop);
    EXPECT_FALSE(NativeHelper::callback_loginFacebook);
    EXPECT_TRUE(NativeHelper::callback_purchaseProduct);
    EXPECT_EQ(NativeHelper::callback_purchaseProduct.owner(), &lobby);
    host_->answerLogin("late");
    EXPECT_TRUE(shopTokens.empty()) << "no answer reaches a screen that has gone";

    NativeHelper::clearCallbacks(&lobby);
    // A null owner matches nothing, not even callbacks that were given without an owner, as the
    // end of this test shows.
    NativeHelper::clearCallbacks(nullptr);
    // A failure that arrives when no callback is kept is dropped quietly.
    host_->failPurchase(4);
    EXPECT_TRUE(shopAnswers.empty());
    EXPECT_TRUE(lobbyAnswers.empty());

    // Callbacks given without an owner are never taken back by one.
    std::vector<bool> granted;
    NativeHelper::requestNotificationPermission([&](bool g) { granted.push_back(g); });
    NativeHelper::clearCallbacks(&shop);
    NativeHelper::clearCallbacks(nullptr);
    host_->answerPermission(true);
    EXPECT_EQ(granted, std::vector<bool>{true});
}

TEST_F(NativeHelperTest, ThePurchaseLogCarriesTheDataInClearAndTheReceiptEnveloped) {
    host_->setText("getBundleID", "com.corvane.Ovantis");
    // Rule for the id that is sent: a host id other than 0 is used as it is, even -2. For 0 the
    // signed-in id steps in, but only when it is positive, so {0, 30} sends 30 while {0, -5} sends
    // 0.
    struct Case {
        int hostUserId;
        int signedIn;  // -1: no player state handed in
        int sent;
    } cases[] = {{12, 30, 12}, {0, 30, 30}, {0, 0, 0}, {0, -1, 0}, {0, -5, 0}, {-2, 30, -2}};
    for (const Case& c : cases) {
        if (c.signedIn == -1) {
            NativeHelper::setPlayerState({});
        } else {
            NativeHelper::setPlayerState({[&] { return c.signedIn; }, nullptr});
        }
        std::string url = NativeHelper::purchaseLogUrl(R"({"orderId":"SBX.1","productId":"x"})",
                                                       "c2ln Zw==", c.hostUserId);
        // The clear part is joined with "::" as store, user id, bundle id and version; the
        // purchase data itself appears only inside the sealed receipt.
        std::string prefix = "http://127.0.0.1:8080/Ovantis/user_new/setPaylog?data=google::" +
                             std::to_string(c.sent) + "::com.corvane.Ovantis::1.33.1.2&receipt=";
        // Has to be an ASSERT: the next check cuts the URL at the prefix length, which makes sense
        // only when the prefix matched.
        ASSERT_EQ(url.substr(0, prefix.size()), prefix) << url;
        EXPECT_EQ(unseal(url.substr(prefix.size())),
                  R"({"orderId":"SBX.1","productId":"x"}::c2lnZw==)")
            << "spaces removed from the receipt";
    }
    // Spaces leave the clear part too.
    host_->setText("getBundleID", "com.corvane. Ovantis");
    EXPECT_NE(
        NativeHelper::purchaseLogUrl("d", "s", 3).find("data=google::3::com.corvane.Ovantis::"),
        std::string::npos);

    // The user id 3 is passed on directly, so the URL does not depend on the player state left by
    // the loop.
    NativeHelper::onPurchaseProduct("d", "s", 3);
    ASSERT_EQ(http_->getSent().size(), 1u);
    EXPECT_FALSE(http_->getSent()[0].queued) << "sent at once";
    EXPECT_EQ(http_->getSent()[0].request->getRequestType(), engine::HttpRequest::Type::GET);
    // Whole URLs can be compared because the cipher adds nothing random: equal data gives an equal
    // receipt.
    EXPECT_EQ(http_->getSent()[0].request->getUrl(), NativeHelper::purchaseLogUrl("d", "s", 3));
}

TEST_F(NativeHelperTest, EveryAnswerToThePurchaseLogReachesTheKeptCallbackWithCode0) {
    struct Case {
        const char* name;
        bool answered;
        long status;
        const char* body;
        // What the host is told about the purchase. It takes both an HTTP status of 200 and a
        // packet status of 0: "server error" carries the good body and is still not acknowledged.
        bool acknowledged;
    } cases[] = {
        {"credited", true, 200, kGoodAnswer, true},
        {"refused", true, 200, R"({"result_packet":{"status":6,"message":"not verified"}})", false},
        {"not JSON", true, 200, "<html>proxy</html>", false},
        // A failed log must reach the screen too, or its busy indicator would stay for ever.
        {"server error", true, 500, kGoodAnswer, false},
        {"no answer", false, 0, "", false},
    };
    for (const Case& c : cases) {
        std::vector<PurchaseAnswer> answers;
        int refreshed = 0;
        // The counter stands in for the player-state update, which must stay unused as long as a
        // purchase callback is kept.
        NativeHelper::setPlayerState({nullptr, [&](ResponsePacket*) { ++refreshed; }});
        NativeHelper::purchaseProduct("com.corvane.ovantis.iap.coin1", 12, recordPurchase(answers));
        // The data names the case, so the last logged purchase checked below is certain to belong
        // to this round.
        host_->answerPurchase(std::string("data of ") + c.name, "sig", 12);
        ASSERT_EQ(http_->unansweredCount(), 1u) << c.name;
        if (c.answered) {
            http_->respond("setPaylog", c.status, c.body);
        } else {
            http_->fail("setPaylog");
        }
        // Until the queue is drained, no answer has reached NativeHelper; respond and fail only
        // put it there.
        answers_.drain();
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_TRUE(answers[0].client) << c.name;
        EXPECT_TRUE(answers[0].response) << c.name;
        EXPECT_EQ(answers[0].status, c.status) << c.name;
        EXPECT_EQ(answers[0].code, NativeHelper::kPurchaseLogged) << c.name;
        // A logged purchase leaves the callback in place, while a failure reported by the host
        // clears it.
        EXPECT_TRUE(NativeHelper::callback_purchaseProduct) << c.name << ": stays kept";
        EXPECT_EQ(refreshed, 0) << c.name << ": the screen applies what it gets";
        ASSERT_FALSE(host_->loggedPurchases().empty());
        EXPECT_EQ(host_->loggedPurchases().back(),
                  std::make_pair(std::string("data of ") + c.name, c.acknowledged))
            << c.name;
    }
}

// Who gets the answer is decided when it arrives, not when the log is sent: data-1 goes out while
// the shop's callback is kept, but its answer finds the slot empty and goes to the player state
// instead.
TEST_F(NativeHelperTest, APurchaseLogWhoseScreenHasGoneStillCreditsThePlayer) {
    int owner = 0;
    std::vector<int> refreshedCoins;
    NativeHelper::setPlayerState({[] { return 12; },
                                  [&](ResponsePacket* packet) {
                                      // Stops before the next line would dereference a missing
                                      // packet or a packet without user data.
                                      ASSERT_TRUE(packet && packet->user_packet);
                                      refreshedCoins.push_back(packet->user_packet->coins);
                                  }});
    std::vector<PurchaseAnswer> answers;
    NativeHelper::purchaseProduct("com.corvane.ovantis.iap.coin1", 12, recordPurchase(answers),
                                  &owner);
    host_->answerPurchase("data-1", "sig", 12);
    NativeHelper::clearCallbacks(&owner);        // the shop closes before the server answers
    host_->answerPurchase("data-2", "sig", 12);  // a purchase the host finishes after that
    ASSERT_EQ(http_->getSent().size(), 2u) << "both logs are sent";
    http_->respond("setPaylog", 200, kGoodAnswer);
    http_->respond("setPaylog", 200, R"({"result_packet":{"status":2}})");
    answers_.drain();
    EXPECT_TRUE(answers.empty());
    // Two answers came in, but the one with status 2 must not touch the player, so a single 6000
    // is recorded.
    EXPECT_EQ(refreshedCoins, std::vector<int>{6000}) << "only the good answer is applied";

    // No player state handed in: the answer is dropped without harm.
    NativeHelper::setPlayerState({});
    host_->answerPurchase("data-3", "sig", 12);
    http_->respond("setPaylog", 200, kGoodAnswer);
    answers_.drain();
    // The host is still told true, so acknowledging a purchase depends neither on a screen nor on
    // a player state.
    EXPECT_EQ(host_->loggedPurchases().back(), std::make_pair(std::string("data-3"), true));
}

TEST_F(NativeHelperTest, ThePushTokenIsPostedThroughTheQueue) {
    // The space is deliberate: the payload expected below has "dev1", so spaces are removed before
    // sealing.
    host_->setText("getDeviceID", "dev 1");
    host_->setText("getAndroidID", "a9f3");
    host_->setText("getNotificationToken", "push-token-7");
    host_->setText("getBundleID", "com.corvane.Ovantis");
    std::vector<long> statuses;
    auto record = [&](engine::HttpClient*, engine::HttpResponse* response) {
        // The response is used without a null check, so the callback relies on getting one even
        // for a failed request.
        statuses.push_back(response->getResponseCode());
    };
    engine::HttpRequest* withToken = NativeHelper::sendTokenToServer(true, record);
    engine::HttpRequest* without = NativeHelper::sendTokenToServer(false, nullptr);
    ASSERT_EQ(http_->getSent().size(), 2u);
    // The returned pointer is the very request that was sent, which lets the caller recognise it
    // later.
    EXPECT_EQ(http_->getSent()[0].request.get(), withToken);
    for (const auto& sent : http_->getSent()) {
        EXPECT_TRUE(sent.queued) << "the ordinary queue, not the immediate path";
        EXPECT_EQ(sent.request->getRequestType(), engine::HttpRequest::Type::POST);
        EXPECT_EQ(sent.request->getUrl(),
                  "http://127.0.0.1:8080/Ovantis/user_new/setNotificationToken");
    }
    auto payloadOf = [](engine::HttpRequest* request) {
        std::string body(request->getRequestData().begin(), request->getRequestData().end());
        EXPECT_EQ(body.rfind("tokenInfo=", 0), 0u) << body;
        // "tokenInfo=" is 10 characters long; what follows is the sealed payload.
        return unseal(body.substr(10));
    };
    EXPECT_EQ(payloadOf(withToken), "dev1::a9f3::push-token-7::com.corvane.Ovantis::de");
    // Without a token its field is left empty but keeps its place, hence the four colons in a row;
    // the later fields do not shift.
    EXPECT_EQ(payloadOf(without), "dev1::a9f3::::com.corvane.Ovantis::de");

    // The answer goes to the caller whatever it is; without a callback nothing runs.
    http_->respond("setNotificationToken", 500, "oops");
    http_->respond("setNotificationToken", 200, kGoodAnswer);
    answers_.drain();
    // The first answer goes to the older request, the one with a callback, so 500 is recorded. The
    // 200 goes to the request without one and leaves no trace.
    EXPECT_EQ(statuses, std::vector<long>{500});
}

TEST_F(NativeHelperTest, OnlyHttpHttpsAndMarketLinksAreOpened) {
    // An empty sink keeps anything logged for the refused links out of the test output; the null
    // sink at the end of the test takes it out again.
    engine::log::setSink([](std::string_view, std::string_view) {});
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://play.example.org/ovantis", true},
        {"http://127.0.0.1:8080/Ovantis/privacy?p=google", true},
        {"market://details?id=com.corvane.Ovantis", true},
        {"HTTPS://play.example.org/", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"mailto:support@ovantis.example", false},
        {"market:details", false},
        {"https://", false},
        {"https://play.example.org/a b", false},
        {"https://play.example.org/\xc3\xa9", false},
        {"", false},
        {"play.example.org", false},
    };
    for (const Case& c : cases) {
        host_->clearCalls();
        // The check compares with the count before the call, so it holds whether or not clearCalls
        // also empties the list of opened URLs.
        std::size_t before = host_->openedUrls().size();
        EXPECT_EQ(NativeHelper::openURL(c.url), c.opened) << c.url;
        EXPECT_EQ(host_->openedUrls().size(), before + (c.opened ? 1 : 0)) << c.url;
    }
    engine::log::setSink(nullptr);
}

// The delay runs from the clock's present to 09:00 local time on the date. A moment already past,
// or less than 12 hours ahead, moves on by 365 days, and one that is still past after that is
// dropped.
TEST_F(NativeHelperTest, ADatedNotificationIsDueAtNineOnThatDay) {
    // 2025-11-01 10:00:00 local time, eight hours east of UTC.
    std::tm now{};
    now.tm_year = 2025 - 1900;
    // tm_mon counts from 0, so 10 is November.
    now.tm_mon = 10;
    now.tm_mday = 1;
    now.tm_hour = 10;
    const int offset = 8 * 3600;
    // timegm reads the fields as UTC, so the offset is taken off: 10:00 local time is 02:00 UTC.
    const int64_t nowUtc = static_cast<int64_t>(timegm(&now)) - offset;
    auto clock = std::make_shared<engine::ManualClock>(nowUtc, offset);
    auto previous = engine::Clock::set(clock);

    NativeHelper::scheduleNotification(2500006, 2025, 11, 27, "Happy Thanksgiving!", "Come");
    ASSERT_EQ(host_->notifications().count(2500006), 1u);
    // From 1 November 10:00 to 27 November 09:00 it is 26 days less one hour, 2242800 seconds.
    EXPECT_EQ(host_->notifications().at(2500006).seconds, 26 * 86400 - 3600);

    // 27 November, 20:00: tomorrow 09:00 is 13 hours ahead and kept; this morning has passed
    // and moves a year on; a year of 0 is this year.
    clock->setWallSeconds(nowUtc + 26 * 86400 + 10 * 3600);
    NativeHelper::scheduleNotification(1, 2025, 11, 28, "t", "b");
    EXPECT_EQ(host_->notifications().at(1).seconds, 13 * 3600);
    NativeHelper::scheduleNotification(2, 2025, 11, 27, "t", "b");
    // 09:00 was 11 hours ago, so the delay is 365 days less those 11 hours.
    EXPECT_EQ(host_->notifications().at(2).seconds, 365 * 86400 - 11 * 3600);
    NativeHelper::scheduleNotification(3, 0, 12, 1, "t", "b");
    // Three days on it is 30 November 20:00, and 13 more hours lead to 1 December 09:00.
    EXPECT_EQ(host_->notifications().at(3).seconds, 3 * 86400 + 13 * 3600);
    // At 22:00 tomorrow 09:00 is 11 hours ahead: less than 12, so a year on.
    clock->setWallSeconds(nowUtc + 26 * 86400 + 12 * 3600);
    NativeHelper::scheduleNotification(4, 2025, 11, 28, "t", "b");
    EXPECT_EQ(host_->notifications().at(4).seconds, 365 * 86400 + 11 * 3600);

    // A moment past even a year on is not handed to the host as a negative delay.
    clock->setWallSeconds(nowUtc + 30 * 86400);  // 1 December 2025
    // 28 November 2024 plus 365 days is 28 November 2025, three days before the clock's present,
    // so nothing is scheduled.
    NativeHelper::scheduleNotification(2400006, 2024, 11, 28, "Happy Thanksgiving!", "Come");
    EXPECT_EQ(host_->notifications().count(2400006), 0u);
    engine::Clock::set(previous);
}

// Nine in the morning on the date, by the offset of that date: from a summer day to a winter
// date and back, in New York.
TEST_F(NativeHelperTest, ADatedNotificationKeepsNineOClockAcrossSummerTime) {
    // New York's rules as a POSIX zone text: summer time from the second Sunday in March to the
    // first Sunday in November, in 2025 from 9 March to 2 November.
    engine::ZoneSetting zone("EST5EDT,M3.2.0,M11.1.0");
    auto moment = [](int year, int month, int day) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        // Noon UTC is 07:00 or 08:00 in New York, so the local date is the same day in either
        // season.
        t.tm_hour = 12;
        return static_cast<int64_t>(timegm(&t));
    };
    struct Case {
        int64_t now;
        int month, day;
    };
    // The dates cross the end of summer time once and its start three times. With year 0, 4 July
    // and 17 March have already passed on 1 December 2025 and fall in 2026; 10 March 2025 is just
    // one day after the change.
    const Case cases[] = {{moment(2025, 7, 1), 11, 27},
                          {moment(2025, 12, 1), 7, 4},
                          {moment(2025, 12, 1), 3, 17},
                          {moment(2025, 3, 1), 3, 10}};
    for (const Case& c : cases) {
        auto clock = std::make_shared<engine::ZoneClock>(c.now);
        auto previous = engine::Clock::set(clock);
        NativeHelper::scheduleNotification(7, 0, c.month, c.day, "t", "b");
        // The clock is put back before the checks, because a failing ASSERT leaves the test at
        // once and would otherwise leave this clock installed.
        engine::Clock::set(previous);
        ASSERT_EQ(host_->notifications().count(7), 1u);
        // The delay is turned back into a local time instead of being compared with a number.
        // Using the offset of the present would show here: 09:00 on 27 November worked out with
        // July's offset is 13:00 UTC, which is 08:00 in New York by then.
        const std::tm local =
            engine::ZoneClock::localAt(c.now + host_->notifications().at(7).seconds);
        EXPECT_EQ(local.tm_mon + 1, c.month) << c.month << "/" << c.day;
        EXPECT_EQ(local.tm_mday, c.day) << c.month << "/" << c.day;
        EXPECT_EQ(local.tm_hour, 9) << c.month << "/" << c.day;
        EXPECT_EQ(local.tm_min, 0) << c.month << "/" << c.day;
    }
}

}  // namespace
