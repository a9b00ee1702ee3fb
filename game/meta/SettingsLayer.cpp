// SettingsLayer: the settings popup and the deletion of the account.
#include "game/meta/SettingsLayer.h"

#include <cctype>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "game/account/LocalNotifications.h"
#include "game/account/UserData.h"
#include "game/app/Navigation.h"
#include "game/common/GameSettings.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/StoredKeys.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"

using engine::Button;
using engine::Color4B;
using engine::Label;
using engine::LayerColor;
using engine::Node;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {
// ---- Resources and fonts ----
constexpr const char* kPanelImage = "images/CommonImages/pop_bg_s.png";
constexpr const char* kTitleImage = "images/SettingImages/title_settings.png";
constexpr const char* kRowImage = "images/frame_box_inner.png";
constexpr const char* kFacebookLogo = "images/SettingImages/logo_fb.png";
constexpr const char* kAppleLogo = "images/SettingImages/logo_a.png";
constexpr const char* kLoginImage = "images/SettingImages/btn_login.png";
constexpr const char* kLogoutImage = "images/SettingImages/btn_logout.png";
constexpr const char* kToggleOn = "images/SettingImages/toggle_on.png";
constexpr const char* kToggleOff = "images/SettingImages/toggle_off.png";
constexpr const char* kGrayButton = "images/CommonImages/btn_gray_s.png";
constexpr const char* kBodyFont = ResourceNames::kMediumFont;
constexpr const char* kButtonFont = ResourceNames::kSemiBoldFont;
constexpr const char* kTitleFont = ResourceNames::kTitleFont;
constexpr const char* kClickSound = ResourceNames::kClickSound;

// ---- The panel (its own space: 750 x 540) ----
constexpr Vec2 kTitlePos{375, 497};
constexpr Vec2 kClosePos{722, 512};
constexpr float kRowX = 375;
// One entry per row, from the top: account, music, sounds, notifications. The steps are 74 (424 -
// 350), so rows 68 high leave a gap of 6; a change to the row height or to one entry has to keep
// that gap.
constexpr float kRowY[4] = {424, 350, 276, 202};
constexpr Size kRowSize{690, 68};
constexpr engine::Rect kRowInsets{12, 12, 26, 26};
constexpr float kCaptionX = 28;
constexpr float kCaptionSize = 28;
constexpr Color4B kCaptionColor{43, 43, 43, 255};
constexpr float kLogoGap = 16;    // between the caption (or a logo) and the next logo
// Measured in the row, not in the panel: with a row 690 wide it lies 92 from the right edge. The
// login button and the switches share it so that they line up in one column.
constexpr float kControlX = 598;  // the login button and the switches, in the row
constexpr float kLoginZoom = 0.1f;
constexpr Vec2 kSupportIdPos{375, 154};
constexpr float kSupportIdSize = 24;
constexpr Vec2 kSupportTextPos{375, 118};
constexpr float kSupportTextSize = 16;
// The two buttons stand above the frame's bottom border, the version beside them clear of the
// ornament in the corner.
constexpr Vec2 kDeleteButtonPos{225, 66};
constexpr Vec2 kPrivacyButtonPos{455, 66};
constexpr Size kGrayButtonSize{212, 50};
constexpr engine::Rect kGrayButtonInsets{24, 20, 132, 20};
constexpr float kGrayButtonTitleSize = 22;
// The privacy button reaches x = 455 + 106 = 561, which leaves 107 units for the version text
// before the two meet.
constexpr Vec2 kVersionPos{668, 66};  // its right end, left of the ornament
constexpr float kVersionSize = 18;
constexpr Color4B kFooterColor{43, 43, 43, 255};
constexpr float kCloseZoom = -0.1f;

// ---- Texts ----
constexpr const char* kAccountCaption = "Account";
constexpr const char* kMusicCaption = "Music";
constexpr const char* kSoundCaption = "Game Sounds";
constexpr const char* kNotificationCaption = "Notifications";
constexpr const char* kSupportIdText = "Support ID : ";
constexpr const char* kSupportText =
    "For any support, please send us your request with your\nSupport ID to ";
constexpr const char* kVersionText = "v ";
constexpr const char* kDeleteDataText = "Delete Data";
constexpr const char* kPrivacyText = "Privacy Policy";
// When no browser took the page: where it is, to open by hand.
constexpr const char* kPrivacyNotOpened = "No browser opened the page.\nYou can read it at:\n";
constexpr const char* kPrivacyNotOpenedButton = "OK";
constexpr const char* kNoSocialLogin = "FB";

// ---- The switches in the store ----
constexpr const char* kMusicKey = StoredKeys::kMusicOn;
constexpr const char* kSoundKey = StoredKeys::kSoundOn;
constexpr const char* kNotificationKey = StoredKeys::kNotificationOn;

// ---- The deletion confirmation (the frame's space: 666 x 440) ----
constexpr const char* kConfirmFrame = "images/frame_popup_message.png";
constexpr const char* kEditBoxImage = "images/CommonImages/editbox.png";
constexpr const char* kPurpleButton = ResourceNames::kPurpleButton;
constexpr const char* kGrayLargeButton = "images/CommonImages/btn_gray.png";
constexpr const char* kConfirmTitle = "Delete User Data";
constexpr const char* kConfirmText =
    "Are you sure to delete all your data? Deleting user data removes your account info "
    "including all your game progresses and rewards and you will not be able to undo this "
    "action.\nPlease type 'delete' to confirm.";
constexpr const char* kPlaceholder = "Type 'delete' to confirm.";
// Must stay in capitals, because confirmsDeletion turns the typed text into capitals before it
// compares; a small letter here would make every input fail.
constexpr const char* kDeleteWord = "DELETE";
// The button's caption, kept apart from kDeleteWord: it can be reworded without changing what the
// player has to type.
constexpr const char* kDeleteTitle = "DELETE";
constexpr const char* kCancelTitle = "CANCEL";
constexpr Vec2 kConfirmTitlePos{333, 388};
constexpr float kConfirmTitleSize = 40;
constexpr Color4B kConfirmTitleColor{150, 62, 0, 255};  // dark on the light frame
constexpr Color4B kConfirmTitleShadow{0, 0, 0, 160};
constexpr Size kConfirmTitleShadowOffset{0, -2};
constexpr Vec2 kConfirmTextPos{333, 350};  // the top of the text
// Centred on x = 333, the text runs from 43 to 623 in a frame 666 wide, so both margins are 43.
constexpr float kConfirmTextWidth = 580;
constexpr float kConfirmTextSize = 23;
constexpr Color4B kConfirmTextColor{58, 58, 58, 255};
constexpr Size kEditBoxSize{345, 45};
constexpr Vec2 kEditBoxPos{333, 150};
constexpr float kEditBoxTextSize = 30;
constexpr float kPlaceholderSize = 20;
constexpr Color4B kPlaceholderColor{128, 128, 128, 255};
constexpr Size kConfirmButtonSize{200, 66};
constexpr engine::Rect kConfirmButtonInsets{50, 0, 101, 66};
constexpr float kConfirmButtonTitleSize = 28;
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr int kButtonOutlineWidth = 2;
// With buttons 200 wide, CANCEL covers 118 to 318 and DELETE 348 to 548: a gap of 30, and the pair
// is centred on the frame's middle, 333.
constexpr Vec2 kDeletePos{448, 66};
constexpr Vec2 kCancelPos{218, 66};
constexpr Vec2 kConfirmClosePos{640, 414};
// The settings under the confirmation are dimmed: their close button is not the confirmation's.
constexpr uint8_t kConfirmDimOpacity = 150;
constexpr float kScaleInTime = 0.3f;

// ---- The answers ----
constexpr const char* kDeletedTitle = "Data Deleted";
constexpr const char* kDeletedMessage = "Your data has been removed.\nGoing back to the entrance.";
constexpr const char* kOkText = "OK";
constexpr const char* kFailedFrame = "images/frame_popup_mini.png";
constexpr uint8_t kFailedDimOpacity = 128;
constexpr const char* kFailedFirstLine = "Failed to Delete User Data.\n";
constexpr const char* kFailedLastLine = "\nPlease try later.";
constexpr Vec2 kFailedTextPos{297, 180};
// Centred on kFailedTextPos, this covers x from 27 to 567 in the small frame.
constexpr float kFailedTextWidth = 540;
constexpr float kFailedTextSize = 25;
constexpr Color4B kFailedTextColor{58, 58, 58, 255};  // dark on the light frame
// The light text reads on the light papyrus panel only with a dark outline.
constexpr Color4B kFailedTextOutline{58, 40, 20, 255};
constexpr int kFailedTextOutlineWidth = 2;
constexpr Vec2 kFailedOkPos{297, 62};
constexpr float kFailedOkTitleSize = 34;

engine::UserDefault& store() {
    return *engine::UserDefault::getInstance();
}

// Can be null, and callers test for that before reading a field. The pointer does not own the
// record, so each method asks for it again instead of keeping it.
const UserPacket* userRecord() {
    return UserData::getInstance()->getUserPacket().get();
}

// Changes the picture and nothing else. The state of a switch lives in the store, so whoever calls
// this also has to write the key, or the picture and the setting drift apart.
void showToggle(Button* toggle, bool on) {
    toggle->loadTextureNormal(on ? kToggleOn : kToggleOff);
}

// The elastic scale-in of the deletion popups.
void scaleIn(Node* frame) {
    // ScaleTo starts from the current scale, so the zero has to be set before the action runs;
    // otherwise the frame would already stand at full size. The elastic easing overshoots 1 a
    // little and then settles there.
    frame->setScale(0);
    frame->runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(kScaleInTime, 1.0f)));
}

