// TournamentLayer: the daily tournament popup and the views it opens.
#include "game/meta/TournamentLayer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpRequest.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "game/account/PurchaseEnd.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/PictureFiles.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"

using engine::Button;
using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::Sprite;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

namespace {
// Fonts, sounds and shared pictures.
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr const char* kPodiumNameFont = "Arial Rounded MT Bold";
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kBlueButton = "images/CommonImages/btn_blue.png";
constexpr const char* kGreenButton = "images/CommonImages/btn_green.png";
constexpr const char* kPurpleButton = ResourceNames::kPurpleButton;
constexpr const char* kEyeImage = "images/icon_eye.png";
constexpr const char* kCoinIcon = "images/CommonImages/icon_coin.png";
constexpr const char* kChipIcon = "images/CommonImages/icon_chip.png";
constexpr const char* kPowerItemIcon = "images/CommonImages/icon_poweritem.png";
constexpr const char* kMedalIcon = "images/CommonImages/icon_medal.png";
constexpr const char* kNoPicture = "images/CommonImages/nopic.png";
constexpr Color4B kLightText{255, 255, 255, 255};
constexpr Color4B kDarkText{64, 40, 16, 255};
constexpr Color4B kTextOutline{64, 40, 16, 160};

// The main panel; its contents are laid out for a panel of 940 x 535.
constexpr const char* kPanelImage = "images/CommonImages/pop_bg.png";
// Two places use this offset: buildMainPanel puts the panel here, and closeRankingView works out
// the same spot again to bring it back. With a window 640 high the centre lies at 320 - 42.5 =
// 277.5.
constexpr float kPanelBelowCentre = 42.5f;
constexpr Size kPanelSize{940, 535};
constexpr const char* kTitleImage = "images/TournamentImages/title_daily_bingo_tournament.png";
constexpr Vec2 kTitlePos{470, 535};
// The least distance from the title's middle to an eye; addTitle moves the eyes further out when
// the title is wide.
constexpr float kEyeDistance = 300;
constexpr const char* kPanelBackground = "images/TournamentImages/tournament_popup_bg.png";
constexpr Vec2 kPanelBackgroundPos{470, 267.5f};
constexpr float kPanelBackgroundScale = 1.4f;
constexpr uint8_t kPanelBackgroundOpacity = 128;
constexpr Vec2 kClosePos{918, 513};
constexpr const char* kQuestionImage = "images/TournamentImages/btn_question.png";
constexpr Vec2 kQuestionPos{62, 455};

// The timer plate.
constexpr const char* kTimerImage = "images/TournamentImages/timer_bg.png";
constexpr Vec2 kTimerPos{650, 455};
constexpr const char* kTimerCaption = "Tournament Ends in";
constexpr Vec2 kTimerCaptionPos{150, 53};
constexpr float kTimerCaptionSize = 16;
constexpr Vec2 kCountdownPos{150, 24};
constexpr float kCountdownSize = 30;
constexpr Color4B kCountdownColor{255, 236, 150, 255};
// Hours, minutes and seconds, so 3725 seconds read as 1:02:05. The hours are not wrapped at a day:
// 90000 seconds read as 25:00:00.
constexpr const char* kCountdownFormat = "%01d:%02d:%02d";

// The score plate.
constexpr const char* kScorePlateImage = "images/TournamentImages/score_bg.png";
constexpr Vec2 kScorePlatePos{470, 375};
constexpr Size kScorePlateSize{860, 100};
constexpr engine::Rect kScorePlateInsets{26, 26, 508, 48};
constexpr const char* kScoreCaption = "CURRENT\nSCORE";
constexpr Vec2 kScoreCaptionPos{175, 375};
constexpr const char* kRankCaption = "CURRENT\nRANK";
constexpr Vec2 kRankCaptionPos{615, 375};
constexpr float kPlateCaptionSize = 18;
constexpr Vec2 kScorePos{325, 375};
constexpr Vec2 kRankPos{765, 375};
constexpr float kScoreSize = 36;
constexpr Color4B kScoreColor{255, 236, 150, 255};
constexpr const char* kPlusImage = "images/btn_plus.png";
constexpr Vec2 kPlusPos{375, 450};
constexpr float kPlusScale = 0.8f;
// What the "+" opens, said beside it.
constexpr const char* kPlusCaption = "Scores";
constexpr Vec2 kPlusCaptionPos{402, 450};  // its left end
constexpr float kPlusCaptionSize = 20;

// The podium of the last tournament's top three.
constexpr const char* kWinnersCaption = "Top Winners of the Last Tournament:";
constexpr Vec2 kWinnersCaptionPos{470, 306};
constexpr float kWinnersCaptionSize = 19;
constexpr const char* kPodiumImage = "images/TournamentImages/rank_step.png";
// The steps without their feet, which would stand behind the buttons; they rise from just
// above the buttons.
constexpr engine::Rect kPodiumSteps{0, 0, 620, 150};
// The steps are 150 high, so their lower edge stands at 175 - 75 = 100. The status buttons reach
// up to 61 + 37.5 = 98.5, which leaves the two just clear of each other. Check both numbers when
// either is moved.
constexpr Vec2 kPodiumPos{475, 175};
// The positions are in the main panel's coordinates, which hold inside the status area as well
// because that node stands at the panel's origin with no scale.
struct PodiumPlace {
    Vec2 name, coin, chip, picture;
};
// Indexed by the winner's position in the server's list, not by the rank the entry carries: the
// first entry gets the middle step, the second the left one, the third the right one. addPodium
// stops at three entries because the table ends there.
constexpr PodiumPlace kPodium[3] = {
    {{471, 172}, {384, 112}, {496, 112}, {485, 258}},
    {{265, 170}, {180, 112}, {291, 112}, {283, 237}},
    {{674, 162}, {592, 112}, {700, 112}, {696, 236}},
};
constexpr float kPodiumNameSize = 16;
constexpr float kPodiumIconSide = 28;
constexpr float kPodiumAmountSize = 22;
constexpr Color4B kPodiumAmountColor{255, 255, 200, 255};
// Measured from the icon's middle. An icon scaled to 28 reaches 14 to the right, so the amount
// begins 1 beyond its edge.
constexpr float kPodiumAmountGap = 15;
constexpr float kPodiumPictureScale = 1.36f;
// A podium with nobody on it says why.
constexpr const char* kNoWinnersText = "No winners yet";
constexpr Vec2 kNoWinnersPos{470, 240};
constexpr float kNoWinnersSize = 24;
constexpr int kPodiumPictureZOrder = 20;

// The status area.
constexpr const char* kOverText =
    "Bingo Tournament for today is over.\nCurrently calculating results please stand by.";
constexpr float kOverTextSize = 20;
constexpr Color4B kOverTextColor{64, 40, 16, 255};  // dark on the light panel
constexpr Vec2 kOverTextPos{470, 61};
constexpr Size kStatusButtonSize{216, 75};
constexpr engine::Rect kStatusButtonInsets{30, 30, 156, 9};
// VIEW LAST RESULT and PLAY stand 270 apart and are 216 wide, leaving a gap of 54 between them.
// RE-PLAY takes the same place as PLAY, since just one of the two is added at a time.
constexpr Vec2 kViewResultPos{335.5f, 61};
constexpr const char* kViewResultText = "VIEW LAST\nRESULT";
constexpr float kViewResultSize = 27;
constexpr float kViewResultSpacing = -12;
constexpr Vec2 kPlayPos{605.5f, 61};
constexpr const char* kReplayPrice = "Tournament $1.99";
constexpr float kReplayPriceSize = 18;
constexpr const char* kReplayText = "RE-PLAY";
constexpr const char* kRoundsLeftText = "Rounds Left : ";
constexpr float kRoundsLeftSize = 20;
constexpr const char* kPlayText = "PLAY";
constexpr float kPlayTextSize = 34;
// Both lines are in the button's own coordinates, and 108 is half of its width of 216. A change to
// kStatusButtonSize needs a change here too, or the texts leave the middle.
constexpr Vec2 kButtonUpperLine{108, 52};
constexpr Vec2 kButtonLowerLine{108, 28};
constexpr float kPopScales[3] = {1.1f, 0.95f, 1.0f};
// The three steps take 0.7 seconds together. Each time belongs to the scale with the same index in
// kPopScales.
constexpr float kPopTimes[3] = {0.5f, 0.1f, 0.1f};
constexpr float kReplayShrinkTime = 0.2f;
// Equal to kReplayShrinkTime, so after a purchase the new PLAY button starts to grow when RE-PLAY
// has finished shrinking. Change the two together.
constexpr float kPlayDelay = 0.2f;
// One paid set of rounds. The score table depends on it: it has a heading, four rounds and a
// total, and the total is drawn at a fixed fifth step below the heading, so another count here
// would need that line changed as well.
constexpr int kRoundsPerSet = 4;

// The views over the popup.
constexpr int kViewZOrder = 100;
constexpr uint8_t kViewDimOpacity = 100;
constexpr float kSlideTime = 0.5f;
constexpr const char* kSmallPanelImage = "images/CommonImages/pop_bg_s.png";
constexpr Size kSmallPanelSize{750, 540};
constexpr Vec2 kSmallTitlePos{375, 535};
// The rules panel stands a little below the middle and its title inside its top edge, so both
// stay clear of the status panel's counters above.
constexpr float kRulesBelowCentre = 25;
constexpr Vec2 kRulesTitlePos{375, 510};
constexpr Vec2 kSmallClosePos{722, 512};

// The rules.
constexpr const char* kRulesTitle = "images/TournamentImages/title_tournament_rules.png";
constexpr const char* kBulletImage = "images/label_bullet.png";
constexpr float kRulesTextSize = 18;
constexpr Color4B kRulesHighlight{255, 200, 128, 255};
constexpr float kRulesTextX = 85;
constexpr float kBulletX = 55;
struct RulesText {
    const char* text;
    float y;     // the top of the text
    int bullet;  // 0: continues the bullet above
    bool highlighted;
};
// The second and third entries are one rule, split so that its first line can have the highlight
// colour; the third has no bullet and starts 22 lower, one line down. Line breaks are set by hand,
// and each y is fixed, so a longer text must be checked against the entry below it. showRules
// loops over exactly five entries.
constexpr RulesText kRules[5] = {
    {"You can play up to 4 rounds, each round with maximum of 4\ncards and costs 1 Bingo chip for "
     "each card.",
     462, 1, false},
    {"Score will be based on number of total coins gathered on each", 400, 2, true},
    {"round including Coin Item Bonus, Treasure Chests and Bingos\nwon based on place. The faster "
     "you get bingo the higher score\nyou get.",
     378, 0, false},
    {"Try to score as many points possible for each round and the\ntotal score of 4 rounds will be "
     "calculated for the rankings. Final\nranking will be calculated once the remaining tournament "
     "time\nends and the rewards will be given depending on the final\nranking each player placed.",
     294, 3, false},
    {"There will be new tournament available to play everyday within\nthe given time so come back "
     "and try your best to be in top rank\nfor special prizes!",
     164, 4, false},
};
constexpr Color4B kRulesPanelText{255, 255, 255, 255};
constexpr engine::Color3B kRulesBacking{80, 50, 24};

// The score view.
constexpr uint8_t kScoresDimOpacity = 64;
constexpr Size kScoresPanelSize{680, 489.6f};
constexpr const char* kScoresTitle = "images/TournamentImages/title_tournament_scores.png";
// Inside the panel's top edge: above it the title would cover the status panel's counters.
constexpr Vec2 kScoresTitlePos{340, 470};
constexpr Vec2 kScoresClosePos{652, 462};
constexpr Size kPagesSize{520, 274};
constexpr Vec2 kPagesPos{80, 100};
constexpr const char* kResultsImage = "images/TournamentImages/tournament_results_bg.png";
constexpr Vec2 kResultsPos{260, 137};
constexpr float kSetNumberSize = 120;
constexpr Color4B kSetNumberColor{235, 228, 206, 255};
// The rows go down from here by kRowStep: the rounds stand at about 199.0, 157.6, 116.3 and 75.0,
// and the total at 33.7, all inside the page's height of 274.
constexpr float kRowTop = 240.3f;  // the heading row's middle, in the page
constexpr float kRowStep = 41.33f;
constexpr float kRoundColumnX = 150;
constexpr float kScoreColumnX = 370;
constexpr float kHeadingSize = 22;
constexpr float kRowSize = 24;
constexpr Color4B kHeadingColor{255, 255, 255, 255};
constexpr Color4B kRowColor{60, 40, 20, 255};
constexpr const char* kPreviousImage = "images/CommonImages/arrow_before.png";
constexpr Vec2 kPreviousPos{42, 237};
constexpr const char* kNextImage = "images/CommonImages/arrow_next.png";
constexpr Vec2 kNextPos{638, 237};
constexpr uint8_t kArrowOpacity = 128;

// The ranking.
constexpr const char* kRankingTitle = "images/TournamentImages/title_tournament_ranking.png";
constexpr const char* kMyRankImage = "images/TournamentImages/tournament_myrank_bg.png";
constexpr Vec2 kMyRankPos{472, 402};
constexpr const char* kMyRankText = "My\nRank";
constexpr const char* kListRowImage = "images/TournamentImages/tournament_list_bg.png";
constexpr Size kListSize{880, 340};
constexpr Vec2 kListPos{473, 190};
constexpr float kListMargin = 5;
constexpr float kListPadding = 10;
constexpr const char* kTrophyImage = "images/TournamentImages/trophy_%d.png";
constexpr float kEntryNameSize = 22;
constexpr float kEntryScoreSize = 24;
constexpr float kEntryRankSize = 30;
constexpr float kEntryPictureScale = 1.16f;
constexpr float kEntryNameWidth = 470;
// Inside a row (860 x 80); the player's own box moves everything right of its caption.
constexpr float kEntryRankX = 60;
constexpr float kEntryPictureX = 140;
constexpr float kEntryNameX = 190;
constexpr float kEntryScoreX = 830;
// In the player's own box the rank moves from 60 to 130, the picture from 140 to 210 and the name
// from 190 to 260, which makes room for the caption at the left. The score stays at 830 in both
// kinds of row, so the scores line up by their right ends.
constexpr float kOwnShift = 70;
constexpr float kOwnCaptionX = 48;

// The reward view.
constexpr const char* kRewardSheet = "images/Pack/TournamentReward.plist";
constexpr const char* kRewardTexture = "images/Pack/TournamentReward.pvr.ccz";
constexpr const char* kRewardTitle = "images/TournamentImages/title_tournament_reward.png";
constexpr const char* kRewardRibbon = "reward_ribbon.png";
constexpr Vec2 kRewardRibbonPos{375, 440};
constexpr const char* kRewardHeading = "Rewards from previous tournament!";
constexpr float kRewardHeadingSize = 22;
constexpr const char* kRankPlate = "reward_rank_plate.png";
constexpr Vec2 kRankPlatePos{375, 362};
constexpr Vec2 kMedalPos{40, 35};
constexpr const char* kYourRankText = "Your Rank";
constexpr Vec2 kYourRankPos{80, 35};
constexpr Vec2 kRewardRankPos{330, 35};
constexpr float kYourRankSize = 24;
constexpr float kRewardRankSize = 34;
constexpr const char* kRewardBox = "reward_box.png";
constexpr float kRewardBoxX[3] = {175, 375, 575};
constexpr float kRewardBoxY = 215;
constexpr Vec2 kRewardIconPos{80, 92};
constexpr float kRewardIconSide = 64;
constexpr Vec2 kRewardAmountPos{80, 30};
constexpr float kRewardAmountSize = 30;
constexpr const char* kCollectText = "COLLECT";
constexpr float kCollectSize = 34;
constexpr Vec2 kCollectPos{375, 72};

// The server.
constexpr const char* kRecordPath = "/tournament/getTournamentUserData";
constexpr const char* kRecordKey = "?user_id=";
constexpr const char* kRankPath = "/tournament/getGlobalRank";
// Named differently from the other two keys, but the value sent with it is the same signed-in user
// id.
constexpr const char* kRankKey = "?globalInfo=";
constexpr const char* kCollectPath = "/tournament/setTournamentUserData";
constexpr const char* kCollectKey = "?user_id=";

// The profile picture cache.
constexpr const char* kProfileFolder = "images/profile/";
constexpr float kProfileFrameSide = 50;
// Taken off the width of the target sprite before it is divided by kProfileFrameSide: a target 54
// wide gives (54 - 4) / 50 = 1.
constexpr float kProfileBorder = 4;

// Gives 0 when no user record has been loaded. The callers do not check for that, so a request
// made then goes out with id 0.
int signedInUserId() {
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    return user ? user->user_id : 0;
}

// Shared by nearly all texts of the popup. The anchor decides what the position means: the default
// is the text's middle, while amounts and names pass a left anchor so that longer texts grow to
// the right, and scores in the ranking pass a right one. The label has no parent yet; the caller
// must add it.
Label* makeLabel(const std::string& text, const char* font, float size, const Color4B& color,
                 const Vec2& position, const Vec2& anchor = Vec2::ANCHOR_MIDDLE,
                 TextHAlignment alignment = TextHAlignment::CENTER) {
    Label* label = Label::createWithTTF(text, font, size);
    label->setTextColor(color);
    label->setAlignment(alignment, TextVAlignment::CENTER);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    return label;
}

// Scale 0 to 1.1, 0.95 and 1.0: how the status buttons come in.
engine::Action* popAction(float delay = 0) {
    // ScaleTo starts from the node's scale at that moment, so the caller has to set the scale to 0
    // before running the action. Otherwise the button would be seen at full size and barely move.
    auto* grow = engine::Sequence::create(engine::ScaleTo::create(kPopTimes[0], kPopScales[0]),
                                          engine::ScaleTo::create(kPopTimes[1], kPopScales[1]),
                                          engine::ScaleTo::create(kPopTimes[2], kPopScales[2]));
    if (delay <= 0) return grow;
    return engine::Sequence::create(engine::DelayTime::create(delay), grow);
}

// A title picture with an eye on either side, the left one mirrored.
void addTitle(Node* panel, const char* image, const Vec2& position) {
    Sprite* title = Sprite::create(image);
    title->setName("title");
    title->setPosition(position);
    panel->addChild(title, 2);
    // The eyes keep at least kEyeDistance from the middle. For a title 400 wide, 200 + 50 = 250 is
    // less than 300, so they stand at 300; for one 560 wide, 280 + 50 = 330 wins and they stay
    // clear of the picture.
    const float half = title->getContentSize().width / 2;
    for (int side : {-1, 1}) {
        Sprite* eye = Sprite::create(kEyeImage);
        eye->setFlippedX(side < 0);
        eye->setPosition(position.x + side * std::max(kEyeDistance, half + 50), position.y);
        panel->addChild(eye, 2);
    }
}

// The tint is the visible sign that there is no page in that direction. Colour cascading is
// switched on first so that the grey also reaches whatever child nodes draw the button.
void setArrowEnabled(Button* arrow, bool enabled) {
    arrow->setEnabled(enabled);
    arrow->setCascadeColorEnabled(true);
    arrow->setColor(enabled ? Color3B::WHITE : Color3B::GRAY);
}

// A panel sliding in from above the window to its middle, overshooting a little.
void slideInFromAbove(Node* panel, const Size& window) {
    // The panel's size must be final before this call, since the start height is taken from it. A
    // panel 540 high in a window 640 high starts at 640 + 270 = 910, with its lower edge exactly
    // on the window's top, and ends at 320.
    const Vec2 centre(window.width / 2, window.height / 2);
    panel->setPosition(centre.x, window.height + panel->getContentSize().height / 2);
    panel->runAction(engine::EaseBackOut::create(engine::MoveTo::create(kSlideTime, centre)));
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

std::string TournamentLayer::rankText(int rank, int score) {
    // Without a point there is no standing to show: rank 12 with a score of 0 gives "-", and with
    // a score of 1 gives "12". Used by the status area and the ranking rows; the reward view
    // prints its rank directly.
    return score < 1 ? "-" : itoa(rank);
}

// Gives exactly four texts, one for each table row, and sets the total to the sum of the scores
// that are shown. A round is shown only when it lies below the limit and the set really holds it.
// With the scores 1200, 0 and 900 and a limit of 2 the rows are 1200, 0, "-", "-" and the total is
// 1200: a played round worth 0 differs from one not played. A negative limit gives four dashes,
// and one above 4 changes nothing.
std::vector<std::string> TournamentLayer::scoreTexts(const std::vector<int>& set, int limit,
                                                     long& total) {
    std::vector<std::string> texts;
    total = 0;
    for (int j = 0; j < kRoundsPerSet; ++j) {
        if (j < limit && static_cast<std::size_t>(j) < set.size()) {
            const int score = set[static_cast<std::size_t>(j)];
            texts.push_back(toScoreString(score));
            total += score;
        } else {
            texts.push_back("-");
        }
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------
// Opening

TournamentLayer::~TournamentLayer() = default;

// A new object starts with one reference. On failure release gives it up and the half-built layer
// goes away; on success autorelease passes it on, so the caller must add the layer to a parent or
// retain it before the pool is drained.
TournamentLayer* TournamentLayer::create() {
    auto* layer = new TournamentLayer();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The order matters: the request goes out last, when the countdown label and the status area its
// answer fills already exist. Until that answer comes the popup shows the frame, the clock at
// 0:00:00 and an empty status area under the waiting indicator.
bool TournamentLayer::init() {
    if (!Common::init()) return false;
    setName("tournament");
    setOpacity(kViewDimOpacity);
    modalLayer(this);
    // Zero means that no countdown is running, and updateTime returns at once on it.
    remainingSeconds_ = 0;
    startIndicatorAbovePanels();
    buildMainPanel();
    popIn(mainPanel_.get());
    requestTournamentData();
    return true;
}

// Builds what stays the same for the life of the popup. What depends on the player's record goes
// into the status area later, except for the "+" and its caption, which refreshTournamentStatus
// puts on the panel itself.
void TournamentLayer::buildMainPanel() {
    const Size& window = getWindowSize();
    mainPanel_ = Sprite::create(kPanelImage);
    mainPanel_->setName("tournament_panel");
    mainPanel_->setPosition(window.width / 2, window.height / 2 - kPanelBelowCentre);
    addChild(mainPanel_, 1);
    Node* panel = mainPanel_.get();

    Sprite* background = Sprite::create(kPanelBackground);
    background->setPosition(kPanelBackgroundPos);
    background->setScale(kPanelBackgroundScale);
    background->setOpacity(kPanelBackgroundOpacity);
    panel->addChild(background);
    addTitle(panel, kTitleImage, kTitlePos);

    Sprite* timer = Sprite::create(kTimerImage);
    timer->setName("timer_plate");
    timer->setPosition(kTimerPos);
    panel->addChild(timer);
    // Children of the plate, so kTimerCaptionPos and kCountdownPos count from the plate's lower
    // left corner and not the panel's.
    timer->addChild(
        makeLabel(kTimerCaption, kTextFont, kTimerCaptionSize, kLightText, kTimerCaptionPos));
    countdown_ = makeLabel("0:00:00", kNumberFont, kCountdownSize, kCountdownColor, kCountdownPos);
    countdown_->setName("countdown");
    timer->addChild(countdown_);

    auto* plate = engine::Scale9Sprite::create(kScorePlateImage, kScorePlateInsets);
    plate->setPreferredSize(kScorePlateSize);
    plate->setPosition(kScorePlatePos);
    panel->addChild(plate);
    for (const auto& [text, position] :
         {std::pair{kScoreCaption, kScoreCaptionPos}, std::pair{kRankCaption, kRankCaptionPos}}) {
        Label* caption = makeLabel(text, kNumberFont, kPlateCaptionSize, kLightText, position);
        caption->setLineSpacing(-4);
        panel->addChild(caption);
    }

    Label* winners =
        makeLabel(kWinnersCaption, kTextFont, kWinnersCaptionSize, kDarkText, kWinnersCaptionPos);
    winners->setName("winners_caption");
    panel->addChild(winners);
    Sprite* podium = Sprite::create(kPodiumImage, kPodiumSteps);
    podium->setName("podium");
    podium->setPosition(kPodiumPos);
    panel->addChild(podium);

    // A plain node with no position of its own: its children use panel coordinates, and removing
    // them clears every record-dependent text, button and picture in one step. At order 10 it lies
    // over the podium's steps but under the "+" at 20 and the close and rules buttons at 30.
    statusArea_ = Node::create();
    statusArea_->setName("tournament_status");
    panel->addChild(statusArea_, 10);

    Button* close = createCloseButton([this] { removeFromParent(); });
    close->setName("tournament_close");
    close->setPosition(kClosePos);
    panel->addChild(close, 30);

    Button* question = Button::create(kQuestionImage);
    question->setName("rules_button");
    question->setZoomScale(-0.1f);
    question->setPosition(kQuestionPos);
    question->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showRules();
    });
    panel->addChild(question, 30);
}

// ---------------------------------------------------------------------------------------------
// The record

void TournamentLayer::requestTournamentData() {
    // The caller starts the indicator before this; the handler stops it on success and on failure
    // alike.
    sendRequest(kRecordPath, kRecordKey, std::to_string(signedInUserId()),
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_GetTournamentUserData(client, response);
                });
}

// Has two states. With a record that still has time left it builds the buttons, the scores and the
// podium; with no packet, no record or no time left it shows only the text that the tournament is
// over. updateTime uses the second state by passing null when the clock runs out. Each call
// empties the area first, so nothing is stacked on an earlier build.
void TournamentLayer::refreshTournamentStatus(ResponsePacket* packet) {
    statusArea_->removeAllChildren();
    const TournamentData* record = packet ? packet->tournament_packet.get() : nullptr;
    if (!record || record->rest_time <= 0) {
        Label* over = makeLabel(kOverText, kTextFont, kOverTextSize, kOverTextColor, kOverTextPos);
        over->setName("over_text");
        over->enableOutline(kTextOutline, 2);  // the pale text on the light panel
        statusArea_->addChild(over);
        return;
    }
    const TournamentPlayerData& own = record->user_data;

    Button* view = makeStatusButton(kBlueButton, "view_last_result");
    view->setTitleFontName(kNumberFont);
    view->setTitleFontSize(kViewResultSize);
    view->setTitleText(kViewResultText);
    view->getTitleLabel()->setLineSpacing(kViewResultSpacing);
    view->setPosition(kViewResultPos);
    view->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showRankingView();
    });
    statusArea_->addChild(view);

