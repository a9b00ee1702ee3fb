// The lobby: the theme strip by level with its trail of dots, the scroll to a theme unlocked at
// CHECK OUT, the fixed buttons, the countdowns, the daily bonus and its claim, the first-time
// player's tutorial prompt, the event check with its popups and purchases, the promotions, the
// special rooms, and the notification permission with the reminders planned afresh.
#include "game/lobby/MainScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/service/Application.h"
#include "engine/service/FileUtils.h"
#include "engine/ui/Button.h"
#include "game/common/PictureFiles.h"
#include "game/lobby/LevelupLayer.h"
#include "game/lobby/test/LobbyTest.h"

namespace {

using engine::Node;
using engine::Vec2;
using lobbytest::pieces;

// The tests build the real lobby scene over a scripted host, HTTP client and random source, tap
// its buttons by name and check nodes, requests, navigation calls and the player's record. A
// typical test puts a record in place with refresh(), queues a draw, calls open(), then answers
// the request that the lobby or a tap has sent. The draw matters because an entry with no tutorial
// prompt and no bonus due uses it to decide on an event check: 99 keeps the entry quiet, 0 or an
// empty queue sends the check. The player's data and status panel outlive each lobby, so state
// carries over between several open() calls in one test.
constexpr const char* kEventPath = "/notice/checkEvent";
constexpr const char* kBonusPath = "/user_new/resetBonusTime";

// Binary mode keeps the picture's bytes unchanged, since they are served as an HTTP body and must
// still decode. A file that cannot be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class MainSceneTest : public lobbytest::LobbyTest {
protected:
    // With the tutorial marked as done, an entry goes on to the bonus and the event check instead
    // of stopping at the prompt. Tests of the prompt set the key back to false themselves.
    void SetUp() override {
        LobbyTest::SetUp();
        store().setBoolForKey("didTutorial", true);
    }

