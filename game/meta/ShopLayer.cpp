// The shop popup: tabs, pack cards, the inventory strip and its bubble, and the two ways of
// buying (coins through the server, money through the host's store).
#include "game/meta/ShopLayer.h"

#include <cstdio>
#include <set>
#include <string_view>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/service/HttpResponse.h"
#include "engine/ui/Button.h"
#include "game/account/PurchaseEnd.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/ResourceNames.h"
#include "game/common/TextUtils.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "game/net/ResponsePacket.h"

using engine::Button;
using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::Node;
using engine::Rect;
using engine::RefPtr;
using engine::Scale9Sprite;
using engine::Size;
using engine::Sprite;
using engine::TextureResType;
using engine::Vec2;

namespace {

// ---- The catalogue ----
// Every pack, in the order its tab shows it. The texts are shown as they stand; the product id
// goes to the server (coin-priced packs) or to the store.
struct Pack {
    // Identifies the pack everywhere outside the table: findPack searches by it, the card takes
    // its name and tag from it, and buyWithCoins picks the server route from its size. It must be
    // unique, because findPack returns the first match.
    int number;
    ShopTab tab;
    const char* amount;
    // Display text only. For a coin-priced pack it has to say the same as coinPrice ("1800" beside
    // 1800), since the balance check uses the number while the player reads the text.
    const char* price;
    const char* bonus;   // "" when the card has no bonus band
    const char* ribbon;  // "" when the card has no ribbon
    // Also decides what a press on the card does: above 0 goes to buyWithCoins, 0 goes to
    // buyWithIAP, and each of those methods turns away the other kind.
    int coinPrice;       // 0: sold through the store
    const char* productId;
};

// The order of rows matters within a tab. The position among the packs of that tab chooses the
// card's place and picture, and on the Coins and Bingo Chips tabs its width and bonus band as
// well, so a row inserted in the middle shifts the looks of those after it.
constexpr Pack kCatalogue[] = {
    {1, ShopTab::PowerItems, "x3", "700", "", "", 700, "com.corvane.ovantis.iap.power3"},
    {2, ShopTab::PowerItems, "x9", "1800", "", "", 1800, "com.corvane.ovantis.iap.power9"},
    {3, ShopTab::PowerItems, "x20", "3500", "", "", 3500, "com.corvane.ovantis.iap.power20"},
    {4, ShopTab::PowerItems, "x40", "6500", "", "", 6500, "com.corvane.ovantis.iap.power40"},
    {5, ShopTab::Coins, "1,000", "$1.99", "", "", 0, "com.corvane.ovantis.iap.coins1000"},
    {6, ShopTab::Coins, "5,000", "$4.99", "", "", 0, "com.corvane.ovantis.iap.coins5000"},
    {7, ShopTab::Coins, "10,900", "$9.99", "900 Free", "HOT DEAL", 0,
     "com.corvane.ovantis.iap.coins10000"},
    {8, ShopTab::Coins, "22,800", "$19.99", "2,800 Free", "", 0,
     "com.corvane.ovantis.iap.coins20000"},
    {9, ShopTab::Coins, "60,000", "$49.99", "10,000 Free", "", 0,
     "com.corvane.ovantis.iap.coins50000"},
    {10, ShopTab::Coins, "130,000", "$99.99", "30,000 Free", "BEST PRICE", 0,
     "com.corvane.ovantis.iap.coins100000"},
    {11, ShopTab::BingoChips, "10", "$1.99", "", "", 0, "com.corvane.ovantis.iap.chips10"},
    {12, ShopTab::BingoChips, "50", "$4.99", "", "", 0, "com.corvane.ovantis.iap.chips50"},
    {13, ShopTab::BingoChips, "120", "$9.99", "20 Free", "HOT DEAL", 0,
     "com.corvane.ovantis.iap.chips100"},
    {14, ShopTab::BingoChips, "250", "$19.99", "50 Free", "", 0,
     "com.corvane.ovantis.iap.chips200"},
    {15, ShopTab::BingoChips, "640", "$49.99", "140 Free", "", 0,
     "com.corvane.ovantis.iap.chips500"},
    {16, ShopTab::BingoChips, "1,400", "$99.99", "400 Free", "BEST PRICE", 0,
     "com.corvane.ovantis.iap.chips1000"},
    {17, ShopTab::Keys, "x5", "1000", "", "", 1000, "com.corvane.ovantis.iap.keys5"},
    {18, ShopTab::Keys, "x25", "4000", "", "", 4000, "com.corvane.ovantis.iap.keys25"},
    {19, ShopTab::Keys, "x50", "7000", "", "", 7000, "com.corvane.ovantis.iap.keys50"},
};

// The pointer leads into the constant table, so it stays valid for the whole run and nobody frees
// it. An unknown number gives null, which the callers have to check.
const Pack* findPack(int number) {
    for (const Pack& pack : kCatalogue)
        if (pack.number == number) return &pack;
    return nullptr;
}

// Keeps the table's order, so an index into the result is the card's position in its tab: for
// Keys, packs 17, 18 and 19 come back at 0, 1 and 2.
std::vector<const Pack*> packsOf(ShopTab tab) {
    std::vector<const Pack*> packs;
    for (const Pack& pack : kCatalogue)
        if (pack.tab == tab) packs.push_back(&pack);
    return packs;
}

// ---- Resources ----
constexpr const char* kSheet = "images/Pack/Shop.plist";
// Must stay paired with kSheet: onExit removes the frames by the plist's name and the texture by
// this one, in two separate calls.
constexpr const char* kSheetTexture = "images/Pack/Shop.pvr.ccz";
constexpr const char* kPanelImage = "images/ShopImages/shop_pop_bg.png";
constexpr const char* kBadgeImage = "images/CommonImages/n_box.png";
constexpr const char* kRibbonImage = "images/label_tag.png";
constexpr const char* kTabFrame = "shop_tab.png";
constexpr const char* kTabSelectedFrame = "shop_tab_over.png";
constexpr const char* kBubbleFrame = "msgbox.png";
constexpr const char* kCardFrame = "btn_shopitem.png";
// One picture per pack size, the bigger packs with more.
constexpr const char* kPowerItemPackIcon = "shop_poweritem%02d.png";  // 1 to 4
constexpr const char* kCoinPriceIcon = "shop_icon_coin38.png";
// Picked by card position with a modulo of 3, so a fourth key pack would show the first picture
// again.
constexpr const char* kKeyPackIcons[3] = {"shop_icon_key.png", "shop_icon_key02.png",
                                          "shop_icon_key03.png"};
constexpr const char* kKeyCountFrame = "dark_bg.png";
constexpr const char* kInventoryFrame = "inventory_bg.png";
constexpr const char* kInventoryArrow = "shop_arrow.png";
constexpr const char* kInventoryItemFrame = "shop_item_b%02d.png";  // 1 to 6
constexpr const char* kCoinAmountIcon = "icon_coin32.png";
constexpr const char* kChipAmountIcon = "icon_chip32.png";
constexpr const char* kCoinPicture = "shop_coin0%d.png";  // 1 to 6
constexpr const char* kChipPicture = "shop_chip0%d.png";  // 1 to 6
constexpr const char* kCoinBonusFrame = "freecoin_bg.png";
constexpr const char* kChipBonusFrame = "freebingochip_bg.png";

constexpr const char* kBoldFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTextFont = ResourceNames::kMediumFont;
constexpr const char* kCaptionFont = ResourceNames::kTitleFont;
constexpr const char* kClickSound = ResourceNames::kClickSound;

// ---- The frame ----
constexpr uint8_t kBackdropOpacity = 127;
// The panel (600 high) stands 18 below the centre: its bottom edge 2 above the screen's, its top
// under the status panel.
constexpr float kPanelBelowCentre = 18;
// In the panel's own coordinates, like the tab, title and card positions below, so these places
// follow the panel when it moves or scales.
constexpr Vec2 kCloseButtonPos{925, 575};
constexpr float kPanelStartScale = 0.5f;
constexpr float kPanelPopScales[3] = {1.1f, 0.95f, 1.0f};
constexpr float kPanelPopTimes[3] = {0.15f, 0.1f, 0.1f};

// ---- Tabs ----
constexpr ShopTab kTabs[4] = {ShopTab::PowerItems, ShopTab::Coins, ShopTab::BingoChips,
                              ShopTab::Keys};
// Runs in parallel with kTabs and kTabX: addTabButtons reads all three with one index, so a change
// of order has to be made in each of them.
constexpr const char* kTabTitles[4] = {"Power Items", "Coins", "Bingo Chips", "Keys"};
constexpr float kTabX[4] = {133, 365, 596, 827};
constexpr float kTabY = 472;
constexpr float kTabTitleSize = 28;
// A deep orange: it must read on the pale selected tab.
constexpr Color3B kSelectedTabTitle{176, 64, 0};
constexpr Color3B kTabTitle{255, 255, 255};

// ---- Titles ----
constexpr const char* kTitleFrames[4] = {"title_shop_item.png", "title_shop_coin.png",
                                         "title_shop_chip.png", "title_shop_key.png"};
constexpr const char* kSubtitles[4] = {"", "Buy Coins to Purchase Power Items & Keys!",
                                       "Buy Bingo Chips to purchase BINGO Cards and more!",
                                       "Buy more Keys to open more Treasure Chests!"};
constexpr Vec2 kTitlePos{470, 428};
constexpr Vec2 kSubtitlePos{470, 387};
constexpr float kSubtitleSize = 24;
constexpr Color4B kSubtitleColor{255, 255, 192, 255};
// The pale subtitle needs a dark edge to be read on the papyrus.
constexpr Color4B kSubtitleOutline{110, 60, 10, 255};
constexpr int kSubtitleOutlineWidth = 2;
// A line as wide as the panel's inside, the text centred in it.
constexpr float kSubtitleWidth = 880;

// ---- Pack cards ----
constexpr Rect kCardInsets{40, 80, 70, 120};
constexpr float kCardZoom = 0.05f;
constexpr const char* kBuyTitle = "BUY";
constexpr float kBuyTitleSize = 30;
constexpr Color4B kBuyOutline{93, 157, 45, 255};
constexpr int kBuyOutlineWidth = 2;
constexpr Color4B kBuyShadow{0, 0, 0, 64};
constexpr Size kBuyShadowOffset{0, -2};
constexpr Color4B kPriceColor{255, 255, 255, 255};
constexpr Color4B kPriceOutline{0, 0, 0, 255};
constexpr int kPriceOutlineWidth = 2;
constexpr Color4B kAmountColor{43, 43, 43, 255};
// White with a dark green edge on the green bonus band.
constexpr Color4B kBonusColor{255, 255, 255, 255};
constexpr Color4B kBonusOutline{10, 60, 0, 255};
constexpr int kBonusOutlineWidth = 2;
// Inside a card (measured from its bottom): the frame's green band holds "BUY", its blue header
// the price; the picture, amount and bonus stand on the pale body between them.
constexpr float kBuyTitleY = 33;
// Subtracted from the card's height, so the price keeps to the header whatever the size: y is 230
// on a Power Items card (270 high) and 296 on the 336-high cards.
constexpr float kHeaderBelowTop = 40;
constexpr float kPriceIconGap = 6;

// Power Items: four cards left to right.
constexpr Size kPowerCardSize{217, 270};
// Centre of the first card. The step equals the card width, so the four cards stand edge to edge
// with centres at 154, 371, 588 and 805.
constexpr float kPowerCardX0 = 154;
constexpr float kPowerCardStep = 217;
constexpr float kPowerCardY = 265;
constexpr float kPowerIconY = 146;
constexpr float kPowerIconScale = 0.8f;
constexpr float kPowerAmountY = 80;
constexpr float kPowerAmountSize = 30;
constexpr float kPowerPriceSize = 28;

// Keys: three cards left to right, and the player's key count.
constexpr Size kKeyCardSize{290, 336};
// With a step of 291 the centres are 190, 481 and 772, which leaves a gap of 1 between cards 290
// wide.
constexpr float kKeyCardX0 = 190;
constexpr float kKeyCardStep = 291;
constexpr float kKeyCardY = 202;
constexpr float kKeyIconY = 228;
constexpr float kKeyIconScale = 1.6f;
constexpr float kKeyAmountY = 112;
constexpr float kKeyAmountSize = 34;
constexpr float kKeyPriceSize = 30;
constexpr Rect kKeyCountInsets{60, 0, 100, 80};
constexpr Size kKeyCountSize{160, 80};
constexpr Vec2 kKeyCountPos{830.5f, 426.5f};
constexpr float kKeyCountFontSize = 32;
constexpr Color4B kKeyCountColor{255, 221, 0, 255};
// A small key beside the count says what it counts.
constexpr const char* kKeyCountIcon = "images/CommonImages/icon_key.png";
constexpr Vec2 kKeyCountIconPos{52, 40};
constexpr Vec2 kKeyCountLabelPos{100, 40};

// Coins and Bingo Chips: six cards right to left, the cheapest at the right.
constexpr float kCurrencyCardWidths[6] = {148, 148, 148, 148, 154, 154};
constexpr float kCurrencyCardHeight = 336;
// The row is laid out leftwards from 960 - 31 = 929. The six widths add up to 900, so the last
// card's left edge lands at 29; wider cards would push it off the panel.
constexpr float kCurrencyRightEdge = 960;
constexpr float kCurrencyRightMargin = 31;
constexpr float kCurrencyCardY = 202;
constexpr float kCurrencyPictureY = 175;
constexpr float kCurrencyAmountY = 108;
constexpr float kCurrencyAmountSize = 24;
constexpr float kAmountIconGap = 4;
constexpr float kCurrencyBonusY = 72;
constexpr float kCurrencyBonusSize = 20;
constexpr float kCurrencyPriceSize = 26;
constexpr int kFirstBonusCard = 2;  // cards 3 to 6 carry a bonus band

// Ribbons: a tag near the card's top that pulses in colour without end.
constexpr float kRibbonY = 240;
constexpr float kRibbonHeight = 34;
constexpr float kHotDealWidth = 120;
constexpr float kBestPriceWidth = 140;
constexpr float kRibbonTextSize = 20;
// Cut left, middle and right only: the tag stretches in width and keeps its height.
constexpr Rect kRibbonInsets{12, 0, 96, 34};
constexpr Color4B kRibbonTextOutline{70, 40, 40, 255};
constexpr int kRibbonTextOutlineWidth = 2;  // carries the white text on the pulsing tag
constexpr const char* kHotDeal = "HOT DEAL";
constexpr Color3B kRibbonRed{255, 128, 128};
constexpr Color3B kRibbonBlue{128, 128, 255};
constexpr float kRibbonTintTime = 1.5f;
constexpr float kRibbonWait = 0.5f;
// One colour cycle takes 1.5 + 0.5 + 1.5 + 0.5 = 4 seconds, so this many repeats last for more
// than five hundred years.
constexpr unsigned kRibbonRepeats = 4294967294u;

// ---- The inventory strip (Power Items) ----
constexpr Rect kInventoryInsets{50, 30, 50, 40};
constexpr Size kInventorySize{881, 100};
constexpr float kInventoryY = 78.5f;
constexpr const char* kInventoryCaption = "CURRENT\nINVENTORY";
constexpr float kCaptionSize = 28;
constexpr Color4B kCaptionColor{220, 118, 0, 255};
constexpr Color4B kCaptionOutline{172, 86, 0, 255};
constexpr int kCaptionOutlineWidth = 1;
constexpr float kCaptionLineSpacing = -5;
constexpr Vec2 kCaptionPos{150, 78.5f};
constexpr Vec2 kArrowPos{254, 78.5f};
constexpr float kInventoryItemX0 = 284;
constexpr float kInventoryItemStep = 100;
constexpr float kInventoryItemZoom = -0.05f;
constexpr float kInventoryCountSize = 22;
constexpr Color4B kInventoryCountColor{43, 43, 43, 255};

// ---- The info bubble ----
constexpr int kBubbleZOrder = 100;
constexpr float kInfoNameY = 86;
constexpr float kInfoNameSize = 20;
constexpr float kInfoDescriptionY = 68;
constexpr float kInfoDescriptionSize = 18;
constexpr Color4B kInfoDescriptionColor{43, 43, 43, 255};
constexpr float kBubbleSeconds = 5;

// ---- Purchases ----
constexpr std::string_view kBuyItemsPath = "/user_new/setBuyItems";
constexpr std::string_view kBuyItemsKey = "?buyItemsInfo=";
constexpr std::string_view kBuyKeysPath = "/user_new/setBuyKeys";
constexpr std::string_view kBuyKeysKey = "?buyKeysInfo=";
// The number of the last chip pack. Of the coin-priced packs, 1 to 4 fall on the items route and
// 17 to 19 on the keys route; 5 to 16 are sold through the store and never reach this test. A new
// coin-priced pack needs a number on the right side of it.
constexpr int kLastItemsRouteNumber = 16;  // above: the keys route
constexpr const char* kNotEnoughCoinsTitle = "Not Enough Coins";
constexpr const char* kNotEnoughCoinsMessage =
    "You do not have enough Coins.\nGo and get some now!";
constexpr const char* kOkText = "OK";

// The pulse of a count that rose: up, down, back.
constexpr float kPulseScales[3] = {1.6f, 0.8f, 1.0f};
constexpr float kPulseTimes[3] = {0.3f, 0.3f, 0.1f};

// Turns the enum value into an index for the title and subtitle arrays: value 1 gives 0, value 4
// gives 3. Value 0, which init stores as "no tab yet", gives -1, so isTab has to be asked before
// the result is used as an index.
int tabIndex(ShopTab tab) {
    return static_cast<int>(tab) - 1;
}

// Needed because an enum variable can hold a number that names no tab, as the cast of 0 in init
// shows.
bool isTab(ShopTab tab) {
    return tabIndex(tab) >= 0 && tabIndex(tab) < 4;
}

// The shops on screen now (normally one); the sheet stays while any of them is up.
std::set<const ShopLayer*>& shopsOnScreen() {
    // Holds plain pointers and owns nothing: onEnter adds a shop and onExit takes it out, so an
    // entry is there only while its shop is on screen.
    static std::set<const ShopLayer*> shown;
    return shown;
}

// The label comes back unnamed and without a parent; the caller places it and adds it to a node.
Label* makeLabel(const std::string& text, const char* font, float size, const Color4B& color) {
    Label* label = Label::createWithTTF(text, font, size);
    label->setTextColor(color);
    label->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    return label;
}

// An icon followed by a label, centred together on `centre` inside `parent`.
void addIconAndLabel(Node* parent, const std::string& iconFrame, Label* label, float gap,
                     const Vec2& centre, const char* iconName) {
    // Both nodes are anchored at their left middle, so positions run from the left edge of the
    // pair. With an icon 30 wide, a gap of 6 and a label 64 wide, the pair is 100 wide; centred on
    // x = 108 the icon starts at 58 and the label at 94.
    Sprite* icon = Sprite::createWithSpriteFrameName(iconFrame);
    icon->setName(iconName);
    // The label is measured here, so its text and font size must be final before the call; a later
    // change would leave the pair off centre.
    const float width = icon->getContentSize().width + gap + label->getContentSize().width;
    const float left = centre.x - width / 2;
    icon->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    icon->setPosition(left, centre.y);
    parent->addChild(icon);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    label->setPosition(left + icon->getContentSize().width + gap, centre.y);
    parent->addChild(label);
}

// The three values are target scales, not factors on the node's present scale. A node that does
// not rest at 1 therefore needs them multiplied by its own scale first, as the key count does.
engine::FiniteTimeAction* pulseTo(float first, float second, float last) {
    return engine::Sequence::create(engine::ScaleTo::create(kPulseTimes[0], first),
                                    engine::ScaleTo::create(kPulseTimes[1], second),
                                    engine::ScaleTo::create(kPulseTimes[2], last));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names

std::string ShopLayer::tabName(ShopTab tab) {
    // Uses the enum value as it is, not the zero-based index from tabIndex.
    return "shop_tab_" + std::to_string(static_cast<int>(tab));
}

std::string ShopLayer::packName(int itemNumber) {
    return "pack_" + std::to_string(itemNumber);
}

// The index here counts from 0, while the picture of the same item is numbered from 1:
// inventory_item_0 shows shop_item_b01.png.
std::string ShopLayer::inventoryItemName(int index) {
    return "inventory_item_" + std::to_string(index);
}

std::string ShopLayer::inventoryCountName(int index) {
    return "inventory_count_" + std::to_string(index);
}

// ---------------------------------------------------------------------------------------------
// Opening

ShopLayer::ShopLayer() {
    // The sheet has to be loaded this early because init builds sprites and buttons from its
    // frames, and init runs before onEnter.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
}

// The shop comes back autoreleased, so the caller has to add it to a parent or retain it to keep
// it.
ShopLayer* ShopLayer::create(CloseCallback callback, ShopTab tab) {
    return engine::makeAutoreleased<ShopLayer>(std::move(callback), tab);
}

// Puts a factory into the shared table of screens, so other code can open the shop through
// Navigation without including this class. It must have run before the first such request.
void ShopLayer::installNavigation() {
    Navigation::screens().shop = [](ShopTab tab, Navigation::Callback onClose) -> Node* {
        CloseCallback closed;
        // Only a filled callback is wrapped. Wrapping an empty one would give a closed that tests
        // as filled, and menuActionClose would then call the empty function inside it, which
        // throws.
        if (onClose) closed = [onClose](Node*) { onClose(); };
        return ShopLayer::create(std::move(closed), tab);
    };
}

// The order of the steps counts: the content layer, the tab buttons, the bubble and the snapshot
// must all exist before refreshTab at the end, which uses each of them. A tab value outside the
// four still opens the popup, with an empty body and all four tabs free to press.
bool ShopLayer::init(CloseCallback callback, ShopTab tab) {
    if (!Common::init()) return false;
    setName(kName);
    setOpacity(kBackdropOpacity);
    modalLayer(this);
    closeCallback_ = std::move(callback);
    // No tab is shown yet. isTab refuses this value, so a refresh with it would only clear the
    // body.
    currentTab_ = static_cast<ShopTab>(0);

    const Size& window = getContentSize();
    panel_ = Sprite::create(kPanelImage);
    panel_->setName("shop_panel");
    panel_->setPosition(window.width / 2, window.height / 2 - kPanelBelowCentre);
    // Below the content root, which carries the busy indicator.
    addChild(panel_);
    const Size& panelSize = panel_->getContentSize();

    // A transparent layer of the panel's size that carries what belongs to the current tab.
    // refreshTab can empty it in one call without touching the tab buttons, the close button or
    // the bubble, which hang on the panel itself.
    content_ = engine::LayerColor::create(Color4B(0, 0, 0, 0), panelSize.width, panelSize.height);
    content_->setName("shop_content");
    content_->setPosition(Vec2::ZERO);
    panel_->addChild(content_);

    // The shared close button's look; its press goes to the shop's own close handler.
    Button* close = Common::createCloseButton(nullptr);
    close->addClickEventListener([this](engine::Ref* sender) {
        playEffectSound(kClickSound);
        // Disabled before anything else happens, so a second press cannot start the closing again.
        static_cast<Button*>(sender)->setEnabled(false);
        menuActionClose(static_cast<Node*>(sender));
    });
    close->setPosition(kCloseButtonPos);
    panel_->addChild(close);

    addTabButtons();

    infoBubble_ = Sprite::createWithSpriteFrameName(kBubbleFrame);
    infoBubble_->setName("info_bubble");
    // The bubble's position is its bottom centre, which lets showPowerItemInfo set it straight on
    // the top of an icon.
    infoBubble_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
    infoBubble_->setVisible(false);
    panel_->addChild(infoBubble_, kBubbleZOrder);

    // The panel stays hidden at its starting size until the sequence begins with Show, so it is
    // not seen at full size before the pop.
    panel_->setScale(kPanelStartScale);
    panel_->setVisible(false);
    panel_->runAction(engine::Sequence::create(
        engine::Show::create(), engine::ScaleTo::create(kPanelPopTimes[0], kPanelPopScales[0]),
        engine::ScaleTo::create(kPanelPopTimes[1], kPanelPopScales[1]),
        engine::ScaleTo::create(kPanelPopTimes[2], kPanelPopScales[2])));

    // Must come before refreshTab, because the inventory strip prints its counts from the snapshot
    // and not from the player's record.
    storeItems();
    refreshTab(tab);
    return true;
}

void ShopLayer::onEnter() {
    // A shop that comes back, or that was made while another was leaving, needs its sheet again.
    auto* frames = engine::SpriteFrameCache::getInstance();
    if (!frames->isSpriteFramesWithFileLoaded(kSheet)) frames->addSpriteFramesWithFile(kSheet);
    // Registered here and not in the constructor, so a shop that was created but never shown does
    // not keep the sheet in memory.
    shopsOnScreen().insert(this);
    Common::onEnter();
}

void ShopLayer::onExit() {
    // The last shop on screen takes the sheet away.
    std::set<const ShopLayer*>& shown = shopsOnScreen();
    shown.erase(this);
    // With two shops up, the first to leave finds the other still in the set and leaves the sheet
    // alone, since the remaining shop's sprites still draw from it.
    if (shown.empty()) {
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kSheet);
        engine::TextureCache::getInstance()->removeTextureForKey(kSheetTexture);
    }
    Common::onExit();
}

void ShopLayer::addTabButtons() {
    tabButtons_.clear();
    for (int i = 0; i < 4; ++i) {
        // The second and third frames, for pressed and disabled, are the same. refreshTab disables
        // the button of the current tab, and that alone makes it show the selected look.
        Button* tab =
            Button::create(kTabFrame, kTabSelectedFrame, kTabSelectedFrame, TextureResType::PLIST);
        tab->setName(tabName(kTabs[i]));
        tab->setAnchorPoint(Vec2::ANCHOR_MIDDLE_BOTTOM);
        tab->setPosition(Vec2(kTabX[i], kTabY));
        tab->setTitleFontName(kBoldFont);
        tab->setTitleFontSize(kTabTitleSize);
        tab->setTitleText(kTabTitles[i]);
        // A copy made in each turn of the loop, so every handler keeps the tab of its own button.
        const ShopTab shown = kTabs[i];
        tab->addClickEventListener([this, shown](engine::Ref*) {
            playEffectSound(kClickSound);
            // Safe to run from the button's own handler: the refresh empties only the content
            // layer, and the tab buttons are not in it.
            refreshTab(shown);
        });
        panel_->addChild(tab);
        tabButtons_.push_back(tab);
    }
}

void ShopLayer::storeItems() {
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    // Copies the counts of the moment, all zero when there is no player record. Later changes to
    // the record do not show in the copy, and this is what lets a purchase be compared with the
    // state before it.
    snapshot_ = user ? powerItemStocks(*user) : PowerItemStocks{};
}

// ---------------------------------------------------------------------------------------------
// Tabs

void ShopLayer::refreshTab(ShopTab tab) {
    // Cleared before the tab is checked, so an invalid value leaves an empty body and the old
    // currentTab_.
    content_->removeAllChildren();
    // The icon the bubble pointed at has just been removed, so the bubble goes with it, and its
    // waiting Hide is cancelled.
    infoBubble_->stopAllActions();
    infoBubble_->setVisible(false);
    if (!isTab(tab)) return;
    currentTab_ = tab;
    // The old label went with the content. Only addKeyPacks sets the pointer again, so on the
    // other three tabs it stays null.
    keyCountLabel_ = nullptr;

    for (int i = 0; i < 4; ++i) {
        const bool selected = kTabs[i] == tab;
        // Disabling the current tab gives it the selected look and also keeps it from being
        // pressed again.
        tabButtons_[i]->setEnabled(!selected);
        tabButtons_[i]->setTitleColor(selected ? kSelectedTabTitle : kTabTitle);
    }
    addTitle(tab);
    switch (tab) {
        case ShopTab::PowerItems:
            addPowerItemPacks();
            addInventory();
            break;
        case ShopTab::Coins:
        case ShopTab::BingoChips:
            addCurrencyPacks(tab);
            break;
        case ShopTab::Keys:
            addKeyPacks();
            break;
    }
}

void ShopLayer::addTitle(ShopTab tab) {
    // tabIndex is in range here because refreshTab has already turned away invalid tabs.
    Sprite* title = Sprite::createWithSpriteFrameName(kTitleFrames[tabIndex(tab)]);
    title->setName("shop_title");
    title->setPosition(kTitlePos);
    content_->addChild(title);
    const std::string subtitle = kSubtitles[tabIndex(tab)];
    if (subtitle.empty()) return;
    Label* label = makeLabel(subtitle, kTextFont, kSubtitleSize, kSubtitleColor);
    label->setName("shop_subtitle");
    label->enableOutline(kSubtitleOutline, kSubtitleOutlineWidth);
    label->setDimensions(kSubtitleWidth, 0);
    label->setPosition(kSubtitlePos);
    content_->addChild(label);
}

// Builds what the cards of all four tabs share: frame, BUY title, name, tag and press handler. The
// callers add picture, amount and price to the button it returns, with positions measured from the
// card's lower-left corner.
Button* ShopLayer::addPackCard(int itemNumber, const Size& size, const Vec2& centre) {
    Button* card = Button::create();
    card->setScale9Enabled(true);
    card->setCapInsets(kCardInsets);
    card->loadTextureNormal(kCardFrame, TextureResType::PLIST);
    // The size has to be set before the callers add their parts, because addPicture and
    // addCoinPrice read it back to find the centre and the header.
    card->setContentSize(size);
    card->setZoomScale(kCardZoom);
    card->setName(packName(itemNumber));
    card->setTag(itemNumber);
    card->setTitleFontName(kBoldFont);
    card->setTitleFontSize(kBuyTitleSize);
    card->setTitleText(kBuyTitle);
    Label* buy = card->getTitleLabel();
    buy->enableOutline(kBuyOutline, kBuyOutlineWidth);
    buy->enableShadow(kBuyShadow, kBuyShadowOffset);
    buy->setPosition(size.width / 2, kBuyTitleY);
    card->setPosition(centre);
    // Keeps only the number and looks the pack up at the press. Pack 2 has a coin price of 1800
    // and goes to the server; pack 7 has 0 and goes to the store. A number missing from the table
    // also takes the store branch, where buyWithIAP finds no pack and does nothing.
    card->addClickEventListener([this, itemNumber](engine::Ref*) {
        playEffectSound(kClickSound);
        const Pack* pack = findPack(itemNumber);
        if (pack && pack->coinPrice > 0)
            buyWithCoins(itemNumber);
        else
            buyWithIAP(itemNumber);
    });
    content_->addChild(card);
    return card;
}

namespace {

Label* priceLabel(const Pack& pack, float size) {
    Label* price = makeLabel(pack.price, kTextFont, size, kPriceColor);
    price->setName("pack_price");
    // The outline is set here, before addIconAndLabel measures the finished label.
    price->enableOutline(kPriceOutline, kPriceOutlineWidth);
    return price;
}

Label* amountLabel(const Pack& pack, float size) {
    Label* amount = makeLabel(pack.amount, kTextFont, size, kAmountColor);
    amount->setName("pack_amount");
    return amount;
}

// The price in coins in the card's header, beside the coin.
void addCoinPrice(Button* card, const Pack& pack, float size) {
    const Size& cardSize = card->getContentSize();
    addIconAndLabel(card, kCoinPriceIcon, priceLabel(pack, size), kPriceIconGap,
                    Vec2(cardSize.width / 2, cardSize.height - kHeaderBelowTop), "pack_price_icon");
}

Sprite* addPicture(Button* card, const std::string& frame, float y) {
    Sprite* picture = Sprite::createWithSpriteFrameName(frame);
    picture->setName("pack_picture");
    picture->setPosition(card->getContentSize().width / 2, y);
    card->addChild(picture);
    return picture;
}

}  // namespace

void ShopLayer::addPowerItemPacks() {
    const std::vector<const Pack*> packs = packsOf(ShopTab::PowerItems);
    // The index in the tab, not the pack's number, gives the place and the picture. The two agree
    // here only because these packs are numbered from 1.
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const Pack& pack = *packs[i];
        Button* card = addPackCard(pack.number, kPowerCardSize,
                                   Vec2(kPowerCardX0 + kPowerCardStep * i, kPowerCardY));
        addPicture(card, format(kPowerItemPackIcon, static_cast<int>(i) + 1), kPowerIconY)
            ->setScale(kPowerIconScale);
        Label* amount = amountLabel(pack, kPowerAmountSize);
        amount->setPosition(kPowerCardSize.width / 2, kPowerAmountY);
        card->addChild(amount);
        addCoinPrice(card, pack, kPowerPriceSize);
    }
}

