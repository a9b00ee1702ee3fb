// The daily tournament popup: the countdown to the end of today's tournament, the player's score
// and rank, PLAY (or RE-PLAY, a store purchase of another set of rounds), the podium of the last
// tournament's top three, and the views it opens: the rules, the player's scores set by set, the
// global ranking and the reward of the previous tournament. The lobby opens it through the
// navigation module:
//     Navigation::showTournament(lobby, 200);
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/common/Common.h"
#include "game/net/PacketRecords.h"

namespace engine {
class Button;
class HttpClient;
class HttpResponse;
class Label;
class LayerColor;
class ListView;
class PageView;
class Sprite;
}  // namespace engine
class ResponsePacket;

class TournamentLayer : public Common {
public:
    static TournamentLayer* create();
    // Builds the popup, pops it in and asks for the tournament record.
    bool init() override;
    // Unloads the reward view's sheet if it is still loaded, then leaves like every Common.
    void onExit() override;
    std::string getTypeName() const override { return "TournamentLayer"; }

    // ---- The record ----
    void requestTournamentData();
    void onHttpRequestCompleted_GetTournamentUserData(engine::HttpClient* client,
                                                      engine::HttpResponse* response);
    // Rebuilds the status area: running from a packet with seconds left, over for a null packet
    // or one with none left.
    void refreshTournamentStatus(ResponsePacket* packet);
    // The once-a-second countdown step; the step that reaches 0 switches the status to over.
    void updateTime(float dt);
    int getRemainingSeconds() const { return remainingSeconds_; }

    // ---- PLAY and RE-PLAY ----
    void menuActionPlay(engine::Ref* sender);
    void menuActionReplay(engine::Button* button);
    // The store's answer to the RE-PLAY purchase: (no client, no response, code) when the store
    // refused or the player cancelled, else the server's answer to the purchase log.
    void onPurchaseCompleted(engine::HttpClient* client, engine::HttpResponse* response, int code);

    // ---- The views it opens ----
    void showRules();
    // One page per set of rounds (oldest first), the last set limited to `roundsForLastSet`.
    void showScoreView(const std::vector<std::vector<int>>& sets, int roundsForLastSet);
    void showRankingView();
    void requestGlobalRank();
    void onHttpRequestCompleted_GetRank(engine::HttpClient* client, engine::HttpResponse* response);
    void showRewardView(int rank, int coins, int chips, int powerItems);

    // The profile picture cache under the writable folder's "images/profile/": a picture cached
    // before is shown on `target` (a 50 x 50 frame); one not cached is fetched and saved, to be
    // shown the next time the view is built. A file name that is not a plain name (an id such as
    // "../../x") is neither looked up nor written.
    // True when the cached picture was shown on the target.
    bool loadProfile(const std::string& address, const std::string& fileName,
                     engine::Sprite* target);
    // The cache file of a picture named `fileName`, or "" when the name is not plain.
    static std::string profilePath(const std::string& fileName);

    // What a row shows for a rank: "-" for an entry that has scored nothing, else the rank.
    static std::string rankText(int rank, int score);
    // The four texts of one page of the score view and its total: score j when j is below
    // `limit` and the set has one, else "-".
    static std::vector<std::string> scoreTexts(const std::vector<int>& set, int limit, long& total);

    static constexpr const char* kReplayProduct = "com.corvane.ovantis.iap.replay";
    static constexpr const char* kUpdateTimerKey = "updateTimer";
    static constexpr int kPlayButtonTag = 2008;
    static constexpr int kZOrder = 200;

    // Installs the builder behind Navigation::showTournament.
    static void installNavigation();

    TournamentLayer() = default;

protected:
    ~TournamentLayer() override;

private:
    // The busy indicator, above the panels and views of this layer.
    void startIndicatorAbovePanels();
    void buildMainPanel();
    engine::Button* makeStatusButton(const char* image, const char* name);
    engine::Button* makePlayButton(int roundsLeft);
    engine::Button* makeReplayButton();
    void addPodium(const std::vector<TournamentPlayerData>& winners);
    void addRankingEntry(engine::Node* parent, const TournamentPlayerData& entry, bool own);
    void clearRanking();
    void closeRankingView(engine::Button* close);
    void onHttpRequestCompleted_Collect(engine::HttpClient* client, engine::HttpResponse* response);
    void unloadRewardSheet();
    void stopCountdown();

    int remainingSeconds_ = 0;
    engine::RefPtr<engine::Label> countdown_;
    engine::RefPtr<engine::Sprite> mainPanel_;
    engine::RefPtr<engine::Node> statusArea_;
    // The ranking view: its panel, content layer, list and the profile pictures made for it.
    engine::RefPtr<engine::Sprite> rankingPanel_;
    engine::RefPtr<engine::Node> rankingContent_;
    engine::RefPtr<engine::ListView> rankingList_;
    std::vector<engine::RefPtr<engine::Sprite>> rankingPictures_;
    // The RE-PLAY button whose purchase is under way.
    engine::RefPtr<engine::Button> replayButton_;
    // The reward view and whether its sheet is loaded.
    engine::RefPtr<engine::LayerColor> rewardLayer_;
    bool rewardSheetLoaded_ = false;
};