    // Enters a fresh lobby. If one is still running, an empty scene replaces it first, so the old
    // lobby has left before the new one is built and takes over the shared status panel. A test
    // that queues a draw must do so before this call, because the entry consumes it.
    MainScene* open() {
        if (lobby) runScene(engine::Scene::create());
        engine::Scene* scene = MainScene::scene();
        runScene(scene);
        lobby = dynamic_cast<MainScene*>(scene->getChildren().front());
        return lobby;
    }
    Node* card(int theme) { return tester.findByName("theme_card_" + std::to_string(theme)); }
    // The search is limited to one card's subtree, because the dots on all cards share the same
    // name.
    std::vector<Node*> dots(int theme) { return tester.findAllByName("trail_dot", card(theme)); }
    int litDots(int theme) {
        int lit = 0;
        // A lit dot is recognised by its dot_on child, so the comparison adds 1 for each lit dot
        // and 0 for the others.
        for (Node* dot : dots(theme)) lit += dot->getChildByName("dot_on") != nullptr;
        return lit;
    }
    // Copies a packaged picture into the picture cache under the last part of `url`.
    void cachePicture(const std::string& url,
                      const char* asset = "images/CommonImages/pop_bg_s2.png") {
        const std::string path = cachedPicturePath(url);
        ASSERT_FALSE(path.empty());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Overwriting lets a test cache the same name on each pass of a loop, and restores a file
        // that an earlier pass has spoiled; without the option a second copy would throw.
        std::filesystem::copy_file(std::string(OVANTIS_ASSETS_DIR) + "/" + asset, path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The name ties the three addresses together: "one" gives list_one.png for the side list,
    // pop_one.png for the popup and a link ending in /one, so an opened link tells which promotion
    // was tapped.
    static EventData promotion(int status, const std::string& name) {
        EventData p;
        p.picture = "http://127.0.0.1/Ovantis/images/list_" + name + ".png";
        p.picture_pop = "http://127.0.0.1/Ovantis/images/pop_" + name + ".png";
        p.url = "https://example.com/" + name;
        p.status = status;
        return p;
    }
    // An answer to the event check carrying an event.
    static std::string eventAnswer(const std::string& buttons) {
        // `buttons` is raw JSON for the members that follow the picture. It needs at least one
        // member, because the comma before it is already written. The id is sent as text and the
        // lobby reads it as the number 7.
        return R"({"result_packet":{"status":0},"event_notice":{"id":"7","picture":"http://127.0.0.1/Ovantis/images/event7.png",)" +
               buttons + "}}";
    }
    // The frame after the response lets the lobby act on it before the test looks. A failed ASSERT
    // here ends only this helper, not the calling test.
    void answerEventCheck(long code, const std::string& body) {
        ASSERT_TRUE(http->respond(kEventPath, code, body));
        tester.frame();
    }
    bool dialogShown(const std::string& title) { return tester.findByText(title) != nullptr; }

    // Points into the running scene and owns nothing. A test that replaces the scene itself sets
    // it to null, so that it does not dangle and open() does not try to leave a lobby that has
    // already gone.
    MainScene* lobby = nullptr;
};

TEST_F(MainSceneTest, TheStripShowsTheThemesOpenOrLockedByLevelWithTheTrailLitUpToTheLevel) {
    // The dots after a card stand for the levels between its theme's opening level and the next
    // one's. Themes 1 and 2 open at levels 3 and 9, which leaves levels 4 to 8 and so five dots;
    // nothing follows the last theme.
    const std::vector<int> dotsAfter = {1, 5, 5, 4, 4, 7, 10, 10, 14, 14, 14, 0};
    struct Case {
        int level;
        int open;                  // themes open, from theme 0
        std::vector<int> litDots;  // per theme
    };
    // Level 9 has just opened theme 2: the dot for level 2 and the five for levels 4 to 8 are lit,
    // while the dots after theme 2 start at level 10 and stay dark. At level 100 each dot is lit,
    // so the expected row equals the full count.
    const std::vector<Case> cases = {
        {1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {9, 3, {1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {100, 12, dotsAfter},
    };
    std::vector<CollectionFlags> themes(StaticVars::kThemeCount);
    themes[0] = pieces(5);
    themes[2] = pieces(16);
    // The collections are set once, without a record. The refreshes in the loop then pass empty
    // tables, which keep these, so 5/16 and 16/16 hold at each level.
    refresh(nullptr, themes, {}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        auto fresh = recordCopy();
        fresh->level = c.level;
        refresh(fresh, {}, {}, {});
        open();
        for (int t = 0; t < 12; ++t) {
            SCOPED_TRACE(t);
            Node* themeCard = card(t);
            ASSERT_NE(themeCard, nullptr);
            // On this 960-wide screen the strip is laid out as on a 1136-wide one.
            EXPECT_EQ(themeCard->getPosition(), Vec2(568 + (t - 1) * 320.0f, 32));
            EXPECT_EQ(themeCard->getAnchorPoint(), Vec2(0.5f, 0));
            auto* picture = tester.find<engine::Sprite>("theme_picture", themeCard);
            EXPECT_EQ(picture->getResourceName(), "images/MainImages/main_theme_" +
                                                      std::string(t < 9 ? "0" : "") +
                                                      std::to_string(t + 1) + ".png");
            EXPECT_FLOAT_EQ(picture->getScale(), 0.8f);
            // Play and collection buttons come together on an open card, and the lock takes their
            // place on a closed one. Both sides are checked, so a card showing both or neither
            // fails.
            const bool open = t < c.open;
            EXPECT_EQ(tester.findByName("theme_play", themeCard) != nullptr, open);
            EXPECT_EQ(tester.findByName("theme_collection", themeCard) != nullptr, open);
            EXPECT_EQ(tester.findByName("theme_lock", themeCard) != nullptr, !open);
            if (open) {
                EXPECT_EQ(textOf("theme_collection", themeCard), t == 0   ? "5/16"
                                                                 : t == 2 ? "16/16"
                                                                          : "0/16");
            } else {
                EXPECT_EQ(textOf("lock_lv", themeCard), "Lv");
                EXPECT_EQ(textOf("lock_level", themeCard),
                          std::to_string(StaticVars::unlockLevel[t]));
            }
            // The number of dots does not depend on the player's level; only how many of them are
            // lit does.
            EXPECT_EQ(dots(t).size(), static_cast<std::size_t>(dotsAfter[t]));
            EXPECT_EQ(litDots(t), c.litDots[t]);
        }
    }
    // The dots of theme 1 stand for levels 4 to 8.
    std::vector<int> levels;
    // Each dot carries its level as its tag. This reads the lobby left by the last case, level
    // 100.
    for (Node* dot : dots(1)) levels.push_back(dot->getTag());
    EXPECT_EQ(levels, (std::vector<int>{4, 5, 6, 7, 8}));

    auto* strip = lobby->getThemeStrip();
    EXPECT_EQ(strip->getContentSize(), engine::Size(960, 520));
    EXPECT_EQ(strip->getPosition(), Vec2(0, 60));
    // Twelve cards at a spacing of 320 make 3840, and the further 176 is the difference between
    // the 1136-wide layout and this 960-wide screen.
    EXPECT_EQ(strip->getInnerContainerSize(), engine::Size(3840 + 176, 520));
    EXPECT_EQ(strip->getDirection(), engine::ScrollView::Direction::HORIZONTAL);
    EXPECT_TRUE(strip->isBounceEnabled());
    EXPECT_EQ(strip->getInnerContainerPosition(), Vec2(0, 0));
}

// Decided: newTheme holds the theme index that CHECK OUT stores (1..11), and the strip stands
// that card a spacing in from the right edge. Scrolling by (newTheme - 1) x 320 would leave the
// unlocked theme half off the right edge and centre the one before it.
TEST_F(MainSceneTest, TheStripScrollsOnceToTheThemeToShow) {
    // Card 2 has its centre at 568 + 320 = 888, and moving the strip by -248 brings it to 640, one
    // spacing from the right edge of 960. Card 1, at 568, already stands left of that, so nothing
    // scrolls. For card 11 the sum would be -3128, but the strip ends at 960 - 4016 = -3056, and
    // the out-of-range 12 stops there too.
    struct Case {
        int newTheme;
        float expected;
    };
    for (const Case& c :
         std::vector<Case>{{0, 0}, {1, 0}, {2, -248}, {5, -1208}, {11, -3056}, {12, -3056}}) {
        SCOPED_TRACE(c.newTheme);
        StaticVars::newTheme = c.newTheme;
        open();
        EXPECT_EQ(lobby->getThemeStrip()->getInnerContainerPosition().x, c.expected);
        // Entry clears the request, so a later visit to the lobby starts at the beginning of the
        // strip again.
        EXPECT_EQ(StaticVars::newTheme, 0) << "once";
    }
    // The same rule on a 1136-wide screen: card 6, at 2168, moves to 816, which is -1352, while
    // card 11 runs into the end of the strip at 1136 - 4016 = -2880.
    EXPECT_EQ(MainScene::stripPositionFor(11, 1136), -2880);
    EXPECT_EQ(MainScene::stripPositionFor(6, 1136), 568 - 6 * 320);

    // Every theme a level-up can unlock stands wholly on the screen.
    auto fresh = recordCopy();
    // Level 100 opens all the themes, so each card is measured in its open form.
    fresh->level = 100;
    refresh(fresh, {}, {}, {});
    for (int theme = 1; theme < 12; ++theme) {
        SCOPED_TRACE(theme);
        StaticVars::newTheme = theme;
        open();
        const engine::Rect box = card(theme)->getWorldBoundingBox();
        EXPECT_GE(box.getMinX(), 0);
        EXPECT_LE(box.getMaxX(), 960);
    }
}

TEST_F(MainSceneTest, AThemeUnlockedAtCheckOutIsTheOneTheLobbyShows) {
    // Each of these levels is one short of an opening level: 3, 9, 25 and 100. The test joins both
    // halves of the hand-over, the index that CHECK OUT stores and the card that the lobby scrolls
    // to, so that a change of meaning on one side alone is caught.
    for (int level : {2, 8, 24, 99}) {
        SCOPED_TRACE(level);
        // The level-up popup of a normal round: CHECK OUT on its theme-unlock popup.
        auto fresh = recordCopy();
        fresh->level = level;
        refresh(fresh, {}, {}, {});
        Common* round = Common::create();
        runScene([&] {
            engine::Scene* s = engine::Scene::create();
            s->addChild(round);
            return s;
        }());
        // Running the round's scene has already ended the previous lobby, so the pointer is
        // dropped before open() could use it.
        lobby = nullptr;
        round->addChild(LevelupLayer::create([] {}), 1000);
        tester.advance(1);
        ASSERT_TRUE(tester.tap("continue_button"));
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap("checkout_button"));
        // Copied before the lobby opens, because entering it resets newTheme to 0.
        const int unlocked = StaticVars::newTheme;
        ASSERT_GE(unlocked, 1);
        EXPECT_EQ(StaticVars::unlockLevel[unlocked], level + 1);

        fresh = recordCopy();
        // The popup announced level + 1 while the record still held the old level. The lobby opens
        // cards by the record, so without this step the unlocked theme would still be locked.
        fresh->level = level + 1;
        refresh(fresh, {}, {}, {});
        open();
        Node* shownCard = card(unlocked);
        const engine::Rect box = shownCard->getWorldBoundingBox();
        EXPECT_GE(box.getMinX(), 0);
        EXPECT_LE(box.getMaxX(), 960);
        EXPECT_NE(tester.findByName("theme_play", shownCard), nullptr) << "open";
    }
}

TEST_F(MainSceneTest, TheCountdownsShowHoursMinutesAndSecondsWithoutWrapping) {
    // Hours are not cut off at a day, so 90000 s reads 25:00:00. Fractions are dropped, not
    // rounded, and a negative rest reads as zero.
    EXPECT_EQ(MainScene::countdownText(3725), "1:02:05");
    EXPECT_EQ(MainScene::countdownText(90000), "25:00:00");
    EXPECT_EQ(MainScene::countdownText(59.9f), "0:00:59");
    EXPECT_EQ(MainScene::countdownText(-5), "0:00:00");

    // As built, before a frame has passed.
    auto fresh = recordCopy();
    fresh->bonus_date = 3725;
    fresh->tournament_rest_time = 90000;
    refresh(fresh, {}, {}, {});
    random->draws = {99};  // no event check
    // The lobby is created but not run, so no frame has taken time off the record and the whole
    // seconds can be compared exactly. It is released again before the running lobby below is
    // built.
    engine::RefPtr<MainScene> built = MainScene::create();
    EXPECT_EQ(textOf("bonus_countdown", built.get()), "1:02:05");
    EXPECT_EQ(textOf("tournament_countdown", built.get()), "25:00:00");
    built = nullptr;

    // The extra half second absorbs the frame that open() runs: from exactly 3725 one frame would
    // already bring the text down to 1:02:04. Five seconds later 3720.5 still reads 1:02:00.
    fresh->bonus_date = 3725.5f;
    fresh->tournament_rest_time = 90000.5f;
    refresh(std::make_shared<UserPacket>(*fresh), {}, {}, {});
    random->draws = {99};
    open();
    EXPECT_EQ(textOf("bonus_countdown"), "1:02:05");
    EXPECT_EQ(textOf("chip_bonus_text"), "CHIP BONUS");
    EXPECT_EQ(textOf("tournament_countdown"), "25:00:00");
    EXPECT_TRUE(shown("bonus_timer"));
    EXPECT_FALSE(shown("bonus_button"));
    tester.advance(5);
    EXPECT_EQ(textOf("bonus_countdown"), "1:02:00");
    EXPECT_EQ(textOf("tournament_countdown"), "24:59:55");
    EXPECT_NEAR(record().bonus_date, 3720.5, 0.1) << "the record counts down";

    // Down to nothing: the bonus button comes, the tournament stops at 0.
    fresh = recordCopy();
    // The two timers end at different times, 2 s and 1 s, and both are over after 2.5 s. The
    // tournament value must stop at exactly 0 in the record and not run below it.
    fresh->bonus_date = 2;
    fresh->tournament_rest_time = 1;
    refresh(fresh, {}, {}, {});
    random->draws = {99};
    open();
    tester.advance(2.5);
    EXPECT_FALSE(shown("bonus_timer"));
    EXPECT_TRUE(shown("bonus_button"));
    EXPECT_EQ(textOf("bonus_button"), "COLLECT\nBONUS ");
    EXPECT_EQ(textOf("tournament_countdown"), "0:00:00");
    EXPECT_EQ(record().tournament_rest_time, 0);
}

TEST_F(MainSceneTest, TheFirstDecisionOfAnEntry) {
    struct Case {
        const char* what;
        int tutorialState;
        bool didTutorial;
        float bonus;
        uint32_t draw;
        bool prompt, bonusPopup, eventCheck;
    };
    // The cases show the order of precedence. A player never tutored gets only the prompt, even
    // with a bonus due and a draw that would pass; a due bonus comes before the event check; and
    // only then does the draw count. 69 sends the check, while 170 counts as 70 and does not. A
    // tutorial state other than 0 suppresses the prompt although didTutorial is still false.
    const std::vector<Case> cases = {
        {"never tutored", 0, false, 0, 0, true, false, false},
        {"tutored, bonus due", 0, true, 0, 0, false, true, false},
        {"in the tutorial, bonus due", 3, false, -10, 0, false, true, false},
        {"bonus waiting, draw 69", 0, true, 100, 69, false, false, true},
        {"bonus waiting, draw 70", 0, true, 100, 170, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StaticVars::tutorialState = c.tutorialState;
        store().setBoolForKey("didTutorial", c.didTutorial);
        auto fresh = recordCopy();
        fresh->bonus_date = c.bonus;
        refresh(fresh, {}, {}, {});
        random->draws = {c.draw};
        // The list of sent URLs grows over all the cases, so each case compares against the count
        // taken before its own entry.
        const std::size_t checks = sentTo(kEventPath).size();
        open();
        EXPECT_EQ(tester.findByName("tutorial_prompt") != nullptr, c.prompt);
        Node* bonus = tester.findByName("bonus_layer");
        EXPECT_EQ(bonus != nullptr, c.bonusPopup);
        if (bonus) {
            EXPECT_EQ(bonus->getLocalZOrder(), 200);
        }
        EXPECT_EQ(sentTo(kEventPath).size() > checks, c.eventCheck);
    }
}

TEST_F(MainSceneTest, SkipEndsTheTutorialOfferForGoodAndContinuePointsAtTheFirstTheme) {
    store().setBoolForKey("didTutorial", false);
    open();
    ASSERT_NE(tester.findByName("tutorial_prompt"), nullptr);
    EXPECT_EQ(tester.findByName("tutorial_prompt")->getLocalZOrder(), 200);
    EXPECT_EQ(textOf("tutorial_title"), "Game Tutorial");
    EXPECT_EQ(
        textOf("tutorial_text"),
        "Welcome to Ovantis!\nThis quick guide will help you\nhow to play this game at ease!!");
    EXPECT_EQ(textOf("tutorial_skip"), "SKIP");
    EXPECT_EQ(textOf("tutorial_continue"), "CONTINUE");
    tester.advance(0.5);
    EXPECT_TRUE(tester.tap("tutorial_skip"));
    tester.frame();
    EXPECT_EQ(tester.findByName("tutorial_prompt"), nullptr);
    // Dropping the settings object makes the next store() read what was really saved, so a choice
    // kept only in memory would fail the check below.
    engine::UserDefault::destroyInstance();  // flushed
    EXPECT_TRUE(store().getBoolForKey("didTutorial", false));
    EXPECT_EQ(StaticVars::tutorialState, 0);

    // Skip has just stored true; without this reset the second lobby would not offer the tutorial.
    store().setBoolForKey("didTutorial", false);
    open();
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("tutorial_continue"));
    tester.frame();
    EXPECT_EQ(StaticVars::tutorialState, 1);
    EXPECT_EQ(tester.findByName("tutorial_panel"), nullptr);
    ASSERT_NE(tester.findByName("tutorial_prompt"), nullptr) << "the modal layer stays";
    // CONTINUE removes the panel but leaves the modal layer, with a copy of the first theme's play
    // button on it. The copy must lie exactly over the original, since it is the one that takes
    // the tap.
    Node* play = tester.findByName("tutorial_play");
    ASSERT_NE(play, nullptr);
    Node* original = tester.findByName("theme_play", card(0));
    EXPECT_EQ(engine::SceneTester::centreOf(play), engine::SceneTester::centreOf(original));
    Node* arrow = tester.findByName("tutorial_arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getAnchorPoint(), Vec2(0, 0.5f));
    // The arrow rests 8 to the right of the copied button's edge. It moves 10 towards the button
    // while stretching to 1.3 in height over 0.3 s, then takes another 0.3 s to return.
    const float restX = play->getPositionX() + play->getContentSize().width / 2 + 8;
    tester.advance(0.3 - 1.0 / 60);  // its first step ran in the frame after the tap
    EXPECT_NEAR(arrow->getPositionX(), restX - 10, 0.5);
    EXPECT_NEAR(arrow->getScaleY(), 1.3f, 0.01f);
    tester.advance(0.3);
    EXPECT_NEAR(arrow->getPositionX(), restX, 0.5);
    // Only the copy reacts: the real buttons lie under the modal layer.
    EXPECT_TRUE(tester.tap("shop_button"));
    EXPECT_TRUE(askedFor(Destination::Shop).empty());
    // A different mode is set first, so the check below shows that the play button itself puts the
    // game into a normal room.
    StaticVars::s_gameMode = kModeSpecial1;
    ASSERT_TRUE(tester.tap("tutorial_play"));
    EXPECT_EQ(StaticVars::s_gameMode, kModeNormal);
    ASSERT_EQ(askedFor(Destination::CardSelect).size(), 1u);
    EXPECT_EQ(askedFor(Destination::CardSelect)[0].roomCode, 0);
    EXPECT_EQ(askedFor(Destination::CardSelect)[0].transition, Transition::Fade);
}

TEST_F(MainSceneTest, TheFixedButtonsAndTheThemeButtons) {
    random->draws = {99};
    open();
    EXPECT_EQ(tester.findByName("settings_button")->getPosition(), Vec2(923, 603));
    EXPECT_EQ(tester.findByName("event_button")->getPosition(), Vec2(51, 503));
    // Even on this narrow screen the strip starts with the first card clear of EVENT's column.
    EXPECT_LT(tester.findByName("event_button")->getWorldBoundingBox().getMaxX(),
              card(0)->getWorldBoundingBox().getMinX());
    // Along the bottom, below the theme cards.
    EXPECT_EQ(tester.findByName("collections_button")->getPosition(), Vec2(170, 50));
    EXPECT_EQ(tester.findByName("shop_button")->getPosition(), Vec2(60, 50));
    EXPECT_EQ(tester.findByName("special_button")->getPosition(), Vec2(300, 59));
    EXPECT_FLOAT_EQ(tester.findByName("special_button")->getScale(), 0.75f);
    EXPECT_EQ(tester.findByName("tournament_button")->getPosition(), Vec2(450, 59));
    EXPECT_EQ(tester.findByName("bonus_button")->getPosition(), Vec2(852, 46));

    struct Case {
        const char* button;
        Destination destination;
        int zOrder;
    };
    for (const Case& c : std::vector<Case>{{"settings_button", Destination::Settings, 1000},
                                           {"collections_button", Destination::Collections, 2000},
                                           {"shop_button", Destination::Shop, 2000},
                                           {"tournament_button", Destination::Tournament, 200}}) {
        SCOPED_TRACE(c.button);
        // Cleared for each button, so the size check also catches a tap that navigates twice.
        asked.clear();
        ASSERT_TRUE(tester.tap(c.button));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].destination, c.destination);
        EXPECT_EQ(asked[0].zOrder, c.zOrder);
        EXPECT_EQ(asked[0].parent, lobby);
        // Unlike a theme's play button further down, these stay enabled after a press.
        EXPECT_TRUE(tester.find<engine::Button>(c.button)->isEnabled());
    }
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 4);

    // The shop's close refreshes the panel's numbers.
    Navigation::Callback closeShop;
    // An installed factory receives the lobby's close callback, which the test keeps and calls
    // itself to act out the shop closing. The lambda refers to locals of this test; TearDown
    // empties the screens, so it is not called after they are gone.
    Navigation::screens().shop = [&](ShopTab tab, Navigation::Callback onClose) -> Node* {
        EXPECT_EQ(tab, ShopTab::PowerItems);
        closeShop = onClose;
        return Node::create();
    };
    ASSERT_TRUE(tester.tap("shop_button"));
    // The record is changed directly, without telling the panel, so the new number can appear only
    // through the refresh on closing.
    record().coins = 1234567;
    ASSERT_TRUE(closeShop);
    closeShop();
    EXPECT_EQ(textOf("coin_label"), "1,234,567");

    // A theme's play button: a normal room, card selection for the theme, pressed once.
    auto fresh = recordCopy();
    // Level 9 opens themes 0 to 2, which gives card 1 a play button and card 2 a collection
    // button.
    fresh->level = 9;
    refresh(fresh, {}, {}, {});
    random->draws = {99};
    open();
    asked.clear();
    // Set after open(), because entering in tournament mode would itself ask for the tournament
    // screen.
    StaticVars::s_gameMode = kModeTournament;
    ASSERT_TRUE(tester.tap(tester.findByName("theme_play", card(1))));
    EXPECT_EQ(StaticVars::s_gameMode, kModeNormal);
    ASSERT_EQ(askedFor(Destination::CardSelect).size(), 1u);
    EXPECT_EQ(askedFor(Destination::CardSelect)[0].roomCode, 1);
    // The play button stays disabled after its press, so a second tap during the fade cannot open
    // card selection twice.
    EXPECT_FALSE(tester.find<engine::Button>("theme_play", card(1))->isEnabled());

    // A theme's collection: the detail of that theme, the button back once it closes.
    Navigation::Callback closeDetail;
    Navigation::screens().collectionDetail = [&](int id, bool grant,
                                                 Navigation::Callback onClose) -> Node* {
        EXPECT_EQ(id, 2);
        EXPECT_FALSE(grant);
        closeDetail = onClose;
        return Node::create();
    };
    auto* collection = tester.find<engine::Button>("theme_collection", card(2));
    ASSERT_TRUE(tester.tap(collection));
    ASSERT_EQ(askedFor(Destination::CollectionDetail).size(), 1u);
    EXPECT_EQ(askedFor(Destination::CollectionDetail)[0].zOrder, 1000);
    // Disabled while the detail is open and enabled again by the close callback. If the callback
    // were not passed on, the button would stay dead until the next entry.
    EXPECT_FALSE(collection->isEnabled());
    closeDetail();
    EXPECT_TRUE(collection->isEnabled());
}

TEST_F(MainSceneTest, EntryTakesTheStatusPanelPlaysTheLobbyMusicAndReopensTheTournament) {
    // Where a shop over the round's chests left it: above the screen, still sliding away.
    user()->getStatusPan()->setPosition(-70, 100);
    user()->getStatusPan()->runAction(engine::MoveTo::create(0.3f, Vec2(-70, 200)));
    user()->setStatusLevelVisible(false);
    random->draws = {99};
    open();
    EXPECT_EQ(audio->getBackgroundMusicFile(), "sounds/bgm_main.mp3");
    Common* panel = user()->getStatusPan();
    EXPECT_EQ(panel->getParent(), lobby);
    EXPECT_EQ(panel->getLocalZOrder(), 100);
    EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
    // Half a second outlasts the 0.3 s slide. An entry that reset the position but left the action
    // running would find the panel at (-70, 200) here.
    tester.advance(0.5);
    EXPECT_EQ(panel->getPosition(), Vec2(0, 0)) << "nothing slides it away again";
    EXPECT_TRUE(shown("level_badge"));
    EXPECT_TRUE(askedFor(Destination::Tournament).empty());

    // The mode left by the last round decides: after a tournament the lobby opens the tournament
    // screen by itself, while the normal entry above did not.
    StaticVars::s_gameMode = kModeTournament;
    random->draws = {99};
    open();
    ASSERT_EQ(askedFor(Destination::Tournament).size(), 1u);
    EXPECT_EQ(askedFor(Destination::Tournament)[0].zOrder, 200);
}

TEST_F(MainSceneTest, TheSwitchesAreWrittenBackAsReadAndTheBuildIsLogged) {
    store().setBoolForKey("isSoundOn", false);
    std::vector<std::string> infos;
    // The sink writes into a local vector, so it is removed again as soon as the lobby is open.
    engine::log::setSink([&](std::string_view level, std::string_view message) {
        if (level == "info") infos.emplace_back(message);
    });
    random->draws = {99};
    open();
    engine::log::setSink(nullptr);
    // Each default is the opposite of the expected value, so a key that was not written back would
    // fail. Sound was stored as off and has to stay off; the other two come out as on.
    EXPECT_TRUE(store().getBoolForKey("isMusicOn", false));
    EXPECT_FALSE(store().getBoolForKey("isSoundOn", true));
    EXPECT_TRUE(store().getBoolForKey("isNotificationOn", false));
    EXPECT_FLOAT_EQ(StaticVars::s_bgmVolume, 0.7f);
    ASSERT_EQ(infos.size(), 1u);
    // A result of 0 from rfind with start 0 means that the text begins with "Clock: ".
    EXPECT_EQ(infos[0].rfind("Clock: ", 0), 0u);
}

TEST_F(MainSceneTest, ThePermissionAnswerPlansTheRemindersAfreshAndSendsThePushToken) {
    // What follows the answer depends on the player's own switch and not on whether permission was
    // granted, which is why each setting is tried with both answers. The passes with the switch
    // off come first, so no reminders planned by an earlier pass can still be counted.
    for (bool notificationsOn : {false, true}) {
        for (bool granted : {true, false}) {
            SCOPED_TRACE(testing::Message() << notificationsOn << granted);
            store().setBoolForKey("isNotificationOn", notificationsOn);
            // The call counts are cleared before each entry, so the checks below see one
            // permission request and one cancellation per lobby, not running totals.
            host->clearCalls();
            random->draws = {99};
            open();
            EXPECT_EQ(host->count("requestNotificationPermission"), 1u);
            EXPECT_EQ(host->count("unscheduleAllNotifications"), 0u) << "not before the answer";
            const std::size_t posts = sentTo("/user_new/setNotificationToken").size();
            host->answerPermission(granted);
            tester.frame();
            EXPECT_EQ(host->count("unscheduleAllNotifications"), notificationsOn ? 1u : 0u);
            EXPECT_EQ(host->notifications().count(100), notificationsOn ? 1u : 0u);
            EXPECT_EQ(host->notifications().count(1500), notificationsOn ? 1u : 0u);
            EXPECT_EQ(sentTo("/user_new/setNotificationToken").size() - posts,
                      notificationsOn ? 1u : 0u);
            if (notificationsOn) {
                // With a draw of 99 no event check goes out, so the last request sent is the one
                // with the push token.
                EXPECT_TRUE(http->getSent().back().queued) << "the token goes through the queue";
            }
        }
    }
}

TEST_F(MainSceneTest, ClaimingTheBonusFliesAChipToTheCounterWhichCountsUp) {
    auto fresh = recordCopy();
    fresh->bonus_date = 0;
    refresh(fresh, {}, {}, {});
    open();
    ASSERT_NE(tester.findByName("bonus_layer"), nullptr);
    tester.advance(0.5);
    // Drops the calls made on entry, so the single unscheduleAllNotifications below belongs to the
    // claim.
    host->clearCalls();
    ASSERT_TRUE(tester.tap("claim_button"));
    tester.frame();
    EXPECT_EQ(tester.findByName("bonus_layer"), nullptr);
    ASSERT_EQ(sentTo(kBonusPath).size(), 1u);
    // The request carries the user's id, 7 in this fixture. The indicator stays up from here until
    // the answer arrives.
    EXPECT_EQ(sentTo(kBonusPath)[0], RequestEnvelope::url(kBonusPath, "?resetInfo=", "7"));
    EXPECT_TRUE(lobby->isIndicatorShown());

    ASSERT_TRUE(http->respond(kBonusPath, 200, answerWithChips(121, 86400)));
    tester.frame();
    EXPECT_FALSE(lobby->isIndicatorShown());
    EXPECT_EQ(record().chips, 121);
    EXPECT_EQ(host->count("unscheduleAllNotifications"), 1u) << "the reminders planned afresh";
    ASSERT_EQ(host->notifications().count(100), 1u);
    // The reminder is planned from the bonus time in the answer, a full day, and not from the old
    // value of 0.
    EXPECT_EQ(host->notifications().at(100).seconds, 86400);
    EXPECT_TRUE(shown("bonus_timer"));
    EXPECT_GT(record().bonus_date, 86399);
    // A frame has already taken a little off the record, so the expected text is computed from the
    // current value instead of from 86400.
    EXPECT_EQ(textOf("bonus_countdown"), MainScene::countdownText(record().bonus_date));

    Common* panel = user()->getStatusPan();
    // The chip is a child of the status panel and not of the lobby, so it is looked up there by
    // its tag.
    Node* chip = panel->getChildByTag(MainScene::kFlyingChipTag);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->getContentSize(), engine::Size(38, 38));
    // The record already holds 121, but the counter must go on showing the old balance until the
    // chip has landed.
    EXPECT_EQ(textOf("chip_label"), "100") << "the old balance first";
    // Both points are taken before the loop: the counter's text, and possibly its width, changes
    // while it counts, and the chip moves with each frame.
    const Vec2 counter = engine::SceneTester::centreOf(tester.findByName("chip_label"));
    const Vec2 start = engine::SceneTester::centreOf(chip);
    EXPECT_NEAR(start.x, engine::SceneTester::centreOf(tester.findByName("bonus_button")).x, 15);

    // Frame by frame: the chip lands in a second, then fades, sounds and goes; the counter
    // counts from a second on, one chip each 0.05 s.
    std::vector<std::string> shownValues = {"100"};
    // -1 means not seen yet, so the first match sets each time and later frames leave it alone;
    // lastStep alone is overwritten at each change.
    double firstStep = -1, lastStep = -1, landed = -1, gone = -1;
    for (int frame = 1; frame <= 150; ++frame) {
        tester.frame();
        const double t = frame / 60.0;
        // The tag is looked up before `chip` is used, because the pointer is no longer valid once
        // the panel has dropped the chip.
        if (landed < 0 && panel->getChildByTag(MainScene::kFlyingChipTag) &&
            (engine::SceneTester::centreOf(chip) - counter).length() < 1.5f)
            landed = t;
        if (gone < 0 && !panel->getChildByTag(MainScene::kFlyingChipTag)) gone = t;
        const std::string text = textOf("chip_label");
        // Only changes are recorded, so the list holds the sequence of values shown, whatever the
        // number of frames each one stayed.
        if (text != shownValues.back()) {
            shownValues.push_back(text);
            if (firstStep < 0) firstStep = t;
            lastStep = t;
        }
    }
    // From 100 to 121 there are 21 steps. The first comes at 1.0 s and the last 20 x 0.05 s later,
    // at 2.0 s; a skipped or repeated value breaks the comparison of the lists.
    std::vector<std::string> expected;
    for (int chips = 100; chips <= 121; ++chips) expected.push_back(std::to_string(chips));
    EXPECT_EQ(shownValues, expected);
    EXPECT_NEAR(landed, 1.0, 0.05);
    EXPECT_NEAR(gone, 1.3, 0.05);
    EXPECT_NEAR(firstStep, 1.0, 0.05);
    EXPECT_NEAR(lastStep, 2.0, 0.05);
    EXPECT_EQ(audio->effectPlayCount("sounds/item_drop.mp3"), 1);
}

TEST_F(MainSceneTest, AFailedClaimLeavesTheBonusDueAndTheButtonReady) {
    // Three ways to fail behind HTTP code 200: a refusal by status, a body that is not JSON, and a
    // status of 0 without a user record. None of them may change the chips or start the flying
    // chip.
    for (const std::string& body :
         {std::string(R"({"result_packet":{"status":3,"message":"not due"}})"),
          std::string("not json"), std::string(R"({"result_packet":{"status":0}})")}) {
        SCOPED_TRACE(body);
        auto fresh = recordCopy();
        fresh->bonus_date = 0;
        refresh(fresh, {}, {}, {});
        open();
        tester.advance(0.5);
        ASSERT_TRUE(tester.tap("claim_button"));
        ASSERT_TRUE(http->respond(kBonusPath, 200, body));
        tester.frame();
        EXPECT_FALSE(lobby->isIndicatorShown());
        EXPECT_EQ(record().chips, 100);
        EXPECT_EQ(user()->getStatusPan()->getChildByTag(MainScene::kFlyingChipTag), nullptr);
        tester.frame();
        EXPECT_TRUE(shown("bonus_button"));
        // With the bonus still due, the button itself opens the popup again, so the player need
        // not leave the lobby to retry.
        ASSERT_TRUE(tester.tap("bonus_button"));
        EXPECT_NE(tester.findByName("bonus_layer"), nullptr) << "and can be claimed again";
    }
}

TEST_F(MainSceneTest, ABonusGrantedAfterTheLobbyLeftStillReachesThePlayer) {
    auto fresh = recordCopy();
    fresh->bonus_date = 0;
    refresh(fresh, {}, {}, {});
    open();
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("claim_button"));
    // The lobby goes while the claim is still unanswered. The answer must then update the record
    // without touching the lobby that sent the request.
    runScene(engine::Scene::create());
    lobby = nullptr;
    ASSERT_TRUE(http->respond(kBonusPath, 200, answerWithChips(125, 86400)));
    tester.frame();
    EXPECT_EQ(record().chips, 125);
    EXPECT_EQ(user()->getStatusPan()->getChildByTag(MainScene::kFlyingChipTag), nullptr)
        << "no chip flies over another screen";
}