void ShopLayer::addKeyPacks() {
    const std::vector<const Pack*> packs = packsOf(ShopTab::Keys);
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const Pack& pack = *packs[i];
        Button* card =
            addPackCard(pack.number, kKeyCardSize, Vec2(kKeyCardX0 + kKeyCardStep * i, kKeyCardY));
        addPicture(card, kKeyPackIcons[i % 3], kKeyIconY)->setScale(kKeyIconScale);
        Label* amount = amountLabel(pack, kKeyAmountSize);
        amount->setPosition(kKeyCardSize.width / 2, kKeyAmountY);
        card->addChild(amount);
        addCoinPrice(card, pack, kKeyPriceSize);
    }

    Scale9Sprite* frame = Scale9Sprite::createWithSpriteFrameName(kKeyCountFrame, kKeyCountInsets);
    frame->setName("key_count_frame");
    frame->setPreferredSize(kKeyCountSize);
    frame->setPosition(kKeyCountPos);
    content_->addChild(frame);
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    // Read straight from the player's record at each rebuild, unlike the Power Items counts, so a
    // refresh of this tab is enough to show new keys. Without a record it shows 0.
    Label* count = makeLabel(std::to_string(user ? user->keys : 0), kBoldFont, kKeyCountFontSize,
                             kKeyCountColor);
    count->setName("key_count");
    count->setPosition(kKeyCountLabelPos);
    frame->addChild(count);
    Sprite* key = Sprite::create(kKeyCountIcon);
    key->setName("key_count_icon");
    key->setPosition(kKeyCountIconPos);
    frame->addChild(key);
    // Remembered so that a finished purchase can pulse the count. Each rebuild of the tab makes a
    // new label and replaces this pointer.
    keyCountLabel_ = count;
}

