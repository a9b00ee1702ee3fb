// The tournament popup on the headless backend: the record the server sends (scripted), the
// countdown on the virtual clock, PLAY and the RE-PLAY purchase through a scripted host, the
// score, ranking and reward views, and the profile pictures cached on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/meta/TournamentLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"
#include "host/testing/ScriptedHost.h"

namespace {

using engine::Button;
using engine::Label;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

// The scripted HTTP backend matches a request by a part of its URL, so these paths serve both to
// answer a request and to filter the list of sent URLs.
constexpr const char* kRecordUrl = "/tournament/getTournamentUserData";
constexpr const char* kRankUrl = "/tournament/getGlobalRank";
constexpr const char* kCollectUrl = "/tournament/setTournamentUserData";
// The placeholder image also plays the part of a downloaded or cached picture, through
// pictureBytes(). Its width decides a scale checked further down: (62 - 4) / 50 = 1.16.
constexpr const char* kPicture = "images/CommonImages/nopic.png";  // 62 x 62

// One ranking row as the server writes it (numbers as decimal strings).
std::string rowJson(int rank, int score, const std::string& name = "", const std::string& id = "",
                    const std::string& picture = "", const std::string& userName = "",
                    int coins = 0, int chips = 0) {
    // The strings are pasted in without escaping, so a name holding a double quote or a backslash
    // would break the JSON. An argument left out is still written, as an empty string or "0", so a
    // row has the same fields in every test.
    return R"({"rank":")" + std::to_string(rank) + R"(","facebook_id":")" + id +
           R"(","facebook_pic":")" + picture + R"(","facebook_name":")" + name +
           R"(","user_name":")" + userName + R"(","total_score":")" + std::to_string(score) +
           R"(","reward_chip":")" + std::to_string(chips) + R"(","reward_coin":")" +
           std::to_string(coins) + R"(","reward_item":"0","left_round_count":"0"})";
}

// The tournament record as the server writes it.
struct Record {
    // 3725 seconds is 1:02:05 on the countdown, well away from the end, so a test that does not
    // care about time keeps a running tournament.
    int rest = 3725;
    int left = 3;
    int score = 1200;
    int rank = 5;
    // sets and winners are raw JSON, spliced in without quotes. That lets a case put something
    // other than a list there, such as the string "none".
    std::string sets = "[[100,200]]";
    std::string winners = "[]";
    // 1 means the reward has been taken, so a default record opens without the modal reward view
    // on top. A test that wants that view sets 0.
    int gotReward = 1;
    int prevRank = 7, rewardCoins = 1000, rewardChips = 20, rewardItems = 2;

    // The rank, score, rounds and rest time are written as quoted strings while the reward and
    // previous-tournament values are bare numbers, so reading this record exercises both forms.
    std::string json() const {
        return R"({"result_packet":{"status":0},"user_packet":{"user_id":"17","coins":"5000",)"
               R"("chips":"50","level":"3","max_exp":"300"},"tournament_packet":{"tournament_rank":)" +
               winners + R"(,"user_data":{"rank":")" + std::to_string(rank) +
               R"(","total_score":")" + std::to_string(score) + R"(","left_round_count":")" +
               std::to_string(left) + R"(","round_score":)" + sets + R"(},"is_getReward":)" +
               std::to_string(gotReward) + R"(,"rest_time":")" + std::to_string(rest) +
               R"(","reward_chip":)" + std::to_string(rewardChips) + R"(,"reward_coin":)" +
               std::to_string(rewardCoins) + R"(,"reward_item":)" + std::to_string(rewardItems) +
               R"(,"prev_score":300,"prev_rank":)" + std::to_string(prevRank) + "}}";
    }
};

// The fixture signs in user 17, puts a scripted host under NativeHelper and records navigation
// requests instead of changing screens. A test usually calls open(), taps nodes by name, answers
// the HTTP request that follows, runs a frame and then checks the nodes. Each open() builds a new
// popup, which lets a table of cases run inside one test.
class TournamentLayerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto scripted = std::make_unique<host::ScriptedHost>();
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. NativeHelper owns the host from then on and the fixture only borrows it to
        // script answers.
        host = scripted.get();
        NativeHelper::setHost(std::move(scripted));
        // These statics outlive a test: one test sets auth_exception to "FB" and another switches
        // the game mode. They are reset here and again in TearDown, so the order in which tests
        // run does not matter.
        StaticVars::auth_exception = "";
        StaticVars::s_gameMode = kModeNormal;
        // The id 17 given here is the one expected in every request URL below. The packet carries
        // no tournament part, so whatever the popup shows of a tournament has to come from the
        // answer to its own request.
        engine::RefPtr<ResponsePacket> packet = ResponsePacket::create(
            R"({"result_packet":{"status":0},"user_packet":{"user_id":"17","coins":"5000",)"
            R"("chips":"50","level":"3","max_exp":"300"}})");
        UserData::getInstance()->refreshWithResponsePacket(packet.get());
        // The observer captures the fixture, so it must not outlive it; TearDown removes it first.
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
    }
    void TearDown() override {
        // The observer goes before anything else is taken down, as it writes to a member of this
        // fixture. From setHost(nullptr) on, the host member is no longer to be used.
        Navigation::setObserver(nullptr);
        NativeHelper::setHost(nullptr);
        StaticVars::auth_exception = "";
        StaticVars::s_gameMode = kModeNormal;
        ScreenTest::TearDown();
    }

    // Opens the popup over a plain screen and answers its record request.
    TournamentLayer* open(const Record& record) {
        // layer is overwritten by each call, so it refers to the newest popup. Lookups by name
        // then find the nodes of that popup and not those of an earlier case.
        layer = show(TournamentLayer::create());
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(http->respond(kRecordUrl, 200, record.json()));
        // As after every scripted answer in these tests, a frame passes before the result is
        // checked.
        tester.frame();
        return layer;
    }

    Node* find(const std::string& name, Node* root = nullptr) {
        return tester.findByName(name, root);
    }
    // The busy indicator is drawn above `panel` (a child of the layer) and at the screen's
    // middle, so a slow answer shows it rather than an empty panel.
    void expectIndicatorAbove(Node* panel) {
        // The ASSERTs guard the dereferences below them. A failing one leaves this helper only;
        // the calling test carries on.
        Node* indicator = find("indicator");
        ASSERT_NE(indicator, nullptr);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->getParent(), layer);
        EXPECT_EQ(indicator->getParent(), layer);
        EXPECT_GT(indicator->getLocalZOrder(), panel->getLocalZOrder());
        // The indicator's position is in the layer's own space, so it is converted to world space
        // before it is compared with half the window size.
        EXPECT_EQ(layer->convertToWorldSpace(indicator->getPosition()),
                  Vec2(layer->getWindowSize().width / 2, layer->getWindowSize().height / 2));
    }
    std::string text(const std::string& name, Node* root = nullptr) {
        Node* node = find(name, root);
        // A missing node gives a readable marker instead of a crash, so the failed comparison
        // names the node that was not there. As no expected text looks like the marker, a missing
        // node cannot pass as a match.
        return node ? node->getString() : "<missing " + name + ">";
    }
    // The largest scale a node reaches over the next `seconds`, frame by frame.
    float largestScale(Node* node, double seconds) {
        // Starting from the present scale means a node that only shrinks reports the scale it had
        // at the start.
        float largest = node->getScale();
        // Half a second gives about 30 samples, so a peak that falls between two frames is read
        // slightly low and callers compare with a tolerance. The frames really run: the animation
        // has moved on when this returns, and the checks for a scale of 1 that follow a call
        // depend on it.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            tester.frame();
            largest = std::max(largest, node->getScale());
        }
        return largest;
    }
    int countOf(const std::string& effect) {
        // The list runs since the last clearCalls(), so a test that loops over cases clears it to
        // count per case.
        auto played = audio->getPlayedEffects();
        return static_cast<int>(std::count(played.begin(), played.end(), effect));
    }
    std::vector<std::string> sentUrls(const std::string& part) {
        // Matches come back in the order they were sent. A URL that was requested twice appears
        // twice, which is how a repeated request is noticed.
        std::vector<std::string> urls;
        for (const std::string& url : http->getSentUrls())
            if (url.find(part) != std::string::npos) urls.push_back(url);
        return urls;
    }
    bool askedFor(Destination destination) {
        // This looks through everything recorded so far. Tests that loop over cases clear asked
        // first, or a request from the case before would satisfy the check.
        return std::any_of(asked.begin(), asked.end(), [&](const NavigationRequest& r) {
            return r.destination == destination;
        });
    }
    std::string profileFile(const std::string& name) {
        // The file is named after the social id alone, with no extension and no trace of the
        // picture's address.
        return engine::FileUtils::getInstance()->getWritablePath() + "images/profile/" + name;
    }
    static std::string pictureBytes() {
        // A real image from the resources is used, so that a cached file can be turned into a
        // sprite and not merely be found.
        return engine::FileUtils::getInstance()->getStringFromFile(kPicture);
    }
    void cachePicture(const std::string& name) {
        auto* files = engine::FileUtils::getInstance();
        // The folder is made first, since a test may cache a picture before the popup has had a
        // reason to write one.
        files->createDirectory(files->getWritablePath() + "images/profile/");
        ASSERT_TRUE(files->writeStringToFile(pictureBytes(), profileFile(name)));
    }

    // Borrowed from NativeHelper, which owns it from SetUp until TearDown.
    host::ScriptedHost* host = nullptr;
    // Not owned. Once a test has closed or removed the popup, it leaves this pointer alone until
    // the next popup is opened.
    TournamentLayer* layer = nullptr;
    // Filled by the observer in the order of the requests.
    std::vector<NavigationRequest> asked;
};

