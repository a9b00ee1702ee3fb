// LoadingScene: from the server check to the lobby.
#include "game/account/LoadingScene.h"

#include <algorithm>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/Application.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpResponse.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/GameSettings.h"
#include "game/common/PictureFiles.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"
#include "game/net/EncryptUtil.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::RefPtr;
using engine::Sprite;
using engine::Vec2;

namespace {
// Pictures an alert needs even when nothing else loads.
constexpr const char* kAlertTextures[] = {"images/frame_popup_message.png",
                                          ResourceNames::kPurpleButton,
                                          "images/CommonImages/icon_warning.png"};

// The artwork.
constexpr const char* kBackground = "images/LoadingImages/background_loading.jpg";
constexpr const char* kTitle = "images/LoadingImages/background_loading_title.png";
constexpr float kTitleX = 0.5f;   // of the width
constexpr float kTitleY = 0.58f;  // of the height

// The status label.
constexpr const char* kStatusText = "Loading...";
constexpr const char* kStatusFont = ResourceNames::kMediumFont;
constexpr float kStatusSize = 32;
constexpr Color4B kStatusOutline{40, 24, 8, 255};
constexpr int kStatusOutlineWidth = 3;  // carries the white line on the light sand
constexpr float kStatusY = 60;
// The busy indicator between the logo and the status line, not over the logo.
constexpr float kIndicatorY = 175;

// The sign-in buttons.
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr int kButtonOutlineWidth = 2;
constexpr float kPressedZoom = -0.1f;
constexpr const char* kStartText = "START";
constexpr const char* kStartImage = ResourceNames::kPurpleButton;
constexpr float kStartTitleSize = 40;
constexpr float kStartScale = 1.2f;
constexpr float kStartY = 75;
constexpr const char* kGuestText = "Guest Login";
constexpr const char* kGuestImage = "images/CommonImages/btn_gray.png";
constexpr float kGuestTitleSize = 27;
constexpr float kGuestOffsetX = 320;  // right of the centre
constexpr const char* kFacebookImage = "images/LoadingImages/btn_facebook.png";
// Added to half the width, like the guest button's offset: with 320 and -20 the two buttons'
// centres lie 340 apart, the Facebook one just left of the middle.
constexpr float kFacebookOffsetX = -20;
constexpr float kSignInY = 71;

// Sounds.
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr const char* kRestoredSound = ResourceNames::kPurchaseSound;

// Alerts.
constexpr const char* kMaintenanceTitle = "Down for Maintenance";
constexpr const char* kCloseText = "CLOSE";
constexpr const char* kUpdateTitle = "UPDATE";
constexpr const char* kNoUserMessage = "Please try later.";
constexpr const char* kOkText = "OK";

// What turns social sign-in off.
constexpr const char* kSocialSignInOff = "FB";
constexpr const char* kEventFolder = "images/";
}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

engine::Scene* LoadingScene::scene(bool start) {
    engine::Scene* scene = engine::Scene::create();
    // A layer that fails to initialise is left out, and the caller then gets an empty scene rather
    // than nullptr.
    if (LoadingScene* layer = create(start)) scene->addChild(layer);
    return scene;
}