TEST_F(MainSceneTest, ThreePromotionsGiveTwoListedButtonsAndTwoStackedPopups) {
    // Status 1 is only listed, status 2 only pops up and status 3 does both, which makes two of
    // each out of three promotions.
    StaticVars::s_promotionPacketList = {promotion(1, "one"), promotion(2, "two"),
                                         promotion(3, "three")};
    // Both pictures are cached for each promotion, so what is shown depends on the status alone.
    for (const char* name : {"one", "two", "three"}) {
        cachePicture("http://x/list_" + std::string(name) + ".png",
                     "images/CommonImages/btn_empty.png");
        cachePicture("http://x/pop_" + std::string(name) + ".png");
    }
    // A draw of 0 makes the entry send the event check, and the popups wait for its answer. Even a
    // 500 releases them.
    random->draws = {0};  // the event check
    open();
    std::vector<Node*> listed = tester.findAllByName("promotion_button");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->getPosition(), Vec2(55, 640 - 260));
    EXPECT_EQ(listed[1]->getPosition(), Vec2(55, 640 - 370));
    EXPECT_EQ(textOf("more_games_title"), "More Games");
    EXPECT_EQ(tester.findByName("more_games_title")->getPosition(), Vec2(55, 640 - 195));
    EXPECT_EQ(tester.findByName("more_games_panel")->getContentSize(), engine::Size(95, 230));

    // The promotions pop up whatever the event check answers.
    answerEventCheck(500, "");
    std::vector<Node*> popups = tester.findAllByName("promotion_popup");
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0]->getLocalZOrder(), 1000);
    EXPECT_FALSE(lobby->isIndicatorShown());
    tester.advance(0.5);
    // The one on top is status 3's; its DOWNLOAD opens the link and closes it.
    Node* top = popups[1];
    Node* download = tester.findByName("promotion_download", top);
    EXPECT_EQ(textOf("promotion_download", top), "DOWNLOAD");
    EXPECT_EQ(download->getContentSize(), engine::Size(270, 78));
    ASSERT_TRUE(tester.tap(download));
    ASSERT_EQ(host->openedUrls().size(), 1u);
    EXPECT_EQ(host->openedUrls().back(), "https://example.com/three");
    EXPECT_EQ(tester.findAllByName("promotion_popup").size(), 1u);
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", popups[0])));
    tester.frame();
    EXPECT_TRUE(tester.findAllByName("promotion_popup").empty());
    EXPECT_EQ(host->openedUrls().size(), 1u) << "close opens nothing";

    // A listed promotion opens its link.
    ASSERT_TRUE(tester.tap(listed[0]));
    ASSERT_EQ(host->openedUrls().size(), 2u);
    EXPECT_EQ(host->openedUrls().back(), "https://example.com/one");
}

