// The treasure-chest popup as a player meets it at the end of a round: the counters counting up,
// at least one chest, OPEN ALL paying a key per chest, the need-keys popup with SKIP and BUY (the
// shop, then a retry), what the chests hold and how their items fly to the counters, the
// collection piece handed to the collection detail, CONTINUE with the keys spent and the
// level-up check — and a popup that pays once whatever the player taps.
#include "game/lobby/RewardLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/lobby/LevelupLayer.h"
#include "game/lobby/test/PopupTest.h"

namespace {

using engine::Button;
using engine::Node;
using engine::Sprite;
using engine::Vec2;
using popuptest::pieces;
using popuptest::ScriptedRandomScope;

// Draws of 0..99 that steer the chests: the piece draw, then (without a piece) the kind draw.
constexpr uint32_t kPiece = 5;     // below the 10 % chance
constexpr uint32_t kNoPiece = 50;  // above it
// One draw from the middle of each kind's span. The cases of AChestHoldsAKindByItsSplit put the
// spans at 0..29 experience, 30..53 chips, 54..83 coins and 84..99 keys.
constexpr uint32_t kExp = 10, kChips = 40, kCoins = 60, kKeys = 90;

class RewardLayerTest : public popuptest::PopupTest {
protected:
    // Serves both as the room handed to showReward and as the collection id whose pieces the
    // chests may give, so setCollection(kRoom, ...) decides what is owned here.
    static constexpr int kRoom = 3;

    void SetUp() override {
        PopupTest::SetUp();
        // One-entry ranges: an amount without a draw.
        auto tuning = std::make_shared<ConfigData>();
        // The four amounts differ, so a reward booked on the wrong counter shows up in the checks.
        // Several tests multiply them: three experience chests make 90.
        tuning->chest_xp = {30};
        tuning->chest_chip = {4};
        tuning->chest_coin = {500};
        tuning->chest_key = {2};
        user()->setConfigData(tuning);

        // Records the tab and keeps the close callback instead of running it. The popup therefore
        // stays in its shop-open state until closeShop() is called.
        Navigation::screens().shop = [this](ShopTab tab, Navigation::Callback onClose) {
            shopTabs.push_back(tab);
            closeShopCallback = std::move(onClose);
            Node* shop = Node::create();
            shop->setName("fake_shop");
            return shop;
        };
        // Ignores the collection id and the flag. Tests check both on the recorded
        // NavigationRequest instead.
        Navigation::screens().collectionDetail = [this](int, bool, Navigation::Callback onClose) {
            closeDetailCallback = std::move(onClose);
            Node* detail = Node::create();
            detail->setName("fake_detail");
            return detail;
        };
        // Needed for each test, because the base TearDown empties Navigation::screens() and the
        // reward entry with it.
        RewardLayer::installNavigation();
    }
    void TearDown() override {
        user()->setConfigData(nullptr);
        PopupTest::TearDown();
    }

    // The round's end: the chests over the round through the navigation call the round makes.
    RewardLayer* open(int chests, int keys) {
        // The chest counter and the key balance must be in place before showReward, since the
        // popup shows both as soon as it is up.
        user()->setRewardChange(RewardDataType::Chests, chests);
        // This is the player's balance. The RewardDataType::Keys counter is a separate number, the
        // change the round reports, and the tests check the two apart.
        record().keys = keys;
        Node* popup = Navigation::showReward(screen, 2000, kRoom, [this] {
            ++reports;
            // Read inside the callback, so it holds what the round would see at the moment of the
            // report rather than a later value.
            keysCounterAtReport = user()->getRewardData(RewardDataType::Keys);
        });
        // Gives null when the navigation call returned no RewardLayer, which the first test
        // asserts against.
        layer = dynamic_cast<RewardLayer*>(popup);
        tester.frame();
        return layer;
    }
    // A failed ASSERT here leaves only this helper, not the calling test. The shop node goes first
    // and the callback runs after it, so the popup resumes with the shop already off the screen.
    void closeShop() {
        ASSERT_TRUE(closeShopCallback);
        Node* shop = tester.findByName("fake_shop");
        ASSERT_NE(shop, nullptr);
        shop->removeFromParent();
        // Moved into a local so that the member can take a new callback if the running one leads
        // to another shop.
        Navigation::Callback close = std::move(closeShopCallback);
        close();
    }
    // Same order as closeShop(): the detail node is removed, then the popup is told, which is what
    // brings up CONTINUE.
    void closeDetail() {
        ASSERT_TRUE(closeDetailCallback);
        tester.findByName("fake_detail")->removeFromParent();
        Navigation::Callback close = std::move(closeDetailCallback);
        close();
    }
    Button* button(const std::string& name) { return tester.find<Button>(name); }
    // Counts flying rewards only. A collection piece is not among them, so four chests with one
    // piece give three items.
    std::vector<Node*> items() { return tester.findAllByName("reward_item"); }
    int counter(RewardDataType type) { return user()->getRewardData(type); }
    // The opening's items, laid out, flown, counted: c * 0.2 + 1.6 s, and a frame more.
    void waitForTheItems(int count) { tester.advance(count * 0.2 + 1.6 + 0.05); }