// Gives DELETE and CANCEL the same shape and lettering. The caller still has to set the position
// and the click listener and add the button to the frame.
Button* confirmButton(const char* image, const char* title, const char* name) {
    Button* button = Button::create(image);
    button->setName(name);
    button->setScale9Enabled(true);
    button->setCapInsets(kConfirmButtonInsets);
    button->setContentSize(kConfirmButtonSize);
    button->setZoomScale(-0.1f);
    button->setTitleFontName(kButtonFont);
    button->setTitleFontSize(kConfirmButtonTitleSize);
    button->setTitleColor(engine::Color3B::WHITE);
    button->setTitleText(title);
    button->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    return button;
}

// The footer's two buttons, wide enough for their titles.
Button* grayButton(const char* title) {
    Button* button = Common::createTextButton(kGrayButton, title, kGrayButtonTitleSize);
    button->setScale9Enabled(true);
    button->setCapInsets(kGrayButtonInsets);
    button->setContentSize(kGrayButtonSize);
    return button;
}

// The position is half the window in the parent's space, for example (640, 360) in a window of
// 1280 x 720. That is the middle of the screen only under a parent that covers the window from its
// origin, as this layer and the dim layers do; inside panel_ it would be off.
Node* centreOfWindow(Node* node) {
    const Size& window = engine::Director::getInstance()->getWinSize();
    node->setPosition(window.width / 2, window.height / 2);
    return node;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The popup

SettingsLayer* SettingsLayer::create(Callback onClose) {
    // The layer is autoreleased: the caller has to add it to a parent or retain it, or it goes
    // away by itself.
    return engine::makeAutoreleased<SettingsLayer>(std::move(onClose));
}

void SettingsLayer::installNavigation() {
    // Navigation keeps a builder that returns a plain Node, so the screens that open the settings
    // need not know this class. It has to be installed before the first of them asks for the
    // settings.
    Navigation::screens().settings = [](Navigation::Callback onClose) -> Node* {
        return SettingsLayer::create(std::move(onClose));
    };
}

// The order matters: panel_ must exist before the rows, the footer and the close button, since
// they all add themselves to it, and the pop-in comes last so that it moves a finished panel.
bool SettingsLayer::init(Callback onClose) {
    if (!Common::init()) return false;
    setName("settings_layer");
    setOpacity(kDimOpacity);
    modalLayer(this);
    // Kept until menuActionClose runs it. It may be empty, as that method tests it first.
    onClose_ = std::move(onClose);

    panel_ = Sprite::create(kPanelImage);
    panel_->setName("settings_panel");
    centreOfWindow(panel_.get());
    addChild(panel_.get());

    Sprite* title = Sprite::create(kTitleImage);
    title->setName("settings_title");
    title->setPosition(kTitlePos);
    panel_->addChild(title);

    addAccountRow(kRowY[0]);
    addSwitchRow(kRowY[1], kMusicCaption, "music_row", kMusicKey, &SettingsLayer::menuActionMusic);
    addSwitchRow(kRowY[2], kSoundCaption, "sound_row", kSoundKey, &SettingsLayer::menuActionSound);
    addSwitchRow(kRowY[3], kNotificationCaption, "notification_row", kNotificationKey,
                 &SettingsLayer::menuActionNotification);
    addFooter();

    // Kept as a member because the deletion confirmation hides this button and closeDeleteConfirm
    // shows it again.
    close_ = Common::createCloseButton([this] { menuActionClose(); });
    close_->setZoomScale(kCloseZoom);
    close_->setPosition(kClosePos);
    panel_->addChild(close_);

    Common::popIn(panel_.get());
    return true;
}

// The common part of all four rows: frame and caption. `y` is in the panel's space, but what the
// caller adds to the returned row is placed in the row's own space, 690 x 68, hence the
// kRowSize.height / 2 for centring.
Node* SettingsLayer::addRow(float y, const char* caption, const char* name) {
    auto* row = engine::Scale9Sprite::create(kRowImage, kRowInsets);
    row->setName(name);
    row->setPreferredSize(kRowSize);
    row->setPosition(kRowX, y);
    panel_->addChild(row);

    Label* label = Label::createWithTTF(caption, kBodyFont, kCaptionSize);
    // addAccountRow finds the label by this name to measure it, without a null test; a new name
    // here has to be changed there too.
    label->setName("caption");
    label->setTextColor(kCaptionColor);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    label->setPosition(kCaptionX, kRowSize.height / 2);
    row->addChild(label);
    return row;
}

// Reads the account once, while the popup is built. Nothing refreshes the row later: a finished
// login or logout goes to the loading scene instead.
void SettingsLayer::addAccountRow(float y) {
    Node* row = addRow(y, kAccountCaption, "account_row");
    const UserPacket* user = userRecord();
    const bool facebook = user && !user->facebook_id.empty();
    const bool apple = user && !user->apple_user.empty();
    // Facebook alone decides this. An account with just an Apple user shows the Apple logo and
    // still gets the login button.
    loggedIn_ = facebook;

    // The logos follow the caption, left to right.
    float x = kCaptionX + row->getChildByName("caption")->getContentSize().width + kLogoGap;
    // The order here is the order on screen. `x` moves on only for a logo that is shown, so a
    // missing one leaves no hole. With a caption 110 wide the first logo starts at 28 + 110 + 16 =
    // 154; if that is a Facebook logo 40 wide, the Apple logo starts at 210, and without Facebook
    // it takes 154 itself.
    const std::pair<bool, const char*> logos[] = {{facebook, kFacebookLogo}, {apple, kAppleLogo}};
    for (const auto& [shown, image] : logos) {
        if (!shown) continue;
        Sprite* logo = Sprite::create(image);
        // Compares the pointers, not the text. It works because `logos` holds the very constant
        // kFacebookLogo; a path built at run time would not match, even with the same letters.
        logo->setName(image == kFacebookLogo ? "logo_fb" : "logo_a");
        logo->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
        logo->setPosition(x, kRowSize.height / 2);
        row->addChild(logo);
        x += logo->getContentSize().width + kLogoGap;
    }

    // The server can turn social sign-in off: then the account has no login or logout at all.
    if (StaticVars::auth_exception == kNoSocialLogin) return;
    Button* login = Button::create(loggedIn_ ? kLogoutImage : kLoginImage);
    login->setName("login_button");
    login->setZoomScale(kLoginZoom);
    login->setPosition(kControlX, kRowSize.height / 2);
    login->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        menuActionLogin();
    });
    row->addChild(login);
}

