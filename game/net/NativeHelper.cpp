// The host bridge: fallbacks, kept callbacks, native methods, push-token registration and the
// purchase log.
#include "game/net/NativeHelper.h"

#include <ctime>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"

// One slot for each kind of host answer. Purchases and restores share the last one, so starting
// either replaces the callback of the other.
HostCallback<bool> NativeHelper::callback_notificationPermissionGranted;
HostCallback<const std::string&> NativeHelper::callback_loginFacebook;
HostCallback<engine::HttpClient*, engine::HttpResponse*, int>
    NativeHelper::callback_purchaseProduct;

namespace {

// Hands the host's calls to the native methods.
class BridgeNatives : public host::Natives {
public:
    void onPurchaseProduct(const std::string& purchaseData, const std::string& signature,
                           int userId) override {
        NativeHelper::onPurchaseProduct(purchaseData, signature, userId);
    }
    void onPurchaseFailed(int code) override { NativeHelper::onPurchaseFailed(code); }
    void onLoginFacebook(const std::string& token) override {
        NativeHelper::onLoginFacebook(token);
    }
    void onNotificationPermissionGranted(bool granted) override {
        NativeHelper::onNotificationPermissionGranted(granted);
    }
    void onChangeToken(const std::string& token) override { NativeHelper::onChangeToken(token); }
};

// Declared before the host, so at exit it is destroyed after it: the host keeps a plain pointer to
// this object.
BridgeNatives natives;
std::unique_ptr<host::Host> currentHost;
NativeHelper::PlayerState playerState;

// The member pointer selects the host's getter, so the getters below share one rule: the fallback
// stands in for a missing host and for a host that gives no value. An empty text from the host is
// passed on as it is.
std::string textOr(std::optional<std::string> (host::Host::*call)(), const char* fallback) {
    if (!currentHost) return fallback;
    std::optional<std::string> text = (currentHost.get()->*call)();
    return text ? *text : fallback;
}

// Seconds from now to 09:00:00 local time on the date, one year on when that is less than
// 12 hours ahead (or past).
long long secondsUntilMorningOf(int year, int month, int day) {
    engine::Clock& clock = engine::Clock::get();
    const int64_t now = clock.wallSeconds();
    const std::tm local = clock.localTime();
    // Read with the offset of that date, which summer time may make differ from today's.
    auto at = [&](int y) {
        // std::tm counts years from 1900 and months from 0, so both are shifted. Minutes and
        // seconds stay zero.
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 9;
        return clock.wallSecondsAt(t);
    };
    // A year of zero or less stands for the current local year.
    const int thisYear = year <= 0 ? local.tm_year + 1900 : year;
    int64_t when = at(thisYear);
    // Asked at 20:00 on the evening before, the moment is 13 hours away and kept; asked at 22:00
    // it is 11 hours away and moves to the next year. Only one year is added, so a date further
    // back still gives a negative result.
    if (when - now < 12 * 3600) when = at(thisYear + 1);
    return when - now;
}

// Last step of a purchase: the host hears the outcome first, then either the waiting screen or the
// player state gets the answer, never both.
void onPurchaseLogAnswer(const std::string& purchaseData, engine::HttpClient* client,
                         engine::HttpResponse* response) {
    ServerAnswer answer = ServerAnswer::accept(response);
    // Called for refused answers too, with the purchase data that identifies the purchase to the
    // host.
    if (currentHost) currentHost->purchaseLogged(purchaseData, answer.accepted());
    if (NativeHelper::callback_purchaseProduct) {
        // Also a failed log reaches the screen, so that it can say so and stop waiting.
        NativeHelper::callback_purchaseProduct(client, response, NativeHelper::kPurchaseLogged);
    } else if (answer.accepted() && playerState.refresh) {
        // The screen that bought is gone: the credit still reaches the player state.
        playerState.refresh(answer.packet());
    }
}

}  // namespace

// Replaces the host, or removes it when given null, after which the methods here use their
// fallbacks. Callbacks still waiting are dropped without being called, since they belong to
// requests made to the old host.
void NativeHelper::setHost(std::unique_ptr<host::Host> host) {
    // Detached first, so that the old host no longer reaches the native methods while it is being
    // replaced.
    if (currentHost) currentHost->setNatives(nullptr);
    callback_notificationPermissionGranted.clear();
    callback_loginFacebook.clear();
    callback_purchaseProduct.clear();
    // Destroys the previous host; pointers obtained from getHost end here.
    currentHost = std::move(host);
    if (currentHost) currentHost->setNatives(&natives);
}