    // Not owned here: the screen holds the popup. After removeFromParent() the pointer must not be
    // used until open() sets it again.
    RewardLayer* layer = nullptr;
    int reports = 0;
    int keysCounterAtReport = 0;
    // One entry per shop opened, so its size also tells whether a further request was refused.
    std::vector<ShopTab> shopTabs;
    Navigation::Callback closeShopCallback, closeDetailCallback;
};

TEST_F(RewardLayerTest, TheCountersCountUpToWhatTheRoundEarned) {
    // The round's earnings are set before open(). Item coins and bingo coins are two counters that
    // share one label: 300 + 1200 shows as 1,500.
    user()->setRewardChange(RewardDataType::Exp, 250);
    user()->setRewardChange(RewardDataType::Chips, 7);
    user()->setRewardChange(RewardDataType::ItemCoins, 300);
    user()->setRewardChange(RewardDataType::BingoCoins, 1200);
    user()->setRewardChange(RewardDataType::Keys, 2);
    // Five is the balance beside the chest and two the keys earned in the round, so the labels
    // key_balance and count_keys must differ.
    open(2, 5);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(asked.back().destination, Destination::Reward);
    EXPECT_EQ(asked.back().collectionId, kRoom);
    EXPECT_EQ(layer->getParent(), screen);
    EXPECT_EQ(layer->getLocalZOrder(), 2000);
    EXPECT_EQ(layer->getOpacity(), 127);
    EXPECT_EQ(effectCount("sounds/rewards.mp3"), 1);
    EXPECT_FALSE(tapReachesBelow()) << "the round below hears no touch";
    EXPECT_EQ(textOf("chest_count"), "x2");
    EXPECT_EQ(textOf("key_balance"), "5");
    EXPECT_EQ(textOf("open_all"), "OPEN ALL");
    for (const char* name : {"count_exp", "count_chips", "count_coins", "count_keys"})
        EXPECT_EQ(textOf(name), "0") << name;
    EXPECT_EQ(tester.findByName("icon_exp")->getPosition(), Vec2(211, 379));
    EXPECT_EQ(tester.findByName("icon_keys")->getPosition(), Vec2(535, 379));
    EXPECT_EQ(tester.findByName("count_coins")->getPosition(), Vec2(427, 328));
    EXPECT_EQ(tester.findByName("reward_box")->getContentSize(), engine::Size(690, 313));

    // The panel has popped in; after 0.8 s the counters count up.
    tester.advance(0.75);
    EXPECT_FLOAT_EQ(tester.findByName("reward_panel")->getScale(), 1.0f);
    EXPECT_EQ(textOf("count_exp"), "0");
    // Brings the time to about 0.85 s, just past the start of the count. The value in between is
    // not fixed, so the next checks only rule out both ends.
    tester.advance(0.1);
    EXPECT_NE(textOf("count_coins"), "0");
    EXPECT_NE(textOf("count_coins"), "1,500") << "counted up, not shown at once";
    // Far longer than the count needs, so the checks below see final values without depending on
    // its exact length.
    tester.advance(6);
    EXPECT_EQ(textOf("count_exp"), "250");
    EXPECT_EQ(textOf("count_chips"), "7");
    EXPECT_EQ(textOf("count_coins"), "1,500") << "coins of the cells and of the bingos";
    EXPECT_EQ(textOf("count_keys"), "2");
}

// The popup raises a chest count of 0 to 1 and writes it back to the counter, so the label, the
// counter and the key price agree: one key pays for it and the balance goes from 1 to 0.
TEST_F(RewardLayerTest, ARoundWithoutChestsStillEndsWithOne) {
    open(0, 1);
    EXPECT_EQ(textOf("chest_count"), "x1");
    EXPECT_EQ(counter(RewardDataType::Chests), 1);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    EXPECT_EQ(layer->getOpenedChests(), 1);
    EXPECT_EQ(record().keys, 0);
    EXPECT_EQ(textOf("key_balance"), "0");
}

TEST_F(RewardLayerTest, OpeningAllChestsPaysAKeyEachAndLaysTheirItemsOut) {
    // By chest: 5 gives the piece; 50 then 10 gives experience; 5 gives no second piece, and 40
    // makes it chips; 50 then 90 gives keys. The third chest still uses up its piece draw. If it
    // did not, the 5 would be read as a kind draw and the counters below would come out
    // differently. The one-entry ranges draw nothing.
    ScriptedRandomScope draws({kPiece, kNoPiece, kExp, kPiece, kChips, kNoPiece, kKeys});
    open(4, 6);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    EXPECT_EQ(effectCount("sounds/click.mp3"), 1);
    EXPECT_EQ(effectCount("sounds/open_chest.mp3"), 1);
    EXPECT_FALSE(button("open_all")->isEnabled());
    EXPECT_EQ(layer->getOpenedChests(), 4);
    // 6 - 4 = 2. The two keys found in a chest are not added to the balance; they go to the
    // counter checked below.
    EXPECT_EQ(record().keys, 2);
    EXPECT_EQ(textOf("key_balance"), "2");
    // One piece, and the second piece draw in the same opening gives a reward instead.
    EXPECT_TRUE(layer->hasCollectionPiece());
    EXPECT_EQ(counter(RewardDataType::Exp), 30);
    EXPECT_EQ(counter(RewardDataType::Chips), 4);
    EXPECT_EQ(counter(RewardDataType::ItemCoins), 0);
    // Only the chest's find so far. The four keys paid are taken off this counter later, by the
    // time of the report.
    EXPECT_EQ(counter(RewardDataType::Keys), 2);

    // The opened chest and its lights.
    EXPECT_EQ(tester.find<Sprite>("chest")->getResourceName(), "treasurechest_open.png");
    std::vector<Node*> lights = tester.findAllByName("chest_light");
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0]->getPosition(), Vec2(374, 244));

    // Three items, drawn above the later ones, laid out 72 apart around x 370.
    std::vector<Node*> flying = items();
    ASSERT_EQ(flying.size(), 3u);
    // The order of findAllByName is not relied on. Sorting by falling z-order restores the order
    // in which the items were dealt: 1000, 999, 998.
    std::sort(flying.begin(), flying.end(),
              [](Node* a, Node* b) { return a->getLocalZOrder() > b->getLocalZOrder(); });
    EXPECT_EQ(flying[0]->getLocalZOrder(), 1000);
    EXPECT_EQ(flying[2]->getLocalZOrder(), 998);
    EXPECT_EQ(flying[0]->getTag(), 1);  // experience
    EXPECT_EQ(flying[1]->getTag(), 3);  // chips
    EXPECT_EQ(flying[2]->getTag(), 4);  // keys
    EXPECT_EQ(textOf("reward_item_amount", flying[0]), "30");
    EXPECT_EQ(tester.find<Sprite>("reward_item_icon", flying[2])->getResourceName(),
              "images/CommonImages/icon_key.png");
    EXPECT_EQ(flying[0]->getScale(), 0) << "they start at scale 0";
    tester.advance(0.65);
    // With three items the middle one sits at 370 and its neighbours at 370 - 72 = 298 and 370 +
    // 72 = 442.
    EXPECT_EQ(flying[0]->getPosition(), Vec2(298, 244));
    EXPECT_EQ(flying[1]->getPosition(), Vec2(370, 244));
    EXPECT_EQ(flying[2]->getPosition(), Vec2(442, 244));
    EXPECT_FLOAT_EQ(flying[1]->getScale(), 1.0f);
    // Each waits c * 0.1 + 1 s, then flies to its counter's icon and shrinks away.
    tester.advance(1.0);
    EXPECT_LT(flying[0]->getScale(), 1.0f);
    EXPECT_GT(flying[0]->getPositionY(), 244);
    // Now 2.15 s after the tap. The items are gone, but the 3 * 0.2 + 1.6 = 2.2 s mark is still
    // ahead, so neither CONTINUE nor the detail may be there yet.
    tester.advance(0.5);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(tester.findByName("continue_button"), nullptr);
    EXPECT_EQ(tester.findByName("fake_detail"), nullptr);

    // At c * 0.2 + 1.6 s the counters bump and count, and the piece goes to the collection.
    tester.advance(0.1);
    EXPECT_GT(tester.findByName("icon_exp")->getScale(), 1.0f);
    EXPECT_GT(tester.findByName("icon_chips")->getScale(), 1.0f);
    EXPECT_GT(tester.findByName("icon_keys")->getScale(), 1.0f);
    EXPECT_EQ(tester.findByName("icon_coins")->getScale(), 1.0f) << "no coins came";
    ASSERT_NE(tester.findByName("fake_detail"), nullptr);
    // A reference into the vector of requests: any further navigation call may move its elements,
    // so it is read only before closeDetail().
    const NavigationRequest& detail = asked.back();
    EXPECT_EQ(detail.destination, Destination::CollectionDetail);
    EXPECT_EQ(detail.collectionId, kRoom);
    EXPECT_TRUE(detail.grant);
    EXPECT_EQ(detail.parent, layer);
    EXPECT_EQ(detail.zOrder, 2000);
    EXPECT_EQ(tester.findByName("continue_button"), nullptr) << "the piece comes first";
    tester.advance(2);
    EXPECT_EQ(textOf("count_exp"), "30");
    EXPECT_EQ(textOf("count_keys"), "2");
    EXPECT_FLOAT_EQ(tester.findByName("icon_exp")->getScale(), 1.0f);

    // Closing the detail is what replaces OPEN ALL with CONTINUE. Until then the popup waits,
    // however long the detail stays open.
    closeDetail();
    EXPECT_EQ(tester.findByName("open_all"), nullptr);
    ASSERT_NE(button("continue_button"), nullptr);
    EXPECT_EQ(textOf("continue_button"), "CONTINUE");
    EXPECT_FLOAT_EQ(button("continue_button")->getScale(), 0.5f) << "it grows in";
    tester.advance(0.2);
    EXPECT_FLOAT_EQ(button("continue_button")->getScale(), 1.0f);
    ASSERT_TRUE(tester.tap("continue_button"));
    EXPECT_EQ(reports, 1);
    // Two keys found minus four paid. The balance was already lowered at opening; the counter
    // carries the same cost to the round's report.
    EXPECT_EQ(keysCounterAtReport, 2 - 4) << "the keys spent go with the round";
}

