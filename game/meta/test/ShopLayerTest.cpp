// The shop as the player meets it: the tabs, the catalogue with its texts and order, the ribbons'
// pulse, the inventory and its bubble, purchases for coins (the price boundary, the route by
// pack, the pulse of the counts that rose) and through the store, the round's counters kept on
// top of the balances received while a round runs, and every failure the player can meet.
#include "game/meta/ShopLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace {

using engine::Button;
using engine::Color3B;
using engine::Label;
using engine::Node;
using engine::RefPtr;

// The same id goes into the server's answers, the request payloads that are expected, the second
// argument of a store purchase and the store's approval, so those comparisons hold only while all
// of them use this constant.
constexpr int kUserId = 42;
// An action takes its first step in the frame after it starts.
constexpr double kFrame = 1.0 / 60;

// The lowest and highest of a value seen over time.
struct Range {
    // The bounds start inverted, far outside any scale the tests sample, so the first add() sets
    // both. Sampling 1.0, 1.6 and 0.8 leaves low at 0.8 and high at 1.6.
    float low = 1e9f, high = -1e9f;
    void add(float v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// A stand-in for the round: the running scene's child with the round's tag and type name.
class RoundStandIn : public Common {
public:
    static RoundStandIn* create() { return engine::makeAutoreleased<RoundStandIn>(); }
    bool init() override {
        if (!Common::init()) return false;
        setTag(Navigation::kRoundTag);
        return true;
    }
    std::string getTypeName() const override { return Navigation::kRoundTypeName; }
};

// The user record as the server sends it.
struct Balances {
    // The defaults pay for pack 1 at 700 coins but not for pack 4 at 6500. Tests that need a
    // richer or poorer player set their own amount.
    int coins = 5000;
    int chips = 50;
    int keys = 5;
    // The order is that of the inventory icons and of the fields userAnswer() writes: coins,
    // chips, single, double, instant, chest. Single Cell starts at 2 while the rest start at 1.
    int items[6] = {1, 1, 2, 1, 1, 1};
};

// Builds a whole answer in one string. Status 0 is what the tests use for an accepted request, and
// the failure test passes 5 and 6 as refusals. The message stays empty, so a refusal has to show
// the shop's own text. Balances are included whatever the status, which lets a test prove that a
// refused answer leaves the record alone.
std::string userAnswer(const Balances& b, int status = 0) {
    // User fields travel as quoted numbers, 5000 becoming "5000" in quotes, while the status above
    // them is a bare number.
    auto text = [](int n) { return "\"" + std::to_string(n) + "\""; };
    return "{\"result_packet\":{\"status\":" + std::to_string(status) +
           ",\"message\":\"\"},\"user_packet\":{\"user_id\":" + text(kUserId) +
           ",\"level\":\"3\",\"exp\":\"120\",\"min_exp\":\"100\",\"max_exp\":\"300\",\"coins\":" +
           text(b.coins) + ",\"chips\":" + text(b.chips) + ",\"keys\":" + text(b.keys) +
           ",\"item_coins\":" + text(b.items[0]) + ",\"item_chips\":" + text(b.items[1]) +
           ",\"item_single\":" + text(b.items[2]) + ",\"item_double\":" + text(b.items[3]) +
           ",\"item_instant\":" + text(b.items[4]) + ",\"item_chest\":" + text(b.items[5]) + "}}";
}

// What a card is expected to show, as displayed text and not as numbers. An empty bonus or ribbon
// matches a missing label as well as an empty one, because the fixture's text() returns "" for
// both.
struct PackText {
    int number;
    const char* amount;
    const char* price;
    const char* bonus;
    const char* ribbon;
    const char* productId;
};

const std::vector<PackText>& catalogue() {
    // Tests pick packs by number range: 1 to 4 power items, 5 to 10 coins, 11 to 16 chips, 17 to
    // 19 keys. Renumbering a pack therefore moves it to another tab and another route in those
    // loops. Where there is a bonus, the amount already includes it, while the product id carries
    // the amount without it: pack 7 shows 10,900 with 900 free and its id ends in 10000.
    static const std::vector<PackText> packs = {
        {1, "x3", "700", "", "", "com.corvane.ovantis.iap.power3"},
        {2, "x9", "1800", "", "", "com.corvane.ovantis.iap.power9"},
        {3, "x20", "3500", "", "", "com.corvane.ovantis.iap.power20"},
        {4, "x40", "6500", "", "", "com.corvane.ovantis.iap.power40"},
        {5, "1,000", "$1.99", "", "", "com.corvane.ovantis.iap.coins1000"},
        {6, "5,000", "$4.99", "", "", "com.corvane.ovantis.iap.coins5000"},
        {7, "10,900", "$9.99", "900 Free", "HOT DEAL", "com.corvane.ovantis.iap.coins10000"},
        {8, "22,800", "$19.99", "2,800 Free", "", "com.corvane.ovantis.iap.coins20000"},
        {9, "60,000", "$49.99", "10,000 Free", "", "com.corvane.ovantis.iap.coins50000"},
        {10, "130,000", "$99.99", "30,000 Free", "BEST PRICE",
         "com.corvane.ovantis.iap.coins100000"},
        {11, "10", "$1.99", "", "", "com.corvane.ovantis.iap.chips10"},
        {12, "50", "$4.99", "", "", "com.corvane.ovantis.iap.chips50"},
        {13, "120", "$9.99", "20 Free", "HOT DEAL", "com.corvane.ovantis.iap.chips100"},
        {14, "250", "$19.99", "50 Free", "", "com.corvane.ovantis.iap.chips200"},
        {15, "640", "$49.99", "140 Free", "", "com.corvane.ovantis.iap.chips500"},
        {16, "1,400", "$99.99", "400 Free", "BEST PRICE", "com.corvane.ovantis.iap.chips1000"},
        {17, "x5", "1000", "", "", "com.corvane.ovantis.iap.keys5"},
        {18, "x25", "4000", "", "", "com.corvane.ovantis.iap.keys25"},
        {19, "x50", "7000", "", "", "com.corvane.ovantis.iap.keys50"},
    };
    return packs;
}

class ShopTest : public gametest::ScreenTest {
protected:
    // The base fixture is set up first, then the process-wide state the shop reads: the native
    // host, the navigation observer, the reward counters and the user record. These outlive a
    // single test, so each test starts by putting them into a known state.
    void SetUp() override {
        ScreenTest::SetUp();
        freshHost();
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
        UserData::getInstance()->initRewardData();
        setBalances(Balances{});
    }
    // The observer captures this fixture, so it has to be cleared before the fixture is destroyed,
    // or a later navigation request would call into a dead object. Clearing the host also ends the
    // life of the object that the raw host pointer refers to.
    void TearDown() override {
        NativeHelper::setHost(nullptr);
        Navigation::setObserver(nullptr);
        UserData::getInstance()->initRewardData();
        ScreenTest::TearDown();
    }

    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
    // NativeHelper then owns the host, and the pointer is good until the next setHost(). Calling
    // this again in mid-test gives an empty call log and drops any setMissing() made on the
    // previous host.
    void freshHost() {
        auto made = std::make_unique<host::ScriptedHost>();
        host = made.get();
        NativeHelper::setHost(std::move(made));
    }
    // The dialog's button, once the dialog has popped in.
    bool pressDialogButton() {
        tester.advance(0.4);
        return tester.tap(find("dialog_button"));
    }
    // The process-wide record, as a sign-in answer would leave it.
    void setBalances(const Balances& b) {
        // The record is filled through the same packet parsing a real answer goes through, not by
        // writing its fields, so a test's starting balances and the later answers are read by the
        // same rules.
        RefPtr<ResponsePacket> packet = ResponsePacket::create(userAnswer(b));
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
    }
    const UserPacket& user() const { return *UserData::getInstance()->getUserPacket(); }

    // Opens the shop over a screen (or over a round) and lets its pop-in finish.
    ShopLayer* open(ShopTab tab, bool inRound = false) {
        // Each call builds a new scene and runs it, and shop then points at the newest layer, so
        // loops can open the shop many times in one test. The scene tree holds the layer; a test
        // that removes it and still wants to look at it must keep its own RefPtr. The 0.4 s spent
        // here count towards any animation that began on opening, as the ribbon test takes into
        // account.
        engine::Scene* scene = engine::Scene::create();
        Common* screen = inRound ? RoundStandIn::create() : Common::create();
        scene->addChild(screen);
        // The callback records the node it is given, so a test can check both that closing called
        // back once and which button was passed.
        shop = ShopLayer::create([this](Node* pressed) { closedWith.push_back(pressed); }, tab);
        screen->addChild(shop, 1000);
        tester.run(scene);
        tester.advance(0.4);
        return shop;
    }

    template <typename T = Node>
    T* find(const std::string& name, Node* root = nullptr) {
        // With no root given, the search starts at the current shop, so nodes of the screen
        // beneath are not found. A test that must look through the whole scene calls the tester
        // directly.
        return tester.find<T>(name, root ? root : shop);
    }
    Button* tab(ShopTab t) { return find<Button>(ShopLayer::tabName(t)); }
    Button* pack(int number) { return find<Button>(ShopLayer::packName(number)); }
    // A missing node reads as "". That is why the tests can compare the dialog's title with "" to
    // say that no dialog is open.
    std::string text(const std::string& name, Node* root) {
        Node* found = tester.findByName(name, root);
        return found ? found->getString() : "";
    }
    std::string dialogTitle() { return text("dialog_title", shop); }
    std::string dialogMessage() { return text("dialog_message", shop); }
    bool indicatorShown() { return shop->isIndicatorShown(); }
    std::vector<std::string> productsAsked() {
        std::vector<std::string> asked;
        // The first argument of the host call is the product id; the second is the player's id,
        // which the store test checks separately.
        for (const auto& call : host->callsOf("purchaseProduct")) asked.push_back(call.args[0]);
        return asked;
    }
    // Tells whether the sound was played at all since the audio log was last cleared. A loop that
    // expects silence in one case after a sound in another has to clear the log between them.
    bool heard(const std::string& sound) { return audio->effectPlayCount(sound) > 0; }
    // A purchase log answered for the purchase the store just made.
    void storeApproves() { host->answerPurchase("{\"productId\":\"p\"}", "c2ln", kUserId); }

    // Neither this pointer nor shop owns its object: the host belongs to NativeHelper and the
    // layer to its parent node.
    host::ScriptedHost* host = nullptr;
    ShopLayer* shop = nullptr;
    std::vector<NavigationRequest> asked;
    std::vector<Node*> closedWith;
};

// ---------------------------------------------------------------------------------------------
// Tabs and catalogue

TEST_F(ShopTest, EveryTabShowsExactlyOneDisabledOrangeTitledTab) {
    struct Look {
        ShopTab tab;
        const char* titleFrame;
        const char* subtitle;
    };
    const Look looks[] = {
        {ShopTab::PowerItems, "title_shop_item.png", ""},
        {ShopTab::Coins, "title_shop_coin.png", "Buy Coins to Purchase Power Items & Keys!"},
        {ShopTab::BingoChips, "title_shop_chip.png",
         "Buy Bingo Chips to purchase BINGO Cards and more!"},
        {ShopTab::Keys, "title_shop_key.png", "Buy more Keys to open more Treasure Chests!"},
    };
    // An ASSERT inside this lambda leaves the lambda, not the test, so a missing tab button ends
    // one check and the loops go on. The trace text names the opening or the tap that led to the
    // failure.
    auto expectShown = [&](const Look& look, const std::string& how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(shop->getCurrentTab(), look.tab);
        int disabled = 0;
        for (ShopTab t :
             {ShopTab::PowerItems, ShopTab::Coins, ShopTab::BingoChips, ShopTab::Keys}) {
            Button* button = tab(t);
            ASSERT_NE(button, nullptr) << tester.dumpTree(shop);
            const bool selected = t == look.tab;
            EXPECT_EQ(button->isEnabled(), !selected);
            EXPECT_EQ(button->getTitleColor(), selected ? Color3B(176, 64, 0) : Color3B::WHITE);
            // Counting the disabled buttons states the rule for the row as a whole: one selected
            // tab, no matter which of them it is.
            disabled += button->isEnabled() ? 0 : 1;
        }
        EXPECT_EQ(disabled, 1);
        auto* title = find<engine::Sprite>("shop_title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getResourceName(), look.titleFrame);
        EXPECT_EQ(title->getPosition(), engine::Vec2(470, 428));
        EXPECT_EQ(text("shop_subtitle", shop), look.subtitle);
    };
    // Four openings, each followed by taps through the list. The tab to skip is the one current at
    // that moment, not the one opened on. Opened on Coins, the first tap goes to Power Items, so
    // Coins is then tapped as well and four switches are checked. Each pass ends on Keys, the last
    // entry.
    for (const Look& opening : looks) {
        open(opening.tab);
        expectShown(opening, "opened on tab " + std::to_string(int(opening.tab)));
        EXPECT_EQ(tab(ShopTab::Keys)->getTitleText(), "Keys");
        // Then every other tab by tapping it, as a player does.
        for (const Look& next : looks) {
            if (next.tab == shop->getCurrentTab()) continue;
            ASSERT_TRUE(tester.tap(tab(next.tab)));
            expectShown(next, "tapped from " + std::to_string(int(opening.tab)));
        }
        // The selected tab takes no tap.
        const ShopTab current = shop->getCurrentTab();
        tester.tap(tab(current));
        EXPECT_EQ(shop->getCurrentTab(), current);
    }
    EXPECT_EQ(tab(ShopTab::PowerItems)->getTitleText(), "Power Items");
    EXPECT_EQ(tab(ShopTab::BingoChips)->getTitleText(), "Bingo Chips");
    EXPECT_TRUE(heard("sounds/click.mp3"));

    // Any other value only empties the content and hides the bubble.
    shop->refreshTab(ShopTab::PowerItems);
    // The bubble is brought up first, so that its being hidden afterwards can only come from the
    // refresh. The content must be empty while the current tab stays Power Items: a value that
    // names no tab does not replace the selection.
    shop->showPowerItemInfo(find(ShopLayer::inventoryItemName(0)), 0);
    shop->refreshTab(static_cast<ShopTab>(0));
    EXPECT_EQ(find("shop_content")->getChildrenCount(), 0u);
    EXPECT_FALSE(find("info_bubble")->isVisible());
    EXPECT_EQ(shop->getCurrentTab(), ShopTab::PowerItems);
}

TEST_F(ShopTest, TheCatalogueStandsInItsOrderWithItsTextsAndPlaces) {
    // Expected layout of one tab, from left to right. Only the leftmost card's size is checked
    // here, because the cards of a tab need not be equally wide.
    struct Tab {
        ShopTab tab;
        std::vector<int> leftToRight;
        std::vector<float> centresX;
        float y;
        engine::Size firstSize;
    };
    const Tab tabs[] = {
        {ShopTab::PowerItems, {1, 2, 3, 4}, {154, 371, 588, 805}, 265, {217, 270}},
        {ShopTab::Coins, {10, 9, 8, 7, 6, 5}, {106, 260, 411, 559, 707, 855}, 202, {154, 336}},
        {ShopTab::BingoChips,
         {16, 15, 14, 13, 12, 11},
         {106, 260, 411, 559, 707, 855},
         202,
         {154, 336}},
        {ShopTab::Keys, {17, 18, 19}, {190, 481, 772}, 202, {290, 336}},
    };
    std::map<int, PackText> texts;
    for (const PackText& p : catalogue()) texts[p.number] = p;

    for (const Tab& t : tabs) {
        SCOPED_TRACE("tab " + std::to_string(int(t.tab)));
        open(t.tab);
        std::vector<Button*> cards;
        // All nineteen names are tried on each tab, so a card left over from another tab would
        // make the count wrong. The cards are then sorted by position, because number order and
        // screen order differ: the Coins tab yields 5 to 10 here but stands as 10 to 5 from the
        // left.
        for (int n = 1; n <= 19; ++n)
            if (Button* card = pack(n)) cards.push_back(card);
        std::sort(cards.begin(), cards.end(),
                  [](Button* a, Button* b) { return a->getPositionX() < b->getPositionX(); });
        ASSERT_EQ(cards.size(), t.leftToRight.size()) << tester.dumpTree(shop);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            Button* card = cards[i];
            const PackText& expected = texts[t.leftToRight[i]];
            SCOPED_TRACE("pack " + std::to_string(expected.number));
            EXPECT_EQ(card->getTag(), expected.number);
            EXPECT_FLOAT_EQ(card->getPositionX(), t.centresX[i]);
            EXPECT_FLOAT_EQ(card->getPositionY(), t.y);
            EXPECT_EQ(card->getTitleText(), "BUY");
            EXPECT_EQ(text("pack_amount", card), expected.amount);
            EXPECT_EQ(text("pack_price", card), expected.price);
            EXPECT_EQ(text("pack_bonus", card), expected.bonus);
            EXPECT_EQ(text("ribbon_text", card), expected.ribbon);
        }
        EXPECT_EQ(cards.front()->getContentSize(), t.firstSize);
    }
    // The Coins tab: the cheapest at the right, the biggest with its ribbon at the left.
    open(ShopTab::Coins);
    EXPECT_EQ(text("pack_amount", pack(5)), "1,000");
    EXPECT_GT(pack(5)->getPositionX(), pack(6)->getPositionX());
    EXPECT_EQ(text("ribbon_text", pack(10)), "BEST PRICE");
    EXPECT_EQ(pack(10)->getContentSize(), engine::Size(154, 336));
    // On the Coins tab the leftmost card is 154 wide and this one 148, though both carry a ribbon,
    // so the width does not follow from having one.
    EXPECT_EQ(pack(7)->getContentSize(), engine::Size(148, 336));
    // The Keys tab holds the player's key count.
    open(ShopTab::Keys);
    EXPECT_EQ(text("key_count", shop), "5");
}

TEST_F(ShopTest, RibbonsPulseInColourWithoutEnd) {
    // The two ribbons run the same cycle with the colours swapped: pack 7 starts red and pack 10
    // starts blue. Each check therefore expects opposite colours at the same moment.
    open(ShopTab::Coins);
    auto* hot = find<engine::Scale9Sprite>("ribbon", pack(7));
    auto* best = find<engine::Scale9Sprite>("ribbon", pack(10));
    ASSERT_NE(hot, nullptr);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(hot->getPreferredSize(), engine::Size(120, 34));
    EXPECT_EQ(best->getPreferredSize(), engine::Size(140, 34));
    const Color3B red(255, 128, 128), blue(128, 128, 255);
    // 0.4 s have passed since the opening: each still stands at its first colour.
    EXPECT_EQ(hot->getColor(), red);
    EXPECT_EQ(best->getColor(), blue);
    tester.advance(3.5 - 0.4);  // 1.5 s tint, 0.5 s wait, 1.5 s tint to the second colour
    EXPECT_EQ(hot->getColor(), blue);
    EXPECT_EQ(best->getColor(), red);
    // A full cycle is two tints of 1.5 s and two waits of 0.5 s, 4 s in all. The first colour is
    // complete 1.5 s into a cycle, so at 3.5 + 2.0 = 5.5 s the second cycle has just reached it.
    tester.advance(2.0);  // the wait, then back to the first colour
    EXPECT_EQ(hot->getColor(), red);
    EXPECT_EQ(best->getColor(), blue);
    // 600 s are 150 whole cycles of 4 s, so the pulse is back at the same point, with the first
    // colour complete. One running action shows that the repeats do not pile up. The further 1.75
    // s cover the 0.5 s wait and 1.25 s of the 1.5 s tint, which leaves the ribbon well away from
    // red.
    tester.advance(600);  // ten minutes later it still pulses
    EXPECT_EQ(hot->getNumberOfRunningActions(), 1u);
    tester.advance(1.75);
    EXPECT_NE(hot->getColor(), red);
}

TEST_F(ShopTest, InventoryIconsExplainTheirItemForFiveSeconds) {
    // The first and the last count get values of their own, 3 and 7, so an icon row shifted or
    // reversed would show the wrong numbers.
    Balances b;
    b.items[0] = 3;
    b.items[5] = 7;
    setBalances(b);
    open(ShopTab::PowerItems);
    const char* names[6] = {"Coins",       "Bingo Chips",   "Single Cell",
                            "Double Cell", "Instant Bingo", "Treasure Chest"};
    const char* descriptions[6] = {"Gives free coins",
                                   "Gives free bingo\nchips",
                                   "Daub 1 random cell",
                                   "Daub 2 random cell",
                                   "Instant bingo if you\ndaub on selected cell",
                                   "Add Treasure Chests\nto your cards"};
    const int counts[6] = {3, 1, 2, 1, 1, 7};
    Node* bubble = find("info_bubble");
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_EQ(text("inventory_caption", shop), "CURRENT\nINVENTORY");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Button* icon = find<Button>(ShopLayer::inventoryItemName(i));
        ASSERT_NE(icon, nullptr);
        // The icons stand 100 apart, from x 284 for the first to 784 for the sixth.
        EXPECT_FLOAT_EQ(icon->getPositionX(), 284 + 100 * i);
        EXPECT_EQ(text(ShopLayer::inventoryCountName(i), shop), std::to_string(counts[i]));
        ASSERT_TRUE(tester.tap(icon));
        EXPECT_TRUE(engine::SceneTester::isShown(bubble));
        EXPECT_EQ(text("info_name", bubble), names[i]);
        EXPECT_EQ(text("info_description", bubble), descriptions[i]);
        // The bubble is placed half an icon's width to the right of the icon's position and a full
        // icon's height above it, so it has to move with each tap.
        EXPECT_EQ(bubble->getPosition(),
                  icon->getPosition() + engine::Vec2(icon->getContentSize().width / 2,
                                                     icon->getContentSize().height));
        tester.advance(4);  // another tap within the five seconds replaces it and starts again
    }
    // Four seconds after the last tap the bubble must still be there. Had the previous tap's timer
    // not been replaced, it would have hidden the bubble one second after this tap. Another 1.1 s
    // make 5.1 s, past the limit.
    EXPECT_TRUE(bubble->isVisible());
    tester.advance(1.1);
    EXPECT_FALSE(bubble->isVisible());
    // Indexes outside 0 to 5 do nothing.
    shop->showPowerItemInfo(find(ShopLayer::inventoryItemName(0)), 6);
    shop->showPowerItemInfo(find(ShopLayer::inventoryItemName(0)), -1);
    EXPECT_FALSE(bubble->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Buying with coins

TEST_F(ShopTest, APriceEqualToTheBalanceIsEnoughAndOneCoinLessLeadsToTheCoinsTab) {
    struct Case {
        int number;
        ShopTab tab;
        int price;
    };
    const Case cases[] = {{1, ShopTab::PowerItems, 700},  {2, ShopTab::PowerItems, 1800},
                          {3, ShopTab::PowerItems, 3500}, {4, ShopTab::PowerItems, 6500},
                          {17, ShopTab::Keys, 1000},      {18, ShopTab::Keys, 4000},
                          {19, ShopTab::Keys, 7000}};
    // Each pack is tried on both sides of its price in one open shop: pack 1 with 699 coins raises
    // the alert, with 700 it sends the request. The comparison must therefore be "at least the
    // price".
    for (const Case& c : cases) {
        SCOPED_TRACE("pack " + std::to_string(c.number));
        Balances b;
        b.coins = c.price - 1;
        setBalances(b);
        open(c.tab);
        // The sent log keeps growing over the loop, so the checks compare with its size before the
        // tap: equal after the refused tap, one more after the accepted one.
        const std::size_t sentBefore = http->getSent().size();
        ASSERT_TRUE(tester.tap(pack(c.number)));
        EXPECT_EQ(http->getSent().size(), sentBefore) << "nothing is sent";
        EXPECT_EQ(dialogTitle(), "Not Enough Coins");
        EXPECT_EQ(dialogMessage(), "You do not have enough Coins.\nGo and get some now!");
        EXPECT_NE(find("dialog_icon"), nullptr);
        EXPECT_FALSE(indicatorShown());
        ASSERT_TRUE(pressDialogButton());
        EXPECT_EQ(find("dialog"), nullptr) << "the alert closes";
        EXPECT_EQ(shop->getCurrentTab(), ShopTab::Coins);

        // The record changes while the shop stays open, so the shop has to judge the second tap by
        // the new balance. The alert has moved the player to the Coins tab, so the pack's own tab
        // must be selected again before its card exists to be tapped.
        b.coins = c.price;
        setBalances(b);
        ASSERT_TRUE(tester.tap(tab(c.tab)));
        ASSERT_TRUE(tester.tap(pack(c.number)));
        EXPECT_EQ(http->getSent().size(), sentBefore + 1);
        EXPECT_TRUE(indicatorShown());
        EXPECT_EQ(dialogTitle(), "");
    }
}

TEST_F(ShopTest, PowerPacksAndKeyPacksTakeTheirOwnRoute) {
    Balances rich;
    rich.coins = 100000;
    for (const PackText& p : catalogue()) {
        // Packs 5 to 16 are sold through the store and are covered by another test; what is left
        // is bought with coins.
        if (p.number > 4 && p.number < 17) continue;
        SCOPED_TRACE("pack " + std::to_string(p.number));
        setBalances(rich);
        open(p.number <= 4 ? ShopTab::PowerItems : ShopTab::Keys);
        ASSERT_TRUE(tester.tap(pack(p.number)));
        const bool keys = p.number > 16;
        // Taking the last element of an empty log would be undefined behaviour, so the loop stops
        // here if the tap sent nothing.
        ASSERT_FALSE(http->getSent().empty());
        const auto& sent = http->getSent().back();
        // Both routes carry the same payload, the player's id and then the product id. The path
        // and the query name differ between keys and items, so a key pack sent down the item route
        // fails here.
        EXPECT_EQ(sent.request->getUrl(),
                  RequestEnvelope::url(keys ? "/user_new/setBuyKeys" : "/user_new/setBuyItems",
                                       keys ? "?buyKeysInfo=" : "?buyItemsInfo=",
                                       RequestEnvelope::makePayload({kUserId, p.productId})));
        EXPECT_FALSE(sent.queued) << "sent at once";
        EXPECT_TRUE(productsAsked().empty()) << "the store is not asked";
    }
    // Numbers outside each catalogue do nothing.
    open(ShopTab::PowerItems);
    const std::size_t sent = http->getSent().size();
    // Packs 5 and 16 exist but belong to the store, just as 1, 4, 17 and 19 belong to the coin
    // route, so each method must reject the other's numbers as well as those with no pack. The
    // player still has 100000 coins, so a lack of money cannot be what stops the coin purchases.
    for (int n : {-1, 0, 5, 16, 20, 1000}) shop->buyWithCoins(n);
    for (int n : {-1, 0, 1, 4, 17, 19, 20}) shop->buyWithIAP(n);
    EXPECT_EQ(http->getSent().size(), sent);
    EXPECT_TRUE(productsAsked().empty());
    EXPECT_FALSE(indicatorShown());
}

TEST_F(ShopTest, APowerItemPurchasePulsesOnlyTheIconsWhoseCountRose) {
    open(ShopTab::PowerItems);
    ASSERT_TRUE(tester.tap(pack(1)));
    // The answer differs from the starting record in coins and in three item counts. The shop has
    // to find those three by comparing the counts it last showed with the new ones, since nothing
    // in the answer says which items were bought.
    Balances after;
    after.coins = 5000 - 700;
    after.items[2] = 3;  // Single Cell 2 -> 3
    after.items[3] = 2;  // Double Cell 1 -> 2
    after.items[4] = 2;  // Instant Bingo 1 -> 2
    ASSERT_TRUE(http->respond("setBuyItems", 200, userAnswer(after)));
    tester.frame();
    EXPECT_FALSE(indicatorShown());
    EXPECT_TRUE(heard("sounds/buy_success.mp3"));
    EXPECT_EQ(user().coins, 4300);
    // The snapshot must already hold the new counts, so that the next purchase is compared with
    // these and does not pulse the same icons again.
    EXPECT_EQ(shop->getSnapshot(), (std::array<int, 6>{1, 1, 3, 2, 2, 1}));

    // Frame by frame through the pulse (0.3 s up, 0.3 s down, 0.1 s back).
    const bool rose[6] = {false, false, true, true, true, false};
    const int shown[6] = {1, 1, 3, 2, 2, 1};
    std::array<Range, 6> scales;
    // Sixty frames are one second, longer than the 0.7 s pulse, so the range takes in the whole
    // swing and the scale read afterwards is the resting one. Icons whose count stayed the same
    // must remain at 1.0 throughout, which both their low and their high show.
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 6; ++i)
            scales[i].add(find(ShopLayer::inventoryItemName(i))->getScale());
        tester.advance(kFrame);
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(scales[i].high, rose[i] ? 1.6f : 1.0f, 0.02f);
        EXPECT_NEAR(scales[i].low, rose[i] ? 0.8f : 1.0f, 0.02f);
        EXPECT_FLOAT_EQ(find(ShopLayer::inventoryItemName(i))->getScale(), 1.0f);
        EXPECT_EQ(text(ShopLayer::inventoryCountName(i), shop), std::to_string(shown[i]));
    }

    // A key purchase pulses the key count with the new number.
    ASSERT_TRUE(tester.tap(tab(ShopTab::Keys)));
    ASSERT_TRUE(tester.tap(pack(17)));
    // Copied from the previous answer so that the item counts stay as they are; the coins fall
    // from 4300 to 3300 and the keys rise from 5 to 10.
    Balances keys = after;
    keys.coins -= 1000;
    keys.keys = 10;
    ASSERT_TRUE(http->respond("setBuyKeys", 200, userAnswer(keys)));
    tester.frame();
    // The label is looked up after the answer has been handled, because a purchase draws the tab
    // again. The pointer is then used through the whole pulse.
    auto* count = find<Label>("key_count");
    EXPECT_EQ(count->getString(), "10");
    Range keyScale;
    for (int frame = 0; frame < 60; ++frame) {
        keyScale.add(count->getScale());
        tester.advance(kFrame);
    }
    EXPECT_NEAR(keyScale.high, 1.6f, 0.02f);
    EXPECT_NEAR(keyScale.low, 0.8f, 0.02f);
    EXPECT_FLOAT_EQ(count->getScale(), 1.0f);
    EXPECT_EQ(user().keys, 10);
    EXPECT_FALSE(indicatorShown());
}

// ---------------------------------------------------------------------------------------------
// The round's counters

TEST_F(ShopTest, FromTheAcceptedStartTheBalancesReceivedKeepTheRoundsPayments) {
    struct Case {
        const char* how;
        bool inRound;   // the shop over the round (else over card selection or the lobby)
        bool payments;  // a start accepted, its result not yet answered
        bool store;
        int chips, coins, single, chest;  // shown afterwards
    };
    // The server answers chips 100, coins 9000, Single Cell 5, Treasure Chest 2; the round has
    // paid 12 chips for its cards and 4 for a change, and used a Single Cell and a Treasure Chest.
    const Case cases[] = {
        {"coin purchase in a round", true, true, false, 84, 9000, 4, 1},
        {"store purchase in a round", true, true, true, 84, 9000, 4, 1},
        {"coin purchase in card selection after the start", false, true, false, 84, 9000, 4, 1},
        {"store purchase in card selection after the start", false, true, true, 84, 9000, 4, 1},
        {"coin purchase in the lobby", false, false, false, 100, 9000, 5, 2},
        {"store purchase in the lobby", false, false, true, 100, 9000, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        setBalances(Balances{});
        UserData* data = UserData::getInstance();
        // The record is shared by the whole process, so payments and counters are cleared before
        // the case builds its own. The 300 coins in the reward counter must neither be added to
        // the 9000 received nor be reset by a purchase.
        data->closeRoundPayments();
        data->initRewardData();
        data->setRewardChange(RewardDataType::BingoCoins, 300);
        if (c.payments) {
            data->openRoundPayments(12);
            data->spendInRound(&UserPacket::chips, 4);
            data->spendInRound(&UserPacket::item_single, 1);
            data->spendInRound(&UserPacket::item_chest, 1);
        }
        open(c.store ? ShopTab::Coins : ShopTab::PowerItems, c.inRound);
        Balances answer;
        answer.chips = 100;
        answer.coins = 9000;
        answer.items[2] = 5;
        answer.items[5] = 2;
        // Each answer holds full balances, so the round's payments come off each one anew. The
        // second purchase must show 84 chips again, not 68, which would mean they were taken off
        // twice, and not 100, which would mean they were forgotten after the first.
        for (int purchase = 0; purchase < 2; ++purchase) {  // every purchase, not the first only
            if (c.store) {
                ASSERT_TRUE(tester.tap(pack(6)));
                // A store purchase takes two steps: the store approves, then the shop reports it
                // to the server as setPaylog, and the balances come with that second answer. The
                // approval must therefore come before the response is given.
                storeApproves();
                ASSERT_TRUE(http->respond("setPaylog", 200, userAnswer(answer)));
            } else {
                ASSERT_TRUE(tester.tap(pack(1)));
                ASSERT_TRUE(http->respond("setBuyItems", 200, userAnswer(answer)));
            }
            tester.frame();
            EXPECT_FALSE(indicatorShown());
            EXPECT_EQ(user().chips, c.chips);
            EXPECT_EQ(user().coins, c.coins);
            EXPECT_EQ(user().item_single, c.single);
            EXPECT_EQ(user().item_chest, c.chest);
            EXPECT_EQ(user().item_coins, 1);
        }
        EXPECT_EQ(data->getRewardData(RewardDataType::BingoCoins), 300) << "counters untouched";
        // Closed before the next case, because payments left open would lower the balances
        // received in the lobby rows.
        data->closeRoundPayments();
    }
}

// ---------------------------------------------------------------------------------------------
// Store purchases and every failure

TEST_F(ShopTest, EveryStorePackAsksTheStoreForItsProductWithThePlayersId) {
    for (ShopTab t : {ShopTab::Coins, ShopTab::BingoChips}) {
        open(t);
        for (const PackText& p : catalogue()) {
            if (p.number < 5 || p.number > 16) continue;
            // Leaves 5 to 10 for the Coins tab and 11 to 16 for Bingo Chips. Pack 11 on the Coins
            // tab compares true with false and is skipped; on the chips tab it compares false with
            // false and is tested.
            if ((t == ShopTab::Coins) != (p.number <= 10)) continue;
            // The log is emptied before each tap, so exactly one call must come from this pack.
            host->clearCalls();
            ASSERT_TRUE(tester.tap(pack(p.number)));
            ASSERT_EQ(host->callsOf("purchaseProduct").size(), 1u) << p.number;
            EXPECT_EQ(host->callsOf("purchaseProduct")[0].args,
                      (std::vector<std::string>{p.productId, std::to_string(kUserId)}));
            EXPECT_TRUE(indicatorShown());
            // Cancelling ends the purchase without an alert, so the next pack can be tapped
            // straight away.
            host->failPurchase(NativeHelper::kPurchaseCancelled);
            EXPECT_FALSE(indicatorShown());
        }
    }
    EXPECT_TRUE(http->getSent().empty()) << "nothing goes to the server before the store answers";
}

TEST_F(ShopTest, EveryFailureStopsTheIndicatorAndLetsThePlayerGoOn) {
    // The order matters: everything from CoinFails on is taken as a coin purchase by the
    // comparison below, and everything before it as a store purchase. A new store answer has to
    // stand above CoinFails.
    enum class Answer {
        StoreRefuses,
        Cancelled,
        NoStore,
        LogFails,
        Log500,
        LogRefused,
        LogNotJson,
        CoinFails,
        Coin500,
        CoinRefused,
        CoinNotJson,
        Credited
    };
    struct Case {
        const char* how;
        Answer answer;
        const char* title;    // the alert shown, "" for none
        const char* message;  // its text
        // True for the two rows in which the store itself reports a failure: there the alert comes
        // half a second later, and the indicator keeps turning until then.
        bool waitsHalfASecond;
    };
    const char* connection = "Internet connection is constantly\nrequired to play this game.";
    // A refusal with no reason of the server's (these answers give none).
    const char* notTaken = "The server did not take the purchase.";
    const Case cases[] = {
        {"the store refuses with code 7", Answer::StoreRefuses, "PURCHASE FAILED",
         "Purchase has been failed: code #7", true},
        {"the player cancels in the store", Answer::Cancelled, "", "", false},
        {"the host has no store", Answer::NoStore, "PURCHASE FAILED",
         "Purchase has been failed: code #100", true},
        {"the purchase log gets no answer", Answer::LogFails, "Connection Error!", connection,
         false},
        {"the purchase log answers 500", Answer::Log500, "Connection Error!", connection, false},
        {"the purchase is not verified", Answer::LogRefused, "PURCHASE FAILED", notTaken, false},
        {"the purchase log answers a page", Answer::LogNotJson, "PURCHASE FAILED", notTaken, false},
        {"a coin purchase gets no answer", Answer::CoinFails, "Connection Error!", connection,
         false},
        {"a coin purchase answers 500", Answer::Coin500, "Connection Error!", connection, false},
        {"a coin purchase is refused", Answer::CoinRefused, "PURCHASE FAILED", notTaken, false},
        {"a coin purchase answers a page", Answer::CoinNotJson, "PURCHASE FAILED", notTaken, false},
        {"a coin purchase is credited", Answer::Credited, "", "", false},
    };
    // The 500 answers and the refusals carry these balances too. Coins still at 5000 afterwards
    // show that the shop rejected the answer by its status, not that there was nothing in it to
    // take.
    Balances credited;
    credited.coins = 4300;
    credited.items[2] = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case begins with its own balances, host, navigation log and audio log. Without
        // this, the sound of a credited purchase, a missing store or an earlier restart request
        // could decide a later case.
        setBalances(Balances{});
        freshHost();
        asked.clear();
        audio->clearCalls();
        const bool coins = c.answer >= Answer::CoinFails;
        open(coins ? ShopTab::PowerItems : ShopTab::Coins);
        // Set before the tap, because a host without this call brings up code 100 by itself; the
        // switch below has nothing to answer for this case.
        if (c.answer == Answer::NoStore) host->setMissing("purchaseProduct");
        ASSERT_TRUE(tester.tap(pack(coins ? 1 : 8)));
        EXPECT_TRUE(indicatorShown());
        switch (c.answer) {
            case Answer::StoreRefuses:
                host->failPurchase(7);
                break;
            case Answer::Cancelled:
                host->failPurchase(1);
                break;
            case Answer::NoStore:
                break;
            case Answer::LogFails:
                storeApproves();
                http->fail("setPaylog");
                break;
            case Answer::Log500:
                storeApproves();
                http->respond("setPaylog", 500, userAnswer(credited));
                break;
            case Answer::LogRefused:
                storeApproves();
                http->respond("setPaylog", 200, userAnswer(credited, 6));
                break;
            case Answer::LogNotJson:
                storeApproves();
                http->respond("setPaylog", 200, "<html>busy</html>");
                break;
            case Answer::CoinFails:
                http->fail("setBuyItems");
                break;
            case Answer::Coin500:
                http->respond("setBuyItems", 500, userAnswer(credited));
                break;
            case Answer::CoinRefused:
                http->respond("setBuyItems", 200, userAnswer(credited, 5));
                break;
            case Answer::CoinNotJson:
                http->respond("setBuyItems", 200, "<html>busy</html>");
                break;
            case Answer::Credited:
                http->respond("setBuyItems", 200, userAnswer(credited));
                break;
        }
        tester.frame();
        if (c.waitsHalfASecond) {
            EXPECT_EQ(dialogTitle(), "") << "not yet";
            EXPECT_TRUE(indicatorShown());
            // 0.45 s is still short of the half second and 0.55 s is past it, so the two checks
            // enclose the delay from both sides.
            tester.advance(0.45);
            EXPECT_EQ(dialogTitle(), "");
            tester.advance(0.1);
        }
        EXPECT_FALSE(indicatorShown());
        EXPECT_EQ(dialogTitle(), c.title);
        EXPECT_EQ(dialogMessage(), c.message);
        const bool creditedNow = c.answer == Answer::Credited;
        EXPECT_EQ(user().coins, creditedNow ? 4300 : 5000) << "balances only from a good answer";
        EXPECT_EQ(heard("sounds/buy_success.mp3"), creditedNow);
        // A lost connection has no way back into the shop: the dialog remains, so the tab tap at
        // the end of the loop is left out for these cases. The navigation log was cleared for this
        // case, so its last entry comes from this press.
        if (std::string(c.title) == "Connection Error!") {
            // It stays; its button restarts the game at the loading scene.
            ASSERT_TRUE(pressDialogButton());
            EXPECT_NE(find("dialog"), nullptr);
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back().destination, Destination::LoadingScene);
            continue;
        }
        // Tests the first character: a row with an empty title has no dialog to close.
        if (*c.title) {
            ASSERT_TRUE(pressDialogButton());
            EXPECT_EQ(find("dialog"), nullptr) << "closes on press";
        }
        // The shop answers the player again.
        ASSERT_TRUE(tester.tap(tab(ShopTab::Keys)));
        EXPECT_EQ(shop->getCurrentTab(), ShopTab::Keys);
    }
}

