// The desktop host on real files in a folder of its own: identifiers, push token, connectivity,
// the sandbox store in each of its modes and with its dialog, the unacknowledged purchases kept
// for restore, sandbox social sign-in, and local notifications.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"
#include "engine/service/test/TestSupport.h"
#include "engine/testing/SceneTester.h"
#include "engine/ui/Button.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/PurchaseDialog.h"
#include "host/desktop/SandboxStore.h"

namespace {

using host::DesktopHost;

// The public half of the sandbox pair, as the server ships it.
const char* kSandboxPublicKey = R"pem(-----BEGIN PUBLIC KEY-----
MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAm0IpsAzA5fqLe+0aekWt
CZtqq5WV8pUecsaO0NBsQ62G744ZxtM2oCDbP3Gm7QG6GBpwHdZTywSOo+8MTDbS
+28PwtxPjQJgiAN8qiTzOAtlJAV4qmUJ2gUdbfZPSLot5jZDF48dR58WcbglfrEQ
kQFQTvq4c3nSTTSznHJwV75DOzqRi9yYwXLvQnBSviA4O/F3cU7eE4epK9xXGqAy
Phj+Yq1qj9axk4XMthILe+HeMn6it8qI/o2udjaNo13zDDuzU42RNG3M/DwEPSJ0
8bFkl9EzWpoSMbreY9eKCXtJwPZzpha2F/aG3oaUyXsg2KZWPKdn+Wd94GWbke+D
4QIDAQAB
-----END PUBLIC KEY-----
)pem";

// Verifies a Base64 RSA SHA-256 signature with a PEM public key.
bool verifies(const std::string& data, const std::string& signatureBase64,
              const std::string& publicKeyPem) {
    BIO* bio = BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) return false;
    std::vector<unsigned char> signature(signatureBase64.size());
    int size = EVP_DecodeBlock(signature.data(),
                               reinterpret_cast<const unsigned char*>(signatureBase64.data()),
                               static_cast<int>(signatureBase64.size()));
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (auto c = signatureBase64.rbegin(); c != signatureBase64.rend() && *c == '='; ++c) --size;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok =
        size > 0 && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(context, signature.data(), static_cast<std::size_t>(size),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

// A fresh RSA key pair as PEM texts (private, public).
std::pair<std::string, std::string> freshKeyPair() {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* bytes = nullptr;
    long size = BIO_get_mem_data(out, &bytes);
    std::string privatePem(bytes, static_cast<std::size_t>(size));
    BIO_free(out);
    out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, key);
    size = BIO_get_mem_data(out, &bytes);
    std::string publicPem(bytes, static_cast<std::size_t>(size));
    BIO_free(out);
    EVP_PKEY_free(key);
    return {privatePem, publicPem};
}

std::string b64urlDecode(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        acc = (acc << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// What the host called back, in order.
struct Recorder : host::Natives {
    struct Purchase {
        std::string data;
        std::string signature;
        int userId;
    };
    std::vector<Purchase> purchases;
    std::vector<int> failures;
    std::vector<std::string> logins;
    std::vector<bool> permissions;

    void onPurchaseProduct(const std::string& data, const std::string& signature,
                           int userId) override {
        purchases.push_back({data, signature, userId});
    }
    void onPurchaseFailed(int code) override { failures.push_back(code); }
    void onLoginFacebook(const std::string& token) override { logins.push_back(token); }
    void onNotificationPermissionGranted(bool granted) override { permissions.push_back(granted); }
    void onChangeToken(const std::string&) override {}
};

class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        unsetenv("OVANTIS_HOST_STORE_MODE");
        unsetenv("OVANTIS_HOST_OFFLINE");
    }
    void TearDown() override {
        engine::FileUtils::getInstance()->setSearchPaths({});
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::current().clear();
    }

    std::unique_ptr<DesktopHost> makeHost(const std::string& folder = "host", bool dialog = false,
                                          const std::string& user = "1000:nefertari") {
        DesktopHost::Options options;
        options.askWithDialog = dialog;
        options.dataFolder = dir_ / folder;
        options.machineId = "5f1c0a9e2b7d4c3e8a6f9b0d1e2c3a4b";
        options.user = user;
        auto made = std::make_unique<DesktopHost>(options, &settings_);
        made->setNatives(&natives_);
        return made;
    }
    // Runs what the host posted for the main thread.
    void drain() { engine::Director::getInstance()->getMainThreadQueue().drain(); }

    testsupport::TempDir dir_;
    engine::Settings settings_;
    Recorder natives_;
};