TEST_F(RewardLayerTest, WithoutAPieceTheChestsLeadStraightToContinue) {
    // The script of two values repeats, so both chests draw no piece and then coins: 2 * 500 =
    // 1000.
    ScriptedRandomScope draws({kNoPiece, kCoins});
    open(2, 2);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    EXPECT_FALSE(layer->hasCollectionPiece());
    EXPECT_EQ(counter(RewardDataType::ItemCoins), 1000);
    tester.advance(0.1 + 0.3);
    ASSERT_EQ(items().size(), 2u);
    waitForTheItems(2);
    EXPECT_EQ(tester.findByName("fake_detail"), nullptr);
    EXPECT_TRUE(shown("continue_button"));
    EXPECT_EQ(tester.findByName("open_all"), nullptr);
}

// What a chest holds, by the kind draw and the configured range.
TEST_F(RewardLayerTest, AChestHoldsAKindByItsSplitWithAnAmountFromItsRange) {
    struct Case {
        uint32_t kindDraw;
        std::vector<int> range;  // of that kind
        RewardDataType counter;
        int amount;
    };
    // Each pair of rows holds the first and last draw of a kind, so moving a split by one fails a
    // row. The ranges cover the odd inputs too: an empty one gives 0, a single entry gives itself,
    // and the reversed {3, 1} gives 3 with a range draw of 0.
    const std::vector<Case> cases = {
        {0, {5, 5}, RewardDataType::Exp, 5},        {29, {10}, RewardDataType::Exp, 10},
        {30, {}, RewardDataType::Chips, 0},         {53, {3, 1}, RewardDataType::Chips, 3},
        {54, {7, 7}, RewardDataType::ItemCoins, 7}, {83, {250}, RewardDataType::ItemCoins, 250},
        {84, {}, RewardDataType::Keys, 0},          {99, {1, 1}, RewardDataType::Keys, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind draw " << c.kindDraw);
        auto tuning = std::make_shared<ConfigData>();
        // Every kind gets the same range, so the amount alone cannot reveal the kind; the counter
        // that moved does.
        tuning->chest_xp = tuning->chest_chip = tuning->chest_coin = tuning->chest_key = c.range;
        user()->setConfigData(tuning);
        user()->initRewardData();
        // The piece draw, the kind draw, and a range draw (0 within [5, 5] and the like).
        ScriptedRandomScope draws({kNoPiece, c.kindDraw, 0});
        open(1, 1);
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap("open_all"));
        EXPECT_EQ(counter(c.counter), c.amount);
        ASSERT_EQ(items().size(), 1u) << "an amount of 0 still flies";
        EXPECT_EQ(textOf("reward_item_amount"), std::to_string(c.amount));
        // Takes this case's item off the screen, as items() in the next case must find one only.
        layer->removeFromParent();
    }
}

