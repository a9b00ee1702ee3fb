// The JNI host on a real JVM created in this process: every call reaches the Java host class
// with its name and signature, the host's answers come back through the registered natives on
// the main thread and follow the kept-callback rules, and a class that lacks methods (or whose
// methods throw) gives the fallbacks without leaving an exception behind.
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/TaskQueue.h"
#include "engine/service/Application.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "host/jni/JniHost.h"

#ifndef OVANTIS_JNI_TEST_CLASSES
#error "the test needs OVANTIS_JNI_TEST_CLASSES, the folder of the compiled test host classes"
#endif

namespace {

// One JVM for the whole process (a process can create only one); it lives until the end.
JNIEnv* jvmEnv(JavaVM** vmOut = nullptr) {
    static JavaVM* vm = nullptr;
    static JNIEnv* env = nullptr;
    if (!vm) {
        std::string classPath = std::string("-Djava.class.path=") + OVANTIS_JNI_TEST_CLASSES;
        // -Xcheck:jni reports every misuse of JNI; no performance data file is left in /tmp.
        JavaVMOption options[3];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("-XX:-UsePerfData");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            vm = nullptr;
            env = nullptr;
        }
    }
    if (vmOut) *vmOut = vm;
    return env;
}

class JniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = jvmEnv(&vm_);
        ASSERT_NE(env_, nullptr) << "no JVM";
        testHost_ = env_->FindClass("com/corvane/ovantis/test/TestHost");
        partialHost_ = env_->FindClass("com/corvane/ovantis/test/PartialHost");
        ASSERT_TRUE(testHost_ && partialHost_) << "test host classes missing";
        setenv("LC_ALL", "en_GB.UTF-8", 1);
        RequestEnvelope::setBaseUrl("http://127.0.0.1:8080/Ovantis");
        auto client = std::make_unique<engine::ScriptedHttpClient>(answers_);
        http_ = client.get();
        engine::HttpClient::setInstance(std::move(client));
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());
        mainThread_ = std::this_thread::get_id();
        takeCalls();
    }
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        engine::HttpClient::destroyInstance();
        engine::Application::setInstance(nullptr);
        RequestEnvelope::setBaseUrl("");
        unsetenv("LC_ALL");
        EXPECT_FALSE(env_ && env_->ExceptionCheck()) << "no Java exception left pending";
        if (env_) env_->ExceptionClear();
        engine::AutoreleasePool::current().clear();
    }

    host::JniHost* useHost(jclass hostClass, jclass nativesClass) {
        auto made = std::make_unique<host::JniHost>(vm_, hostClass, nativesClass);
        host::JniHost* raw = made.get();
        NativeHelper::setHost(std::move(made));
        return raw;
    }
    // The calls the Java host recorded since the last take, one a line.
    std::string takeCalls() {
        jmethodID take = env_->GetStaticMethodID(testHost_, "takeCalls", "()Ljava/lang/String;");
        auto calls = static_cast<jstring>(env_->CallStaticObjectMethod(testHost_, take));
        EXPECT_FALSE(env_->ExceptionCheck());
        std::string text = host::JniHost::fromJava(env_, calls);
        env_->DeleteLocalRef(calls);
        return text;
    }
    // The Java host's waiting answers, run on this (the main) thread.
    int deliver() {
        jmethodID run = env_->GetStaticMethodID(testHost_, "deliver", "()I");
        int ran = env_->CallStaticIntMethod(testHost_, run);
        EXPECT_FALSE(env_->ExceptionCheck()) << "a native let an exception through";
        return ran;
    }
    void setStatic(const char* field, const char* signature, jvalue value) {
        jfieldID id = env_->GetStaticFieldID(testHost_, field, signature);
        EXPECT_FALSE(env_->ExceptionCheck());
        if (signature[0] == 'Z') {
            env_->SetStaticBooleanField(testHost_, id, value.z);
        } else {
            env_->SetStaticObjectField(testHost_, id, value.l);
        }
    }
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }

    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
    jclass testHost_ = nullptr;
    jclass partialHost_ = nullptr;
    engine::TaskQueue answers_;
    engine::ScriptedHttpClient* http_ = nullptr;
    std::thread::id mainThread_;
};

