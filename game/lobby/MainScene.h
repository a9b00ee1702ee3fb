// The lobby: the hub every sign-in and every round returns to. The twelve theme rooms on a
// horizontal strip, open or locked by the player's level, with the trail of level dots between
// them; the collections, shop, special rooms, tournament, settings and event buttons; the "More
// Games" promotions; the daily chip bonus with its countdown and its claim; the event check with
// its popups and store purchases; and, for a first-time player, the tutorial prompt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "game/common/Common.h"

namespace engine {
class HttpClient;
class HttpResponse;
class Scene;
}  // namespace engine
struct EventData;

class MainScene : public Common {
public:
    // A new scene holding a new lobby.
    static engine::Scene* scene();
    static MainScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    std::string getTypeName() const override { return "MainScene"; }

    // Installs scene() as the navigation module's lobby.
    static void installNavigation();

    // The per-frame countdowns: the bonus timer (or the bonus button once it is due) and the
    // tournament's time left.
    void updateTime(float dt);
    // Opens the daily bonus popup when the bonus is due.
    void showBonus();
    // Asks the server for the current event; promotions and the event popup follow the answer.
    void getEventData();
    // The EVENT button's answer had nothing to show: an alert says so.
    void sayNoEvent();
    // One pop-up per promotion shown as a pop-up whose picture is cached, stacked in list order.
    void showPromotion();
    // The current event's popup with its store buttons, when its picture is cached.
    void showEvent();
    // Calls back with true at once when the picture of `url` is cached, else fetches it into the
    // cache and calls back with whether it was saved.
    void loadImageAndDo(const std::string& url, std::function<void(bool)> callback);
    // The special rooms popup.
    void menuActionSpecial(engine::Ref* button);
    void onHttpRequestCompleted_ResetBonusTime(engine::HttpClient* client,
                                               engine::HttpResponse* response);
    void onHttpRequestCompleted_CheckEvent(engine::HttpClient* client,
                                           engine::HttpResponse* response);

    // The countdown text: "%01d:%02d:%02d" of the whole seconds, hours not wrapped, negative
    // values as 0.
    static std::string countdownText(float seconds);
    // The strip's inner x that shows theme index `theme` (1..11, as the level-up popup stores
    // it) near the right edge of a screen `width` wide, within the strip's ends.
    static float stripPositionFor(int theme, float width);
    // How many buttons an event has: one per position that also has a product id and a name.
    static std::size_t eventButtonCount(const EventData& event);

    engine::ScrollView* getThemeStrip() const { return themeStrip_.get(); }

    static constexpr int kThemeSpacing = 320;
    static constexpr int kFlyingChipTag = 10000;

    MainScene() = default;

private:
    // What init builds, in drawing order.
    void buildBackground();
    void buildThemeStrip(engine::Node* root, int level);
    void buildThemeCard(int theme, int level);
    void buildButtons(engine::Node* root);
    void buildMoreGames(engine::Node* root);
    void buildCountdowns(engine::Node* root, const UserPacket* record);
    void showTutorialPrompt();
    void claimBonus();
    void showChipGain(int oldChips, int newChips);
    void onEventPurchase(engine::HttpClient* client, engine::HttpResponse* response, int code);

    engine::RefPtr<engine::ScrollView> themeStrip_;
    engine::RefPtr<engine::Button> bonusButton_;
    engine::RefPtr<engine::Sprite> bonusTimer_;
    engine::RefPtr<engine::Label> bonusTimerLabel_;
    engine::RefPtr<engine::Label> tournamentLabel_;
    engine::RefPtr<engine::Button> specialButton_;
    engine::RefPtr<engine::Button> eventButton_;
    // The "More Games" buttons, kept while listed.
    std::vector<engine::RefPtr<engine::Button>> promotionButtons_;
    engine::RefPtr<engine::LayerColor> eventLayer_;
    bool sayWhenNoEvent_ = false;  // the event check in flight was asked by the player
};