// ---------------------------------------------------------------------------------------------
// Opening and the record

TEST_F(TournamentLayerTest, OpeningAsksForTheRecordBehindTheIndicatorAndShowsNoStateUntilItComes) {
    // The popup is shown without open(), because open() answers the record request at once and the
    // state before the answer is what matters here.
    layer = show(TournamentLayer::create());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getOpacity(), 100);
    ASSERT_EQ(http->getSent().size(), 1u);
    // The id 17 comes from the user packet that SetUp loaded.
    EXPECT_EQ(http->getSentUrls()[0], RequestEnvelope::url(kRecordUrl, "?user_id=", "17"));
    EXPECT_FALSE(http->getSent()[0].queued) << "sent at once";
    EXPECT_EQ(layer->getPendingRequestCount(), 1u);
    EXPECT_TRUE(layer->isIndicatorShown());
    expectIndicatorAbove(find("tournament_panel"));
    // This is the text from before any record. A record that arrives with no time left leaves it
    // as it is.
    EXPECT_EQ(text("countdown"), "0:00:00");
    EXPECT_EQ(find("tournament_status")->getChildrenCount(), 0u) << "neither running nor over";
    EXPECT_EQ(find("score_plus"), nullptr);

    // The panel pops in below the middle of the screen.
    Node* panel = find("tournament_panel");
    // The screen is 960 x 640, so its middle is (480, 320) and the panel rests at (480, 277.5).
    EXPECT_EQ(panel->getPosition(), Vec2(480, 320 - 42.5f));
    EXPECT_LT(panel->getScale(), 0.2f);
    // The pop-in overshoots to 1.1 before it settles. The tolerance of 0.02 allows for a peak
    // between two sampled frames, and the next check relies on the half second that passes here.
    EXPECT_NEAR(largestScale(panel, 0.5), 1.1f, 0.02f);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);

    // The popup swallows every touch, and its close button takes it away.
    ASSERT_TRUE(tester.tap("tournament_close"));
    EXPECT_EQ(find("tournament"), nullptr);
    EXPECT_EQ(countOf("sounds/click.mp3"), 1);
    // The answer that comes after the popup has gone is dropped.
    ASSERT_TRUE(http->respond(kRecordUrl, 200, Record().json()));
    tester.frame();
    EXPECT_EQ(find("tournament_status"), nullptr);
}

TEST_F(TournamentLayerTest, TheCountdownReadsHoursMinutesAndSecondsAndTheLastTickSwitchesToOver) {
    struct Case {
        int rest;
        const char* first;   // at once
        const char* second;  // one second later
    };
    // 3725 is 1 x 3600 + 2 x 60 + 5. The row with 60 borrows from the minutes on its first tick
    // and 360000 borrows from the hours as well. That last row also shows that the hours are
    // neither padded to two digits nor wrapped at 24.
    const Case cases[] = {
        {3725, "1:02:05", "1:02:04"},
        {86399, "23:59:59", "23:59:58"},
        {60, "0:01:00", "0:00:59"},
        {360000, "100:00:00", "99:59:59"},
    };
    for (const Case& c : cases) {
        Record record;
        record.rest = c.rest;
        open(record);
        EXPECT_EQ(text("countdown"), c.first) << c.rest;
        // The user packet holds one second more than the record said, 3726 for 3725, while the
        // label starts at the record's own value. Even the largest case, 360001, is exact in a
        // float.
        EXPECT_FLOAT_EQ(UserData::getInstance()->getUserPacket()->tournament_rest_time,
                        c.rest + 1.0f);
        EXPECT_TRUE(layer->isScheduled(TournamentLayer::kUpdateTimerKey));
        // One virtual second makes exactly one tick.
        tester.advance(1.0);
        EXPECT_EQ(text("countdown"), c.second) << c.rest;
        EXPECT_NE(find("play_button"), nullptr);
    }

    // Two seconds left: the tick that shows 0:00:01 also ends the running state.
    Record last;
    last.rest = 2;
    open(last);
    EXPECT_EQ(text("countdown"), "0:00:02");
    EXPECT_NE(find("play_button"), nullptr);
    EXPECT_EQ(find("over_text"), nullptr);
    tester.advance(1.0);
    EXPECT_EQ(text("countdown"), "0:00:01");
    EXPECT_EQ(
        text("over_text"),
        "Bingo Tournament for today is over.\nCurrently calculating results please stand by.");
    // PLAY, the last-result button and the scores make way for the over text, whereas the +
    // belongs to the panel and outlives the change.
    EXPECT_EQ(find("play_button"), nullptr);
    EXPECT_EQ(find("view_last_result"), nullptr);
    EXPECT_EQ(find("current_score"), nullptr);
    EXPECT_NE(find("score_plus"), nullptr) << "the + stays on the panel";
    tester.advance(5.0);
    EXPECT_EQ(text("countdown"), "0:00:01") << "nothing more happens at 0";
    // The counter has reached 0 while the label still reads 0:00:01, so the label cannot be used
    // to tell whether the tournament is over.
    EXPECT_EQ(layer->getRemainingSeconds(), 0);

    // A record that comes with no time left is over at once and leaves the countdown at 0.
    for (int rest : {0, -5}) {
        Record over;
        over.rest = rest;
        open(over);
        EXPECT_EQ(text("countdown"), "0:00:00") << rest;
        EXPECT_NE(find("over_text"), nullptr) << rest;
        EXPECT_EQ(find("play_button"), nullptr) << rest;
        EXPECT_EQ(find("score_plus"), nullptr) << rest;
    }
}