TEST_F(JniHostTest, EveryCallReachesTheHostClassWithItsSignature) {
    host::JniHost* jni = useHost(testHost_, testHost_);
    EXPECT_EQ(jni->registeredNatives(), 5);

    EXPECT_EQ(NativeHelper::getDeviceID(), "jni-device-1");
    EXPECT_EQ(NativeHelper::getAndroidID(), "a1b2c3d4e5f60718");
    EXPECT_EQ(NativeHelper::getDeviceInfo(), "Pixel|8");
    EXPECT_EQ(NativeHelper::getBundleID(), "com.corvane.Ovantis");
    EXPECT_EQ(NativeHelper::getDeviceModel(), "Pixel 8 Pro");
    EXPECT_EQ(NativeHelper::getOSVersion(), "14");
    EXPECT_EQ(NativeHelper::getNotificationToken(), "fcm-token-\xc3\xa9");
    EXPECT_EQ(NativeHelper::getAccessToken(), "") << "a null string is the empty text";
    setStatic("accessToken", "Ljava/lang/String;",
              jvalue{.l = host::JniHost::toJava(env_, "v1.held")});
    EXPECT_EQ(NativeHelper::getAccessToken(), "v1.held");
    EXPECT_FALSE(NativeHelper::isConnected());
    setStatic("connected", "Z", jvalue{.z = JNI_TRUE});
    EXPECT_TRUE(NativeHelper::isConnected());
    NativeHelper::scheduleNotification(100, 86400LL * 40,
                                       "\xf0\x9f\x8e\x81"
                                       "Daily Bonus is ready!!",
                                       "Come and visit now to collect your Daily Bonus!");
    NativeHelper::unscheduleAllNotifications();
    NativeHelper::logoutFacebook();
    NativeHelper::purchaseProduct("com.corvane.ovantis.iap.coin2", 12, nullptr);
    NativeHelper::restoreProduct(nullptr);
    NativeHelper::loginFacebook(nullptr);
    NativeHelper::requestNotificationPermission(nullptr);

    EXPECT_EQ(takeCalls(),
              "getDeviceID() on main\n"
              "getAndroidID() on main\n"
              "getDeviceInfo() on main\n"
              "getBundleID() on main\n"
              "getDeviceModel() on main\n"
              "getOSVersion() on main\n"
              "getNotificationToken() on main\n"
              "getAccessToken() on main\n"
              "getAccessToken() on main\n"
              "isConnected() on main\n"
              "isConnected() on main\n"
              "scheduleNotification(100,3456000,\xf0\x9f\x8e\x81"
              "Daily Bonus is ready!!,Come and visit now to collect your Daily Bonus!) on main\n"
              "unscheduleAllNotifications() on main\n"
              "logoutFacebook() on main\n"
              "purchaseProduct(com.corvane.ovantis.iap.coin2,12) on main\n"
              "restoreProduct() on main\n"
              "loginFacebook() on main\n"
              "requestNotificationPermission() on main");
    deliver();
}

TEST_F(JniHostTest, TheHostsAnswersComeBackThroughTheNativesOnTheMainThread) {
    useHost(testHost_, testHost_);
    std::vector<bool> granted;
    std::vector<std::string> tokens;
    struct Purchase {
        bool response;
        long status;
        int code;
        bool mainThread;
    };
    std::vector<Purchase> purchases;
    int owner = 0;
    NativeHelper::requestNotificationPermission([&](bool g) { granted.push_back(g); }, &owner);
    NativeHelper::loginFacebook([&](const std::string& t) { tokens.push_back(t); }, &owner);
    NativeHelper::purchaseProduct(
        "com.corvane.ovantis.iap.chip3", 12,
        [&](engine::HttpClient*, engine::HttpResponse* response, int code) {
            purchases.push_back({response != nullptr, response ? response->getResponseCode() : -1,
                                 code, onMainThread()});
        },
        &owner);
    EXPECT_TRUE(granted.empty() && tokens.empty()) << "the host answers later";
    EXPECT_EQ(deliver(), 3);
    EXPECT_EQ(granted, std::vector<bool>{true});
    EXPECT_EQ(tokens, std::vector<std::string>{"v1.jni-token"});
    EXPECT_TRUE(NativeHelper::callback_loginFacebook) << "stays kept";
    EXPECT_TRUE(NativeHelper::callback_notificationPermissionGranted) << "stays kept";

    // The purchase went to the server as a purchase log; its answer reaches the kept callback.
    ASSERT_EQ(http_->getSent().size(), 1u);
    const std::string url = http_->getSent()[0].request->getUrl();
    EXPECT_NE(
        url.find("/user_new/setPaylog?data=google::12::com.corvane.Ovantis::1.33.1.2&receipt="),
        std::string::npos)
        << url;
    http_->respond("setPaylog", 200, R"({"result_packet":{"status":0}})");
    answers_.drain();
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_TRUE(purchases[0].response);
    EXPECT_EQ(purchases[0].status, 200);
    EXPECT_EQ(purchases[0].code, 0);
    EXPECT_TRUE(purchases[0].mainThread);
    EXPECT_TRUE(NativeHelper::callback_purchaseProduct) << "stays kept after a logged purchase";

    // A cancelled purchase: called with (none, none, 1) and cleared.
    NativeHelper::purchaseProduct(
        "cancelled.product", 12,
        [&](engine::HttpClient* client, engine::HttpResponse* response, int code) {
            purchases.push_back(
                {client != nullptr || response != nullptr, -1, code, onMainThread()});
        },
        &owner);
    deliver();
    ASSERT_EQ(purchases.size(), 2u);
    EXPECT_FALSE(purchases[1].response);
    EXPECT_EQ(purchases[1].code, 1);
    EXPECT_FALSE(NativeHelper::callback_purchaseProduct);

    // The screen goes away: the host's later answers reach nobody, and nothing breaks.
    NativeHelper::loginFacebook([&](const std::string& t) { tokens.push_back(t); }, &owner);
    NativeHelper::clearCallbacks(&owner);
    deliver();
    EXPECT_EQ(tokens.size(), 1u);
    EXPECT_EQ(granted.size(), 1u);

    // The push token's change is ignored.
    jmethodID change = env_->GetStaticMethodID(testHost_, "changeToken", "(Ljava/lang/String;)V");
    ASSERT_FALSE(env_->ExceptionCheck());
    env_->CallStaticVoidMethod(testHost_, change, host::JniHost::toJava(env_, "new-token"));
    EXPECT_FALSE(env_->ExceptionCheck());
    takeCalls();
}