// The rows differ only in caption, key and action. The toggle holds no state: `action` receives
// the button, reads the key again and decides the new state itself.
void SettingsLayer::addSwitchRow(float y, const char* caption, const char* name, const char* key,
                                 void (SettingsLayer::*action)(Button*)) {
    Node* row = addRow(y, caption, name);
    // The off picture is just a start; the next lines replace it with the one for the stored
    // value.
    Button* toggle = Button::create(kToggleOff);
    toggle->setName("toggle");
    showToggle(toggle, store().getBoolForKey(key, true));
    toggle->setPosition(kControlX, kRowSize.height / 2);
    // The sender is the toggle that was clicked, so the cast to Button holds, and the action can
    // change the right picture without looking it up.
    toggle->addClickEventListener(
        [this, action](engine::Ref* sender) { (this->*action)(static_cast<Button*>(sender)); });
    row->addChild(toggle);
}

void SettingsLayer::addFooter() {
    const UserPacket* user = userRecord();
    // Without a user record the caption stands alone, with no id after it.
    Label* supportId =
        Label::createWithTTF(std::string(kSupportIdText) + (user ? user->user_code : std::string()),
                             kBodyFont, kSupportIdSize);
    supportId->setName("support_id");
    supportId->setTextColor(kFooterColor);
    supportId->setPosition(kSupportIdPos);
    panel_->addChild(supportId);

    Label* support = Label::createWithTTF(
        std::string(kSupportText) + GameSettings::supportAddress(), kBodyFont, kSupportTextSize);
    support->setName("support_text");
    support->setTextColor(kFooterColor);
    support->setAlignment(engine::TextHAlignment::CENTER);
    support->setPosition(kSupportTextPos);
    panel_->addChild(support);

    Label* version =
        Label::createWithTTF(std::string(kVersionText) + kAppVersion, kBodyFont, kVersionSize);
    version->setName("version");
    version->setTextColor(kFooterColor);
    // Anchored at its right end, so a longer version string grows to the left, towards the privacy
    // button, and keeps clear of the corner.
    version->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
    version->setPosition(kVersionPos);
    panel_->addChild(version);

    Button* deleteData =
        Common::createTextButton(kGrayButton, kDeleteDataText, kGrayButtonTitleSize);
    deleteData->setName("delete_data_button");
    deleteData->setPosition(kDeleteButtonPos);
    deleteData->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        showDeleteConfirm();
    });
    panel_->addChild(deleteData);

    Button* privacy = grayButton(kPrivacyText);
    privacy->setName("privacy_button");
    privacy->setPosition(kPrivacyButtonPos);
    privacy->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        menuActionPrivacy();
    });
    panel_->addChild(privacy);
}