TEST_F(TournamentLayerTest, RoundsLeftDecidePlayOrReplayAndAScoreOfZeroHasNoRank) {
    struct Case {
        int left, score, rank;
        const char* button;
        const char* upperLine;
        const char* rankText;
        const char* scoreText;
    };
    // Fewer than one round left gives RE-PLAY, and -1 counts as none. The rank depends on the
    // score: rank 5 with a score of 0 reads "-", while rank 12 with a score of 1 reads "12".
    // Scores get a thousands separator, so 1200 becomes "1,200".
    const Case cases[] = {
        {0, 1200, 5, "replay_button", "Tournament $1.99", "5", "1,200"},
        {3, 0, 5, "play_button", "Rounds Left : 3", "-", "0"},
        {1, 1, 12, "play_button", "Rounds Left : 1", "12", "1"},
        {4, 0, 0, "play_button", "Rounds Left : 4", "-", "0"},
        {-1, 50, 1, "replay_button", "Tournament $1.99", "1", "50"},
    };
    for (const Case& c : cases) {
        Record record;
        record.left = c.left;
        record.score = c.score;
        record.rank = c.rank;
        open(record);
        Node* button = find(c.button);
        ASSERT_NE(button, nullptr) << c.left;
        // PLAY and RE-PLAY carry the same tag and sit in the same place, so at most one of them
        // should be present at a time.
        EXPECT_EQ(button->getTag(), TournamentLayer::kPlayButtonTag);
        EXPECT_EQ(button->getPosition(), Vec2(605.5f, 61));
        EXPECT_NE(tester.findByText(c.upperLine, button), nullptr) << c.left;
        EXPECT_NE(tester.findByText(std::string(c.left < 1 ? "RE-PLAY" : "PLAY"), button), nullptr);
        EXPECT_EQ(text("current_rank"), c.rankText) << c.score;
        EXPECT_EQ(text("current_score"), c.scoreText);
        EXPECT_EQ(find("current_score")->getPosition(), Vec2(325, 375));
        EXPECT_EQ(find("current_rank")->getPosition(), Vec2(765, 375));
        Node* view = find("view_last_result");
        EXPECT_EQ(view->getString(), "VIEW LAST\nRESULT");
        EXPECT_EQ(view->getPosition(), Vec2(335.5f, 61));
        EXPECT_EQ(view->getContentSize(), engine::Size(216, 75));
        // Both pop in: from nothing to 1.1 in half a second, then settle at 1.
        EXPECT_LT(button->getScale(), 0.1f);
        // 0.75 s covers the half second of growth and the settling after it. The last-result
        // button is animated over the same frames, which is why its scale can be checked without a
        // further wait.
        EXPECT_NEAR(largestScale(button, 0.75), 1.1f, 0.02f);
        EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
        EXPECT_FLOAT_EQ(view->getScale(), 1.0f);
    }
}

TEST_F(TournamentLayerTest, PlayStartsATournamentRoundThroughCardSelection) {
    open(Record());
    tester.advance(1.0);
    ASSERT_TRUE(tester.tap("play_button"));
    // The mode has to be set on the way out, since card selection is a common step and the request
    // itself names only a destination, a room code and a transition.
    EXPECT_EQ(StaticVars::s_gameMode, kModeTournament);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].destination, Destination::CardSelect);
    EXPECT_EQ(asked[0].roomCode, 10000);
    EXPECT_EQ(asked[0].transition, Transition::Fade);
    // The result of the second tap is ignored on purpose: whether the button refuses it or is no
    // longer there, what counts is that no second request is made.
    tester.tap("play_button");
    EXPECT_EQ(asked.size(), 1u) << "one start";
}

TEST_F(TournamentLayerTest, ARecordThatFailsShowsTheConnectionErrorAndRestarts) {
    struct Case {
        int code;  // 0: no answer at all
        std::string body;
    };
    // The 500 row carries a perfectly good record, so the HTTP code alone must reject it. The last
    // three rows are valid JSON: one is refused by its status, one has no tournament packet and
    // one has no result packet.
    const Case cases[] = {
        {0, ""},
        {500, Record().json()},
        {200, "<html>busy</html>"},
        {200, R"({"result_packet":{"status":3,"message":"no"}})"},
        {200, R"({"result_packet":{"status":0},"user_packet":{"user_id":"17"}})"},
        {200, R"({"tournament_packet":{"rest_time":"60"}})"},
    };
    for (const Case& c : cases) {
        // Without this, the LoadingScene request of the case before would satisfy askedFor()
        // below.
        asked.clear();
        // open() is not used because it answers with a good record.
        layer = show(TournamentLayer::create());
        // A code of 0 selects fail(), which ends the request without any answer.
        c.code ? http->respond(kRecordUrl, c.code, c.body) : http->fail(kRecordUrl);
        tester.frame();
        EXPECT_EQ(text("dialog_title"), "Connection Error!") << c.body;
        EXPECT_EQ(text("dialog_message"),
                  "Internet connection is constantly\nrequired to play this game.");
        EXPECT_FALSE(layer->isIndicatorShown());
        EXPECT_FALSE(layer->isScheduled(TournamentLayer::kUpdateTimerKey));
        // An empty status node means that neither the running nor the over state was built from a
        // bad record.
        EXPECT_EQ(find("tournament_status")->getChildrenCount(), 0u);
        ASSERT_TRUE(tester.tap("dialog_button"));
        EXPECT_TRUE(askedFor(Destination::LoadingScene)) << c.body;
        EXPECT_NE(find("dialog"), nullptr) << "the alert stays until the scene goes";
    }
}

// ---------------------------------------------------------------------------------------------
// RE-PLAY