TEST_F(RewardLayerTest, ACompleteCollectionGivesNoPieceWhenTheServerWantsNoDuplicate) {
    struct Case {
        int owned;
        int notDuplicate;
        bool piece;
    };
    // Only a full set of 16 together with the value 100 stops the piece. At 99 a full set can
    // still give one, and at 100 a set lacking a single piece still does.
    for (Case c :
         {Case{16, 100, false}, Case{16, 99, true}, Case{15, 100, true}, Case{0, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.owned << " pieces, no duplicate " << c.notDuplicate);
        // Copied from the current data so that the one-entry ranges stay and each paying chest is
        // worth 30 experience.
        auto tuning = std::make_shared<ConfigData>(*user()->getConfigData());
        tuning->collection_not_duplicate = c.notDuplicate;
        user()->setConfigData(tuning);
        setCollection(kRoom, pieces(c.owned));
        // Clears what the previous case earned, or the experience checked below would add up over
        // the cases.
        user()->initRewardData();
        // Every draw 0: each chest would hold a piece if it could.
        ScriptedRandomScope draws({0});
        open(6, 6);
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap("open_all"));
        EXPECT_EQ(layer->hasCollectionPiece(), c.piece);
        // At most one piece per opening: the other chests pay.
        EXPECT_EQ(items().size(), c.piece ? 5u : 6u);
        // A kind draw of 0 is experience, so it is 6 * 30 = 180, or 5 * 30 = 150 when one chest
        // holds the piece.
        EXPECT_EQ(counter(RewardDataType::Exp), c.piece ? 150 : 180);
        layer->removeFromParent();
    }
}

