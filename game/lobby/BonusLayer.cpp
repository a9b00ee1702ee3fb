// The daily bonus popup.
#include "game/lobby/BonusLayer.h"

#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kNumberFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTitleFont = ResourceNames::kTitleFont;
constexpr const char* kPurpleButton = ResourceNames::kPurpleButton;
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr int kButtonOutlineWidth = 2;

constexpr const char* kPanelImage = "images/CommonImages/pop_bg_s.png";
constexpr float kPanelBelowMiddle = 2.5f;
constexpr const char* kTitleFrame = "title_bonus.png";
constexpr Vec2 kTitlePos{375, 474};

// The two parts: a box each with the chip, its sign and the amount.
constexpr const char* kLevelBox = "bonus_box1.png";
constexpr Vec2 kLevelBoxPos{200, 330};
constexpr const char* kLevelSign = "bonus_star.png";
constexpr Vec2 kLevelSignPos{238, 106.5f};
constexpr const char* kCollectionBox = "bonus_box2.png";
constexpr Vec2 kCollectionBoxPos{550, 330};
constexpr const char* kCollectionSign = "bonus_puzzle.png";
constexpr Vec2 kCollectionSignPos{245.5f, 108.5f};
constexpr const char* kChipFrame = "icon_chip.png";
constexpr Vec2 kBoxChipPos{102, 106};
constexpr Vec2 kPartPos{160, 90};
constexpr float kPartSize = 36;
constexpr const char* kPlusFrame = "icon_plus.png";
constexpr Vec2 kPlusPos{375, 330};

// The total on its highlight bar.
constexpr const char* kHighlightFrame = "bonus_highlight.png";
constexpr engine::Rect kHighlightInsets{40, 30, 80, 40};
constexpr engine::Size kHighlightSize{640, 100};
constexpr Vec2 kHighlightPos{375, 174};
constexpr const char* kTotalText = "TOTAL";
constexpr Vec2 kTotalTextPos{310, 174};
constexpr float kTotalTextSize = 35;
// Dark brown on the gold band, with a light edge.
// The amounts are dark on their light boxes.
constexpr Color4B kAmountColor{70, 35, 5, 255};
constexpr Color4B kTotalTextColor{110, 45, 0, 255};
constexpr Color4B kTotalTextOutline{255, 236, 170, 255};
constexpr const char* kArrowFrame = "bonus_arrow.png";
constexpr Vec2 kArrowPos{335, 174};
constexpr Vec2 kTotalChipPos{397, 174};
constexpr Vec2 kTotalPos{446, 174};
constexpr float kTotalSize = 40;

constexpr const char* kClaimText = "CLAIM";
constexpr Vec2 kClaimPos{375, 70};
constexpr float kClaimSize = 34;

// The position is in the parent's coordinates, and the parent keeps the sprite. The frame must
// already be in the frame cache. The sprite is returned so that a box can take children of its
// own.
Sprite* frameAt(const char* frame, const char* name, const Vec2& position, Node* parent) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setName(name);
    sprite->setPosition(position);
    parent->addChild(sprite);
    return sprite;
}

// Anchor, position and parent are left to the caller, because the two part amounts hang from their
// bottom left corner and the total from its left middle.
Label* amountLabel(int amount, float size, const char* name) {
    Label* label = Label::createWithTTF(itoa(amount), kNumberFont, size);
    label->setName(name);
    label->setTextColor(kAmountColor);
    return label;
}

// A part's box: the chip, the part's sign and its amount anchored at the bottom left.
void addPartBox(Node* panel, const char* box, const char* boxName, const Vec2& boxPos,
                const char* sign, const Vec2& signPos, int amount, const char* amountName) {
    // The box is added to the panel first; the chip, sign and amount are its children, so their
    // positions count from the box's own corner and both boxes can share kBoxChipPos and kPartPos.
    Sprite* holder = frameAt(box, boxName, boxPos, panel);
    frameAt(kChipFrame, "bonus_chip", kBoxChipPos, holder);
    frameAt(sign, "bonus_sign", signPos, holder);
    Label* label = amountLabel(amount, kPartSize, amountName);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    label->setPosition(kPartPos);
    holder->addChild(label);
}
}  // namespace

// The sheet is loaded here because init() creates its sprites by frame name and so needs the
// frames in the cache beforehand. onExit() takes them out again.
BonusLayer::BonusLayer() {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
}