TEST_F(TournamentLayerTest, TheReplayPurchaseEndsOnEveryPathTheStoreAndTheServerCanTake) {
    // What the server returns once it has accepted a purchase: a new empty set, four rounds and 61
    // chips. The chips differ from the 50 that the opening record gives, so the balance on screen
    // shows which answer was applied.
    const std::string boughtRecord =
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"17","coins":"5000","chips":"61"},)"
        R"("tournament_packet":{"user_data":{"left_round_count":"4","round_score":[[1,2,3,4],[]]},)"
        R"("rest_time":"3000","is_getReward":1}})";
    // How the store ends the purchase. Cancelled and Failed both go through failPurchase() and
    // differ only in the code.
    enum class Store { Approved, Cancelled, Failed };
    struct Case {
        const char* what;
        Store store;
        int failCode;
        int logCode;  // the server's answer to the purchase log; 0: no answer at all
        std::string logBody;
        bool playAfter;  // RE-PLAY turned into PLAY
        bool sound;      // buy_success
        // The title of the expected dialog, or nullptr when none may appear.
        const char* alert;
        std::string message;  // of a PURCHASE FAILED
    };
    // The sound follows the server's acceptance and PLAY follows the rounds it grants, so the two
    // can differ: an accepted purchase whose answer gives no rounds plays the sound and keeps
    // RE-PLAY. A server that cannot be reached or answers 500 counts as a lost connection, while a
    // refused or unreadable answer is reported as a failed purchase.
    const Case cases[] = {
        {"approved", Store::Approved, 0, 200, boughtRecord, true, true, nullptr, ""},
        {"approved, no rounds in the answer", Store::Approved, 0, 200,
         R"({"result_packet":{"status":0},"user_packet":{"user_id":"17","chips":"61"}})", false,
         true, nullptr, ""},
        {"approved, record with none left", Store::Approved, 0, 200,
         R"({"result_packet":{"status":0},"tournament_packet":{"user_data":{"left_round_count":"0"}}})",
         false, true, nullptr, ""},
        {"cancelled", Store::Cancelled, 1, 0, "", false, false, nullptr, ""},
        {"store failed", Store::Failed, 3, 0, "", false, false, "PURCHASE FAILED",
         "Purchase has been failed: code #3"},
        {"no purchasing on the host", Store::Failed, 100, 0, "", false, false, "PURCHASE FAILED",
         "Purchase has been failed: code #100"},
        {"log never answered", Store::Approved, 0, 0, "", false, false, "Connection Error!", ""},
        {"log answered 500", Store::Approved, 0, 500, boughtRecord, false, false,
         "Connection Error!", ""},
        {"log refused", Store::Approved, 0, 200,
         R"({"result_packet":{"status":6,"message":"not verified"}})", false, false,
         "PURCHASE FAILED", "not verified"},
        {"log answer unreadable", Store::Approved, 0, 200, "<html/>", false, false,
         "PURCHASE FAILED", "The server did not take the purchase."},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, since all of them run through the same lines.
        SCOPED_TRACE(c.what);
        audio->clearCalls();
        host->clearCalls();
        asked.clear();
        Record record;
        // No rounds left is what puts RE-PLAY on the screen.
        record.left = 0;
        open(record);
        tester.advance(1.0);
        ASSERT_TRUE(tester.tap("replay_button"));
        EXPECT_TRUE(layer->isIndicatorShown());
        // The host's calls were cleared for this case, so one call means one tap started one
        // purchase.
        ASSERT_EQ(host->count("purchaseProduct"), 1u);
        EXPECT_EQ(host->callsOf("purchaseProduct")[0].args,
                  (std::vector<std::string>{"com.corvane.ovantis.iap.replay", "17"}));

        if (c.store == Store::Approved) {
            // Counted beforehand, so the check below speaks of the log request made for this
            // purchase only.
            const std::size_t logs = sentUrls("/user_new/setPaylog").size();
            host->answerPurchase(R"({"orderId":"SBX.1","productId":"replay"})", "sig", 17);
            tester.frame();
            ASSERT_EQ(sentUrls("/user_new/setPaylog").size(), logs + 1);
            // An approval by the store is not the end of it: the indicator stays until the server
            // has answered the purchase log.
            c.logCode ? http->respond("setPaylog", c.logCode, c.logBody) : http->fail("setPaylog");
        } else {
            // Code 1 is a cancellation and ends quietly; codes 3 and 100 lead to a dialog that
            // repeats the number.
            host->failPurchase(c.failCode);
        }
        tester.frame();
        if (c.store == Store::Failed) {
            // The store's refusal is said half a second later; the indicator holds the popup
            // until then, as every purchase's does.
            EXPECT_TRUE(layer->isIndicatorShown());
            EXPECT_EQ(find("dialog"), nullptr) << "said half a second later";
            // 0.55 s goes just past the half-second delay, so the dialog is up for the checks that
            // follow.
            tester.advance(0.55);
        }
        EXPECT_FALSE(layer->isIndicatorShown());
        // The comparison goes through std::string because comparing two const char pointers would
        // compare addresses and not text. The null check must come first, as a std::string cannot
        // be made from nullptr.
        if (c.alert && std::string(c.alert) == "PURCHASE FAILED") {
            EXPECT_EQ(text("dialog_title"), "PURCHASE FAILED");
            EXPECT_EQ(text("dialog_message"), c.message);
            EXPECT_NE(find("dialog_icon"), nullptr);
            ASSERT_TRUE(tester.tap("dialog_button"));
            EXPECT_EQ(find("dialog"), nullptr) << "closes on press";
        } else if (c.alert) {
            EXPECT_EQ(text("dialog_title"), c.alert);
            // This dialog leads back to the loading scene, unlike PURCHASE FAILED, which closes
            // and leaves the popup in use.
            ASSERT_TRUE(tester.tap("dialog_button"));
            EXPECT_TRUE(askedFor(Destination::LoadingScene));
        } else {
            // Waiting as long as a store refusal takes to appear proves that no dialog is on its
            // way, not just that none is up yet.
            tester.advance(0.55);
            EXPECT_EQ(find("dialog"), nullptr);
        }
        EXPECT_EQ(countOf("sounds/buy_success.mp3"), c.sound ? 1 : 0);

        // RE-PLAY needs 0.2 s to shrink away before PLAY stands alone. The wait is made in every
        // case, so the cases that keep the button are checked at the same moment.
        tester.advance(0.2);
        if (c.playAfter) {
            EXPECT_EQ(find("replay_button"), nullptr) << "shrunk away in 0.2 s";
            Node* play = find("play_button");
            ASSERT_NE(play, nullptr);
            EXPECT_EQ(play->getTag(), TournamentLayer::kPlayButtonTag);
            EXPECT_EQ(text("rounds_left"), "Rounds Left : 4");
            // The label belongs to the shared status panel and not to the popup, so it is looked
            // up from there.
            EXPECT_EQ(text("chip_label", UserData::getInstance()->getStatusPan()), "61")
                << "the panel shows the balance of the answer";
            tester.advance(0.8);
            EXPECT_FLOAT_EQ(play->getScale(), 1.0f);
            // Only the first case ends with PLAY, so the two requests are its record and its
            // purchase log. The rounds therefore came from the log's answer.
            EXPECT_EQ(http->getSent().size(), 2u) << "the record is not asked again";
        } else if (!c.alert || std::string(c.alert) == "PURCHASE FAILED") {
            // The button has to stay after a cancellation or a refusal, so that the player can try
            // again.
            EXPECT_NE(find("replay_button"), nullptr);
            EXPECT_EQ(find("play_button"), nullptr);
        }
    }
}

TEST_F(TournamentLayerTest, AReplayThatEndsAfterTheTournamentDidKeepsTheOverText) {
    Record record;
    record.left = 0;
    // With 2 seconds left, a single tick ends the tournament, which happens while the store is
    // still open.
    record.rest = 2;
    open(record);
    ASSERT_TRUE(tester.tap("replay_button"));
    tester.advance(1.0);  // over meanwhile
    ASSERT_NE(find("over_text"), nullptr);
    // The answer grants four rounds, which would normally bring PLAY. The tournament being over
    // takes precedence, but the purchase was accepted and so the sound is still played.
    host->answerPurchase(R"({"orderId":"SBX.2"})", "sig", 17);
    tester.frame();
    http->respond("setPaylog", 200,
                  R"({"result_packet":{"status":0},"tournament_packet":{"user_data":)"
                  R"({"left_round_count":"4"},"rest_time":"0"}})");
    tester.advance(1.0);
    EXPECT_EQ(find("play_button"), nullptr);
    EXPECT_NE(find("over_text"), nullptr);
    EXPECT_EQ(countOf("sounds/buy_success.mp3"), 1);
}