    // With no rounds left the player has to buy a new set, so RE-PLAY is offered; with 1 or more,
    // PLAY shows how many remain.
    Button* play =
        own.left_round_count < 1 ? makeReplayButton() : makePlayButton(own.left_round_count);
    statusArea_->addChild(play);
    // Both buttons must be at scale 0 before their action starts, as the action grows them from
    // the scale they have.
    view->setScale(0);
    view->runAction(popAction());
    play->setScale(0);
    play->runAction(popAction());

    Label* score =
        makeLabel(toScoreString(own.total_score), kNumberFont, kScoreSize, kScoreColor, kScorePos);
    score->setName("current_score");
    statusArea_->addChild(score);
    Label* rank = makeLabel(rankText(own.rank, own.total_score), kNumberFont, kScoreSize,
                            kScoreColor, kRankPos);
    rank->setName("current_rank");
    statusArea_->addChild(rank);

    // On the panel itself, so that it stays when the status area is emptied.
    mainPanel_->removeChildByName("score_plus");
    Button* plus = Button::create(kPlusImage);
    plus->setName("score_plus");
    plus->setScale(kPlusScale);
    plus->setPosition(kPlusPos);
    // The listener keeps its own copy of the sets. The packet belongs to the answer being handled,
    // while the "+" can be pressed at any later time, even after the clock has run out and the
    // status area has been emptied.
    const std::vector<std::vector<int>> sets = own.round_score;
    // The number of rounds played in the newest set: with 3 left it is 1, so the score view shows
    // one score and three dashes; with 0 left it is 4 and the whole set is shown.
    const int roundsForLastSet = kRoundsPerSet - own.left_round_count;
    plus->addClickEventListener([this, sets, roundsForLastSet](engine::Ref*) {
        playEffectSound(kClickSound);
        showScoreView(sets, roundsForLastSet);
    });
    mainPanel_->addChild(plus, 20);
    // Replaced together with the button: both stand outside the status area, so emptying that area
    // does not remove them, and a second refresh would otherwise draw one caption over another.
    mainPanel_->removeChildByName("score_plus_caption");
    Label* plusCaption = makeLabel(kPlusCaption, kNumberFont, kPlusCaptionSize, kDarkText,
                                   kPlusCaptionPos, Vec2::ANCHOR_MIDDLE_LEFT, TextHAlignment::LEFT);
    plusCaption->setName("score_plus_caption");
    mainPanel_->addChild(plusCaption, 20);

