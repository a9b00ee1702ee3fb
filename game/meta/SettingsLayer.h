// The settings popup the lobby opens: the account row with its social sign-in and sign-out, the
// music, sound and notification switches, the player's support id and the support address, the
// version, the privacy page, and the permanent deletion of the account on the server. The lobby
// opens it through the navigation module:
//     Navigation::showSettings(lobby, zOrder, onClose);
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "game/common/Common.h"

namespace engine {
class Button;
class EditBox;
class HttpClient;
class HttpResponse;
class LayerColor;
}  // namespace engine

class SettingsLayer : public Common {
public:
    using Callback = std::function<void()>;

    // `onClose` runs when the player closes the popup (not when a scene change takes it away).
    static SettingsLayer* create(Callback onClose = {});
    bool init(Callback onClose);
    std::string getTypeName() const override { return "SettingsLayer"; }
    // The start-up's wiring: Navigation::showSettings builds this popup.
    static void installNavigation();

    // The deletion confirmation over the popup: the warning, the edit box, DELETE and CANCEL.
    void showDeleteConfirm();
    void onHttpRequestCompleted_DeleteUserData(engine::HttpClient* client,
                                               engine::HttpResponse* response);

    // Whether the typed text confirms the deletion: "delete" in any mix of cases, nothing more
    // (no space before or after).
    static bool confirmsDeletion(const std::string& typed);

    // The privacy page under the server base URL.
    static std::string privacyUrl();

    static constexpr const char* kAppVersion = "1.33.1.2";
    static constexpr const char* kDeletePath = "/user_new/deleteUserData";
    static constexpr const char* kDeleteQueryKey = "?user_info=";
    static constexpr const char* kPrivacyPath = "/privacy?p=google";
    static constexpr int kConfirmZOrder = 200;

    SettingsLayer() = default;

protected:
    ~SettingsLayer() override = default;

private:
    engine::Node* addRow(float y, const char* caption, const char* name);
    void addAccountRow(float y);
    void addSwitchRow(float y, const char* caption, const char* name, const char* key,
                      void (SettingsLayer::*action)(engine::Button*));
    void addFooter();

    void menuActionLogin();
    void menuActionMusic(engine::Button* toggle);
    void menuActionSound(engine::Button* toggle);
    void menuActionNotification(engine::Button* toggle);
    void menuActionPrivacy();
    void menuActionClose();
    void menuActionDelete();
    void closeDeleteConfirm();
    void showDeleteFailed(const std::string& message);

    Callback onClose_;
    // Whether the account was signed in to the social login when the popup was built.
    bool loggedIn_ = false;
    bool deleting_ = false;
    engine::RefPtr<engine::Sprite> panel_;
    // The popup's own close button, hidden while the deletion confirmation (with a close
    // button of its own) is open over it. The panel holds it.
    engine::Button* close_ = nullptr;
    engine::RefPtr<engine::LayerColor> confirm_;
    engine::RefPtr<engine::EditBox> deleteText_;
};