// ---------------------------------------------------------------------------------------------
// The score view

TEST_F(TournamentLayerTest, TheScoreViewShowsEverySetOnItsPageAndOpensOnTheLast) {
    struct Case {
        const char* what;
        std::string sets;
        int left;
        std::vector<std::vector<std::string>> pages;  // per page: four rows and the total
    };
    // A set has four rounds, and the last page shows only as many scores as rounds were played:
    // with 1 left that is 4 - 1 = 3, so 40 + 50 + 60 gives 150. For [5,6,7,8] with 2 left, only 5
    // and 6 are shown and add up to 11. With 9 left the count would be negative and no score is
    // shown. An empty or missing list still gives one page of dashes.
    const Case cases[] = {
        {"two sets, one round left",
         "[[100,250,300,1000],[40,50,60]]",
         1,
         {{"100", "250", "300", "1,000", "1,650"}, {"40", "50", "60", "-", "150"}}},
        {"one set of two rounds", "[[120,340]]", 2, {{"120", "340", "-", "-", "460"}}},
        {"a bought set not yet begun",
         "[[1,2,3,4],[]]",
         4,
         {{"1", "2", "3", "4", "10"}, {"-", "-", "-", "-", "0"}}},
        {"no scores yet (the first + of the day)", "[]", 4, {{"-", "-", "-", "-", "0"}}},
        {"the score list is missing", R"("none")", 3, {{"-", "-", "-", "-", "0"}}},
        {"more scores than rounds played", "[[5,6,7,8]]", 2, {{"5", "6", "-", "-", "11"}}},
        {"more rounds left than a set", "[[5]]", 9, {{"-", "-", "-", "-", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record record;
        record.sets = c.sets;
        record.left = c.left;
        open(record);
        ASSERT_TRUE(tester.tap("score_plus"));
        Node* scores = find("tournament_scores");
        ASSERT_NE(scores, nullptr);
        EXPECT_EQ(scores->getLocalZOrder(), 100);
        EXPECT_EQ(static_cast<engine::LayerColor*>(scores)->getOpacity(), 64);
        Node* panel = find("scores_panel");
        // The view drops in from above the top edge at 640 and is at rest after 0.6 s.
        EXPECT_GT(panel->getPositionY(), 640) << "starts above the screen";
        tester.advance(0.6);
        EXPECT_EQ(panel->getPosition(), Vec2(480, 320));

        auto* pages = tester.find<engine::PageView>("score_pages");
        // ASSERT, because the loop below indexes both the pages and the expected rows by the same
        // number.
        ASSERT_EQ(pages->getPageCount(), c.pages.size());
        EXPECT_EQ(pages->getContentSize(), engine::Size(520, 274));
        // Every case expects at least one page, so the unsigned subtraction cannot wrap.
        EXPECT_EQ(pages->getCurrentPageIndex(), c.pages.size() - 1) << "opens on the last";
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            // The pages use the same node names, so each lookup is limited to one page; a search
            // from the root could find the row of another.
            Node* page = pages->getItem(p);
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(text("score_row_" + std::to_string(j + 1), page),
                          c.pages[p][static_cast<std::size_t>(j)])
                    << "page " << p + 1 << " row " << j + 1;
            EXPECT_EQ(text("score_total", page), c.pages[p][4]);
            if (c.pages.size() > 1)
                EXPECT_EQ(text("set_number", page), std::to_string(p + 1));
            else
                EXPECT_EQ(find("set_number", page), nullptr) << "no number for a single set";
        }
        auto* previous = tester.find<Button>("score_previous");
        auto* next = tester.find<Button>("score_next");
        // The arrow is drawn at half opacity, 128 of 255, whether or not it can be pressed.
        EXPECT_EQ(previous->getOpacity(), 128);
        // The view opens on the last page, so there is nothing to turn forward to. Turning back
        // takes a second page.
        EXPECT_FALSE(next->isEnabled());
        EXPECT_EQ(previous->isEnabled(), c.pages.size() > 1);
        ASSERT_TRUE(tester.tap("scores_close"));
        EXPECT_EQ(find("tournament_scores"), nullptr);
    }
}

TEST_F(TournamentLayerTest, TheScoreArrowsTurnOnePageAndFollowSwipes) {
    Record record;
    // Three pages give a middle one, the only place where both arrows can be enabled at once.
    record.sets = "[[1,1,1,1],[2,2,2,2],[3,3]]";
    record.left = 2;
    open(record);
    ASSERT_TRUE(tester.tap("score_plus"));
    tester.advance(0.6);
    auto* pages = tester.find<engine::PageView>("score_pages");
    auto* previous = tester.find<Button>("score_previous");
    auto* next = tester.find<Button>("score_next");
    EXPECT_EQ(pages->getCurrentPageIndex(), 2u);
    ASSERT_TRUE(tester.tap(previous));
    // A turn is finished within 0.4 s; the page index and the arrows are read after that.
    tester.advance(0.4);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1u);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    ASSERT_TRUE(tester.tap(previous));
    tester.advance(0.4);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0u);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    // A swipe to the left turns forward; the arrows are checked again.
    for (std::size_t expected : {1u, 2u}) {
        const Vec2 from = engine::SceneTester::centreOf(pages);
        tester.pressAt(from);
        tester.moveTo(from + Vec2(-120, 0));
        tester.moveTo(from + Vec2(-240, 0));
        tester.release();
        tester.advance(0.4);
        EXPECT_EQ(pages->getCurrentPageIndex(), expected);
    }
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// The podium and the pictures

TEST_F(TournamentLayerTest, ThePodiumShowsTheTopThreeWithTheirRewardsAndTheirPictures) {
    // Cached before the popup opens, because the podium looks for the file while it is being
    // built.
    cachePicture("1001");
    Record record;
    // The rows cover the ways a picture can turn out: the first is cached, the second has an
    // address but no file and the third has no address. The fourth is beyond the podium, and its
    // address must not be fetched.
    record.winners =
        "[" + rowJson(1, 900, "Nefertari", "1001", "http://pics.example/a.png", "", 5000, 100) +
        "," + rowJson(2, 800, "Ahmose", "1002", "http://pics.example/b.png", "", 3000, 60) + "," +
        rowJson(3, 700, "Tiye", "1003", "", "", 2000, 40) + "," +
        rowJson(4, 600, "Fourth", "1004", "http://pics.example/d.png") + "]";
    open(record);
    EXPECT_EQ(text("podium_name_1"), "Nefertari");
    EXPECT_EQ(find("podium_name_1")->getPosition(), Vec2(471, 172));
    EXPECT_EQ(text("podium_coins_1"), "5,000");
    EXPECT_EQ(text("podium_chips_1"), "100");
    EXPECT_EQ(text("podium_name_2"), "Ahmose");
    EXPECT_EQ(find("podium_name_2")->getPosition(), Vec2(265, 170));
    EXPECT_EQ(text("podium_coins_3"), "2,000");
    EXPECT_EQ(find("podium_name_4"), nullptr) << "three places";
    auto* name = tester.find<Label>("podium_name_1");
    EXPECT_TRUE(name->isSystemFont());
    EXPECT_EQ(name->getFontName(), "Arial Rounded MT Bold");

    // Cached: shown as a 50 x 50 frame at 1.36. Not cached: fetched once, the placeholder stays.
    auto* first = tester.find<Sprite>("podium_picture_1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getLocalZOrder(), 20);
    EXPECT_EQ(first->getPosition(), Vec2(485, 258));
    EXPECT_EQ(first->getContentSize(), engine::Size(50, 50));
    // 50 x 1.36 makes the picture 68 units wide on the podium.
    EXPECT_FLOAT_EQ(first->getScale(), 1.36f);
    auto* second = tester.find<Sprite>("podium_picture_2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getResourceName(), kPicture);
    EXPECT_EQ(find("podium_picture_3"), nullptr) << "no address, no picture";
    EXPECT_EQ(sentUrls("pics.example"), (std::vector<std::string>{"http://pics.example/b.png"}))
        << "only the picture that is not cached is asked for";
    ASSERT_TRUE(http->respond("pics.example/b.png", 200, pictureBytes()));
    tester.frame();
    // The file is named after the id 1002 and not after b.png from the address, so the next lookup
    // by id finds it.
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(profileFile("1002")));
    EXPECT_EQ(second->getResourceName(), kPicture) << "shown the next time the view is built";

    // With social sign-in off no picture is shown or fetched.
    StaticVars::auth_exception = "FB";
    const std::size_t before = http->getSent().size();
    // By now both 1001 and 1002 are cached. The sprites are missing because of the setting above
    // and not for want of a file.
    open(record);
    EXPECT_EQ(find("podium_picture_1"), nullptr);
    EXPECT_EQ(find("podium_picture_2"), nullptr);
    EXPECT_EQ(http->getSent().size(), before + 1) << "only the record";
}

TEST_F(TournamentLayerTest, PictureFileNamesFromTheServerMustBePlainNames) {
    // A social id is a file name only when it is a plain one: nothing is looked up, fetched
    // or written for the others, wherever they point.
    const std::string hostile[] = {"../../x", "..",  ".hidden", "a/b",
                                   "",        "x y", "..%2Fx",  "/etc/passwd"};
    for (const std::string& id : hostile) {
        // An empty path is the refusal, so a caller has to check for it before reading or writing.
        EXPECT_EQ(TournamentLayer::profilePath(id), "") << id;
    }
    // Letters, digits, underscore, hyphen and a dot inside the name are accepted unchanged.
    EXPECT_EQ(TournamentLayer::profilePath("10157_ab-C.9"), profileFile("10157_ab-C.9"));

    // The record is left unanswered on purpose; it is one of the two pending requests counted
    // further down.
    layer = show(TournamentLayer::create());
    for (const std::string& id : hostile) {
        // A new sprite for every id, so one that was changed for an earlier id cannot hide or
        // cause a failure here.
        Sprite* target = Sprite::create(kPicture);
        EXPECT_FALSE(layer->loadProfile("http://pics.example/" + id + ".png", id, target)) << id;
        EXPECT_EQ(target->getResourceName(), kPicture);
    }
    EXPECT_TRUE(sentUrls("pics.example").empty());
    // A plain name that is cached is shown at (width - 4) / 50; one not cached is fetched.
    cachePicture("777");
    Sprite* target = Sprite::create(kPicture);
    EXPECT_TRUE(layer->loadProfile("http://pics.example/777.png", "777", target));
    EXPECT_EQ(target->getContentSize(), engine::Size(50, 50));
    // The target is 62 wide when the call is made, so the 50-unit frame is scaled by (62 - 4) / 50
    // = 1.16 to fit just inside the old picture.
    EXPECT_FLOAT_EQ(target->getScale(), 58.0f / 50);
    EXPECT_TRUE(sentUrls("pics.example").empty());
    // False means that no picture was shown, not that nothing happened: a download has been
    // started.
    EXPECT_FALSE(layer->loadProfile("http://pics.example/778.png", "778", target));
    EXPECT_EQ(sentUrls("pics.example").size(), 1u);
    EXPECT_EQ(layer->getPendingRequestCount(), 2u) << "the record and the picture";
    // A failed download writes nothing; a late one after the popup has gone neither.
    ASSERT_TRUE(http->respond("778.png", 404, "missing"));
    tester.frame();
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(profileFile("778")));
    EXPECT_FALSE(layer->loadProfile("http://pics.example/779.png", "779", target));
    // The download of 779 is still under way when the popup goes. Its good answer must not be
    // written by a layer that no longer exists.
    layer->removeFromParent();
    ASSERT_TRUE(http->respond("779.png", 200, pictureBytes()));
    tester.frame();
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(profileFile("779")));

    // Nothing was written anywhere but the profile folder.
    const std::filesystem::path data = engine::FileUtils::getInstance()->getWritablePath();
    // The walk covers the test's whole folder and not just the profile folder, so a file written
    // one or more levels up inside it would be found. The UserDefault file is the one exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        EXPECT_TRUE(path.find("/images/profile/") != std::string::npos ||
                    path.find("UserDefault") != std::string::npos)
            << path;
    }
}

