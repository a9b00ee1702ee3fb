// TournamentResultLayer: the rounds of the tournament set after a scored round.
#include "game/meta/TournamentResultLayer.h"

#include <cstdio>

#include "engine/base/Random.h"
#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/service/HttpRequest.h"
#include "engine/ui/Button.h"
#include "game/app/Navigation.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::Size;
using engine::Sprite;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

namespace {
// Builds the popup that lists the four rounds of a tournament set and leads back to the lobby. The
// builder stored by installNavigation calls create, which runs init; init reads the record once,
// copies what it shows into labels and keeps no pointer to it. isRowPlayed decides both the text
// and the look of a row, so the two agree. The CONTINUE button sets the static game mode and then
// goes to the lobby.
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr uint8_t kLayerOpacity = 100;

// The panel and its frame.
constexpr const char* kPanelImage = "images/CommonImages/pop_bg_s.png";
constexpr Size kPanelSize{780, 540};
constexpr const char* kTitleImage = "images/TournamentImages/title_tournament_result.png";
constexpr Vec2 kTitlePos{390, 535};
constexpr const char* kEyeImage = "images/icon_eye.png";
constexpr float kEyeDistance = 300;
constexpr const char* kFrameImage = "images/frame_box_inner.png";
constexpr engine::Rect kFrameInsets{20, 20, 10, 10};
constexpr Size kFrameSize{690, 314};
constexpr Vec2 kFramePos{390, 300};
constexpr const char* kFrameBackground = "images/TournamentImages/tournament_popup_bg.png";
constexpr uint8_t kFrameBackgroundOpacity = 128;
constexpr const char* kTableImage = "images/TournamentImages/tournament_results_bg.png";

// The table, in the frame: a heading row, four rounds and the total.
constexpr float kRowTop = 260.3f;  // the heading row's middle
// Rows are placed by counting steps down from the heading: round 1 sits at 260.3 - 41.33 = 218.97,
// round 4 at 94.98 and the total, five steps down, at 53.65. The lines they sit on belong to the
// table picture, so this step and kRowTop have to match that picture.
constexpr float kRowStep = 41.33f;
constexpr float kRoundColumnX = 210;
constexpr float kScoreColumnX = 460;
constexpr float kHeadingSize = 22;
constexpr Color4B kHeadingColor{255, 255, 255, 255};
constexpr float kRoundNumberSize = 24;
constexpr Color4B kRoundNumberColor{60, 40, 20, 255};
constexpr const char* kPlayRoundFormat = "PLAY ROUND %d";
constexpr float kPlayRoundSize = 22;
constexpr Color4B kPlayRoundColor{64, 64, 64, 255};
constexpr float kScoreSize = 25;
constexpr Color4B kScoreColor{255, 255, 255, 255};
constexpr Color4B kScoreOutline{0, 0, 0, 255};
// Thick enough to carry the white figures on the light rows.
constexpr int kScoreOutlineWidth = 3;
constexpr float kTotalSize = 30;
constexpr Color4B kTotalColor{255, 255, 172, 255};
constexpr Color4B kTotalOutline{40, 40, 80, 255};

// Under the frame.
constexpr Vec2 kTipPos{390, 118};
constexpr float kTipSize = 20;
constexpr Color4B kTipColor{80, 50, 24, 255};
constexpr Vec2 kContinuePos{390, 58};
constexpr const char* kBlueButton = "images/CommonImages/btn_blue.png";
constexpr const char* kContinueText = "CONTINUE";
constexpr float kContinueSize = 34;

// Sets the number of round rows and, through kRounds + 1, the place of the total row. The table
// picture does not follow this number.
constexpr int kRounds = 4;

Label* makeLabel(const std::string& text, const char* font, float size, const Color4B& color,
                 const Vec2& position) {
    Label* label = Label::createWithTTF(text, font, size);
    label->setTextColor(color);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setPosition(position);
    return label;
}
}  // namespace

// Rows count from 1, so a round_count of 2 makes rows 1 and 2 played and rows 3 and 4 still to
// play.
bool TournamentResultLayer::isRowPlayed(const RoundData& round, int row) {
    return round.round_count >= row;
}

// The count and the score list are checked separately because they may disagree. With round_count
// 2 and a single score, row 1 shows that score, row 2 shows "-" and row 3 shows "PLAY ROUND 3".
std::string TournamentResultLayer::rowText(const RoundData& round, int row) {
    if (!isRowPlayed(round, row)) {
        return format(kPlayRoundFormat, row);
    }
    // Rows start at 1 and the score list at 0. The bounds test on the next line keeps a short list
    // from being read past its end.
    const std::size_t index = static_cast<std::size_t>(row - 1);
    return index < round.round_score.size() ? toScoreString(round.round_score[index]) : "-";
}

TournamentResultLayer::~TournamentResultLayer() = default;

