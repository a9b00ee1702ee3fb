// JNI calls into the host class, and the native methods it calls back.
#include "host/jni/JniHost.h"

#include <vector>

#include "engine/base/Log.h"

namespace host {

namespace {

JniHost* current = nullptr;

// The natives, called by the host on the main thread.
void JNICALL nativeOnPurchaseProduct(JNIEnv* env, jclass, jstring data, jstring signature,
                                     jint userId) {
    if (current && current->natives())
        current->natives()->onPurchaseProduct(JniHost::fromJava(env, data),
                                              JniHost::fromJava(env, signature), userId);
}
void JNICALL nativeOnPurchaseFailed(JNIEnv*, jclass, jint code) {
    if (current && current->natives()) current->natives()->onPurchaseFailed(code);
}
void JNICALL nativeOnLoginFacebook(JNIEnv* env, jclass, jstring token) {
    if (current && current->natives())
        current->natives()->onLoginFacebook(JniHost::fromJava(env, token));
}
void JNICALL nativeOnNotificationPermissionGranted(JNIEnv*, jclass, jboolean granted) {
    if (current && current->natives())
        current->natives()->onNotificationPermissionGranted(granted == JNI_TRUE);
}
void JNICALL nativeOnChangeToken(JNIEnv* env, jclass, jstring token) {
    if (current && current->natives())
        current->natives()->onChangeToken(JniHost::fromJava(env, token));
}

struct NativeMethod {
    const char* name;
    const char* signature;
    void* function;
};
const NativeMethod kNatives[] = {
    {"onPurchaseProduct", "(Ljava/lang/String;Ljava/lang/String;I)V",
     reinterpret_cast<void*>(nativeOnPurchaseProduct)},
    {"onPurchaseFailed", "(I)V", reinterpret_cast<void*>(nativeOnPurchaseFailed)},
    {"onLoginFacebook", "(Ljava/lang/String;)V", reinterpret_cast<void*>(nativeOnLoginFacebook)},
    {"onNotificationPermissionGranted", "(Z)V",
     reinterpret_cast<void*>(nativeOnNotificationPermissionGranted)},
    {"onChangeToken", "(Ljava/lang/String;)V", reinterpret_cast<void*>(nativeOnChangeToken)},
};

constexpr const char* kTextSignature = "()Ljava/lang/String;";

// Local references made by one call go when it ends.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env) : env_(env), pushed_(env->PushLocalFrame(16) == 0) {}
    ~LocalFrame() {
        if (pushed_) env_->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
    bool pushed_;
};

}  // namespace

JniHost::JniHost(JavaVM* vm, jclass hostClass, jclass nativesClass) : vm_(vm) {
    JNIEnv* e = env();
    if (!e) return;
    if (hostClass) hostClass_ = static_cast<jclass>(e->NewGlobalRef(hostClass));
    if (nativesClass) nativesClass_ = static_cast<jclass>(e->NewGlobalRef(nativesClass));
    if (current && current != this)
        engine::log::warn("a second JNI host replaces the first one's native methods");
    current = this;
    if (!nativesClass_) return;
    for (const NativeMethod& native : kNatives) {
        // One by one, so that a class lacking one native still gets the others.
        JNINativeMethod method{const_cast<char*>(native.name), const_cast<char*>(native.signature),
                               native.function};
        if (e->RegisterNatives(nativesClass_, &method, 1) == 0) {
            ++registered_;
        } else {
            failed(e);
        }
    }
}

JniHost::~JniHost() {
    if (current == this) current = nullptr;
    if (JNIEnv* e = env()) {
        if (hostClass_) e->DeleteGlobalRef(hostClass_);
        if (nativesClass_) e->DeleteGlobalRef(nativesClass_);
    }
}

JNIEnv* JniHost::env() const {
    if (!vm_) return nullptr;
    JNIEnv* e = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK) return e;
    // The game's main thread is attached once and stays attached.
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) == JNI_OK) return e;
    return nullptr;
}