// The layer handed back belongs to the autorelease pool, so whoever wants to keep it must hold it,
// as scene() does by adding it as a child. When init fails, the reference made by new is given up
// at once.
LoadingScene* LoadingScene::create(bool start) {
    auto* layer = new LoadingScene();
    if (layer->init(start)) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

// Defined here, where Label and Button are complete types; the header only declares them, and
// destroying the RefPtr members needs their definitions.
LoadingScene::~LoadingScene() = default;

bool LoadingScene::init(bool start) {
    if (!Common::init()) return false;
    setName("loading_scene");
    start_ = start;

    auto* textures = engine::TextureCache::getInstance();
    // Loaded ahead of the server check, because its answer may open an alert straight away.
    for (const char* texture : kAlertTextures) textures->addImage(texture);

    // The background covers the whole visible area.
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    Sprite* background = Sprite::create(kBackground);
    background->setName("loading_background");
    const engine::Size picture = background->getContentSize();
    // The larger of the two ratios fills both directions and lets the other one overhang. For a
    // visible area of 1280x720 and a picture of 1000x500 the ratios are 1.28 and 1.44; 1.44 gives
    // 1440x720, with 80 cut off on either side. A picture with no size keeps its scale, which
    // avoids a division by zero.
    if (picture.width > 0 && picture.height > 0)
        background->setScale(
            std::max(visible.width / picture.width, visible.height / picture.height));
    background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    addChild(background, 0);

    // From here on positions are in the content root's own coordinates, so the visible origin is
    // not added as it was for the background, a child of the layer itself.
    const engine::Size area = getContentRoot()->getContentSize();
    Sprite* title = Sprite::create(kTitle);
    title->setName("loading_title");
    title->setPosition(area.width * kTitleX, area.height * kTitleY);
    getContentRoot()->addChild(title);
    setIndicatorPosition(Vec2(area.width / 2, kIndicatorY));

    showStatusLabel();
    // Must be set before the check is sent, since it is the first field of that request's payload.
    androidId_ = NativeHelper::getAndroidID();
    checkServerAndUpdate();
    return true;
}

void LoadingScene::showStatusLabel() {
    // Takes away a label that is still held, so that a second call replaces it and does not put
    // two on top of each other.
    if (statusLabel_) statusLabel_->removeFromParent();
    const engine::Size area = getContentRoot()->getContentSize();
    statusLabel_ = Label::createWithTTF(kStatusText, kStatusFont, kStatusSize);
    statusLabel_->setName("loading_status");
    statusLabel_->setTextColor(Color4B::WHITE);
    statusLabel_->enableOutline(kStatusOutline, kStatusOutlineWidth);
    statusLabel_->setPosition(area.width / 2, kStatusY);
    getContentRoot()->addChild(statusLabel_, 2);
}

// ---------------------------------------------------------------------------------------------
// The server check

void LoadingScene::checkServerAndUpdate() {
    const std::string language = engine::Application::getInstance()->getCurrentLanguageCode();
    // With the language "en" this gives
    // "?lang=en&platform=android_t&bundle_id=com.corvane.Ovantis&device=". It ends in an open
    // parameter, whose value is the payload passed to sendRequest separately.
    const std::string query =
        "?lang=" + language + "&platform=" + kPlatform + "&bundle_id=" + kBundleId + "&device=";
    // The Android id, an empty field, the device-check word and the version; spaces go, then
    // Base64 and the payload cipher (the envelope's sealing).
    const std::string device = RequestEnvelope::makePayload(
        {androidId_, "", GameSettings::deviceCheckWord(), kAppVersion});
    sendRequest(kServerCheckPath, query, device,
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_ServerAndUpdate(client, response);
                });
    // Runs until the completion handler stops it, which happens before the answer is looked at, so
    // a failed check ends it too.
    startIndicator();
}

// Decides how the start goes on, and the order of the tests matters: a refused answer ends in the
// connection error, a maintenance notice comes before any update offer, and the sign-in follows
// when neither it nor an update stands in the way.
void LoadingScene::onHttpRequestCompleted_ServerAndUpdate(engine::HttpClient*,
                                                          engine::HttpResponse* response) {
    stopIndicator();
    if (statusLabel_) statusLabel_->setString("");

    ServerAnswer answer = ServerAnswer::accept(response);
    if (!answer.accepted()) {
        showConnectionError();
        return;
    }
    ResponsePacket* packet = answer.packet();

    // "<anything>:FB" turns social sign-in off; the first piece is not used.
    std::vector<std::string> pieces = split(packet->message, ':');
    // "x:FB" stores "FB", while a message without a colon stores an empty text. The value is
    // static and outlives the scene, so it is written on each accepted check; otherwise a restart
    // would go on with the setting of the check before. showLoginUI compares it exactly.
    StaticVars::auth_exception = pieces.size() >= 2 ? pieces[1] : "";

    // An empty notice counts as no maintenance. With a text, the flow stops here: closing the
    // alert ends the game and the sign-in is not reached.
    if (packet->maintain_notice && !packet->maintain_notice->empty()) {
        showAlert(
            kMaintenanceTitle, *packet->maintain_notice, kCloseText,
            [] { engine::Director::getInstance()->end(); }, false, true);
        return;
    }

    const std::shared_ptr<UpdateNotice> update = packet->update_notice;
    if (!update || update->version.empty() || compareVersion(update->version, kAppVersion) <= 0) {
        CheckPurchaseAndShowLogin();
        return;
    }
    // Copied out because the dialog answers after this method has returned; the callback holds its
    // own values and needs nothing from the packet.
    const bool forced = update->force_upgrade;
    const std::string url = update->url;
    // The dialog belongs to this scene, so the scene is there whenever it answers.
    showConfirm(
        kUpdateTitle, update->notice,
        [this, forced, url](bool ok) {
            // OK opens the URL and then ends the game. A refusal ends it as well when the update
            // is forced, and otherwise goes on to the sign-in.
            if (ok) NativeHelper::openURL(url);
            if (forced || ok)
                engine::Director::getInstance()->end();
            else
                CheckPurchaseAndShowLogin();
        },
        true);
}