// Only statuses 1 and 3 are listed and only 2 and 3 pop up: any other shows nowhere.
TEST_F(MainSceneTest, PromotionsOfAnyOtherStatusShowNowhere) {
    // The values lie on both sides of the known range 1 to 3. Their pictures are cached below, so
    // a missing file cannot be the reason that nothing shows.
    StaticVars::s_promotionPacketList = {promotion(0, "zero"), promotion(4, "four"),
                                         promotion(-1, "minus")};
    for (const char* name : {"zero", "four", "minus"}) {
        cachePicture("http://x/list_" + std::string(name) + ".png",
                     "images/CommonImages/btn_empty.png");
        cachePicture("http://x/pop_" + std::string(name) + ".png");
    }
    random->draws = {0};
    open();
    EXPECT_TRUE(tester.findAllByName("promotion_button").empty());
    EXPECT_EQ(tester.findByName("more_games_panel"), nullptr);
    answerEventCheck(500, "");
    EXPECT_TRUE(tester.findAllByName("promotion_popup").empty());
}

// The pop-ups are shown in list order until the first whose picture cannot be read: that one
// and every one after it stay away.
TEST_F(MainSceneTest, ThePromotionPopupsStopAtThePictureThatCannotBeRead) {
    const struct {
        std::vector<const char*> order;
        // With "broken" first nothing pops up, although "fine" could be read. In the second case
        // "fine" is shown, and "late" stays away although its own picture is good.
        std::size_t popups;
    } cases[] = {{{"broken", "fine"}, 0}, {{"fine", "broken", "late"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.order.front() << " first");
        StaticVars::s_promotionPacketList.clear();
        for (const char* name : c.order) {
            StaticVars::s_promotionPacketList.push_back(promotion(2, name));
            cachePicture("http://x/pop_" + std::string(name) + ".png");
        }
        // This has to come after the loop, which caches a good picture under each name. The
        // temporary stream closes at the end of the statement, so the spoiled file is complete
        // before the lobby reads it.
        std::ofstream(cachedPicturePath("http://x/pop_broken.png"), std::ios::trunc)
            << "not a picture";
        random->draws = {0};
        open();
        answerEventCheck(500, "");
        EXPECT_EQ(tester.findAllByName("promotion_popup").size(), c.popups);
    }
}

TEST_F(MainSceneTest, WithoutCachedPicturesNoPromotionIsShown) {
    // Status 3 would appear both in the list and as a popup, so one promotion covers both places.
    // The answer below is a successful one without an event, which leaves only the missing
    // pictures as the reason.
    StaticVars::s_promotionPacketList = {promotion(3, "gone")};
    random->draws = {0};
    open();
    EXPECT_EQ(tester.findByName("more_games_panel"), nullptr);
    EXPECT_EQ(tester.findByName("more_games_title"), nullptr);
    answerEventCheck(200, R"({"result_packet":{"status":0}})");
    EXPECT_EQ(tester.findByName("promotion_popup"), nullptr);
}

TEST_F(MainSceneTest, TheEventPopupShowsItsButtonsAndEachStartsAPurchaseOfItsProduct) {
    cachePicture("http://127.0.0.1/Ovantis/images/event7.png", "images/CommonImages/pop_bg_s.png");
    // Without a check at entry, the one request counted below is the one from the EVENT button.
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("event_button"));
    EXPECT_TRUE(lobby->isIndicatorShown());
    ASSERT_EQ(sentTo(kEventPath).size(), 1u);
    EXPECT_EQ(sentTo(kEventPath)[0],
              RequestEnvelope::baseUrl() + "/notice/checkEvent?lang=" +
                  engine::Application::getInstance()->getCurrentLanguageCode() +
                  "&platform=android_t");
    // The three lists belong together by index: product, position and picture name of one button.
    // The title follows from the name, so btn_event_play.png gives "PLAY" on the game's common
    // green button.
    answerEventCheck(200, eventAnswer(R"("product_id":["chips_a","chips_b","chips_c"],
            "button_position":[{"x":100,"y":60},{"x":375,"y":60},{"x":650,"y":60}],
            "button_name":["btn_event_play.png","btn_event_buy.png","btn_event_ok.png"])"));
    EXPECT_FALSE(lobby->isIndicatorShown());
    ASSERT_TRUE(StaticVars::s_eventPacket);
    EXPECT_EQ(StaticVars::s_eventPacket->id, 7);
    Node* popup = tester.findByName("event_popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 1000);
    EXPECT_EQ(popup->getOpacity(), 127);
    EXPECT_EQ(textOf("event_button_0"), "PLAY");
    EXPECT_EQ(textOf("event_button_1"), "BUY");
    EXPECT_EQ(textOf("event_button_2"), "OK");
    auto* play = tester.find<engine::Button>("event_button_0");
    EXPECT_EQ(play->getNormalImageName(), "images/CommonImages/btn_green.png");
    EXPECT_EQ(play->getPosition(), Vec2(100, 60));
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap(play));
    ASSERT_EQ(host->count("purchaseProduct"), 1u);
    // The purchase carries the product of the tapped button and the event's id as text.
    EXPECT_EQ(host->callsOf("purchaseProduct")[0].args, (std::vector<std::string>{"chips_a", "7"}));
    // The popup stays open after a purchase starts, so a second button can be tapped; index 2 must
    // buy the third product and not the next one in turn.
    ASSERT_TRUE(tester.tap("event_button_2"));
    EXPECT_EQ(host->callsOf("purchaseProduct")[1].args, (std::vector<std::string>{"chips_c", "7"}));
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", popup)));
    tester.frame();
    EXPECT_EQ(tester.findByName("event_popup"), nullptr);
}

// The EVENT button with no event configured did nothing at all: the player now hears there is
// none. The check at entry says nothing either way.
TEST_F(MainSceneTest, TheEventButtonSaysWhenThereIsNoEvent) {
    struct Case {
        const char* what;
        long code;
        std::string body;
        bool byButton;
        bool said;
    };
    const Case cases[] = {
        {"no event configured", 200, R"({"result_packet":{"status":0}})", true, true},
        {"the check refused", 200, R"({"result_packet":{"status":3,"message":"x"}})", true, true},
        {"no answer", 500, "", true, true},
        {"an event whose picture cannot be had", 200,
         eventAnswer(R"("product_id":[],"button_position":[],"button_name":[])"), true, true},
        {"the check at entry", 200, R"({"result_packet":{"status":0}})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An event left by the previous case would make this lobby start with one, so each case
        // begins without.
        StaticVars::s_eventPacket.reset();
        random->draws = {c.byButton ? 99u : 0u};  // 0: the entry checks for an event
        open();
        if (c.byButton) {
            ASSERT_TRUE(tester.tap("event_button"));
        }
        answerEventCheck(c.code, c.body);
        // The check at entry says nothing, so its case ends here, before the dialog checks.
        if (!c.said) {
            EXPECT_EQ(tester.findByName("dialog"), nullptr);
            continue;
        }
        // The picture of the event case is fetched and fails.
        if (http->unansweredCount() > 0) {
            ASSERT_TRUE(http->respond("event7.png", 404, ""));
            tester.frame();
        }
        EXPECT_EQ(textOf("dialog_title"), "EVENT");
        EXPECT_EQ(textOf("dialog_message"), "There is no event right now.\nCome back soon!");
        EXPECT_EQ(tester.findByName("event_popup"), nullptr);
        EXPECT_FALSE(lobby->isIndicatorShown());
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap("dialog_button"));
        EXPECT_EQ(tester.findByName("dialog"), nullptr);
    }
}

// Mended: the buttons are as many as the shortest of the three lists (a longer list of positions
// read past the others), and a button whose picture does not load is left out.
TEST_F(MainSceneTest, EventButtonsComeOnlyWithAProductANameAndAPictureThatLoads) {
    cachePicture("http://127.0.0.1/Ovantis/images/event7.png", "images/CommonImages/pop_bg_s.png");
    struct Case {
        const char* what;
        std::string lists;
        std::vector<std::string> buttons;  // the names of the buttons shown
    };
    // Two products with three positions give two buttons, and two products with one name give one.
    // In the third case the lists agree, but the first name leads out of the event folder and the
    // second does not exist, so only the third button is built, and it keeps its index 2. Without
    // positions the popup still opens, with no buttons.
    const std::vector<Case> cases = {
        {"more positions than products",
         R"("product_id":["a","b"],"button_position":[{"x":1,"y":1},{"x":2,"y":2},{"x":3,"y":3}],
            "button_name":["btn_event_ok.png","btn_event_ok.png","btn_event_ok.png"])",
         {"event_button_0", "event_button_1"}},
        {"fewer names",
         R"("product_id":["a","b"],"button_position":[{"x":1,"y":1},{"x":2,"y":2}],
            "button_name":["btn_event_buy.png"])",
         {"event_button_0"}},
        {"a picture of the game's, one missing, one outside the folder",
         R"("product_id":["a","b","c"],"button_position":[{"x":1,"y":1},{"x":2,"y":2},{"x":3,"y":3}],
            "button_name":["../CommonImages/btn_green.png","no_such.png","btn_event_play.png"])",
         {"event_button_2"}},
        {"no positions", R"("product_id":["a"],"button_name":["btn_event_ok.png"])", {}},
    };
    EXPECT_EQ(MainScene::eventButtonCount(EventData{}), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        random->draws = {99};
        open();
        ASSERT_TRUE(tester.tap("event_button"));
        answerEventCheck(200, eventAnswer(c.lists));
        ASSERT_NE(tester.findByName("event_popup"), nullptr);
        std::vector<std::string> names;
        // Looks one index past the longest list, which has three entries, so a button too many
        // would be noticed.
        for (int i = 0; i < 4; ++i)
            if (tester.findByName("event_button_" + std::to_string(i)))
                names.push_back("event_button_" + std::to_string(i));
        EXPECT_EQ(names, c.buttons);
    }
    // A picture of the event folder loads like the game's own buttons.
    std::filesystem::create_directories(folder.path() + "assets/images/EventImages");
    std::filesystem::copy_file(
        std::string(OVANTIS_ASSETS_DIR) + "/images/CommonImages/btn_close.png",
        folder.path() + "assets/images/EventImages/btn_gift.png");
    // The packaged assets stay first on the search path and the test's folder is added behind
    // them, so the new picture is found while the others still load as before.
    engine::FileUtils::getInstance()->setSearchPaths(
        {std::string(OVANTIS_ASSETS_DIR) + "/", folder.path() + "assets/"});
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("event_button"));
    answerEventCheck(200, eventAnswer(R"("product_id":["a"],"button_position":[{"x":50,"y":50}],
        "button_name":["btn_gift.png"])"));
    auto* gift = tester.find<engine::Button>("event_button_0");
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->getNormalImageName(), "images/EventImages/btn_gift.png");
}