    addPodium(record->tournament_rank);
}

// Gives the three status buttons one size and one way of stretching. The nine-slice mode is
// switched on before the insets and the size are set, so the corners of 30 keep their shape when
// the picture is stretched to 216 x 75. Texts, position and listener are left to the caller.
Button* TournamentLayer::makeStatusButton(const char* image, const char* name) {
    Button* button = Button::create(image);
    button->setName(name);
    button->setScale9Enabled(true);
    button->setCapInsets(kStatusButtonInsets);
    button->setContentSize(kStatusButtonSize);
    button->setZoomScale(-0.1f);
    return button;
}

// Called for a fresh status area and again after a replay purchase. The button carries the same
// tag as RE-PLAY, so a lookup by kPlayButtonTag finds whichever of the two is up. The caller adds
// it to the status area and runs the pop action.
Button* TournamentLayer::makePlayButton(int roundsLeft) {
    Button* play = makeStatusButton(kPurpleButton, "play_button");
    play->setTag(kPlayButtonTag);
    play->setPosition(kPlayPos);
    Label* left = makeLabel(kRoundsLeftText + itoa(roundsLeft), kNumberFont, kRoundsLeftSize,
                            kLightText, kButtonUpperLine);
    left->setName("rounds_left");
    play->addChild(left, 1);
    play->addChild(makeLabel(kPlayText, kNumberFont, kPlayTextSize, kLightText, kButtonLowerLine),
                   1);
    play->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        // Disabled at the first press, so a second tap during the change of screen cannot start
        // the navigation twice.
        static_cast<Button*>(sender)->setEnabled(false);
        menuActionPlay(sender);
    });
    return play;
}

