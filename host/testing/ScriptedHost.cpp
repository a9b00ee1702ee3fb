// The scripted host: recorded calls, scripted answers, missing methods.
#include "host/testing/ScriptedHost.h"

namespace host {

std::vector<ScriptedHost::Call> ScriptedHost::callsOf(const std::string& method) const {
    std::vector<Call> found;
    for (const Call& call : calls_)
        if (call.method == method) found.push_back(call);
    return found;
}

// A method marked missing gives nullopt, while a present one with no scripted text gives an empty
// string. Tests can so tell "the host lacks it" from "the host answered nothing".
std::optional<std::string> ScriptedHost::text(const std::string& method) {
    if (!record(method, {})) return std::nullopt;
    auto it = texts_.find(method);
    return it == texts_.end() ? std::string() : it->second;
}

// The gate shared by the recorded calls: for a missing method it returns false and logs nothing,
// so callsOf() shows only calls the host could take. Callers pass that refusal on as false or
// nullopt.
bool ScriptedHost::record(const std::string& method, std::vector<std::string> args) {
    if (!has(method)) return false;
    calls_.push_back({method, std::move(args)});
    return true;
}

std::optional<bool> ScriptedHost::isConnected() {
    if (!record("isConnected", {})) return std::nullopt;
    return connected_;
}

bool ScriptedHost::scheduleNotification(int id, long long seconds, const std::string& title,
                                        const std::string& body) {
    if (!record("scheduleNotification", {std::to_string(id), std::to_string(seconds), title, body}))
        return false;
    // Scheduling an id again replaces its entry here, while calls_ keeps both requests.
    notifications_[id] = {seconds, title, body};
    return true;
}

bool ScriptedHost::unscheduleAllNotifications() {
    if (!record("unscheduleAllNotifications", {})) return false;
    notifications_.clear();
    return true;
}

// This bypasses record(): setMissing("openURL") has no effect on it, and the request shows in
// openedUrls(), not in calls().
std::optional<bool> ScriptedHost::openURL(const std::string& url) {
    openedUrls_.push_back(url);
    return opensUrls_;
}

// Like the other scripted answers, this does nothing while natives() is null.
void ScriptedHost::answerPurchase(const std::string& purchaseData, const std::string& signature,
                                  int userId) {
    if (natives()) natives()->onPurchaseProduct(purchaseData, signature, userId);
}

void ScriptedHost::failPurchase(int code) {
    if (natives()) natives()->onPurchaseFailed(code);
}

void ScriptedHost::answerLogin(const std::string& token) {
    if (natives()) natives()->onLoginFacebook(token);
}

void ScriptedHost::answerPermission(bool granted) {
    if (natives()) natives()->onNotificationPermissionGranted(granted);
}

void ScriptedHost::changeToken(const std::string& token) {
    if (natives()) natives()->onChangeToken(token);
}

}  // namespace host
