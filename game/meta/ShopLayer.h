// The shop: a modal popup of four tabs. Power-item packs and key packs are bought with coins
// through the game server; coin packs and Bingo Chip packs through the host's store. The Power
// Items tab also shows the player's stock of the six power items, each explained by a bubble when
// tapped. The shop never changes a balance itself: it sends the purchase and shows the balances
// the answer brings.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/account/PowerItemKinds.h"
#include "game/app/ShopTab.h"
#include "game/common/Common.h"

namespace engine {
class Button;
class HttpClient;
class HttpResponse;
class Label;
class LayerColor;
class Sprite;
}  // namespace engine
class ResponsePacket;

class ShopLayer : public Common {
public:
    // Called with the pressed close button once the shop has left its parent.
    using CloseCallback = std::function<void(engine::Node* pressed)>;

    // The shop's sheet is loaded as the layer is made; null when init fails. The caller adds it
    // to its own parent.
    static ShopLayer* create(CloseCallback callback, ShopTab tab);
    bool init(CloseCallback callback, ShopTab tab);
    // Installs the builder behind Navigation::showShop, so "the shop on tab X" is that one call.
    static void installNavigation();
    void onEnter() override;
    // Releases the shop's sheet and texture (unless another shop is still up), then leaves like
    // every Common.
    void onExit() override;
    std::string getTypeName() const override { return "ShopLayer"; }

    // The six power-item counts of the user record become the snapshot the inventory shows.
    void storeItems();
    // Rebuilds the content for a tab; any other value only empties it and hides the bubble.
    void refreshTab(ShopTab tab);
    // The bubble explaining inventory item `index` (0 to 5) above its icon; other indexes do
    // nothing.
    void showPowerItemInfo(engine::Node* icon, int index);
    // A purchase for coins of pack 1 to 4 or 17 to 19; other numbers do nothing.
    void buyWithCoins(int itemNumber);
    void onHttpRequestCompleted_SetBuyWithCoins(engine::HttpClient* client,
                                                engine::HttpResponse* response);
    // A store purchase of pack 5 to 16; other numbers do nothing.
    void buyWithIAP(int itemNumber);
    // The store's answer: (none, none, code) when the store refused (1: the player cancelled),
    // or the server's answer to the purchase log.
    void onPurchaseCompleted(engine::HttpClient* client, engine::HttpResponse* response, int code);

    ShopTab getCurrentTab() const { return currentTab_; }
    const PowerItemStocks& getSnapshot() const { return snapshot_; }

    // Node names, for tests and the bot.
    static constexpr const char* kName = "shop";
    static std::string tabName(ShopTab tab);           // "shop_tab_1" .. "shop_tab_4"
    static std::string packName(int itemNumber);       // "pack_1" .. "pack_19"
    static std::string inventoryItemName(int index);   // "inventory_item_0" .. "_5"
    static std::string inventoryCountName(int index);  // "inventory_count_0" .. "_5"

    ShopLayer();

protected:
    ~ShopLayer() override = default;

private:
    void menuActionClose(engine::Node* pressed);
    void addTabButtons();
    void addTitle(ShopTab tab);
    void addPowerItemPacks();
    void addKeyPacks();
    void addCurrencyPacks(ShopTab tab);
    void addInventory();
    // A pack's card: the nine-slice frame at `size`, centred at `centre`, titled "BUY", tagged
    // with the pack's number; its pressing buys the pack.
    engine::Button* addPackCard(int itemNumber, const engine::Size& size,
                                const engine::Vec2& centre);
    void pulseRisenItems(const PowerItemStocks& before);
    // Redraws the tab after a purchase the player's record has taken.
    void showPurchase(ResponsePacket* packet);

    CloseCallback closeCallback_;
    PowerItemStocks snapshot_{};
    ShopTab currentTab_ = static_cast<ShopTab>(0);
    engine::RefPtr<engine::LayerColor> content_;
    std::vector<engine::RefPtr<engine::Button>> tabButtons_;
    engine::RefPtr<engine::Label> keyCountLabel_;
    engine::RefPtr<engine::Sprite> panel_;
    engine::RefPtr<engine::Sprite> infoBubble_;
    std::vector<engine::RefPtr<engine::Button>> inventoryButtons_;
    std::vector<engine::RefPtr<engine::Label>> inventoryLabels_;
};