// Unlike PLAY it is not disabled when pressed: a purchase the player cancels leaves it ready for
// another try. onPurchaseCompleted disables it once the new rounds have arrived.
Button* TournamentLayer::makeReplayButton() {
    Button* replay = makeStatusButton(kGreenButton, "replay_button");
    replay->setTag(kPlayButtonTag);
    replay->setPosition(kPlayPos);
    Label* price =
        makeLabel(kReplayPrice, kNumberFont, kReplayPriceSize, kLightText, kButtonUpperLine);
    price->setName("replay_price");
    replay->addChild(price, 1);
    replay->addChild(
        makeLabel(kReplayText, kNumberFont, kPlayTextSize, kLightText, kButtonLowerLine), 1);
    replay->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        menuActionReplay(static_cast<Button*>(sender));
    });
    return replay;
}

// Draws up to three places from the list, in the order the server gave them, into the status area,
// which the caller has just emptied. Names of the nodes end in the place, from 1: the first
// winner's coins are "podium_coins_1".
void TournamentLayer::addPodium(const std::vector<TournamentPlayerData>& winners) {
    // With "FB" as the stored exception no winner's picture is loaded or downloaded; names and
    // rewards are still shown.
    const bool picturesAllowed = StaticVars::auth_exception != "FB";
    if (winners.empty()) {
        Label* none =
            makeLabel(kNoWinnersText, kNumberFont, kNoWinnersSize, kDarkText, kNoWinnersPos);
        none->setName("podium_no_winners");
        statusArea_->addChild(none);
        return;
    }
    for (std::size_t i = 0; i < winners.size() && i < 3; ++i) {
        const TournamentPlayerData& winner = winners[i];
        const PodiumPlace& place = kPodium[i];
        const std::string suffix = std::to_string(i + 1);
        for (const auto& [image, position, amount, name] :
             {std::tuple{kCoinIcon, place.coin, winner.reward_coin, "podium_coins_"},
              std::tuple{kChipIcon, place.chip, winner.reward_chip, "podium_chips_"}}) {
            Sprite* icon = Sprite::create(image);
            const float side = icon->getContentSize().width;
            // Scales by width alone, so an icon 56 wide gets 0.5. The check keeps a picture of no
            // width from causing a division by zero.
            if (side > 0) icon->setScale(kPodiumIconSide / side);
            icon->setPosition(position);
            statusArea_->addChild(icon);
            Label* label =
                makeLabel(toScoreString(amount), kNumberFont, kPodiumAmountSize, kPodiumAmountColor,
                          Vec2(position.x + kPodiumAmountGap, position.y), Vec2::ANCHOR_MIDDLE_LEFT,
                          TextHAlignment::LEFT);
            label->enableOutline(kTextOutline, 2);
            label->setName(name + suffix);
            statusArea_->addChild(label);
        }
        Label* name =
            Label::createWithSystemFont(winner.facebook_name, kPodiumNameFont, kPodiumNameSize);
        name->setTextColor(Color4B::BLACK);
        name->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
        name->setPosition(place.name);
        name->setName("podium_name_" + suffix);
        statusArea_->addChild(name);

        if (!winner.facebook_pic.empty() && picturesAllowed) {
            // Starts as the no-picture image. If the profile picture is not cached yet,
            // loadProfile begins the download and this image is what the player sees; its return
            // value is not needed here.
            Sprite* picture = Sprite::create(kNoPicture);
            picture->setName("podium_picture_" + suffix);
            loadProfile(winner.facebook_pic, winner.facebook_id, picture);
            picture->setScale(kPodiumPictureScale);
            picture->setPosition(place.picture);
            statusArea_->addChild(picture, kPodiumPictureZOrder);
        }
    }
}