TEST_F(MainSceneTest, AnUncachedEventPictureIsFetchedFirstAndWithoutItNoPopup) {
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("event_button"));
    answerEventCheck(200, eventAnswer(R"("product_id":["a"],"button_position":[{"x":1,"y":1}],
        "button_name":["btn_event_ok.png"])"));
    // The picture is requested as soon as the event arrives, and the popup waits for it instead of
    // opening empty.
    ASSERT_EQ(sentTo("images/event7.png").size(), 1u);
    EXPECT_EQ(tester.findByName("event_popup"), nullptr);
    // A real picture is served, because the popup appears only if the downloaded bytes can be
    // loaded as one.
    const std::string png =
        readBytes(std::string(OVANTIS_ASSETS_DIR) + "/images/CommonImages/pop_bg_s.png");
    ASSERT_TRUE(http->respond("images/event7.png", 200, png));
    tester.frame();
    EXPECT_NE(tester.findByName("event_popup"), nullptr);
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(
        cachedPicturePath("http://127.0.0.1/Ovantis/images/event7.png")));

    // Cached now: the next check shows it at once; a picture that cannot be fetched shows none.
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("event_button"));
    // This event names another picture, which is not in the cache, so a download is needed again
    // and its 404 leaves the player without a popup.
    answerEventCheck(
        200,
        R"({"result_packet":{"status":0},"event_notice":{"picture":"http://127.0.0.1/Ovantis/images/event8.png"}})");
    ASSERT_TRUE(http->respond("images/event8.png", 404, ""));
    tester.frame();
    EXPECT_EQ(tester.findByName("event_popup"), nullptr);
}

