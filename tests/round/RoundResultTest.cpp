// The end of a round on the headless backend with the real chest and level-up popups and a
// scripted server: the summary after a bingo, the chests, the result report on the endpoint of the
// round's mode with its payload, the busy indicator above the popups, the answer's rules and the
// next screen by mode, "playcount", the failures that discard the round, and the early leave,
// which is reported once whatever ends the round while its report is on its way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/card/CardObject.h"
#include "game/common/StaticVars.h"
#include "game/lobby/RewardLayer.h"
#include "game/net/EncryptUtil.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/RoundRules.h"
#include "game/round/SummaryLayer.h"
#include "game/round/test/RoundTestSupport.h"

namespace {

using roundtest::RoundTest;

constexpr int kUserId = 42;
constexpr const char* kFinishPath = "/user_new/finishGame";
constexpr const char* kTournamentPath = "/tournament/finishGame";
constexpr const char* kQueryKey = "?finishInfo=";

// The payload text inside a sent report's URL.
std::string payloadOf(const std::string& url) {
    const std::size_t at = url.find(kQueryKey);
    if (at == std::string::npos) return "<no finishInfo in " + url + ">";
    return EncryptUtil::base64_decode(
        EncryptUtil::Decrypt(url.substr(at + std::string(kQueryKey).size())));
}

// An accepted answer: the player's record as the server keeps it after the round.
std::string acceptedAnswer(int coins, const std::string& more = "") {
    return R"({"result_packet":{"status":0,"message":""},"user_packet":{"user_id":"42",)"
           R"("level":"2","exp":"160","min_exp":"100","max_exp":"300","coins":")" +
           std::to_string(coins) + R"(","chips":"44","keys":"3"})" + more + "}";
}
constexpr const char* kRoundRecord =
    R"(,"round_packet":{"round_count":2,"round_score":[300,150],"total_score":450})";

class RoundResultTest : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        StaticVars::newTheme = 0;
        signInWithKeys(0);
        RewardLayer::installNavigation();
        Navigation::screens().tournamentResult =
            [this](std::shared_ptr<RoundData> round) -> engine::Node* {
            tournamentRound = std::move(round);
            engine::Node* popup = engine::Node::create();
            popup->setName("tournament_result");
            return popup;
        };
    }
    void TearDown() override {
        Navigation::screens() = {};
        StaticVars::newTheme = 0;
        RoundTest::TearDown();
    }

    // A new account far from its next level, holding `keys`, against a crowd of `opponents`.
    void signInWithKeys(int keys, int opponents = 0) {
        UserPacket player = roundtest::newPlayer();
        player.keys = keys;
        player.max_exp = 1000;
        ConfigData config = gametest::serverDefaults();
        config.player_count = opponents;
        config.percent = 20;
        roundtest::signIn(player, config);
    }

    // What a round of two changed cards and six power items used has booked besides its cost.
    void bookTheRound() {
        UserData* user = UserData::getInstance();
        user->setRewardChange(RewardDataType::Exp, 60);
        user->setRewardChange(RewardDataType::ItemCoins, 40);
        user->setRewardChange(RewardDataType::BingoCoins, 300);
        user->setRewardChange(RewardDataType::Chips, 5);
        user->setRewardChange(RewardDataType::ChangeCardChips, -8);
        user->setRewardChange(RewardDataType::Keys, 2);
        user->setRewardChange(RewardDataType::UsedCoins, -1);
        user->setRewardChange(RewardDataType::UsedChips, -1);
        user->setRewardChange(RewardDataType::UsedSingleCell, -2);
        user->setRewardChange(RewardDataType::UsedDoubleCell, -1);
        user->setRewardChange(RewardDataType::UsedInstantBingo, -1);
        user->setRewardChange(RewardDataType::UsedTreasureChest, -1);
    }

    // The round is over; 2 s after its banner the result flow starts.
    void endRound(GameScene* round) {
        round->finishGame();
        tester.advance(2.45);
    }
    // The chests without the keys to open them: OPEN ALL, SKIP, CONTINUE.
    void skipTheChests() {
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap("open_all"));
        tester.advance(0.5);  // the need-keys popup pops in
        ASSERT_TRUE(tester.tap("skip_button"));
        tester.advance(0.3);
        ASSERT_TRUE(tester.tap(tester.findByName("continue_button", rewardLayer())));
    }
    engine::Node* rewardLayer() { return tester.findByName("reward_layer"); }

    // The reports sent since the last forgetReports().
    std::vector<std::string> reports() const {
        std::vector<std::string> found;
        const std::vector<std::string> urls = http->getSentUrls();
        for (std::size_t i = firstUrl; i < urls.size(); ++i)
            if (urls[i].find("finishGame") != std::string::npos) found.push_back(urls[i]);
        return found;
    }
    void forgetReports() { firstUrl = http->getSentUrls().size(); }
    void answer(long code, const std::string& body) {
        ASSERT_TRUE(http->respond("finishGame", code, body));
        tester.frame();
    }
    bool sceneChanged() const {
        for (const auto& r : navigation)
            if (r.destination == Destination::LoadingScene || r.destination == Destination::Lobby ||
                r.destination == Destination::CardSelect)
                return true;
        return false;
    }
    int playCount() { return store().getIntegerForKey("playcount", 0); }
    bool countersCleared() const {
        for (int t = 1; t <= RewardData::kCount; ++t)
            if (UserData::getInstance()->getRewardData(static_cast<RewardDataType>(t)) != 0)
                return false;
        return true;
    }

    std::shared_ptr<RoundData> tournamentRound;
    std::size_t firstUrl = 0;
};

