// The desktop host's services.
#include "host/desktop/DesktopHost.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/TaskQueue.h"
#include "engine/scene/Director.h"
#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"
#include "host/desktop/PurchaseDialog.h"

namespace host {

namespace {

// Settings (section [host] of the settings file, or OVANTIS_HOST_<KEY> in the environment).
constexpr const char* kOfflineKey = "host.offline";
constexpr const char* kStoreModeKey = "host.store_mode";
constexpr const char* kStoreFailCodeKey = "host.store_fail_code";
constexpr const char* kStoreKeyFileKey = "host.store_private_key_file";
constexpr const char* kSocialModeKey = "host.social_mode";
constexpr const char* kSocialNameKey = "host.social_name";
constexpr const char* kSocialIdKey = "host.social_id";
constexpr const char* kSocialSecretKey = "host.social_secret";
constexpr const char* kDeviceNameKey = "host.device_name";

constexpr const char* kDefaultSocialName = "Sandbox Player";
constexpr const char* kDefaultSocialSecret = "OvantisSandboxSocialSecret";

// The host's files in its folder.
constexpr const char* kPushTokenFile = "push_token";
constexpr const char* kInstallationFile = "installation_id";
constexpr const char* kSignedInFile = "social_signed_in";
constexpr const char* kPendingFile = "pending_purchases.json";
constexpr const char* kNotificationsFile = "notifications.json";

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

// Printable ASCII without ':' (a field of a "::" payload), trimmed, at most 64 characters.
std::string fieldText(std::string text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != ':') out.push_back(static_cast<char>(c));
    }
    auto notSpace = [](char c) { return c != ' '; };
    out.erase(out.begin(), std::find_if(out.begin(), out.end(), notSpace));
    out.erase(std::find_if(out.rbegin(), out.rend(), notSpace).base(), out.end());
    if (out.size() > 64) out.resize(64);
    return out;
}

std::string sha256Hex(const std::string& text, std::size_t digits) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size && out.size() < digits; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    out.resize(std::min(digits, out.size()));
    return out;
}

std::string b64url(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        if (i + 1 < bytes.size()) out.push_back(alphabet[(n >> 6) & 63]);
        if (i + 2 < bytes.size()) out.push_back(alphabet[n & 63]);
    }
    return out;
}

std::string systemMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = readFirstLine(path);
        if (!id.empty()) return id;
    }
    return "";
}

std::string systemUser() {
    uid_t uid = getuid();
    std::string name;
    if (passwd* entry = getpwuid(uid)) name = entry->pw_name;
    return std::to_string(uid) + ":" + name;
}

std::string systemModel() {
    std::string vendor = fieldText(readFirstLine("/sys/devices/virtual/dmi/id/sys_vendor"));
    std::string product = fieldText(readFirstLine("/sys/devices/virtual/dmi/id/product_name"));
    std::string model = fieldText(vendor.empty() ? product : vendor + " " + product);
    if (!model.empty()) return model;
    utsname system{};
    if (uname(&system) == 0) return fieldText(std::string("Linux ") + system.machine);
    return "Linux";
}

std::string systemOsVersion() {
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        if (std::string text = fieldText(value); !text.empty()) return text;
    }
    utsname system{};
    if (uname(&system) == 0) return fieldText(std::string("Linux ") + system.release);
    return "Linux";
}

// The text of a file in the host's folder, made once with `make` when missing.
std::string keptText(const std::string& path, const std::function<std::string()>& make) {
    std::string text = readFirstLine(path);
    bool plain =
        !text.empty() && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        });
    if (plain) return text;
    text = make();
    if (!engine::FileUtils::getInstance()->writeStringToFile(text + "\n", path))
        engine::log::warnOnce("host.file:" + path, "could not keep " + path);
    return text;
}

}  // namespace

DeviceIdentity DeviceIdentity::derive(const std::string& machineId, const std::string& user,
                                      const std::string& deviceName) {
    std::string source = machineId + "\n" + user;
    if (!deviceName.empty()) source += "\ndevice-name\n" + deviceName;
    return {sha256Hex("ovantis-device-id\n" + source, 32),
            sha256Hex("ovantis-android-id\n" + source, 16),
            "desktop-" + sha256Hex("ovantis-device-info\n" + source, 16)};
}

