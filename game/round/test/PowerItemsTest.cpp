// The power gauge in a round: the third daub, the button's looks, the use of an item on every
// card still in play, the cool-down, "NO ITEM" and the shop with the status panel.
#include <gtest/gtest.h>

#include "engine/draw/SpriteFrameCache.h"
#include "game/card/CardObject.h"
#include "game/card/CellObject.h"
#include "game/round/PowerItems.h"
#include "game/round/test/RoundTestSupport.h"

namespace {

// ---------------------------------------------------------------------------------------------
// In a round

class PowerGaugeTest : public roundtest::RoundTest {
protected:
    // A round without opponents, four cards, with the player holding `user`'s items.
    GameScene* start(const UserPacket& user, int opponents = 0) {
        ConfigData c = gametest::serverDefaults();
        c.player_count = opponents;
        c.percent = 100;
        roundtest::signIn(user, c);
        round = startRound(kModeNormal, 0, 4);
        return round;
    }

    // Touches `count` open cells whose numbers have been called, calling more numbers as
    // needed; the daubs are accepted ones.
    void daub(int count) {
        while (count > 0) {
            bool touched = false;
            for (const auto& card : round->getCards()) {
                for (const auto& cell : card->getCells()) {
                    if (count == 0) return;
                    if (cell->getStatus() == CellStatusType::Open &&
                        round->isNumberCalled(cell->getNumber())) {
                        cell->touch();
                        --count;
                        touched = true;
                    }
                }
            }
            if (!touched) {
                ASSERT_FALSE(round->getNumberPool().empty());
                round->callNumber(0);
            }
        }
    }

    std::string title() const { return tester.findByName("power_title")->getString(); }
    int freeDaubs() const {
        int n = 0;
        for (const auto& card : round->getCards())
            for (const auto& cell : card->getCells())
                if (cell->getStatus() == CellStatusType::FreeDaub) ++n;
        return n;
    }

    GameScene* round = nullptr;
};

TEST_F(PowerGaugeTest, TheThirdDaubFillsTheGaugeWithAHeldKindAndATapUsesIt) {
    UserPacket user = roundtest::newPlayer();
    user.item_coins = user.item_chips = user.item_double = user.item_instant = user.item_chest = 0;
    user.item_single = 2;
    start(user);
    engine::Button* button = round->getPowerButton();
    EXPECT_FALSE(button->isTouchEnabled());
    EXPECT_EQ(tester.findByName("power_count")->getString(), "2");

    daub(1);
    EXPECT_EQ(round->getPowerGauge(), 34);
    daub(1);
    EXPECT_EQ(round->getPowerGauge(), 68);
    EXPECT_FALSE(button->isTouchEnabled());
    EXPECT_EQ(title(), "POWER ITEM");
    daub(1);
    EXPECT_EQ(round->getPowerGauge(), 100);
    EXPECT_EQ(round->getSelectedItem(), ItemType::SingleCell);
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_EQ(title(), "Single Cell");
    EXPECT_EQ(audio->effectPlayCount("sounds/poweritem.mp3"), 1);
    tester.advance(0.5);
    EXPECT_TRUE(tester.isShown(tester.findByName("power_ray")));
    EXPECT_TRUE(tester.isShown(tester.findByName("power_arrow")));
    EXPECT_TRUE(tester.isShown(tester.findByName("power_icon")));
    EXPECT_FALSE(tester.isShown(tester.findByName("power_gauge")));
    EXPECT_EQ(button->getNormalImageName(), "btn_poweritem_on.png");
    daub(1);  // a fourth daub changes nothing
    EXPECT_EQ(round->getPowerGauge(), 100);
    EXPECT_EQ(round->getSelectedItem(), ItemType::SingleCell);

    // The tap: one Single Cell from the stock, one free daub on each of the four cards.
    const int before = freeDaubs();
    ASSERT_TRUE(tester.tap("power_button"));
    EXPECT_EQ(freeDaubs(), before + 4);
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->item_single, 1);
    EXPECT_EQ(reward(RewardDataType::UsedSingleCell), -1);
    EXPECT_EQ(tester.findByName("power_count")->getString(), "1");
    EXPECT_EQ(audio->effectPlayCount("sounds/poweritem_use.mp3"), 1);
    EXPECT_EQ(round->getSelectedItem(), ItemType::None);
    EXPECT_TRUE(round->isCoolingDown());
    EXPECT_FALSE(button->isTouchEnabled());
    EXPECT_EQ(title(), "POWER ITEM");
    EXPECT_FALSE(tester.isShown(tester.findByName("power_icon")));
    EXPECT_EQ(button->getNormalImageName(), "btn_poweritem_game.png");

