// The base layer of every scene and most popups: the content root inside the safe area, modal
// alerts and confirmations, the busy indicator, music and effects that obey the player's
// switches, the pending-request list whose answers are dropped once the layer leaves the screen,
// and the pieces every popup is built from (dimmed modal background, pop-in, CONTINUE and close
// buttons). Beside it: modalLayer and the loader of the built-in profile pictures.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/LayerColor.h"
#include "game/net/RequestEnvelope.h"

namespace engine {
class Button;
class HttpClient;
class HttpRequest;
class HttpResponse;
class Sprite;
}  // namespace engine

class Common : public engine::LayerColor {
public:
    using AlertCallback = std::function<void()>;
    using ConfirmCallback = std::function<void(bool ok)>;

    static Common* create();
    bool init() override;
    // Cuts the answers of every pending request, then leaves like any node.
    void onExit() override;
    std::string getTypeName() const override { return "Common"; }

    // Where a screen puts its content: a node of the safe area's size centred on the layer.
    engine::Node* getContentRoot() const { return contentRoot_.get(); }
    // As recorded at init.
    const engine::Size& getWindowSize() const { return windowSize_; }
    const engine::Rect& getSafeArea() const { return safeArea_; }

    // ---- Dialogs (a dim layer at drawing order 1000 on this layer, modal) ----
    // An alert with the button "CLOSE".
    void showAlert(const std::string& title, const std::string& message, AlertCallback callback,
                   bool showIcon, bool removeOnClose);
    // The button plays the click, disables itself, removes the alert when removeOnClose is set
    // and then calls back; without removeOnClose the alert stays on screen, modal. Returns the
    // alert's dim layer.
    engine::LayerColor* showAlert(const std::string& title, const std::string& message,
                                  const std::string& buttonText, AlertCallback callback,
                                  bool showIcon, bool removeOnClose);
    // Two buttons (OK right, cancel left); either plays the click and disables both. This form
    // removes the dialog (when removeOnAnswer) before it calls back. Returns the dim layer.
    engine::LayerColor* showConfirm(const std::string& title, const std::string& message,
                                    const std::string& okText, const std::string& cancelText,
                                    ConfirmCallback callback, bool removeOnAnswer);
    // "OK" and "CANCEL"; this form calls back first and then removes the dialog.
    engine::LayerColor* showConfirm(const std::string& title, const std::string& message,
                                    ConfirmCallback callback, bool removeOnAnswer);
    // The "Connection Error!" alert of a failed request: warning icon, the message that the
    // game needs its connection, "CLOSE", kept on screen; the button runs `beforeRestart` (when
    // given) and then restarts the game at the loading scene.
    engine::LayerColor* showConnectionError(AlertCallback beforeRestart = {});
    static constexpr const char* kConnectionErrorTitle = "Connection Error!";
    static constexpr const char* kConnectionErrorMessage =
        "Internet connection is constantly\nrequired to play this game.";

    // ---- Busy indicator: one at a time, centred on the content root (or where the screen
    // said: a screen whose middle holds its logo puts it below), modal ----
    void startIndicator();
    void setIndicatorPosition(const engine::Vec2& position) { indicatorPosition_ = position; }
    void stopIndicator();
    bool isIndicatorShown() const { return indicator_ != nullptr; }
    // Moves the shown indicator out of the content root onto this layer itself, at the same
    // place on screen, above every child of the layer: for a screen whose panels stand on the
    // layer above its content root and would hide it. Nothing when none is shown.
    void liftIndicator();

    // ---- Audio, callable from anywhere ----
    // A non-empty path becomes the chosen music (StaticVars::backgroundMusic); when "isMusicOn"
    // and a music is chosen, it plays in a loop at StaticVars::s_bgmVolume.
    static void playBackgroundMusic(const std::string& path);
    // Plays once when "isSoundOn" and the path is not empty.
    static void playEffectSound(const std::string& path);

