// The shop as the rest of the game reaches it: "the shop on tab X" is one navigation call that
// opens the real shop, the status panel's coin and chip buttons open it on their tabs, and the
// desktop store's confirmation, drawn over the shop, buys or cancels.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/meta/ShopLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/PurchaseDialog.h"

namespace {

using engine::Node;
using engine::RefPtr;

// Opens the shop through its outside entrances and plays it by taps, with server answers supplied
// by the tests. SetUp() installs the shop's navigation, loads the player from this answer and
// shows an empty `screen` for the shop to open on. The store tests then put a desktop host behind
// the purchases. Navigation entries and the host are shared by the whole process, so TearDown()
// clears both before the base fixture goes.
constexpr const char* kSignedIn =
    R"({"result_packet":{"status":0},"user_packet":{"user_id":"9","coins":"2000","chips":"30",)"
    R"("keys":"4","item_coins":"1","item_chips":"1","item_single":"1","item_double":"1",)"
    R"("item_instant":"1","item_chest":"1"}})";
// Differs from the signed-in answer in the coins alone: 2,000 + 10,900 for the pack bought =
// 12,900.
constexpr const char* kCredited =
    R"({"result_packet":{"status":0},"user_packet":{"user_id":"9","coins":"12900","chips":"30",)"
    R"("keys":"4","item_coins":"1","item_chips":"1","item_single":"1","item_double":"1",)"
    R"("item_instant":"1","item_chest":"1"}})";

class ShopWiringTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Emptied first, so the shop is reached through the entries installed on the next line and
        // not through one left by another test.
        Navigation::screens() = {};
        ShopLayer::installNavigation();
        RefPtr<ResponsePacket> packet = ResponsePacket::create(kSignedIn);
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
        screen = show(Common::create());
    }
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        Navigation::screens() = {};
        ScreenTest::TearDown();
    }

    // Gives null once the shop is closed, which the tests use as their proof of closing.
    ShopLayer* shownShop() { return tester.find<ShopLayer>(ShopLayer::kName); }
    int coins() { return UserData::getInstance()->getUserPacket()->coins; }

    Common* screen = nullptr;
};

TEST_F(ShopWiringTest, TheShopOnATabIsOneNavigationCall) {
    for (ShopTab tab : {ShopTab::PowerItems, ShopTab::Coins, ShopTab::BingoChips, ShopTab::Keys}) {
        // Counted afresh for each tab, so a close callback that is missed or runs twice shows up
        // as a number other than 1.
        int closed = 0;
        Node* opened = Navigation::showShop(screen, 2000, tab, [&] { ++closed; });
        // The cast gives null for any node other than the real shop. The reference keeps the
        // closed shop alive, so its parent can still be read after the tap has taken it off the
        // screen.
        RefPtr<ShopLayer> shop = dynamic_cast<ShopLayer*>(opened);  // kept past its closing
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->getParent(), screen);
        EXPECT_EQ(shop->getLocalZOrder(), 2000);
        EXPECT_EQ(shop->getCurrentTab(), tab);
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap(tester.findByName("close_button", shop)));
        // Checked without advancing time after the tap: the shop leaves its parent at once, with
        // no closing animation to wait for.
        EXPECT_EQ(shop->getParent(), nullptr);
        EXPECT_EQ(closed, 1);
    }
    // Without a close callback too.
    ASSERT_NE(Navigation::showShop(screen, 1000, ShopTab::Keys), nullptr);
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", shownShop())));
    EXPECT_EQ(shownShop(), nullptr);
}

TEST_F(ShopWiringTest, TheStatusPanelsCoinAndChipButtonsOpenTheirTabs) {
    // A holder of its own: the process-wide panel's listeners do not outlive a director reset.
    UserData* user = UserData::create();
    // Holds the user data, and with it the panel, while the frames below run.
    RefPtr<UserData> keep = user;
    screen->addChild(user->getStatusPan(), 10);
    tester.frame();
    struct Case {
        const char* button;
        ShopTab tab;
    };
    for (const Case& c :
         {Case{"coin_button", ShopTab::Coins}, Case{"chip_button", ShopTab::BingoChips}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(tester.tap(tester.findByName(c.button, user->getStatusPan())));
        ShopLayer* shop = shownShop();
        ASSERT_NE(shop, nullptr) << tester.dumpTree();
        EXPECT_EQ(shop->getParent(), screen) << "on the screen that shows the panel";
        // The panel's buttons choose this order themselves; the 2000 in the other tests is what
        // the test passes in.
        EXPECT_EQ(shop->getLocalZOrder(), 1000);
        EXPECT_EQ(shop->getCurrentTab(), c.tab);
        // Where the shop stands is checked straight after the tap. The wait is for the close
        // button, which is tapped once the pop-in is over.
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap(tester.findByName("close_button", shop)));
        EXPECT_EQ(shownShop(), nullptr);
    }
    // The panel leaves the screen while its owner is still held; `keep` lets go at the end of the
    // test.
    screen->removeChild(user->getStatusPan());
}