// ---------------------------------------------------------------------------------------------
// The ranking

TEST_F(TournamentLayerTest, TheRankingSlidesInWithThePlayersOwnBoxAndEveryFurtherRow) {
    open(Record());
    // Lets the panel finish its pop-in before its place is noted. The ranking is expected to stop
    // at exactly this place and the panel to return to it.
    tester.advance(1.0);
    Node* panel = find("tournament_panel");
    const Vec2 place = panel->getPosition();
    ASSERT_TRUE(tester.tap("view_last_result"));
    Node* ranking = find("tournament_ranking");
    ASSERT_NE(ranking, nullptr);
    EXPECT_LT(ranking->getPositionY(), 0) << "starts below the screen";
    EXPECT_TRUE(layer->isIndicatorShown());
    expectIndicatorAbove(ranking);
    EXPECT_EQ(sentUrls(kRankUrl),
              (std::vector<std::string>{RequestEnvelope::url(kRankUrl, "?globalInfo=", "17")}));
    tester.advance(0.5);
    // 960 x 1.5 = 1440 is the centre of a panel one full screen to the right. The move takes half
    // a second, and the ranking arrives in the half second after it.
    EXPECT_FLOAT_EQ(panel->getPositionX(), 960 * 1.5f) << "out to the right";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_LT(ranking->getPositionY(), place.y);
    tester.advance(0.55);
    EXPECT_EQ(ranking->getPosition(), place);

    cachePicture("2002");
    // The first row of the answer is the player's own. It fills the separate box and is not part
    // of the list.
    std::string rows = "[" + rowJson(57, 0, "Me", "", "", "Player ABCD");
    for (int rank = 1; rank <= 120; ++rank) {
        // Ranks 1 to 3 and rank 5 have no score, which separates the podium rule from the one
        // below it. The others get 10000 - rank, so rank 6 has 9994, shown as "9,994".
        const int score = rank <= 3 ? 0 : (rank == 5 ? 0 : 10000 - rank);
        // Rank 2 has the id of the cached picture and rank 4 one that is not a plain file name.
        // Together with rank 6, whose picture is not cached, they are the only rows with an
        // address.
        const std::string id = rank == 2 ? "2002" : (rank == 4 ? "../../x" : std::to_string(rank));
        const std::string picture =
            rank == 2 || rank == 4 || rank == 6 ? "http://pics.example/" + id + ".png" : "";
        rows += "," + rowJson(rank, score, "Social " + std::to_string(rank), id, picture,
                              rank == 7 ? "" : "Player " + std::to_string(rank));
    }
    rows += "]";
    ASSERT_TRUE(http->respond(kRankUrl, 200,
                              R"({"result_packet":{"status":0},"rank_packet":)" + rows + "}"));
    tester.frame();
    EXPECT_FALSE(layer->isIndicatorShown());

    Node* own = find("my_rank_box");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getPosition(), Vec2(472, 402));
    EXPECT_NE(tester.findByText("My\nRank", own), nullptr);
    // The server sent rank 57, but with a score of 0 the rank is shown as a dash, as on the main
    // panel.
    EXPECT_EQ(text("rank", own), "-") << "nothing scored yet";
    EXPECT_EQ(text("name", own), "Player ABCD");
    EXPECT_EQ(text("score", own), "0");
    EXPECT_NE(find("nopic", own), nullptr);

    auto* list = tester.find<engine::ListView>("ranking_list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getContentSize(), engine::Size(880, 340));
    // 121 rows were sent: the player's own and these 120.
    EXPECT_EQ(list->getItems().size(), 120u) << "no limit on the rows";
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 5);
    EXPECT_TRUE(list->isBounceEnabled());
    // Rank 1 is at index 0 of the list, as the own row was taken out first.
    auto row = [&](int rank) { return list->getItem(static_cast<std::size_t>(rank - 1)); };
    for (int rank = 1; rank <= 3; ++rank) {
        EXPECT_NE(find("trophy", row(rank)), nullptr) << "a trophy even with no score";
        EXPECT_EQ(find("rank", row(rank)), nullptr);
    }
    EXPECT_EQ(text("rank", row(4)), "4");
    EXPECT_EQ(text("rank", row(5)), "-") << "a score of 0 below the podium";
    EXPECT_EQ(text("rank", row(120)), "120");
    EXPECT_EQ(text("name", row(6)), "Player 6");
    EXPECT_EQ(text("name", row(7)), "Social 7") << "the social name when there is no user name";
    EXPECT_EQ(text("score", row(6)), "9,994");

    // Pictures: the cached one shown at 1.16; an address not cached is fetched; the hostile id
    // and the empty addresses ask for nothing.
    auto* cached = tester.find<Sprite>("picture", row(2));
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->isVisible());
    EXPECT_EQ(cached->getContentSize(), engine::Size(50, 50));
    // The same rule as for any target 62 wide: 58 / 50 = 1.16.
    EXPECT_FLOAT_EQ(cached->getScale(), 1.16f);
    // The row does have a picture node, but it stays hidden. Rank 1, which has no address, gets no
    // such node at all.
    EXPECT_FALSE(find("picture", row(6))->isVisible()) << "the placeholder until it is cached";
    EXPECT_EQ(find("picture", row(1)), nullptr);
    EXPECT_EQ(sentUrls("pics.example"), (std::vector<std::string>{"http://pics.example/6.png"}));

    // Close: down and away, the main panel back after half a second.
    ASSERT_TRUE(tester.tap("ranking_close"));
    // The panel is made visible at once but is still off the screen at 1440. It begins to move
    // when the ranking has had its half second to leave.
    EXPECT_TRUE(panel->isVisible());
    tester.advance(0.5);
    EXPECT_FLOAT_EQ(panel->getPositionX(), 960 * 1.5f) << "waits half a second";
    tester.advance(0.55);
    EXPECT_EQ(find("tournament_ranking"), nullptr);
    EXPECT_EQ(panel->getPosition(), place);
    // It opens again, fresh.
    ASSERT_TRUE(tester.tap("view_last_result"));
    // The list is not kept from the first visit: it is missing until the new request is answered.
    EXPECT_NE(find("tournament_ranking"), nullptr);
    EXPECT_EQ(find("ranking_list"), nullptr);
    EXPECT_EQ(sentUrls(kRankUrl).size(), 2u);
}