// ---------------------------------------------------------------------------------------------
// The buttons, in the order the player meets them

void SettingsLayer::menuActionLogin() {
    // Logging out takes both: a Facebook id when the row was built and an access token now. With
    // an empty token the tap goes on to loginFacebook, even where the button shows the logout
    // picture.
    if (loggedIn_ && !NativeHelper::getAccessToken().empty()) {
        NativeHelper::logoutFacebook();
        Navigation::goToLoadingScene();
        return;
    }
    // Started before the request, so the callback finds it running even if it is called at once.
    startIndicator();
    NativeHelper::loginFacebook(
        [this](const std::string& token) {
            // Stopped for every outcome. An empty token means that no login took place: the popup
            // then stays open as it was and the player can tap again.
            stopIndicator();
            if (!token.empty()) Navigation::goToLoadingScene();
        },
        this);
}

void SettingsLayer::menuActionMusic(Button* toggle) {
    playEffectSound(kClickSound);
    // The stored value decides the direction, not the picture. On a fresh install the key is
    // absent and reads as true, so the first tap shows off, stores false and stops the music.
    if (store().getBoolForKey(kMusicKey, true)) {
        showToggle(toggle, false);
        store().setBoolForKey(kMusicKey, false);
        engine::AudioEngine::getInstance()->stopBackgroundMusic();
    } else {
        showToggle(toggle, true);
        store().setBoolForKey(kMusicKey, true);
        playBackgroundMusic("");  // the music chosen last
    }
    // One flush for both branches, after the key is set, so that the choice is written out now and
    // not at some later save.
    store().flush();
}