TEST_F(ShopWiringTest, TheDesktopStoresConfirmationOverTheShopBuysOrCancels) {
    host::DesktopHost::Options options;
    options.askWithDialog = true;
    // Inside the test's own folder, so the host's files do not mix with a player's real data.
    options.dataFolder = folder.path() + "host";
    options.machineId = "5e1f0a2b3c4d5e6f";
    options.user = "1000:nefertari";
    NativeHelper::setHost(std::make_unique<host::DesktopHost>(options));
    ShopLayer* shop = dynamic_cast<ShopLayer*>(Navigation::showShop(screen, 2000, ShopTab::Coins));
    ASSERT_NE(shop, nullptr);
    tester.advance(0.4);

    // BUY: the store signs the purchase and the game logs it with the server.
    ASSERT_TRUE(tester.tap(tester.findByName(ShopLayer::packName(7), shop)));
    // Looked up in the whole tree and not below the shop.
    Node* dialog = tester.findByName(host::PurchaseDialog::kName);
    ASSERT_TRUE(dialog && tester.isShown(dialog)) << tester.dumpTree();
    // The store names the product and its price as the pack card shows them.
    EXPECT_NE(tester.findByTextContaining("Buy 10,900 Coins for $9.99?"), nullptr)
        << tester.dumpTree();
    // The shop already waits behind the dialog, so the tap on BUY also proves that its indicator
    // does not swallow the dialog's input.
    EXPECT_TRUE(shop->isIndicatorShown());
    ASSERT_TRUE(tester.tap(host::PurchaseDialog::kBuyName)) << "the dialog stands above the shop";
    // Gives the store time to answer and the game to send its request, which the next checks
    // expect.
    tester.advance(0.1);
    EXPECT_EQ(tester.findByName(host::PurchaseDialog::kName), nullptr);
    ASSERT_EQ(http->getSent().size(), 1u);
    // The 9 is the user_id from the signed-in answer: the purchase has to be logged for that
    // player.
    EXPECT_NE(http->getSent()[0].request->getUrl().find("/user_new/setPaylog?data=google::9::"),
              std::string::npos);
    ASSERT_TRUE(http->respond("setPaylog", 200, kCredited));
    tester.frame();
    EXPECT_EQ(coins(), 12900);
    EXPECT_FALSE(shop->isIndicatorShown());
    EXPECT_EQ(audio->effectPlayCount("sounds/buy_success.mp3"), 1);

    // CANCEL: nothing is said, the shop goes on.
    ASSERT_TRUE(tester.tap(tester.findByName(ShopLayer::packName(8), shop)));
    // Cancelling must end the waiting state as well, or the indicator would keep blocking the
    // shop.
    ASSERT_TRUE(tester.tap(host::PurchaseDialog::kCancelName));
    tester.advance(0.6);
    EXPECT_FALSE(shop->isIndicatorShown());
    EXPECT_EQ(tester.findByName("dialog", shop), nullptr);
    // Still the single request of the purchase above, so cancelling sent nothing to the server.
    EXPECT_EQ(http->getSent().size(), 1u);
    // A tab that still reacts shows that no dialog or indicator is left over the shop.
    ASSERT_TRUE(tester.tap(tester.findByName(ShopLayer::tabName(ShopTab::Keys), shop)));
    EXPECT_EQ(shop->getCurrentTab(), ShopTab::Keys);
}

// Every pack the store sells is in the store's listing: its confirmation names the product and
// a price, never a bare product id.
TEST_F(ShopWiringTest, TheStoreListsEveryPackItSells) {
    host::DesktopHost::Options options;
    options.askWithDialog = true;
    options.dataFolder = folder.path() + "host";
    options.machineId = "5e1f0a2b3c4d5e6f";
    options.user = "1000:nefertari";
    NativeHelper::setHost(std::make_unique<host::DesktopHost>(options));
    ShopLayer* shop = dynamic_cast<ShopLayer*>(Navigation::showShop(screen, 2000, ShopTab::Coins));
    ASSERT_NE(shop, nullptr);
    tester.advance(0.4);
    // Packs 5 to 10 are tapped on the Coins tab the shop opened with. At 11 the test switches to
    // Bingo Chips and stays there up to 16.
    for (int pack = 5; pack <= 16; ++pack) {
        SCOPED_TRACE(pack);
        if (pack == 11) {
            ASSERT_TRUE(
                tester.tap(tester.findByName(ShopLayer::tabName(ShopTab::BingoChips), shop)));
        }
        ASSERT_TRUE(tester.tap(tester.findByName(ShopLayer::packName(pack), shop)));
        Node* message = tester.findByName(host::PurchaseDialog::kMessageName);
        ASSERT_NE(message, nullptr) << tester.dumpTree();
        // " for $" shows that a price follows the product's name, and "com." would betray a
        // product id used in place of that name.
        EXPECT_NE(message->getString().find(" for $"), std::string::npos) << message->getString();
        EXPECT_EQ(message->getString().find("com."), std::string::npos) << message->getString();
        // The dialog is dismissed before the next round of the loop, so the message read there
        // belongs to the next pack.
        ASSERT_TRUE(tester.tap(host::PurchaseDialog::kCancelName));
        tester.advance(0.6);
    }
}

}  // namespace