TEST_F(TournamentLayerTest, ARankingThatFailsLeavesTheViewEmptyWithoutAWord) {
    struct Case {
        int code;
        std::string body;
    };
    // The 500 row holds a usable ranking, which shows that the code alone rejects it. The last two
    // rows report success but have no rows to show, and they end in the same empty view as the
    // failures.
    const Case cases[] = {
        {0, ""},
        {500, R"({"result_packet":{"status":0},"rank_packet":[{"rank":"1"}]})"},
        {200, "nope"},
        {200, R"({"result_packet":{"status":2,"message":"who"}})"},
        {200, R"({"result_packet":{"status":0},"rank_packet":[]})"},
        {200, R"({"result_packet":{"status":0}})"},
    };
    for (const Case& c : cases) {
        open(Record());
        ASSERT_TRUE(tester.tap("view_last_result"));
        c.code ? http->respond(kRankUrl, c.code, c.body) : http->fail(kRankUrl);
        tester.frame();
        EXPECT_FALSE(layer->isIndicatorShown()) << c.body;
        EXPECT_EQ(find("dialog"), nullptr);
        EXPECT_EQ(find("ranking_list"), nullptr);
        EXPECT_EQ(find("my_rank_box"), nullptr);
        // Neither the own box nor an empty list may be left behind by a failed answer.
        EXPECT_EQ(find("ranking_content")->getChildrenCount(), 0u);
    }
    // An answer that comes after the ranking was closed builds nothing.
    open(Record());
    ASSERT_TRUE(tester.tap("view_last_result"));
    // 1.1 s outlasts both halves of the transition, the panel leaving and the ranking arriving,
    // and the same holds for the way back.
    tester.advance(1.1);
    ASSERT_TRUE(tester.tap("ranking_close"));
    tester.advance(1.1);
    // The ranking request is still open here. Closing the view must take the indicator down
    // without waiting for the answer.
    EXPECT_FALSE(layer->isIndicatorShown()) << "the main panel waits for nothing";
    ASSERT_TRUE(http->respond(
        kRankUrl, 200, R"({"result_packet":{"status":0},"rank_packet":[)" + rowJson(1, 5) + "]}"));
    tester.frame();
    EXPECT_EQ(find("my_rank_box"), nullptr);
    EXPECT_FALSE(layer->isIndicatorShown());
}

// ---------------------------------------------------------------------------------------------
// The reward of the previous tournament

// Only 0 says a reward waits: any other value (not just 1) shows no reward view.
TEST_F(TournamentLayerTest, OnlyAZeroGotRewardShowsTheRewardView) {
    for (const int gotReward : {2, -1, 100}) {
        SCOPED_TRACE(testing::Message() << "is_getReward " << gotReward);
        Record record;
        record.gotReward = gotReward;
        open(record);
        EXPECT_EQ(find("tournament_reward"), nullptr);
        // Each popup is taken away before the next value is tried, so a reward view could only
        // come from the record just opened.
        layer->removeFromParent();
    }
}