// Draws the time first and takes the second off afterwards. With 1 left it writes 0:00:01, goes to
// 0 and at once changes the status area to the text that the tournament is over. From then on the
// timer may go on calling, but the first check makes each call do nothing, so the change happens
// once.
void TournamentLayer::updateTime(float) {
    if (remainingSeconds_ <= 0) return;
    const int s = remainingSeconds_;
    // For 3725: 3725 / 3600 is 1, the remaining 125 / 60 is 2, and 3725 % 60 is 5, which gives
    // 1:02:05.
    const std::string text = format(kCountdownFormat, s / 3600, (s % 3600) / 60, s % 60);
    countdown_->setString(text);
    --remainingSeconds_;
    if (remainingSeconds_ == 0) refreshTournamentStatus(nullptr);
}

// Can be called whether or not the clock was started. That matters because the error paths pass it
// on as a callback, and the first request may fail before anything was scheduled.
void TournamentLayer::stopCountdown() {
    if (isScheduled(kUpdateTimerKey)) unschedule(kUpdateTimerKey);
}

// ---------------------------------------------------------------------------------------------
// PLAY and RE-PLAY

void TournamentLayer::menuActionPlay(engine::Ref*) {
    // Stored before the change of screen, so what the navigation builds already finds the
    // tournament mode set.
    StaticVars::s_gameMode = kModeTournament;
    Navigation::goToCardSelect(kModeTournament);
}

// The button is remembered because the store's answer comes later, through onPurchaseCompleted,
// which needs to know which button to replace and whether it is still on show.
void TournamentLayer::menuActionReplay(Button* button) {
    replayButton_ = button;
    startIndicatorAbovePanels();
    NativeHelper::purchaseProduct(
        kReplayProduct, signedInUserId(),
        [this](engine::HttpClient* client, engine::HttpResponse* response, int code) {
            onPurchaseCompleted(client, response, code);
        },
        this);
}

void TournamentLayer::onPurchaseCompleted(engine::HttpClient*, engine::HttpResponse* response,
                                          int code) {
    // A log the server never answered is sent again by the restart's restore.
    endPurchase(this, PurchaseEnd::judge(response, code), [this](ResponsePacket* packet) {
        // The purchase may carry no tournament record, so it is checked before use. If the clock
        // ran out while the store was open, the status area was emptied and the button has no
        // parent any more; no PLAY is then put beside the text that the tournament is over.
        const TournamentData* record = packet->tournament_packet.get();
        // RE-PLAY gives way to PLAY only while it still stands in a running status area.
        if (record && record->user_data.left_round_count > 0 && replayButton_ &&
            replayButton_->getParent() == statusArea_.get()) {
            // Disabled before it shrinks, so a tap during those 0.2 seconds cannot start a second
            // purchase. The new PLAY waits the same 0.2 seconds at scale 0 in the same place.
            replayButton_->setEnabled(false);
            replayButton_->runAction(engine::Sequence::create(
                engine::ScaleTo::create(kReplayShrinkTime, 0), engine::RemoveSelf::create()));
            Button* play = makePlayButton(record->user_data.left_round_count);
            play->setScale(0);
            play->runAction(popAction(kPlayDelay));
            statusArea_->addChild(play);
        }
        // Forgotten whether or not it was replaced; the next press of a RE-PLAY button sets it
        // again.
        replayButton_ = nullptr;
    });
}

// ---------------------------------------------------------------------------------------------
// The rules

void TournamentLayer::showRules() {
    // Builds a new view at each call and keeps no member for it: the close button removes the dim
    // layer, and the panel, the texts and the button go with it.
    engine::LayerColor* layer = createDimLayer(kViewDimOpacity);
    layer->setName("tournament_rules");
    addChild(layer, kViewZOrder);
    const Size& window = getWindowSize();
    Sprite* panel = Sprite::create(kSmallPanelImage);
    panel->setName("rules_panel");
    panel->setPosition(window.width / 2, window.height / 2 - kRulesBelowCentre);
    layer->addChild(panel);
    addTitle(panel, kRulesTitle, kRulesTitlePos);

    // A dark backing under the white texts, so they read on the light panel.
    auto* backing =
        engine::LayerColor::create(Color4B(kRulesBacking.r, kRulesBacking.g, kRulesBacking.b, 200),
                                   kSmallPanelSize.width - 60, 430);
    // With a width of 750 - 60 = 690 and a height of 430 the backing covers x from 30 to 720 and y
    // from 40 to 470. The highest rule starts at 462, so all the texts begin inside it.
    backing->setPosition(30, 40);
    panel->addChild(backing);

    for (std::size_t i = 0; i < 5; ++i) {
        const RulesText& rule = kRules[i];
        Label* text =
            makeLabel(rule.text, kTextFont, kRulesTextSize,
                      rule.highlighted ? kRulesHighlight : kRulesPanelText,
                      Vec2(kRulesTextX, rule.y), Vec2::ANCHOR_TOP_LEFT, TextHAlignment::LEFT);
        text->setName("rule_" + std::to_string(i + 1));
        panel->addChild(text, 1);
        // An entry that continues the rule above has its text and nothing else.
        if (rule.bullet == 0) continue;
        Sprite* bullet = Sprite::create(kBulletImage);
        bullet->setScale(0.7f);
        // The rule's y is the top of its text and its lines are about 22 apart, so 11 lower is the
        // middle of the first line.
        bullet->setPosition(kBulletX, rule.y - 11);
        panel->addChild(bullet, 1);
        // A child of the bullet, so it takes the bullet's scale of 0.7 too: the size of 18 appears
        // as about 12.6.
        Label* number = makeLabel(
            itoa(rule.bullet), kNumberFont, 18, kLightText,
            Vec2(bullet->getContentSize().width / 2, bullet->getContentSize().height / 2));
        number->enableOutline(kTextOutline, 1);
        bullet->addChild(number);
    }

    // The plain pointer is enough here, because the button is inside the layer and so cannot be
    // pressed once the layer has gone.
    Button* close = createCloseButton([layer] { layer->removeFromParent(); });
    close->setName("rules_close");
    close->setPosition(kSmallClosePos);
    panel->addChild(close, 2);
    popIn(panel);
}

// ---------------------------------------------------------------------------------------------
// The score view

