// The player state as the player sees it: the status panel's texts, scales and bar from answers,
// its shop buttons, the profile picture (including hostile file names), the countdowns of a
// record just received, and the collections and stocks read from the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/service/FileUtils.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/net/ResponsePacket.h"
#include "game/testing/ScreenTest.h"

namespace {

using engine::Label;
using engine::Node;
using engine::RefPtr;
using engine::Sprite;

// An answer holding `user` (when given) and nothing else.
RefPtr<ResponsePacket> answerWith(std::shared_ptr<UserPacket> user) {
    // The packet shares the given record instead of copying it, so a test can keep its own pointer
    // and watch what the refresh does to the record. A null record stands for an answer that
    // carries none.
    RefPtr<ResponsePacket> packet = ResponsePacket::create(R"({"result_packet":{"status":0}})");
    packet->user_packet = std::move(user);
    return packet;
}

// The experience values put the player a quarter of the way through the level: (150 - 100) / (300
// - 100) = 25 %. The sign-in type is left alone, so tests about names set it themselves.
std::shared_ptr<UserPacket> guest(int level = 5, int coins = 1200, int chips = 40) {
    auto user = std::make_shared<UserPacket>();
    user->user_id = 17;
    user->level = level;
    user->exp = 150;
    user->min_exp = 100;
    user->max_exp = 300;
    user->coins = coins;
    user->chips = chips;
    return user;
}

// A list of 16 flags with the first `owned` set. Larger numbers are capped at 16, so longer lists
// have to be built by hand.
CollectionFlags pieces(int owned) {
    CollectionFlags flags(16, false);
    for (int i = 0; i < owned && i < 16; ++i) flags[i] = true;
    return flags;
}

// Puts the status panel on a real screen and records navigation requests instead of following
// them. Tests feed answers through refresh and read the result back from the panel's nodes by
// name.
class UserDataSceneTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The observer captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        Navigation::setObserver([this](const NavigationRequest& r) { asked.push_back(r); });
        user = UserData::create();
        screen = show(Common::create());
        screen->addChild(user->getStatusPan(), 100);
        // Runs one frame so that the panel is on the running screen before a test taps or measures
        // it.
        tester.frame();
    }
    void TearDown() override {
        Navigation::setObserver(nullptr);
        ScreenTest::TearDown();
    }

    // Searches below the status panel only, so a node of the same name elsewhere on the screen is
    // not picked up.
    template <typename T = Node>
    T* node(const std::string& name) {
        return tester.find<T>(name, user->getStatusPan());
    }
    // A missing node gives a marker text instead of a null access, so the failed comparison names
    // the node.
    std::string text(const std::string& name) {
        Node* found = node(name);
        return found ? found->getString() : "<missing " + name + ">";
    }
    // The temporary answer lives until the end of the statement, so it is gone once the refresh
    // returns; the record lasts only through those who share it.
    void refresh(std::shared_ptr<UserPacket> record) {
        user->refreshWithResponsePacket(answerWith(std::move(record)).get());
    }
    Sprite* picture() { return node<Sprite>("profile_picture"); }

    RefPtr<UserData> user;
    Common* screen = nullptr;
    // Requests in the order they were made. The list is not cleared between taps, so sizes in the
    // tests are running totals.
    std::vector<NavigationRequest> asked;
};