TEST_F(TournamentLayerTest, TheRewardViewComesExactlyWhenTheRewardWaitsAndCollectTakesIt) {
    Record waiting;
    waiting.gotReward = 1;
    open(waiting);
    EXPECT_EQ(find("tournament_reward"), nullptr) << "collected already";

    Record record;
    // Only this field brings up the view; the previous rank and the amounts below are what it
    // displays.
    record.gotReward = 0;
    record.prevRank = 7;
    record.rewardCoins = 1000;
    record.rewardChips = 20;
    record.rewardItems = 2;
    open(record);
    Node* reward = find("tournament_reward");
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->getLocalZOrder(), 100);
    // The reward frames come from a sheet that is held only as long as the view needs it, so the
    // frame cache shows whether loading and unloading are paired.
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("reward_box.png"),
              nullptr)
        << "the sheet is loaded while the view is open";
    Node* panel = find("reward_panel");
    EXPECT_GT(panel->getPositionY(), 640);
    tester.advance(0.6);
    EXPECT_EQ(panel->getPosition(), Vec2(480, 320));
    EXPECT_NE(tester.findByText("Rewards from previous tournament!"), nullptr);
    EXPECT_NE(tester.findByText("Your Rank"), nullptr);
    EXPECT_EQ(text("reward_rank"), "7");
    EXPECT_EQ(text("reward_coins"), "1,000");
    EXPECT_EQ(text("reward_chips"), "20");
    EXPECT_EQ(text("reward_items"), "2");
    // The result of the tap is ignored: the close button lies beneath the reward view, and what
    // counts is that the popup is still there.
    tester.tap("tournament_close");
    EXPECT_EQ(find("tournament"), layer) << "the reward view is modal";

    auto* collect = tester.find<Button>("collect_button");
    ASSERT_TRUE(tester.tap(collect));
    // Touch is switched off while the request is under way, so a second tap cannot send a second
    // collect.
    EXPECT_FALSE(collect->isTouchEnabled()) << "no second collect";
    EXPECT_TRUE(layer->isIndicatorShown());
    EXPECT_EQ(sentUrls(kCollectUrl),
              (std::vector<std::string>{RequestEnvelope::url(kCollectUrl, "?user_id=", "17")}));
    // The answer contains the new balance: 5000 + 1000 coins and 50 + 20 chips. It also sets
    // is_getReward to 1, so the reward no longer waits.
    ASSERT_TRUE(http->respond(
        kCollectUrl, 200,
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"17","coins":"6000","chips":"70"},)"
        R"("tournament_packet":{"is_getReward":1,"rest_time":"3000"}})"));
    tester.frame();
    EXPECT_EQ(find("tournament_reward"), nullptr);
    EXPECT_FALSE(layer->isIndicatorShown());
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("reward_box.png"),
              nullptr)
        << "the sheet is unloaded with the answer";
    // Both the stored packet and the label on the status panel have to follow the answer; either
    // could be updated without the other.
    EXPECT_EQ(UserData::getInstance()->getUserPacket()->coins, 6000);
    EXPECT_EQ(text("coin_label", UserData::getInstance()->getStatusPan()), "6,000");
    EXPECT_TRUE(layer->isScheduled(TournamentLayer::kUpdateTimerKey)) << "the countdown goes on";
}

TEST_F(TournamentLayerTest, ACollectThatFailsStopsTheCountdownAndRestarts) {
    // The empty entry stands for no answer at all. The second reports success but has no
    // tournament packet, the third is a refusal and the last cannot be parsed.
    const std::string answers[] = {
        "", R"({"result_packet":{"status":0},"user_packet":{"user_id":"17"}})",
        R"({"result_packet":{"status":3,"message":"nothing waits"}})", "{{"};
    for (const std::string& body : answers) {
        asked.clear();
        Record record;
        record.gotReward = 0;
        open(record);
        ASSERT_TRUE(tester.tap("collect_button"));
        body.empty() ? http->fail(kCollectUrl) : http->respond(kCollectUrl, 200, body);
        tester.frame();
        // The sheet is unloaded on failure as well as on success, so it does not stay in memory
        // behind the dialog.
        EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("reward_box.png"),
                  nullptr);
        EXPECT_EQ(text("dialog_title"), "Connection Error!") << body;
        EXPECT_FALSE(layer->isIndicatorShown());
        // The countdown keeps running behind the dialog. It is the press on the button that stops
        // it, just before the restart is asked for.
        EXPECT_TRUE(layer->isScheduled(TournamentLayer::kUpdateTimerKey));
        ASSERT_TRUE(tester.tap("dialog_button"));
        EXPECT_FALSE(layer->isScheduled(TournamentLayer::kUpdateTimerKey));
        EXPECT_TRUE(askedFor(Destination::LoadingScene));
    }
    // A popup that goes while its reward view is open unloads the sheet too.
    Record record;
    record.gotReward = 0;
    open(record);
    layer->removeFromParent();
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("reward_box.png"),
              nullptr);
}

// ---------------------------------------------------------------------------------------------
// The rules and the wiring

TEST_F(TournamentLayerTest, TheRulesOpenOverThePopupAndClose) {
    open(Record());
    ASSERT_TRUE(tester.tap("rules_button"));
    Node* rules = find("tournament_rules");
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->getLocalZOrder(), 100);
    EXPECT_EQ(static_cast<engine::LayerColor*>(rules)->getOpacity(), 100);
    // The rules panel pops in within 0.4 s, so its scale is read after that.
    tester.advance(0.4);
    EXPECT_FLOAT_EQ(find("rules_panel")->getScale(), 1.0f);
    EXPECT_EQ(text("rule_1"),
              "You can play up to 4 rounds, each round with maximum of 4\ncards "
              "and costs 1 Bingo chip for each card.");
    // Only the second rule is checked for the highlight colour; the third stands for plain white
    // text, the fourth for the font size and the fifth for the alignment.
    auto* highlighted = tester.find<Label>("rule_2");
    EXPECT_EQ(highlighted->getString(),
              "Score will be based on number of total coins gathered on each");
    EXPECT_EQ(highlighted->getTextColor(), engine::Color4B(255, 200, 128, 255));
    EXPECT_EQ(tester.find<Label>("rule_3")->getTextColor(), engine::Color4B::WHITE);
    EXPECT_EQ(tester.find<Label>("rule_4")->getFontSize(), 18);
    EXPECT_EQ(tester.find<Label>("rule_5")->getHorizontalAlignment(), engine::TextHAlignment::LEFT);
    ASSERT_TRUE(tester.tap("rules_close"));
    EXPECT_EQ(find("tournament_rules"), nullptr);
}

TEST_F(TournamentLayerTest, TheNavigationCallOpensThePopup) {
    Node* root = show(Common::create());
    // With nothing installed the call gives nullptr, so a caller has to be ready for that. The
    // check holds only if no earlier test left the function installed.
    EXPECT_EQ(Navigation::showTournament(root, 200), nullptr) << "not installed";
    TournamentLayer::installNavigation();
    Node* popup = Navigation::showTournament(root, 200);
    // The cast proves that the installed function builds this popup and not just some node. The
    // parent and the order of 200 come from the call's arguments.
    ASSERT_NE(dynamic_cast<TournamentLayer*>(popup), nullptr);
    EXPECT_EQ(popup->getParent(), root);
    EXPECT_EQ(popup->getLocalZOrder(), 200);
    // The table of screens is static, so the entry is taken out again; otherwise later tests would
    // find the popup installed.
    Navigation::screens().tournament = nullptr;
}

}  // namespace
