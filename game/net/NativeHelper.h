// The game's bridge to its host: device identifiers, connectivity, the store, social sign-in,
// push token and local notifications, each with the fallback used when the host lacks it; the
// callbacks kept for the host's later answers; the native methods the host calls back; the
// push-token registration and the purchase log sent to the server.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/service/HttpRequest.h"
#include "host/Host.h"

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine
class ResponsePacket;

// A callback kept for a host's later answer, with the owner that gave it (a screen), so that the
// owner can take it back when it goes away and the host's answer never reaches a destroyed owner.
template <typename... Args>
class HostCallback {
public:
    using Function = std::function<void(Args...)>;

    void set(Function function, const void* owner) {
        function_ = std::move(function);
        owner_ = function_ ? owner : nullptr;
    }
    void clear() { set(nullptr, nullptr); }
    // Clears the slot only while it still holds this owner's callback.
    bool clearIfOwnedBy(const void* owner) {
        if (!function_ || owner == nullptr || owner_ != owner) return false;
        clear();
        return true;
    }
    explicit operator bool() const { return static_cast<bool>(function_); }
    const void* owner() const { return owner_; }
    // Calls a copy, so the callback may replace or clear the slot while it runs.
    void operator()(Args... args) const {
        if (!function_) return;
        Function call = function_;
        call(args...);
    }

private:
    Function function_;
    const void* owner_ = nullptr;
};

class NativeHelper {
public:
    using PermissionCallback = std::function<void(bool)>;
    using LoginCallback = std::function<void(const std::string&)>;
    // (client, response, code): code 0 with the server's answer to the purchase log, or no client
    // and no response with 100 (no purchasing on this host), 1 (cancelled) or the host's code.
    using PurchaseCallback = std::function<void(engine::HttpClient*, engine::HttpResponse*, int)>;

    // The purchase result codes.
    static constexpr int kPurchaseLogged = 0;
    static constexpr int kPurchaseCancelled = 1;
    static constexpr int kNoPurchasing = 100;

    // The texts the purchase log carries.
    static constexpr const char* kStoreName = "google";
    static constexpr const char* kAppVersion = "1.33.1.2";
    static constexpr const char* kPaylogPath = "/user_new/setPaylog";
    static constexpr const char* kTokenPath = "/user_new/setNotificationToken";

    // The host (none: every call takes its fallback). Chosen in main(); replacing it drops the
    // stored callbacks.
    static void setHost(std::unique_ptr<host::Host> host);
    static host::Host* getHost();

    // What the bridge needs from the player state, which lives above this layer and hands it in.
    struct PlayerState {
        // The signed-in player's user id; 0 before sign-in.
        std::function<int()> userId;
        // Applies a good purchase-log answer that no screen is left to apply.
        std::function<void(ResponsePacket*)> refresh;
    };
    static void setPlayerState(PlayerState state);

    // ---- Calls into the host (fallback in brackets) ----
    static std::string getDeviceID();           // ("")
    static std::string getAndroidID();          // ("")
    static std::string getDeviceInfo();         // ("")
    static std::string getBundleID();           // ("")
    static std::string getDeviceModel();        // ("")
    static std::string getOSVersion();          // ("")
    static std::string getNotificationToken();  // ("")
    static std::string getAccessToken();        // ("")
    static std::string getAppleUserInfo() { return ""; }
    static bool isConnected();  // (true)

    static void scheduleNotification(int id, long long seconds, const std::string& title,
                                     const std::string& body);
    // The same host call, for 09:00:00 local time on that date (month 1 to 12; a year of 0 or
    // less is this year; a moment less than 12 hours ahead moves one year on).
    static void scheduleNotification(int id, int year, int month, int day, const std::string& title,
                                     const std::string& body);
    static void unscheduleAllNotifications();
    static void logoutFacebook();

    // Each keeps its callback for the host's answer, replacing the one kept before, with the
    // owner that gave it (see clearCallbacks). Without the host method the callback is called at
    // once: with false, with "", with (none, none, 100).
    static void requestNotificationPermission(PermissionCallback callback,
                                              const void* owner = nullptr);
    static void loginFacebook(LoginCallback callback, const void* owner = nullptr);
    static void purchaseProduct(const std::string& productId, int userId, PurchaseCallback callback,
                                const void* owner = nullptr);
    static void restoreProduct(PurchaseCallback callback, const void* owner = nullptr);

    // An owner going away (a screen's exit) takes back every callback it gave that is still
    // kept; callbacks given since by others stay.
    static void clearCallbacks(const void* owner);

    // Opens a URL for the player: only http, https and market URLs (printable ASCII, something
    // after the scheme); anything else is refused with a warning.
    static bool openURL(const std::string& url);
    static bool isOpenableUrl(const std::string& url);

    // Registers the push token with the server: device id, Android id, the push token (or "" when
    // withToken is false), package id and language code, enveloped and POSTed as
    // "tokenInfo=<hex>" through the client's queue. The answer goes unchanged to the callback.
    static engine::HttpRequest* sendTokenToServer(bool withToken,
                                                  engine::HttpRequest::ResponseCallback callback);

    // ---- Native methods the host calls, on the main thread ----
    // Sends the purchase log. Its answer, whatever it is, goes to the kept purchase callback with
    // code 0 (the callback stays kept); a good answer with nobody left to take it refreshes the
    // player state.
    static void onPurchaseProduct(const std::string& purchaseData, const std::string& signature,
                                  int userId);
    // The kept purchase callback is called with (none, none, code) and cleared.
    static void onPurchaseFailed(int code);
    // The kept callbacks are called and stay kept.
    static void onLoginFacebook(const std::string& token);
    static void onNotificationPermissionGranted(bool granted);
    // Ignored: the token is read with getNotificationToken when it is needed.
    static void onChangeToken(const std::string& token) {}

    // The purchase log's URL for a purchase (for tests and tools).
    static std::string purchaseLogUrl(const std::string& purchaseData, const std::string& signature,
                                      int userId);

    // The kept callbacks.
    static HostCallback<bool> callback_notificationPermissionGranted;
    static HostCallback<const std::string&> callback_loginFacebook;
    static HostCallback<engine::HttpClient*, engine::HttpResponse*, int> callback_purchaseProduct;
};
