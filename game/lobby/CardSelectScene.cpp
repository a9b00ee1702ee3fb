// Card selection and the start of a round.
#include "game/lobby/CardSelectScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/UserDefault.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/StoredKeys.h"
#include "game/common/TextUtils.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/round/RoundRules.h"

using engine::Button;
using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::LayerColor;
using engine::Node;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kCountdownSound = "sounds/countdown.mp3";
constexpr const char* kCardSelectSound = "sounds/card_select.mp3";
constexpr const char* kMusic = "sounds/bgm_main%d.mp3";
constexpr float kMusicVolume = 0.7f;
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr float kPressedShrink = -0.1f;

// The background.
constexpr const char* kBackground = "images/BackgroundImages/game_bg.jpg";
constexpr const char* kTournamentBackground = "images/BackgroundImages/tournament_bg.jpg";

// The top bar (from the top-left or top-right corner of the screen).
constexpr const char* kSettingsImage = "images/CommonImages/btn_setting.png";
constexpr float kSettingsInset = 37;
constexpr const char* kLobbyImage = "images/CommonImages/btn_lobby.png";
constexpr Vec2 kLobbyFromTop{54, 57};
constexpr const char* kShopImage = "images/CommonImages/btn_shop.png";
constexpr Vec2 kShopFromTop{167, 57};
constexpr int kStatusPanelZOrder = 100;
constexpr float kStatusPanelX = -70;

// The buttons on the right (from the centre of the screen) and their counts.
constexpr const char* kPowerItemImage = "images/CardSelectImages/btn_poweritem.png";
constexpr const char* kPowerItemTitle = "POWER ITEM";
constexpr Vec2 kPowerItemPos{382, 150};
constexpr const char* kCollectionImage = "images/CardSelectImages/btn_collection.png";
constexpr const char* kCollectionTitle = "COLLECTION";
constexpr Vec2 kCollectionPos{382, 34};
constexpr const char* kPatternImage = "images/CardSelectImages/btn_bingowin.png";
constexpr const char* kPatternTitle = "MORE";
constexpr Vec2 kPatternPos{382, -107};
constexpr const char* kKeyImage = "images/CardSelectImages/btn_key.png";
constexpr Vec2 kKeyPos{382, -246};
constexpr float kKeyPressedShrink = -0.05f;
constexpr float kSideTitleSize = 24;
constexpr float kPatternTitleSize = 22;
constexpr float kSideTitleY = 24;             // the titles sit along the buttons' lower edge
constexpr Vec2 kPowerCountPos{85, 68};        // on the power-item button
constexpr Vec2 kCollectionCountPos{112, 68};  // right of the scarab
constexpr Vec2 kKeyCountPos{112, 45};
constexpr float kCountSize = 36;
constexpr float kOfSixteenSize = 24;
constexpr Color4B kCountColor{255, 239, 59, 255};
constexpr const char* kOfSixteen = "/16";

// The winning-patterns preview on its button.
// On the button's light tile, each picture fitted into it.
constexpr Vec2 kPreviewPos{85, 82};
constexpr float kPreviewSide = 70;
constexpr float kPreviewFrameTime = 0.5f;
// With the 13 normal pictures at 0.5 s each one loop lasts 6.5 s, so 30000 loops run for about 54
// hours: in practice the preview does not stop while the screen is open.
constexpr unsigned kPreviewLoops = 30000;
constexpr const char* kPatternFrame = "pt_%02d.png";
// Counts both the pt_ pictures of the preview and the win_w pictures of the popup, so the sheet
// needs numbers 1 to 13 of both series. kWinRows has heights for three rows of five, which limits
// this number to 15.
constexpr int kNormalPatternCount = 13;
// The tournament uses the same pt_ series as the normal preview, up to 29, both in the preview and
// in its popup.
constexpr int kTournamentPatternCount = 29;
constexpr const char* kSpecial1Frame = "win_s1.png";
constexpr const char* kGemPicture = "images/CardSelectImages/special_collect_%02d.png";
// One picture per gem of special room 2's bingo, shown in the order they are collected.
constexpr int kGemPictureCount = 5;

// The card area (from the centre of the screen).
constexpr const char* kRoundBackground = "images/CardSelectImages/round_bg.png";
constexpr Vec2 kCardAreaPos{-96, -45};
constexpr const char* kSelectTitle = "images/CardSelectImages/title_selectcards.png";
constexpr float kSelectTitleBelowTop = 10;
constexpr const char* kEyeOrnament = "images/icon_eye.png";
constexpr float kEyeOffset = 300;

// A card choice (offsets from the card area's centre: a 2 x 2 grid, 1 and 2 cards on the left).
constexpr const char* kChoiceImage = "images/btn_cardselect.png";
// Multiplied by 0 or 2 in addCardChoice(), so the two columns stand 320 apart, at -160 and 160
// from the middle of the card area.
constexpr float kChoiceColumnStep = 160;
constexpr float kChoiceFirstColumn = -160;
constexpr float kChoiceUpperRow = 70;
constexpr float kChoiceLowerRow = -130;
constexpr const char* kNormalCardPicture = "images/card_0.png";
constexpr const char* kSpecialCardPicture = "images/card_s%d.png";
constexpr Vec2 kFanFirstPos{40, 130};
constexpr Vec2 kFanStep{25, 5};
constexpr float kFanScale = 0.5f;
constexpr float kFanRotation = -15;
constexpr Vec2 kChoiceNumberPos{182, 148};
constexpr float kChoiceNumberSize = 70;
constexpr Color4B kChoiceNumberColor{255, 190, 40, 255};  // light enough on the blue card
constexpr int kChoiceNumberOutline = 2;
constexpr Vec2 kChoiceWordRight{214, 88};  // right-anchored: "CARDS" stays inside the frame
constexpr float kChoiceWordSize = 32;
constexpr const char* kPriceTag = "images/label_round.png";
constexpr Vec2 kPriceTagPos{115, 34};
constexpr float kPriceTagScale = 0.9f;
constexpr uint8_t kPriceTagOpacity = 192;
constexpr float kPriceSize = 32;
constexpr const char* kChipIcon = "images/CommonImages/icon_chip.png";
// About the price's own height, so the chip reads beside the number.
constexpr float kChipIconScale = 0.8f;
constexpr float kChoicePressedScale = 1.1f;
constexpr const char* kCheckMark = "images/CardSelectImages/icon_check_l.png";
// Marks the grow-in action, so that a press can stop just that one and leave other actions of the
// choice running.
constexpr int kGrowTag = 71;
// Each choice grows in a fifth of a second after the one before.
constexpr float kGrowFirstDelay = 0.5f;
constexpr float kGrowStagger = 0.2f;

// The tutorial's free card.
constexpr int kTutorialZOrder = 200;
constexpr const char* kTutorialPanel = "images/CommonImages/pop_bg_s3.png";
constexpr const char* kTutorialText =
    "You can buy up to\n4 Bingo Cards to play.\nBuy 1 card with Bingo Chips\nnow to play.";
constexpr float kTutorialTextSize = 25;
constexpr Vec2 kTutorialPanelFromCentre{230, -180};
constexpr const char* kTutorialArrow = "images/TutorialImages/tutorial_arrow.png";
constexpr float kArrowGap = 12;
constexpr float kArrowTime = 0.3f;
constexpr float kArrowTravel = 10;
constexpr unsigned kArrowLoops = 100000;