// ---------------------------------------------------------------------------------------------
// Purchase restore and the sign-in choice

void LoadingScene::CheckPurchaseAndShowLogin() {
    // The sign-in choice does not wait for the restore, so the answer may come while the buttons
    // are showing or a login is under way.
    NativeHelper::restoreProduct([this](engine::HttpClient*, engine::HttpResponse* response,
                                        int) { onRestoreAnswer(response); },
                                 this);
    showLoginUI();
}

// Handles failures in two ways: a status other than 200 shows the connection error, while no
// response at all, or a 200 whose content is not accepted, is passed over silently and leaves the
// sign-in undisturbed.
void LoadingScene::onRestoreAnswer(engine::HttpResponse* response) {
    if (!response) return;
    if (response->getResponseCode() != 200) {
        showConnectionError();
        return;
    }
    ServerAnswer answer = ServerAnswer::accept(response);
    if (!answer.accepted()) return;
    // An accepted answer without user data leaves UserData as it is, but the sound still plays.
    if (answer.packet()->user_packet)
        UserData::getInstance()->refreshWithResponsePacket(answer.packet());
    playEffectSound(kRestoredSound);
}

// Ends in one of three ways: a silent login when the host holds a token or Apple user info, a
// single START button when social sign-in is off, or the guest and Facebook buttons together.
void LoadingScene::showLoginUI() {
    if (statusLabel_) {
        statusLabel_->removeFromParent();
        // Removing the label from its parent does not clear the member, and later code takes a
        // non-null value to mean that a label is showing.
        statusLabel_ = nullptr;
    }
    // A second showing replaces the buttons of the first.
    for (RefPtr<Button>& button : signInButtons_) button->removeFromParent();
    signInButtons_.clear();

    // With social sign-in off the host is not asked for a Facebook token. The Apple user info is
    // still read, so it can lead to a silent login even then.
    facebookToken_ =
        StaticVars::auth_exception == kSocialSignInOff ? "" : NativeHelper::getAccessToken();
    appleUserInfo_ = NativeHelper::getAppleUserInfo();
    if (!facebookToken_.empty() || !appleUserInfo_.empty()) {
        // The label was removed above, so the silent login needs a new one with its text.
        showStatusLabel();
        loginUser();
        return;
    }

    const engine::Size area = getContentRoot()->getContentSize();
    // Every sign-in button has to go through here: signInButtons_ is the list by which they are
    // later disabled together and replaced on a second showing.
    auto addButton = [this](Button* button, const Vec2& position) {
        button->setZoomScale(kPressedZoom);
        button->setPosition(position);
        getContentRoot()->addChild(button, 3);
        signInButtons_.push_back(button);
    };
    if (StaticVars::auth_exception == kSocialSignInOff) {
        // START is a guest login under another name: it runs the same action as the guest button.
        Button* start = createTextButton(kStartImage, kStartText, kStartTitleSize);
        start->setName("start_button");
        start->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
        start->setScale(kStartScale);
        start->addClickEventListener([this](engine::Ref*) { menuActionGuestLogin(); });
        addButton(start, Vec2(area.width / 2, kStartY));
        return;
    }
    Button* guest = createTextButton(kGuestImage, kGuestText, kGuestTitleSize);
    guest->setName("guest_login");
    guest->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    guest->addClickEventListener([this](engine::Ref*) { menuActionGuestLogin(); });
    addButton(guest, Vec2(area.width / 2 + kGuestOffsetX, kSignInY));

    Button* facebook = Button::create(kFacebookImage);
    facebook->setName("facebook_login");
    facebook->addClickEventListener([this](engine::Ref*) { menuActionFacebook(); });
    addButton(facebook, Vec2(area.width / 2 + kFacebookOffsetX, kSignInY));
}

// Keeps a second tap from starting another login while one is running. menuActionFacebook turns
// the buttons on again when no token comes back.
void LoadingScene::setSignInButtonsEnabled(bool enabled) {
    for (RefPtr<Button>& button : signInButtons_) button->setTouchEnabled(enabled);
}

void LoadingScene::menuActionGuestLogin() {
    playEffectSound(kClickSound);
    setSignInButtonsEnabled(false);
    // loginUser sends both values as they stand, so clearing them is what makes this a guest
    // login, with the device id left to tell the player by.
    facebookToken_.clear();
    appleUserInfo_.clear();
    loginUser();
}

