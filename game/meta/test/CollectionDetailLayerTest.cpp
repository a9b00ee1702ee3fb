// The collection detail as the player meets it: in view mode the pieces owned, the description,
// the completion reward and the stamp of a complete collection; in grant mode the piece drawn
// (the no-duplicate percentage, flag lists of any length), the request by collection kind, the
// piece's jump and its bubbles, the stamp two seconds after a completing answer, and the close
// button only once the server has answered.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/draw/Label.h"
#include "engine/draw/ParticleSystem.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "game/app/Navigation.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/meta/test/CollectionTest.h"
#include "game/net/RequestEnvelope.h"

namespace {

using collectiontest::allBut;
using collectiontest::firstPieces;
using collectiontest::tableJson;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

// Drives the collection detail through a scene tester, a fake HTTP service and scripted random
// numbers. A test first sets the flags the player owns and, where the draw matters, the random
// values; both must come before open(), because a grant draws its piece and sends its request
// while the detail is being opened. The test then answers the request, moves the clock and looks
// up nodes by name. The fixture's close callback records in `closed` and `closedWhileOnScreen`
// that the detail was left and whether it still had a parent at that moment.
class CollectionDetailLayerTest : public collectiontest::CollectionTest {
protected:
    // The callback captures the fixture and reads `detail` when it runs, not when it is made, so
    // the assignment is complete by then. The frame at the end lets the new nodes settle before a
    // test looks at them.
    CollectionDetailLayer* open(int id, bool grant) {
        root = showRoot();
        detail = CollectionDetailLayer::create(id, grant, [this] {
            ++closed;
            closedWhileOnScreen = detail->getParent() != nullptr;
        });
        root->addChild(detail, 2000);
        tester.frame();
        return detail;
    }
    // Searches below the detail rather than the whole scene, so nodes of the same name elsewhere
    // cannot satisfy a check.
    Node* node(const std::string& name) { return tester.findByName(name, detail); }
    // The three grant paths all contain "Collection", so this one name finds the request of any
    // kind of collection. The result says whether there was a request to answer, and the frame
    // lets the detail act on it before the test goes on.
    bool grantAnswered(long code, const std::string& body) {
        bool answered = http->respond("Collection", code, body);
        tester.frame();
        return answered;
    }
    // The answer the server gives a grant: every table, no user record.
    static std::string acceptedAnswer(const std::vector<CollectionFlags>& normal,
                                      const std::vector<CollectionFlags>& tournament,
                                      const std::vector<CollectionFlags>& special) {
        // The order of the lists inside a table is the index of the collection within its kind: id
        // 20001 is the second list of the special table.
        return R"({"result_packet":{"status":0,"message":""},"collection_packet":)" +
               tableJson(normal) + R"(,"tournament_collection_packet":)" + tableJson(tournament) +
               R"(,"special_collection_packet":)" + tableJson(special) + "}";
    }