void ShopLayer::addCurrencyPacks(ShopTab tab) {
    const bool coins = tab == ShopTab::Coins;
    const std::vector<const Pack*> packs = packsOf(tab);
    float widthsBefore = 0;
    // The limit of 6 matches kCurrencyCardWidths and the numbered pictures; a seventh pack would
    // be left out rather than read past the array.
    for (std::size_t i = 0; i < packs.size() && i < 6; ++i) {
        const Pack& pack = *packs[i];
        const float width = kCurrencyCardWidths[i];
        // widthsBefore is the total width of the cards already placed to the right. The first
        // card's centre is 960 - (31 + 0 + 74) = 855, the second's 960 - (31 + 148 + 74) = 707,
        // and the sixth's 960 - (31 + 746 + 77) = 106.
        const float x = kCurrencyRightEdge - (kCurrencyRightMargin + widthsBefore + width / 2);
        widthsBefore += width;
        const Size size(width, kCurrencyCardHeight);
        Button* card = addPackCard(pack.number, size, Vec2(x, kCurrencyCardY));

        addPicture(card, format(coins ? kCoinPicture : kChipPicture, int(i) + 1),
                   kCurrencyPictureY);
        addIconAndLabel(card, coins ? kCoinAmountIcon : kChipAmountIcon,
                        amountLabel(pack, kCurrencyAmountSize), kAmountIconGap,
                        Vec2(width / 2, kCurrencyAmountY), "pack_amount_icon");
        Label* price = priceLabel(pack, kCurrencyPriceSize);
        price->setPosition(width / 2, kCurrencyCardHeight - kHeaderBelowTop);
        card->addChild(price);

        // Decided by position, not by the pack's bonus text, so the catalogue has to keep its
        // packs with a bonus from the third place on.
        if (int(i) >= kFirstBonusCard) {
            Sprite* band =
                Sprite::createWithSpriteFrameName(coins ? kCoinBonusFrame : kChipBonusFrame);
            band->setName("pack_bonus_band");
            band->setPosition(width / 2, kCurrencyBonusY);
            card->addChild(band);
            Label* bonus = makeLabel(pack.bonus, kTextFont, kCurrencyBonusSize, kBonusColor);
            bonus->setName("pack_bonus");
            bonus->enableOutline(kBonusOutline, kBonusOutlineWidth);
            // Relative to the band, since the label is the band's child and not the card's.
            bonus->setPosition(band->getContentSize().width / 2, band->getContentSize().height / 2);
            band->addChild(bonus);
        }

        const std::string ribbonText = pack.ribbon;
        // Ends this card's turn of the loop, so anything meant for all cards has to be added above
        // this line.
        if (ribbonText.empty()) continue;
        // Any ribbon text other than "HOT DEAL" gets the width and colours of the best price tag.
        const bool hotDeal = ribbonText == kHotDeal;
        Scale9Sprite* ribbon = Scale9Sprite::create(kRibbonImage, kRibbonInsets);
        ribbon->setName("ribbon");
        ribbon->setPreferredSize(Size(hotDeal ? kHotDealWidth : kBestPriceWidth, kRibbonHeight));
        ribbon->setPosition(width / 2, kRibbonY);
        // The two kinds of ribbon start from opposite colours, so on a tab that has both, one is
        // red while the other is blue.
        const Color3B a = hotDeal ? kRibbonRed : kRibbonBlue;
        const Color3B b = hotDeal ? kRibbonBlue : kRibbonRed;
        // Starting in colour a makes the first tint invisible: the ribbon rests for 2 seconds,
        // then fades to b. From the second cycle on, the same step fades it back from b.
        ribbon->setColor(a);
        ribbon->runAction(engine::Repeat::create(
            engine::Sequence::create(
                engine::TintTo::create(kRibbonTintTime, a), engine::DelayTime::create(kRibbonWait),
                engine::TintTo::create(kRibbonTintTime, b), engine::DelayTime::create(kRibbonWait)),
            kRibbonRepeats));
        card->addChild(ribbon, 1);
        Label* text = makeLabel(ribbonText, kTextFont, kRibbonTextSize, Color4B::WHITE);
        text->setName("ribbon_text");
        text->enableOutline(kRibbonTextOutline, kRibbonTextOutlineWidth);
        text->setPosition(ribbon->getContentSize().width / 2, kRibbonHeight / 2);
        ribbon->addChild(text);
    }
}