void SettingsLayer::menuActionSound(Button* toggle) {
    if (store().getBoolForKey(kSoundKey, true)) {
        showToggle(toggle, false);
        store().setBoolForKey(kSoundKey, false);
        // Cuts off the effects that are already sounding; the stored switch matters for the ones
        // requested later.
        engine::AudioEngine::getInstance()->stopAllEffects();
    } else {
        showToggle(toggle, true);
        store().setBoolForKey(kSoundKey, true);
    }
    store().flush();
    // After the change: the click is heard only when the sounds are now on.
    playEffectSound(kClickSound);
}

void SettingsLayer::menuActionNotification(Button* toggle) {
    playEffectSound(kClickSound);
    // The new state, the opposite of the stored one. Everything below follows it: from a stored
    // true, `on` is false, so the picture goes off, false is stored, the planned notifications are
    // cancelled and the server is told.
    const bool on = !store().getBoolForKey(kNotificationKey, true);
    showToggle(toggle, on);
    store().setBoolForKey(kNotificationKey, on);
    if (on)
        scheduleNotifications();  // reads the switch, so it is stored first
    else
        cancelAllNotifications();
    // The server sends push messages only to a registered token: off registers an empty one.
    NativeHelper::sendTokenToServer(on, nullptr);
    store().flush();
}

