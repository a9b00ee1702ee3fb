// The shop inside a round: the round's shop button, "NO ITEM" and a card change without enough
// Bingo Chips open the real shop on their tabs, and what is bought there keeps the round's chip
// payments and used power items on top of the server's balances, then is offered by the gauge.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Button.h"
#include "game/card/CardObject.h"
#include "game/card/CellObject.h"
#include "game/meta/ShopLayer.h"
#include "game/round/test/RoundTestSupport.h"

namespace {

using engine::Node;

// Drives a round and the shop over it by taps, as a player would. A test first calls start(),
// which signs a player in and leaves the running round in `round`; a tap on a round button then
// opens the shop, which shownShop() waits for and returns. close() taps it away and checks that it
// has left the tree. fillGauge() plays the round itself, so it needs `round` set by start().
class ShopRoundTest : public roundtest::RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        ShopLayer::installNavigation();
    }

    GameScene* start(const UserPacket& user, int cards = 1) {
        ConfigData c = gametest::serverDefaults();
        c.player_count = 0;
        c.percent = 100;
        roundtest::signIn(user, c);
        round = startRound(kModeNormal, 0, cards);
        return round;
    }

    // The shop shown over the round, once it has popped in.
    ShopLayer* shownShop() {
        tester.advance(0.4);
        return tester.find<ShopLayer>(ShopLayer::kName);
    }
    void close(ShopLayer* shop) {
        // A fatal assertion here ends close() alone, not the test that called it, so the caller's
        // later checks still run.
        ASSERT_TRUE(tester.tap(tester.findByName("close_button", shop)));
        tester.advance(0.5);
        EXPECT_EQ(tester.find<ShopLayer>(ShopLayer::kName), nullptr);
    }

    // Three accepted daubs fill the gauge.
    void fillGauge() {
        // `count` is the number of daubs still to make. One pass can make several: a called number
        // open on two cards takes it from 3 to 1. The check on `count` inside the loops stops the
        // pass at the third touch even when more cells match.
        int count = 3;
        while (count > 0) {
            bool touched = false;
            for (const auto& card : round->getCards())
                for (const auto& cell : card->getCells())
                    if (count > 0 && cell->getStatus() == CellStatusType::Open &&
                        round->isNumberCalled(cell->getNumber())) {
                        cell->touch();
                        --count;
                        touched = true;
                    }
            // A new number is called just when a whole pass found nothing to daub, so the round
            // moves on no further than the gauge needs.
            if (!touched) round->callNumber(0);
        }
    }

    const UserPacket& user() const { return *UserData::getInstance()->getUserPacket(); }

    GameScene* round = nullptr;
};

TEST_F(ShopRoundTest, TheShopButtonOpensTheRealShopWithTheStatusPanelAbove) {
    start(roundtest::newPlayer());
    ASSERT_TRUE(tester.tap("shop_button"));
    ShopLayer* shop = shownShop();
    ASSERT_NE(shop, nullptr) << tester.dumpTree();
    EXPECT_EQ(shop->getParent(), round);
    EXPECT_EQ(shop->getLocalZOrder(), 1000);
    EXPECT_EQ(shop->getCurrentTab(), ShopTab::PowerItems);
    Common* panel = UserData::getInstance()->getStatusPan();
    EXPECT_EQ(panel->getParent(), round);
    EXPECT_GT(panel->getLocalZOrder(), shop->getLocalZOrder());
    close(shop);
}

TEST_F(ShopRoundTest, ACardChangeWithoutEnoughChipsOpensTheBingoChipsTab) {
    UserPacket poor = roundtest::newPlayer();
    poor.chips = 1;
    start(poor);
    // Read after the round has started, so the comparison below covers the tap alone and not what
    // starting a round may change.
    const int chipsBefore = user().chips;
    Node* change = tester.findByName("change_button");
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(tester.tap(change));
    ShopLayer* shop = shownShop();
    ASSERT_NE(shop, nullptr) << tester.dumpTree();
    EXPECT_EQ(shop->getCurrentTab(), ShopTab::BingoChips);
    EXPECT_EQ(user().chips, chipsBefore) << "nothing charged";
    close(shop);
}

TEST_F(ShopRoundTest, ItemsBoughtAfterNoItemKeepTheRoundsCountersAndAreOffered) {
    UserPacket empty = roundtest::newPlayer();
    // With no item of any kind in stock, the full gauge has nothing to offer and its title must
    // read "NO ITEM".
    empty.item_coins = empty.item_chips = empty.item_single = empty.item_double =
        empty.item_instant = empty.item_chest = 0;
    empty.chips = 60;
    start(empty, 2);
    // The round's own pending chip amount, negative while the cards are unpaid on the server. Were
    // it -10, the player would have to see 60 - 10 = 50 chips.
    const int cardChips = reward(RewardDataType::CardChips);
    ASSERT_LT(cardChips, 0) << "the cards are paid for at the round's end";
    fillGauge();
    ASSERT_EQ(tester.findByName("power_title")->getString(), "NO ITEM");
    ASSERT_TRUE(tester.tap("power_button"));
    ShopLayer* shop = shownShop();
    ASSERT_NE(shop, nullptr) << tester.dumpTree();
    EXPECT_EQ(shop->getCurrentTab(), ShopTab::PowerItems);

    // Three power items for coins; the server knows nothing of the round yet.
    ASSERT_TRUE(tester.tap(tester.findByName(ShopLayer::packName(1), shop)));
    // The answer still says 60 chips, the balance without the cards. Copying it as it stands would
    // hand the player the card payment back, which the chips check below would catch.
    ASSERT_TRUE(http->respond(
        "setBuyItems", 200,
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"42","coins":"4300",)"
        R"("chips":"60","keys":"5","item_coins":"0","item_chips":"0","item_single":"1",)"
        R"("item_double":"1","item_instant":"1","item_chest":"0"}})"));
    tester.frame();
    EXPECT_FALSE(shop->isIndicatorShown());
    EXPECT_EQ(user().chips, 60 + cardChips) << "the round's payment stays off the balance";
    EXPECT_EQ(user().coins, 4300);
    EXPECT_EQ(user().item_single, 1);

    close(shop);
    // The gauge was filled before the shop opened and is not filled again, so the offer has to
    // come from the purchase. The pack brought three kinds, and any of them passes.
    EXPECT_NE(round->getSelectedItem(), ItemType::None) << "the full gauge offers a bought item";
    EXPECT_NE(tester.findByName("power_title")->getString(), "NO ITEM");
}

}  // namespace