void ShopLayer::addInventory() {
    Scale9Sprite* strip =
        Scale9Sprite::createWithSpriteFrameName(kInventoryFrame, kInventoryInsets);
    strip->setName("inventory");
    strip->setPreferredSize(kInventorySize);
    strip->setPosition(panel_->getContentSize().width / 2, kInventoryY);
    content_->addChild(strip);

    Label* caption = makeLabel(kInventoryCaption, kCaptionFont, kCaptionSize, kCaptionColor);
    caption->setName("inventory_caption");
    caption->enableOutline(kCaptionOutline, kCaptionOutlineWidth);
    caption->setLineSpacing(kCaptionLineSpacing);
    caption->setPosition(kCaptionPos);
    content_->addChild(caption);

    Sprite* arrow = Sprite::createWithSpriteFrameName(kInventoryArrow);
    arrow->setName("inventory_arrow");
    arrow->setPosition(kArrowPos);
    content_->addChild(arrow);

    // Only this method fills the two lists, and an entry's index is the item kind in both. Leaving
    // the tab does not empty them, so they describe what is on screen only while Power Items is
    // the current tab.
    inventoryButtons_.clear();
    inventoryLabels_.clear();
    for (int i = 0; i < kPowerItemKindCount; ++i) {
        Button* icon =
            Button::create(format(kInventoryItemFrame, i + 1), "", "", TextureResType::PLIST);
        icon->setName(inventoryItemName(i));
        icon->setZoomScale(kInventoryItemZoom);
        // Placed by its lower-left corner, so the bubble stands on its top centre.
        icon->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        const Size& iconSize = icon->getContentSize();
        // The anchor is the lower-left corner, so half the icon's height is taken off to centre it
        // on the strip: an icon 80 high gets y = 78.5 - 40 = 38.5.
        icon->setPosition(
            Vec2(kInventoryItemX0 + kInventoryItemStep * i, kInventoryY - iconSize.height / 2));
        icon->addClickEventListener([this, i](engine::Ref* sender) {
            playEffectSound(kClickSound);
            showPowerItemInfo(static_cast<Node*>(sender), i);
        });
        content_->addChild(icon);

        Sprite* badge = Sprite::create(kBadgeImage);
        badge->setName("inventory_badge");
        badge->setPosition(iconSize.width - 8, iconSize.height - 6);
        icon->addChild(badge, 1);
        // Taken from the snapshot on purpose: after a purchase the tab is first rebuilt with the
        // old counts, and pulseRisenItems then puts in the new ones.
        Label* count = makeLabel(std::to_string(snapshot_[i]), kBoldFont, kInventoryCountSize,
                                 kInventoryCountColor);
        count->setName(inventoryCountName(i));
        count->setPosition(badge->getContentSize().width / 2, badge->getContentSize().height / 2);
        // The count sits on the badge and the badge on the icon, so a pulse of the icon scales all
        // three together.
        badge->addChild(count);

        inventoryButtons_.push_back(icon);
        inventoryLabels_.push_back(count);
    }
}

