// The tournament result popup on the headless backend: the rows of the set so far, the total,
// the tip and CONTINUE back to the lobby in tournament mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/draw/Label.h"
#include "engine/scene/Scene.h"
#include "game/app/Navigation.h"
#include "game/common/StaticVars.h"
#include "game/meta/TournamentResultLayer.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"

namespace {

using engine::Label;
using engine::Node;

// Hands out the value it was given, every time.
class FixedRandom : public engine::Random {
public:
    // One number stands behind both kinds of draw, so a test can work out beforehand which choice
    // the code under test will make.
    explicit FixedRandom(uint32_t value) : value_(value) {}
    uint32_t next32() override { return value_; }
    uint32_t deviceSeed() override { return value_; }

private:
    uint32_t value_;
};

// The layer reads and writes process-wide state: the random generator, the game mode and the
// navigation hooks. The fixture puts known values there before each test and resets them
// afterwards, so the tests do not depend on their order.
class TournamentResultLayerTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // set hands back the generator it replaces, which is kept for TearDown. The fixed seed
        // makes tests that do not care about the tip repeatable.
        previous_ = engine::Random::set(std::make_shared<engine::SeededRandom>(3));
        // Starting from normal mode means that the tournament mode seen after CONTINUE can only
        // have been set by the layer.
        StaticVars::s_gameMode = kModeNormal;
        // The observer captures this, so it has to be removed before the fixture is destroyed;
        // TearDown does that first.
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
    }
    void TearDown() override {
        Navigation::setObserver(nullptr);
        // The table of screens outlives the test, so an entry made by installNavigation is taken
        // out again here.
        Navigation::screens().tournamentResult = nullptr;
        engine::Random::set(previous_);
        StaticVars::s_gameMode = kModeNormal;
        ScreenTest::TearDown();
    }

    TournamentResultLayer* open(const RoundData* round) {
        return show(TournamentResultLayer::create(round));
    }
    // The count and the scores are set independently, so records in which they disagree can be
    // built as well.
    static RoundData round(int count, std::vector<int> scores, int total) {
        RoundData data;
        data.round_count = count;
        data.round_score = std::move(scores);
        data.total_score = total;
        return data;
    }
    // A missing node gives a text naming it instead of a null access, so a failed comparison says
    // which node was not found.
    std::string text(const std::string& name) {
        Node* node = tester.findByName(name);
        return node ? node->getString() : "<missing " + name + ">";
    }

    std::vector<NavigationRequest> asked;

private:
    std::shared_ptr<engine::Random> previous_;
};