    // ---- Pending requests ----
    // Keeps a reference to a request whose answer handler touches this layer or what it holds;
    // leaving the screen removes its callback, so a late answer is dropped.
    void addPendingRequest(engine::HttpRequest* request);
    std::size_t getPendingRequestCount() const { return pendingRequests_.size(); }
    // Sends an enveloped GET at once (RequestEnvelope::send) and keeps it in the pending list:
    // the way a screen asks the server something whose answer touches the screen.
    engine::HttpRequest* sendRequest(
        std::string_view path, std::string_view queryKey, std::string_view payload,
        std::function<void(engine::HttpClient*, engine::HttpResponse*)> handler);
    // The nearest Common at or above `node`, or null.
    static Common* ownerOf(engine::Node* node);

    // ---- What popups are built from ----
    // A black layer as large as the window at the given opacity, modal.
    static engine::LayerColor* createDimLayer(uint8_t opacity = kDimOpacity);
    // The pop-in of every popup: from scale 0 and transparent, fade in over 0.3 s while scaling
    // to 1.1 (0.15 s), 0.95 (0.1 s) and 1.0 (0.1 s). Children fade with the node.
    static void popIn(engine::Node* node);
    // The tag of the pop-in action (and of the other grow-ins of popups).
    static constexpr int kPopInTag = 0x506F70;
    // Whether a shown node under `root` is still popping in: a picture of it now would show a
    // popup small and faint.
    static bool isPoppingIn(engine::Node* root);
    // A button on `image` with a title in "fonts/Rubik-SemiBold.ttf", shrinking 10% when pressed.
    static engine::Button* createTextButton(const std::string& image, const std::string& title,
                                            float fontSize);
    // The CONTINUE button of the round-end popups (purple, 34 points, outlined title): plays the
    // click, disables itself, then calls back. Named "continue_button".
    static engine::Button* createContinueButton(AlertCallback callback,
                                                const std::string& title = "CONTINUE");
    // The close button of the popups ("images/CommonImages/btn_close.png", shrinking 10% when
    // pressed): plays the click, disables itself, then calls back. Named "close_button".
    static engine::Button* createCloseButton(AlertCallback callback);

    // ---- The back key (a desktop's Escape, a phone's back button) ----
    // Runs `handler` when the back key reaches `node` (topmost first, as touches do); the handler
    // returns whether it took the key.
    static void onBackKey(engine::Node* node, std::function<bool()> handler);
    // The back key presses `button` as a tap would, while it can be tapped: a popup's close
    // button, a dialog's only or cancelling button.
    static void pressOnBackKey(engine::Button* button);

    // The gold titles of the light popups are edged dark brown: a white edge vanishes into the
    // frame and the gold alone reads poorly on it.
    static constexpr engine::Color4B kTitleOutline{110, 60, 10, 255};
    static constexpr int kTitleOutlineWidth = 2;

    static constexpr uint8_t kDimOpacity = 127;
    static constexpr int kDialogZOrder = 1000;
    static constexpr int kIndicatorZOrder = 100000;

    Common() = default;

protected:
    ~Common() override;

private:
    engine::LayerColor* showDialogFrame(const std::string& title, const std::string& message,
                                        engine::Node*& frame);
    engine::LayerColor* confirm(const std::string& title, const std::string& message,
                                const std::string& okText, const std::string& cancelText,
                                ConfirmCallback callback, bool removeOnAnswer, bool removeFirst);
    void cutPendingRequests();

    engine::RefPtr<engine::Node> contentRoot_;
    engine::RefPtr<engine::Node> indicator_;
    std::optional<engine::Vec2> indicatorPosition_;
    engine::Size windowSize_;
    engine::Rect safeArea_;
    std::vector<engine::RefPtr<engine::HttpRequest>> pendingRequests_;
};

// Makes `node` swallow every touch while it is on screen: a listener at the node's place in the
// drawing order claims each touch, so nothing below it hears one; the back key is kept from what
// lies below too (a popup's own close button, above its layer, hears it first). It goes away
// with the node.
void modalLayer(engine::Node* node);

// Shows the built-in guest picture `pictureId` on `sprite` at `size` points: the packaged
// "images/profile/p_<id>" when there is one, else the copy downloaded before, else it is fetched
// from the game server and shown once saved (the sprite is kept alive until the answer; the
// request joins the pending list of the screen holding the sprite).
void loadProfileImage(int pictureId, engine::Sprite* sprite, float size);