TEST_F(MainSceneTest, EveryWayAnEventPurchaseCanEnd) {
    cachePicture("http://127.0.0.1/Ovantis/images/event7.png", "images/CommonImages/pop_bg_s.png");
    const std::string lists = R"("product_id":["chips_a"],"button_position":[{"x":375,"y":60}],
        "button_name":["btn_event_buy.png"])";
    // Brings a fresh lobby to the point where a purchase is under way and the host's reply is
    // awaited. The sounds are cleared last, so a later count holds only what the reply causes.
    auto buy = [&] {
        random->draws = {99};
        open();
        EXPECT_TRUE(tester.tap("event_button"));
        answerEventCheck(200, eventAnswer(lists));
        tester.advance(0.5);
        EXPECT_TRUE(tester.tap("event_button_0"));
        lobby->startIndicator();  // to see every ending take it away
        audio->clearCalls();
    };

    // Cancelled (1, or below): the indicator goes, nothing else.
    for (int code : {1, 0, -3}) {
        SCOPED_TRACE(code);
        buy();
        host->failPurchase(code);
        tester.advance(1);
        EXPECT_FALSE(lobby->isIndicatorShown());
        EXPECT_EQ(tester.findByName("dialog"), nullptr);
        EXPECT_NE(tester.findByName("event_popup"), nullptr);
    }

    // The host failed with a code: the alert half a second later.
    buy();
    host->failPurchase(7);
    // The two advances bracket the delay: no alert and the indicator still up at 0.4 s, the alert
    // shown and the indicator gone at 0.6 s.
    tester.advance(0.4);
    EXPECT_EQ(tester.findByName("dialog"), nullptr);
    EXPECT_TRUE(lobby->isIndicatorShown());
    tester.advance(0.2);
    EXPECT_EQ(textOf("dialog_title"), "PURCHASE FAILED");
    EXPECT_EQ(textOf("dialog_message"), "Purchase has been failed: code #7");
    EXPECT_EQ(textOf("dialog_button"), "CLOSE");
    EXPECT_TRUE(shown("dialog_icon"));
    EXPECT_FALSE(lobby->isIndicatorShown());
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("dialog_button"));
    tester.frame();
    EXPECT_EQ(tester.findByName("dialog"), nullptr) << "dismissed";

    // Logged with the server and credited: the numbers, the sound, the event checked again.
    buy();
    // Counted after buy(), because buy() sends an event check of its own.
    const std::size_t checks = sentTo(kEventPath).size();
    // The host's success alone credits nothing. The receipt goes to the server first, and the
    // chips come from the record in its answer.
    host->answerPurchase(R"({"productId":"chips_a"})", "sig", 7);
    ASSERT_EQ(sentTo("/user_new/setPaylog").size(), 1u);
    ASSERT_TRUE(http->respond("/user_new/setPaylog", 200, answerWithChips(150)));
    tester.frame();
    EXPECT_EQ(record().chips, 150);
    EXPECT_EQ(textOf("chip_label"), "150");
    EXPECT_EQ(audio->effectPlayCount("sounds/buy_success.mp3"), 1);
    EXPECT_EQ(tester.findByName("event_popup"), nullptr);
    EXPECT_EQ(sentTo(kEventPath).size(), checks + 1);
    // Answered here so that this check is no longer pending when the next buy() answers its own.
    ASSERT_TRUE(http->respond(kEventPath, 500, ""));  // the event check again, answered
    tester.frame();

    // Refused, or not an answer: said with the server's reason; the popup stays.
    struct Refusal {
        std::string body, message;
    };
    for (const Refusal& refusal :
         {Refusal{R"({"result_packet":{"status":6,"message":"Not this product."}})",
                  "Not this product."},
          Refusal{"<html>", "The server did not take the purchase."}}) {
        SCOPED_TRACE(refusal.body);
        buy();
        host->answerPurchase(R"({"productId":"chips_a"})", "sig", 7);
        ASSERT_TRUE(http->respond("/user_new/setPaylog", 200, refusal.body));
        tester.frame();
        EXPECT_FALSE(lobby->isIndicatorShown());
        EXPECT_EQ(record().chips, 150);
        EXPECT_NE(tester.findByName("event_popup"), nullptr);
        EXPECT_EQ(textOf("dialog_title"), "PURCHASE FAILED");
        EXPECT_EQ(textOf("dialog_message"), refusal.message);
        tester.advance(0.4);
        ASSERT_TRUE(tester.tap("dialog_button"));
        tester.frame();
        EXPECT_EQ(tester.findByName("dialog"), nullptr);
    }

    // Another status code: the connection alert and a fresh start.
    buy();
    host->answerPurchase(R"({"productId":"chips_a"})", "sig", 7);
    // The body is a valid record with 999 chips, so the check for 150 at the end shows that it is
    // ignored when the HTTP code is not a success.
    ASSERT_TRUE(http->respond("/user_new/setPaylog", 502, answerWithChips(999)));
    tester.frame();
    EXPECT_FALSE(lobby->isIndicatorShown());
    EXPECT_EQ(textOf("dialog_title"), "Connection Error!");
    tester.advance(0.4);
    ASSERT_TRUE(tester.tap("dialog_button"));
    EXPECT_EQ(askedFor(Destination::LoadingScene).size(), 1u);
    EXPECT_EQ(record().chips, 150);
}