TEST_F(JniHostTest, AHostClassLackingMethodsGivesTheFallbacks) {
    host::JniHost* jni = useHost(partialHost_, partialHost_);
    EXPECT_EQ(jni->registeredNatives(), 1) << "only onPurchaseFailed is declared";

    EXPECT_EQ(NativeHelper::getDeviceID(), "partial-device");
    EXPECT_EQ(NativeHelper::getAndroidID(), "") << "a method that throws";
    EXPECT_EQ(NativeHelper::getBundleID(), "") << "not static";
    EXPECT_EQ(NativeHelper::getDeviceModel(), "") << "missing";
    EXPECT_TRUE(NativeHelper::isConnected()) << "another signature";
    NativeHelper::scheduleNotification(300, 259200, "t", "b");  // another signature: nothing
    NativeHelper::unscheduleAllNotifications();
    NativeHelper::logoutFacebook();

    std::vector<bool> granted;
    std::vector<std::string> tokens;
    std::vector<int> codes;
    auto purchase = [&](engine::HttpClient* client, engine::HttpResponse* response, int code) {
        EXPECT_EQ(client, nullptr);
        EXPECT_EQ(response, nullptr);
        codes.push_back(code);
    };
    NativeHelper::requestNotificationPermission([&](bool g) { granted.push_back(g); });
    NativeHelper::loginFacebook([&](const std::string& t) { tokens.push_back(t); });
    NativeHelper::purchaseProduct("com.corvane.ovantis.iap.coin1", 12, purchase);
    NativeHelper::restoreProduct(purchase);  // present, but throws: no purchasing
    EXPECT_EQ(granted, std::vector<bool>{false});
    EXPECT_EQ(tokens, std::vector<std::string>{""});
    EXPECT_EQ(codes, (std::vector<int>{100, 100}));
    EXPECT_TRUE(http_->getSent().empty());

    jfieldID thrown = env_->GetStaticFieldID(partialHost_, "throwsCalled", "I");
    ASSERT_FALSE(env_->ExceptionCheck());
    EXPECT_EQ(env_->GetStaticIntField(partialHost_, thrown), 1);
}

TEST_F(JniHostTest, TextCrossesIntoJavaAndBackUnchanged) {
    const std::string texts[] = {
        "",
        "plain ASCII 123",
        "\xf0\x9f\x8e\x81\xf0\x9f\x8f\x86 emoji beyond 16 bits",
        "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 caf\xc3\xa9",
        std::string("a\0b", 3),
    };
    for (const std::string& text : texts) {
        jstring java = host::JniHost::toJava(env_, text);
        ASSERT_FALSE(env_->ExceptionCheck());
        EXPECT_EQ(host::JniHost::fromJava(env_, java), text);
        env_->DeleteLocalRef(java);
    }
    jstring emoji = host::JniHost::toJava(env_, "\xf0\x9f\x8e\x81");
    EXPECT_EQ(env_->GetStringLength(emoji), 2) << "one surrogate pair";
    env_->DeleteLocalRef(emoji);
    // Bytes that are no UTF-8 arrive as U+FFFD.
    jstring broken = host::JniHost::toJava(env_,
                                           "a\xff"
                                           "b\xc3");
    EXPECT_EQ(host::JniHost::fromJava(env_, broken),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
    env_->DeleteLocalRef(broken);
    EXPECT_EQ(host::JniHost::fromJava(env_, nullptr), "");
}

}  // namespace
