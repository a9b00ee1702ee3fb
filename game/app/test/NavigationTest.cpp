// Every exit is one call an observer sees; installed screens are built and shown with the right
// transition and arguments; a screen that is not installed leaves the player where they are.
#include "game/app/Navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/testing/SceneTester.h"
#include "game/net/PacketRecords.h"

namespace {

using engine::Node;
using engine::Scene;

// Checks Navigation from both ends: what an observer is told about a call, and what the running
// scene looks like afterwards. Navigation keeps its builders and observer in static state, so
// SetUp empties the builders, hooks the observer and the log sink to the vectors asked and
// warnings, and puts a scene named start on screen; TearDown unhooks all of it. A test installs
// the builders it wants, makes its calls and then steps the tester's clock before it looks at the
// scene.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigation::screens() = {};
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
        // Missing-screen warnings are given once per screen, so the memory of what was already
        // reported is cleared here. Otherwise a screen warned about in one test could stay silent
        // in the next, and the count of 8 below would depend on test order.
        engine::log::resetOnce();
        engine::log::setSink([this](std::string_view level, std::string_view message) {
            if (level == "warning") warnings.emplace_back(message);
        });
        start = Scene::create();
        start->setName("start");
        tester.run(start);
        tester.frame();
    }
    void TearDown() override {
        // The observer and the sink hold a pointer to this fixture and must be gone before it is
        // destroyed; the builders set by a test may hold references to that test's locals.
        Navigation::setObserver(nullptr);
        Navigation::screens() = {};
        engine::log::setSink(nullptr);
    }

    // A scene builder that names what it built after its arguments.
    static Scene* named(const std::string& name) {
        Scene* scene = Scene::create();
        scene->setName(name);
        return scene;
    }

    engine::SceneTester tester{{960, 640}};
    Scene* start = nullptr;
    std::vector<NavigationRequest> asked;
    std::vector<std::string> warnings;
};

// Runs a table of scene changes through one director, so the order of the cases counts: each
// starts on the scene the one before it left, for instance the tutorial fades out of "round 7x3".
// Builders that take arguments write them into the scene's name, which lets one string comparison
// prove both the builder and its arguments.
TEST_F(NavigationTest, SceneChangesBuildTheirDestinationWithItsArgumentsAndTransition) {
    Navigation::Screens& screens = Navigation::screens();
    screens.loadingScene = [] { return named("loading"); };
    screens.lobby = [] { return named("lobby"); };
    screens.cardSelect = [](int room) { return named("cards " + std::to_string(room)); };
    screens.round = [](int room, int cards) {
        return named("round " + std::to_string(room) + "x" + std::to_string(cards));
    };
    screens.tutorial = [] { return named("tutorial"); };

    struct Case {
        const char* what;
        std::function<void()> call;
        Destination destination;
        Transition transition;
        const char* shown;
    };
    const Case cases[] = {
        {"card selection", [] { Navigation::goToCardSelect(20001); }, Destination::CardSelect,
         Transition::Fade, "cards 20001"},
        {"a round", [] { Navigation::goToRound(7, 3); }, Destination::Round, Transition::Fade,
         "round 7x3"},
        {"the tutorial", [] { Navigation::goToTutorial(); }, Destination::Tutorial,
         Transition::Fade, "tutorial"},
        {"the lobby", [] { Navigation::goToLobby(); }, Destination::Lobby, Transition::Fade,
         "lobby"},
        {"the lobby after sign-in", [] { Navigation::goToLobby(Transition::AtOnce); },
         Destination::Lobby, Transition::AtOnce, "lobby"},
        {"a restart", [] { Navigation::goToLoadingScene(); }, Destination::LoadingScene,
         Transition::AtOnce, "loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case so that the size check proves exactly one request per call.
        asked.clear();
        // A copy of the name, as the scene it came from may be gone by the time it is compared.
        const std::string before = tester.scene()->getName();
        c.call();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].destination, c.destination);
        EXPECT_EQ(asked[0].transition, c.transition);
        // After one frame an AtOnce change must be on screen, while a fade has just begun and the
        // director still reports the old scene; 0.6 seconds more must see the fade finished.
        tester.frame();
        if (c.transition == Transition::Fade) {
            EXPECT_TRUE(tester.director()->isInTransition());
            EXPECT_EQ(tester.scene()->getName(), before) << "the old scene fades out first";
            tester.advance(0.6);
        }
        EXPECT_FALSE(tester.director()->isInTransition());
        EXPECT_EQ(tester.scene()->getName(), c.shown);
    }
    // No frame follows, as only the request is examined here. The vector still holds the restart
    // case's request, hence back().
    Navigation::goToRound(10000, 4);
    EXPECT_EQ(asked.back().roomCode, 10000);
    EXPECT_EQ(asked.back().cardCount, 4);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(NavigationTest, PopupsAreBuiltWithTheirArgumentsAndAddedToTheParent) {
    // The start values differ from what is passed below (Coins, 10000, true), so the checks fail
    // if a builder is not run or its arguments are lost.
    ShopTab builtTab = ShopTab::Keys;
    int closes = 0;
    // This builder and the next write to locals of the test by reference, so they may be called
    // only until it returns.
    Navigation::screens().shop = [&](ShopTab tab, Navigation::Callback onClose) {
        builtTab = tab;
        Node* shop = Node::create();
        shop->setName("shop");
        if (onClose) onClose();  // as if the player closed it at once
        return shop;
    };
    int detailId = -1;
    bool detailGrant = false;
    Navigation::screens().collectionDetail = [&](int id, bool grant, Navigation::Callback) {
        detailId = id;
        detailGrant = grant;
        return Node::create();
    };

    Node* shop = Navigation::showShop(start, 1000, ShopTab::Coins, [&] { ++closes; });
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getParent(), start);
    EXPECT_EQ(shop->getLocalZOrder(), 1000);
    EXPECT_EQ(builtTab, ShopTab::Coins);
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].destination, Destination::Shop);
    EXPECT_EQ(asked[0].tab, ShopTab::Coins);
    EXPECT_EQ(asked[0].parent, start);
    EXPECT_EQ(asked[0].zOrder, 1000);

    Node* detail = Navigation::showCollectionDetail(start, 2000, 10000, true);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detailId, 10000);
    EXPECT_TRUE(detailGrant);
    EXPECT_EQ(asked.back().collectionId, 10000);
    EXPECT_TRUE(asked.back().grant);

    // The shop builder is still installed here, so the null comes from the missing parent alone.
    EXPECT_EQ(Navigation::showShop(nullptr, 1000, ShopTab::Keys), nullptr) << "no parent";
}

