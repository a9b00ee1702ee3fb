// The round's summary popup.
#include "game/round/SummaryLayer.h"

#include <algorithm>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/round/PlayerStatusLayer.h"

using engine::Color4B;
using engine::Label;
using engine::Sprite;
using engine::Vec2;

namespace {
// Builds the end-of-round popup once in init() and closes it from the CONTINUE button. init() dims
// the window, blocks touches below, reduces the places to the best one and hangs all pictures and
// labels on one panel, so that the final pop-in moves them together. The click handler hands
// control to the stored callback before the popup leaves its parent.
constexpr const char* kRankedSound = "sounds/ranked.mp3";
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTitleFont = ResourceNames::kTitleFont;

constexpr const char* kPanelImage = "images/CommonImages/pop_bg_s.png";
constexpr const char* kTitleImage = "images/SummaryImages/title_summary.png";
constexpr Vec2 kTitlePos{370, 474};
// The rays flash behind the middle of the panel.
constexpr const char* kRayPictures[] = {"images/SummaryImages/ray_01.png",
                                        "images/SummaryImages/ray_02.png"};
constexpr Vec2 kRaysFromCentre{0, 20};
constexpr float kRayFrameTime = 0.2f;
// Two pictures at 0.2 s each make a 0.4 s loop, so 30000 loops last 12000 s, or 200 minutes: a
// finite count that outlasts normal viewing.
constexpr unsigned kRayLoops = 30000;
constexpr const char* kBingoImage = "images/SummaryImages/summary_bingo.png";
constexpr Vec2 kBingoFromCentre{0, -15};
constexpr Vec2 kBingoCountPos{375, 315};
constexpr float kBingoCountSize = 95;

// The best place on its star.
constexpr const char* kStarImage = "images/SummaryImages/place_star.png";
// Measured in the panel, while the place, its suffix and the word PLACE below are measured in the
// star, their parent. Moving the star carries them along.
constexpr Vec2 kStarPos{143, 345};
constexpr Vec2 kPlacePos{72, 59};
constexpr float kPlaceSize = 45;
constexpr const char* kPlaceText = "PLACE";
constexpr Vec2 kPlaceTextPos{33, 102};
constexpr float kPlaceTextSize = 17;
constexpr Color4B kPlaceTextOutline{96, 48, 16, 255};
constexpr float kSuffixGap = 5;
constexpr float kSuffixY = 68;
constexpr float kSuffixSize = 27;
constexpr Color4B kSuffixColor{131, 40, 31, 255};
constexpr Color4B kSuffixShadow{255, 255, 255, 192};
constexpr engine::Size kSuffixShadowOffset{2, -2};
constexpr int kSuffixShadowBlur = 2;

constexpr Vec2 kContinuePos{370, 70};

// Gives the bingo count and the place the same white face with a black outline; the name lets the
// label be found in the scene tree.
Label* outlinedNumber(int number, float size, const char* name) {
    Label* label = Label::createWithTTF(itoa(number), kNumberFont, size);
    label->setName(name);
    label->setTextColor(Color4B::WHITE);
    label->enableOutline(Color4B::BLACK, 2);
    return label;
}
}  // namespace

SummaryLayer* SummaryLayer::create(Callback onContinue, std::vector<int> places, int bingoCount) {
    return engine::makeAutoreleased<SummaryLayer>(std::move(onContinue), std::move(places),
                                                  bingoCount);
}

