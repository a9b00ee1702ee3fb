// Screens and the host's kept callbacks: a screen that leaves takes back the callbacks it gave,
// so the host's later answer never reaches it; a callback another screen gave since stays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/testing/SceneTester.h"
#include "game/common/Common.h"
#include "game/net/NativeHelper.h"
#include "host/testing/ScriptedHost.h"

namespace {

class HostCallbackScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto scripted = std::make_unique<host::ScriptedHost>();
        host_ = scripted.get();
        NativeHelper::setHost(std::move(scripted));
    }
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        tester_.director()->reset();
    }

    // A scene holding one screen.
    Common* show() {
        engine::Scene* scene = engine::Scene::create();
        Common* screen = Common::create();
        scene->addChild(screen);
        tester_.run(scene);
        tester_.advance(0.1);
        return screen;
    }

    engine::SceneTester tester_;
    host::ScriptedHost* host_ = nullptr;
};

TEST_F(HostCallbackScreenTest, AScreenThatLeavesTakesBackItsHostCallbacks) {
    std::vector<std::string> seen;
    Common* first = show();
    NativeHelper::loginFacebook([&](const std::string& t) { seen.push_back("first login " + t); },
                                first);
    NativeHelper::purchaseProduct(
        "com.corvane.ovantis.iap.coins1000", 12,
        [&](engine::HttpClient*, engine::HttpResponse*, int code) {
            seen.push_back("first purchase " + std::to_string(code));
        },
        first);

    Common* second = show();  // the first screen leaves
    EXPECT_FALSE(NativeHelper::callback_loginFacebook);
    EXPECT_FALSE(NativeHelper::callback_purchaseProduct);
    host_->answerLogin("v1.late");
    host_->failPurchase(1);
    EXPECT_TRUE(seen.empty()) << "nothing reaches a screen that has gone";

    NativeHelper::requestNotificationPermission(
        [&](bool granted) { seen.push_back(granted ? "second granted" : "second refused"); },
        second);
    show();  // the second leaves too
    host_->answerPermission(true);
    EXPECT_TRUE(seen.empty());

    // A popup that closes takes back only its own: the screen's callback given later stays.
    Common* screen = show();
    Common* popup = Common::create();
    screen->addChild(popup);
    NativeHelper::purchaseProduct(
        "com.corvane.ovantis.iap.chips10", 12,
        [&](engine::HttpClient*, engine::HttpResponse*, int) { seen.push_back("popup"); }, popup);
    NativeHelper::loginFacebook([&](const std::string&) { seen.push_back("screen login"); },
                                screen);
    popup->removeFromParent();
    host_->failPurchase(3);
    host_->answerLogin("v1.token");
    EXPECT_EQ(seen, std::vector<std::string>{"screen login"});
}

}  // namespace