    Node* root = nullptr;
    CollectionDetailLayer* detail = nullptr;
    int closed = 0;
    // Starts out false, so it proves the order of removal and callback only together with a count
    // in `closed`; a callback that did not run would leave it false too.
    bool closedWhileOnScreen = false;
};

// Cells are 94 wide and high, numbered row by row from the top, while y grows upwards. Piece 6 is
// in column 2 of row 1, so x = 2 * 94 = 188 and y = 282 - 94 = 188.
TEST_F(CollectionDetailLayerTest, PiecesSitOnAFourByFourGridFromTheTopLeft) {
    EXPECT_EQ(CollectionDetailLayer::getPuzzlePosition(0), Vec2(0, 282));
    EXPECT_EQ(CollectionDetailLayer::getPuzzlePosition(3), Vec2(282, 282));
    EXPECT_EQ(CollectionDetailLayer::getPuzzlePosition(6), Vec2(188, 188));
    EXPECT_EQ(CollectionDetailLayer::getPuzzlePosition(12), Vec2(0, 0));
    EXPECT_EQ(CollectionDetailLayer::getPuzzlePosition(15), Vec2(282, 0));
}

TEST_F(CollectionDetailLayerTest, ViewModeShowsThePiecesOwnedTheDescriptionAndTheReward) {
    struct Case {
        int id;
        const char* picture;
        const char* piece3;
        const char* description;
    };
    // Picture numbers start at 1 and piece numbers at 0: id 11 uses puzzle_12, and its piece 3 is
    // puzzle_12_03. The ids cover the first and the last of the twelve normal collections, the
    // tournament one and both special ones.
    const Case cases[] = {
        {0, "images/CollectionDetailImages/puzzle_01.png",
         "images/CollectionDetailImages/puzzle_01_03.png",
         "Way to eternity...\nComplete a map of the secret journey!"},
        {11, "images/CollectionDetailImages/puzzle_12.png",
         "images/CollectionDetailImages/puzzle_12_03.png",
         "Hathor was a goddess of music, dancing, pleasure and fertility who helped women in "
         "childbirth."},
        {10000, "images/CollectionDetailImages/puzzle_tournament_01.png",
         "images/CollectionDetailImages/puzzle_tournament_01_03.png",
         "Find the pieces of the blessings of the goddess dwells in the tournaments."},
        {20000, "images/CollectionDetailImages/puzzle_special_01.png",
         "images/CollectionDetailImages/puzzle_special_01_03.png",
         "Collect hieroglyphs carved on the ice, before they melt!"},
        {20001, "images/CollectionDetailImages/puzzle_special_02.png",
         "images/CollectionDetailImages/puzzle_special_02_03.png",
         "The goddess of love, Hathor has prepared special gift for you. Get possession of the "
         "gifts!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CollectionFlags flags(16, false);
        // Three corners of the grid: top right, bottom left and bottom right. A swapped axis or a
        // wrong row order would put at least one of them in the wrong place.
        flags[3] = flags[12] = flags[15] = true;
        setCollection(c.id, flags);
        open(c.id, false);

        EXPECT_EQ(detail->getOpacity(), 127);
        Node* panel = node("detail_panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(static_cast<Sprite*>(panel)->getTextureName().find(
                      "images/CollectionDetailImages/collection_bg.png") != std::string::npos,
                  true);
        EXPECT_EQ(panel->getPosition(), Vec2(480, 320)) << "centred";
        EXPECT_EQ(node("puzzle_area")->getPosition(), Vec2(30, 48));
        // The owned pieces, and an outlined slot for each missing one.
        std::vector<std::string> shown, slots;
        // Names are gathered in child order and compared as whole lists, so a duplicate, a missing
        // cell or a change of order fails. A child that is no slot lands in `shown`, where an
        // unexpected name fails as well.
        for (Node* child : node("puzzle_area")->getChildren())
            (child->getName().rfind("slot_", 0) == 0 ? slots : shown).push_back(child->getName());
        EXPECT_EQ(shown, (std::vector<std::string>{"piece_3", "piece_12", "piece_15"}));
        EXPECT_EQ(slots, (std::vector<std::string>{"slot_0", "slot_1", "slot_2", "slot_4", "slot_5",
                                                   "slot_6", "slot_7", "slot_8", "slot_9",
                                                   "slot_10", "slot_11", "slot_13", "slot_14"}));
        auto* piece3 = static_cast<Sprite*>(node("piece_3"));
        EXPECT_NE(piece3->getTextureName().find(c.piece3), std::string::npos)
            << piece3->getTextureName();
        // An owned piece is placed by its bottom left corner, so its position is the cell position
        // itself, without half a cell added as for the jumping piece of a grant.
        EXPECT_EQ(piece3->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
        EXPECT_EQ(piece3->getPosition(), Vec2(282, 282));
        EXPECT_EQ(node("piece_12")->getPosition(), Vec2(0, 0));

        EXPECT_EQ(text("description", detail), c.description);
        // The 265 x 105 box centred at (575, 350): its top-left corner, growing downwards so a
        // long description is never cut off.
        auto* description = static_cast<engine::Label*>(node("description"));
        EXPECT_EQ(description->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
        // Worked out from the box: 575 - 265 / 2 = 442.5 and 350 + 105 / 2 = 402.5. The height of
        // 0 below leaves the label free to grow with its text.
        EXPECT_EQ(description->getPosition(), Vec2(442.5f, 402.5f));
        EXPECT_EQ(description->getDimensions(), engine::Size(265, 0));
        EXPECT_EQ(description->getTextColor(), engine::Color4B(255, 255, 0, 255));
        EXPECT_EQ(description->getFontName(), "fonts/Macondo-Regular.ttf");
        EXPECT_FLOAT_EQ(description->getFontSize(), 20);
        auto* picture = static_cast<Sprite*>(node("collection_picture"));
        EXPECT_NE(picture->getTextureName().find(c.picture), std::string::npos);
        EXPECT_EQ(picture->getPosition(), Vec2(373, 470));
        EXPECT_EQ(text("completion_title", detail), "Completion Reward");
        EXPECT_EQ(node("completion_title")->getPosition(), Vec2(442, 227));
        EXPECT_EQ(node("completion_title")->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);
        EXPECT_EQ(node("chip_icon")->getPosition(), Vec2(465, 200));
        EXPECT_EQ(text("daily_credits", detail), "+2 Daily Credits");
        EXPECT_EQ(node("daily_credits")->getPosition(), Vec2(495, 200));
        EXPECT_EQ(text("completion_text", detail),
                  "Complete this\nCollection to get\n2 extra Bingo Chips\nper day!");
        EXPECT_EQ(node("completion_text")->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
        EXPECT_EQ(node("completion_text")->getPosition(), Vec2(442, 170));
        ASSERT_NE(node("close_button"), nullptr) << "view mode can be left at once";
        EXPECT_EQ(node("close_button")->getPosition(), Vec2(790, 508));
        EXPECT_EQ(node("stamp"), nullptr) << "three pieces are no complete collection";
        EXPECT_EQ(node("grant_title"), nullptr);
        EXPECT_TRUE(http->getSent().empty()) << "viewing sends nothing";
    }
}

TEST_F(CollectionDetailLayerTest, AViewedCompleteCollectionCarriesTheStampAndTheCloseCallsBack) {
    setCollection(4, firstPieces(16));
    open(4, false);
    Node* stamp = node("stamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->getPosition(), Vec2(710, 35));
    EXPECT_FLOAT_EQ(stamp->getScale(), 0.7f);
    EXPECT_TRUE(engine::SceneTester::isShown(stamp));
    // Sixteen children are the sixteen pieces; a slot left in place for an owned piece would raise
    // the count.
    EXPECT_EQ(node("puzzle_area")->getChildrenCount(), 16u);

    // The pop-in, then the screen below takes no touch.
    EXPECT_LT(node("detail_panel")->getScale(), 1.0f);
    tester.advance(0.4);
    EXPECT_FLOAT_EQ(node("detail_panel")->getScale(), 1.0f);
    // The tap has to be claimed by the dim layer and yet must not close the detail, which is why
    // `closed` is checked right after it.
    EXPECT_TRUE(tester.tapAt({20, 20})) << "the dim layer claims a touch beside the panel";
    EXPECT_EQ(closed, 0);

    ASSERT_TRUE(tester.tap("close_button"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(closedWhileOnScreen) << "removed first, then the callback";
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_EQ(audio->effectPlayCount("sounds/click.mp3"), 1);
}

// Calling an empty std::function throws, so the detail has to test its callback before using it.
TEST_F(CollectionDetailLayerTest, ViewModeWithoutACallbackJustCloses) {
    setCollection(0, firstPieces(2));
    root = showRoot();
    root->addChild(CollectionDetailLayer::create(0, false, {}));
    tester.frame();
    ASSERT_TRUE(tester.tap("close_button"));
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(CollectionDetailLayerTest, TheDrawFollowsTheNoDuplicatePercentage) {
    using Pieces = CollectionDetailLayer::Pieces;
    const Pieces allButNine = UserData::ownedPieces(allBut(9));
    // 15 of 16 with a no-duplicate percentage of 100: always the missing piece, whatever the
    // random source gives (also a source that keeps naming owned pieces).
    for (std::vector<uint32_t> values : {std::vector<uint32_t>{0, 3, 9},
                                         {99, 0x10u + 4, 7, 2, 0x20u + 9},
                                         std::vector<uint32_t>{5}}) {
        useRandom(values);
        EXPECT_EQ(CollectionDetailLayer::drawPiece(allButNine, 100), 9);
    }
    // Real pseudo-random sequences beside the scripted ones, in case the scripts happen to avoid a
    // path that returns an owned piece.
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        engine::Random::set(std::make_shared<engine::SeededRandom>(seed));
        EXPECT_EQ(CollectionDetailLayer::drawPiece(allButNine, 100), 9) << "seed " << seed;
    }

    // With 0 per cent the piece is any piece, owned or not: the second draw's low four bits.
    useRandom({42, 0x30u + 3});
    EXPECT_EQ(CollectionDetailLayer::drawPiece(allButNine, 0), 3);
    // 50 per cent: a first draw of 149 (49 mod 100) avoids duplicates, 150 (50) does not.
    useRandom({149, 3, 9});
    EXPECT_EQ(CollectionDetailLayer::drawPiece(allButNine, 50), 9);
    useRandom({150, 3, 9});
    EXPECT_EQ(CollectionDetailLayer::drawPiece(allButNine, 50), 3);

    // With none or all sixteen owned the percentage is not looked at: the first draw is the
    // piece.
    for (int owned : {0, 16}) {
        // 0x1236 has 6 in its low four bits. Had it been used up for the percentage, the next
        // value would have made the result 0 instead of 6, and two draws would have been counted.
        useRandom({0x1230u + 6, 0});
        EXPECT_EQ(CollectionDetailLayer::drawPiece(UserData::ownedPieces(firstPieces(owned)), 100),
                  6)
            << owned;
        EXPECT_EQ(random->draws, 1);
    }
}

TEST_F(CollectionDetailLayerTest, FlagListsOfAnyLengthCountPiecesZeroToFifteenOnly) {
    // The server's lists are outside input. Longer: the extra flags are no pieces.
    CollectionFlags longer = firstPieces(16, 20);
    longer[9] = false;
    const auto fromLonger = UserData::ownedPieces(longer);
    EXPECT_EQ(CollectionDetailLayer::ownedCount(fromLonger), 15);
    useRandom({0, 0x10u + 9});
    EXPECT_EQ(CollectionDetailLayer::drawPiece(fromLonger, 100), 9);
    // Shorter: a missing flag is a piece not owned.
    const auto fromShorter = UserData::ownedPieces(firstPieces(10, 10));
    EXPECT_EQ(CollectionDetailLayer::ownedCount(fromShorter), 10);
    EXPECT_FALSE(fromShorter[10]);
    EXPECT_FALSE(fromShorter[15]);
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        engine::Random::set(std::make_shared<engine::SeededRandom>(seed));
        const int piece = CollectionDetailLayer::drawPiece(fromShorter, 100);
        EXPECT_GE(piece, 10);
        EXPECT_LE(piece, 15);
    }
    EXPECT_EQ(CollectionDetailLayer::ownedCount(UserData::ownedPieces({})), 0);

    // The "until a piece not owned" loop is bounded: with every piece owned it draws none, and
    // a source that keeps naming owned pieces still ends on the missing one.
    useRandom({4});
    // A full set has no piece to give, so the result is empty rather than some piece number; a
    // caller has to handle that case.
    EXPECT_EQ(CollectionDetailLayer::drawPieceNotOwned(UserData::ownedPieces(firstPieces(16))),
              std::nullopt);
    useRandom({4});
    EXPECT_EQ(CollectionDetailLayer::drawPieceNotOwned(UserData::ownedPieces(allBut(11))),
              std::optional<int>(11));

    // The detail shows only pieces 0..15 of a long list and every owned piece of a short one.
    auto pieces = [this] {
        std::size_t count = 0;
        for (Node* child : node("puzzle_area")->getChildren())
            count += child->getName().rfind("piece_", 0) == 0 ? 1 : 0;
        return count;
    };
    // With twenty flags set, sixteen pieces and the stamp appear. The list of five below has every
    // flag set as well, yet gets no stamp: complete means sixteen pieces, not a list without gaps.
    setCollection(2, firstPieces(20, 20));
    open(2, false);
    EXPECT_EQ(pieces(), 16u);
    EXPECT_NE(node("stamp"), nullptr);
    setCollection(2, firstPieces(5, 5));
    open(2, false);
    EXPECT_EQ(pieces(), 5u);
    EXPECT_EQ(node("stamp"), nullptr);
}

TEST_F(CollectionDetailLayerTest, AGrantIsReportedOnThePathOfItsCollectionsKind) {
    struct Case {
        int id;
        const char* path;
        int index;
    };
    const Case cases[] = {
        {0, "/user_new/setCollectionInfo", 0},
        {7, "/user_new/setCollectionInfo", 7},
        {10000, "/tournament/setCollectionInfo", 0},
        {20000, "/user_new/setSpecialCollectionInfo", 0},
        {20001, "/user_new/setSpecialCollectionInfo", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setCollection(c.id, firstPieces(0));
        // No piece is owned, so the percentage takes no draw and one value is enough: 0x5D & 15 =
        // 13.
        useRandom({0x50u + 13});
        // The fake service keeps the requests of the earlier cases, so the test looks for exactly
        // one more than before.
        const std::size_t before = http->getSent().size();
        open(c.id, true);
        EXPECT_EQ(detail->getGrantedPiece(), 13);
        ASSERT_EQ(http->getSent().size(), before + 1);
        const auto& sent = http->getSent().back();
        // The index sent is the position within the kind, not the id: 10000 is sent as 0 and 20001
        // as 1. The path tells the server which kind is meant.
        const std::string payload = "17::" + std::to_string(c.index) + "::13";
        EXPECT_EQ(sent.request->getUrl(),
                  RequestEnvelope::url(c.path, "?collectionInfo=", payload));
        EXPECT_FALSE(sent.queued) << "sent at once";
        EXPECT_TRUE(detail->isIndicatorShown());
        EXPECT_EQ(detail->getPendingRequestCount(), 1u);
    }
}

TEST_F(CollectionDetailLayerTest, TheNewPieceFadesInJumpsIntoItsCellWithItsBubbles) {
    setCollection(3, firstPieces(0));
    useRandom({6});  // piece 6: cell (188, 188)
    open(3, true);
    ASSERT_EQ(detail->getGrantedPiece(), 6);
    EXPECT_NE(node("grant_title"), nullptr);
    EXPECT_EQ(node("grant_title")->getPosition(), Vec2(370, 480));
    EXPECT_EQ(node("collection_picture"), nullptr);
    EXPECT_EQ(text("congratulations", detail), "Congratulations!");
    EXPECT_EQ(node("congratulations")->getPosition(), Vec2(442, 227));
    EXPECT_EQ(text("received_text", detail), "You received\ncollection item!");
    EXPECT_EQ(node("received_text")->getPosition(), Vec2(442, 216));
    EXPECT_EQ(node("received_text")->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);

    auto* piece = static_cast<Sprite*>(node("new_piece"));
    ASSERT_NE(piece, nullptr);
    EXPECT_NE(piece->getTextureName().find("images/CollectionDetailImages/puzzle_04_06.png"),
              std::string::npos);
    // The new piece belongs to the panel and not to the puzzle area, so its target has to include
    // the area's offset of (30, 48).
    EXPECT_EQ(piece->getParent(), node("detail_panel"));
    EXPECT_EQ(piece->getPosition(), Vec2(568, 156));
    EXPECT_LT(piece->getOpacity(), 20);
    EXPECT_FLOAT_EQ(piece->getScale(), 1.5f);
    // The bubbles remove themselves when they finish. Holding a reference keeps the object alive,
    // so its parent can still be asked for later in the test.
    engine::RefPtr<engine::ParticleSystem> bubbles =
        tester.find<engine::ParticleSystem>("bubbles", detail);
    ASSERT_NE(bubbles, nullptr);
    EXPECT_EQ(bubbles->getFile(), "images/Particle/particle_bubble.plist");
    EXPECT_TRUE(bubbles->isAutoRemoveOnFinish());
    EXPECT_EQ(bubbles->getPosition(), Vec2(568, 156));
    EXPECT_EQ(audio->effectPlayCount("sounds/collection_rewards.mp3"), 0);

    tester.advance(0.5);
    EXPECT_EQ(audio->effectPlayCount("sounds/collection_rewards.mp3"), 1) << "after 0.5 s";
    // Stops at 0.98 s, just short of the second at which the jump starts: late enough for a nearly
    // complete fade, early enough for the piece to be at its start.
    tester.advance(0.48);  // the fade is nearly over; the jump has not begun
    EXPECT_GE(piece->getOpacity(), 250);
    EXPECT_EQ(piece->getPosition(), Vec2(568, 156));
    EXPECT_EQ(bubbles->getPosition(), Vec2(568, 156)) << "the bubbles wait a second";
    // Cell (188, 188) in the puzzle area at (30, 48), centred: (265, 283).
    const Vec2 cell(30 + 188 + 47, 48 + 188 + 47);
    tester.advance(0.5);  // half way: above the straight line between start and cell
    // A straight path would be at y = (156 + 283) / 2 = 219.5 half way; the check wants more than
    // 269.5, which only an arc reaches.
    EXPECT_GT(piece->getPosition().y, (156 + cell.y) / 2 + 50);
    EXPECT_LT(piece->getScale(), 1.5f);
    EXPECT_GT(piece->getScale(), 1.0f);
    // About 2.08 s have passed now: the one-second jump is over, while the bubbles with their 2.2
    // s are still there to be checked.
    tester.advance(0.6);
    EXPECT_EQ(piece->getPosition(), cell);
    EXPECT_FLOAT_EQ(piece->getScale(), 1.0f);
    ASSERT_NE(bubbles->getParent(), nullptr) << "the bubbles last 2.2 s";
    EXPECT_EQ(bubbles->getPosition(), cell);

    // The piece moves whether or not the server has answered; the answer is still awaited.
    EXPECT_EQ(node("close_button"), nullptr);
    EXPECT_TRUE(detail->isIndicatorShown());
}

TEST_F(CollectionDetailLayerTest, ACompletingAnswerIsAppliedAndStampedTwoSecondsLater) {
    setPlayer(5, 100);
    setCollection(20001, allBut(9));
    open(20001, true);
    ASSERT_EQ(detail->getGrantedPiece(), 9) << "the one missing piece";
    EXPECT_EQ(node("close_button"), nullptr) << "no way out before the answer";

    // The answer arrives while the piece is still fading in. The two seconds to the stamp are
    // measured from this answer and not from the opening.
    tester.advance(0.7);
    ASSERT_TRUE(
        grantAnswered(200, acceptedAnswer(std::vector<CollectionFlags>(12, firstPieces(0)),
                                          {firstPieces(0)}, {firstPieces(0), firstPieces(16)})));
    EXPECT_EQ(UserData::getInstance()->getCollectionCount(20001), 16);
    EXPECT_FALSE(detail->isIndicatorShown());
    Node* close = node("close_button");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getPosition(), Vec2(790, 508));

    Node* stamp = node("stamp");
    ASSERT_NE(stamp, nullptr);
    // The stamp of a grant has its own place and ends at scale 1, whereas the stamp of a viewed
    // collection sits at (710, 35) with scale 0.7.
    EXPECT_EQ(stamp->getPosition(), Vec2(603, 105));
    EXPECT_FALSE(stamp->isVisible());
    EXPECT_FLOAT_EQ(stamp->getScale(), 2.5f);
    EXPECT_EQ(stamp->getOpacity(), 0);
    // The two steps straddle the two-second mark, at 1.95 s and 2.05 s after the answer, so a
    // stamp that is early or late by more than that fails.
    tester.advance(1.95);
    EXPECT_FALSE(stamp->isVisible()) << "not yet two seconds";
    tester.advance(0.1);
    EXPECT_TRUE(stamp->isVisible());
    EXPECT_GT(stamp->getScale(), 2.0f);
    tester.advance(0.5);
    EXPECT_FLOAT_EQ(stamp->getScale(), 1.0f);
    EXPECT_EQ(stamp->getOpacity(), 255);

    ASSERT_TRUE(tester.tap("close_button"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(closedWhileOnScreen);
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(CollectionDetailLayerTest, AnAnswerThatLeavesTheCollectionIncompleteAddsNoStamp) {
    setCollection(10000, firstPieces(3));
    // Pieces 0 to 2 are owned; 0x45 & 15 = 5 is not, so the first piece named is accepted.
    useRandom({0, 0x40u + 5});  // 0 mod 100 is below 50: a piece not owned, 5
    open(10000, true);
    ASSERT_EQ(detail->getGrantedPiece(), 5);
    CollectionFlags after = firstPieces(3);
    after[5] = true;
    ASSERT_TRUE(grantAnswered(200, acceptedAnswer(std::vector<CollectionFlags>(12, firstPieces(0)),
                                                  {after}, {firstPieces(0), firstPieces(0)})));
    EXPECT_EQ(UserData::getInstance()->getCollection(10000), after);
    EXPECT_NE(node("close_button"), nullptr);
    // Waits past the two-second delay; checked earlier, a stamp still to come could be mistaken
    // for none.
    tester.advance(3);
    EXPECT_EQ(node("stamp"), nullptr);
}

TEST_F(CollectionDetailLayerTest, ARefusedOrFailedGrantChangesNothingButStillLetsThePlayerOut) {
    struct Case {
        const char* what;
        long code;  // 0: no answer at all
        std::string body;
    };
    // An answer that would complete the collection. It is used in the failing cases so that
    // applying it by mistake shows up as sixteen pieces and a stamp.
    const std::string completing =
        acceptedAnswer(std::vector<CollectionFlags>(12, firstPieces(16)), {firstPieces(16)},
                       {firstPieces(16), firstPieces(16)});
    std::string refused = completing;
    // The text replaced is ten characters long, and its first occurrence is in the result packet,
    // which comes first in the body.
    refused.replace(refused.find("\"status\":0"), 10, "\"status\":3");
    const Case cases[] = {
        {"no answer", 0, ""},
        {"status 500 with a good body", 500, completing},
        {"an HTML page", 200, "<html>busy</html>"},
        {"a refusal", 200, refused},
        {"accepted without tables", 200, R"({"result_packet":{"status":0,"message":""}})"},
        {"no result packet", 200, R"({"collection_packet":[[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Piece 2 is the only one missing, so a wrongly accepted grant would complete the set.
        // Flags and `closed` are set anew for each case because the cases share one fixture.
        setCollection(0, allBut(2));
        closed = 0;
        open(0, true);
        // Code 0 stands for a connection that failed, which the fake service reports through a
        // call of its own, so grantAnswered cannot serve here.
        const bool answered =
            c.code == 0 ? http->fail("Collection") : http->respond("Collection", c.code, c.body);
        ASSERT_TRUE(answered);
        tester.frame();
        EXPECT_EQ(UserData::getInstance()->getCollection(0), allBut(2)) << "pieces as they were";
        EXPECT_FALSE(detail->isIndicatorShown());
        EXPECT_EQ(tester.findByName("dialog", detail), nullptr) << "no message";
        ASSERT_NE(node("close_button"), nullptr);
        tester.advance(3);
        EXPECT_EQ(node("stamp"), nullptr);
        EXPECT_EQ(node("new_piece")->getOpacity(), 255) << "the piece still jumped in";
        ASSERT_TRUE(tester.tap("close_button"));
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(CollectionDetailLayerTest, AGrantWhoseDetailLeavesBeforeTheAnswerCallsNobody) {
    setCollection(1, firstPieces(4));
    open(1, true);
    // Running another scene takes the detail off the screen without its close button, so the
    // callback must stay silent.
    tester.run(engine::Scene::create());
    tester.advance(0.1);
    // The request can still be answered although its detail has left. The second list is full and
    // belongs to id 1, so applying it would raise the count from 4 to 16. From here on the test
    // reads only the counter and the user data, as `detail` may no longer exist.
    ASSERT_TRUE(http->respond("Collection", 200,
                              acceptedAnswer({firstPieces(16), firstPieces(16)}, {}, {})));
    tester.frame();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(UserData::getInstance()->getCollectionCount(1), 4) << "the answer was dropped";
}

TEST_F(CollectionDetailLayerTest, TheNavigationCallOpensTheDetailInTheModeAsked) {
    // Puts the builder into the navigation's shared table of screens; without it the two
    // navigation calls below would have nothing to build the detail with.
    CollectionDetailLayer::installNavigation();
    root = showRoot();
    setCollection(10000, firstPieces(1));
    int calls = 0;
    Node* shown = Navigation::showCollectionDetail(root, 2000, 10000, true, [&] { ++calls; });
    auto* opened = dynamic_cast<CollectionDetailLayer*>(shown);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getParent(), root);
    EXPECT_EQ(opened->getLocalZOrder(), 2000);
    EXPECT_EQ(opened->getCollectionId(), 10000);
    EXPECT_TRUE(opened->isGrantMode());
    tester.frame();
    // Answering by the full tournament path also shows that id 10000 passed through the navigation
    // unchanged. The refusal still brings the close button, which the tap below needs.
    ASSERT_TRUE(http->respond("/tournament/setCollectionInfo", 200,
                              R"({"result_packet":{"status":3,"message":"no round"}})"));
    tester.frame();
    ASSERT_TRUE(tester.tap("close_button"));
    EXPECT_EQ(calls, 1);

    // The same call without a callback, in view mode.
    Node* viewed = Navigation::showCollectionDetail(root, 1000, 5, false);
    ASSERT_NE(dynamic_cast<CollectionDetailLayer*>(viewed), nullptr);
    EXPECT_FALSE(static_cast<CollectionDetailLayer*>(viewed)->isGrantMode());
    // The table of screens outlives the test, so the builder is taken out again to keep it from
    // reaching the tests that follow.
    Navigation::screens().collectionDetail = nullptr;
}

}  // namespace