// Not enough chips.
constexpr const char* kNoChipsTitle = "Not Enough Chips";
constexpr const char* kNoChipsMessage = "You do not have enough Bingo Chips.\nGo and get some now!";
constexpr const char* kNoChipsButton = "OK";
// The server refused the start (chips it counts otherwise, a room not open, no tournament round
// left): its reason, and the choice is open again.
constexpr const char* kRefusedTitle = "Round Not Started";
constexpr const char* kRefusedButton = "OK";
constexpr const char* kUnreadableStart =
    "The server's answer could not be read.\nPlease try again.";

// The start request.
constexpr const char* kStartPath = "/user_new/getGameInfo";
constexpr const char* kStartQueryKey = "?playInfo=";

// The countdown.
constexpr int kCountdownZOrder = 1000;
// Marks the one-second wait between two ticks; goToLobby() uses it to stop the clock.
constexpr int kCountdownTag = 72;
constexpr int kCountdownShortest = 7;
constexpr int kCountdownSpread = 10;  // 7..16 s
constexpr int kCountdownSoundFrom = 3;
// One more than kCountdownSoundFrom, so the way to the lobby closes on the same tick on which the
// countdown sound begins.
constexpr int kLobbyLockedBelow = 4;
constexpr const char* kCountdownPanel = "images/CommonImages/black_bg.png";
constexpr const char* kTimerIcon = "images/CardSelectImages/timer.png";
constexpr const char* kStartsInText = "Game Starts In";
constexpr Vec2 kStartsInPos{200, 100};
constexpr float kStartsInSize = 32;
constexpr Color4B kStartsInColor{235, 192, 64, 255};
constexpr Color4B kStartsInOutline{64, 64, 64, 128};
constexpr Vec2 kCountdownLabelPos{550, 100};
constexpr float kCountdownLabelSize = 65;
constexpr Vec2 kCountdownFirstStop{-45, -60};
constexpr Vec2 kCountdownRest{-90, -60};
constexpr float kCountdownSlideTime = 0.3f;
constexpr float kCountdownSettleTime = 0.1f;

// Leaving.
constexpr const char* kLeaveTitle = "Return to Lobby?";
constexpr const char* kLeaveMessage = "Are you sure? New round is starting soon.";
constexpr const char* kLeaveOk = "Lobby";
constexpr const char* kLeaveCancel = "Cancel";

// The rating prompt.
constexpr const char* kPlayCountKey = "playcount";
constexpr const char* kDidReviewKey = "didReview";
constexpr const char* kDidTutorialKey = StoredKeys::kDidTutorial;
constexpr int kReviewAfterRounds = 4;
constexpr uint32_t kReviewChanceBelow = 20;  // a draw modulo 100 at most 19
constexpr const char* kReviewTitle = "Rate this game!";
constexpr const char* kReviewMessage = "Are you enjoying Ovantis?\nRate stars or give us a review!";
constexpr const char* kReviewOk = "OK";
constexpr const char* kReviewLater = "LATER";
constexpr const char* kStorePage = "market://details?id=com.corvane.Ovantis";

// The winning-patterns popup (positions inside the panel).
constexpr int kPatternPopupZOrder = 900;
constexpr const char* kPatternPanel = "images/CommonImages/pop_bg_s.png";
constexpr float kPatternPanelBelowMiddle = 20;
constexpr float kPatternTitleBelowTop = 40;
constexpr Vec2 kPatternCloseFromTopRight{40, 40};
constexpr const char* kNormalTitle = "images/CardSelectImages/title_pattern.png";
constexpr const char* kTournamentTitle = "images/CardSelectImages/title_pattern_tournament.png";
constexpr const char* kSpecial1Title = "images/CardSelectImages/title_pattern_s1.png";
constexpr const char* kSpecial2Title = "images/CardSelectImages/title_pattern_s2.png";
constexpr const char* kWinFrame = "win_w%02d.png";
constexpr float kWinStep = 127;
// One height per row, indexed by pattern number / 5. Patterns 0 to 12 reach rows 0, 1 and 2; a
// sixteenth pattern would read past the end.
constexpr float kWinRows[3] = {375, 248, 121};
constexpr int kWinPerRow = 5;
// Used both across and down, so the tournament pictures form a square grid.
constexpr float kTournamentStep = 77;
constexpr float kTournamentFirstRow = 400;
constexpr int kTournamentPerRow = 8;
// The sentence is split in three because the middle part has a colour of its own, and a label here
// has one text colour.
constexpr const char* kScoreTextStart = "Score will be based on number of";
constexpr const char* kScoreTextCoins = "total coins gathered";
constexpr const char* kScoreTextEnd =
    "on each round including Coin Item Bonus, Treasure Chests\nand Bingos won based on place.";
constexpr float kScoreTextSize = 21;
constexpr Color4B kScoreCoinsColor{255, 200, 128, 255};
// The light papyrus panel needs a dark edge round the white and light texts to be read.
constexpr Color4B kPanelTextOutline{70, 40, 15, 255};
constexpr int kPanelTextOutlineWidth = 2;
constexpr float kScoreFirstLineY = 112;
constexpr float kScoreRestY = 62;
constexpr float kSpecial1FrameY = 385;
constexpr float kTitleGap = 10;
constexpr const char* kSpecialNotice =
    "Notice: Instant Bingo will daub 3 cells and\nnot become an instant win.";
constexpr float kSpecialNoticeSize = 20;
constexpr float kSpecial1NoticeY = 120;
constexpr float kSpecial2NoticeY = 62;
constexpr uint32_t kPopDelaySteps = 10;  // a random 0 .. 0.09 s
constexpr const char* kSpecial2Board = "images/CardObjectImages/board_s2.png";
constexpr Vec2 kSpecial2BoardPos{375, 298};
constexpr float kSpecial2BoardScale = 0.72f;
constexpr const char* kChocolateMark = "images/CardSelectImages/mark_choco.png";
// Cell (c, r) of the board: 70 apart, the first at (45, 85) of the board picture.
constexpr Vec2 kBoardFirstCell{45, 85};
constexpr float kBoardCellStep = 70;
// Cell numbers 0 to 24, used as indices into the list of 25 marks. Keep them different from each
// other: each one fades its own mark and puts a gem in its place.
constexpr int kDemoGemCells[kGemPictureCount] = {3, 22, 6, 14, 15};
constexpr float kDemoFadeTime = 0.3f;
constexpr float kDemoGemLater = 0.5f;
// The last gem starts at 1 + 4 + 0.5 = 5.5 s and reaches its largest size at 6 s, so BINGO begins
// to pop just as the fifth gem lands.
constexpr float kDemoBingoAt = 6;
constexpr const char* kBingoPicture = "images/CardSelectImages/btn_bingo.png";
constexpr Vec2 kBingoOnBoard{184, 4};

// The middle in the node's own coordinates, which is what a child of that node needs for its
// position, not the node's place on the screen.
Vec2 centreOf(const Node* node) {
    const Size& size = node->getContentSize();
    return Vec2(size.width / 2, size.height / 2);
}

// A picture scaled to cover a box, centred on it.
Sprite* coveringPicture(const char* file, const Size& box) {
    Sprite* picture = Sprite::create(file);
    const Size& size = picture->getContentSize();
    // The larger of the two ratios is taken, so no edge of the box stays bare and the rest hangs
    // over. A box of 960 x 640 and a picture of 800 x 600 give 1.2 and about 1.07; at 1.2 the
    // picture is 960 x 720. An empty picture keeps its scale, as the division would have no
    // meaning.
    if (size.width > 0 && size.height > 0)
        picture->setScale(std::max(box.width / size.width, box.height / size.height));
    picture->setPosition(box.width / 2, box.height / 2);
    return picture;
}