// Needs no fixture, as both functions are static and work on the flags passed in.
TEST(RewardRules, OnlyPiecesZeroToFifteenCountAndAMissingFlagIsNotOwned) {
    CollectionFlags longList(20, false);
    for (int i = 0; i < 16; ++i) longList[i] = true;
    // Nineteen of these twenty flags are set, but only 0..15 count, and one of those is cleared:
    // 15 owned. Counting the whole list would wrongly make the set look complete.
    CollectionFlags fifteenAndExtras(20, true);
    fifteenAndExtras[7] = false;
    struct Case {
        CollectionFlags flags;
        int owned;
        int chance;
    };
    const std::vector<Case> cases = {
        {pieces(16), 16, 0},
        {pieces(15), 15, 10},
        {longList, 16, 0},
        {fifteenAndExtras, 15, 10},
        {CollectionFlags(10, true), 10, 10},
        {CollectionFlags{}, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserData::countOwnedPieces(c.flags), c.owned) << c.flags.size() << " flags";
        EXPECT_EQ(RewardLayer::collectionChance(c.flags, 100), c.chance) << c.flags.size();
        // With 0 as the second argument even a complete set keeps the 10 % chance.
        EXPECT_EQ(RewardLayer::collectionChance(c.flags, 0), 10);
    }
}