TEST_F(RoundResultTest, EachModeReportsOnItsEndpointAndTheAnswerLeadsOnByMode) {
    struct Case {
        int mode, roomCode;
        const char* path;
        int cost;
        Destination next;
        int nextRoom;
    } cases[] = {
        {kModeNormal, 3, kFinishPath, 8, Destination::CardSelect, 3},
        {kModeTournament, 10000, kTournamentPath, 2, Destination::TournamentResult, 0},
        {kModeSpecial1, 20000, kFinishPath, 6, Destination::CardSelect, 20000},
        {kModeSpecial2, 20001, kFinishPath, 10, Destination::CardSelect, 20001},
    };
    int plays = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        navigation.clear();
        forgetReports();
        signInWithKeys(0);
        GameScene* round = startRound(c.mode, c.roomCode, 2);
        bookTheRound();
        const int reportSounds = audio->effectPlayCount("sounds/card_select.mp3");
        endRound(round);

        // No card called bingo: no summary, the chests at once; nothing is reported before
        // their CONTINUE.
        EXPECT_EQ(tester.findByName("summary_layer"), nullptr);
        ASSERT_EQ(asked(Destination::Reward).size(), 1u);
        EXPECT_EQ(asked(Destination::Reward)[0].collectionId, c.roomCode);
        EXPECT_TRUE(reports().empty());
        skipTheChests();

        // One report, field by field, enveloped on the mode's path.
        const std::vector<std::string> sent = reports();
        ASSERT_EQ(sent.size(), 1u);
        const std::string payload =
            "42::60::340::-3::2::-1::-1::-2::-1::-1::-1::-" + std::to_string(c.cost);
        EXPECT_EQ(payloadOf(sent[0]), payload);
        EXPECT_EQ(sent[0], RequestEnvelope::url(c.path, kQueryKey, payload));
        EXPECT_EQ(audio->effectPlayCount("sounds/card_select.mp3"), reportSounds + 1);
        // The indicator stands above the popups and keeps the player's touches.
        ASSERT_TRUE(round->isIndicatorShown());
        engine::Node* indicator = tester.findByName("indicator");
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(indicator->getParent(), round);
        EXPECT_GT(indicator->getLocalZOrder(), rewardLayer()->getLocalZOrder());
        EXPECT_TRUE(tester.isShown(indicator));
        EXPECT_FLOAT_EQ(indicator->getPositionX(), round->getWindowSize().width / 2);
        EXPECT_FALSE(sceneChanged());
        EXPECT_EQ(tester.findByName("dialog"), nullptr);

        answer(200, acceptedAnswer(6000, c.mode == kModeTournament ? kRoundRecord : ""));
        EXPECT_FALSE(round->isIndicatorShown());
        EXPECT_TRUE(countersCleared());
        EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 6000);
        EXPECT_EQ(playCount(), ++plays);
        const auto next = asked(c.next);
        ASSERT_EQ(next.size(), 1u);
        if (c.next == Destination::CardSelect) {
            EXPECT_EQ(next[0].roomCode, c.nextRoom);
        } else {
            // The tournament stays in the round with the scored rounds on top.
            EXPECT_FALSE(sceneChanged());
            EXPECT_EQ(next[0].parent, round);
            EXPECT_EQ(next[0].zOrder, 2000);
            ASSERT_NE(tournamentRound, nullptr);
            EXPECT_EQ(tournamentRound->round_count, 2);
            EXPECT_EQ(tournamentRound->round_score, (std::vector<int>{300, 150}));
            EXPECT_EQ(tournamentRound->total_score, 450);
            EXPECT_TRUE(tester.isShown(tester.findByName("tournament_result")));
        }
    }
}