// Position, anchor and parent are left to the caller. Several callers measure the label first to
// centre it together with a neighbour.
Label* textLabel(const std::string& text, const char* font, float size, const Color4B& color) {
    Label* label = Label::createWithTTF(text, font, size);
    label->setTextColor(color);
    return label;
}

// The pop of the popups' pictures: scale 0 to 1.1 in 0.5 s, 0.95 and 1 in 0.1 s each.
engine::FiniteTimeAction* popUp() {
    // Each call builds a new sequence, as the pictures each run their own. The node has to be set
    // to scale 0 beforehand; the sequence does not do it.
    return engine::Sequence::create(engine::ScaleTo::create(0.5f, 1.1f),
                                    engine::ScaleTo::create(0.1f, 0.95f),
                                    engine::ScaleTo::create(0.1f, 1.0f));
}

// The arrow's bounce: a squash while moving towards the target and back, for ever.
void bounce(Node* arrow, const Vec2& towards) {
    // The second half moves by exactly the opposite of the first and returns the scale to 1, so
    // the arrow is back at its start after each 0.6 s loop and does not drift.
    arrow->runAction(engine::Repeat::create(
        engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(kArrowTime, 0.8f, 1.3f),
                                  engine::MoveBy::create(kArrowTime, towards)),
            engine::Spawn::create(
                engine::ScaleTo::create(kArrowTime, 1.0f, 1.0f),
                engine::MoveBy::create(kArrowTime, Vec2(-towards.x, -towards.y)))),
        kArrowLoops));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

CardSelectScene::CardSelectScene() {
    // init() creates the preview and the patterns popup from frames of this sheet, so it is loaded
    // in the constructor, which runs first. The countdown sound is loaded early too, as it has to
    // play on its exact second.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kPatternSheet);
    engine::AudioEngine::getInstance()->preloadEffect(kCountdownSound);
}

// When create() gives null the scene is still returned, just without the layer, so the caller gets
// a scene in either case.
engine::Scene* CardSelectScene::scene(int roomCode) {
    engine::Scene* scene = engine::Scene::create();
    if (CardSelectScene* layer = create(roomCode)) scene->addChild(layer);
    return scene;
}

CardSelectScene* CardSelectScene::create(int roomCode) {
    return engine::makeAutoreleased<CardSelectScene>(roomCode);
}

// Puts the factory into Navigation's table of screens, so code that knows only Navigation can open
// this scene by room code. It has to run before the first such call.
void CardSelectScene::installNavigation() {
    Navigation::screens().cardSelect = [](int roomCode) { return scene(roomCode); };
}

// The 14 effects named here and the 75 number calls, m_1 to m_75, make 89 files. They are loaded
// once the server has accepted the start, not on entry, so a player who only looks at the screen
// does not pay for them.
std::vector<std::string> CardSelectScene::roundSounds() {
    std::vector<std::string> sounds = {
        "sounds/item_drop.mp3",     "sounds/item_get.mp3",
        "sounds/m_ready_go.mp3",    "sounds/m_round_over.mp3",
        "sounds/m_bad_bingo.mp3",   "sounds/m_bingo_1.mp3",
        "sounds/m_bingo_2.mp3",     "sounds/switch_card.mp3",
        "sounds/poweritem_use.mp3", "sounds/poweritem.mp3",
        "sounds/daub.mp3",          "sounds/undaub.mp3",
        "sounds/card_change.mp3",   "sounds/last_bingo_countdown.mp3",
    };
    for (int number = 1; number <= 75; ++number)
        sounds.push_back(format("sounds/m_%d.mp3", number));
    return sounds;
}