void LoadingScene::menuActionFacebook() {
    playEffectSound(kClickSound);
    setSignInButtonsEnabled(false);
    // A token already obtained is used again without going back to the host.
    if (!facebookToken_.empty()) {
        loginUser();
        return;
    }
    NativeHelper::loginFacebook(
        [this](const std::string& token) {
            // An empty token means that Facebook gave no login, so the player gets the buttons
            // back and can choose again.
            if (token.empty()) {
                setSignInButtonsEnabled(true);
                return;
            }
            facebookToken_ = token;
            loginUser();
        },
        this);
}

// ---------------------------------------------------------------------------------------------
// The login

void LoadingScene::loginUser() {
    startIndicator();
    const std::string payload = RequestEnvelope::makePayload(
        {NativeHelper::getDeviceID(), NativeHelper::getDeviceModel(), NativeHelper::getOSVersion(),
         engine::Application::getInstance()->getCurrentLanguageCode(), NativeHelper::getBundleID(),
         kAppVersion, facebookToken_, NativeHelper::getDeviceInfo(),
         EncryptUtil::urlencode(appleUserInfo_)});
    // Kept in the pending list like the scene's other requests: an answer that comes after the
    // scene has gone (a restart from the background) must not reach it.
    sendRequest(kLoginPath, kLoginQueryKey, payload,
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_Login(client, response);
                });
}

void LoadingScene::onHttpRequestCompleted_Login(engine::HttpClient*,
                                                engine::HttpResponse* response) {
    ServerAnswer answer = ServerAnswer::accept(response);
    if (!answer.accepted()) {
        showConnectionError();
        stopIndicator();
        return;
    }
    ResponsePacket* packet = answer.packet();
    // An accepted answer may still name no user. Ids count from 1, so 0 is treated like a missing
    // user packet, and closing the alert starts again from a new loading scene.
    if (!packet->user_packet || packet->user_packet->user_id < 1) {
        showAlert(
            Common::kConnectionErrorTitle, kNoUserMessage, kOkText,
            [] { Navigation::goToLoadingScene(); }, true, true);
        stopIndicator();
        return;
    }

    // The indicator keeps running until the pictures are in.
    UserData::getInstance()->signIn(packet);
    // A sign-in comes back from no round: the lobby it leads to opens as itself, not as the
    // way back from a tournament round played before it (Settings' LOGIN, a restart).
    StaticVars::s_gameMode = kModeNormal;
    // Pictures are requested here and in the loop below, before the wait begins, so that
    // pendingImages_ already counts them all when it is first tested.
    if (packet->event_notice) {
        if (!packet->event_notice->picture.empty()) loadEventImage(packet->event_notice->picture);
        StaticVars::s_eventPacket = std::make_shared<EventData>(*packet->event_notice);
    }
    // The list is static and outlives the scene; without clearing it, a second sign-in would add
    // the same promotions again.
    StaticVars::s_promotionPacketList.clear();
    for (const EventData& promotion : packet->promotion_packet) {
        if (!promotion.picture_pop.empty()) loadEventImage(promotion.picture_pop);
        if (!promotion.picture.empty()) loadEventImage(promotion.picture);
        StaticVars::s_promotionPacketList.push_back(promotion);
    }
    waitForPicturesThenEnterLobby();
}

void LoadingScene::waitForPicturesThenEnterLobby() {
    schedule(
        [this](float) {
            // Tested anew on each scheduled call. With nothing to download the count is 0 from the
            // start and the first call goes on to the lobby.
            if (pendingImages_ != 0) return;
            // Ends the repeated calls before leaving, so that the lobby is not entered twice.
            unschedule(kResourceLoadingKey);
            stopIndicator();
            Navigation::goToLobby(Transition::AtOnce);
        },
        kResourceLoadingKey);
}

// ---------------------------------------------------------------------------------------------
// Event and promotion pictures

void LoadingScene::loadEventImage(const std::string& url) {
    // A URL whose last part is no plain file name (a trailing "/", "..", a query) names no
    // cache file: it is neither looked up nor fetched.
    const std::string path = cachedFilePath(kEventFolder, fileNameFromUrl(url));
    // Returns before the picture is counted, as the next line does for a cached one; a count
    // raised without a download would never fall, and the lobby would not open.
    if (path.empty()) return;
    if (engine::FileUtils::getInstance()->isFileExist(path)) return;  // never refreshed
    // Raised before the download starts: if the callback ran at once, the count would go 0, 1, 0.
    // The other way round it would pass through -1, which the wait also takes for unfinished.
    ++pendingImages_;
    // Saved under a temporary name and renamed, and only when the body is a picture; a failed
    // download counts as done as well.
    downloadPicture(url, path, this, [this](bool) { --pendingImages_; });
}