// A coin purchase's answer was cut with the shop's pending requests: a shop gone before it
// arrived (its screen replaced) left the player's record without what the server booked.
TEST_F(ShopTest, ACoinPurchaseAnsweredAfterTheShopWentStillReachesThePlayersRecord) {
    for (bool keys : {false, true}) {
        SCOPED_TRACE(keys ? "keys" : "power items");
        setBalances(Balances{});
        open(keys ? ShopTab::Keys : ShopTab::PowerItems);
        ASSERT_TRUE(tester.tap(pack(keys ? 17 : 1)));
        // Removing the layer from its parent drops the tree's hold on it. This reference keeps the
        // object alive, so the case covers a shop that is off the screen but still exists when its
        // answer comes.
        engine::RefPtr<ShopLayer> gone = shop;
        shop->removeFromParent();
        tester.frame();
        Balances credited;
        credited.coins = 4300;
        credited.keys = 9;
        credited.items[2] = 3;
        // The answer arrives with no shop on screen. The record must still take all of it, coins,
        // keys and Single Cells alike, while the dialog and the success sound, which belong to the
        // screen, must not appear.
        ASSERT_TRUE(http->respond(keys ? "setBuyKeys" : "setBuyItems", 200, userAnswer(credited)));
        tester.frame();
        EXPECT_EQ(user().coins, 4300);
        EXPECT_EQ(user().keys, 9);
        EXPECT_EQ(user().item_single, 3);
        EXPECT_EQ(tester.findByName("dialog"), nullptr) << "nothing is said over another screen";
        EXPECT_FALSE(heard("sounds/buy_success.mp3"));
    }
}