TEST_F(DesktopHostTest, IdentifiersAreStablePerUserAndNeverShowTheMachineId) {
    const std::string machine = "5f1c0a9e2b7d4c3e8a6f9b0d1e2c3a4b";
    auto a = host::DeviceIdentity::derive(machine, "1000:nefertari");
    auto again = host::DeviceIdentity::derive(machine, "1000:nefertari");
    auto otherUser = host::DeviceIdentity::derive(machine, "1001:ramses");
    auto otherMachine = host::DeviceIdentity::derive("0000aaaa", "1000:nefertari");
    EXPECT_EQ(a.deviceId, again.deviceId);
    EXPECT_EQ(a.androidId, again.androidId);
    EXPECT_EQ(a.deviceInfo, again.deviceInfo);
    for (const auto& other : {otherUser, otherMachine}) {
        EXPECT_NE(a.deviceId, other.deviceId);
        EXPECT_NE(a.androidId, other.androidId);
        EXPECT_NE(a.deviceInfo, other.deviceInfo);
    }
    EXPECT_EQ(a.deviceId.size(), 32u);
    EXPECT_EQ(a.androidId.size(), 16u);
    EXPECT_EQ(a.deviceInfo.rfind("desktop-", 0), 0u);
    for (const std::string& id : {a.deviceId, a.androidId, a.deviceInfo.substr(8)}) {
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(machine.find(id.substr(0, 8)), std::string::npos) << "a hash, not the id";
    }

    // Through the host; the push token belongs to the installation (its folder).
    auto first = makeHost();
    auto second = makeHost();
    EXPECT_EQ(*first->getDeviceID(), a.deviceId);
    EXPECT_EQ(*first->getAndroidID(), a.androidId);
    EXPECT_EQ(*first->getDeviceInfo(), a.deviceInfo);
    std::string token = *first->getNotificationToken();
    EXPECT_EQ(token.rfind("sbx-push-", 0), 0u);
    EXPECT_EQ(*second->getNotificationToken(), token) << "kept across runs";
    EXPECT_NE(*makeHost("another-install")->getNotificationToken(), token);
    EXPECT_EQ(*first->getBundleID(), "com.corvane.Ovantis");

    // The system's own: the same on every run, and fit for a "::" field.
    DesktopHost::Options system;
    system.dataFolder = dir_ / "system";
    DesktopHost one(system, &settings_), two(system, &settings_);
    EXPECT_EQ(*one.getDeviceID(), *two.getDeviceID());
    EXPECT_EQ(one.getDeviceID()->size(), 32u);
    for (const std::string& text : {*one.getDeviceModel(), *one.getOSVersion()}) {
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find(':'), std::string::npos) << text;
        EXPECT_LE(text.size(), 64u);
    }
}