TEST_F(RewardLayerTest, TooFewKeysAskForMoreAndBuyingThemLetsThePlayerOpenAgain) {
    ScriptedRandomScope draws({kNoPiece, kExp});
    // Two keys for three chests: opening is all or nothing, so no chest opens and no key is taken,
    // not even for the two that could be paid.
    open(3, 2);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    // Nothing is spent; OPEN ALL stays disabled under the popup.
    EXPECT_EQ(effectCount("sounds/open_chest.mp3"), 0);
    EXPECT_EQ(layer->getOpenedChests(), 0);
    EXPECT_EQ(record().keys, 2);
    EXPECT_FALSE(button("open_all")->isEnabled());
    ASSERT_TRUE(shown("need_keys"));
    EXPECT_EQ(tester.findByName("need_keys")->getLocalZOrder(), 1000);
    EXPECT_EQ(tester.findByName("need_keys")->getOpacity(), 127);
    EXPECT_EQ(textOf("need_keys_text"), "You need more keys to open...");
    EXPECT_EQ(textOf("skip_button"), "SKIP");
    EXPECT_EQ(textOf("buy_button"), "BUY");
    EXPECT_EQ(tester.findByName("buy_button")->getPosition(), Vec2(416.5f, 62));
    EXPECT_EQ(tester.findByName("need_keys_icon")->getPosition(), Vec2(298, 228));
    tester.advance(0.4);

    ASSERT_TRUE(tester.tap("buy_button"));
    EXPECT_EQ(tester.findByName("need_keys"), nullptr);
    ASSERT_EQ(shopTabs.size(), 1u);
    EXPECT_EQ(shopTabs[0], ShopTab::Keys);
    // Read before anything else navigates, since a new request could move the vector's elements.
    const NavigationRequest& shop = asked.back();
    EXPECT_EQ(shop.destination, Destination::Shop);
    EXPECT_EQ(shop.parent, layer);
    EXPECT_EQ(shop.zOrder, 2000);
    // The status panel slides in above the shop, its level hidden and its buttons off.
    Common* status = user()->getStatusPan();
    EXPECT_EQ(status->getParent(), layer);
    // One above the shop's 2000, so the balances stay visible over it.
    EXPECT_EQ(status->getLocalZOrder(), 2001);
    EXPECT_EQ(status->getPosition(), Vec2(-70, 100));
    EXPECT_FALSE(tester.findByName("level_badge", status)->isVisible());
    tester.advance(0.45);
    EXPECT_EQ(status->getPosition(), Vec2(-70, 0));

    // Keys bought; the shop closes: the balance shows them, the panel slides off, retry.
    record().keys = 12;
    // The test changed the record directly in place of a purchase. The label follows only because
    // closing the shop reads the balance again.
    closeShop();
    EXPECT_EQ(textOf("key_balance"), "12");
    EXPECT_TRUE(button("open_all")->isEnabled());
    EXPECT_TRUE(button("key_button")->isEnabled());
    tester.advance(0.35);
    EXPECT_EQ(status->getPosition(), Vec2(-70, 100));
    ASSERT_TRUE(tester.tap("open_all"));
    EXPECT_EQ(layer->getOpenedChests(), 3);
    // 12 - 3 = 9: the refused first attempt cost nothing and the second pays in full.
    EXPECT_EQ(record().keys, 9);
    EXPECT_EQ(counter(RewardDataType::Exp), 90);
}