TEST_F(UserDataSceneTest, PanelBeforeTheFirstAnswerHasEmptyLabelsAFullBarAndThePlaceholder) {
    EXPECT_EQ(user->getUserPacket(), nullptr);
    Node* badge = node("level_badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getPosition(), engine::Vec2(169, 640 - 47));
    EXPECT_EQ(node("coin_button")->getPosition(), engine::Vec2(465, 640 - 37));
    EXPECT_EQ(node("chip_button")->getPosition(), engine::Vec2(715, 640 - 37));
    for (const char* label : {"exp_label", "coin_label", "chip_label", "level_label", "name_label"})
        EXPECT_EQ(text(label), "") << label;
    // Full at first, unlike a record with an empty level range, which gives 0.
    EXPECT_EQ(node("exp_bar")->getPercentage(), 100);
    EXPECT_EQ(picture()->getTag(), 0);
    EXPECT_EQ(picture()->getResourceName(), "images/CommonImages/nopic.png");
    EXPECT_EQ(picture()->getContentSize().width, 58);
    EXPECT_EQ(node<Label>("name_label")->getFontName(), "Arial Rounded MT Bold");
    EXPECT_EQ(user->getPowerCount(), 0);
    user->refreshNumber();  // without a record: nothing
    EXPECT_EQ(text("coin_label"), "");
}

TEST_F(UserDataSceneTest, AnAnswerFillsTheLabelsScalesAndBar) {
    struct Case {
        const char* what;
        int level, coins, chips;
        const char* levelText;
        float levelSize;
        const char* coinText;
        float coinScale;
        const char* chipText;
        float chipScale;
    };
    // Each pair of rows straddles a limit: the level font shrinks from 100 on, the coin label
    // above 999,999 and the chip label above 10,000. The last row returns to small amounts on the
    // same panel, so a scale that was set once and never reset would show up.
    const Case cases[] = {
        {"small numbers", 5, 1200, 40, "5", 24, "1,200", 1, "40", 1},
        {"at the edges", 99, 999999, 10000, "99", 24, "999,999", 1, "10,000", 1},
        {"past the edges", 100, 1000000, 10001, "100", 20, "1,000,000", 0.73333335f, "10,001",
         0.76666665f},
        {"back below", 100, 999, 0, "100", 20, "999", 1, "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refresh(guest(c.level, c.coins, c.chips));
        EXPECT_EQ(text("level_label"), c.levelText);
        EXPECT_EQ(node<Label>("level_label")->getFontSize(), c.levelSize);
        EXPECT_EQ(text("coin_label"), c.coinText);
        EXPECT_FLOAT_EQ(node("coin_label")->getScale(), c.coinScale);
        EXPECT_EQ(text("chip_label"), c.chipText);
        EXPECT_FLOAT_EQ(node("chip_label")->getScale(), c.chipScale);
        // The label shows the total experience, while the bar shows only the share within the
        // level.
        EXPECT_EQ(text("exp_label"), "150");
        EXPECT_FLOAT_EQ(node("exp_bar")->getPercentage(), 25);
    }
}

TEST_F(UserDataSceneTest, NameFollowsTheWayOfSigningIn) {
    struct Case {
        const char* auth;
        const char* appleName;
        const char* socialName;
        const char* shown;
    };
    // The type is matched exactly, including case and length, so "fb" and "FBX" fall back to the
    // guest name. Each known type reads its own name field and has its own fallback when that
    // field is empty.
    const Case cases[] = {
        {"A", "Nefer", "Ignored", "Nefer"},    {"A", "", "Ignored", "Apple Signed in"},
        {"FB", "Ignored", "Ramses", "Ramses"}, {"FB", "Ignored", "", "Facebook Connected"},
        {"fb", "Nefer", "Ramses", "Guest"},    {"", "Nefer", "Ramses", "Guest"},
        {"FBX", "Nefer", "Ramses", "Guest"},
    };
    for (const Case& c : cases) {
        auto record = guest();
        record->auth_type = c.auth;
        record->apple_name = c.appleName;
        record->facebook_name = c.socialName;
        refresh(record);
        EXPECT_EQ(text("name_label"), c.shown) << "auth type \"" << c.auth << "\"";
    }
}

TEST_F(UserDataSceneTest, ExperienceBarStaysWithinTheLevelAndNeverDividesByZero) {
    struct Case {
        int exp, minExp, maxExp;
        float percent;
    };
    // Covers the inside of the range, both ends, values beyond either end, an empty range and a
    // reversed one. For example, 450 in 100..300 would be 175 % and is held at 100; 500 in
    // 600..100 has no usable width and gives 0.
    const Case cases[] = {
        {150, 100, 300, 25}, {100, 100, 300, 0}, {300, 100, 300, 100}, {450, 100, 300, 100},
        {50, 100, 300, 0},   {100, 100, 100, 0}, {500, 600, 100, 0},   {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto record = guest();
        record->exp = c.exp;
        record->min_exp = c.minExp;
        record->max_exp = c.maxExp;
        // Checked twice, once on the plain function and once on the bar, so a failure tells
        // whether the arithmetic or the panel is at fault.
        EXPECT_FLOAT_EQ(experiencePercent(*record), c.percent)
            << c.exp << " in " << c.minExp << ".." << c.maxExp;
        refresh(record);
        EXPECT_FLOAT_EQ(node("exp_bar")->getPercentage(), c.percent);
    }
    // refreshNumber redraws from the record as it stands now (a screen changed it).
    user->getUserPacket()->coins = 2500000;
    user->getUserPacket()->level = 120;
    user->refreshNumber();
    EXPECT_EQ(text("coin_label"), "2,500,000");
    EXPECT_FLOAT_EQ(node("coin_label")->getScale(), 0.73333335f);
    EXPECT_EQ(text("level_label"), "120");
    // The font size is set when an answer is applied. The last one had level 5, so 24 stays even
    // though the level is now 120.
    EXPECT_EQ(node<Label>("level_label")->getFontSize(), 24) << "no font change here";
}

TEST_F(UserDataSceneTest, ACountdownJustReceivedIsTakenAsSentAndOnlyTheHeldOneIsAged) {
    auto first = guest();
    first->bonus_date = 86400;
    first->tournament_rest_time = 50;
    refresh(first);
    // These 100 seconds belong to the first record. They must not be taken off the next one, which
    // was sent after they had passed.
    tester.clock().advance(100);  // the player sits in the lobby

    auto fresh = guest();
    fresh->bonus_date = 86400;
    fresh->tournament_rest_time = 3600;
    refresh(fresh);
    // Compares pointers: ageing writes into this very object, which is why the checks below can
    // read the countdowns from `fresh` directly.
    EXPECT_EQ(user->getUserPacket(), fresh) << "shared with the answer";
    EXPECT_FLOAT_EQ(fresh->bonus_date, 86400) << "as the server sent it";
    EXPECT_FLOAT_EQ(fresh->tournament_rest_time, 3600);

    tester.clock().advance(60);
    // Applying the same object again is what marks it as held. The 60 seconds since it arrived
    // come off: 86400 - 60 = 86340.
    refresh(fresh);  // the held record applied again has run down since the clock base
    EXPECT_FLOAT_EQ(fresh->bonus_date, 86340);
    EXPECT_FLOAT_EQ(fresh->tournament_rest_time, 3540);
    tester.clock().advance(4000);
    refresh(fresh);
    // Only the 4000 seconds since the previous refresh are taken: 86340 - 4000 = 82340. If the
    // time base did not move with each refresh, the first 60 seconds would be taken twice. The
    // tournament would reach 3540 - 4000 = -460 and is held at 0.
    EXPECT_FLOAT_EQ(fresh->bonus_date, 82340);
    EXPECT_FLOAT_EQ(fresh->tournament_rest_time, 0) << "never below 0";
}

TEST_F(UserDataSceneTest, AnswersWithoutARecordStillReplaceNonEmptyTablesAndTheConfiguration) {
    RefPtr<ResponsePacket> first = answerWith(guest());
    // One table per id range: ordinary collections from 0, the tournament one at 10000, special
    // ones from 20000.
    first->collection_packet = {pieces(16), pieces(3)};
    first->tournament_collection_packet = {pieces(16)};
    first->special_collection_packet = {pieces(15), pieces(16)};
    first->config_packet = std::make_shared<ConfigData>();
    user->refreshWithResponsePacket(first.get());
    EXPECT_EQ(user->getCollectionCount(1), 3);
    // Three of the five lists are complete, at 2 each; those with 3 and 15 pieces add nothing.
    EXPECT_EQ(user->getCollectionCompleteCount(), 2 + 2 + 2);

    // Carries no record and fills only one of the three tables, so it shows that each part of an
    // answer is applied independently.
    RefPtr<ResponsePacket> second = answerWith(nullptr);
    second->special_collection_packet = {pieces(16), pieces(16)};
    auto config = std::make_shared<ConfigData>();
    config->daub_xp = 5;
    second->config_packet = config;
    user->refreshWithResponsePacket(second.get());
    EXPECT_EQ(user->getConfigData(), config);
    EXPECT_EQ(user->getCollectionCount(20000), 16) << "the special table was replaced";
    EXPECT_EQ(user->getCollectionCount(1), 3) << "an empty table leaves the old one";
    EXPECT_EQ(user->getCollectionCount(10000), 16);
    EXPECT_EQ(user->getCollectionCompleteCount(), 2 + 2 + 2 + 2);
    // A missing record must not wipe the held one, or the panel would lose the player's data after
    // such an answer.
    EXPECT_EQ(user->getUserPacket(), first->user_packet) << "the record stays";
    user->refreshWithResponsePacket(nullptr);  // nothing
}

TEST_F(UserDataSceneTest, CollectionsAreReadByIdAndCopied) {
    RefPtr<ResponsePacket> packet = answerWith(guest());
    packet->collection_packet.assign(14, pieces(0));
    packet->collection_packet[0] = pieces(16);
    packet->collection_packet[11] = pieces(16);
    packet->collection_packet[13] = pieces(16);  // beyond the twelve themes
    packet->collection_packet[4] = pieces(9);
    packet->tournament_collection_packet = {pieces(2)};
    packet->special_collection_packet = {pieces(0), pieces(16)};
    user->refreshWithResponsePacket(packet.get());

    EXPECT_EQ(user->getCollection(4), pieces(9));
    EXPECT_EQ(user->getCollectionCount(4), 9);
    EXPECT_EQ(user->getCollectionCount(10000), 2);
    EXPECT_EQ(user->getCollectionCount(20001), 16);
    // Ids just outside each table: 14 is one past the fourteen lists, 10001 and 20002 one past the
    // tournament and special ones. 9999 lies in the gap between ranges, and the last is the
    // largest int. An unknown id gives an empty list.
    for (int missing : {-1, 14, 9999, 10001, 20002, 2147483647})
        EXPECT_TRUE(user->getCollection(missing).empty()) << missing;
    CollectionFlags copy = user->getCollection(4);
    copy[15] = true;
    EXPECT_EQ(user->getCollectionCount(4), 9) << "a copy";
    EXPECT_EQ(user->getCollectionCompleteCount(), 2 + 2 + 2 + 2);

    auto record = guest();
    // The amounts 1 to 6 add up to 21, so leaving out any one of them changes the total, and
    // counting the keys would give 121.
    record->item_coins = 1;
    record->item_chips = 2;
    record->item_single = 3;
    record->item_double = 4;
    record->item_instant = 5;
    record->item_chest = 6;
    record->keys = 100;  // keys are no power item
    refresh(record);
    EXPECT_EQ(user->getPowerCount(), 21);
}

TEST_F(UserDataSceneTest, OnlyPiecesZeroToFifteenCountTowardsACollectionAndTheDailyBonus) {
    // A 20-flag list with four extra flags and piece 7 missing is not complete; a 20-flag list
    // whose first sixteen are owned is; a short all-true list lacks its missing pieces.
    CollectionFlags extrasButNoSeven(20, true);
    // 19 of the 20 flags are set, yet only 15 of them lie in positions 0 to 15. Counting all flags
    // would wrongly reach 16 and make the collection look complete.
    extrasButNoSeven[7] = false;
    CollectionFlags longComplete = pieces(16);
    // The added flags are false, so this list is complete only if the extra positions are ignored;
    // requiring every flag to be true would reject it.
    longComplete.resize(20, false);
    const CollectionFlags shortList(10, true);
    struct Case {
        CollectionFlags flags;
        int owned;
    } cases[] = {{extrasButNoSeven, 15},          {longComplete, 16},     {shortList, 10},
                 {CollectionFlags(40, true), 16}, {CollectionFlags{}, 0}, {pieces(16), 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags.size() << " flags");
        EXPECT_EQ(UserData::countOwnedPieces(c.flags), c.owned);
        const CollectionPieces owned = UserData::ownedPieces(c.flags);
        // The size test comes first because a list may be shorter than the result; pieces past its
        // end count as not owned and must not be read.
        for (std::size_t i = 0; i < owned.size(); ++i)
            EXPECT_EQ(owned[i], i < c.flags.size() && c.flags[i]) << "piece " << i;
    }

    RefPtr<ResponsePacket> packet = answerWith(guest());
    packet->collection_packet = {extrasButNoSeven, longComplete, shortList};
    packet->tournament_collection_packet = {extrasButNoSeven};
    // The same rule has to hold in the tournament and special tables as well, here with 17 flags
    // of which 16 count.
    packet->special_collection_packet = {CollectionFlags(17, true), shortList};
    user->refreshWithResponsePacket(packet.get());
    EXPECT_EQ(user->getCollectionCount(0), 15);
    EXPECT_EQ(user->getCollectionCount(1), 16);
    EXPECT_EQ(user->getCollectionCount(2), 10);
    EXPECT_EQ(user->getCollectionCount(10000), 15);
    EXPECT_EQ(user->getCollectionCount(20000), 16);
    // Theme 1 and special room 1 are complete: 2 chips each, nothing for the others.
    EXPECT_EQ(user->getCollectionCompleteCount(), 2 + 2);
}

TEST_F(UserDataSceneTest, CoinAndChipButtonsOpenTheShopOverTheScreenUnlessTouchIsOff) {
    refresh(guest());
    ASSERT_TRUE(tester.tap(node("coin_button")));
    ASSERT_TRUE(tester.tap(node("chip_button")));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].destination, Destination::Shop);
    EXPECT_EQ(asked[0].tab, ShopTab::Coins);
    // The shop is opened over whichever screen holds the panel at the time, since the panel is
    // passed from screen to screen.
    EXPECT_EQ(asked[0].parent, screen) << "over the screen that shows the panel";
    EXPECT_EQ(asked[0].zOrder, 1000);
    EXPECT_EQ(asked[1].tab, ShopTab::BingoChips);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 2);

    user->setStatusTouchEnabled(false);
    // The result of the tap is not asserted; what matters is that no further request arrives.
    tester.tap(node("coin_button"));
    EXPECT_EQ(asked.size(), 2u);
    user->setStatusTouchEnabled(true);
    ASSERT_TRUE(tester.tap(node("coin_button")));
    EXPECT_EQ(asked.size(), 3u);

    // The children are checked one by one because their own visible flags are switched too, not
    // just the badge's. The shop buttons are unaffected.
    user->setStatusLevelVisible(false);
    EXPECT_FALSE(node("level_badge")->isVisible());
    for (Node* child : node("level_badge")->getChildren()) EXPECT_FALSE(child->isVisible());
    EXPECT_TRUE(node("coin_button")->isVisible());
    user->setStatusLevelVisible(true);
    EXPECT_TRUE(tester.isShown(node("level_label")));
}