// ---------------------------------------------------------------------------------------------
// Handlers, in the order their buttons appear

void ShopLayer::menuActionClose(Node* pressed) {
    // Removal from the parent can drop the last reference to the shop while this method is still
    // running. The local reference keeps it alive until the end.
    RefPtr<ShopLayer> keep = this;
    // The button would go down with the shop, yet the callback still receives it as its argument.
    RefPtr<Node> keepPressed = pressed;
    CloseCallback callback = closeCallback_;  // taken before the removal
    removeFromParent();
    // Runs after the removal, so the callback finds the popup already gone from its parent and may
    // open another screen at once.
    if (callback) callback(pressed);
}

void ShopLayer::showPowerItemInfo(Node* icon, int index) {
    if (!icon || index < 0 || index >= kPowerItemKindCount) return;
    // Cancels the Hide of an earlier bubble. If one icon is pressed at 0 seconds and another at 4,
    // the second bubble stays until 9; with the old action still running it would vanish at 5.
    infoBubble_->stopAllActions();
    infoBubble_->removeAllChildren();
    const Size& iconSize = icon->getContentSize();
    // The icon's position is its lower-left corner, so half the width and the full height lead to
    // its top centre: an 80 by 80 icon at (384, 38.5) gives (424, 118.5). The icon lies in the
    // content layer and the bubble in the panel, and the sum holds only because the content layer
    // stands at the panel's origin.
    infoBubble_->setPosition(icon->getPosition() + Vec2(iconSize.width / 2, iconSize.height));

    const float middle = infoBubble_->getContentSize().width / 2;
    Label* name =
        makeLabel(powerItemKinds()[index].shopName, kTextFont, kInfoNameSize, Color4B::WHITE);
    name->setName("info_name");
    name->setPosition(middle, kInfoNameY);
    infoBubble_->addChild(name);
    Label* description = makeLabel(powerItemKinds()[index].description, kTextFont,
                                   kInfoDescriptionSize, kInfoDescriptionColor);
    description->setName("info_description");
    // Anchored at its top, so a description of several lines grows downwards and stays clear of
    // the name.
    description->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    description->setPosition(middle, kInfoDescriptionY);
    infoBubble_->addChild(description);

    infoBubble_->setVisible(true);
    infoBubble_->runAction(engine::Sequence::create(engine::DelayTime::create(kBubbleSeconds),
                                                    engine::Hide::create()));
}