// A row up to round_count shows its score, or "-" when the record holds none for it; a later row
// asks for its round. With a count of 3 and the single score 5 the rows read 5, -, - and PLAY
// ROUND 4.
TEST_F(TournamentResultLayerTest, RowsShowTheRoundsPlayedAndAskForTheRest) {
    struct Case {
        const char* what;
        RoundData data;
        std::vector<std::string> rows;
        const char* total;
    };
    // The total comes from the record and is not summed from the rows: the last case shows 18
    // although only the 5 is visible. Scores beyond the count are ignored, and 1500 is written
    // with a thousands separator.
    const Case cases[] = {
        {"after the second round",
         round(2, {120, 340}, 460),
         {"120", "340", "PLAY ROUND 3", "PLAY ROUND 4"},
         "460"},
        {"after the first",
         round(1, {1500}, 1500),
         {"1,500", "PLAY ROUND 2", "PLAY ROUND 3", "PLAY ROUND 4"},
         "1,500"},
        {"a whole set", round(4, {10, 20, 30, 40}, 100), {"10", "20", "30", "40"}, "100"},
        {"nothing played",
         round(0, {}, 0),
         {"PLAY ROUND 1", "PLAY ROUND 2", "PLAY ROUND 3", "PLAY ROUND 4"},
         "0"},
        {"fewer scores than rounds played", round(3, {5}, 5), {"5", "-", "-", "PLAY ROUND 4"}, "5"},
        {"more scores than rounds played",
         round(1, {5, 6, 7}, 18),
         {"5", "PLAY ROUND 2", "PLAY ROUND 3", "PLAY ROUND 4"},
         "18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layer gets a pointer to the record, which lives in the cases array and so stays
        // valid for the whole loop.
        TournamentResultLayer* layer = open(&c.data);
        ASSERT_NE(layer, nullptr);
        for (int row = 1; row <= 4; ++row) {
            auto* label = tester.find<Label>("result_row_" + std::to_string(row));
            ASSERT_NE(label, nullptr);
            // Row names count from 1, the expected texts from 0.
            const std::string& expected = c.rows[static_cast<std::size_t>(row - 1)];
            EXPECT_EQ(label->getString(), expected) << row;
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test. The text decides the expected style, so a "-" row must look like a
            // played round, outlined and white.
            if (expected.rfind("PLAY ROUND", 0) == 0) {
                EXPECT_EQ(label->getFontName(), "fonts/Rubik-Medium.ttf");
                EXPECT_EQ(label->getFontSize(), 22);
                EXPECT_EQ(label->getTextColor(), engine::Color4B(64, 64, 64, 255));
                EXPECT_FALSE(label->isOutlined());
            } else {
                EXPECT_EQ(label->getFontName(), "fonts/Rubik-SemiBold.ttf");
                EXPECT_EQ(label->getFontSize(), 25);
                EXPECT_EQ(label->getTextColor(), engine::Color4B::WHITE);
                EXPECT_EQ(label->getOutlineColor(), engine::Color4B::BLACK);
            }
        }
        auto* total = tester.find<Label>("result_total");
        EXPECT_EQ(total->getString(), c.total);
        EXPECT_EQ(total->getFontSize(), 30);
        EXPECT_EQ(total->getTextColor(), engine::Color4B(255, 255, 172, 255));
    }
}

// Covers the way in through Navigation rather than through create, first with a null record and
// then with a filled one. A null record has to look the same as a set with no rounds played.
TEST_F(TournamentResultLayerTest, ATournamentFinishAnswerWithoutARoundRecordShowsAnEmptySet) {
    // The finish answer as the round reads it: without round_packet the record is null.
    engine::RefPtr<ResponsePacket> packet =
        ResponsePacket::create(R"({"result_packet":{"status":0},"user_packet":{"user_id":"17"}})");
    ASSERT_EQ(packet->round_packet, nullptr);
    Node* root = show(Common::create());
    // Has to come before showTournamentResult, which reaches the layer through the installed hook.
    TournamentResultLayer::installNavigation();
    Node* popup = Navigation::showTournamentResult(root, 2000, packet->round_packet);
    ASSERT_NE(dynamic_cast<TournamentResultLayer*>(popup), nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 2000);
    EXPECT_EQ(popup->getParent(), root);
    tester.frame();
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(text("result_row_" + std::to_string(row)), "PLAY ROUND " + std::to_string(row));
    EXPECT_EQ(text("result_total"), "0");

    // With a record, the navigation call hands it over.
    packet = ResponsePacket::create(
        R"({"result_packet":{"status":0},"round_packet":{"round_count":2,"round_score":[7,8],)"
        R"("total_score":15}})");
    // The rows are looked up by name, so the first popup has to go before the second one brings
    // rows of the same names.
    popup->removeFromParent();
    Navigation::showTournamentResult(root, 2000, packet->round_packet);
    tester.frame();
    EXPECT_EQ(text("result_row_2"), "8");
    EXPECT_EQ(text("result_row_3"), "PLAY ROUND 3");
    EXPECT_EQ(text("result_total"), "15");
}

TEST_F(TournamentResultLayerTest, OneOfTheThreeTipsIsShownAtRandom) {
    // The last value lies beyond the list of tips and checks the wrap-around: 5 % 3 = 2 picks the
    // same tip as the draw 2.
    for (uint32_t draw : {0u, 1u, 2u, 5u}) {
        // Replaced before the layer is opened, because the tip is drawn while it opens. TearDown
        // still restores the generator that was there before SetUp.
        engine::Random::set(std::make_shared<FixedRandom>(draw));
        const RoundData data = round(1, {3}, 3);
        open(&data);
        EXPECT_EQ(text("result_tip"), TournamentResultLayer::kTips[draw % 3]) << draw;
    }
}

TEST_F(TournamentResultLayerTest, ThePanelPopsInAndContinueGoesBackToTheLobbyInTournamentMode) {
    const RoundData data = round(2, {120, 340}, 460);
    TournamentResultLayer* layer = open(&data);
    EXPECT_EQ(layer->getOpacity(), 100);
    Node* panel = tester.findByName("result_panel");
    EXPECT_EQ(panel->getContentSize(), engine::Size(780, 540));
    // Checked before any time passes: the panel starts at less than a fifth of its size and has to
    // reach full size within 0.4 seconds.
    EXPECT_LT(panel->getScale(), 0.2f);
    tester.advance(0.4);
    EXPECT_FLOAT_EQ(panel->getScale(), 1.0f);

    ASSERT_TRUE(tester.tap("continue_button"));
    EXPECT_EQ(StaticVars::s_gameMode, kModeTournament);
    // Stops the test here when the count is wrong, since the next lines read the first entry.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].destination, Destination::Lobby);
    EXPECT_EQ(asked[0].transition, Transition::Fade);
    // A second tap while the fade is pending must not ask for the lobby again, so the count stays
    // at 1.
    tester.tap("continue_button");
    EXPECT_EQ(asked.size(), 1u) << "once";
}

}  // namespace