// Builds the parts that are there from the start: background, top bar, side buttons and the empty
// card area. The card choices are added in onEnter(), which also decides between the normal
// choices and the tutorial's. The side buttons come before refreshCounts(), which writes into
// their labels.
bool CardSelectScene::init(int roomCode) {
    if (!Common::init()) return false;
    setName("card_select");
    // With nothing stored the setting reads as off, and the volume is then left as it was.
    if (engine::UserDefault::getInstance()->getBoolForKey(StoredKeys::kMusicOn, false)) {
        engine::AudioEngine::getInstance()->setBackgroundMusicVolume(kMusicVolume);
        StaticVars::s_bgmVolume = kMusicVolume;
    }
    // Two tunes alternate by room: an even code gives bgm_main1 and an odd one bgm_main2.
    playBackgroundMusic(format(kMusic, roomCode % 2 + 1));

    roomCode_ = roomCode;
    // The last four digits of the code are the room within its group, and the digits before them
    // the group: 20003 splits into 2 and 3. The start request sends the same two halves.
    themeIndex_ = roomCode % 10000;
    selectedCardCount_ = 0;
    // -1 means that no countdown has begun. refreshClock() builds its panel on seeing it, and
    // menuActionLobby() relies on it while an answer is awaited.
    countdown_ = -1;
    choiceInProgress_ = false;
    UserData::getInstance()->refreshNumber();

    const int mode = StaticVars::s_gameMode;
    addChild(coveringPicture(mode == kModeTournament ? kTournamentBackground : kBackground,
                             getContentSize()),
             0);

    // The side buttons and card area are placed from the centre of the content root and the top
    // bar from its upper corners, while the background covers the whole layer.
    Node* root = getContentRoot();
    const Size area = root->getContentSize();
    const Vec2 centre(area.width / 2, area.height / 2);

    Button* settings = Button::create(kSettingsImage);
    settings->setName("settings_button");
    settings->setZoomScale(kPressedShrink);
    settings->setPosition(area.width - kSettingsInset, area.height - kSettingsInset);
    settings->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        Navigation::showSettings(this, kDialogZOrder);
    });
    root->addChild(settings);

    Button* lobby = Button::create(kLobbyImage);
    lobby->setName("lobby_button");
    lobby->setZoomScale(kPressedShrink);
    lobby->setPosition(kLobbyFromTop.x, area.height - kLobbyFromTop.y);
    lobby->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        menuActionLobby();
    });
    // The back key goes through the lobby button, so it meets the same checks in menuActionLobby()
    // as a touch.
    pressOnBackKey(lobby);
    root->addChild(lobby);

    Button* shop = Button::create(kShopImage);
    shop->setName("shop_button");
    shop->setZoomScale(kPressedShrink);
    shop->setPosition(kShopFromTop.x, area.height - kShopFromTop.y);
    shop->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showShopLayer(ShopTab::PowerItems);
    });
    root->addChild(shop);

    // The shared part of three of the side buttons; the click handler and count are added by each
    // caller. It captures init()'s locals by reference and so must not outlive this call.
    auto sideButton = [&](const char* image, const char* title, float titleSize, const Vec2& pos,
                          const char* name) {
        Button* button = Common::createTextButton(image, title, titleSize);
        button->setName(name);
        button->getTitleLabel()->enableShadow();
        button->getTitleLabel()->setPositionY(kSideTitleY);
        button->setPosition(centre + pos);
        root->addChild(button);
        return button;
    };

    Button* powerItems = sideButton(kPowerItemImage, kPowerItemTitle, kSideTitleSize, kPowerItemPos,
                                    "power_item_button");
    powerItems->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showShopLayer(ShopTab::PowerItems);
    });
    // Created empty; refreshCounts() fills it further down, once the key label exists as well.
    powerCountLabel_ = textLabel("", kNumberFont, kCountSize, kCountColor);
    powerCountLabel_->setName("power_item_count");
    powerCountLabel_->setPosition(kPowerCountPos);
    powerItems->addChild(powerCountLabel_, 2);

    Button* collection = sideButton(kCollectionImage, kCollectionTitle, kSideTitleSize,
                                    kCollectionPos, "collection_button");
    // Rooms count from 0 in each mode, so the tournament and the special rooms add a base of their
    // own to reach their part of the shared collection list. Both special modes use the same base.
    const int collectionIndex = mode == kModeTournament
                                    ? themeIndex_ + UserData::kTournamentCollectionBase
                                : (mode == kModeSpecial1 || mode == kModeSpecial2)
                                    ? themeIndex_ + UserData::kSpecialCollectionBase
                                    : themeIndex_;
    // The index is captured by value, because the local is gone by the time of a click.
    collection->addClickEventListener([this, collectionIndex](engine::Ref*) {
        playEffectSound(kClickSound);
        Navigation::showCollectionDetail(this, kPatternPopupZOrder, collectionIndex, false);
    });
    // "%d" then "/16" in a smaller white, as one line centred on the button.
    Label* pieces = textLabel(itoa(UserData::getInstance()->getCollectionCount(collectionIndex)),
                              kNumberFont, kCountSize, kCountColor);
    pieces->setName("collection_count");
    Label* ofSixteen = textLabel(kOfSixteen, kNumberFont, kOfSixteenSize, Color4B::WHITE);
    ofSixteen->setName("collection_of_sixteen");
    // The two labels have different sizes and are measured together: the first starts half the
    // joint width left of the wanted centre and the second follows at its right end. With widths
    // 40 and 30 around x 112 they start at 77 and 117.
    const float lineWidth = pieces->getContentSize().width + ofSixteen->getContentSize().width;
    pieces->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    pieces->setPosition(kCollectionCountPos.x - lineWidth / 2, kCollectionCountPos.y);
    ofSixteen->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    ofSixteen->setPosition(pieces->getPositionX() + pieces->getContentSize().width,
                           kCollectionCountPos.y - 4);
    collection->addChild(pieces, 2);
    collection->addChild(ofSixteen, 2);

    Button* patterns =
        sideButton(kPatternImage, kPatternTitle, kPatternTitleSize, kPatternPos, "pattern_button");
    patterns->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showWinningPattern();
    });
    // The looping preview of the room's winning patterns.
    engine::Animation* preview = nullptr;
    // Special room 2 shows gem pictures that are separate image files, so its animation is made
    // from files. The other modes take frames from the sheet loaded in the constructor.
    if (mode == kModeSpecial2) {
        std::vector<std::string> gems;
        for (int i = 1; i <= kGemPictureCount; ++i) gems.push_back(format(kGemPicture, i));
        preview = engine::Animation::createWithFiles(gems, kPreviewFrameTime, kPreviewLoops);
    } else {
        std::vector<std::string> frames;
        if (mode == kModeSpecial1) {
            frames.push_back(kSpecial1Frame);
        } else {
            const int count =
                mode == kModeTournament ? kTournamentPatternCount : kNormalPatternCount;
            for (int i = 1; i <= count; ++i) frames.push_back(format(kPatternFrame, i));
        }
        preview = engine::Animation::create(frames, kPreviewFrameTime, kPreviewLoops);
    }
    // The sprite starts with the animation's own first picture, so its size is known before the
    // animation runs. A frame says whether its name is a file or a sheet frame, and the two need
    // different create calls.
    const engine::Animation::Frame& first = preview->getFrames().front();
    Sprite* previewSprite =
        first.file ? Sprite::create(first.name) : Sprite::createWithSpriteFrameName(first.name);
    previewSprite->setName("pattern_preview");
    const Size& previewSize = previewSprite->getContentSize();
    // The longer side becomes 70, so the picture fits the tile without being distorted: 140 x 100
    // is scaled by 0.5 to 70 x 50. A picture without a size is left unscaled to avoid dividing by
    // zero.
    if (previewSize.width > 0 && previewSize.height > 0)
        previewSprite->setScale(kPreviewSide / std::max(previewSize.width, previewSize.height));
    previewSprite->setPosition(kPreviewPos);
    previewSprite->runAction(engine::Animate::create(preview));
    patterns->addChild(previewSprite, 2);

    Button* keys = Button::create(kKeyImage);
    keys->setName("key_button");
    keys->setZoomScale(kKeyPressedShrink);
    keys->setPosition(centre + kKeyPos);
    root->addChild(keys);
    keys->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showShopLayer(ShopTab::Keys);
    });
    keyCountLabel_ = textLabel("", kNumberFont, kCountSize, Color4B::WHITE);
    keyCountLabel_->setName("key_count");
    keyCountLabel_->setPosition(kKeyCountPos);
    keys->addChild(keyCountLabel_, 2);
    // Needs both count labels, so it cannot move above the creation of the key label.
    refreshCounts();

    // The special rooms and the tournament have rules of their own and show them at once. The
    // popup's presence also holds back the rating prompt in onEnter().
    if (mode != kModeNormal) showWinningPattern();

    Sprite* cardArea = Sprite::create(kRoundBackground);
    cardArea->setName("card_area");
    cardArea->setPosition(centre + kCardAreaPos);
    root->addChild(cardArea);
    Sprite* title = Sprite::create(kSelectTitle);
    title->setName("select_cards_title");
    const Size& areaSize = cardArea->getContentSize();
    const Vec2 titlePos(areaSize.width / 2, areaSize.height - kSelectTitleBelowTop);
    title->setPosition(titlePos);
    cardArea->addChild(title);
    // The same picture serves both sides, mirrored on the left, at an equal distance from the
    // title's centre.
    for (int side : {-1, 1}) {
        Sprite* eye = Sprite::create(kEyeOrnament);
        eye->setName(side < 0 ? "eye_left" : "eye_right");
        eye->setFlippedX(side < 0);
        eye->setPosition(titlePos.x + side * kEyeOffset, titlePos.y);
        cardArea->addChild(eye);
    }
    return true;
}

// Called after init(), when the shop reports back and when the server refuses a start. Without a
// user record the keys read 0. The collection count is not touched here; it is set once in init().
void CardSelectScene::refreshCounts() {
    UserData* user = UserData::getInstance();
    powerCountLabel_->setString(itoa(user->getPowerCount()));
    keyCountLabel_->setString(itoa(user->getUserPacket() ? user->getUserPacket()->keys : 0));
}

// ---------------------------------------------------------------------------------------------
// Entry

void CardSelectScene::onEnter() {
    Common::onEnter();
    UserData* user = UserData::getInstance();
    // The status panel belongs to UserData and is shared between screens, so it is moved here from
    // whichever parent has it. If it already hangs on this scene it is left alone.
    if (Common* panel = user->getStatusPan(); panel && panel->getParent() != this) {
        // Removal drops the old parent's hold on the panel. This reference keeps it alive until
        // addChild() gives it a new one.
        engine::RefPtr<Common> keep = panel;
        // No cleanup, so the panel is only detached and can go on working under its new parent.
        panel->removeFromParentAndCleanup(false);
        addChild(panel, kStatusPanelZOrder);
    }
    user->setStatusLevelVisible(false);
    user->setStatusTouchEnabled(true);
    if (Common* panel = user->getStatusPan()) {
        // A shop opened in the round or over its chests slid the panel above the screen (or is
        // sliding it there): here it stands in its place.
        panel->stopAllActions();
        panel->setPosition(kStatusPanelX, 0);
    }

    if (getContentRoot()->getChildByName("card_choice_1") ||
        getChildByName("tutorial_choice_layer"))
        return;  // entered before: the choices are there already
    // State 1 is the tutorial's turn at this screen: the free card replaces the normal choices,
    // and the rating prompt is not asked.
    if (StaticVars::tutorialState == 1) {
        showTutorialChoice();
        return;
    }
    // The choices come before the prompt, so they are already growing in underneath when it
    // appears.
    for (int cards = 1; cards <= 4; ++cards) addCardChoice(getContentRoot(), cards, true);
    showReviewPrompt();
}

