// CollectionDetailLayer: one collection's puzzle, to view or to grant a piece into.
#include "game/meta/CollectionDetailLayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/draw/Label.h"
#include "engine/draw/ParticleSystem.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/ui/Button.h"
#include "game/app/Navigation.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"

using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {
// Collections.
constexpr int kTournamentBase = UserData::kTournamentCollectionBase;
constexpr int kSpecialBase = UserData::kSpecialCollectionBase;
// The remainder by this number turns an id into an index within its kind, so 20001 becomes 1 and
// 10000 becomes 0.
constexpr int kIndexModulus = 10000;
// Must stay a power of two, because randomPiece() uses kPieceCount - 1 as a bit mask. With sixteen
// pieces and kGridColumns at 4, the grid also has exactly four rows, which kTopRowY relies on.
constexpr int kPieceCount = UserData::kPieceCount;
constexpr int kGridColumns = 4;
constexpr float kPieceStep = 94;
// Three steps of 94 make 282, so the fourth row ends at y 0 and kPuzzleOrigin alone sets the
// height of the puzzle's bottom edge.
constexpr float kTopRowY = 282;

constexpr const char* kRegularDescriptions[] = {
    "Way to eternity...\nComplete a map of the secret journey!",
    "Royal Family tombs on the west coast of the Nile.\nFind the King's artifacts!",
    "The soul of the dead will appease the gods and there will be a secret passage to the right "
    "way!",
    "The city of the 100 gates.\nCollect all the jewels to solve the riddle!",
    "The Nile river, a passage that leads to death and the afterlife. Collect all the gifts of "
    "the Nile!",
    "The Sphinx has a symbol of Lion's power and human wisdom. Collect all the pieces of the "
    "Sphinx!",
    "Oh Ammon, of great power! Are my offerings and prayers futile the thee?",
    "Great Pyramid among Pyramids.\nWhy did they build the largest and the most complex?",
    "Memnon, who was missing the goddess of dawn...\nCollect the messages he left!",
    "Tutankhamen who became the Ovantis at the age of 10, there are lingering questions about "
    "his sudden death.",
    "My mani is Ozymandias, king of kings: Look on my works, ye Mighty, and despair!\n- Ramesses "
    "II",
    "Hathor was a goddess of music, dancing, pleasure and fertility who helped women in "
    "childbirth.",
};
constexpr const char* kSpecialDescriptions[] = {
    "Collect hieroglyphs carved on the ice, before they melt!",
    "The goddess of love, Hathor has prepared special gift for you. Get possession of the gifts!",
};
constexpr const char* kTournamentDescription =
    "Find the pieces of the blessings of the goddess dwells in the tournaments.";
// Daily credits of a complete collection: one entry per theme; every other collection gives the
// same.
constexpr int kThemeDailyCredits[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kOtherDailyCredits = 2;

// Picture names, by the picture number (index + 1) and the piece.
constexpr const char* kRegularPicture = "images/CollectionDetailImages/puzzle_%02d.png";
constexpr const char* kRegularPiece = "images/CollectionDetailImages/puzzle_%02d_%02d.png";
constexpr const char* kTournamentPicture =
    "images/CollectionDetailImages/puzzle_tournament_%02d.png";
// The first number is the index plus one, while the second is the piece counted from zero: piece 5
// of collection 10000 reads puzzle_tournament_01_05.png.
constexpr const char* kTournamentPiece =
    "images/CollectionDetailImages/puzzle_tournament_%02d_%02d.png";
constexpr const char* kSpecialPicture = "images/CollectionDetailImages/puzzle_special_%02d.png";
constexpr const char* kSpecialPiece = "images/CollectionDetailImages/puzzle_special_%02d_%02d.png";

// Grant requests.
constexpr const char* kRegularGrantPath = "/user_new/setCollectionInfo";
constexpr const char* kTournamentGrantPath = "/tournament/setCollectionInfo";
constexpr const char* kSpecialGrantPath = "/user_new/setSpecialCollectionInfo";
constexpr const char* kGrantQueryKey = "?collectionInfo=";
// Random pieces tried before a piece not owned is picked directly.
constexpr int kNotOwnedDrawLimit = 64;

// Both modes.
constexpr const char* kPanelImage = "images/CollectionDetailImages/collection_bg.png";
// The puzzle's bottom row stands above the panel's bottom border.
constexpr Vec2 kPuzzleOrigin{30, 48};
// A missing piece's slot is outlined, so the puzzle's shape shows before it is complete.
constexpr const char* kSlotImage = "images/frame_box_inner.png";
constexpr engine::Rect kSlotInsets{20, 20, 10, 10};
constexpr uint8_t kSlotOpacity = 150;
constexpr const char* kDescriptionFont = ResourceNames::kTitleFont;
constexpr float kDescriptionSize = 20;
constexpr Color4B kDescriptionColor{255, 255, 0, 255};
// Yellow on the light panel needs an edge to be read.
constexpr Color4B kDescriptionOutline{120, 60, 0, 255};
constexpr int kDescriptionOutlineWidth = 2;
// Lines a little closer than the font's own, so the longest descriptions stay clear of the
// completion reward.
constexpr float kDescriptionLineSpacing = -3;
// The text box's top-left corner: a 265 x 105 box centred at (575, 350). The box grows downwards
// when a description needs more lines, so no text is cut off.
constexpr float kDescriptionWidth = 265;
// Works out to (442.5, 402.5) in the panel. The label is anchored at its top-left corner, so extra
// lines move only its lower edge.
constexpr Vec2 kDescriptionPos{575 - 265 / 2.0f, 350 + 105 / 2.0f};
constexpr Vec2 kClosePos{790, 508};
constexpr const char* kStampImage = "images/CollectionDetailImages/stamp.png";

// View mode.
constexpr Vec2 kPicturePos{373, 470};
constexpr const char* kHeadingFont = ResourceNames::kTitleFont;
constexpr float kHeadingSize = 32;
// A deep orange that reads on the light panel.
constexpr Color4B kHeadingColor{176, 70, 0, 255};
constexpr Color4B kHeadingOutline{120, 45, 0, 255};
constexpr int kHeadingOutlineWidth = 2;
constexpr const char* kCompletionTitle = "Completion Reward";
constexpr Vec2 kCompletionTitlePos{442, 227};
constexpr const char* kChipIcon = "images/CollectionDetailImages/icon_chip_46.png";
constexpr Vec2 kChipIconPos{465, 200};
constexpr const char* kBodyFont = ResourceNames::kMediumFont;
constexpr Color4B kDarkGrey{64, 64, 64, 255};
constexpr const char* kDailyCreditsText = "+%d Daily Credits";
constexpr float kDailyCreditsSize = 24;
constexpr Vec2 kDailyCreditsPos{495, 200};
// Takes the same credit number as kDailyCreditsText; buildViewMode() formats both from one value,
// so the two labels agree.
constexpr const char* kCompletionText =
    "Complete this\nCollection to get\n%d extra Bingo Chips\nper day!";
constexpr float kCompletionTextSize = 20;
constexpr Vec2 kCompletionTextPos{442, 170};
constexpr Vec2 kViewStampPos{710, 35};
constexpr float kViewStampScale = 0.7f;

// Grant mode.
constexpr const char* kGrantTitle = "images/CollectionDetailImages/title_collection_reward.png";
constexpr Vec2 kGrantTitlePos{370, 480};
constexpr const char* kGrantSound = "sounds/collection_rewards.mp3";
constexpr float kGrantSoundDelay = 0.5f;
constexpr const char* kCongratulations = "Congratulations!";
constexpr const char* kReceivedText = "You received\ncollection item!";
constexpr float kReceivedSize = 24;
constexpr Vec2 kReceivedPos{442, 216};
constexpr Vec2 kNewPieceStart{568, 156};
constexpr float kNewPieceStartScale = 1.5f;
constexpr float kNewPieceFadeTime = 1;
constexpr float kNewPieceJumpTime = 1;
constexpr float kNewPieceJumpHeight = 100;
constexpr const char* kBubbles = "images/Particle/particle_bubble.plist";
// Equal to kNewPieceFadeTime, and kBubblesMoveTime equals kNewPieceJumpTime, so the bubbles wait
// while the piece fades in and travel while it jumps. Change the pairs together.
constexpr float kBubblesDelay = 1;
constexpr float kBubblesMoveTime = 1;
constexpr Vec2 kGrantStampPos{603, 105};
constexpr float kGrantStampStartScale = 2.5f;
// The fade and the jump of the new piece take 1 + 1 = 2 seconds. This delay counts from the
// server's answer, which comes after the request made while the layer is built, so the stamp does
// not fall before the piece has landed.
constexpr float kGrantStampDelay = 2;
constexpr float kGrantStampTime = 0.5f;

// Above the puzzle's pieces: the piece that jumps in, its bubbles, then the stamp.
constexpr int kNewPieceZOrder = 10;
constexpr int kBubblesZOrder = 11;
constexpr int kStampZOrder = 20;
constexpr int kCloseZOrder = 30;

// A heading in the completion reward's style, standing on `position` with its left edge there.
Label* heading(const std::string& text, const Vec2& position) {
    Label* label = Label::createWithTTF(text, kHeadingFont, kHeadingSize);
    label->setTextColor(kHeadingColor);
    label->enableOutline(kHeadingOutline, kHeadingOutlineWidth);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    label->setPosition(position);
    return label;
}

// Body text in dark grey, anchored as asked.
Label* bodyText(const std::string& text, float size, const Vec2& anchor, const Vec2& position) {
    Label* label = Label::createWithTTF(text, kBodyFont, size);
    label->setTextColor(kDarkGrey);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    return label;
}

// The mask keeps the low bits of the random number, which gives an even spread over 0..15 without
// a division: a draw of 37 gives 37 & 15 = 5.
int randomPiece() {
    return static_cast<int>(engine::Random::get().next32() & (kPieceCount - 1));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Collections by id

CollectionKind CollectionDetailLayer::kindOf(int id) {
    // The bases are tested from the highest down, since a special id also passes the tournament
    // test. An id below both bases, negative ones included, counts as Regular.
    if (id >= kSpecialBase) return CollectionKind::Special;
    if (id >= kTournamentBase) return CollectionKind::Tournament;
    return CollectionKind::Regular;
}

int CollectionDetailLayer::indexOf(int id) {
    // The remainder keeps the sign of the id, so -1 stays -1. That is why the lookups for regular
    // collections test for index >= 0 before reading a table.
    return id % kIndexModulus;
}

const char* CollectionDetailLayer::grantPath(int id) {
    // The kind is carried by the path alone, because the request itself holds only the index: ids
    // 1 and 20001 both send index 1 but go to different paths.
    switch (kindOf(id)) {
        case CollectionKind::Tournament:
            return kTournamentGrantPath;
        case CollectionKind::Special:
            return kSpecialGrantPath;
        case CollectionKind::Regular:
            break;
    }
    return kRegularGrantPath;
}

std::string CollectionDetailLayer::descriptionOf(int id) {
    const int index = indexOf(id);
    switch (kindOf(id)) {
        case CollectionKind::Regular:
            // A regular id without an entry, such as 12, gives an empty description instead of a
            // read past the end of the table.
            if (index >= 0 && index < static_cast<int>(std::size(kRegularDescriptions)))
                return kRegularDescriptions[index];
            return "";
        case CollectionKind::Special:
            // No lower bound is needed here: a special id is at least kSpecialBase, so its
            // remainder cannot be negative. Id 20002 has index 2, past the two entries, and gets
            // an empty text.
            if (index < static_cast<int>(std::size(kSpecialDescriptions)))
                return kSpecialDescriptions[index];
            return "";
        case CollectionKind::Tournament:
            break;
    }
    return kTournamentDescription;
}

int CollectionDetailLayer::dailyCreditsOf(int id) {
    const int index = indexOf(id);
    // The table covers regular collections only. Special and tournament ids have small indices
    // too, so without the test of the kind they would read the themes' entries.
    if (kindOf(id) == CollectionKind::Regular && index >= 0 &&
        index < static_cast<int>(std::size(kThemeDailyCredits)))
        return kThemeDailyCredits[index];
    return kOtherDailyCredits;
}

std::string CollectionDetailLayer::pictureName(int id) {
    // Picture files count from 1 and indices from 0, so theme 0 uses puzzle_01.png and 20001 uses
    // puzzle_special_02.png.
    const int number = indexOf(id) + 1;
    switch (kindOf(id)) {
        case CollectionKind::Tournament:
            return format(kTournamentPicture, number);
        case CollectionKind::Special:
            return format(kSpecialPicture, number);
        case CollectionKind::Regular:
            break;
    }
    return format(kRegularPicture, number);
}

std::string CollectionDetailLayer::pieceName(int id, int piece) {
    const int number = indexOf(id) + 1;
    switch (kindOf(id)) {
        case CollectionKind::Tournament:
            return format(kTournamentPiece, number, piece);
        case CollectionKind::Special:
            return format(kSpecialPiece, number, piece);
        case CollectionKind::Regular:
            break;
    }
    return format(kRegularPiece, number, piece);
}

// ---------------------------------------------------------------------------------------------
// Pieces and the draw

Vec2 CollectionDetailLayer::getPuzzlePosition(int index) {
    // The remainder gives the column and the quotient gives the row, counted from the top. Piece 6
    // is in column 2 of row 1, at (2 * 94, 282 - 94) = (188, 188).
    return Vec2(kPieceStep * static_cast<float>(index % kGridColumns),
                kTopRowY - kPieceStep * static_cast<float>(index / kGridColumns));
}

int CollectionDetailLayer::ownedCount(const Pieces& owned) {
    return static_cast<int>(std::count(owned.begin(), owned.end(), true));
}

int CollectionDetailLayer::drawPiece(const Pieces& owned, int notDuplicatePercent) {
    const int count = ownedCount(owned);
    // The percentage cannot matter in these two cases: with nothing owned any piece is new, and
    // with everything owned no piece is. The early return also spends just one random number.
    if (count == 0 || count == kPieceCount) return randomPiece();
    const uint32_t chance = engine::Random::get().next32();
    // The remainder is 0..99, so a percentage of 0 never forces a new piece and 100 or more does
    // so each time. The signed 64-bit cast keeps a negative percentage negative; compared as
    // unsigned it would turn into a huge number and match every draw.
    if (static_cast<int64_t>(chance % 100) < notDuplicatePercent)
        if (std::optional<int> piece = drawPieceNotOwned(owned)) return *piece;
    // This draw can still hit a missing piece. With 8 of 16 owned and a percentage of 40, the
    // chance of a new piece is 40% + 60% * 8/16 = 70%.
    return randomPiece();
}

std::optional<int> CollectionDetailLayer::drawPieceNotOwned(const Pieces& owned) {
    // Collected before drawing for two reasons: an empty list shows at once that no draw can
    // succeed, and the list serves the direct pick if the random tries run out.
    std::vector<int> missing;
    for (int i = 0; i < kPieceCount; ++i)
        if (!owned[static_cast<std::size_t>(i)]) missing.push_back(i);
    if (missing.empty()) return std::nullopt;
    // Throwing away owned pieces leaves each missing piece equally likely. With a single piece
    // missing, a try hits it once in 16, and all 64 tries miss in about 1.6% of cases, so the pick
    // below does get used.
    for (int tries = 0; tries < kNotOwnedDrawLimit; ++tries) {
        const int piece = randomPiece();
        if (!owned[static_cast<std::size_t>(piece)]) return piece;
    }
    // The list is known not to be empty here, so the remainder has a divisor of at least one.
    return missing[engine::Random::get().next32() % missing.size()];
}

// ---------------------------------------------------------------------------------------------
// The layer

CollectionDetailLayer* CollectionDetailLayer::create(int id, bool grant, Callback callback) {
    auto* layer = new CollectionDetailLayer();
    // A failed init() gives up the reference made by new and returns null, so callers must test
    // the result. On success autorelease() hands that reference over, and the caller has to attach
    // the layer to a parent to keep it.
    if (!layer->init(id, grant, std::move(callback))) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CollectionDetailLayer::init(int id, bool grant, Callback callback) {
    if (!Common::init()) return false;
    setOpacity(kDimOpacity);
    modalLayer(this);
    // Set before anything is built: addOwnedPieces(), the description and both build methods read
    // id_, and the choice of mode below reads grant_.
    id_ = id;
    grant_ = grant;
    callback_ = std::move(callback);

    panel_ = Sprite::create(kPanelImage);
    panel_->setName("detail_panel");
    const Size& area = getContentRoot()->getContentSize();
    panel_->setPosition(area.width / 2, area.height / 2);
    getContentRoot()->addChild(panel_);
    // The pieces hang under their own node, so getPuzzlePosition() can count from the puzzle's
    // corner. As a child of the panel, the node follows the panel's opening animation.
    puzzleArea_ = Node::create();
    puzzleArea_->setName("puzzle_area");
    puzzleArea_->setPosition(kPuzzleOrigin);
    panel_->addChild(puzzleArea_);
    popIn(panel_);

    addOwnedPieces();

    Label* description = Label::createWithTTF(
        descriptionOf(id_), kDescriptionFont, kDescriptionSize, Size(kDescriptionWidth, 0),
        engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    description->setName("description");
    description->setTextColor(kDescriptionColor);
    description->enableOutline(kDescriptionOutline, kDescriptionOutlineWidth);
    description->setLineSpacing(kDescriptionLineSpacing);
    description->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    description->setPosition(kDescriptionPos);
    panel_->addChild(description);

    if (grant_)
        buildGrantMode();
    else
        buildViewMode();
    return true;
}

void CollectionDetailLayer::addOwnedPieces() {
    // Read once, before any grant is sent, so in grant mode the puzzle shows the state before the
    // new piece. The granted cell is still an outlined slot if the piece is new, or already filled
    // if it is a duplicate.
    const Pieces owned = UserData::ownedPieces(UserData::getInstance()->getCollection(id_));
    for (int i = 0; i < kPieceCount; ++i) {
        if (!owned[static_cast<std::size_t>(i)]) {
            engine::Scale9Sprite* slot = engine::Scale9Sprite::create(kSlotImage, kSlotInsets);
            slot->setName("slot_" + std::to_string(i));
            // A slot is stretched to exactly one grid step, so the outlines of neighbouring
            // missing pieces meet without a gap.
            slot->setPreferredSize(Size(kPieceStep, kPieceStep));
            slot->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            slot->setPosition(getPuzzlePosition(i));
            slot->setOpacity(kSlotOpacity);
            puzzleArea_->addChild(slot);
            continue;
        }
        Sprite* piece = Sprite::create(pieceName(id_, i));
        piece->setName("piece_" + std::to_string(i));
        // getPuzzlePosition() returns the cell's bottom-left corner, so pieces and slots must both
        // be anchored there; a centred anchor would shift them by half their size.
        piece->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        piece->setPosition(getPuzzlePosition(i));
        puzzleArea_->addChild(piece);
    }
}

void CollectionDetailLayer::buildViewMode() {
    // Nothing is sent in this mode, so the layer can be closed from the start. Grant mode leaves
    // the button to the request's handler.
    addCloseButton();

    Sprite* picture = Sprite::create(pictureName(id_));
    picture->setName("collection_picture");
    picture->setPosition(kPicturePos);
    panel_->addChild(picture);

    Label* title = heading(kCompletionTitle, kCompletionTitlePos);
    title->setName("completion_title");
    panel_->addChild(title);

    Sprite* chip = Sprite::create(kChipIcon);
    chip->setName("chip_icon");
    chip->setPosition(kChipIconPos);
    panel_->addChild(chip);

    const int credits = dailyCreditsOf(id_);
    Label* daily = bodyText(format(kDailyCreditsText, credits), kDailyCreditsSize,
                            Vec2::ANCHOR_MIDDLE_LEFT, kDailyCreditsPos);
    daily->setName("daily_credits");
    panel_->addChild(daily);

    Label* completion = bodyText(format(kCompletionText, credits), kCompletionTextSize,
                                 Vec2::ANCHOR_TOP_LEFT, kCompletionTextPos);
    completion->setName("completion_text");
    panel_->addChild(completion);

    // Only a full puzzle is stamped. The stamp is shown at once, in its small resting form, as
    // there is no arriving piece to wait for.
    if (UserData::getInstance()->getCollectionCount(id_) == kPieceCount) addStamp(false);
}

void CollectionDetailLayer::buildGrantMode() {
    Sprite* title = Sprite::create(kGrantTitle);
    title->setName("grant_title");
    title->setPosition(kGrantTitlePos);
    panel_->addChild(title);
    // The delay runs on the layer, not on the title, and the callback captures nothing, so it does
    // not depend on any node built here.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kGrantSoundDelay),
        engine::CallFunc::create([] { Common::playEffectSound(kGrantSound); })));

    // Without configuration data the percentage falls back to 0, which makes the draw a plain
    // random one that may give a duplicate.
    const std::shared_ptr<ConfigData>& config = UserData::getInstance()->getConfigData();
    // The draw must come before sendGrant() and animateNewPiece(). Both read grantedPiece_, so the
    // piece reported to the server and the piece shown are the same one; before the draw the field
    // holds -1.
    grantedPiece_ = drawPiece(UserData::ownedPieces(UserData::getInstance()->getCollection(id_)),
                              config ? config->collection_not_duplicate : 0);
    sendGrant();

    Label* congratulations = heading(kCongratulations, kCompletionTitlePos);
    congratulations->setName("congratulations");
    panel_->addChild(congratulations);
    Label* received = bodyText(kReceivedText, kReceivedSize, Vec2::ANCHOR_TOP_LEFT, kReceivedPos);
    received->setName("received_text");
    panel_->addChild(received);

    animateNewPiece();
}

void CollectionDetailLayer::sendGrant() {
    // Paired with the stopIndicator() in onHttpRequestCompleted_SetCollectionInfo(), which runs
    // whatever the answer was.
    startIndicator();
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    // The order is user id, collection index, piece. Piece 5 of collection 20001 is sent as {user
    // id, 1, 5}; a missing user packet puts 0 in the first place.
    const std::string payload =
        RequestEnvelope::makePayload({user ? user->user_id : 0, indexOf(id_), grantedPiece_});
    // The pending list holds the request; the handler holds this layer by plain pointer, which
    // is safe because leaving the screen cuts the handler.
    sendRequest(grantPath(id_), kGrantQueryKey, payload,
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_SetCollectionInfo(client, response);
                });
}

void CollectionDetailLayer::animateNewPiece() {
    Sprite* piece = Sprite::create(pieceName(id_, grantedPiece_));
    piece->setName("new_piece");
    // The piece is a child of the panel, not of the puzzle area, so that its z-order can lift it
    // above the whole puzzle. Its positions are therefore panel coordinates.
    piece->setPosition(kNewPieceStart);
    piece->setOpacity(0);
    piece->setScale(kNewPieceStartScale);
    panel_->addChild(piece, kNewPieceZOrder);
    const Size& size = piece->getContentSize();
    // Converts the cell's corner into panel coordinates and then to the sprite's centre, since
    // this sprite keeps its centred anchor, unlike those in the grid. For piece 6 and a 94 x 94
    // picture that is (30 + 188 + 47, 48 + 188 + 47) = (265, 283).
    const Vec2 cell =
        kPuzzleOrigin + getPuzzlePosition(grantedPiece_) + Vec2(size.width / 2, size.height / 2);
    // The piece fades in at its enlarged size for one second. It then jumps and shrinks to normal
    // size over the same second, so it reaches its cell at the scale of its neighbours.
    piece->runAction(engine::Sequence::create(
        engine::FadeIn::create(kNewPieceFadeTime),
        engine::Spawn::create(
            engine::JumpTo::create(kNewPieceJumpTime, cell, kNewPieceJumpHeight, 1),
            engine::ScaleTo::create(kNewPieceJumpTime, 1.0f))));

    engine::ParticleSystem* bubbles = engine::ParticleSystem::create(kBubbles);
    bubbles->setName("bubbles");
    // No pointer to the particles is kept, so they have to take themselves off the panel when they
    // finish.
    bubbles->setAutoRemoveOnFinish(true);
    bubbles->setPosition(kNewPieceStart);
    panel_->addChild(bubbles, kBubblesZOrder);
    bubbles->runAction(engine::Sequence::create(engine::DelayTime::create(kBubblesDelay),
                                                engine::MoveTo::create(kBubblesMoveTime, cell)));
}

void CollectionDetailLayer::addStamp(bool afterGrant) {
    Sprite* stamp = Sprite::create(kStampImage);
    stamp->setName("stamp");
    panel_->addChild(stamp, kStampZOrder);
    // The view mode stamp has no animation and returns here; everything below prepares the delayed
    // one.
    if (!afterGrant) {
        stamp->setPosition(kViewStampPos);
        stamp->setScale(kViewStampScale);
        return;
    }
    stamp->setPosition(kGrantStampPos);
    // Hidden and transparent until the delay ends. Show must come before the fade, because raising
    // the opacity of an invisible node would display nothing. The stamp then shrinks from 2.5 to 1
    // while it fades in over half a second.
    stamp->setVisible(false);
    stamp->setScale(kGrantStampStartScale);
    stamp->setOpacity(0);
    stamp->runAction(engine::Sequence::create(
        engine::DelayTime::create(kGrantStampDelay), engine::Show::create(),
        engine::Spawn::create(engine::ScaleTo::create(kGrantStampTime, 1.0f),
                              engine::FadeIn::create(kGrantStampTime))));
}

void CollectionDetailLayer::addCloseButton() {
    engine::Button* close = createCloseButton([this] { menuActionClose(); });
    close->setPosition(kClosePos);
    // The highest z-order on the panel, so the button stays above the stamp and the flying piece,
    // even though in grant mode it is added last of all.
    panel_->addChild(close, kCloseZOrder);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void CollectionDetailLayer::menuActionClose() {
    // Removal from the parent may drop the last reference to this layer while its own method is
    // still running. The local reference keeps it alive until the callback has returned.
    RefPtr<CollectionDetailLayer> keep = this;
    Callback callback = callback_;  // taken first: the removal may free what holds it
    removeFromParent();
    if (callback) callback();
}

void CollectionDetailLayer::onHttpRequestCompleted_SetCollectionInfo(
    engine::HttpClient*, engine::HttpResponse* response) {
    // The packet is used only if the answer was accepted; otherwise the pointer is null and the
    // block below is skipped as a whole.
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.accepted() ? answer.packet() : nullptr;
    // One filled table of the three is enough. An accepted answer with all three empty leaves the
    // player state as it was and brings no stamp.
    if (packet &&
        (!packet->collection_packet.empty() || !packet->tournament_collection_packet.empty() ||
         !packet->special_collection_packet.empty())) {
        UserData::getInstance()->refreshWithResponsePacket(packet);
        // Counted after the refresh, so the new piece is included. Only the total is tested, so a
        // collection that was already complete gets the stamp for a duplicate as well.
        if (UserData::getInstance()->getCollectionCount(id_) == kPieceCount) addStamp(true);
    }
    stopIndicator();
    // Outside the condition on purpose of the flow: a refused or failed grant also ends here, and
    // without the button the player could not leave the layer.
    addCloseButton();
}

// ---------------------------------------------------------------------------------------------
// Wiring

void CollectionDetailLayer::installNavigation() {
    // The builder captures nothing and can outlive any layer. It passes on the null that create()
    // returns on failure.
    Navigation::screens().collectionDetail = [](int id, bool grant,
                                                Navigation::Callback onClose) -> Node* {
        return CollectionDetailLayer::create(id, grant, std::move(onClose));
    };
}
