// The host on a phone: the host activity class's static methods called through JNI, with the
// names and signatures the game has always used, and the game's native methods registered on the
// class the host calls them from. A method the class lacks (or that throws) gives the fallback.
#pragma once

#include <jni.h>

#include <optional>
#include <string>

#include "host/Host.h"

namespace host {

class JniHost : public Host {
public:
    // `hostClass`: the class whose static methods are called; `nativesClass`: the class that
    // declares the native methods (often the same). Both are held as global references. The
    // natives are registered at once; there is one JniHost at a time in a process.
    JniHost(JavaVM* vm, jclass hostClass, jclass nativesClass);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    // The natives found on the class ("onPurchaseProduct", ...): a class lacking one simply
    // never calls it.
    int registeredNatives() const { return registered_; }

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
    bool unscheduleAllNotifications() override { return call("unscheduleAllNotifications"); }
    bool logoutFacebook() override { return call("logoutFacebook"); }
    bool requestNotificationPermission() override { return call("requestNotificationPermission"); }
    bool loginFacebook() override { return call("loginFacebook"); }
    bool purchaseProduct(const std::string& productId, int userId) override;
    bool restoreProduct() override { return call("restoreProduct"); }

    // Text between the game (UTF-8) and Java (UTF-16): every character, emoji included, survives.
    static jstring toJava(JNIEnv* env, const std::string& utf8);
    static std::string fromJava(JNIEnv* env, jstring text);

private:
    JNIEnv* env() const;
    // The static method, or null (and no pending exception) when the class lacks it.
    jmethodID method(JNIEnv* env, const char* name, const char* signature) const;
    // Clears a pending exception; true when there was one.
    static bool failed(JNIEnv* env);
    std::optional<std::string> text(const char* name);
    bool call(const char* name);

    JavaVM* vm_;
    jclass hostClass_ = nullptr;
    jclass nativesClass_ = nullptr;
    int registered_ = 0;
};

}  // namespace host