    // Cooling down: the red bar runs down over item_cool seconds and daubs do not count.
    tester.advance(9);
    EXPECT_NEAR(tester.findByName("power_gauge")->getPercentage(), 50, 1);
    daub(2);
    EXPECT_EQ(round->getPowerGauge(), 0);
    tester.advance(9.1);
    EXPECT_FALSE(round->isCoolingDown());
    EXPECT_TRUE(button->isTouchEnabled());
    daub(1);
    EXPECT_EQ(round->getPowerGauge(), 34);
}

TEST_F(PowerGaugeTest, ACoolDownEndingAfterTheRoundLeavesThePowerButtonOff) {
    start(roundtest::newPlayer());
    daub(3);
    ASSERT_NE(round->getSelectedItem(), ItemType::None);
    ASSERT_TRUE(tester.tap("power_button"));
    ASSERT_TRUE(round->isCoolingDown());
    round->finishGame();
    tester.advance(18.5);
    EXPECT_FALSE(round->isCoolingDown());
    EXPECT_FALSE(round->getPowerButton()->isTouchEnabled());
    // Items bought after the end are not offered either.
    round->refreshPowerItem();
    EXPECT_EQ(round->getSelectedItem(), ItemType::None);
}

TEST_F(PowerGaugeTest, WithNoItemsAFullGaugeSaysNoItemAndATapOpensThePowerItemsTab) {
    UserPacket user = roundtest::newPlayer();
    user.item_coins = user.item_chips = user.item_single = user.item_double = user.item_instant =
        user.item_chest = 0;
    start(user);
    daub(3);
    EXPECT_EQ(round->getPowerGauge(), 100);
    EXPECT_EQ(round->getSelectedItem(), ItemType::None);
    EXPECT_EQ(title(), "NO ITEM");
    ASSERT_TRUE(tester.tap("power_button"));
    ASSERT_EQ(asked(Destination::Shop).size(), 1u);
    EXPECT_EQ(asked(Destination::Shop)[0].tab, ShopTab::PowerItems);
    EXPECT_EQ(asked(Destination::Shop)[0].parent, round);
    EXPECT_EQ(asked(Destination::Shop)[0].zOrder, 1000);
    EXPECT_FALSE(round->isCoolingDown());
}

// After a cool-down nothing is offered until the gauge fills again; a tap then opens the shop
// only when no item is left at all.
TEST_F(PowerGaugeTest, ATapWithNothingOfferedOpensTheShopOnlyWithNoItemLeft) {
    UserPacket user = roundtest::newPlayer();
    user.item_coins = user.item_chips = user.item_double = user.item_instant = user.item_chest = 0;
    user.item_single = 2;
    start(user);
    daub(3);
    ASSERT_EQ(round->getSelectedItem(), ItemType::SingleCell);
    ASSERT_TRUE(tester.tap("power_button"));
    tester.advance(18.1);
    ASSERT_FALSE(round->isCoolingDown());
    ASSERT_TRUE(round->getPowerButton()->isTouchEnabled());
    ASSERT_EQ(round->getSelectedItem(), ItemType::None);
    ASSERT_EQ(UserData::getInstance()->getUserPacket()->item_single, 1);

    ASSERT_TRUE(tester.tap("power_button"));
    EXPECT_TRUE(asked(Destination::Shop).empty()) << "one item left: no shop";
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->item_single, 1);
    EXPECT_FALSE(round->isCoolingDown());
}

