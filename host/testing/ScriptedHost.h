// A host for tests: it records every call the game makes, answers each query with a scripted
// value (or lacks the method, so the game takes its fallback), and plays the host's later
// answers on the test's word, on the main thread like a real host.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/Host.h"

namespace host {

class ScriptedHost : public Host {
public:
    struct Call {
        std::string method;
        std::vector<std::string> args;
    };
    struct Notification {
        long long seconds;
        std::string title;
        std::string body;
    };

    // Every method is present until marked missing ("getDeviceID", "purchaseProduct", ...).
    void setMissing(const std::string& method) { missing_.insert(method); }
    bool has(const std::string& method) const { return !missing_.count(method); }
    // The text a getter answers (by method name); "" until set.
    void setText(const std::string& method, std::string value) { texts_[method] = value; }
    void setConnected(bool connected) { connected_ = connected; }

    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one method, in order.
    std::vector<Call> callsOf(const std::string& method) const;
    std::size_t count(const std::string& method) const { return callsOf(method).size(); }
    void clearCalls() { calls_.clear(); }
    const std::map<int, Notification>& notifications() const { return notifications_; }
    // (purchase data, acknowledged) for every purchase log the game reported.
    const std::vector<std::pair<std::string, bool>>& loggedPurchases() const { return logged_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    // Whether a URL asked for is opened (true until told otherwise): false is a desktop with
    // no browser. The URL is recorded either way.
    void setOpensUrls(bool opens) { opensUrls_ = opens; }

    // ---- The host's later answers ----
    void answerPurchase(const std::string& purchaseData, const std::string& signature, int userId);
    void failPurchase(int code);
    void answerLogin(const std::string& token);
    void answerPermission(bool granted);
    void changeToken(const std::string& token);

    // ---- Host ----
    std::optional<std::string> getDeviceID() override { return text("getDeviceID"); }
    std::optional<std::string> getAndroidID() override { return text("getAndroidID"); }
    std::optional<std::string> getDeviceInfo() override { return text("getDeviceInfo"); }
    std::optional<std::string> getBundleID() override { return text("getBundleID"); }
    std::optional<std::string> getDeviceModel() override { return text("getDeviceModel"); }
    std::optional<std::string> getOSVersion() override { return text("getOSVersion"); }
    std::optional<std::string> getNotificationToken() override {
        return text("getNotificationToken");
    }
    std::optional<std::string> getAccessToken() override { return text("getAccessToken"); }
    std::optional<bool> isConnected() override;
    bool scheduleNotification(int id, long long seconds, const std::string& title,
                              const std::string& body) override;
    bool unscheduleAllNotifications() override;
    bool logoutFacebook() override { return record("logoutFacebook", {}); }
    bool requestNotificationPermission() override {
        return record("requestNotificationPermission", {});
    }
    bool loginFacebook() override { return record("loginFacebook", {}); }
    bool purchaseProduct(const std::string& productId, int userId) override {
        return record("purchaseProduct", {productId, std::to_string(userId)});
    }
    bool restoreProduct() override { return record("restoreProduct", {}); }
    void purchaseLogged(const std::string& purchaseData, bool acknowledged) override {
        logged_.emplace_back(purchaseData, acknowledged);
    }
    std::optional<bool> openURL(const std::string& url) override;

private:
    std::optional<std::string> text(const std::string& method);
    bool record(const std::string& method, std::vector<std::string> args);

    std::set<std::string> missing_;
    std::map<std::string, std::string> texts_;
    bool connected_ = true;
    std::vector<Call> calls_;
    std::map<int, Notification> notifications_;
    std::vector<std::pair<std::string, bool>> logged_;
    std::vector<std::string> openedUrls_;
    bool opensUrls_ = true;
};

}  // namespace host