void SettingsLayer::menuActionPrivacy() {
    // The opener gets the address in one piece. The message below is put together again from the
    // same two parts, because there a line break goes between them.
    const std::string url = privacyUrl();
    // No browser took it (none on this desktop, or the opener failed): say where the page is,
    // broken after the server's address so the message does not wrap it at any letter.
    if (!NativeHelper::openURL(url))
        showAlert(kPrivacyText,
                  kPrivacyNotOpened + RequestEnvelope::baseUrl() + "\n" + kPrivacyPath,
                  kPrivacyNotOpenedButton, nullptr, false, true);
}

std::string SettingsLayer::privacyUrl() {
    // Joined as they are, with no separator added: the slash between the server's address and the
    // path has to come from one of the two.
    return RequestEnvelope::baseUrl() + kPrivacyPath;
}

void SettingsLayer::menuActionClose() {
    // The callback or the removal may drop the last reference to this layer. This one keeps it
    // alive until the method ends.
    engine::RefPtr<SettingsLayer> keep = this;
    // A copy, so that the function being run stays intact even if the member is changed or cleared
    // while it runs.
    Callback onClose = onClose_;
    // Runs before the removal, so the callback still finds the popup in the scene. An empty
    // callback is skipped and the popup just closes.
    if (onClose) onClose();
    removeFromParent();
}

// ---------------------------------------------------------------------------------------------
// The deletion

bool SettingsLayer::confirmsDeletion(const std::string& typed) {
    std::string upper = typed;
    // The cast to unsigned char is needed: a byte above 127, as in accented UTF-8 text, can be a
    // negative char, and std::toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The whole text has to match: "delete" and "Delete" pass, while "delete " with a space at the
    // end, "deleted" and an empty box do not.
    return upper == kDeleteWord;
}