// Builds one choice and adds it to the parent with its grow-in action running. The position is
// worked out from the content root, so a different parent must have the same size and place. The
// name ends in the card count and is used later to find the chosen button again.
Node* CardSelectScene::addCardChoice(Node* parent, int cardCount, bool touchable) {
    const int i = cardCount - 1;
    const Size& area = getContentRoot()->getContentSize();
    const Vec2 cardArea = Vec2(area.width / 2, area.height / 2) + kCardAreaPos;

    Button* choice = Button::create(kChoiceImage);
    choice->setName("card_choice_" + itoa(cardCount));
    // The whole-number division i / 2 * 2 gives 0, 0, 2, 2, so counts 1 and 2 stand at x -160 and
    // counts 3 and 4 at 160. Odd counts take the upper row at 70 and even ones the lower at -130.
    choice->setPosition(cardArea + Vec2((i / 2 * 2) * kChoiceColumnStep + kChoiceFirstColumn,
                                        i % 2 == 0 ? kChoiceUpperRow : kChoiceLowerRow));

    const int mode = StaticVars::s_gameMode;
    // Special rooms have a card picture each, numbered from 1 while the theme counts from 0: theme
    // 0 shows card_s1.
    const std::string cardPicture = (mode == kModeSpecial1 || mode == kModeSpecial2)
                                        ? format(kSpecialCardPicture, themeIndex_ + 1)
                                        : kNormalCardPicture;
    // Each further card is moved 25 right and 5 up and lies over the one before. The fourth is at
    // (115, 145) with z-order 4, still below the number and word at 10.
    for (int k = 0; k < cardCount; ++k) {
        Sprite* card = Sprite::create(cardPicture);
        card->setName("choice_card");
        card->setScale(kFanScale);
        card->setRotation(kFanRotation);
        card->setPosition(kFanFirstPos + Vec2(kFanStep.x * k, kFanStep.y * k));
        choice->addChild(card, 1 + k);
    }
    Label* number = textLabel(itoa(cardCount), kNumberFont, kChoiceNumberSize, kChoiceNumberColor);
    number->setName("choice_number");
    number->enableOutline(Color4B::BLACK, kChoiceNumberOutline);
    number->setPosition(kChoiceNumberPos);
    choice->addChild(number, 10);
    Label* word =
        textLabel(cardCount == 1 ? "CARD" : "CARDS", kNumberFont, kChoiceWordSize, Color4B::WHITE);
    word->setName("choice_word");
    word->enableOutline(Color4B::BLACK, 1);
    word->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    word->setPosition(kChoiceWordRight);
    choice->addChild(word, 10);

    Sprite* tag = Sprite::create(kPriceTag);
    tag->setName("price_tag");
    tag->setScale(kPriceTagScale);
    tag->setOpacity(kPriceTagOpacity);
    tag->setPosition(kPriceTagPos);
    choice->addChild(tag, 10);
    // The price comes from the same function as the check and the deduction after a choice, so the
    // three agree as long as mode and room are passed alike.
    Label* price = textLabel(itoa(roundCardsCost(mode, roomCode_, cardCount)), kNumberFont,
                             kPriceSize, Color4B::WHITE);
    price->setName("choice_price");
    Sprite* chip = Sprite::create(kChipIcon);
    chip->setName("price_chip");
    chip->setScale(kChipIconScale);
    // The cost and the chip side by side, centred on the tag.
    const float chipWidth = chip->getContentSize().width * kChipIconScale;
    const float lineWidth = price->getContentSize().width + 4 + chipWidth;
    price->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    price->setPosition(kPriceTagPos.x - lineWidth / 2, kPriceTagPos.y);
    // The chip is placed by its middle while the price is placed by its left edge, hence the extra
    // half chip width after the gap of 4.
    chip->setPosition(price->getPositionX() + price->getContentSize().width + 4 + chipWidth / 2,
                      kPriceTagPos.y);
    choice->addChild(price, 11);
    choice->addChild(chip, 11);

    if (touchable) {
        choice->addTouchEventListener(
            [this, cardCount](engine::Ref* sender, engine::Widget::TouchEventType type) {
                auto* button = static_cast<Button*>(sender);
                switch (type) {
                    case engine::Widget::TouchEventType::BEGAN:
                        // Stops the grow-in first. If it kept running, its next step would
                        // overwrite the pressed size.
                        button->stopActionByTag(kGrowTag);
                        button->setScale(kChoicePressedScale);
                        break;
                    case engine::Widget::TouchEventType::MOVED:
                        // The highlight tells whether the finger is still on the button: sliding
                        // off shows the normal size and sliding back the pressed one.
                        button->setScale(button->isHighlighted() ? kChoicePressedScale : 1.0f);
                        break;
                    case engine::Widget::TouchEventType::CANCELED:
                        button->setScale(1.0f);
                        break;
                    case engine::Widget::TouchEventType::ENDED:
                        if (StaticVars::tutorialState == 1) {
                            // The tutorial's free card: nothing is paid and nothing is sent.
                            playEffectSound(kClickSound);
                            // Moved on before leaving, so the tutorial's step at this screen
                            // counts as done and a later entry shows the normal choices.
                            StaticVars::tutorialState = 2;
                            leaving_ = true;
                            Navigation::goToTutorial();
                        } else if (!choiceInProgress_) {
                            // Taken before the request goes out, so a second choice touched while
                            // the answer is awaited does nothing. It is given back when the chips
                            // are short or the server refuses.
                            choiceInProgress_ = true;
                            playEffectSound(kClickSound);
                            menuActionCardSelect(button, cardCount);
                        }
                        // Sets the size back on every release, also when the touch was ignored
                        // because a choice is already in progress.
                        button->setScale(1.0f);
                        break;
                }
            });
    } else {
        // Choices 2 to 4 of the tutorial are drawn the same way but do not react.
        choice->setTouchEnabled(false);
    }

    choice->setScale(0);
    // The choices start at 0.5, 0.7, 0.9 and 1.1 s and take 0.27 s each: up to 1.2, back to 0.9,
    // then 1. The last one is in place after about 1.4 s.
    engine::Action* grow = engine::Sequence::create(
        engine::DelayTime::create(kGrowFirstDelay + kGrowStagger * i),
        engine::ScaleTo::create(0.2f, 1.2f), engine::ScaleTo::create(0.05f, 0.9f),
        engine::ScaleTo::create(0.02f, 1.0f));
    grow->setTag(kGrowTag);
    choice->runAction(grow);
    parent->addChild(choice, 5);
    return choice;
}

