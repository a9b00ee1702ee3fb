// The shop against the real ovantis-server on loopback, with the desktop host's sandbox store and
// the real HTTP client: each pack bought changes the balances the player sees by exactly what the
// server booked for it, and the same store purchase logged again books and changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/HttpResponse.h"
#include "engine/service/Settings.h"
#include "engine/testing/SceneTester.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/common/TextUtils.h"
#include "game/meta/ShopLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/SandboxStore.h"
#include "server/storage/Connection.h"
#include "server/test/TestDatabase.h"
#include "tests/server/GameServer.h"

namespace {

using server::testing::TestDatabase;

// What the player sees, in the order coins, chips, keys, then the six power items.
using Shown = std::array<long, 9>;

class ShopServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Sqlite);
        dir_ = db_->dir();
        server_.prepare(dir_.string() + "/");
        server_.database = db_->url();
        server_.runFramesWith([this] { tester_.frame(); });
        ASSERT_NO_FATAL_FAILURE(server_.start());
        engine::HttpClient::setInstance(nullptr);  // the real client
        engine::Application::setInstance(std::make_unique<engine::RecordingApplication>());
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({std::string(OVANTIS_ASSETS_DIR) + "/"});
        files->setWritablePath((dir_ / "player").string() + "/");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "images/Pack/loading.plist");

        host::DesktopHost::Options options;
        options.dataFolder = (dir_ / "player" / "host").string();
        options.machineId = "0b1c2d3e4f5a6b7c";
        options.user = "1000:ramesses";
        auto made = std::make_unique<host::DesktopHost>(options, &settings_);
        desktop_ = made.get();
        NativeHelper::setHost(std::move(made));
        UserData::getInstance()->initRewardData();
    }

    void TearDown() override {
        NativeHelper::setHost(nullptr);
        engine::HttpClient::destroyInstance();  // before the server goes
        engine::Application::setInstance(nullptr);
        RequestEnvelope::setBaseUrl("");
        server_.stop();
        tester_.director()->reset();
        engine::FileUtils::getInstance()->setWritablePath("");
        engine::TextureCache::getInstance()->removeAllTextures();
    }

    // Frames run (real time passes for the transfer) until `done`, at most 10 s.
    template <typename Done>
    bool runUntil(Done done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            tester_.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void signIn() {
        const ServerAnswer answer = server_.signIn();
        ASSERT_TRUE(answer.accepted());
        UserData::getInstance()->signIn(answer.packet());
        userId_ = UserData::getInstance()->getUserPacket()->user_id;
        ASSERT_GE(userId_, 1);
    }

    // The lobby as the player has it: the status panel, and the shop over it.
    void openShop(ShopTab tab) {
        engine::Scene* scene = engine::Scene::create();
        screen_ = Common::create();
        scene->addChild(screen_);
        screen_->addChild(UserData::getInstance()->getStatusPan(), 10);
        shop_ = ShopLayer::create(nullptr, tab);
        screen_->addChild(shop_, 2000);
        tester_.run(scene);
        tester_.advance(0.4);
    }

    std::string text(const std::string& name, engine::Node* root) {
        engine::Node* node = tester_.findByName(name, root);
        return node ? node->getString() : "<no " + name + ">";
    }
    // The numbers on screen: the status panel's coins and chips, the Keys tab's count and the
    // Power Items tab's inventory (each tab visited in turn, then the starting one again).
    Shown shown() {
        Shown seen{};
        engine::Node* panel = UserData::getInstance()->getStatusPan();
        seen[0] = number(text("coin_label", panel));
        seen[1] = number(text("chip_label", panel));
        const ShopTab was = shop_->getCurrentTab();
        shop_->refreshTab(ShopTab::Keys);
        seen[2] = number(text("key_count", shop_));
        shop_->refreshTab(ShopTab::PowerItems);
        for (int i = 0; i < 6; ++i)
            seen[3 + i] = number(text(ShopLayer::inventoryCountName(i), shop_));
        shop_->refreshTab(was);
        return seen;
    }
    static long number(std::string text) {
        std::erase(text, ',');
        return text.empty() || text[0] == '<' ? -1 : std::stol(text);
    }

    std::unique_ptr<server::Connection> database() const {
        return server::openSqlite(db_->url().substr(7), 1000);
    }
    int64_t ledgerRows() const {
        auto rows = database()->query("SELECT COUNT(*) FROM ledger WHERE user_id = $1",
                                      {std::to_string(userId_)});
        return rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
    }
    // The deltas of the player's last ledger row, in the order of Shown.
    Shown lastCredit() const {
        auto rows = database()->query(
            "SELECT d_coins, d_chips, d_keys, d_item_coins, d_item_chips, d_item_single, "
            "d_item_double, d_item_instant, d_item_chest FROM ledger WHERE user_id = $1 "
            "ORDER BY id DESC LIMIT 1",
            {std::to_string(userId_)});
        Shown credit{};
        if (rows.size() != 1) return credit;
        for (int i = 0; i < 9; ++i) credit[i] = rows[0][i] ? std::stol(*rows[0][i]) : 0;
        return credit;
    }
    static Shown minus(const Shown& a, const Shown& b) {
        Shown d{};
        for (int i = 0; i < 9; ++i) d[i] = a[i] - b[i];
        return d;
    }
    bool settled() { return shop_ && !shop_->isIndicatorShown(); }
    // The server's audit of its books: 0 when they balance.
    int audit() { return server_.admin({"audit"}, &auditSaid_); }

    engine::SceneTester tester_{{1136, 640}};
    std::unique_ptr<TestDatabase> db_;
    std::filesystem::path dir_;  // the database, the server's files and the player's
    server::testing::GameServer server_;
    std::string auditSaid_;
    engine::Settings settings_;
    host::DesktopHost* desktop_ = nullptr;
    int userId_ = 0;
    Common* screen_ = nullptr;
    ShopLayer* shop_ = nullptr;
};