void TournamentLayer::showScoreView(const std::vector<std::vector<int>>& sets,
                                    int roundsForLastSet) {
    // Makes one page for each set of rounds, with earlier sets shown in full and the last one only
    // as far as it has been played. The caller passes that limit; see refreshTournamentStatus.
    // Like the rules, the view is built anew at each call and removed by its own close button.
    engine::LayerColor* layer = createDimLayer(kScoresDimOpacity);
    layer->setName("tournament_scores");
    addChild(layer, kViewZOrder);
    auto* panel = engine::Scale9Sprite::create(kSmallPanelImage);
    // Must come before slideInFromAbove, which reads the panel's size to place it just outside the
    // window.
    panel->setPreferredSize(kScoresPanelSize);
    panel->setName("scores_panel");
    layer->addChild(panel);
    slideInFromAbove(panel, getWindowSize());
    addTitle(panel, kScoresTitle, kScoresTitlePos);

    auto* pages = engine::PageView::create();
    pages->setName("score_pages");
    pages->setContentSize(kPagesSize);
    pages->setPosition(kPagesPos);
    panel->addChild(pages, 1);

    // Before the first round of the day there are no scores at all: one empty set.
    const std::vector<std::vector<int>> shown =
        sets.empty() ? std::vector<std::vector<int>>{{}} : sets;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool last = i + 1 == shown.size();
        Node* page = Node::create();
        page->setName("score_page_" + std::to_string(i + 1));
        page->setContentSize(kPagesSize);
        Sprite* table = Sprite::create(kResultsImage);
        table->setPosition(kResultsPos);
        page->addChild(table);
        // The large set number is drawn only when there are several sets to tell apart. It is
        // added after the table and before the rows, so it lies over the table and behind the
        // figures.
        if (shown.size() > 1) {
            Label* number = makeLabel(std::to_string(i + 1), kNumberFont, kSetNumberSize,
                                      kSetNumberColor, kResultsPos);
            number->setName("set_number");
            number->setOpacity(160);
            page->addChild(number);
        }
        page->addChild(makeLabel("ROUND", kNumberFont, kHeadingSize, kHeadingColor,
                                 Vec2(kRoundColumnX, kRowTop)));
        page->addChild(makeLabel("SCORE", kNumberFont, kHeadingSize, kHeadingColor,
                                 Vec2(kScoreColumnX, kRowTop)));
        long total = 0;
        // Suppose the player has bought a second set and has 2 rounds left: page 1 uses the limit
        // 4 and shows all its scores, page 2 uses the limit 2 and shows two scores and two dashes.
        // The total counts only what the page shows.
        const std::vector<std::string> texts =
            scoreTexts(shown[i], last ? roundsForLastSet : kRoundsPerSet, total);
        for (std::size_t j = 0; j < texts.size(); ++j) {
            const float y = kRowTop - kRowStep * static_cast<float>(j + 1);
            page->addChild(makeLabel(std::to_string(j + 1), kNumberFont, kRowSize, kRowColor,
                                     Vec2(kRoundColumnX, y)));
            Label* score =
                makeLabel(texts[j], kNumberFont, kRowSize, kRowColor, Vec2(kScoreColumnX, y));
            score->setName("score_row_" + std::to_string(j + 1));
            page->addChild(score);
        }
        // The fifth step below the heading, right under the four rounds: 240.3 - 5 x 41.33 =
        // 33.65.
        const float totalY = kRowTop - kRowStep * 5;
        page->addChild(makeLabel("TOTAL", kNumberFont, kHeadingSize, kHeadingColor,
                                 Vec2(kRoundColumnX, totalY)));
        Label* sum = makeLabel(toScoreString(total), kNumberFont, kHeadingSize, kHeadingColor,
                               Vec2(kScoreColumnX, totalY));
        sum->setName("score_total");
        page->addChild(sum);
        pages->addPage(page);
    }
    // Opens on the newest set. There is at least one page even without scores, so the subtraction
    // cannot go below zero.
    pages->setCurrentPageIndex(shown.size() - 1);

    RefPtr<engine::PageView> held = pages;
    Button* previous = Button::create(kPreviousImage);
    previous->setName("score_previous");
    previous->setPosition(kPreviousPos);
    previous->setOpacity(kArrowOpacity);
    panel->addChild(previous, 2);
    Button* next = Button::create(kNextImage);
    next->setName("score_next");
    next->setPosition(kNextPos);
    next->setOpacity(kArrowOpacity);
    panel->addChild(next, 2);
    // The one place that decides which arrows can be used. On the first of two pages only next is
    // enabled, on the second only previous, and with a single page neither. The comparison adds 1
    // to the page instead of taking 1 from the count, so it holds for unsigned numbers even at
    // zero. The page view and both arrows are held by the same panel, so the captured pointers
    // stay good together.
    auto refresh = [pages, previous, next] {
        const std::size_t page = pages->getCurrentPageIndex();
        setArrowEnabled(previous, page > 0);
        setArrowEnabled(next, page + 1 < pages->getPageCount());
    };
    previous->addClickEventListener([pages, refresh](engine::Ref*) {
        playEffectSound(kClickSound);
        // Checked again at the press: from page 0 there is nothing before it, and an unsigned
        // index would wrap to a huge number.
        if (pages->getCurrentPageIndex() > 0) pages->scrollToPage(pages->getCurrentPageIndex() - 1);
        refresh();
    });
    next->addClickEventListener([pages, refresh](engine::Ref*) {
        playEffectSound(kClickSound);
        if (pages->getCurrentPageIndex() + 1 < pages->getPageCount())
            pages->scrollToPage(pages->getCurrentPageIndex() + 1);
        refresh();
    });
    // Swiping changes the page without the arrows being pressed, so the page view's events must
    // update them too.
    pages->addEventListener([refresh](engine::Ref*, engine::PageView::EventType) { refresh(); });
    refresh();

    Button* close = createCloseButton([layer] { layer->removeFromParent(); });
    close->setName("scores_close");
    close->setPosition(kScoresClosePos);
    panel->addChild(close, 2);
}

// ---------------------------------------------------------------------------------------------
// The ranking

void TournamentLayer::showRankingView() {
    // The member stays set until the closing slide has ended, so a press before that does nothing
    // and two rankings are never built over each other.
    if (rankingPanel_) return;
    const Size& window = getWindowSize();
    const Vec2 place = mainPanel_->getPosition();
    rankingPanel_ = Sprite::create(kPanelImage);
    rankingPanel_->setName("tournament_ranking");
    modalLayer(rankingPanel_.get());
    // With half of the height of 535 below zero the panel's upper edge lies on the window's lower
    // edge: it is just out of sight.
    rankingPanel_->setPosition(place.x, -kPanelSize.height / 2);
    addChild(rankingPanel_, kViewZOrder);
    // Waits for the 0.5 seconds the main panel takes to leave, then rises in another 0.5, so the
    // two panels do not cross.
    rankingPanel_->runAction(engine::Sequence::create(
        engine::DelayTime::create(kSlideTime),
        engine::EaseBackOut::create(engine::MoveTo::create(kSlideTime, place))));
    // Ends whatever movement the panel is still in, such as its slide back from an earlier
    // ranking, so that two actions do not pull at its position at once.
    mainPanel_->stopAllActions();
    // Ends hidden as well as outside the window. closeRankingView therefore has to make the panel
    // visible again before moving it back.
    mainPanel_->runAction(
        engine::Sequence::create(engine::EaseBackIn::create(engine::MoveTo::create(
                                     kSlideTime, Vec2(window.width * 1.5f, place.y))),
                                 engine::Hide::create()));

    addTitle(rankingPanel_.get(), kRankingTitle, kTitlePos);
    // Holds only what the server's answer brings, so clearRanking can empty it without touching
    // the panel's title and close button.
    rankingContent_ = Node::create();
    rankingContent_->setName("ranking_content");
    rankingPanel_->addChild(rankingContent_, 1);
    Button* close = createCloseButton([this] { closeRankingView(nullptr); });
    close->setName("ranking_close");
    close->setPosition(kClosePos);
    rankingPanel_->addChild(close, 2);

    // Sent last, when the content node the answer is built into is in place; the list appears
    // whenever the answer comes, even during the slide.
    requestGlobalRank();
}

// The panels and views stand on this layer above its content root: the indicator is lifted above
// them, or a slow answer would leave the player before an empty view with no sign of waiting.
// It only shows the waiting: the panels' buttons (their close buttons, Escape) stay usable as
// they were while it stood below them, so a slow server never holds the player in the popup.
void TournamentLayer::startIndicatorAbovePanels() {
    startIndicator();
    liftIndicator();
    // The indicator is found by its name, and nothing is done if there is none. As touches go on
    // reaching the panels during a request, a view can be closed before its answer arrives: the
    // handlers have to check that it still exists, and COLLECT has to disable itself against a
    // second press.
    if (Node* indicator = getChildByName("indicator"))
        engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(
            indicator);
}