void CardSelectScene::showTutorialChoice() {
    // A transparent modal layer: only the one free card can be touched.
    LayerColor* layer =
        LayerColor::create(Color4B(0, 0, 0, 0), getContentSize().width, getContentSize().height);
    layer->setName("tutorial_choice_layer");
    modalLayer(layer);
    addChild(layer, kTutorialZOrder);
    // The choices keep the content root's geometry on the layer.
    Node* holder = Node::create();
    // addCardChoice() works out positions from the content root. With the same size, and placed
    // where the root is, the holder puts the cards where the normal choices would be.
    holder->setContentSize(getContentRoot()->getContentSize());
    holder->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    holder->setPosition(getContentRoot()->getPosition());
    layer->addChild(holder);

    Node* freeCard = addCardChoice(holder, 1, true);
    // Renamed after it is built, which sets this card apart from the normal "card_choice_1" that
    // onEnter() looks for in the content root.
    freeCard->setName("tutorial_choice");
    for (int cards = 2; cards <= 4; ++cards) addCardChoice(holder, cards, false);

    const Size& area = holder->getContentSize();
    Sprite* panel = Sprite::create(kTutorialPanel);
    panel->setName("tutorial_panel");
    panel->setPosition(Vec2(area.width / 2, area.height / 2) + kTutorialPanelFromCentre);
    holder->addChild(panel, 20);
    Label* text = Label::createWithTTF(kTutorialText, kTextFont, kTutorialTextSize);
    text->setName("tutorial_text");
    text->setTextColor(Color4B::WHITE);
    text->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    text->setPosition(centreOf(panel));
    panel->addChild(text);

    // The arrow points at the free card from its right, bouncing towards it.
    Sprite* arrow = Sprite::create(kTutorialArrow);
    arrow->setName("tutorial_arrow");
    arrow->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    const Size& cardSize = freeCard->getContentSize();
    // The arrow is anchored at its left middle, so its left end starts 12 to the right of the
    // card's edge, at the card's height.
    arrow->setPosition(freeCard->getPosition() + Vec2(cardSize.width / 2 + kArrowGap, 0));
    holder->addChild(arrow, 21);
    // The travel is negative because the card lies to the left: each loop goes 10 towards it and
    // 10 back, which stays within the gap of 12.
    bounce(arrow, Vec2(-kArrowTravel, 0));
}

void CardSelectScene::showReviewPrompt() {
    // Asked on entry only, before the choices have grown in, so it never lands under a finger
    // meant for them; and never over another popup (the winning patterns of a special room or
    // the tournament, a dialog): then it waits for a later entry, as after LATER.
    if (getChildByName("pattern_popup") || getChildByName("dialog") ||
        getChildByName("tutorial_choice_layer") ||
        engine::Director::getInstance()->getEventDispatcher()->isTouchActive(0))
        return;
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Four rounds or fewer are too few, so the prompt can first come with a stored count of 5.
    // Every condition here only returns, so a later entry checks them all afresh.
    if (store->getIntegerForKey(kPlayCountKey, 0) <= kReviewAfterRounds) return;
    if (store->getBoolForKey(kDidReviewKey, false)) return;
    if (!store->getBoolForKey(kDidTutorialKey, false)) return;
    // Passes for remainders 0 to 19, about one entry in five. The draw comes last, so no random
    // number is used when the prompt is ruled out anyway.
    if (engine::Random::get().next32() % 100 >= kReviewChanceBelow) return;
    showConfirm(
        kReviewTitle, kReviewMessage, kReviewOk, kReviewLater,
        [](bool ok) {
            if (!ok) return;  // LATER: the prompt may come again on a later entry
            NativeHelper::openURL(kStorePage);
            // Only OK stores the answer and so ends the prompt for good. It is flushed at once,
            // because the player has just been sent out of the game to the store page.
            engine::UserDefault* settings = engine::UserDefault::getInstance();
            settings->setBoolForKey(kDidReviewKey, true);
            settings->flush();
        },
        true);
}

// ---------------------------------------------------------------------------------------------
// The choice and the start of the round

void CardSelectScene::menuActionCardSelect(Node* choice, int cardCount) {
    // Kept for the answer handler, which runs later and needs the count for the price, for finding
    // the chosen button and for starting the round.
    selectedCardCount_ = cardCount;
    const int cost = roundCardsCost(StaticVars::s_gameMode, roomCode_, cardCount);
    UserData* user = UserData::getInstance();
    const std::shared_ptr<UserPacket>& record = user->getUserPacket();
    // A missing record is treated like too few chips: it has no balance to compare and no user id
    // to send. Having exactly the price is enough.
    if (!record || record->chips < cost) {
        showAlert(
            kNoChipsTitle, kNoChipsMessage, kNoChipsButton,
            [this] { showShopLayer(ShopTab::BingoChips); }, true, true);
        // Opens the choice again, so the player can pick fewer cards or come back from the shop
        // and try once more.
        choiceInProgress_ = false;
        return;
    }
    // The button's handler has set this already; set here as well, it also holds when the method
    // is called directly. A null choice is allowed and just gets no check mark.
    choiceInProgress_ = true;
    if (choice) {
        Sprite* check = Sprite::create(kCheckMark);
        check->setName("card_check");
        check->setPosition(centreOf(choice));
        choice->addChild(check, 20);
    }
    playEffectSound(kCardSelectSound);
    startIndicator();
    // Sends the user id, the card count, the two halves of the room code and the app version, in
    // this order. The answer comes back later in onHttpRequestCompleted_StartGame().
    sendRequest(kStartPath, kStartQueryKey,
                RequestEnvelope::makePayload({record->user_id, cardCount, roomCode_ / 10000,
                                              roomCode_ % 10000, NativeHelper::kAppVersion}),
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_StartGame(client, response);
                });
}

// The answer to the start request has three ways out: a connection failure shows the error, an
// answer that is not accepted reopens the choice, and an accepted one lowers the balance shown and
// starts the countdown. Each of them stops the indicator that menuActionCardSelect() started.
void CardSelectScene::onHttpRequestCompleted_StartGame(engine::HttpClient*,
                                                       engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    if (answer.outcome() == ServerAnswer::Outcome::Failed) {
        showConnectionError();
        stopIndicator();
        return;
    }
    if (!answer.accepted()) {
        // The round will not start: the player hears why, sees the balances it was judged on
        // and may choose again (or leave at once).
        UserData* user = UserData::getInstance();
        // The record is taken over before the numbers are redrawn, so the screen shows the
        // balances that came with the answer.
        user->refreshWithResponsePacket(answer.packet());
        user->refreshNumber();
        refreshCounts();
        // The button is found by the name addCardChoice() gave it, such as "card_choice_3". This
        // has to happen before the count is set back to 0 below, or the check mark would stay on
        // the button.
        if (Node* check =
                getContentRoot()->getChildByName("card_choice_" + itoa(selectedCardCount_))) {
            if (Node* mark = check->getChildByName("card_check")) mark->removeFromParent();
        }
        selectedCardCount_ = 0;
        choiceInProgress_ = false;
        stopIndicator();
        // The server's own words are used only for a real refusal that carries a text. A refusal
        // without one, or an answer that could not be read, gets the fixed message, so the alert
        // is not left blank.
        const std::string reason =
            answer.outcome() == ServerAnswer::Outcome::Refused && !answer.message().empty()
                ? answer.message()
                : std::string(kUnreadableStart);
        showAlert(kRefusedTitle, reason, kRefusedButton, nullptr, true, true);
        return;
    }
    UserData* user = UserData::getInstance();
    // The start's record has every earlier round charged: it is taken as it is. The server
    // charges these cards with the round's result; the balance shown drops now and stays down
    // through every purchase until then.
    user->openRoundPayments(0);
    user->refreshWithResponsePacket(answer.packet());
    // Comes after the record is taken over, because that record does not yet include these cards.
    // Deducting first would let the new record put the old balance back on screen.
    user->spendInRound(&UserPacket::chips,
                       roundCardsCost(StaticVars::s_gameMode, roomCode_, selectedCardCount_));
    user->refreshNumber();

    // The clock is still at -1 here, so this first call draws its length and builds the panel.
    refreshClock();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    // The sounds load after the clock has started; even the shortest countdown leaves 7 s before
    // the round needs them.
    for (const std::string& sound : roundSounds()) audio->preloadEffect(sound);
    stopIndicator();
}