TEST_F(MainSceneTest, TheEventButtonWigglesWhileThereIsAnEvent) {
    random->draws = {99};
    open();
    // No event is known in this first lobby, so the button stands still with no action at all.
    EXPECT_EQ(tester.findByName("event_button")->getNumberOfRunningActions(), 0u);

    // The event must be in place before the lobby opens, since the wiggle starts on entry.
    StaticVars::s_eventPacket = std::make_shared<EventData>();
    StaticVars::s_eventPacket->picture = "http://127.0.0.1/Ovantis/images/event7.png";
    random->draws = {99};
    open();
    Node* button = tester.findByName("event_button");
    // The angles over each second, frame by frame: still for 5 s, then 20, -20 and back within
    // 0.4 s; again 5.4 s after.
    struct Second {
        float lowest = 0, highest = 0, last = 0;
    };
    // Frames 1 to 60 go into second 0, 61 to 120 into second 1 and so on, which keeps the lowest,
    // highest and last angle of each second.
    std::vector<Second> seconds(11);
    for (int frame = 1; frame <= 11 * 60; ++frame) {
        tester.frame();
        Second& second = seconds[(frame - 1) / 60];
        const float angle = button->getRotation();
        second.lowest = std::min(second.lowest, angle);
        second.highest = std::max(second.highest, angle);
        second.last = angle;
    }
    // Second 4 is left out because the wait ends at its edge, and open() has already run a frame
    // that is not counted here.
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(seconds[s].highest, 0) << s;
        EXPECT_EQ(seconds[s].lowest, 0) << s;
    }
    EXPECT_NEAR(seconds[5].highest, 20, 1.5);
    EXPECT_NEAR(seconds[5].lowest, -20, 1.5);
    // The wiggle from 5.0 to 5.4 s ends upright within the same second. The next wait lasts until
    // 10.4 s, which is why second 9 is still and second 10 moves again.
    EXPECT_NEAR(seconds[5].last, 0, 0.01);
    EXPECT_EQ(seconds[9].highest, 0) << "waiting again";
    EXPECT_NEAR(seconds[10].highest, 20, 1.5) << "and again";
}