void TournamentLayer::requestGlobalRank() {
    startIndicatorAbovePanels();
    sendRequest(kRankPath, kRankKey, std::to_string(signedInUserId()),
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_GetRank(client, response);
                });
}

// The first entry of the answer is the player's own and goes into the box above the list; the
// others become rows in the order received. Four entries give the box and the rows rank_row_1 to
// rank_row_3. A refused or empty answer leaves the content empty.
void TournamentLayer::onHttpRequestCompleted_GetRank(engine::HttpClient*,
                                                     engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.accepted() ? answer.packet() : nullptr;
    // Null once the ranking has been closed; the answer then only stops the indicator.
    if (rankingContent_) {
        // Clears before building, so a second answer replaces the first one's rows instead of
        // adding to them.
        clearRanking();
        if (packet && !packet->rank_packet.empty()) {
            rankingList_ = engine::ListView::create();
            rankingList_->setName("ranking_list");
            rankingList_->setContentSize(kListSize);
            rankingList_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
            rankingList_->setPosition(kListPos);
            rankingList_->setBounceEnabled(true);
            rankingList_->setItemsMargin(kListMargin);
            rankingList_->setLeftPadding(kListPadding);
            rankingList_->setRightPadding(kListPadding);
            rankingContent_->addChild(rankingList_);

            const std::vector<TournamentPlayerData>& ranks = packet->rank_packet;
            Sprite* own = Sprite::create(kMyRankImage);
            own->setName("my_rank_box");
            own->setPosition(kMyRankPos);
            rankingContent_->addChild(own);
            addRankingEntry(own, ranks.front(), true);
            for (std::size_t i = 1; i < ranks.size(); ++i) {
                Sprite* row = Sprite::create(kListRowImage);
                row->setName("rank_row_" + std::to_string(i));
                addRankingEntry(row, ranks[i], false);
                rankingList_->pushBackCustomItem(row);
            }
        }
    }
    // Outside all the conditions, so the waiting ends however the answer turned out.
    stopIndicator();
}

// Serves the player's box and the list rows alike. Heights come from the parent's own size, so the
// parent must already have its picture; the differences are the caption and the shift to the right
// that makes room for it.
void TournamentLayer::addRankingEntry(Node* parent, const TournamentPlayerData& entry, bool own) {
    const float middle = parent->getContentSize().height / 2;
    const float shift = own ? kOwnShift : 0;
    if (own) {
        Label* caption =
            makeLabel(kMyRankText, kNumberFont, 18, kDarkText, Vec2(kOwnCaptionX, middle));
        caption->setLineSpacing(-4);
        parent->addChild(caption);
    }
    // The first three ranks get a picture in place of the number: rank 2 loads trophy_2.png. The
    // range is checked because only those numbers may be put into the file name; a rank of 0 or
    // below falls to the text branch.
    if (entry.rank >= 1 && entry.rank <= 3) {
        const std::string name = format(kTrophyImage, entry.rank);
        Sprite* trophy = Sprite::create(name);
        trophy->setName("trophy");
        trophy->setPosition(kEntryRankX + shift, middle);
        parent->addChild(trophy);
    } else {
        Label* rank = makeLabel(rankText(entry.rank, entry.total_score), kNumberFont,
                                kEntryRankSize, kDarkText, Vec2(kEntryRankX + shift, middle));
        rank->setName("rank");
        parent->addChild(rank);
    }
    // Added for each entry, also for players without a picture address, and covered by the profile
    // picture at the higher order once that can be shown.
    Sprite* placeholder = Sprite::create(kNoPicture);
    placeholder->setName("nopic");
    placeholder->setPosition(kEntryPictureX + shift, middle);
    parent->addChild(placeholder);
    if (!entry.facebook_pic.empty()) {
        Sprite* picture = Sprite::create(kNoPicture);
        picture->setName("picture");
        // Shown once the picture is cached; until then the placeholder below stands alone.
        picture->setVisible(loadProfile(entry.facebook_pic, entry.facebook_id, picture));
        picture->setScale(kEntryPictureScale);
        picture->setPosition(kEntryPictureX + shift, middle);
        parent->addChild(picture, 1);
        // Kept apart from the node tree, so clearRanking has to empty this list as well.
        rankingPictures_.emplace_back(picture);
    }
    // The game's own user name comes first; the social name is used only when that is empty.
    Label* name = makeLabel(entry.user_name.empty() ? entry.facebook_name : entry.user_name,
                            kTextFont, kEntryNameSize, kDarkText, Vec2(kEntryNameX + shift, middle),
                            Vec2::ANCHOR_MIDDLE_LEFT, TextHAlignment::LEFT);
    // The box is one line high, 22 x 1.4 = 30.8, and ends at the same place in both kinds of row:
    // 190 + 470 = 660 in the list, and 260 + 400 = 660 in the player's box. That keeps a long name
    // away from the score at the right.
    name->setDimensions(kEntryNameWidth - shift, kEntryNameSize * 1.4f);
    name->setName("name");
    parent->addChild(name);
    Label* score =
        makeLabel(toScoreString(entry.total_score), kNumberFont, kEntryScoreSize, kDarkText,
                  Vec2(kEntryScoreX, middle), Vec2::ANCHOR_MIDDLE_RIGHT, TextHAlignment::RIGHT);
    score->setName("score");
    parent->addChild(score);
}

// Called before each new build and at the end of closing. The checks let it run when no list was
// ever made or the content has already gone.
void TournamentLayer::clearRanking() {
    if (rankingList_) {
        rankingList_->removeAllItems();
        rankingList_ = nullptr;
    }
    rankingPictures_.clear();
    if (rankingContent_) rankingContent_->removeAllChildren();
}

void TournamentLayer::closeRankingView(Button*) {
    // Nothing to close once the slide has ended. A second press during the slide gets past this
    // check and starts the movement again from where the panel is.
    if (!rankingPanel_) return;
    // Nothing is waited for any more: the ranking's answer, should it still come, builds nothing.
    stopIndicator();
    const Size& window = getWindowSize();
    // Worked out from the window and not read from the main panel, which at this point is parked
    // to the right of the window.
    const Vec2 place(window.width / 2, window.height / 2 - kPanelBelowCentre);
    // The callback holds this reference, so the panel still exists while it is being taken from
    // its parent and compared with the member.
    RefPtr<Sprite> panel = rankingPanel_;
    panel->stopAllActions();
    panel->runAction(
        engine::Sequence::create(engine::EaseBackIn::create(engine::MoveTo::create(
                                     kSlideTime, Vec2(place.x, -kPanelSize.height / 2))),
                                 engine::CallFunc::create([this, panel] {
                                     // The content goes when the panel is out of sight, not
                                     // before, so the player does not see the list vanish. An
                                     // answer that arrives during the slide may still fill the
                                     // content; it is cleared here, and after the member is null
                                     // later answers build nothing.
                                     clearRanking();
                                     rankingContent_ = nullptr;
                                     panel->removeFromParent();
                                     if (rankingPanel_ == panel) rankingPanel_ = nullptr;
                                 })));
    mainPanel_->stopAllActions();
    // Undoes the Hide that ended the panel's way out; without it the panel would slide back
    // unseen.
    mainPanel_->setVisible(true);
    // The delay is the time the ranking takes to sink, the reverse of the order in which the two
    // panels changed places on opening.
    mainPanel_->runAction(engine::Sequence::create(
        engine::DelayTime::create(kSlideTime),
        engine::EaseBackOut::create(engine::MoveTo::create(kSlideTime, place))));
}

// ---------------------------------------------------------------------------------------------
// The reward of the previous tournament