// One tick of the countdown, which schedules the next one itself: show the number, play the sound
// near the end, and at 0 go to the round. Because each tick is started by the one before, there is
// one chain and one running wait at a time.
void CardSelectScene::refreshClock() {
    // Ends the chain once the scene is on its way out, so a late tick cannot start the round after
    // the player has chosen the lobby.
    if (leaving_) return;
    if (countdown_ < 0) {
        // The remainder is 0 to 9, so the count starts between 7 and 16. A remainder of 4 gives 11
        // and the label first reads "00:11".
        countdown_ = static_cast<int>(engine::Random::get().next32() % kCountdownSpread) +
                     kCountdownShortest;
        LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0), getContentSize().width,
                                               getContentSize().height);
        layer->setName("countdown_layer");
        addChild(layer, kCountdownZOrder);
        Sprite* panel = Sprite::create(kCountdownPanel);
        panel->setName("countdown_panel");
        layer->addChild(panel);
        Sprite* timer = Sprite::create(kTimerIcon);
        timer->setName("countdown_timer");
        timer->setPosition(centreOf(panel));
        panel->addChild(timer);
        Label* startsIn = textLabel(kStartsInText, kNumberFont, kStartsInSize, kStartsInColor);
        startsIn->setName("countdown_text");
        startsIn->enableOutline(kStartsInOutline, 1);
        startsIn->setPosition(kStartsInPos);
        panel->addChild(startsIn);
        countdownLabel_ = textLabel("", kNumberFont, kCountdownLabelSize, Color4B::WHITE);
        countdownLabel_->setName("countdown_label");
        countdownLabel_->setPosition(kCountdownLabelPos);
        panel->addChild(countdownLabel_);
        // From off the left edge into place, overshooting a little.
        const Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
        // The panel is placed by its middle, so half its width left of 0 puts it just out of
        // sight. It then slides to 45 left of the centre and settles back to 90 left of it.
        panel->setPosition(-panel->getContentSize().width / 2, centre.y + kCountdownRest.y);
        panel->runAction(engine::Sequence::create(
            engine::MoveTo::create(kCountdownSlideTime, centre + kCountdownFirstStop),
            engine::MoveTo::create(kCountdownSettleTime, centre + kCountdownRest)));
    }
    countdownLabel_->setString(format("00:%02d", countdown_));
    // Plays at 3, 2 and 1. At 0 the round opens instead, so there is no sound for it.
    if (countdown_ >= 1 && countdown_ <= kCountdownSoundFrom) playEffectSound(kCountdownSound);
    if (countdown_ == 0) {
        // Set before the change of screen, so that a touch on the lobby button or an open leave
        // question can no longer send the player elsewhere.
        leaving_ = true;
        Navigation::goToRound(roomCode_, selectedCardCount_);
        return;
    }
    // The wait belongs to this scene and carries a tag, so leaving for the lobby can stop it
    // without touching other actions.
    engine::Action* next =
        engine::Sequence::create(engine::DelayTime::create(1.0f), engine::CallFunc::create([this] {
                                     --countdown_;
                                     refreshClock();
                                 }));
    next->setTag(kCountdownTag);
    runAction(next);
}

// Before a choice the player leaves at once. Once a choice is made, leaving is confirmed first,
// and near the start it is not possible at all.
void CardSelectScene::menuActionLobby() {
    if (leaving_) return;
    if (!choiceInProgress_) {
        goToLobby();
        return;
    }
    // While the answer is awaited the clock is still -1, so this one comparison covers both cases.
    // At 4 s or more the question appears; at 3, 2 and 1 the button does nothing.
    if (countdown_ < kLobbyLockedBelow) return;  // the answer is awaited, or the round is near
    showConfirm(
        kLeaveTitle, kLeaveMessage, kLeaveOk, kLeaveCancel,
        [this](bool ok) {
            // The clock runs on behind the question. If it reaches 0 first, goToLobby() finds the
            // scene already leaving and a late OK has no effect.
            if (ok) goToLobby();  // the chips already subtracted are not given back
        },
        true);
}

void CardSelectScene::goToLobby() {
    if (leaving_) return;
    leaving_ = true;
    // Without this the pending tick would still fire while the scene is being replaced.
    stopActionByTag(kCountdownTag);
    Navigation::goToLobby();
}

