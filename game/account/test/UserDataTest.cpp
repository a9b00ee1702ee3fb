// The reward counters kept enciphered, the enciphered number format, and the configuration
// draws with a seeded random source.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

#include "engine/base/Random.h"
#include "engine/service/HttpResponse.h"
#include "game/account/PurchaseEnd.h"
#include "game/account/UserData.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"

namespace {

// Each type's number less one is its slot in the counters, so these fourteen fill 1..14. A type
// added to the enum has to be added here as well, or the zero checks below pass it by.
constexpr RewardDataType kAllTypes[] = {RewardDataType::Exp,
                                        RewardDataType::ItemCoins,
                                        RewardDataType::Chips,
                                        RewardDataType::Keys,
                                        RewardDataType::Chests,
                                        RewardDataType::UsedCoins,
                                        RewardDataType::UsedChips,
                                        RewardDataType::UsedSingleCell,
                                        RewardDataType::UsedDoubleCell,
                                        RewardDataType::UsedInstantBingo,
                                        RewardDataType::UsedTreasureChest,
                                        RewardDataType::ChangeCardChips,
                                        RewardDataType::CardChips,
                                        RewardDataType::BingoCoins};

// A random source that replays a script of values.
class ScriptedRandom : public engine::Random {
public:
    // The script must hold at least one value, because next32 takes its index modulo the size.
    explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
    // The index only grows and wraps round the script: {0, 0xFFFFFFFF} gives 0, then the top
    // value, then 0 again. deviceSeed reads from the same script, so a call to it uses up a value
    // too.
    uint32_t next32() override { return values_.at(next_++ % values_.size()); }
    uint32_t deviceSeed() override { return next32(); }

private:
    std::vector<uint32_t> values_;
    size_t next_ = 0;
};

// The draw functions take no random source as an argument, so a test that needs known draws
// installs its own through engine::Random::set before calling them.
class WithRandom : public ::testing::Test {
protected:
    void use(std::shared_ptr<engine::Random> random) { previous_ = engine::Random::set(random); }
    void TearDown() override { engine::Random::set(previous_); }
    std::shared_ptr<engine::Random> previous_;
};

TEST(EncipheredNumbers, RoundTripAsThirtyTwoHexDigits) {
    // The longest text here, "-2147483648", has 11 characters and so fits in the 16 bytes that 32
    // hex digits stand for. The length is therefore the same for 0 as for INT_MIN and tells
    // nothing of the number's size.
    for (int value : {0, 1, -1, 12, -24, 999999, INT_MAX, INT_MIN}) {
        std::string text = convertToEncString(value);
        EXPECT_EQ(text.size(), 32u) << value;
        // Two separate calls must give the same text for the same number. The counter test below
        // relies on this when it compares stored texts instead of deciphered values.
        EXPECT_EQ(text, EncryptUtil::Encrypt(std::to_string(value)));
        EXPECT_EQ(convertToDecInteger(text), value);
    }
    // The text's leading integer, 0 when there is none.
    EXPECT_EQ(convertToDecInteger(EncryptUtil::Encrypt("17 keys")), 17);
    EXPECT_EQ(convertToDecInteger(EncryptUtil::Encrypt("keys")), 0);
    // Text that was never enciphered, empty or not even hex, reads as 0 and raises no error, so a
    // caller cannot tell it from a stored 0.
    EXPECT_EQ(convertToDecInteger(""), 0);
    EXPECT_EQ(convertToDecInteger("not hex at all"), 0);
}

TEST(RewardCounters, StartAtZeroAndChangeEnciphered) {
    UserData* user = UserData::getInstance();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(UserData::getInstance(), user) << "one instance";
    // The holder is one instance for the whole process, so counts left by an earlier test would
    // still be in it. The test clears it first, and again at its end.
    user->initRewardData();
    const std::string zero = convertToEncString(0);
    for (RewardDataType t : kAllTypes) {
        EXPECT_EQ(user->getRewardData(t), 0);
        // An empty text would also read as 0, so the value alone does not show that a slot was
        // filled. Comparing the stored text does.
        EXPECT_EQ(user->rewardData().counters[static_cast<int>(t) - 1], zero);
    }

    // A change is added to the counter and does not replace it: two of -12 make -24. A counter may
    // go below zero.
    user->setRewardChange(RewardDataType::CardChips, -12);
    user->setRewardChange(RewardDataType::CardChips, -12);
    user->setRewardChange(RewardDataType::Exp, 30);
    EXPECT_EQ(user->getRewardData(RewardDataType::CardChips), -24);
    EXPECT_EQ(user->getRewardData(RewardDataType::Exp), 30);
    EXPECT_EQ(user->getRewardData(RewardDataType::BingoCoins), 0) << "other counters untouched";
    const std::string stored =
        user->rewardData().counters[static_cast<int>(RewardDataType::Exp) - 1];
    EXPECT_EQ(stored, convertToEncString(30));
    EXPECT_EQ(stored.find("30"), std::string::npos);

    // Types outside 1..14 change nothing and read as 0.
    const RewardData before = user->rewardData();
    // 0 and 15 are the nearest numbers on either side of the valid range; less one, they would
    // index slots -1 and 14, just outside the counters.
    for (int bad : {0, 15, -1}) {
        user->setRewardChange(static_cast<RewardDataType>(bad), 5);
        EXPECT_EQ(user->getRewardData(static_cast<RewardDataType>(bad)), 0);
    }
    // Comparing all the counters also catches a change that landed in some other type's slot,
    // which reading back the bad type would not show.
    EXPECT_EQ(user->rewardData().counters, before.counters);

    // A sum beyond the int range stops at its end instead of wrapping.
    user->setRewardChange(RewardDataType::Keys, INT_MAX);
    user->setRewardChange(RewardDataType::Keys, 1);
    EXPECT_EQ(user->getRewardData(RewardDataType::Keys), INT_MAX);
    // Chests is still 0 from the reset, so the first change lands exactly on INT_MIN and the
    // second tries to pass it.
    user->setRewardChange(RewardDataType::Chests, INT_MIN);
    user->setRewardChange(RewardDataType::Chests, -1);
    EXPECT_EQ(user->getRewardData(RewardDataType::Chests), INT_MIN);

    user->initRewardData();
    for (RewardDataType t : kAllTypes) EXPECT_EQ(user->getRewardData(t), 0);
}

TEST(Configuration, HolderSharesTheRecord) {
    UserData* user = UserData::getInstance();
    auto config = std::make_shared<ConfigData>();
    config->daub_xp = 10;
    user->setConfigData(config);
    // The change is made after the hand-over and must show through the holder, 12 and not 10:
    // whoever keeps the pointer can still alter the settings in use.
    config->daub_xp = 12;
    EXPECT_EQ(user->getConfigData()->daub_xp, 12);
    EXPECT_EQ(ConfigData().chest_xp, (std::vector<int>{0, 0}));
    // A fresh record has two entries in chest_xp but none in item_p, so item_p needs a length
    // check before it is indexed.
    EXPECT_TRUE(ConfigData().item_p.empty());
}

TEST_F(WithRandom, RangeDraws) {
    use(std::make_shared<engine::SeededRandom>(5));
    // The first two entries are inclusive bounds and later ones are ignored, so 100 never comes
    // up. An empty range gives 0, a single entry gives itself, and bounds in falling order give
    // the first.
    struct Case {
        std::vector<int> range;
        std::set<int> allowed;
    } cases[] = {{{}, {0}},
                 {{7}, {7}},
                 {{5, 5}, {5}},
                 {{9, 3}, {9}},
                 {{1, 3}, {1, 2, 3}},
                 {{-2, 0}, {-2, -1, 0}},
                 {{4, 5, 100}, {4, 5}},
                 {{0, 0}, {0}}};
    for (const Case& c : cases) {
        std::set<int> seen;
        // Comparing the whole set checks both ways: nothing outside the range appears and no value
        // in it is missed. With at most three values, 200 draws leave practically no chance of a
        // miss, and the fixed seed makes each run alike.
        for (int i = 0; i < 200; ++i) seen.insert(drawFromRange(c.range));
        EXPECT_EQ(seen, c.allowed) << "range of " << c.range.size();
    }
    // The widest range spans 2^32 values without overflow.
    use(std::make_shared<ScriptedRandom>(std::vector<uint32_t>{0, 0xFFFFFFFFu}));
    // The span is 2^32, one more than 32 bits can hold. Draw 0 gives the lower end and draw
    // 4294967295 the upper. Each call must take exactly one value from the script for the two
    // lines to match.
    EXPECT_EQ(drawFromRange({INT_MIN, INT_MAX}), INT_MIN);
    EXPECT_EQ(drawFromRange({INT_MIN, INT_MAX}), INT_MAX);
    // first + (draw modulo span)
    use(std::make_shared<ScriptedRandom>(std::vector<uint32_t>{10}));
    // The span is 103 - 100 + 1 = 4, and 10 % 4 = 2, so the result is 100 + 2.
    EXPECT_EQ(drawFromRange({100, 103}), 102);
}

TEST_F(WithRandom, WeightedItemDrawWalksTheCumulativeWeights) {
    // The running sums are 1, 3, 6, 6, 10, 15, and the first one above r picks the kind. The
    // fourth equals the third, so no r can land on the kind with weight 0.
    const std::vector<int> weights = {1, 2, 3, 0, 4, 5};  // sum 15
    // r = draw % 15: 0 Coins, 1..2 BingoChip, 3..5 SingleCell, 6..9 InstantBingo, 10..14 Chest.
    const std::pair<uint32_t, ItemType> cases[] = {{0, ItemType::Coins},
                                                   {1, ItemType::BingoChip},
                                                   {2, ItemType::BingoChip},
                                                   {3, ItemType::SingleCell},
                                                   {5, ItemType::SingleCell},
                                                   {6, ItemType::InstantBingo},
                                                   {9, ItemType::InstantBingo},
                                                   {10, ItemType::TreasureChest},
                                                   {14, ItemType::TreasureChest},
                                                   {15, ItemType::Coins},
                                                   {15 * 7 + 4, ItemType::SingleCell}};
    // The draws sit on the edges between kinds, where a wrong comparison would show. 15 wraps to r
    // = 0, and 15 * 7 + 4 = 109 wraps to r = 4.
    for (const auto& [draw, kind] : cases) {
        use(std::make_shared<ScriptedRandom>(std::vector<uint32_t>{draw}));
        EXPECT_EQ(drawItemType(weights), kind) << draw;
    }
    // Entries after the sixth do not count.
    use(std::make_shared<ScriptedRandom>(std::vector<uint32_t>{14}));
    EXPECT_EQ(drawItemType({1, 2, 3, 0, 4, 5, 1000}), ItemType::TreasureChest);
}

TEST_F(WithRandom, WeightedItemDrawFallsBackToUniformOneToSix) {
    use(std::make_shared<engine::SeededRandom>(9));
    // Four lists that cannot be used: none, one short of six, a sum of 0 and a sum below 0. Five
    // good weights are not used in part; the whole list is set aside.
    const std::vector<int> fallbacks[] = {
        {}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}};
    for (const auto& weights : fallbacks) {
        std::set<int> seen;
        for (int i = 0; i < 300; ++i) seen.insert(static_cast<int>(drawItemType(weights)));
        EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6})) << weights.size();
    }
    // A kind with weight 0 is never drawn; huge weights do not overflow the sum.
    std::map<ItemType, int> counts;
    for (int i = 0; i < 500; ++i) counts[drawItemType({0, 5, 0, 0, 0, 5})]++;
    // The size has to be checked before the two lookups below, because operator[] on a map inserts
    // a missing key and would raise the count.
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[ItemType::BingoChip], 0);
    EXPECT_GT(counts[ItemType::TreasureChest], 0);
    for (int i = 0; i < 50; ++i) {
        // The sum is 12884901882, which needs 64 bits. Wrapped to 32 bits it would be -6, and a
        // sum below 0 goes to the uniform fallback, which also yields 1 and 2.
        ItemType kind = drawItemType({INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX});
        EXPECT_GE(static_cast<int>(kind), 3);
    }
}

}  // namespace