void TournamentLayer::showRewardView(int rank, int coins, int chips, int powerItems) {
    // Shows the amounts it is given and changes no balance; that is left to the answer to COLLECT.
    // A second call while the view is up does nothing.
    if (rewardLayer_) return;
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kRewardSheet);
    // Tells unloadRewardSheet that there is something to release. The sheet has to be loaded
    // before the ribbon, the plate and the boxes below, which are made from its frame names.
    rewardSheetLoaded_ = true;
    rewardLayer_ = createDimLayer(kViewDimOpacity);
    rewardLayer_->setName("tournament_reward");
    addChild(rewardLayer_, kViewZOrder);
    Sprite* panel = Sprite::create(kSmallPanelImage);
    panel->setName("reward_panel");
    rewardLayer_->addChild(panel);
    slideInFromAbove(panel, getWindowSize());
    addTitle(panel, kRewardTitle, kSmallTitlePos);

    Sprite* ribbon = Sprite::createWithSpriteFrameName(kRewardRibbon);
    ribbon->setPosition(kRewardRibbonPos);
    panel->addChild(ribbon);
    Label* heading =
        makeLabel(kRewardHeading, kNumberFont, kRewardHeadingSize, kLightText,
                  Vec2(ribbon->getContentSize().width / 2, ribbon->getContentSize().height / 2));
    heading->enableOutline(kTextOutline, 2);
    ribbon->addChild(heading);

    Sprite* plate = Sprite::createWithSpriteFrameName(kRankPlate);
    plate->setPosition(kRankPlatePos);
    panel->addChild(plate);
    Sprite* medal = Sprite::create(kMedalIcon);
    medal->setPosition(kMedalPos);
    plate->addChild(medal);
    plate->addChild(makeLabel(kYourRankText, kNumberFont, kYourRankSize, kLightText, kYourRankPos,
                              Vec2::ANCHOR_MIDDLE_LEFT, TextHAlignment::LEFT));
    Label* rankLabel = makeLabel(itoa(rank), kNumberFont, kRewardRankSize, kScoreColor,
                                 kRewardRankPos, Vec2::ANCHOR_MIDDLE_RIGHT, TextHAlignment::RIGHT);
    rankLabel->setName("reward_rank");
    plate->addChild(rankLabel);

    const std::tuple<const char*, int, const char*> boxes[3] = {
        {kCoinIcon, coins, "reward_coins"},
        {kChipIcon, chips, "reward_chips"},
        {kPowerItemIcon, powerItems, "reward_items"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [image, amount, name] = boxes[i];
        Sprite* box = Sprite::createWithSpriteFrameName(kRewardBox);
        box->setPosition(kRewardBoxX[i], kRewardBoxY);
        panel->addChild(box);
        Sprite* icon = Sprite::create(image);
        const float side = icon->getContentSize().width;
        // Fits the icon to a width of 64: one 128 wide gets 0.5. An icon with no width keeps its
        // scale, which avoids a division by zero.
        if (side > 0) icon->setScale(kRewardIconSide / side);
        icon->setPosition(kRewardIconPos);
        box->addChild(icon);
        Label* label = makeLabel(toScoreString(amount), kNumberFont, kRewardAmountSize, kDarkText,
                                 kRewardAmountPos);
        label->setName(name);
        box->addChild(label);
    }

    Button* collect = createTextButton(kBlueButton, kCollectText, kCollectSize);
    collect->setName("collect_button");
    collect->setPosition(kCollectPos);
    collect->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        // Turned off before the request is sent, so one view asks for its reward only once however
        // fast the player taps.
        static_cast<Button*>(sender)->setTouchEnabled(false);
        startIndicatorAbovePanels();
        sendRequest(kCollectPath, kCollectKey, std::to_string(signedInUserId()),
                    [this](engine::HttpClient* client, engine::HttpResponse* response) {
                        onHttpRequestCompleted_Collect(client, response);
                    });
    });
    panel->addChild(collect);
}

void TournamentLayer::onHttpRequestCompleted_Collect(engine::HttpClient*,
                                                     engine::HttpResponse* response) {
    // The sheet is released whatever the answer says. The later call in onExit then finds the flag
    // cleared and does nothing.
    unloadRewardSheet();
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.accepted() ? answer.packet() : nullptr;
    // A refused answer and one without a tournament record are treated alike: the error is shown,
    // the indicator stops, and neither the player's record nor the reward view is touched.
    if (!packet || !packet->tournament_packet) {
        showConnectionError([this] { stopCountdown(); });
        stopIndicator();
        return;
    }
    UserData* data = UserData::getInstance();
    // The record takes the new balances first; the displayed numbers are refreshed after it, so
    // they show the reward.
    data->refreshWithResponsePacket(packet);
    data->refreshNumber();
    stopIndicator();
    if (rewardLayer_) {
        rewardLayer_->removeFromParent();
        // Cleared so that the check at the top of showRewardView lets a later reward be shown.
        rewardLayer_ = nullptr;
    }
}

// Can be called any number of times for one load: the flag lets only the first call through. The
// frames are removed before the texture they are cut from.
void TournamentLayer::unloadRewardSheet() {
    if (!rewardSheetLoaded_) return;
    rewardSheetLoaded_ = false;
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kRewardSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kRewardTexture);
}

void TournamentLayer::onExit() {
    // Covers the popup being closed while the reward has not been collected; the sheet would
    // otherwise stay in the caches after the popup has gone.
    unloadRewardSheet();
    Common::onExit();
}

// ---------------------------------------------------------------------------------------------
// Profile pictures

std::string TournamentLayer::profilePath(const std::string& fileName) {
    return cachedFilePath(kProfileFolder, fileName);
}

// Returns true only when a cached picture was put on the target. A missing file starts a download
// and returns false, so the ranking hides its picture until a later build finds the file. An
// unusable file name gives an empty path, and then nothing is read or fetched.
bool TournamentLayer::loadProfile(const std::string& address, const std::string& fileName,
                                  Sprite* target) {
    // The file name comes from the server (a social id): only a plain name is ever a path.
    const std::string path = profilePath(fileName);
    if (path.empty()) return false;
    if (!engine::FileUtils::getInstance()->isFileExist(path)) {
        // Saved for the next time the view is built; the target keeps its picture meanwhile.
        if (!address.empty()) downloadPicture(address, path, this, nullptr);
        return false;
    }
    // Checked after the download branch, so a call without a target can still fetch a picture into
    // the cache.
    if (!target) return false;
    const float width = target->getContentSize().width;
    return showPictureFile(target, path, (width - kProfileBorder) / kProfileFrameSide);
}

// ---------------------------------------------------------------------------------------------
// Answers

void TournamentLayer::onHttpRequestCompleted_GetTournamentUserData(engine::HttpClient*,
                                                                   engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    ResponsePacket* packet = answer.accepted() ? answer.packet() : nullptr;
    // Without a record no clock is started and the status area stays empty; the player sees the
    // connection error.
    if (!packet || !packet->tournament_packet) {
        showConnectionError([this] { stopCountdown(); });
        stopIndicator();
        return;
    }
    // Builds the status area before the clock starts, because the clock may replace it at once:
    // with 1 second left the updateTime call below already changes it to the text that the
    // tournament is over.
    refreshTournamentStatus(packet);
    const TournamentData& record = *packet->tournament_packet;
    remainingSeconds_ = record.rest_time;
    // The user's record gets one second more than the server sent, 601 for 600. The 1 is added in
    // floating point, so a very large value cannot overflow an integer.
    if (const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket())
        user->tournament_rest_time = static_cast<float>(static_cast<double>(record.rest_time) + 1);
    // Draws the time now and not after the first second. It also takes one off: for 600 the label
    // reads 0:10:00 with 599 left, and the first scheduled tick one second later writes 0:09:59.
    updateTime(0);
    // The key is the one stopCountdown looks for; the two must stay the same. With no time left
    // the timer still runs, but updateTime returns at once.
    schedule([this](float dt) { updateTime(dt); }, 1.0f, kUpdateTimerKey);
    // Zero means the reward of the previous tournament has not been collected yet. The view is
    // offered even when today's tournament is over, as it does not depend on the time left.
    if (record.is_getReward == 0)
        showRewardView(record.prev_rank, record.reward_coin, record.reward_chip,
                       record.reward_item);
    stopIndicator();
}

// ---------------------------------------------------------------------------------------------
// Wiring

void TournamentLayer::installNavigation() {
    // Each call of the builder makes a new popup, or gives null when init fails. Installing it
    // here lets Navigation open the tournament without knowing this class, so it has to be
    // installed before the first such call.
    Navigation::screens().tournament = []() -> Node* { return TournamentLayer::create(); };
}