// Adds signed-in records with a picture address and a view of the files on disk. The fake http
// keeps each request until a test answers it, so a test decides when a picture arrives.
class ProfilePictureTest : public UserDataSceneTest {
protected:
    std::shared_ptr<UserPacket> social(const std::string& pictureUrl) {
        auto record = guest();
        record->auth_type = "FB";
        record->facebook_id = "100200300";
        record->facebook_name = "Ramses";
        record->facebook_pic = pictureUrl;
        return record;
    }
    // A bundled image serves as the response body, so the download holds data that really decodes
    // as a picture.
    std::string pictureBytes() {
        return engine::FileUtils::getInstance()->getStringFromFile("images/CommonImages/nopic.png");
    }
    // Every file under the player's data folder, relative to it.
    std::vector<std::string> dataFiles() {
        std::vector<std::string> files;
        // With an error code, a folder that does not exist yields the end iterator instead of an
        // exception, so "nothing was ever saved" reads as an empty list.
        std::error_code ignored;
        const std::filesystem::path root = folder.path() + "data";
        for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) files.push_back(it->path().lexically_relative(root));
        return files;
    }
};

TEST_F(ProfilePictureTest, SocialPictureIsDownloadedOnceShownAndGivesWayToThePlaceholder) {
    // The last part of the address becomes the file name under data/images, as the saved path
    // below shows.
    refresh(social("https://pics.test/u/100200300.png"));
    user->refreshPicture();
    ASSERT_EQ(http->getSentUrls(), std::vector<std::string>{"https://pics.test/u/100200300.png"});
    EXPECT_FALSE(http->getSent()[0].queued);
    EXPECT_EQ(user->getStatusPan()->getPendingRequestCount(), 1u);
    ASSERT_TRUE(http->respond("100200300", 200, pictureBytes()));
    tester.frame();
    const std::string saved = folder.path() + "data/images/100200300.png";
    // The tag tells which picture is shown: 1 for a downloaded one, 0 for the placeholder.
    EXPECT_EQ(picture()->getTag(), 1);
    EXPECT_EQ(picture()->getTextureName(), saved);
    EXPECT_EQ(picture()->getContentSize().width, 50);
    // 50 * 1.16 = 58, so the downloaded picture appears at the same width as the placeholder.
    EXPECT_FLOAT_EQ(picture()->getScale(), 1.16f);

    user->refreshPicture();
    EXPECT_EQ(http->getSent().size(), 1u) << "already shown";

    // A player without a social sign-in gets the placeholder back, so the former player's picture
    // does not stay on the panel.
    refresh(guest());
    user->refreshPicture();
    EXPECT_EQ(picture()->getTag(), 0);
    EXPECT_EQ(picture()->getTextureName(), "images/CommonImages/nopic.png");
    EXPECT_EQ(picture()->getContentSize().width, 58);

    refresh(social("https://pics.test/u/100200300.png"));
    user->refreshPicture();
    EXPECT_EQ(picture()->getTag(), 1) << "the saved copy, without a download";
    // Still the one request from the start: the file saved earlier is found again by its name.
    EXPECT_EQ(http->getSent().size(), 1u);
}

