// The desktop host: what a Linux desktop can give the game for the device services a phone's
// host activity gives. Identifiers derived from the machine and the user, a push token per
// installation, connectivity from a setting, the sandbox store (a confirmation dialog drawn with
// the engine when there is a window, a setting when headless), sandbox social sign-in, and local
// notifications kept in the player's data folder.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/Host.h"
#include "host/desktop/NotificationLog.h"
#include "host/desktop/SandboxStore.h"

namespace engine {
class Settings;
}

namespace host {

// The identifiers of one user on one machine: hashes of the machine id and the user, so they
// stay the same across runs, differ between users, and never show the machine id itself. A
// device name (the setting host.device_name) is mixed in when it is not empty, so many clients
// of one user on one machine are many players; without one the identifiers are those of the
// user alone, as they always were.
struct DeviceIdentity {
    std::string deviceId;    // 32 hex digits
    std::string androidId;   // 16 hex digits
    std::string deviceInfo;  // "desktop-" + 16 hex digits

    static DeviceIdentity derive(const std::string& machineId, const std::string& user,
                                 const std::string& deviceName = "");
};

// The sandbox social sign-in token the server verifies: "v1." + b64url(id) + "." + b64url(name)
// + "." + b64url(HMAC-SHA-256(secret, "v1." + b64url(id) + "." + b64url(name))), b64url being
// unpadded URL-safe Base64.
std::string makeSandboxSocialToken(const std::string& id, const std::string& name,
                                   const std::string& secret);

class DesktopHost : public Host {
public:
    struct Options {
        // With a window the store asks the player in a dialog on the running scene; headless
        // the setting host.store_mode decides.
        bool askWithDialog = false;
        // Where the host keeps its files; empty: the engine's writable folder + "host/".
        std::string dataFolder;
        // The machine's id and the user; empty: read from the system.
        std::string machineId;
        std::string user;
    };

    // The package id the desktop reports, the game's own.
    static constexpr const char* kBundleId = "com.corvane.Ovantis";
    // Store failure codes: the player cancelled; the product is not sold; the store failed.
    static constexpr int kCodeCancelled = 1;
    static constexpr int kCodeItemUnavailable = 4;
    static constexpr int kCodeError = 6;

    explicit DesktopHost(Options options, engine::Settings* settings = nullptr);
    ~DesktopHost() override;

    std::optional<std::string> getDeviceID() override { return identity_.deviceId; }
    std::optional<std::string> getAndroidID() override { return identity_.androidId; }
    std::optional<std::string> getDeviceInfo() override { return identity_.deviceInfo; }
    std::optional<std::string> getBundleID() override { return std::string(kBundleId); }
    std::optional<std::string> getDeviceModel() override { return model_; }
    std::optional<std::string> getOSVersion() override { return osVersion_; }
    std::optional<std::string> getNotificationToken() override;
    std::optional<std::string> getAccessToken() override;
    std::optional<bool> isConnected() override;

    bool scheduleNotification(int id, long long seconds, const std::string& title,
                              const std::string& body) override;
    bool unscheduleAllNotifications() override;
    bool logoutFacebook() override;
    bool requestNotificationPermission() override;
    bool loginFacebook() override;
    bool purchaseProduct(const std::string& productId, int userId) override;
    bool restoreProduct() override;
    void purchaseLogged(const std::string& purchaseData, bool acknowledged) override;
    std::optional<bool> openURL(const std::string& url) override;

    // Shows, and takes out of the file, every notification that has come due. The program calls
    // it now and then (every few seconds) while it runs.
    void deliverDueNotifications();

    const std::string& dataFolder() const { return folder_; }
    const NotificationLog& notificationLog() const { return notifications_; }
    const PendingPurchases& pendingPurchases() const { return pending_; }

private:
    void post(std::function<void(Natives&)> call);
    void completePurchase(const std::string& productId, int userId);
    std::string socialToken() const;

    engine::Settings& settings_;
    Options options_;
    std::string folder_;
    DeviceIdentity identity_;
    std::string model_;
    std::string osVersion_;
    NotificationLog notifications_;
    PendingPurchases pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace host