host::Host* NativeHelper::getHost() {
    return currentHost.get();
}

// Both functions in the state may be empty: userId and refresh are tested before each use.
void NativeHelper::setPlayerState(PlayerState state) {
    playerState = std::move(state);
}

std::string NativeHelper::getDeviceID() {
    return textOr(&host::Host::getDeviceID, "");
}
std::string NativeHelper::getAndroidID() {
    return textOr(&host::Host::getAndroidID, "");
}
std::string NativeHelper::getDeviceInfo() {
    return textOr(&host::Host::getDeviceInfo, "");
}
std::string NativeHelper::getBundleID() {
    return textOr(&host::Host::getBundleID, "");
}
std::string NativeHelper::getDeviceModel() {
    return textOr(&host::Host::getDeviceModel, "");
}
std::string NativeHelper::getOSVersion() {
    return textOr(&host::Host::getOSVersion, "");
}
std::string NativeHelper::getNotificationToken() {
    return textOr(&host::Host::getNotificationToken, "");
}
std::string NativeHelper::getAccessToken() {
    return textOr(&host::Host::getAccessToken, "");
}

// Not knowing counts as connected, so a platform that cannot tell is not treated as offline.
bool NativeHelper::isConnected() {
    if (!currentHost) return true;
    return currentHost->isConnected().value_or(true);
}

void NativeHelper::scheduleNotification(int id, long long seconds, const std::string& title,
                                        const std::string& body) {
    if (currentHost) currentHost->scheduleNotification(id, seconds, title, body);
}

// Turns the date into a delay and passes it to the overload above; a year of zero or less means
// the next such morning at least 12 hours away.
void NativeHelper::scheduleNotification(int id, int year, int month, int day,
                                        const std::string& title, const std::string& body) {
    long long seconds = secondsUntilMorningOf(year, month, day);
    // A dated moment that has passed even a year on would reach the host as a negative delay.
    if (seconds <= 0) return;
    scheduleNotification(id, seconds, title, body);
}

void NativeHelper::unscheduleAllNotifications() {
    if (currentHost) currentHost->unscheduleAllNotifications();
}

void NativeHelper::logoutFacebook() {
    if (currentHost) currentHost->logoutFacebook();
}

// The callback is answered at once with false when there is no host or the host does not take the
// request. Otherwise it waits in its slot for onNotificationPermissionGranted.
void NativeHelper::requestNotificationPermission(PermissionCallback callback, const void* owner) {
    if (!currentHost) {
        if (callback) callback(false);
        return;
    }
    // Stored before the host is asked, so that an answer given during the call already finds it.
    callback_notificationPermissionGranted.set(callback, owner);
    if (!currentHost->requestNotificationPermission()) {
        // Emptied before the callback runs, so a new request made inside the callback keeps its
        // own entry.
        callback_notificationPermissionGranted.clear();
        if (callback) callback(false);
    }
}

// Follows the same steps as the permission request, with an empty token meaning that no sign-in
// took place.
void NativeHelper::loginFacebook(LoginCallback callback, const void* owner) {
    if (!currentHost) {
        if (callback) callback("");
        return;
    }
    callback_loginFacebook.set(callback, owner);
    if (!currentHost->loginFacebook()) {
        callback_loginFacebook.clear();
        // Without a host sign-in nobody would ever answer: answer "" at once.
        if (callback) callback("");
    }
}

// A purchase that starts is answered later: onPurchaseProduct logs it with the server and the
// callback then gets kPurchaseLogged, or onPurchaseFailed passes on the host's code. One that
// cannot start gives kNoPurchasing at once, with null client and response, so callbacks must check
// the code before using either.
void NativeHelper::purchaseProduct(const std::string& productId, int userId,
                                   PurchaseCallback callback, const void* owner) {
    if (!currentHost) {
        if (callback) callback(nullptr, nullptr, kNoPurchasing);
        return;
    }
    callback_purchaseProduct.set(callback, owner);
    if (!currentHost->purchaseProduct(productId, userId)) {
        callback_purchaseProduct.clear();
        if (callback) callback(nullptr, nullptr, kNoPurchasing);
    }
}

void NativeHelper::restoreProduct(PurchaseCallback callback, const void* owner) {
    if (!currentHost) {
        if (callback) callback(nullptr, nullptr, kNoPurchasing);
        return;
    }
    // Restored purchases come back through the same native methods as new ones, hence the shared
    // slot.
    callback_purchaseProduct.set(callback, owner);
    if (!currentHost->restoreProduct()) {
        callback_purchaseProduct.clear();
        if (callback) callback(nullptr, nullptr, kNoPurchasing);
    }
}