TEST_F(RoundResultTest, ABingoShowsTheSummaryWhoseContinueLeadsToTheChests) {
    GameScene* round = startRound(kModeNormal, 4, 2);
    tester.advance(3.05);
    round->getCards()[1]->callBingo();  // no bingos left in a round without a crowd: it ends
    ASSERT_TRUE(round->isRoundOver());
    tester.advance(2.35);
    EXPECT_EQ(tester.findByName("summary_layer"), nullptr);
    tester.advance(0.1);

    auto* summary = tester.find<SummaryLayer>("summary_layer");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->getParent(), round);
    EXPECT_EQ(summary->getLocalZOrder(), 2000);
    EXPECT_EQ(summary->getBestPlace(), 1);
    EXPECT_NE(tester.findByText("1", summary), nullptr);
    EXPECT_TRUE(asked(Destination::Reward).empty());

    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(tester.findByName("continue_button", summary)));
    EXPECT_EQ(tester.findByName("summary_layer"), nullptr);
    ASSERT_EQ(asked(Destination::Reward).size(), 1u);
    EXPECT_EQ(asked(Destination::Reward)[0].parent, round);
    EXPECT_EQ(asked(Destination::Reward)[0].zOrder, 2000);
    EXPECT_EQ(asked(Destination::Reward)[0].collectionId, 4);
    EXPECT_TRUE(reports().empty());

    skipTheChests();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(payloadOf(reports()[0]), finishPayload(kUserId, *UserData::getInstance()));
    answer(200, acceptedAnswer(5300));
    ASSERT_EQ(asked(Destination::CardSelect).size(), 1u);
    EXPECT_EQ(asked(Destination::CardSelect)[0].roomCode, 4);
}

TEST_F(RoundResultTest, TheReportFollowsTheOpenedChestsAndTheLevelUpAndATheme) {
    // Level 2 with 950 of the 1000 experience the next level needs; five keys.
    UserPacket player = roundtest::newPlayer();
    player.level = 2;
    player.exp = 950;
    player.max_exp = 1000;
    player.keys = 5;
    ConfigData config = gametest::serverDefaults();
    config.player_count = 0;
    roundtest::signIn(player, config);
    GameScene* round = startRound(kModeNormal, 1, 2);
    UserData* user = UserData::getInstance();
    user->setRewardChange(RewardDataType::Exp, 60);
    user->setRewardChange(RewardDataType::Chips, 5);
    user->setRewardChange(RewardDataType::Keys, 1);
    user->setRewardChange(RewardDataType::Chests, 2);
    endRound(round);
    EXPECT_EQ(StaticVars::newTheme, 0);

    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("open_all"));
    tester.advance(3.5);  // the items fly to their counters; CONTINUE (no detail in this build)
    const int chestChips = user->getRewardData(RewardDataType::Chips) - 5;
    const int chestKeys = user->getRewardData(RewardDataType::Keys) - 1;
    ASSERT_TRUE(tester.tap(tester.findByName("continue_button", rewardLayer())));
    EXPECT_TRUE(reports().empty()) << "the level-up comes first";

    engine::Node* levelup = tester.findByName("levelup_layer");
    ASSERT_NE(levelup, nullptr);
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(tester.findByName("continue_button", levelup)));
    EXPECT_TRUE(reports().empty()) << "the new theme is announced first";
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("checkout_button"));
    EXPECT_EQ(StaticVars::newTheme, 1);

    ASSERT_EQ(reports().size(), 1u);
    const std::string payload = payloadOf(reports()[0]);
    EXPECT_EQ(payload, finishPayload(kUserId, *user));
    // Chips: the round's 5, the chests' and the new level's 3 + 1; keys: the round's 1 and the
    // chests' less the two keys the chests cost.
    EXPECT_EQ(user->getRewardData(RewardDataType::Chips), 5 + chestChips + 4);
    EXPECT_EQ(user->getRewardData(RewardDataType::Keys), 1 + chestKeys - 2);
    EXPECT_EQ(payload, "42::" + std::to_string(user->getRewardData(RewardDataType::Exp)) +
                           "::" + std::to_string(user->getRewardData(RewardDataType::ItemCoins)) +
                           "::" + std::to_string(9 + chestChips) +
                           "::" + std::to_string(chestKeys - 1) + "::0::0::0::0::0::0::-4");

    // A theme unlocked in the round: the lobby, which shows it.
    answer(200, acceptedAnswer(5000));
    EXPECT_EQ(asked(Destination::Lobby).size(), 1u);
    EXPECT_TRUE(asked(Destination::CardSelect).empty());
}