TEST_F(DesktopHostTest, ADeviceNameMakesEachClientOfOneUserItsOwnPlayer) {
    const std::string machine = "5f1c0a9e2b7d4c3e8a6f9b0d1e2c3a4b";
    // Without a name the identifiers are exactly those every existing player signed in with.
    for (const auto& plain : {host::DeviceIdentity::derive(machine, "1000:nefertari"),
                              host::DeviceIdentity::derive(machine, "1000:nefertari", "")}) {
        EXPECT_EQ(plain.deviceId, "283e05fc88a55da51371cb89c41104a2");
        EXPECT_EQ(plain.androidId, "c9917bab98669ab9");
        EXPECT_EQ(plain.deviceInfo, "desktop-bac38ecfba90675b");
    }
    auto plain = host::DeviceIdentity::derive(machine, "1000:nefertari");
    auto bot1 = host::DeviceIdentity::derive(machine, "1000:nefertari", "bot-1");
    auto bot2 = host::DeviceIdentity::derive(machine, "1000:nefertari", "bot-2");
    EXPECT_EQ(host::DeviceIdentity::derive(machine, "1000:nefertari", "bot-1").deviceId,
              bot1.deviceId);
    for (const auto& [a, b] : {std::pair{plain, bot1}, {plain, bot2}, {bot1, bot2}}) {
        EXPECT_NE(a.deviceId, b.deviceId);
        EXPECT_NE(a.androidId, b.androidId);
        EXPECT_NE(a.deviceInfo, b.deviceInfo);
    }

    // Through the host: the setting (OVANTIS_HOST_DEVICE_NAME in the environment) names it.
    settings_.set("host.device_name", "bot-1");
    auto named = makeHost();
    EXPECT_EQ(*named->getDeviceID(), bot1.deviceId);
    EXPECT_EQ(*named->getAndroidID(), bot1.androidId);
    EXPECT_EQ(*named->getDeviceInfo(), bot1.deviceInfo);
    settings_.set("host.device_name", "");
    EXPECT_EQ(*makeHost()->getDeviceID(), plain.deviceId);
}

TEST_F(DesktopHostTest, ConnectedUnlessASettingSaysOffline) {
    auto made = makeHost();
    EXPECT_TRUE(*made->isConnected());
    settings_.set("host.offline", "true");
    EXPECT_FALSE(*made->isConnected());
    settings_.set("host.offline", "no");
    EXPECT_TRUE(*made->isConnected());
}