namespace {

// Builds an accepted answer whose text carries only the status; the player record is attached by
// hand, new for each call, with the balances not named here left at their defaults.
engine::RefPtr<ResponsePacket> answerWith(int chips, int keys, int single) {
    engine::RefPtr<ResponsePacket> packet =
        ResponsePacket::create(R"({"result_packet":{"status":0}})");
    auto record = std::make_shared<UserPacket>();
    record->chips = chips;
    record->keys = keys;
    record->item_single = single;
    packet->user_packet = record;
    return packet;
}

// The server books a round's spending only with its result: between the accepted start and the
// result's answer every record it sends is short of it, and must not give it back.
TEST(RoundPayments, EveryRecordReceivedWhileOpenIsTakenNetOfThem) {
    UserData* user = UserData::getInstance();
    user->signIn(answerWith(100, 5, 2).get());
    user->openRoundPayments(12);
    user->spendInRound(&UserPacket::chips, 4);  // a card change
    user->spendInRound(&UserPacket::chips, 4);  // and another: one sum per balance
    user->spendInRound(&UserPacket::keys, 1);
    user->spendInRound(&UserPacket::item_single, 1);
    // 100 - 4 - 4 = 92: opening the round with 12 lowers nothing in the record held, while each
    // later spending lowers it at once.
    EXPECT_EQ(user->getUserPacket()->chips, 92) << "the cards were taken off at the start";
    // 12 + 4 + 4 = 20: the opening sum counts here although it was not taken from the held record.
    // This total is what comes off every record received until the round closes.
    EXPECT_EQ(user->roundPayment(&UserPacket::chips), 20);

    struct Case {
        const char* what;
        int chips, keys, single;  // the server's record
        int shownChips, shownKeys, shownSingle;
    };
    const Case cases[] = {
        {"a purchase of chips", 150, 5, 2, 130, 4, 1},
        {"a purchase of keys", 100, 10, 2, 80, 9, 1},
        {"a purchase of items", 100, 5, 7, 80, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The payments stay open from row to row and come off each new record once: 150 - 20 = 130
        // chips, 10 - 1 = 9 keys, 7 - 1 = 6 items.
        user->refreshWithResponsePacket(answerWith(c.chips, c.keys, c.single).get());
        EXPECT_EQ(user->getUserPacket()->chips, c.shownChips);
        EXPECT_EQ(user->getUserPacket()->keys, c.shownKeys);
        EXPECT_EQ(user->getUserPacket()->item_single, c.shownSingle);
    }
    // The record held, handed in again, is net already.
    user->refreshWithResponsePacket(answerWith(100, 5, 2).get());
    engine::RefPtr<ResponsePacket> same =
        ResponsePacket::create(R"({"result_packet":{"status":0}})");
    // This answer carries the very record the holder gave out, already lowered from 100 to 80.
    // Taking the payments off again would show 60.
    same->user_packet = user->getUserPacket();
    user->refreshWithResponsePacket(same.get());
    EXPECT_EQ(user->getUserPacket()->chips, 80);

    // The result's answer has booked them: records are taken as they come.
    user->closeRoundPayments();
    EXPECT_EQ(user->roundPayment(&UserPacket::chips), 0);
    user->refreshWithResponsePacket(answerWith(75, 4, 1).get());
    EXPECT_EQ(user->getUserPacket()->chips, 75);
    user->spendInRound(&UserPacket::chips, 2);  // outside a round: taken, not kept
    EXPECT_EQ(user->getUserPacket()->chips, 73);
    user->refreshWithResponsePacket(answerWith(75, 4, 1).get());
    EXPECT_EQ(user->getUserPacket()->chips, 75);

    // A round opened again forgets the one before; a sign-in closes them.
    user->openRoundPayments(3);
    // 75 - 5 = 70. Had the first opening been kept and added, the record would show 67.
    user->openRoundPayments(5);
    user->refreshWithResponsePacket(answerWith(75, 4, 1).get());
    EXPECT_EQ(user->getUserPacket()->chips, 70);
    user->signIn(answerWith(75, 4, 1).get());
    EXPECT_FALSE(user->hasOpenRoundPayments());
    EXPECT_EQ(user->getUserPacket()->chips, 75);
    engine::AutoreleasePool::current().clear();  // no frame ends here to release the answers
}

// The caller receives the reference made by new and must release it.
engine::HttpResponse* response(bool answered, long status, const std::string& body) {
    auto* r = new engine::HttpResponse(nullptr);
    r->setSucceed(answered);
    r->setResponseCode(status);
    r->setResponseData(std::vector<char>(body.begin(), body.end()));
    return r;
}

TEST(PurchaseEnd, OneJudgementOfEveryWayAPurchaseEnds) {
    struct Case {
        const char* what;
        bool response;  // the server's answer to the log (or to a coin purchase)
        bool answered;
        long status;
        std::string body;
        int code;
        // Without a response the code alone decides: 1, 0 and -3 count as cancelled, 2 and 100 as
        // refused by the store. With one, the rows have code 0 and the server's answer decides.
        PurchaseEnd::Kind kind;
    };
    // The row with status 500 carries this same accepting body and still ends as Failed, so a good
    // body does not outweigh a bad HTTP status.
    const std::string accepted = R"({"result_packet":{"status":0},"user_packet":{"chips":"9"}})";
    const Case cases[] = {
        {"the player cancels", false, false, 0, "", 1, PurchaseEnd::Kind::Cancelled},
        {"no code at all", false, false, 0, "", 0, PurchaseEnd::Kind::Cancelled},
        {"a code below 0", false, false, 0, "", -3, PurchaseEnd::Kind::Cancelled},
        {"the store refuses with 2", false, false, 0, "", 2, PurchaseEnd::Kind::StoreRefused},
        {"no purchasing on this host", false, false, 0, "", 100, PurchaseEnd::Kind::StoreRefused},
        {"the server never answers", true, false, 0, "", 0, PurchaseEnd::Kind::Failed},
        {"the server answers 500", true, true, 500, accepted, 0, PurchaseEnd::Kind::Failed},
        {"a page instead of an answer", true, true, 200, "<html>", 0, PurchaseEnd::Kind::Refused},
        {"a refusal", true, true, 200, R"({"result_packet":{"status":6,"message":"no"}})", 0,
         PurchaseEnd::Kind::Refused},
        {"credited", true, true, 200, accepted, 0, PurchaseEnd::Kind::Completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::RefPtr<engine::HttpResponse> r;
        if (c.response) {
            r = response(c.answered, c.status, c.body);
            // The RefPtr has taken its own reference by now, so this drops the one from new and
            // leaves r the sole owner. Releasing before the assignment would destroy the response
            // too early.
            r->release();
        }
        const PurchaseEnd end = PurchaseEnd::judge(r.get(), c.code);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.code, c.code);
        // The parsed answer is kept for a refusal as well as for a credit, but not for the HTML
        // page, though that is Refused too. The row is found by its text, so renaming "a refusal"
        // in the table means renaming it here.
        EXPECT_EQ(end.answer.packet() != nullptr,
                  c.kind == PurchaseEnd::Kind::Completed || std::string(c.what) == "a refusal");
    }
    engine::AutoreleasePool::current().clear();
}

}  // namespace
