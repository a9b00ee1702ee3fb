// The first scene of every start and restart: the loading artwork, the server check (maintenance
// and the update offer), the restore of store purchases the host still holds, the sign-in choice
// (or a silent sign-in with a token the host holds), the login, the event and promotion pictures
// downloaded into the cache, and then the lobby.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/common/Common.h"

namespace engine {
class Button;
class HttpClient;
class HttpResponse;
class Label;
class Scene;
}  // namespace engine

class LoadingScene : public Common {
public:
    // A new scene holding a new LoadingScene; `start` is only stored (every caller passes true).
    static engine::Scene* scene(bool start);
    static LoadingScene* create(bool start);
    // Builds the artwork and the "Loading..." label, reads the Android id and sends the server
    // check at once.
    bool init(bool start);
    std::string getTypeName() const override { return "LoadingScene"; }

    // The steps, in the order the player meets them.
    void checkServerAndUpdate();
    void onHttpRequestCompleted_ServerAndUpdate(engine::HttpClient* client,
                                                engine::HttpResponse* response);
    void CheckPurchaseAndShowLogin();
    void showLoginUI();
    void loginUser();
    void onHttpRequestCompleted_Login(engine::HttpClient* client, engine::HttpResponse* response);
    void loadEventImage(const std::string& url);

    bool getStartFlag() const { return start_; }
    int getPendingImageCount() const { return pendingImages_; }

    // What the build sends and compares.
    static constexpr const char* kAppVersion = "1.33.1.2";
    static constexpr const char* kPlatform = "android_t";
    static constexpr const char* kBundleId = "com.corvane.Ovantis";
    static constexpr const char* kServerCheckPath = "/notice/checkMaintainanceData";
    static constexpr const char* kLoginPath = "/user_new/loginUser";
    static constexpr const char* kLoginQueryKey = "?loginInfo=";
    static constexpr const char* kResourceLoadingKey = "ResourceLoading";

    LoadingScene() = default;

protected:
    ~LoadingScene() override;

private:
    void showStatusLabel();
    void setSignInButtonsEnabled(bool enabled);
    void menuActionGuestLogin();
    void menuActionFacebook();
    void onRestoreAnswer(engine::HttpResponse* response);
    void waitForPicturesThenEnterLobby();

    bool start_ = false;
    int pendingImages_ = 0;
    engine::RefPtr<engine::Label> statusLabel_;
    std::vector<engine::RefPtr<engine::Button>> signInButtons_;
    std::string facebookToken_;
    std::string appleUserInfo_;
    std::string androidId_;
};