std::string makeSandboxSocialToken(const std::string& id, const std::string& name,
                                   const std::string& secret) {
    std::string body = "v1." + b64url(id) + "." + b64url(name);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &size);
    return body + "." + b64url(std::string(reinterpret_cast<char*>(mac), size));
}

DesktopHost::DesktopHost(Options options, engine::Settings* settings)
    : settings_(settings ? *settings : engine::Settings::getInstance()),
      options_(std::move(options)),
      folder_(options_.dataFolder.empty()
                  ? engine::FileUtils::getInstance()->getWritablePath() + "host/"
                  : options_.dataFolder),
      notifications_(""),
      pending_("") {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    engine::FileUtils::getInstance()->createDirectory(folder_);
    notifications_ = NotificationLog(folder_ + kNotificationsFile);
    pending_ = PendingPurchases(folder_ + kPendingFile);

    std::string machineId = options_.machineId.empty() ? systemMachineId() : options_.machineId;
    // A machine without an id: one made for this installation, kept in the host's folder.
    if (machineId.empty())
        machineId = keptText(folder_ + kInstallationFile, [] { return randomHex(16); });
    identity_ =
        DeviceIdentity::derive(machineId, options_.user.empty() ? systemUser() : options_.user,
                               settings_.getString(kDeviceNameKey, ""));
    model_ = systemModel();
    osVersion_ = systemOsVersion();
}

DesktopHost::~DesktopHost() {
    *alive_ = false;
}

void DesktopHost::post(std::function<void(Natives&)> call) {
    engine::Director::getInstance()->getMainThreadQueue().post(
        [alive = alive_, this, call = std::move(call)] {
            if (*alive && natives()) call(*natives());
        });
}

std::optional<std::string> DesktopHost::getNotificationToken() {
    return keptText(folder_ + kPushTokenFile, [] { return "sbx-push-" + randomHex(32); });
}

std::string DesktopHost::socialToken() const {
    std::string id = fieldText(settings_.getString(kSocialIdKey, ""));
    if (id.empty()) id = "sbx-" + identity_.deviceId.substr(0, 16);
    std::string name = settings_.getString(kSocialNameKey, kDefaultSocialName);
    std::string cleanName;
    for (unsigned char c : name)
        if (c >= 0x20 && c != 0x7F) cleanName.push_back(static_cast<char>(c));
    if (cleanName.size() > 64) cleanName.resize(64);
    return makeSandboxSocialToken(id, cleanName,
                                  settings_.getString(kSocialSecretKey, kDefaultSocialSecret));
}

std::optional<std::string> DesktopHost::getAccessToken() {
    std::error_code error;
    if (!std::filesystem::exists(folder_ + kSignedInFile, error)) return std::string();
    return socialToken();
}

std::optional<bool> DesktopHost::isConnected() {
    return !settings_.getBool(kOfflineKey, false);
}

bool DesktopHost::scheduleNotification(int id, long long seconds, const std::string& title,
                                       const std::string& body) {
    if (seconds < 0) {
        engine::log::warn("a notification due in the past is not scheduled: " + std::to_string(id));
        return true;
    }
    notifications_.schedule({id, engine::Clock::get().wallSeconds() + seconds, title, body});
    return true;
}

bool DesktopHost::unscheduleAllNotifications() {
    notifications_.clear();
    return true;
}

void DesktopHost::deliverDueNotifications() {
    for (const LocalNotification& due : notifications_.takeDue(engine::Clock::get().wallSeconds()))
        showDesktopNotification(due.title, due.body);
}

bool DesktopHost::requestNotificationPermission() {
    // The desktop needs no permission: the file always keeps them.
    post([](Natives& natives) { natives.onNotificationPermissionGranted(true); });
    return true;
}