TEST_F(RoundResultTest, AFailedOrRefusedAnswerDiscardsTheRoundAndStartsAgain) {
    struct Case {
        const char* what;
        bool noAnswer;
        long code;
        std::string body;
    } cases[] = {
        {"no answer", true, 0, ""},
        {"status 500 with a good body", false, 500, acceptedAnswer(6000)},
        {"an HTML page", false, 200, "<html><body>busy</body></html>"},
        {"a refusal", false, 200,
         R"({"result_packet":{"status":3,"message":"No round is open."},"user_packet":{"user_id":"42"}})"},
        {"no user record", false, 200, R"({"result_packet":{"status":0}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        navigation.clear();
        forgetReports();
        GameScene* round = startRound(kModeNormal, 2, 1);
        bookTheRound();
        endRound(round);
        skipTheChests();
        ASSERT_EQ(reports().size(), 1u);
        if (c.noAnswer) {
            ASSERT_TRUE(http->fail("finishGame"));
            tester.frame();
        } else {
            answer(c.code, c.body);
        }

        EXPECT_FALSE(round->isIndicatorShown());
        EXPECT_NE(tester.findByText("Connection Error!"), nullptr);
        EXPECT_NE(
            tester.findByText("Internet connection is constantly\nrequired to play this game."),
            nullptr);
        EXPECT_EQ(playCount(), 0);
        EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 5000) << "nothing applied";
        EXPECT_FALSE(sceneChanged());
        EXPECT_EQ(reward(RewardDataType::Exp), 60) << "until CLOSE";

        // The alert stands above the chest popup, so its CLOSE can be reached.
        engine::Node* alert = tester.findByName("dialog");
        ASSERT_NE(alert, nullptr);
        EXPECT_GT(alert->getLocalZOrder(), rewardLayer()->getLocalZOrder());
        ASSERT_TRUE(tester.tap("dialog_button"));
        EXPECT_TRUE(countersCleared());
        EXPECT_EQ(asked(Destination::LoadingScene).size(), 1u);
        EXPECT_EQ(reports().size(), 1u) << "never retried";
    }
}