TEST_F(ShopTest, AStorePurchaseShowsTheCreditedBalances) {
    open(ShopTab::BingoChips);
    ASSERT_TRUE(tester.tap(pack(13)));
    storeApproves();
    Balances after;
    // The player starts with 50 chips and pack 13 holds 120, which makes 170. The number shown
    // comes from the server's answer.
    after.chips = 170;
    ASSERT_TRUE(http->respond("setPaylog", 200, userAnswer(after)));
    tester.frame();
    EXPECT_EQ(user().chips, 170);
    EXPECT_TRUE(heard("sounds/buy_success.mp3"));
    EXPECT_FALSE(indicatorShown());
    EXPECT_EQ(shop->getCurrentTab(), ShopTab::BingoChips);
    EXPECT_NE(pack(13), nullptr) << "the tab is drawn again";
}

// ---------------------------------------------------------------------------------------------
// Closing

TEST_F(ShopTest, TheCloseButtonRemovesTheShopThenCallsBackAndTheSheetGoes) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    open(ShopTab::Keys);
    // The shop's frames are in the cache while it is open. This check gives the one after closing
    // its meaning: the frame was there and has been removed.
    EXPECT_NE(frames->findSpriteFrame("shop_tab.png"), nullptr);
    // Read while the shop is still attached, since the layer has no parent once it is closed.
    Node* parent = shop->getParent();
    Node* close = find("close_button");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getPosition(), engine::Vec2(925, 575));
    // Closing removes the shop from the tree, so without this reference the parent check below
    // could read a freed object. It also keeps the close button alive, as a child of the shop, for
    // the comparison with the recorded pointer.
    RefPtr<ShopLayer> kept = shop;
    ASSERT_TRUE(tester.tap(close));
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(parent->getChildByName(ShopLayer::kName), nullptr);
    ASSERT_EQ(closedWith.size(), 1u);
    EXPECT_EQ(closedWith[0], close);
    EXPECT_EQ(frames->findSpriteFrame("shop_tab.png"), nullptr);
    EXPECT_TRUE(heard("sounds/click.mp3"));
}