void ShopLayer::buyWithCoins(int itemNumber) {
    const Pack* pack = findPack(itemNumber);
    // A store pack has a price of 0 and would pass any balance check, so it is refused here.
    if (!pack || pack->coinPrice <= 0) return;
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    if (!user) return;  // nobody signed in: nothing to buy with
    // A balance equal to the price is enough: 1800 coins buy the 1800 pack. With 1799 nothing is
    // sent, and the alert's button leads to the Coins tab instead.
    if (user->coins < pack->coinPrice) {
        showAlert(
            kNotEnoughCoinsTitle, kNotEnoughCoinsMessage, kOkText,
            [this] { refreshTab(ShopTab::Coins); }, true, true);
        return;
    }
    // Taken again just before the request, so that the later comparison measures this purchase and
    // not changes since the shop was opened.
    storeItems();
    startIndicator();
    // Chooses the path and the query key together, and the two must match: pack 3 goes out as
    // setBuyItems with buyItemsInfo, pack 18 as setBuyKeys with buyKeysInfo.
    const bool keys = itemNumber > kLastItemsRouteNumber;
    // Not in the pending list: a shop closed before the answer still owes the player the
    // record it brings. The shop is held until then and reacts only while it is on screen.
    engine::RefPtr<ShopLayer> shop = this;
    // The payload names the player and the product but carries no price, so the coin price in the
    // catalogue serves only for display and the check above.
    RequestEnvelope::send(keys ? kBuyKeysPath : kBuyItemsPath, keys ? kBuyKeysKey : kBuyItemsKey,
                          RequestEnvelope::makePayload({user->user_id, pack->productId}),
                          [shop](engine::HttpClient* client, engine::HttpResponse* response) {
                              // On screen, the answer goes through the full handler with its
                              // refresh and pulses. Off screen, the same judgement is applied to
                              // the player's record alone, and no node of the closed shop is
                              // touched.
                              if (shop->isRunning())
                                  shop->onHttpRequestCompleted_SetBuyWithCoins(client, response);
                              else
                                  PurchaseEnd::applyToPlayer(PurchaseEnd::judge(response));
                          });
}