TEST_F(MainSceneTest, TheSpecialRoomsPopupTintsItsRoomsAndOpensCardSelectionInTheirMode) {
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("special_button"));
    auto* special = tester.find<engine::Button>("special_button");
    // Touch is switched off while the popup is open, so the button cannot open a second one;
    // closing the popup switches it on again.
    EXPECT_FALSE(special->isTouchEnabled());
    Node* popup = tester.findByName("special_popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 100);
    Node* frame = tester.findByName("special_frame");
    EXPECT_EQ(frame->getPosition(), Vec2(480, 297.5f));
    // The frame grows from nothing, so the buttons' centres are measured only after 0.35 s, when
    // it has reached full size.
    EXPECT_EQ(frame->getScale(), 0);
    tester.advance(0.35);
    EXPECT_NEAR(frame->getScale(), 1, 1e-4);
    EXPECT_EQ(engine::SceneTester::centreOf(tester.findByName("close_button", popup)),
              Vec2(850, 573));

    auto* room1 = tester.find<engine::Button>("special_room_1");
    auto* room2 = tester.find<engine::Button>("special_room_2");
    auto* none = tester.find<engine::Button>("special_room_none");
    EXPECT_EQ(engine::SceneTester::centreOf(room1), Vec2(230, 300));
    EXPECT_EQ(engine::SceneTester::centreOf(room2), Vec2(480, 300));
    EXPECT_EQ(engine::SceneTester::centreOf(none), Vec2(730, 300));
    EXPECT_FLOAT_EQ(room1->getScale(), 0.75f);
    EXPECT_EQ(room1->getTitleText(), "The Frozen\nPyramid");
    EXPECT_EQ(room2->getTitleText(), "Loving\nChocolate");
    // The third place holds no room: it is disabled and already tinted before any touch.
    EXPECT_FALSE(none->isEnabled());
    EXPECT_NE(none->getRendererNormal()->getDisplayedColor(), engine::Color3B::WHITE);

    // Pressed grey, white again when the touch is cancelled.
    ASSERT_TRUE(tester.press(room1));
    EXPECT_NE(room1->getRendererNormal()->getDisplayedColor(), engine::Color3B::WHITE);
    // A cancelled touch must both restore the colour and open nothing; without the reset the room
    // would stay grey as if still held.
    tester.cancel();
    EXPECT_EQ(room1->getRendererNormal()->getDisplayedColor(), engine::Color3B::WHITE);
    EXPECT_TRUE(askedFor(Destination::CardSelect).empty());

    ASSERT_TRUE(tester.tap(room2));
    EXPECT_EQ(room2->getRendererNormal()->getDisplayedColor(), engine::Color3B::WHITE);
    // Disabled after its tap, so the fade to card selection cannot be started twice. That is why
    // the next part needs a new lobby.
    EXPECT_FALSE(room2->isEnabled());
    EXPECT_EQ(StaticVars::s_gameMode, kModeSpecial2);
    ASSERT_EQ(askedFor(Destination::CardSelect).size(), 1u);
    // The two special rooms use codes of their own, 20000 and 20001, far from the theme indexes 0
    // to 11 that normal rooms send.
    EXPECT_EQ(askedFor(Destination::CardSelect)[0].roomCode, 20001);
    EXPECT_EQ(askedFor(Destination::CardSelect)[0].transition, Transition::Fade);

    // Room 1 from a fresh popup; the close button gives the special button back.
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("special_button"));
    tester.advance(0.35);
    ASSERT_TRUE(tester.tap("special_room_1"));
    EXPECT_EQ(StaticVars::s_gameMode, kModeSpecial1);
    EXPECT_EQ(askedFor(Destination::CardSelect).back().roomCode, 20000);
    // One more entry, because choosing a room does not show what the close button does.
    random->draws = {99};
    open();
    ASSERT_TRUE(tester.tap("special_button"));
    tester.advance(0.35);
    ASSERT_TRUE(tester.tap(tester.findByName("close_button", tester.findByName("special_popup"))));
    tester.frame();
    EXPECT_EQ(tester.findByName("special_popup"), nullptr);
    EXPECT_TRUE(tester.find<engine::Button>("special_button")->isTouchEnabled());
}

TEST_F(MainSceneTest, LeavingTakesTheFlyingChipOffTheStatusPanel) {
    auto fresh = recordCopy();
    fresh->bonus_date = 0;
    refresh(fresh, {}, {}, {});
    open();
    tester.advance(0.5);
    ASSERT_TRUE(tester.tap("claim_button"));
    ASSERT_TRUE(http->respond(kBonusPath, 200, answerWithChips(130, 86400)));
    tester.frame();
    Common* panel = user()->getStatusPan();
    // Makes sure that the chip is in flight before the lobby goes; otherwise the last check would
    // pass without showing anything.
    ASSERT_NE(panel->getChildByTag(MainScene::kFlyingChipTag), nullptr);
    runScene(engine::Scene::create());
    lobby = nullptr;
    // The panel outlives the lobby, so a chip left on it would be carried over to the next screen;
    // the lobby has to take it off when it leaves.
    EXPECT_EQ(panel->getChildByTag(MainScene::kFlyingChipTag), nullptr);
}

}  // namespace