TournamentResultLayer* TournamentResultLayer::create(const RoundData* round) {
    auto* layer = new TournamentResultLayer();
    if (!layer->init(round)) {
        // A layer whose init failed has not been autoreleased yet, so the reference taken by new
        // is given up here.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool TournamentResultLayer::init(const RoundData* round) {
    if (!Common::init()) return false;
    // Stands in for a null record. It has to be declared at this level because `shown` may refer
    // to it until init returns; the click handler below captures just `this`, so nothing refers to
    // it afterwards.
    const RoundData empty;
    const RoundData& shown = round ? *round : empty;
    setName("tournament_result");
    setOpacity(kLayerOpacity);
    modalLayer(this);

    const Size& window = getWindowSize();
    auto* panel = engine::Scale9Sprite::create(kPanelImage);
    panel->setPreferredSize(kPanelSize);
    panel->setName("result_panel");
    panel->setPosition(window.width / 2, window.height / 2);
    addChild(panel, 1);

    Sprite* title = Sprite::create(kTitleImage);
    title->setPosition(kTitlePos);
    panel->addChild(title, 2);
    // One eye on either side of the title, at x = 390 - 300 = 90 and 390 + 300 = 690; the left one
    // is mirrored so that the pair is symmetrical.
    for (int side : {-1, 1}) {
        Sprite* eye = Sprite::create(kEyeImage);
        eye->setFlippedX(side < 0);
        eye->setPosition(kTitlePos.x + side * kEyeDistance, kTitlePos.y);
        panel->addChild(eye, 2);
    }

    auto* frame = engine::Scale9Sprite::create(kFrameImage, kFrameInsets);
    frame->setPreferredSize(kFrameSize);
    frame->setPosition(kFramePos);
    panel->addChild(frame);
    const Vec2 middle(kFrameSize.width / 2, kFrameSize.height / 2);
    Sprite* background = Sprite::create(kFrameBackground);
    background->setOpacity(kFrameBackgroundOpacity);
    background->setPosition(middle);
    const Size backgroundSize = background->getContentSize();
    // The picture is stretched to the frame, with separate factors for width and height. A picture
    // of size zero would make this a division by zero, so it keeps its own scale.
    if (backgroundSize.width > 0 && backgroundSize.height > 0)
        background->setScale(kFrameSize.width / backgroundSize.width,
                             kFrameSize.height / backgroundSize.height);
    frame->addChild(background);
    Sprite* table = Sprite::create(kTableImage);
    table->setPosition(middle);
    frame->addChild(table);

    frame->addChild(
        makeLabel("ROUND", kNumberFont, kHeadingSize, kHeadingColor, Vec2(kRoundColumnX, kRowTop)));
    frame->addChild(
        makeLabel("SCORE", kNumberFont, kHeadingSize, kHeadingColor, Vec2(kScoreColumnX, kRowTop)));
    for (int row = 1; row <= kRounds; ++row) {
        const float y = kRowTop - kRowStep * static_cast<float>(row);
        frame->addChild(makeLabel(std::to_string(row), kNumberFont, kRoundNumberSize,
                                  kRoundNumberColor, Vec2(kRoundColumnX, y)));
        Label* score;
        // Same test as in rowText: a played row gets the outlined figures, also when its text is
        // "-", and a row still to play gets the plain grey text.
        if (isRowPlayed(shown, row)) {
            score = makeLabel(rowText(shown, row), kNumberFont, kScoreSize, kScoreColor,
                              Vec2(kScoreColumnX, y));
            score->enableOutline(kScoreOutline, kScoreOutlineWidth);
        } else {
            score = makeLabel(rowText(shown, row), kTextFont, kPlayRoundSize, kPlayRoundColor,
                              Vec2(kScoreColumnX, y));
        }
        score->setName("result_row_" + std::to_string(row));
        frame->addChild(score);
    }
    const float totalY = kRowTop - kRowStep * (kRounds + 1);
    frame->addChild(
        makeLabel("TOTAL", kNumberFont, kHeadingSize, kHeadingColor, Vec2(kRoundColumnX, totalY)));
    // The total comes from the record and is not added up from the rows, so it can be right even
    // where a row shows "-".
    Label* total = makeLabel(toScoreString(shown.total_score), kNumberFont, kTotalSize, kTotalColor,
                             Vec2(kScoreColumnX, totalY));
    total->enableOutline(kTotalOutline, 2);
    total->setName("result_total");
    frame->addChild(total);

    // The 3 is the length of kTips: a larger number would read past the array, and a tip added
    // without raising it would not be drawn.
    Label* tip = makeLabel(kTips[engine::Random::get().next32() % 3], kTextFont, kTipSize,
                           kTipColor, kTipPos);
    tip->setName("result_tip");
    panel->addChild(tip);

    Button* next = createTextButton(kBlueButton, kContinueText, kContinueSize);
    next->setName("continue_button");
    next->setPosition(kContinuePos);
    next->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        // Disabled before the lobby is asked for, so a second tap while the screen changes does
        // not start the change again.
        static_cast<Button*>(sender)->setEnabled(false);
        menuActionContinue();
    });
    panel->addChild(next);

    popIn(panel);
    return true;
}

void TournamentResultLayer::menuActionContinue() {
    // Set before the change of screen, so the lobby finds the tournament mode when it is built.
    StaticVars::s_gameMode = kModeTournament;
    Navigation::goToLobby();
}

void TournamentResultLayer::installNavigation() {
    // The shared pointer may be empty, which create accepts as a null record. The record need not
    // outlive this call, since the layer holds no reference to it.
    Navigation::screens().tournamentResult = [](std::shared_ptr<RoundData> round) -> Node* {
        return TournamentResultLayer::create(round.get());
    };
}