bool SummaryLayer::init(Callback onContinue, std::vector<int> places, int bingoCount) {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // Runs before anything else, so a failed init plays no sound and never takes over the
    // callback.
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, Common::kDimOpacity), window.width,
                                   window.height))
        return false;
    setName("summary_layer");
    // The round's buttons below (the lobby button among them) must not hear a touch now.
    modalLayer(this);
    Common::playEffectSound(kRankedSound);
    onContinue_ = std::move(onContinue);
    // Ascending order puts the best place first: {7, 2, 5} gives 2. An empty list must not reach
    // front(), so it falls back to kNoPlace.
    std::sort(places.begin(), places.end());
    bestPlace_ = places.empty() ? kNoPlace : places.front();

    Sprite* panel = Sprite::create(kPanelImage);
    panel->setName("summary_panel");
    panel->setPosition(window.width / 2, window.height / 2);
    addChild(panel);
    // In the panel's own coordinates, which the children use; the window's centre above applies
    // only to the panel itself.
    const Vec2 centre(panel->getContentSize().width / 2, panel->getContentSize().height / 2);

    Sprite* title = Sprite::create(kTitleImage);
    title->setName("summary_title");
    title->setPosition(kTitlePos);
    panel->addChild(title);

    Sprite* rays = Sprite::create(kRayPictures[0]);
    rays->setName("summary_rays");
    rays->setPosition(centre + kRaysFromCentre);
    rays->runAction(engine::Animate::create(engine::Animation::createWithFiles(
        {kRayPictures[0], kRayPictures[1]}, kRayFrameTime, kRayLoops)));
    panel->addChild(rays);

    Sprite* bingo = Sprite::create(kBingoImage);
    bingo->setName("summary_bingo");
    bingo->setPosition(centre + kBingoFromCentre);
    panel->addChild(bingo);

    // Shows the count as passed in; it is not checked against the number of places.
    Label* count = outlinedNumber(bingoCount, kBingoCountSize, "summary_bingo_count");
    count->setPosition(kBingoCountPos);
    panel->addChild(count);

    Sprite* star = Sprite::create(kStarImage);
    star->setName("place_star");
    star->setPosition(kStarPos);
    panel->addChild(star);

    // With no places this prints 99, the value of kNoPlace.
    Label* place = outlinedNumber(bestPlace_, kPlaceSize, "summary_place");
    place->setPosition(kPlacePos);
    star->addChild(place);

    Label* placeText = Label::createWithTTF(kPlaceText, kTitleFont, kPlaceTextSize);
    placeText->setName("summary_place_text");
    placeText->setTextColor(Color4B(engine::Color3B::YELLOW));
    // Yellow on the gold star reads only with a dark outline.
    placeText->enableOutline(kPlaceTextOutline, 2);
    // From its left edge: the word then stands over the number, inside the star.
    placeText->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    placeText->setPosition(kPlaceTextPos);
    star->addChild(placeText);

    Label* suffix = Label::createWithTTF(placeSuffix(bestPlace_, true), kTitleFont, kSuffixSize);
    suffix->setName("summary_place_suffix");
    suffix->setTextColor(kSuffixColor);
    suffix->enableOutline(Color4B::BLACK, 1);
    suffix->enableShadow(kSuffixShadow, kSuffixShadowOffset, kSuffixShadowBlur);
    suffix->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    // The number is centred on kPlacePos, so half its width reaches its right edge and the suffix
    // starts 5 beyond it. A number 30 wide puts the suffix at 72 + 15 + 5 = 92, and a wider one
    // pushes it further right. The label must therefore have its final text and size before this
    // line.
    suffix->setPosition(kPlacePos.x + place->getContentSize().width / 2 + kSuffixGap, kSuffixY);
    star->addChild(suffix);

    // The button sits inside this layer's own tree, which is why the handler can capture a plain
    // this.
    engine::Button* next = Common::createContinueButton([this] { menuActionContinue(); });
    next->setPosition(kContinuePos);
    panel->addChild(next);

    Common::popIn(panel);
    return true;
}

void SummaryLayer::menuActionContinue() {
    // Holds a reference until the method returns, since the callback or removeFromParent() may
    // drop the last other one.
    engine::RefPtr<SummaryLayer> keep = this;
    Callback next = onContinue_;  // the chests come next; this popup goes after
    // Cleared before the call, so a second click, even one arriving during the callback, finds
    // nothing to run.
    onContinue_ = nullptr;
    if (next) next();
    removeFromParent();
}