// A full gauge with nothing left to offer shows the shop's icon in place of the item used before.
TEST_F(PowerGaugeTest, AFullGaugeWithNoItemLeftShowsTheShopIcon) {
    UserPacket user = roundtest::newPlayer();
    user.item_coins = user.item_chips = user.item_double = user.item_instant = user.item_chest = 0;
    user.item_single = 1;
    start(user);
    daub(3);
    auto* icon = dynamic_cast<engine::Sprite*>(tester.findByName("power_icon"));
    ASSERT_NE(icon, nullptr);
    auto* frames = engine::SpriteFrameCache::getInstance();
    EXPECT_EQ(icon->getSpriteFrame(), frames->getSpriteFrameByName("p_item_03.png"));
    ASSERT_TRUE(tester.tap("power_button"));
    tester.advance(18.1);
    daub(3);
    EXPECT_EQ(round->getSelectedItem(), ItemType::None);
    EXPECT_EQ(title(), "NO ITEM");
    EXPECT_TRUE(tester.isShown(icon));
    ASSERT_NE(frames->getSpriteFrameByName("item_shop.png"), nullptr);
    EXPECT_EQ(icon->getSpriteFrame(), frames->getSpriteFrameByName("item_shop.png"));
}

// Items bought while the gauge is still filling are not offered when the shop closes: the
// gauge offers one when it is full.
TEST_F(PowerGaugeTest, ItemsBoughtBeforeTheGaugeIsFullWaitForIt) {
    UserPacket user = roundtest::newPlayer();
    user.item_coins = user.item_chips = user.item_single = user.item_double = user.item_instant =
        user.item_chest = 0;
    std::function<void()> closeShop;
    Navigation::screens().shop = [&](ShopTab, Navigation::Callback onClose) {
        closeShop = std::move(onClose);
        return engine::Node::create();
    };
    start(user, 10);
    daub(2);
    tester.advance(0.5);  // the gauge has moved to 68
    ASSERT_TRUE(tester.tap("shop_button"));
    UserData::getInstance()->getUserPacket()->item_double = 2;
    ASSERT_TRUE(closeShop);
    closeShop();
    EXPECT_EQ(round->getSelectedItem(), ItemType::None);
    EXPECT_EQ(title(), "POWER ITEM");
    EXPECT_EQ(tester.findByName("power_count")->getString(), "2");
    daub(1);
    EXPECT_EQ(round->getSelectedItem(), ItemType::DoubleCell);
}

TEST_F(PowerGaugeTest, TheShopSlidesTheStatusPanelInAndItemsBoughtThereAreOfferedAfter) {
    UserPacket user = roundtest::newPlayer();
    user.item_coins = user.item_chips = user.item_single = user.item_double = user.item_instant =
        user.item_chest = 0;
    std::function<void()> closeShop;
    Navigation::screens().shop = [&](ShopTab, Navigation::Callback onClose) {
        closeShop = std::move(onClose);
        engine::Node* shop = engine::Node::create();
        shop->setName("shop");
        return shop;
    };
    start(user, 10);  // a crowd leaves bingos to take
    daub(3);
    ASSERT_EQ(title(), "NO ITEM");
    ASSERT_TRUE(tester.tap("shop_button"));
    ASSERT_NE(tester.findByName("shop"), nullptr);
    Common* panel = UserData::getInstance()->getStatusPan();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), round);
    EXPECT_EQ(panel->getLocalZOrder(), 1001);
    tester.advance(0.5);
    EXPECT_FLOAT_EQ(panel->getPositionY(), 0);

    // Bought in the shop: two Double Cells.
    UserData::getInstance()->getUserPacket()->item_double = 2;
    ASSERT_TRUE(closeShop);
    closeShop();
    EXPECT_EQ(round->getSelectedItem(), ItemType::DoubleCell);
    EXPECT_EQ(title(), "Double Cell");
    EXPECT_EQ(tester.findByName("power_count")->getString(), "2");
    tester.advance(0.5);
    EXPECT_GT(panel->getPositionY(), 90);

    // Double Cell daubs two cells on every card still in play.
    round->getCards()[1]->callBingo();
    ASSERT_FALSE(round->isRoundOver());
    int before[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = 0;
        for (const auto& cell : round->getCards()[i]->getCells())
            if (cell->getStatus() == CellStatusType::FreeDaub) ++before[i];
    }
    ASSERT_TRUE(tester.tap("power_button"));
    EXPECT_EQ(round->getSelectedItem(), ItemType::None);
    for (int i = 0; i < 4; ++i) {
        int now = 0;
        for (const auto& cell : round->getCards()[i]->getCells())
            if (cell->getStatus() == CellStatusType::FreeDaub) ++now;
        EXPECT_EQ(now, before[i] + (i == 1 ? 0 : 2)) << "card " << i;
    }
}

}  // namespace
