// The device services the game asks its host for (identifiers, connectivity, the store, social
// sign-in, push token, local notifications), and the native methods the host calls back. The
// game reaches a host only through NativeHelper; main() chooses which host it is.
#pragma once

#include <optional>
#include <string>

namespace host {

// What the host calls back, always on the game's main thread.
class Natives {
public:
    virtual ~Natives() = default;
    // A store purchase went through: its data (compact JSON) and the store's signature of it.
    virtual void onPurchaseProduct(const std::string& purchaseData, const std::string& signature,
                                   int userId) = 0;
    // A store purchase did not go through: 1 cancelled by the player, other values the store's
    // failure codes.
    virtual void onPurchaseFailed(int code) = 0;
    // The social sign-in answered: a token, or "" when it was cancelled or failed.
    virtual void onLoginFacebook(const std::string& token) = 0;
    virtual void onNotificationPermissionGranted(bool granted) = 0;
    // The push token changed.
    virtual void onChangeToken(const std::string& token) = 0;
};

// One host. Every call returns nothing (std::nullopt, or false for the calls without a result)
// when this host has no such method; the game then uses its fallback. The asynchronous calls
// (permission, sign-in, purchase, restore) answer later through natives().
class Host {
public:
    virtual ~Host() = default;

    virtual std::optional<std::string> getDeviceID() = 0;
    virtual std::optional<std::string> getAndroidID() = 0;
    virtual std::optional<std::string> getDeviceInfo() = 0;
    virtual std::optional<std::string> getBundleID() = 0;
    virtual std::optional<std::string> getDeviceModel() = 0;
    virtual std::optional<std::string> getOSVersion() = 0;
    virtual std::optional<std::string> getNotificationToken() = 0;
    // The social sign-in's token when the player is signed in, else "".
    virtual std::optional<std::string> getAccessToken() = 0;
    virtual std::optional<bool> isConnected() = 0;

    // Schedules notification `id` (replacing one of the same id) `seconds` from now.
    virtual bool scheduleNotification(int id, long long seconds, const std::string& title,
                                      const std::string& body) = 0;
    virtual bool unscheduleAllNotifications() = 0;
    virtual bool logoutFacebook() = 0;

    virtual bool requestNotificationPermission() = 0;
    virtual bool loginFacebook() = 0;
    virtual bool purchaseProduct(const std::string& productId, int userId) = 0;
    // Hands every purchase the server has not acknowledged to onPurchaseProduct again.
    virtual bool restoreProduct() = 0;

    // Not a call of the host activity: the game tells the host whether the server took the
    // purchase log of `purchaseData` (credited it, or had credited it before), so that a host
    // which keeps unacknowledged purchases knows which to hand over again on restore.
    virtual void purchaseLogged(const std::string& purchaseData, bool acknowledged) {}
    // Opens a URL the game has checked (http, https or market). Nothing when this host leaves it
    // to the engine's application object.
    virtual std::optional<bool> openURL(const std::string& url) { return std::nullopt; }

    // The game's native methods; set by NativeHelper when it takes this host.
    void setNatives(Natives* natives) { natives_ = natives; }
    Natives* natives() const { return natives_; }

private:
    Natives* natives_ = nullptr;
};

}  // namespace host