void SettingsLayer::showDeleteConfirm() {
    // confirm_ doubles as the mark that the confirmation is open, so a second call does not stack
    // another one on top.
    if (confirm_) return;
    confirm_ = Common::createDimLayer(kConfirmDimOpacity);
    confirm_->setName("delete_confirm");
    addChild(confirm_.get(), kConfirmZOrder);
    // Paired with closeDeleteConfirm, which shows it again. A new way of closing the confirmation
    // should go through that method, or the settings would be left without their close button.
    close_->setVisible(false);

    Sprite* frame = Sprite::create(kConfirmFrame);
    frame->setName("delete_frame");
    centreOfWindow(frame);
    confirm_->addChild(frame);

    Label* title = Label::createWithTTF(kConfirmTitle, kTitleFont, kConfirmTitleSize);
    title->setName("delete_title");
    title->setTextColor(kConfirmTitleColor);
    title->enableOutline(kTitleOutline, kTitleOutlineWidth);
    title->enableShadow(kConfirmTitleShadow, kConfirmTitleShadowOffset);
    title->setPosition(kConfirmTitlePos);
    frame->addChild(title);

    Label* text = Label::createWithTTF(kConfirmText, kBodyFont, kConfirmTextSize);
    text->setName("delete_text");
    text->setTextColor(kConfirmTextColor);
    text->setDimensions(kConfirmTextWidth, 0);  // wraps; the height grows to fit
    text->setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    text->setPosition(kConfirmTextPos);
    frame->addChild(text);

    // Kept as a member because menuActionDelete reads the typed word from it. It is set and
    // cleared together with confirm_.
    deleteText_ = engine::EditBox::create(kEditBoxSize, kEditBoxImage);
    deleteText_->setName("delete_edit");
    deleteText_->setInputMode(engine::EditBox::InputMode::SINGLE_LINE);
    deleteText_->setFont(kBodyFont, kEditBoxTextSize);
    deleteText_->setFontColor(Color4B::BLACK);
    deleteText_->setPlaceHolder(kPlaceholder);
    deleteText_->setPlaceholderFont(kBodyFont, kPlaceholderSize);
    deleteText_->setPlaceholderFontColor(kPlaceholderColor);
    deleteText_->setPosition(kEditBoxPos);
    // Enter after the word confirms, as DELETE does.
    deleteText_->addEventListener([this](engine::EditBox*, engine::EditBox::EventType type) {
        // The other events of the box, such as typing, are ignored. The word is not tested here:
        // menuActionDelete does it, so Enter after a wrong word plays the click and nothing more.
        if (type != engine::EditBox::EventType::RETURN) return;
        playEffectSound(kClickSound);
        menuActionDelete();
    });
    frame->addChild(deleteText_.get());

    Button* remove = confirmButton(kPurpleButton, kDeleteTitle, "delete_button");
    remove->setPosition(kDeletePos);
    remove->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        menuActionDelete();
    });
    frame->addChild(remove);

    Button* cancel = confirmButton(kGrayLargeButton, kCancelTitle, "cancel_button");
    cancel->setPosition(kCancelPos);
    cancel->addClickEventListener([this](engine::Ref*) {
        playEffectSound(kClickSound);
        closeDeleteConfirm();
    });
    frame->addChild(cancel);

    Button* close = Common::createCloseButton([this] { closeDeleteConfirm(); });
    close->setName("delete_close");
    close->setPosition(kConfirmClosePos);
    frame->addChild(close);

    scaleIn(frame);
}

// Removes the popup but does not touch deleting_: a request already sent goes on, and DELETE in a
// reopened confirmation does nothing until that request has failed.
void SettingsLayer::closeDeleteConfirm() {
    if (!confirm_) return;
    // Members are still written after the popup is gone, so the layer is held to the end of the
    // method.
    engine::RefPtr<SettingsLayer> keep = this;
    confirm_->removeFromParent();
    // Both references have to go: a confirm_ left set would stop showDeleteConfirm from opening
    // again, and a deleteText_ left set would keep the removed box readable for menuActionDelete.
    confirm_ = nullptr;
    deleteText_ = nullptr;
    close_->setVisible(true);
}