TEST_F(DesktopHostTest, AnApprovedPurchaseIsSignedAndKeptUntilTheServerAcknowledgesIt) {
    auto clock = std::make_shared<engine::ManualClock>(1'767'225'600);
    auto previous = engine::Clock::set(clock);
    auto made = makeHost();
    EXPECT_TRUE(made->purchaseProduct("com.corvane.ovantis.iap.coin3", 12));
    EXPECT_TRUE(natives_.purchases.empty()) << "the store answers later, on the main thread";
    EXPECT_TRUE(made->purchaseProduct("com.corvane.ovantis.iap.coin3", 12));
    drain();
    ASSERT_EQ(natives_.purchases.size(), 2u);
    const Recorder::Purchase& p = natives_.purchases[0];
    EXPECT_EQ(p.userId, 12);
    EXPECT_EQ(p.data.find(' '), std::string::npos);
    EXPECT_EQ(p.data.find("::"), std::string::npos);
    EXPECT_EQ(p.data.rfind(R"({"orderId":"SBX.)", 0), 0u) << p.data;
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(p.data.c_str()).HasParseError()) << p.data;
    EXPECT_EQ(json.MemberCount(), 5u);
    EXPECT_STREQ(json["packageName"].GetString(), "com.corvane.Ovantis");
    EXPECT_STREQ(json["productId"].GetString(), "com.corvane.ovantis.iap.coin3");
    EXPECT_EQ(json["purchaseTime"].GetInt64(), 1'767'225'600'000LL);
    std::string token = json["purchaseToken"].GetString();
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(natives_.purchases[1].data.find(token), std::string::npos)
        << "every purchase has its own token";
    EXPECT_TRUE(verifies(p.data, p.signature, kSandboxPublicKey))
        << "signed with the sandbox key whose public half the server has";
    EXPECT_FALSE(verifies(p.data + " ", p.signature, kSandboxPublicKey));

    // Kept until the server says it took the log; a restore (also after a restart) sends the
    // rest again.
    made->purchaseLogged(p.data, false);
    made->purchaseLogged(natives_.purchases[1].data, true);
    natives_.purchases.clear();
    auto restarted = makeHost();
    EXPECT_TRUE(restarted->restoreProduct());
    drain();
    ASSERT_EQ(natives_.purchases.size(), 1u);
    EXPECT_EQ(natives_.purchases[0].data, p.data);
    EXPECT_EQ(natives_.purchases[0].signature, p.signature);
    EXPECT_EQ(natives_.purchases[0].userId, 12);
    restarted->purchaseLogged(p.data, true);
    natives_.purchases.clear();
    restarted->restoreProduct();
    drain();
    EXPECT_TRUE(natives_.purchases.empty());
    engine::Clock::set(previous);
}

TEST_F(DesktopHostTest, HeadlessTheSettingCancelsOrFailsThePurchaseAndAnUnknownModeApproves) {
    testsupport::WarningCapture warnings;
    struct Case {
        const char* mode;
        const char* code;
        const char* product;
        int failure;
    } cases[] = {
        {"cancel", "", "com.corvane.ovantis.iap.coin1", 1},
        {"fail", "3", "com.corvane.ovantis.iap.coin1", 3},
        {"fail", "", "com.corvane.ovantis.iap.coin1", 6},
        {"fail", "1", "com.corvane.ovantis.iap.coin1", 6},  // a failure never passes as a cancel
        {"fail", "-4", "com.corvane.ovantis.iap.coin1", 6},
        {"approve", "", "com.corvane ovantis", 4},
        {"approve", "", "", 4},
        {"approve", "", "a\"b", 4},
        {"approve", "", "a::b", 4},
    };
    auto made = makeHost();
    for (const Case& c : cases) {
        settings_.set("host.store_mode", c.mode);
        settings_.set("host.store_fail_code", c.code);
        natives_.failures.clear();
        made->purchaseProduct(c.product, 12);
        drain();
        EXPECT_EQ(natives_.failures, std::vector<int>{c.failure}) << c.mode << " " << c.code;
    }
    EXPECT_TRUE(natives_.purchases.empty());
    EXPECT_TRUE(made->pendingPurchases().load().empty());
    EXPECT_FALSE(warnings.any("host.store_mode"));

    // A mode of the wrong form is warned about (never quoted) and the default, approve, is used.
    settings_.set("host.store_mode", "sometimes");
    settings_.set("host.store_fail_code", "3");
    natives_.failures.clear();
    made->purchaseProduct("com.corvane.ovantis.iap.coin1", 12);
    drain();
    EXPECT_TRUE(natives_.failures.empty());
    EXPECT_EQ(natives_.purchases.size(), 1u);
    EXPECT_TRUE(warnings.any("host.store_mode"));
    EXPECT_FALSE(warnings.any("sometimes"));
}

TEST_F(DesktopHostTest, TheStoreKeyIsASettingAndNeverPrinted) {
    testsupport::WarningCapture warnings;
    auto [privatePem, publicPem] = freshKeyPair();
    std::ofstream(dir_ / "own.pem") << privatePem;
    std::ofstream(dir_ / "public.pem") << publicPem;
    std::ofstream(dir_ / "junk.pem")
        << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    auto made = makeHost();

    settings_.set("host.store_private_key_file", dir_ / "own.pem");
    made->purchaseProduct("com.corvane.ovantis.iap.chip1", 7);
    drain();
    ASSERT_EQ(natives_.purchases.size(), 1u);
    EXPECT_TRUE(verifies(natives_.purchases[0].data, natives_.purchases[0].signature, publicPem));
    EXPECT_FALSE(
        verifies(natives_.purchases[0].data, natives_.purchases[0].signature, kSandboxPublicKey));

    for (const char* file : {"public.pem", "junk.pem", "missing.pem"}) {
        natives_.failures.clear();
        settings_.set("host.store_private_key_file", dir_ / file);
        made->purchaseProduct("com.corvane.ovantis.iap.chip1", 7);
        drain();
        EXPECT_EQ(natives_.failures, std::vector<int>{DesktopHost::kCodeError}) << file;
    }
    EXPECT_EQ(made->pendingPurchases().load().size(), 1u);
    EXPECT_TRUE(warnings.any("host.store_private_key_file"));
    for (const std::string& warning : warnings.warnings()) {
        EXPECT_EQ(warning.find("BEGIN"), std::string::npos) << warning;
        EXPECT_EQ(warning.find(privatePem.substr(40, 20)), std::string::npos) << warning;
    }
}

TEST_F(DesktopHostTest, WithAWindowThePlayerConfirmsInADialog) {
    engine::SceneTester tester({1136, 640});
    engine::FileUtils::getInstance()->setSearchPaths({std::string(OVANTIS_ASSETS_DIR) + "/"});
    engine::Scene* scene = engine::Scene::create();
    int tappedBelow = 0;
    engine::Button* below = engine::Button::create("images/CommonImages/btn_purple.png");
    below->setName("below");
    below->setPosition({100, 600});
    below->addClickEventListener([&](engine::Ref*) { ++tappedBelow; });
    scene->addChild(below);
    tester.run(scene);
    tester.advance(0.1);
    settings_.set("host.store_mode", "fail");  // the dialog decides, not the setting

    auto made = makeHost("host", true);
    made->purchaseProduct("com.corvane.ovantis.iap.chip4", 12);
    engine::Node* dialog = tester.findByName(host::PurchaseDialog::kName);
    ASSERT_TRUE(dialog && tester.isShown(dialog)) << tester.dumpTree();
    // A product the store does not list is named by its id, and said to be unlisted.
    EXPECT_NE(tester.findByTextContaining("Buy com.corvane.ovantis.iap.chip4 (not listed)?"),
              nullptr);
    EXPECT_TRUE(tester.tap(below));
    EXPECT_EQ(tappedBelow, 0) << "the dialog keeps touches from what lies below";
    ASSERT_TRUE(tester.tap(host::PurchaseDialog::kBuyName));
    tester.advance(0.1);
    EXPECT_EQ(tester.findByName(host::PurchaseDialog::kName), nullptr);
    ASSERT_EQ(natives_.purchases.size(), 1u);
    EXPECT_TRUE(
        verifies(natives_.purchases[0].data, natives_.purchases[0].signature, kSandboxPublicKey));

    made->purchaseProduct("com.corvane.ovantis.iap.chip4", 12);
    ASSERT_TRUE(tester.tap(host::PurchaseDialog::kCancelName)) << tester.dumpTree();
    tester.advance(0.1);
    EXPECT_EQ(natives_.failures, std::vector<int>{DesktopHost::kCodeCancelled});
    EXPECT_EQ(tester.findByName(host::PurchaseDialog::kName), nullptr);
    EXPECT_EQ(tappedBelow, 0);

    // The back key (Escape) cancels as CANCEL does, and what lies below never hears it.
    int backsBelow = 0;
    auto* belowKeys = engine::EventListenerKeyboard::create();
    belowKeys->onKeyPressed = [&](engine::KeyCode) {
        ++backsBelow;
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        belowKeys, below);
    made->purchaseProduct("com.corvane.ovantis.iap.chip4", 12);
    ASSERT_NE(tester.findByName(host::PurchaseDialog::kName), nullptr);
    EXPECT_TRUE(
        engine::Director::getInstance()->getEventDispatcher()->keyPressed(engine::KeyCode::Back));
    tester.advance(0.1);
    EXPECT_EQ(natives_.failures,
              (std::vector<int>{DesktopHost::kCodeCancelled, DesktopHost::kCodeCancelled}));
    EXPECT_EQ(tester.findByName(host::PurchaseDialog::kName), nullptr);
    EXPECT_EQ(backsBelow, 0);
    EXPECT_EQ(natives_.purchases.size(), 1u);

    // The host gone while its dialog is up: the answer goes nowhere.
    made->purchaseProduct("com.corvane.ovantis.iap.chip4", 12);
    made.reset();
    ASSERT_TRUE(tester.tap(host::PurchaseDialog::kBuyName));
    tester.advance(0.1);
    EXPECT_EQ(natives_.purchases.size(), 1u);
}

TEST_F(DesktopHostTest, SandboxSignInIssuesTheServersTokenWithTheConfiguredName) {
    settings_.set("host.social_name", "Queen Nefertari");
    settings_.set("host.social_secret", "test-social-secret");
    auto made = makeHost();
    EXPECT_EQ(*made->getAccessToken(), "") << "not signed in yet";
    made->loginFacebook();
    drain();
    ASSERT_EQ(natives_.logins.size(), 1u);
    const std::string token = natives_.logins[0];
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t dot = token.find('.', start);
        parts.push_back(token.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    ASSERT_EQ(parts.size(), 4u) << token;
    EXPECT_EQ(parts[0], "v1");
    EXPECT_EQ(b64urlDecode(parts[1]).rfind("sbx-", 0), 0u);
    EXPECT_EQ(b64urlDecode(parts[2]), "Queen Nefertari");
    std::string body = parts[0] + "." + parts[1] + "." + parts[2];
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    HMAC(EVP_sha256(), "test-social-secret", 18,
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &size);
    EXPECT_EQ(b64urlDecode(parts[3]), std::string(reinterpret_cast<char*>(mac), size));
    EXPECT_EQ(token.find_first_of(" :=+/"), std::string::npos) << "fits a payload field";

    EXPECT_EQ(*made->getAccessToken(), token);
    EXPECT_EQ(*makeHost()->getAccessToken(), token) << "still signed in after a restart";
    made->logoutFacebook();
    EXPECT_EQ(*made->getAccessToken(), "");

    settings_.set("host.social_mode", "cancel");
    made->loginFacebook();
    drain();
    EXPECT_EQ(natives_.logins.back(), "");
    EXPECT_EQ(*made->getAccessToken(), "");
    EXPECT_EQ(host::makeSandboxSocialToken("a", "", "s").substr(0, 7), "v1.YQ..");
}

TEST_F(DesktopHostTest, NotificationsAreKeptInTheDataFolderUntilTheyAreDue) {
    auto clock = std::make_shared<engine::ManualClock>(1'800'000'000);
    auto previous = engine::Clock::set(clock);
    auto made = makeHost();
    made->requestNotificationPermission();
    drain();
    EXPECT_EQ(natives_.permissions, std::vector<bool>{true});

    made->scheduleNotification(100, 600, "Daily Bonus is ready!!", "Come and collect it!");
    made->scheduleNotification(300, 259200, "Daily Bonus is ready!!", "Collect it!");
    made->scheduleNotification(100, 60, "Daily Bonus is ready!!", "Come now!");
    made->scheduleNotification(7, -5, "past", "never");
    auto kept = makeHost()->notificationLog().load();  // as another run reads the file
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, 100);
    EXPECT_EQ(kept[0].due, 1'800'000'060);
    EXPECT_EQ(kept[0].body, "Come now!");
    EXPECT_EQ(kept[1].id, 300);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "host/notifications.json"));

    clock->advance(61);
    made->deliverDueNotifications();  // shown through the desktop when it can, then gone
    kept = made->notificationLog().load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, 300);
    made->unscheduleAllNotifications();
    EXPECT_TRUE(made->notificationLog().load().empty());

    // A damaged file is set aside and the log starts afresh.
    testsupport::WarningCapture warnings;
    std::ofstream(dir_ / "host/notifications.json") << "{\"format\": 3";
    EXPECT_TRUE(made->notificationLog().load().empty());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "host/notifications.json.damaged"));
    made->scheduleNotification(500, 10, "Rank Up!", "Play");
    EXPECT_EQ(made->notificationLog().load().size(), 1u);
    engine::Clock::set(previous);
}

TEST_F(DesktopHostTest, StoreLinksAreNotOpenedOnTheDesktop) {
    testsupport::WarningCapture warnings;
    auto made = makeHost();
    EXPECT_EQ(made->openURL("market://details?id=com.corvane.Ovantis"), false);
    EXPECT_EQ(made->openURL("https://play.example.org/"), std::nullopt)
        << "web links go to the engine's application";
}

}  // namespace
