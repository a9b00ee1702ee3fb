// CollectionLayer: the overview of every collection, three pages of tiles.
#include "game/meta/CollectionLayer.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"
#include "game/meta/CollectionDetailLayer.h"

using engine::Button;
using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {
// The panel.
constexpr Color4B kDimColor{0, 0, 0, 127};
constexpr const char* kPanelImage = "images/frame_popup_title.png";
constexpr const char* kTitleImage = "images/CollectionImages/title_themecollections.png";
constexpr Vec2 kTitlePos{415, 516};
constexpr float kPopTime = 0.3f;

// Pages, close button and arrows (in the panel).
constexpr Size kPagesSize{760, 420};
constexpr Vec2 kPagesPos{30, 30};
// Must cover every entry of kTileIds at kTilesPerPage each, since addTile() looks the page up by
// number: the fifteenth tile, number 14, needs page 14 / 6 = 2.
constexpr int kPageCount = 3;
constexpr Vec2 kClosePos{817, 518};
constexpr const char* kPreviousImage = "images/CommonImages/arrow_before.png";
constexpr Vec2 kPreviousPos{-5, 266};
constexpr const char* kNextImage = "images/CommonImages/arrow_next.png";
constexpr Vec2 kNextPos{835, 266};
constexpr Color3B kDisabledArrowTint = Color3B::GRAY;

// Tiles: three columns, two rows, six a page.
constexpr int kTilesPerPage = 6;
constexpr int kTileColumns = 3;
// With the steps below, the columns stand at x 132, 382 and 632, and the rows at y 331 and 120.
constexpr float kTileFirstX = 132;
constexpr float kTileStepX = 250;
constexpr float kTileTopY = 331;
constexpr float kTileStepY = 211;
constexpr const char* kRegularTile = "images/CollectionImages/collection_%02d.png";
constexpr const char* kSpecialTile = "images/CollectionImages/collection_special_%02d.png";
constexpr const char* kTournamentTile = "images/CollectionImages/collection_tournament_01.png";
// The order here is the order on screen: an entry's place decides its page and cell, and its value
// decides which collection opens. The last page is only half filled.
constexpr int kTileIds[CollectionLayer::kTileCount] = {20000, 20001, 10000, 0, 1, 2,  3, 4,
                                                       5,     6,     7,     8, 9, 10, 11};
constexpr Color3B kPressedTint = Color3B::GRAY;
constexpr const char* kLockImage = "images/CommonImages/icon_lock.png";
constexpr float kLockHeightShare = 0.38f;

// Each tile's progress bar.
constexpr const char* kBarBackImage = "images/CollectionImages/collectionbar_bg.png";
constexpr Vec2 kBarBackPos{115, -10};
constexpr const char* kBarImage = "images/CollectionImages/collectionbar.png";
constexpr Vec2 kBarPos{11, 9};
constexpr const char* kBarFont = ResourceNames::kSemiBoldFont;
constexpr float kBarFontSize = 22;
// The 16 is written out here, while the bar's percentage uses UserData::kPieceCount, so the two
// have to change together.
constexpr const char* kBarText = "%u / 16";
// Dark on the yellow bar, with a light edge where the bar's dark back shows.
constexpr Color4B kBarTextColor{60, 30, 0, 255};
constexpr Color4B kBarTextOutline{255, 240, 190, 255};
constexpr int kBarTextOutlineWidth = 2;

// Above the panel: a tile's detail.
constexpr int kDetailZOrder = 10;
constexpr const char* kClickSound = ResourceNames::kClickSound;

// A regular id is its own index, so it is used directly: id 3 gives collection_04.png. Special ids
// need indexOf() first, so 20001 gives collection_special_02.png.
std::string tileImage(int collectionId) {
    switch (CollectionDetailLayer::kindOf(collectionId)) {
        case CollectionKind::Tournament:
            return kTournamentTile;
        case CollectionKind::Special:
            return format(kSpecialTile, CollectionDetailLayer::indexOf(collectionId) + 1);
        case CollectionKind::Regular:
            break;
    }
    return format(kRegularTile, collectionId + 1);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Tiles

int CollectionLayer::tileCollectionId(int tile) {
    // A tile number outside the table gives -1, which is no collection's id in kTileIds.
    return tile >= 0 && tile < kTileCount ? kTileIds[tile] : -1;
}

// The comparison is strict, so a room opens on reaching its level: with an unlock level of 5, a
// player at level 4 is locked out and one at level 5 is not. The tournament has no level to reach.
bool CollectionLayer::isLocked(int collectionId, int level) {
    const int index = CollectionDetailLayer::indexOf(collectionId);
    switch (CollectionDetailLayer::kindOf(collectionId)) {
        case CollectionKind::Tournament:
            return false;
        case CollectionKind::Special:
            // The bounds are tested first, so the level table is read only with a valid index. An
            // index outside it counts as unlocked.
            return index >= 0 && index < StaticVars::kSpecialRoomCount &&
                   level < StaticVars::sp_unlockLevel[static_cast<std::size_t>(index)];
        case CollectionKind::Regular:
            break;
    }
    return index >= 0 && index < StaticVars::kThemeCount &&
           level < StaticVars::unlockLevel[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// The layer

CollectionLayer* CollectionLayer::create() {
    auto* layer = new CollectionLayer();
    // As in the detail layer, a failed init() releases the object and returns null, and a
    // successful one hands its reference to autorelease().
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CollectionLayer::init() {
    if (!LayerColor::initWithColor(kDimColor)) return false;
    setName("collections");
    modalLayer(this);

    panel_ = Sprite::create(kPanelImage);
    panel_->setName("collection_panel");
    const Size& window = engine::Director::getInstance()->getWinSize();
    panel_->setPosition(window.width / 2, window.height / 2);
    addChild(panel_);
    Sprite* title = Sprite::create(kTitleImage);
    title->setName("collection_title");
    title->setPosition(kTitlePos);
    panel_->addChild(title);

    pages_ = engine::PageView::create();
    pages_->setName("collection_pages");
    pages_->setContentSize(kPagesSize);
    pages_->setPosition(kPagesPos);
    // The pages must exist before the tiles are made, because addTile() fetches its page from the
    // view. Each holder has the size of the view, so one page fills it.
    for (int page = 0; page < kPageCount; ++page) {
        Node* holder = Node::create();
        holder->setName("collection_page_" + std::to_string(page));
        holder->setContentSize(kPagesSize);
        pages_->addPage(holder);
    }
    panel_->addChild(pages_);

    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    // Without user data the level counts as 0, which locks each room whose unlock level is above
    // 0.
    const int level = user ? user->level : 0;
    for (int tile = 0; tile < kTileCount; ++tile) addTile(tile, level);

    Button* close = Common::createCloseButton([this] { menuActionClose(); });
    close->setPosition(kClosePos);
    panel_->addChild(close);

    previousArrow_ = Button::create(kPreviousImage);
    previousArrow_->setName("arrow_previous");
    previousArrow_->setPosition(kPreviousPos);
    previousArrow_->addClickEventListener([this](engine::Ref*) { menuActionPrevious(); });
    panel_->addChild(previousArrow_);
    nextArrow_ = Button::create(kNextImage);
    nextArrow_->setName("arrow_next");
    nextArrow_->setPosition(kNextPos);
    nextArrow_->addClickEventListener([this](engine::Ref*) { menuActionNext(); });
    panel_->addChild(nextArrow_);
    // Attached after both arrows are created, since refreshArrows() uses them. The type of the
    // event is ignored; the arrows are worked out afresh from the current page.
    pages_->addEventListener(
        [this](engine::Ref*, engine::PageView::EventType) { refreshArrows(); });

    pages_->setCurrentPageIndex(0);
    // Called directly so the first state does not depend on an event: on page 0 the previous arrow
    // is greyed and the next arrow is active.
    refreshArrows();
    // The panel grows from nothing in 0.3 seconds, and the easing carries it slightly past full
    // size before it settles.
    panel_->setScale(0);
    panel_->runAction(engine::EaseBackOut::create(engine::ScaleTo::create(kPopTime, 1.0f)));
    return true;
}

void CollectionLayer::addTile(int tile, int level) {
    const int id = kTileIds[tile];
    Button* button = Button::create(tileImage(id));
    button->setName("tile_" + std::to_string(id));
    // Lets the tint set in onTileTouched() reach the children, so the lock and the bar darken with
    // the picture.
    button->setCascadeColorEnabled(true);
    // The place within the page gives column and row. Tile 10 is on page 1 at place 4, so column
    // 1, row 1: (132 + 250, 331 - 211) = (382, 120).
    const int onPage = tile % kTilesPerPage;
    button->setPosition(Vec2(kTileFirstX + kTileStepX * static_cast<float>(onPage % kTileColumns),
                             kTileTopY - kTileStepY * static_cast<float>(onPage / kTileColumns)));
    const Size& size = button->getContentSize();

    if (isLocked(id, level)) {
        // A disabled button takes no touch, so a locked collection cannot be opened from here. Its
        // progress bar is still built below.
        button->setEnabled(false);
        Sprite* lock = Sprite::create(kLockImage);
        lock->setName("lock");
        lock->setPosition(size.width / 2, size.height * kLockHeightShare);
        button->addChild(lock, 2);
    }

    const int owned = UserData::getInstance()->getCollectionCount(id);
    Sprite* barBack = Sprite::create(kBarBackImage);
    barBack->setName("bar_back");
    barBack->setCascadeColorEnabled(true);  // the whole tile greys while pressed
    barBack->setPosition(kBarBackPos);
    button->addChild(barBack, 1);
    engine::ProgressTimer* bar = engine::ProgressTimer::create(Sprite::create(kBarImage));
    bar->setName("bar");
    bar->setType(engine::ProgressTimer::Type::BAR);
    // The midpoint at the left and a change rate on x alone make the bar fill from left to right
    // at full height.
    bar->setMidpoint(Vec2(0, 0));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    bar->setPosition(kBarPos);
    // Multiplying as float before dividing keeps the fraction: 5 pieces of 16 give 31.25, where
    // whole numbers would give 31.
    bar->setPercentage(100.0f * static_cast<float>(owned) / UserData::kPieceCount);
    barBack->addChild(bar);
    const std::string text = format(kBarText, static_cast<unsigned>(owned));
    Label* count = Label::createWithTTF(text, kBarFont, kBarFontSize);
    count->setName("bar_label");
    count->setTextColor(kBarTextColor);
    count->enableOutline(kBarTextOutline, kBarTextOutlineWidth);
    const Size& back = barBack->getContentSize();
    count->setPosition(back.width / 2, back.height / 2);
    barBack->addChild(count, 1);

    // A touch listener, not a click listener, because the tint needs the start and the cancelling
    // of a touch too. The id is captured by value, as it is a local of this method.
    button->addTouchEventListener(
        [this, id](engine::Ref* sender, engine::Widget::TouchEventType type) {
            onTileTouched(static_cast<Button*>(sender), id, type);
        });
    pages_->getItem(static_cast<std::size_t>(tile / kTilesPerPage))->addChild(button);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void CollectionLayer::onTileTouched(Button* tile, int collectionId,
                                    engine::Widget::TouchEventType type) {
    switch (type) {
        case engine::Widget::TouchEventType::BEGAN:
            tile->setColor(kPressedTint);
            break;
        case engine::Widget::TouchEventType::ENDED:
            // Both ways a touch can end, ENDED and CANCELED, put the white tint back; a tile left
            // out of either would stay grey.
            tile->setColor(Color3B::WHITE);
            Common::playEffectSound(kClickSound);
            // Opens in view mode with an empty callback, since nothing here waits for the detail
            // to close. It becomes a child of the layer, above the panel, and a null result adds
            // nothing.
            if (CollectionDetailLayer* detail =
                    CollectionDetailLayer::create(collectionId, false, {}))
                addChild(detail, kDetailZOrder);
            break;
        case engine::Widget::TouchEventType::CANCELED:
            tile->setColor(Color3B::WHITE);
            break;
        case engine::Widget::TouchEventType::MOVED:
            break;
    }
}

void CollectionLayer::menuActionPrevious() {
    Common::playEffectSound(kClickSound);
    const std::size_t page = pages_->getCurrentPageIndex();
    // The index is unsigned, so on page 0 the subtraction below would wrap round to a huge page
    // number.
    if (page == 0) {
        setArrowEnabled(previousArrow_.get(), false);
        return;
    }
    // The arrows are not touched here; the page view's listener refreshes them.
    pages_->scrollToPage(page - 1);
}

void CollectionLayer::menuActionNext() {
    Common::playEffectSound(kClickSound);
    const std::size_t page = pages_->getCurrentPageIndex();
    // Adding one to the page, instead of taking one from the count, keeps the test correct for a
    // view without pages, where the unsigned count minus one would wrap.
    if (page + 1 >= pages_->getPageCount()) {
        setArrowEnabled(nextArrow_.get(), false);
        return;
    }
    pages_->scrollToPage(page + 1);
}

void CollectionLayer::menuActionClose() {
    // Holds the layer through its own removal, because the close button's handler that called this
    // method belongs to a child of the layer.
    RefPtr<CollectionLayer> keep = this;
    removeFromParent();
}

// With three pages, page 0 allows only next, page 1 allows both and page 2 allows only previous.
void CollectionLayer::refreshArrows() {
    const std::size_t page = pages_->getCurrentPageIndex();
    setArrowEnabled(previousArrow_.get(), page > 0);
    setArrowEnabled(nextArrow_.get(), page + 1 < pages_->getPageCount());
}

// A disabled arrow takes no touch and is shown greyed, so the player sees the end of the pages.
void CollectionLayer::setArrowEnabled(Button* arrow, bool enabled) {
    arrow->setEnabled(enabled);
    arrow->setCascadeColorEnabled(true);
    arrow->setColor(enabled ? Color3B::WHITE : kDisabledArrowTint);
}

// ---------------------------------------------------------------------------------------------
// Wiring

void CollectionLayer::installNavigation() {
    // Stating Node* as the return type lets the builder match a slot that knows nothing of
    // CollectionLayer.
    Navigation::screens().collections = []() -> Node* { return CollectionLayer::create(); };
}