bool DesktopHost::loginFacebook() {
    std::string mode = settings_.getString(kSocialModeKey, "approve");
    if (mode != "approve") {
        if (mode != "cancel")
            engine::log::warnOnce("host.social_mode",
                                  "host.social_mode is approve or cancel; taken as cancel");
        post([](Natives& natives) { natives.onLoginFacebook(""); });
        return true;
    }
    if (!engine::FileUtils::getInstance()->writeStringToFile("1\n", folder_ + kSignedInFile)) {
        post([](Natives& natives) { natives.onLoginFacebook(""); });
        return true;
    }
    post([token = socialToken()](Natives& natives) { natives.onLoginFacebook(token); });
    return true;
}

bool DesktopHost::logoutFacebook() {
    engine::FileUtils::getInstance()->removeFile(folder_ + kSignedInFile);
    return true;
}

bool DesktopHost::purchaseProduct(const std::string& productId, int userId) {
    if (!isSellableProductId(productId)) {
        engine::log::warn("the sandbox store does not sell that product id");
        post([](Natives& natives) { natives.onPurchaseFailed(kCodeItemUnavailable); });
        return true;
    }
    if (options_.askWithDialog) {
        bool shown =
            PurchaseDialog::show(productId, [alive = alive_, this, productId, userId](bool buy) {
                if (!*alive) return;
                if (buy) {
                    completePurchase(productId, userId);
                } else {
                    post([](Natives& natives) { natives.onPurchaseFailed(kCodeCancelled); });
                }
            });
        if (shown) return true;
    }
    std::string mode = settings_.getString(kStoreModeKey, "approve");
    if (mode != "approve" && mode != "cancel" && mode != "fail") {
        engine::log::warnOnce("host.store_mode",
                              "host.store_mode is approve, cancel or fail; the default approve is "
                              "used");
        mode = "approve";
    }
    if (mode == "approve") {
        completePurchase(productId, userId);
    } else if (mode == "cancel") {
        post([](Natives& natives) { natives.onPurchaseFailed(kCodeCancelled); });
    } else {
        long long code = settings_.getInteger(kStoreFailCodeKey, kCodeError);
        if (code < 2 || code > 1000000) code = kCodeError;
        post([code = static_cast<int>(code)](Natives& natives) { natives.onPurchaseFailed(code); });
    }
    return true;
}

void DesktopHost::completePurchase(const std::string& productId, int userId) {
    std::string keyPem = kSandboxStorePrivateKeyPem;
    if (std::string file = settings_.getString(kStoreKeyFileKey, ""); !file.empty()) {
        bool ok = false;
        keyPem = engine::FileUtils::getInstance()->getStringFromFile(file, &ok);
        if (!ok) keyPem.clear();
    }
    const int64_t nowMs = engine::Clock::get().wallSeconds() * 1000;
    std::string data = purchaseDataJson("SBX." + randomHex(8), kBundleId, productId, nowMs,
                                        "sbx." + randomHex(24));
    std::optional<std::string> signature = signPurchaseData(data, keyPem);
    keyPem.assign(keyPem.size(), '\0');
    if (!signature) {
        // Never the key itself: only which setting to look at.
        engine::log::warn(std::string("the sandbox store cannot sign: ") + kStoreKeyFileKey +
                          " names no readable RSA private key (PEM)");
        post([](Natives& natives) { natives.onPurchaseFailed(kCodeError); });
        return;
    }
    pending_.add({data, *signature, userId});
    post([data, signature = *signature, userId](Natives& natives) {
        natives.onPurchaseProduct(data, signature, userId);
    });
}

bool DesktopHost::restoreProduct() {
    for (const SandboxPurchase& purchase : pending_.load()) {
        post([purchase](Natives& natives) {
            natives.onPurchaseProduct(purchase.data, purchase.signature, purchase.userId);
        });
    }
    return true;
}

void DesktopHost::purchaseLogged(const std::string& purchaseData, bool acknowledged) {
    if (acknowledged) pending_.remove(purchaseData);
}

std::optional<bool> DesktopHost::openURL(const std::string& url) {
    if (url.size() >= 7 &&
        (url.compare(0, 7, "market:") == 0 || url.compare(0, 7, "MARKET:") == 0)) {
        engine::log::warn("store links open on a phone; not on the desktop: " + url);
        return false;
    }
    return std::nullopt;
}

}  // namespace host