BonusLayer* BonusLayer::create(Callback onClaim) {
    return engine::makeAutoreleased<BonusLayer>(std::move(onClaim));
}

// Builds the popup from the player's record as it stands now; the amounts are not refreshed later.
// The panel holds all visible parts, so popIn() at the end moves them as one.
bool BonusLayer::init(Callback onClaim) {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, Common::kDimOpacity), window.width,
                                   window.height))
        return false;
    setName("bonus_layer");
    modalLayer(this);
    onClaim_ = std::move(onClaim);

    UserData* user = UserData::getInstance();
    // Without a user record the level counts as 1, which gives a level part of 20. With level 35
    // it is (35 - 10) / 10 + 20 = 22.
    const int level = user->getUserPacket() ? user->getUserPacket()->level : 1;
    const int fromLevel = levelPart(level);
    const int fromCollections = user->getCollectionCompleteCount();

    Sprite* panel = Sprite::create(kPanelImage);
    panel->setName("bonus_panel");
    panel->setPosition(window.width / 2, window.height / 2 - kPanelBelowMiddle);
    addChild(panel);

    frameAt(kTitleFrame, "bonus_title", kTitlePos, panel);
    addPartBox(panel, kLevelBox, "bonus_level_box", kLevelBoxPos, kLevelSign, kLevelSignPos,
               fromLevel, "bonus_level_part");
    frameAt(kPlusFrame, "bonus_plus", kPlusPos, panel);
    addPartBox(panel, kCollectionBox, "bonus_collection_box", kCollectionBoxPos, kCollectionSign,
               kCollectionSignPos, fromCollections, "bonus_collection_part");

    auto* highlight =
        engine::Scale9Sprite::createWithSpriteFrameName(kHighlightFrame, kHighlightInsets);
    highlight->setName("bonus_highlight");
    highlight->setPreferredSize(kHighlightSize);
    highlight->setPosition(kHighlightPos);
    panel->addChild(highlight);

    Label* totalText = Label::createWithTTF(kTotalText, kTitleFont, kTotalTextSize);
    totalText->setName("bonus_total_text");
    totalText->setTextColor(kTotalTextColor);
    totalText->enableOutline(kTotalTextOutline, 1);
    // The total line is built outwards from its middle: the word ends at x 310, the arrow and chip
    // stand at 335 and 397, and the number starts at 446 and grows to the right, so more digits do
    // not push into the chip.
    totalText->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    totalText->setPosition(kTotalTextPos);
    panel->addChild(totalText);
    frameAt(kArrowFrame, "bonus_arrow", kArrowPos, panel);
    frameAt(kChipFrame, "bonus_total_chip", kTotalChipPos, panel);
    // The sum of the two parts shown above it: a level part of 22 and a collection part of 6 read
    // 28.
    Label* total = amountLabel(fromLevel + fromCollections, kTotalSize, "bonus_total");
    total->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    total->setPosition(kTotalPos);
    panel->addChild(total);

    Button* claim = Common::createTextButton(kPurpleButton, kClaimText, kClaimSize);
    claim->setName("claim_button");
    claim->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    claim->setPosition(kClaimPos);
    claim->addClickEventListener([this](engine::Ref* sender) {
        // The flag is set before anything else happens, so a second click that arrives during the
        // callback or the removal does not claim again.
        if (claimed_) return;
        claimed_ = true;
        // The callback may take the popup off its parent. This reference keeps the object alive
        // until the handler has finished, since the lines after the callback still use it.
        engine::RefPtr<BonusLayer> keep = this;
        Common::playEffectSound(kClickSound);
        static_cast<Button*>(sender)->setEnabled(false);
        // The call goes through a local copy, which stays whole whatever happens to the member
        // meanwhile. An empty callback is allowed; the popup then just closes.
        Callback claimNow = onClaim_;
        if (claimNow) claimNow();
        // Comes after the callback, so the popup is still on screen while the lobby takes the
        // claim.
        removeFromParent();
    });
    panel->addChild(claim);

    Common::popIn(panel);
    return true;
}

// Frames and texture are cached separately, so both are removed; dropping the frames alone would
// leave the texture cached under its own key.
void BonusLayer::onExit() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
    engine::TextureCache::getInstance()->removeTextureForKey(kSheetTexture);
    LayerColor::onExit();
}