void SettingsLayer::menuActionDelete() {
    // Reached from the DELETE button and from Enter, so the word is tested here for both. The null
    // test must come first, as the second half reads the box. A wrong word returns without a
    // message and leaves the popup open for another try.
    if (!deleteText_ || !confirmsDeletion(deleteText_->getText())) return;
    // One deletion at a time: a second DELETE while the first is answered would be refused
    // (the account is gone) and show a failure after the success.
    if (deleting_) return;
    // Set before the request goes out and taken back only when the answer is a refusal. After a
    // success it stays set, since the way on leads to the loading scene.
    deleting_ = true;
    const UserPacket* user = userRecord();
    // The parts go in this order: user code, device id, device info. Without a user record the
    // code is sent empty, and the device is still named.
    const std::string payload =
        RequestEnvelope::makePayload({user ? user->user_code : std::string(),
                                      NativeHelper::getDeviceID(), NativeHelper::getDeviceInfo()});
    sendRequest(kDeletePath, kDeleteQueryKey, payload,
                [this](engine::HttpClient* client, engine::HttpResponse* response) {
                    onHttpRequestCompleted_DeleteUserData(client, response);
                });
    startIndicator();
}

void SettingsLayer::onHttpRequestCompleted_DeleteUserData(engine::HttpClient*,
                                                          engine::HttpResponse* response) {
    const ServerAnswer answer = ServerAnswer::accept(response);
    if (!answer.accepted()) {
        // Allows another attempt. The confirmation is still open under the failure popup with the
        // word in its box, so after OK the player can press DELETE again.
        deleting_ = false;
        showDeleteFailed(answer.message());
        stopIndicator();
        return;
    }
    // The login on the device is ended too, but only if there is one: an empty token means there
    // is nothing to log out of.
    if (!NativeHelper::getAccessToken().empty()) NativeHelper::logoutFacebook();
    showAlert(
        kDeletedTitle, kDeletedMessage, kOkText,
        [this] {
            // Nothing local is cleared: the new sign-in asks the server which account this
            // device has now.
            Navigation::goToLoadingScene();
            // On success the indicator started in menuActionDelete runs until this tap, and stops
            // after the change of scene has been asked for.
            stopIndicator();
        },
        false, false);
}

void SettingsLayer::showDeleteFailed(const std::string& message) {
    LayerColor* dim = Common::createDimLayer(kFailedDimOpacity);
    dim->setName("delete_failed");
    // The same z-order as the confirmation, but added later, so it is drawn above it.
    addChild(dim, kConfirmZOrder);

    Sprite* frame = Sprite::create(kFailedFrame);
    frame->setName("delete_failed_frame");
    centreOfWindow(frame);
    dim->addChild(frame);

    // The two constants bring the line breaks around `message`: a one-line message gives three
    // lines, and an empty one leaves a blank line in the middle.
    Label* text = Label::createWithTTF(kFailedFirstLine + message + kFailedLastLine, kBodyFont,
                                       kFailedTextSize);
    text->setName("delete_failed_text");
    text->setTextColor(kFailedTextColor);
    text->enableOutline(kFailedTextOutline, kFailedTextOutlineWidth);
    text->setAlignment(engine::TextHAlignment::CENTER);
    text->setDimensions(kFailedTextWidth, 0);
    text->setPosition(kFailedTextPos);
    frame->addChild(text);

    Button* ok = Common::createTextButton(kPurpleButton, kOkText, kFailedOkTitleSize);
    ok->setName("delete_failed_ok");
    ok->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    ok->setPosition(kFailedOkPos);
    // The dim layer owns the button and this handler: it holds the layer by plain pointer.
    ok->addClickEventListener([dim](engine::Ref* sender) {
        // Removing the layer can free it together with this button and the running handler, so a
        // local reference holds it until the handler returns. Capturing a RefPtr instead would
        // make a ring, layer to button to handler to layer, that is not released while the handler
        // is set.
        engine::RefPtr<LayerColor> keep = dim;
        playEffectSound(kClickSound);
        // Disabled before the removal, so that the button takes no second tap.
        static_cast<Button*>(sender)->setEnabled(false);
        dim->removeFromParent();
    });
    frame->addChild(ok);

    // Only the frame grows; the dim layer behind it stands at its full size from the start.
    scaleIn(frame);
}