void CardSelectScene::showShopLayer(ShopTab tab) {
    UserData* user = UserData::getInstance();
    // The status panel must not take touches while the shop is open. The callback turns it on
    // again and also redraws the counts, since power items or keys may have been bought.
    user->setStatusTouchEnabled(false);
    Node* shop = Navigation::showShop(this, 10000, tab, [this] {
        refreshCounts();
        UserData::getInstance()->setStatusTouchEnabled(true);
    });
    // If no shop was opened there is nothing that would call back, so the panel is released here;
    // otherwise it would stay deaf to touches.
    if (!shop) user->setStatusTouchEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// The winning-patterns popup

namespace {

// A pattern's picture from the sprite sheet, named after its frame.
Sprite* patternFrame(Sprite* panel, const std::string& frame, const Vec2& pos) {
    // The frame has to be in the sheet that the constructor loaded. The name carries the frame,
    // such as "pattern_win_s1.png", so each picture can be found on its own.
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setName("pattern_" + frame);
    sprite->setPosition(pos);
    panel->addChild(sprite);
    return sprite;
}

// What the special rooms' panels say under their picture.
void patternNotice(Sprite* panel, float y) {
    Label* notice = Label::createWithTTF(kSpecialNotice, kTextFont, kSpecialNoticeSize);
    notice->setName("pattern_notice");
    notice->setTextColor(Color4B::WHITE);
    notice->setAlignment(engine::TextHAlignment::CENTER);
    notice->enableOutline(kPanelTextOutline, kPanelTextOutlineWidth);
    notice->setPosition(panel->getContentSize().width / 2, y);
    panel->addChild(notice);
}

// The tournament's patterns and how its score is counted.
void tournamentPatterns(Sprite* panel) {
    const float middle = panel->getContentSize().width / 2;
    for (int i = 0; i < kTournamentPatternCount; ++i) {
        const int row = i / kTournamentPerRow;
        const int column = i % kTournamentPerRow;
        // 29 pictures in rows of eight make three full rows and one of five, at heights 400, 323,
        // 246 and 169. Columns run from 3.5 steps left of the middle to 3.5 right, or 269.5 each
        // way. The short row keeps the same columns and so starts at the left.
        patternFrame(panel, format(kPatternFrame, i + 1),
                     Vec2(middle + (column - (kTournamentPerRow - 1) / 2.0f) * kTournamentStep,
                          kTournamentFirstRow - row * kTournamentStep));
    }
    // "Score will be based on number of total coins gathered" on one line, the coins in
    // colour, and the rest below it.
    Label* start = textLabel(kScoreTextStart, kTextFont, kScoreTextSize, Color4B::WHITE);
    start->setName("score_text_start");
    Label* coins = textLabel(kScoreTextCoins, kTextFont, kScoreTextSize, kScoreCoinsColor);
    coins->setName("score_text_coins");
    start->enableOutline(kPanelTextOutline, kPanelTextOutlineWidth);
    coins->enableOutline(kPanelTextOutline, kPanelTextOutlineWidth);
    // The gap between the two labels stands for the space in the sentence: a third of the text
    // size, here 7.
    const float space = kScoreTextSize / 3;
    const float width = start->getContentSize().width + space + coins->getContentSize().width;
    start->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    // Both labels are measured together and start at half their joint width left of the middle, so
    // the two-coloured line is centred as if it were one text.
    start->setPosition(middle - width / 2, kScoreFirstLineY);
    coins->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    coins->setPosition(start->getPositionX() + start->getContentSize().width + space,
                       kScoreFirstLineY);
    panel->addChild(start);
    panel->addChild(coins);
    Label* rest = textLabel(kScoreTextEnd, kTextFont, kScoreTextSize, Color4B::WHITE);
    rest->setName("score_text_end");
    rest->enableOutline(kPanelTextOutline, kPanelTextOutlineWidth);
    rest->setAlignment(engine::TextHAlignment::CENTER);
    rest->setPosition(middle, kScoreRestY);
    panel->addChild(rest);
}

// The first special room's one picture, popping in.
void special1Pattern(Sprite* panel, Sprite* title) {
    const float middle = panel->getContentSize().width / 2;
    // A tall picture goes down as far as it must to stay clear of the title.
    Sprite* win = patternFrame(panel, kSpecial1Frame, Vec2(middle, kSpecial1FrameY));
    // The highest middle the picture may have while its upper edge stays 10 below the title's
    // lower edge. With the title's middle at 500, a title height of 60 and a picture height of 300
    // this is 500 - 30 - 10 - 150 = 310, which is lower than 385 and is used.
    const float clearOfTitle = title->getPositionY() - title->getContentSize().height / 2 -
                               kTitleGap - win->getContentSize().height / 2;
    win->setPositionY(std::min(kSpecial1FrameY, clearOfTitle));
    win->setScale(0);
    // The remainder 0 to 9 is divided by 100.0f, not 100, since whole-number division would make
    // every delay 0.
    const float delay = (engine::Random::get().next32() % kPopDelaySteps) / 100.0f;
    win->runAction(engine::Sequence::create(engine::DelayTime::create(delay), popUp()));
    patternNotice(panel, kSpecial1NoticeY);
}

void special2Pattern(Sprite* panel) {
    // A demonstration: five gems found one after another, then BINGO.
    Sprite* board = Sprite::create(kSpecial2Board);
    // Marks, gems and the BINGO picture are children of the board, so they shrink with its 0.72
    // scale and their positions are those of the unscaled board picture.
    board->setName("pattern_board");
    board->setScale(kSpecial2BoardScale);
    board->setPosition(kSpecial2BoardPos);
    panel->addChild(board);
    std::vector<Sprite*> marks;
    for (int cell = 0; cell < 25; ++cell) {
        Sprite* mark = Sprite::create(kChocolateMark);
        mark->setName("pattern_mark");
        mark->setTag(cell);
        // Cells count up a column first and then move to the next one on the right. Cell 22 is
        // column 4, row 2, so it stands at (45 + 280, 85 + 140) = (325, 225).
        mark->setPosition(kBoardFirstCell +
                          Vec2(kBoardCellStep * (cell / 5), kBoardCellStep * (cell % 5)));
        board->addChild(mark, 1);
        // The list index equals the cell number, which is what lets the demonstration cells pick
        // their mark directly.
        marks.push_back(mark);
    }
    for (int k = 0; k < kGemPictureCount; ++k) {
        Sprite* mark = marks[kDemoGemCells[k]];
        // One mark a second begins to fade, the first after 1 s and the fifth after 5 s. The fade
        // lasts 0.3 s, so the mark is gone before its gem appears half a second after the fade
        // began.
        mark->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f + k),
                                                 engine::FadeOut::create(kDemoFadeTime)));
        Sprite* gem = Sprite::create(format(kGemPicture, k + 1));
        gem->setName("pattern_gem");
        gem->setTag(kDemoGemCells[k]);
        gem->setPosition(mark->getPosition());
        gem->setScale(0);
        gem->runAction(
            engine::Sequence::create(engine::DelayTime::create(1.0f + k + kDemoGemLater), popUp()));
        // Layered over the marks at 1 and under BINGO at 3, so the final picture covers whatever
        // it overlaps.
        board->addChild(gem, 2);
    }
    Sprite* bingo = Sprite::create(kBingoPicture);
    bingo->setName("pattern_bingo");
    bingo->setPosition(kBingoOnBoard);
    bingo->setScale(0);
    bingo->runAction(engine::Sequence::create(engine::DelayTime::create(kDemoBingoAt), popUp()));
    board->addChild(bingo, 3);
    patternNotice(panel, kSpecial2NoticeY);
}

// A normal room's winning patterns, in rows.
void normalPatterns(Sprite* panel) {
    const float middle = panel->getContentSize().width / 2;
    for (int i = 0; i < kNormalPatternCount; ++i) {
        const int row = i / kWinPerRow;
        // The first two rows are full and the third takes the rest, 13 - 10 = 3. The row's own
        // length is used for centring, so those three stand at -127, 0 and 127 from the middle
        // instead of starting at the left.
        const int inRow = row < 2 ? kWinPerRow : kNormalPatternCount - 2 * kWinPerRow;
        const int column = i % kWinPerRow;
        patternFrame(panel, format(kWinFrame, i + 1),
                     Vec2(middle + (column - (inRow - 1) / 2.0f) * kWinStep, kWinRows[row]));
    }
}

}  // namespace

// Opened on entry in the special rooms and the tournament, and by the patterns button in any room.
// The dimming layer owns the panel and all that is on it, and its name is what showReviewPrompt()
// looks for.
void CardSelectScene::showWinningPattern() {
    LayerColor* dim = LayerColor::create(Color4B(0, 0, 0, kDimOpacity), getContentSize().width,
                                         getContentSize().height);
    dim->setName("pattern_popup");
    // The layer is modal, so the buttons and choices beneath it do not react until it is closed.
    modalLayer(dim);
    addChild(dim, kPatternPopupZOrder);

    Sprite* panel = Sprite::create(kPatternPanel);
    panel->setName("pattern_panel");
    panel->setPosition(getContentSize().width / 2,
                       getContentSize().height / 2 - kPatternPanelBelowMiddle);
    dim->addChild(panel);
    const Size& size = panel->getContentSize();
    const float middle = size.width / 2;

    const int mode = StaticVars::s_gameMode;
    const char* titleImage = mode == kModeTournament ? kTournamentTitle
                             : mode == kModeSpecial1 ? kSpecial1Title
                             : mode == kModeSpecial2 ? kSpecial2Title
                                                     : kNormalTitle;
    Sprite* title = Sprite::create(titleImage);
    title->setName("pattern_title");
    title->setPosition(middle, size.height - kPatternTitleBelowTop);
    panel->addChild(title);

    // Removing the dimming layer takes the whole popup away. The button is itself inside that
    // layer, so the captured pointer is valid for as long as the button can be pressed.
    Button* close = createCloseButton([dim] { dim->removeFromParent(); });
    close->setPosition(size.width - kPatternCloseFromTopRight.x,
                       size.height - kPatternCloseFromTopRight.y);
    panel->addChild(close, 10);

    // The title is already in place here, which special1Pattern() needs to keep its picture clear
    // of it.
    if (mode == kModeTournament)
        tournamentPatterns(panel);
    else if (mode == kModeSpecial1)
        special1Pattern(panel, title);
    else if (mode == kModeSpecial2)
        special2Pattern(panel);
    else
        normalPatterns(panel);
    // Started last, when the panel has its contents, so that everything on it pops in together.
    popIn(panel);
}

// Takes out the frames and then the texture of the sheet loaded by the constructor, as the two are
// cached separately. The base class runs its own exit afterwards.
void CardSelectScene::onExit() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kPatternSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kPatternTexture);
    Common::onExit();
}