bool JniHost::failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

jmethodID JniHost::method(JNIEnv* env, const char* name, const char* signature) const {
    if (!hostClass_) return nullptr;
    jmethodID id = env->GetStaticMethodID(hostClass_, name, signature);
    if (failed(env)) return nullptr;
    return id;
}

std::optional<std::string> JniHost::text(const char* name) {
    JNIEnv* e = env();
    if (!e) return std::nullopt;
    LocalFrame frame(e);
    jmethodID id = method(e, name, kTextSignature);
    if (!id) return std::nullopt;
    auto result = static_cast<jstring>(e->CallStaticObjectMethod(hostClass_, id));
    if (failed(e)) return std::nullopt;
    return result ? fromJava(e, result) : std::string();
}

bool JniHost::call(const char* name) {
    JNIEnv* e = env();
    if (!e) return false;
    LocalFrame frame(e);
    jmethodID id = method(e, name, "()V");
    if (!id) return false;
    e->CallStaticVoidMethod(hostClass_, id);
    return !failed(e);
}

std::optional<bool> JniHost::isConnected() {
    JNIEnv* e = env();
    if (!e) return std::nullopt;
    LocalFrame frame(e);
    jmethodID id = method(e, "isConnected", "()Z");
    if (!id) return std::nullopt;
    jboolean connected = e->CallStaticBooleanMethod(hostClass_, id);
    if (failed(e)) return std::nullopt;
    return connected == JNI_TRUE;
}

bool JniHost::scheduleNotification(int id, long long seconds, const std::string& title,
                                   const std::string& body) {
    JNIEnv* e = env();
    if (!e) return false;
    LocalFrame frame(e);
    jmethodID m = method(e, "scheduleNotification", "(IJLjava/lang/String;Ljava/lang/String;)V");
    if (!m) return false;
    e->CallStaticVoidMethod(hostClass_, m, static_cast<jint>(id), static_cast<jlong>(seconds),
                            toJava(e, title), toJava(e, body));
    return !failed(e);
}

bool JniHost::purchaseProduct(const std::string& productId, int userId) {
    JNIEnv* e = env();
    if (!e) return false;
    LocalFrame frame(e);
    jmethodID m = method(e, "purchaseProduct", "(Ljava/lang/String;I)V");
    if (!m) return false;
    e->CallStaticVoidMethod(hostClass_, m, toJava(e, productId), static_cast<jint>(userId));
    return !failed(e);
}

jstring JniHost::toJava(JNIEnv* env, const std::string& utf8) {
    // NewStringUTF expects modified UTF-8, which writes characters beyond the 16-bit range
    // differently: build UTF-16 so that every character arrives as it is. Bytes that are no
    // UTF-8 become U+FFFD.
    std::vector<jchar> units;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        unsigned c = s[i];
        unsigned code = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 0x6 && i + 1 < n && (s[i + 1] >> 6) == 2) {
            code = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            length = code >= 0x80 ? 2 : 1;
            if (code < 0x80) code = 0xFFFD;
        } else if ((c >> 4) == 0xE && i + 2 < n && (s[i + 1] >> 6) == 2 && (s[i + 2] >> 6) == 2) {
            code = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            length = 3;
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        } else if ((c >> 3) == 0x1E && i + 3 < n && (s[i + 1] >> 6) == 2 && (s[i + 2] >> 6) == 2 &&
                   (s[i + 3] >> 6) == 2) {
            code = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                   (s[i + 3] & 0x3F);
            length = 4;
            if (code < 0x10000 || code > 0x10FFFF) code = 0xFFFD;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (code >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(code));
        }
        i += length;
    }
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

std::string JniHost::fromJava(JNIEnv* env, jstring text) {
    if (!text) return "";
    const jsize length = env->GetStringLength(text);
    std::vector<jchar> units(static_cast<std::size_t>(length));
    env->GetStringRegion(text, 0, length, units.data());
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // a lone surrogate
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace host