TEST_F(RoundResultTest, LeavingReportsOnlyWhatTheCardsCostAndTheAnswerLeadsOnByMode) {
    struct Case {
        int mode, roomCode;
        const char* path;
        int cost;
        int newTheme;
        Destination next;
    } cases[] = {
        {kModeNormal, 3, kFinishPath, 8, 0, Destination::CardSelect},
        {kModeNormal, 3, kFinishPath, 8, 2, Destination::Lobby},
        {kModeTournament, 10000, kTournamentPath, 2, 0, Destination::TournamentResult},
        {kModeSpecial1, 20000, kFinishPath, 6, 0, Destination::CardSelect},
    };
    int plays = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", new theme " << c.newTheme);
        navigation.clear();
        forgetReports();
        StaticVars::newTheme = c.newTheme;
        GameScene* round = startRound(c.mode, c.roomCode, 2);
        tester.advance(3.05);
        bookTheRound();  // two card changes at 4 chips among what the round had won
        const int reportSounds = audio->effectPlayCount("sounds/card_select.mp3");
        ASSERT_TRUE(tester.tap("lobby_button"));
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap(tester.findByText("Lobby")));

        EXPECT_TRUE(round->isRoundOver());
        EXPECT_EQ(tester.findByName("roundover_banner"), nullptr);
        EXPECT_FALSE(round->isScheduled(&GameScene::callNumber));
        for (const auto& card : round->getCards())
            if (card->getBingoButton()) {
                EXPECT_FALSE(tester.isShown(card->getBingoButton()));
            }
        ASSERT_EQ(reports().size(), 1u);
        const std::string payload = "42::0::0::-8::0::0::0::0::0::0::0::-" + std::to_string(c.cost);
        EXPECT_EQ(payloadOf(reports()[0]), payload);
        EXPECT_EQ(reports()[0], RequestEnvelope::url(c.path, kQueryKey, payload));
        EXPECT_EQ(audio->effectPlayCount("sounds/card_select.mp3"), reportSounds) << "no sound";
        EXPECT_TRUE(round->isIndicatorShown());
        EXPECT_FALSE(sceneChanged());

        answer(200, acceptedAnswer(5000, c.mode == kModeTournament ? kRoundRecord : ""));
        EXPECT_TRUE(countersCleared());
        EXPECT_EQ(playCount(), ++plays);
        ASSERT_EQ(asked(c.next).size(), 1u);
        if (c.next == Destination::CardSelect) {
            EXPECT_EQ(asked(c.next)[0].roomCode, c.roomCode);
        }
        EXPECT_TRUE(asked(Destination::Reward).empty());
    }
}

// Leaving ends the round: the crowd's bingos still on their way when the player leaves, and the
// round's end under an open "Return to Lobby?", used to run the round's end and its chests while
// the leave was being reported, so the round was reported twice.
TEST_F(RoundResultTest, ALeftRoundIsReportedOnceWhateverArrivesWhileItsReportIsOnItsWay) {
    signInWithKeys(0, 10);
    GameScene* round = startRound(kModeNormal, 0, 2);
    tester.advance(3.05);
    const int left = round->getBingosLeft();
    ASSERT_GE(left, 2);
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(tester.findByText("Lobby")));
    ASSERT_EQ(reports().size(), 1u);

    // The crowd's delayed bingos arrive and take the last bingos of the pool.
    for (int i = 0; i < left; ++i) round->autoPlayCallback();
    EXPECT_LE(round->getBingosLeft(), 0);
    tester.advance(60);
    EXPECT_EQ(tester.findByName("roundover_banner"), nullptr);
    EXPECT_EQ(audio->effectPlayCount("sounds/m_round_over.mp3"), 0);
    EXPECT_EQ(tester.findByName("summary_layer"), nullptr);
    EXPECT_TRUE(asked(Destination::Reward).empty());
    round->finishGame();
    round->sendResult();
    round->goLobby();
    tester.advance(5);
    EXPECT_TRUE(asked(Destination::Reward).empty());
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_NE(payloadOf(reports()[0]).find("::0::0::0::0::0::0::0::"), std::string::npos)
        << "the leave payload";

    answer(200, acceptedAnswer(5000));
    EXPECT_EQ(asked(Destination::CardSelect).size(), 1u);
    EXPECT_EQ(playCount(), 1);
}

TEST_F(RoundResultTest, TheRoundEndingUnderTheLeaveConfirmationIsReportedOnceAsFinished) {
    signInWithKeys(0, 10);
    GameScene* round = startRound(kModeNormal, 0, 2);
    tester.advance(3.05);
    ASSERT_TRUE(tester.tap("lobby_button"));
    tester.advance(0.5);
    ASSERT_NE(tester.findByText("Return to Lobby?"), nullptr);

    // Under the open confirmation the crowd takes the last bingo: the round ends.
    while (!round->isRoundOver()) round->autoPlayCallback();
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(tester.findByText("Lobby")));
    EXPECT_FALSE(round->isResultSent());
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(tester.findByName("dialog"), nullptr);

    // The round's own end goes on: the chests, then one finish report.
    tester.advance(2.0);
    ASSERT_EQ(asked(Destination::Reward).size(), 1u);
    skipTheChests();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(payloadOf(reports()[0]), finishPayload(kUserId, *UserData::getInstance()));
    round->goLobby();
    EXPECT_EQ(reports().size(), 1u);
    answer(200, acceptedAnswer(5000));
    EXPECT_EQ(asked(Destination::CardSelect).size(), 1u);
    EXPECT_EQ(playCount(), 1);
}

}  // namespace