// Keys bought after OPEN ALL came back as the server's count, which has not yet booked the keys
// the chests took: 5 keys, 1 chest opened, 5 bought showed 10.
TEST_F(RewardLayerTest, KeysBoughtAfterOpenAllLeaveTheSpentKeysSpent) {
    ScriptedRandomScope draws({kNoPiece, kExp});
    // Four chips are registered as paid in this round, so a later server record is lowered by
    // them: 50 - 4 = 46.
    user()->openRoundPayments(4);  // the round, as it opens its payments
    open(1, 5);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    ASSERT_EQ(layer->getOpenedChests(), 1);
    EXPECT_EQ(record().keys, 4);
    ASSERT_TRUE(tester.tap("key_button"));
    // The shop's purchase: the server's record counts 5 + 5.
    auto bought = std::make_shared<UserPacket>(record());
    // The copy held 4 keys after the opening. The server does not know of the spent one and
    // answers with 10, from which the popup's payment must come off again: 10 - 1 = 9.
    bought->keys = 10;
    bought->chips = 50;
    // The empty tables leave the collections as they were; only the record changes.
    refresh(bought, {}, {}, {});
    closeShop();
    EXPECT_EQ(record().keys, 9);
    EXPECT_EQ(record().chips, 46) << "the cards' cost stays paid too";
    EXPECT_EQ(textOf("key_balance"), "9");
    // Ends the payments this test opened, so that they are not taken off records that arrive
    // afterwards.
    user()->closeRoundPayments();
}

TEST_F(RewardLayerTest, SkippingLeavesTheChestsClosedAndContinues) {
    // Keys earned in the round, not the balance. SKIP must pass this 3 on unchanged, while after
    // an opening the cost would be taken off.
    user()->setRewardChange(RewardDataType::Keys, 3);
    open(3, 2);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("skip_button"));
    EXPECT_EQ(tester.findByName("need_keys"), nullptr);
    EXPECT_EQ(tester.findByName("open_all"), nullptr);
    EXPECT_TRUE(shown("continue_button"));
    EXPECT_EQ(tester.find<Sprite>("chest")->getResourceName(), "treasurechest_close.png");
    EXPECT_EQ(record().keys, 2);
    tester.advance(0.2);
    ASSERT_TRUE(tester.tap("continue_button"));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(keysCounterAtReport, 3) << "no key spent";
}

// The shop's close used to enable OPEN ALL and the key button whatever had happened: a second
// OPEN ALL took keys again and booked a second set of rewards, a second CONTINUE a second report.
TEST_F(RewardLayerTest, TheChestsPayOnceWhateverTheShopDoes) {
    ScriptedRandomScope draws({kNoPiece, kExp});
    open(2, 4);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    ASSERT_EQ(layer->getOpenedChests(), 2);
    // While the items fly: the shop, bought keys, closed.
    ASSERT_TRUE(tester.tap("key_button"));
    ASSERT_EQ(shopTabs.size(), 1u);
    EXPECT_FALSE(button("key_button")->isEnabled()) << "one shop at a time";
    // Enough keys to pay for the chests many times over, so only the popup's own state can hold
    // back a second opening.
    record().keys = 20;
    closeShop();
    EXPECT_FALSE(button("open_all")->isEnabled()) << "the chests are open already";
    EXPECT_TRUE(button("key_button")->isEnabled());
    // Calls the handler directly, past the disabled button: the guard has to sit in the method
    // itself, not only in the button.
    layer->menuActionOpenAll(nullptr);
    EXPECT_EQ(record().keys, 20);
    EXPECT_EQ(counter(RewardDataType::Exp), 60);

    waitForTheItems(2);
    ASSERT_TRUE(shown("continue_button"));
    // After CONTINUE replaced OPEN ALL: the shop again, closed again.
    ASSERT_TRUE(tester.tap("key_button"));
    closeShop();
    EXPECT_EQ(tester.findByName("open_all"), nullptr);
    EXPECT_EQ(tester.findAllByName("continue_button").size(), 1u);
    // A direct second call must add no second CONTINUE button, as each button would be another way
    // to report.
    layer->makeContinue();
    EXPECT_EQ(tester.findAllByName("continue_button").size(), 1u);

    ASSERT_TRUE(tester.tap("continue_button"));
    // The result is left unchecked on purpose: whether the tap lands does not matter, only that
    // the report count below stays at one.
    tester.tap("continue_button");
    layer->menuActionContinue(nullptr);
    EXPECT_EQ(reports, 1) << "one CONTINUE, one report";
    // No keys were earned, so the counter is 0 - 2. A second booking would make it -4.
    EXPECT_EQ(counter(RewardDataType::Keys), -2) << "the keys spent are booked once";
    EXPECT_EQ(counter(RewardDataType::Exp), 60);
    EXPECT_FALSE(button("key_button")->isEnabled()) << "nothing to buy once the round reports";
    // Also called past the button. The count stays at the two shops opened earlier, so no new one
    // opens after the report.
    layer->showShop();
    EXPECT_EQ(shopTabs.size(), 2u);
}