// For an owner that is going away: its callbacks must not be called afterwards, while those of
// other owners stay in place.
void NativeHelper::clearCallbacks(const void* owner) {
    callback_notificationPermissionGranted.clearIfOwnedBy(owner);
    callback_loginFacebook.clearIfOwnedBy(owner);
    callback_purchaseProduct.clearIfOwnedBy(owner);
}

bool NativeHelper::isOpenableUrl(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme;
    // Schemes ignore case, so only the letters A to Z are folded, independently of the locale.
    for (char c : url.substr(0, colon))
        scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    std::string rest = url.substr(colon + 1);
    if (!rest.starts_with("//") || rest.size() <= 2) return false;
    // Read as unsigned, so bytes of 0x80 and above compare as large values and are refused instead
    // of turning negative.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

bool NativeHelper::openURL(const std::string& url) {
    if (!isOpenableUrl(url)) {
        engine::log::warn("not opened (only http, https and market links are): " + url);
        return false;
    }
    if (currentHost) {
        // Only a missing value falls through to the application. A false from the host is final,
        // so the link is not tried a second time.
        if (std::optional<bool> opened = currentHost->openURL(url)) return *opened;
    }
    return engine::Application::getInstance()->openURL(url);
}

// Posts the device's identifiers and language as one sealed form field. The request is returned
// after it has been handed to the client.
engine::HttpRequest* NativeHelper::sendTokenToServer(
    bool withToken, engine::HttpRequest::ResponseCallback callback) {
    // Without the token an empty text takes its position, so the bundle and language fields keep
    // theirs.
    std::string payload = RequestEnvelope::makePayload(
        {getDeviceID(), getAndroidID(), withToken ? getNotificationToken() : std::string(),
         getBundleID(), engine::Application::getInstance()->getCurrentLanguageCode()});
    std::string body = "tokenInfo=" + RequestEnvelope::seal(payload);

    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(RequestEnvelope::baseUrl() + kTokenPath);
    request->setRequestType(engine::HttpRequest::Type::POST);
    request->setRequestData(body.data(), body.size());
    if (callback) request->setResponseCallback(std::move(callback));
    engine::HttpClient::getInstance()->send(request);
    return request;
}

std::string NativeHelper::purchaseLogUrl(const std::string& purchaseData,
                                         const std::string& signature, int userId) {
    // The id 0 means that the caller does not know the player. The signed-in id replaces it when
    // it is at least 1; otherwise 0 is sent.
    if (userId == 0 && playerState.userId) {
        int signedIn = playerState.userId();
        if (signedIn >= 1) userId = signedIn;
    }
    // This part is joined into the query directly, so its spaces are removed first; the receipt is
    // handed to url as an argument of its own.
    std::string data = RequestEnvelope::removeSpaces(
        RequestEnvelope::makePayload({kStoreName, userId, getBundleID(), kAppVersion}));
    return RequestEnvelope::url(kPaylogPath, "?data=" + data + "&receipt=",
                                RequestEnvelope::makePayload({purchaseData, signature}));
}

// The host reports a completed purchase here, and the server is told before the screen is: the
// callback runs only once the answer to this request arrives.
void NativeHelper::onPurchaseProduct(const std::string& purchaseData, const std::string& signature,
                                     int userId) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(purchaseLogUrl(purchaseData, signature, userId));
    request->setRequestType(engine::HttpRequest::Type::GET);
    // The purchase data is captured by value, because the answer comes after this method has
    // returned and the host's string may be gone.
    request->setResponseCallback(
        [purchaseData](engine::HttpClient* client, engine::HttpResponse* response) {
            onPurchaseLogAnswer(purchaseData, client, response);
        });
    engine::HttpClient::getInstance()->sendImmediate(request);
}

// The callback is copied out and the slot emptied before the call. A callback that starts another
// purchase at once then stores its own entry, which a later clear would have wiped.
void NativeHelper::onPurchaseFailed(int code) {
    HostCallback<engine::HttpClient*, engine::HttpResponse*, int> kept = callback_purchaseProduct;
    callback_purchaseProduct.clear();
    kept(nullptr, nullptr, code);
}

// The host's answer to loginFacebook, passed to whichever callback the slot holds at that moment.
void NativeHelper::onLoginFacebook(const std::string& token) {
    callback_loginFacebook(token);
}

void NativeHelper::onNotificationPermissionGranted(bool granted) {
    callback_notificationPermissionGranted(granted);
}