TEST_F(ShopServerTest, EveryPackChangesTheShownBalancesByWhatTheServerBooked) {
    signIn();
    openShop(ShopTab::PowerItems);
    struct Purchase {
        const char* what;
        ShopTab tab;
        int pack;
        Shown expected;  // the server's economy: what this pack books
    };
    const Purchase purchases[] = {
        // Three power items: none of every kind, one each of Single, Double and Instant.
        {"power pack x3 for coins", ShopTab::PowerItems, 1, {-700, 0, 0, 0, 0, 1, 1, 1, 0}},
        {"key pack x5 for coins", ShopTab::Keys, 17, {-1000, 0, 5, 0, 0, 0, 0, 0, 0}},
        {"chip pack of 10 in the store", ShopTab::BingoChips, 11, {0, 10, 0, 0, 0, 0, 0, 0, 0}},
        {"coin pack of 1,000 in the store", ShopTab::Coins, 5, {1000, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::vector<host::SandboxPurchase> storeReceipts;
    for (const Purchase& p : purchases) {
        SCOPED_TRACE(p.what);
        shop_->refreshTab(p.tab);
        const Shown before = shown();
        const int64_t rowsBefore = ledgerRows();
        ASSERT_TRUE(tester_.tap(tester_.findByName(ShopLayer::packName(p.pack), shop_)));
        ASSERT_TRUE(shop_->isIndicatorShown());
        if (p.tab == ShopTab::Coins || p.tab == ShopTab::BingoChips) {
            // The store answers at the next frame; its receipt waits until the server takes it.
            tester_.frame();
            auto pending = desktop_->pendingPurchases().load();
            ASSERT_EQ(pending.size(), 1u);
            storeReceipts.push_back(pending[0]);
        }
        ASSERT_TRUE(runUntil([&] { return settled(); })) << server_.log();
        EXPECT_EQ(text("dialog_title", shop_), "<no dialog_title>") << "no alert";
        ASSERT_EQ(ledgerRows(), rowsBefore + 1) << "one booking";
        const Shown credit = lastCredit();
        EXPECT_EQ(credit, p.expected);
        EXPECT_EQ(minus(shown(), before), credit) << "the screen moved by the booking";
    }
    EXPECT_TRUE(desktop_->pendingPurchases().load().empty()) << "every store purchase taken";

    // The same store purchases logged again (a restore of receipts the host still held): the
    // answers come back good and change nothing.
    for (const host::SandboxPurchase& receipt : storeReceipts) {
        const Shown before = shown();
        const int64_t rowsBefore = ledgerRows();
        shop_->startIndicator();
        NativeHelper::onPurchaseProduct(receipt.data, receipt.signature, 0);
        ASSERT_TRUE(runUntil([&] { return settled(); })) << server_.log();
        EXPECT_EQ(ledgerRows(), rowsBefore);
        EXPECT_EQ(shown(), before);
    }
    EXPECT_EQ(audit(), 0) << auditSaid_ << server_.adminErrors();
    screen_->removeChild(UserData::getInstance()->getStatusPan());
}

}  // namespace