void ShopLayer::buyWithIAP(int itemNumber) {
    const Pack* pack = findPack(itemNumber);
    // The counterpart of the check in buyWithCoins: a pack with a coin price must not reach the
    // store.
    if (!pack || pack->coinPrice > 0) return;
    const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
    startIndicator();
    // Unlike a coin purchase, this one goes ahead without a player record and then passes 0 as the
    // user id.
    NativeHelper::purchaseProduct(
        pack->productId, user ? user->user_id : 0,
        [this](engine::HttpClient* client, engine::HttpResponse* response, int code) {
            onPurchaseCompleted(client, response, code);
        },
        this);
}

// ---------------------------------------------------------------------------------------------
// Answers

void ShopLayer::showPurchase(ResponsePacket*) {
    // Ignores the packet and rebuilds the current tab from UserData and the snapshot. Nodes of the
    // old tab body, the key count label among them, are gone after this call.
    refreshTab(currentTab_);
}

void ShopLayer::onHttpRequestCompleted_SetBuyWithCoins(engine::HttpClient*,
                                                       engine::HttpResponse* response) {
    endPurchase(this, PurchaseEnd::judge(response), [this](ResponsePacket* packet) {
        // Has to come first, since it replaces the labels and icons that are pulsed below; a pulse
        // started earlier would be lost with the old nodes.
        showPurchase(packet);
        if (currentTab_ == ShopTab::Keys) {
            // The player may have changed tabs before the answer came, so the label is used only
            // if it exists and still has a parent.
            if (keyCountLabel_ && keyCountLabel_->getParent()) {
                // pulseTo takes target scales, so the label's present scale is worked in and also
                // serves as the last value, to which the label returns.
                const float scale = keyCountLabel_->getScale();
                keyCountLabel_->runAction(
                    pulseTo(scale * kPulseScales[0], scale * kPulseScales[1], scale));
            }
        } else if (currentTab_ == ShopTab::PowerItems) {
            // Copied before storeItems overwrites the snapshot. If an item goes from 3 to 6, the
            // rebuilt strip first shows 3, then before holds 3 and snapshot_ holds 6, and
            // pulseRisenItems writes 6 and starts the pulse.
            const PowerItemStocks before = snapshot_;
            storeItems();
            pulseRisenItems(before);
        }
    });
}

void ShopLayer::pulseRisenItems(const PowerItemStocks& before) {
    // Bounded by both the icons on the strip and the counts in the snapshot. The labels need no
    // check of their own, because addInventory adds to both lists in the same step.
    for (std::size_t i = 0; i < inventoryButtons_.size() && i < snapshot_.size(); ++i) {
        // An unchanged item already shows the right number from the rebuild.
        if (snapshot_[i] == before[i]) continue;
        // A count that fell (it cannot from a purchase) is shown as it is, without the pulse.
        inventoryLabels_[i]->setString(std::to_string(snapshot_[i]));
        // The icon is pulsed, not the number, and it ends at scale 1, its resting size.
        if (snapshot_[i] > before[i])
            inventoryButtons_[i]->runAction(
                pulseTo(kPulseScales[0], kPulseScales[1], kPulseScales[2]));
    }
}

void ShopLayer::onPurchaseCompleted(engine::HttpClient*, engine::HttpResponse* response, int code) {
    // The store's result code is judged together with the response. Refreshing the tab is enough
    // here: the store sells only coins and chips, and their tabs show no count that could pulse.
    endPurchase(this, PurchaseEnd::judge(response, code),
                [this](ResponsePacket* packet) { showPurchase(packet); });
}