// With no builder installed, nine calls must give nine requests but eight warnings, since the
// lobby is asked for twice. Warnings come in first-call order (lobby, card selection, shop), which
// is why index 2 is the shop's.
TEST_F(NavigationTest, ScreensNotInstalledAreAskedForButLeaveThePlayerWhereTheyAre) {
    Navigation::goToLobby();
    Navigation::goToLobby();
    Navigation::goToCardSelect(3);
    EXPECT_EQ(Navigation::showShop(start, 1000, ShopTab::BingoChips), nullptr);
    EXPECT_EQ(Navigation::showSettings(start, 1000), nullptr);
    EXPECT_EQ(Navigation::showCollections(start, 2000), nullptr);
    EXPECT_EQ(Navigation::showTournament(start, 200), nullptr);
    EXPECT_EQ(Navigation::showTournamentResult(start, 2000, std::make_shared<RoundData>()),
              nullptr);
    EXPECT_EQ(Navigation::showReward(start, 2000, 4, [] {}), nullptr);
    // A full second exceeds the 0.6 the first test grants a fade, so a change started by mistake
    // would have reached the screen by now.
    tester.advance(1);
    EXPECT_EQ(tester.scene(), start);
    EXPECT_TRUE(start->getChildren().empty());

    std::vector<Destination> destinations;
    for (const NavigationRequest& r : asked) destinations.push_back(r.destination);
    EXPECT_EQ(destinations,
              (std::vector<Destination>{
                  Destination::Lobby, Destination::Lobby, Destination::CardSelect,
                  Destination::Shop, Destination::Settings, Destination::Collections,
                  Destination::Tournament, Destination::TournamentResult, Destination::Reward}));
    ASSERT_EQ(warnings.size(), 8u) << "once per missing screen";
    EXPECT_NE(warnings[0].find("MainScene"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[2].find("ShopLayer"), std::string::npos) << warnings[2];
}

}  // namespace