TEST_F(ProfilePictureTest, GifsHostileNamesAndBadBodiesLeaveThePlaceholderAndNoFile) {
    struct Case {
        const char* what;
        const char* url;
        bool requested;
        const char* body;
    };
    // The names in all rows but the last are turned down before anything is sent. The last has an
    // acceptable name and a 200 answer, but its body is no image, so it must be dropped after
    // arrival and not saved.
    const Case cases[] = {
        {"a gif", "https://pics.test/u/anim.gif", false, ""},
        {"a parent folder", "https://pics.test/u/..", false, ""},
        {"a hidden file", "https://pics.test/u/.UserDefault.json", false, ""},
        {"an encoded path", "https://pics.test/u/..%2F..%2FUserDefault.json", false, ""},
        {"a query", "https://pics.test/u/picture?type=large", false, ""},
        {"no name at all", "https://pics.test/u/", false, ""},
        {"a name with a space", "https://pics.test/u/my pic.png", false, ""},
        {"an error page", "https://pics.test/u/page.png", true, "<html>busy</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list of sent requests grows over the whole loop, so each case compares with the
        // count at its start.
        const std::size_t sentBefore = http->getSent().size();
        refresh(social(c.url));
        user->refreshPicture();
        EXPECT_EQ(http->getSent().size(), sentBefore + (c.requested ? 1 : 0));
        if (c.requested) {
            ASSERT_TRUE(http->respond("", 200, c.body));
        }
        tester.frame();
        EXPECT_EQ(picture()->getTag(), 0);
        EXPECT_EQ(picture()->getTextureName(), "images/CommonImages/nopic.png");
        // The message after << is evaluated only when the check fails, that is when the list has
        // an entry, so front() is not called on an empty list.
        EXPECT_TRUE(dataFiles().empty()) << dataFiles().front();
    }
    // Called directly, past refreshPicture, to show that the name is checked here too. The single
    // request counted is the error page's.
    user->loadImage("https://pics.test/u/..", picture());
    EXPECT_EQ(http->getSent().size(), 1u) << "loadImage checks the name as well";
}

TEST_F(ProfilePictureTest, APictureArrivingAfterThePanelLeftTheScreenIsDropped) {
    refresh(social("https://pics.test/u/late.png"));
    user->refreshPicture();
    // The fixture's UserData still holds the panel, so it outlives its removal and can be added
    // again below.
    user->getStatusPan()->removeFromParent();  // the next screen takes the panel
    tester.frame();
    // The request itself is still answered; its result is neither shown nor written to disk, as
    // the next checks confirm.
    ASSERT_TRUE(http->respond("late.png", 200, pictureBytes()));
    tester.frame();
    EXPECT_EQ(picture()->getTag(), 0);
    EXPECT_TRUE(dataFiles().empty());

    screen->addChild(user->getStatusPan(), 100);  // a later entry asks again
    user->refreshPicture();
    // That respond succeeds a second time shows a new request was sent: the dropped answer left
    // nothing behind that would count as already loaded.
    ASSERT_TRUE(http->respond("late.png", 200, pictureBytes()));
    tester.frame();
    EXPECT_EQ(picture()->getTag(), 1);
}

}  // namespace