TEST_F(ShopTest, TheShopIsModalAndPopsIn) {
    engine::Scene* scene = engine::Scene::create();
    Common* screen = Common::create();
    scene->addChild(screen);
    int below = 0;
    Button* under = Button::create("images/CommonImages/btn_purple.png");
    under->setName("under");
    under->setPosition(engine::Vec2(480, 30));
    under->addClickEventListener([&](engine::Ref*) { ++below; });
    screen->addChild(under);
    tester.run(scene);
    tester.frame();
    // Tapped once before the shop exists, to prove that the button works. The count staying at 1
    // after the later tap then means that the shop took the touch.
    ASSERT_TRUE(tester.tap("under"));
    EXPECT_EQ(below, 1);

    // Built by hand and not through open(), which would run past the pop-in that is measured here.
    // It also passes no callback, so the closing at the end must manage without one.
    shop = ShopLayer::create(nullptr, ShopTab::PowerItems);
    screen->addChild(shop, 1000);
    tester.frame();
    Node* panel = find("shop_panel");
    EXPECT_EQ(shop->getOpacity(), 127);
    EXPECT_EQ(panel->getPosition(), engine::Vec2(480, 320 - 18));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_LT(panel->getScale(), 1.0f);
    Range scale;
    // Thirty frames are half a second. In that time the panel grows from about half its size, goes
    // past full size to 1.1 and settles at exactly 1.0.
    for (int frame = 0; frame < 30; ++frame) {
        scale.add(panel->getScale());
        tester.advance(kFrame);
    }
    EXPECT_LT(scale.low, 0.6f) << "from half its size";
    EXPECT_NEAR(scale.high, 1.1f, 0.02f);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);
    tester.tap(under);
    EXPECT_EQ(below, 1) << "the shop swallows every touch";
    // Closed without a callback.
    ASSERT_TRUE(tester.tap(find("close_button")));
    EXPECT_EQ(screen->getChildByName(ShopLayer::kName), nullptr);
}

}  // namespace