TEST_F(RewardLayerTest, AShopThatCannotOpenLeavesThePlayerFreeToGoOn) {
    // Without a shop screen no close callback will ever come, so the popup must enable its buttons
    // again by itself. The request is recorded all the same.
    Navigation::screens().shop = nullptr;
    open(3, 1);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("buy_button"));
    EXPECT_EQ(asked.back().destination, Destination::Shop);
    EXPECT_TRUE(button("open_all")->isEnabled());
    EXPECT_TRUE(button("key_button")->isEnabled());
}

TEST_F(RewardLayerTest, ExperienceReachingTheNextLevelOpensTheLevelUpPopup) {
    struct Case {
        int mode;
        int roundExp;  // the record holds 100 of 1000
        bool levelUp;
        bool themePopup;
    };
    // 100 + 899 = 999 stays below 1000, while 100 + 900 = 1000 reaches the level, so the limit
    // itself counts. 5000 runs far past it and still raises the level by one. The tournament row
    // shows that the theme popup belongs to the normal mode.
    for (Case c : {Case{kModeNormal, 899, false, false}, Case{kModeNormal, 900, true, true},
                   Case{kModeTournament, 900, true, false}, Case{kModeNormal, 5000, true, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " exp " << c.roundExp);
        StaticVars::s_gameMode = c.mode;
        user()->initRewardData();
        user()->setRewardChange(RewardDataType::Exp, c.roundExp);
        reports = 0;
        // No keys, so the chests are skipped and the experience stays exactly at the case's value.
        open(1, 0);
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap("open_all"));
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap("skip_button"));
        tester.advance(0.2);
        ASSERT_TRUE(tester.tap("continue_button"));
        auto* levelup = tester.find<LevelupLayer>("levelup_layer");
        if (!c.levelUp) {
            EXPECT_EQ(levelup, nullptr);
            EXPECT_EQ(reports, 1);
            layer->removeFromParent();
            continue;
        }
        ASSERT_NE(levelup, nullptr);
        EXPECT_EQ(levelup->getParent(), layer);
        EXPECT_EQ(levelup->getLocalZOrder(), 1000);
        EXPECT_EQ(textOf("levelup_level"), "3");
        // No chest was opened and the counters were reset, so these four chips come from the
        // level-up alone.
        EXPECT_EQ(counter(RewardDataType::Chips), 4);
        EXPECT_EQ(reports, 0) << "the level-up popup reports when it is done";
        tester.advance(1);
        // Looked up inside the level-up popup, because the chest popup below it has a button of
        // the same name.
        ASSERT_TRUE(tester.tap(tester.findByName("continue_button", levelup)));
        if (c.themePopup) {
            ASSERT_TRUE(shown("theme_unlock"));
            tester.advance(0.5);
            ASSERT_TRUE(tester.tap("checkout_button"));
            EXPECT_EQ(StaticVars::newTheme, 1);
            // Static state that outlives the popup; reset so the next case does not start with a
            // theme already marked.
            StaticVars::newTheme = 0;
        } else {
            EXPECT_EQ(tester.findByName("theme_unlock"), nullptr);
        }
        // The report passes through the level-up popup, and through the theme popup where there is
        // one, yet arrives once.
        EXPECT_EQ(reports, 1);
        layer->removeFromParent();
    }
}

// The sheet lives in a cache shared by the whole program, so the popup has to take out what it put
// in. Both the file's loaded mark and a frame lookup are checked, since either could remain
// without the other.
TEST_F(RewardLayerTest, TheChestSheetLeavesWithThePopup) {
    open(1, 1);
    auto* frames = engine::SpriteFrameCache::getInstance();
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(RewardLayer::kSheet));
    EXPECT_NE(frames->findSpriteFrame("treasurechest_open.png"), nullptr);
    layer->removeFromParent();
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(RewardLayer::kSheet));
    EXPECT_EQ(frames->findSpriteFrame("treasurechest_open.png"), nullptr);
}

}  // namespace
