// Common: the base layer's services and the shared popup pieces.
#include "game/common/Common.h"

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpRequest.h"
#include "engine/service/UserDefault.h"
#include "engine/ui/Button.h"
#include "game/app/Navigation.h"
#include "game/common/PictureFiles.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/StoredKeys.h"
#include "game/common/TextUtils.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"

using engine::Button;
using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::LayerColor;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {
// Dialogs.
constexpr const char* kDialogFrame = "images/frame_popup_message.png";
constexpr const char* kWarningIcon = "images/CommonImages/icon_warning.png";
constexpr const char* kDialogButton = ResourceNames::kPurpleButton;
constexpr const char* kTitleFont = ResourceNames::kTitleFont;
constexpr const char* kMessageFont = ResourceNames::kMediumFont;
constexpr const char* kButtonFont = ResourceNames::kSemiBoldFont;
constexpr float kTitleSize = 40;
// A deep orange-brown: the dialogs' frames are light parchment.
constexpr Color4B kTitleColor{150, 62, 0, 255};
constexpr Color4B kTitleShadow{0, 0, 0, 128};
constexpr Size kTitleShadowOffset{0, -2};
constexpr Vec2 kTitlePos{333, 385};
constexpr float kMessageSize = 24;
constexpr Color4B kMessageColor{43, 43, 43, 255};
constexpr Size kMessageBox{560, 256};
constexpr Vec2 kMessagePos{333, 185};
constexpr float kMessageLineSpacing = 3;
constexpr float kIconY = 208;
constexpr float kFrameCentreX = 333;
constexpr float kButtonY = 66;
constexpr float kConfirmButtonOffset = 130;
constexpr float kButtonTitleSize = 34;
constexpr Color4B kButtonOutline{64, 64, 64, 128};
constexpr int kButtonOutlineWidth = 2;
constexpr float kPressedShrink = -0.1f;
constexpr const char* kCloseText = "CLOSE";
constexpr const char* kOkText = "OK";
constexpr const char* kCancelText = "CANCEL";

// Shared popup pieces.
constexpr const char* kCloseButtonImage = "images/CommonImages/btn_close.png";
constexpr const char* kClickSound = ResourceNames::kClickSound;
constexpr float kFadeInTime = 0.3f;
constexpr float kPopScales[3] = {1.1f, 0.95f, 1.0f};
constexpr float kPopTimes[3] = {0.15f, 0.1f, 0.1f};

// Busy indicator.
constexpr const char* kIndicatorFrame = "l_bg.png";
constexpr const char* kIndicatorAnimationFrame = "loading_%02d.png";
constexpr int kIndicatorFrameCount = 12;
constexpr float kIndicatorFrameTime = 0.1f;
constexpr unsigned kIndicatorLoops = 99999;

// Built-in profile pictures.
constexpr const char* kProfileFolder = "images/profile/";
constexpr float kPackagedProfileSide = 100;
constexpr float kDownloadedProfileSide = 50;

// Settings.
constexpr const char* kMusicSwitch = StoredKeys::kMusicOn;
constexpr const char* kSoundSwitch = StoredKeys::kSoundOn;

// Takes a dialog off the screen (its handlers hold a reference to it while they run).
void removeDialog(LayerColor* dim) {
    if (dim) dim->removeFromParent();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The layer

Common* Common::create() {
    return engine::makeAutoreleased<Common>();
}

Common::~Common() {
    cutPendingRequests();
}

bool Common::init() {
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, 0))) return false;
    auto* director = engine::Director::getInstance();
    windowSize_ = director->getWinSize();
    safeArea_ = director->getSafeAreaRect();

    contentRoot_ = Node::create();
    contentRoot_->setName("content_root");
    contentRoot_->setContentSize(safeArea_.size);
    contentRoot_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    const Size& layerSize = getContentSize();
    contentRoot_->setPosition(layerSize.width / 2, layerSize.height / 2);
    addChild(contentRoot_, 1);
    return true;
}

void Common::onExit() {
    cutPendingRequests();
    // The host's later answers (purchase, sign-in, permission) must not reach a screen that has
    // gone; callbacks given since by another screen stay.
    NativeHelper::clearCallbacks(this);
    LayerColor::onExit();
}

void Common::cutPendingRequests() {
    for (RefPtr<engine::HttpRequest>& request : pendingRequests_)
        request->setResponseCallback(nullptr);
    pendingRequests_.clear();
}

void Common::addPendingRequest(engine::HttpRequest* request) {
    if (request) pendingRequests_.push_back(request);
}

engine::HttpRequest* Common::sendRequest(
    std::string_view path, std::string_view queryKey, std::string_view payload,
    std::function<void(engine::HttpClient*, engine::HttpResponse*)> handler) {
    engine::HttpRequest* request =
        RequestEnvelope::send(path, queryKey, payload, std::move(handler));
    addPendingRequest(request);
    return request;
}

Common* Common::ownerOf(Node* node) {
    for (; node; node = node->getParent())
        if (auto* common = dynamic_cast<Common*>(node)) return common;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

LayerColor* Common::showDialogFrame(const std::string& title, const std::string& message,
                                    Node*& frame) {
    LayerColor* dim =
        LayerColor::create(Color4B(0, 0, 0, kDimOpacity), windowSize_.width, windowSize_.height);
    dim->setName("dialog");
    addChild(dim, kDialogZOrder);

    Sprite* picture = Sprite::create(kDialogFrame);
    picture->setName("dialog_frame");
    picture->setPosition(windowSize_.width / 2, windowSize_.height / 2);
    dim->addChild(picture);
    frame = picture;

    Label* titleLabel = Label::createWithTTF(title, kTitleFont, kTitleSize);
    titleLabel->setName("dialog_title");
    titleLabel->setTextColor(kTitleColor);
    titleLabel->enableOutline(kTitleOutline, kTitleOutlineWidth);
    titleLabel->enableShadow(kTitleShadow, kTitleShadowOffset);
    titleLabel->setPosition(kTitlePos);
    picture->addChild(titleLabel);

    Label* messageLabel =
        Label::createWithTTF(message, kMessageFont, kMessageSize, kMessageBox,
                             engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    messageLabel->setName("dialog_message");
    messageLabel->setTextColor(kMessageColor);
    messageLabel->setLineSpacing(kMessageLineSpacing);
    messageLabel->setPosition(kMessagePos);
    picture->addChild(messageLabel);

    popIn(picture);
    modalLayer(dim);
    return dim;
}

void Common::showAlert(const std::string& title, const std::string& message, AlertCallback callback,
                       bool showIcon, bool removeOnClose) {
    showAlert(title, message, kCloseText, std::move(callback), showIcon, removeOnClose);
}

LayerColor* Common::showAlert(const std::string& title, const std::string& message,
                              const std::string& buttonText, AlertCallback callback, bool showIcon,
                              bool removeOnClose) {
    Node* frame = nullptr;
    LayerColor* dim = showDialogFrame(title, message, frame);
    if (showIcon) {
        Sprite* icon = Sprite::create(kWarningIcon);
        icon->setName("dialog_icon");
        icon->setPosition(kFrameCentreX, kIconY);
        frame->addChild(icon);
    }
    Button* button = createTextButton(kDialogButton, buttonText, kButtonTitleSize);
    button->setName("dialog_button");
    button->setPosition(Vec2(kFrameCentreX, kButtonY));
    // The dim layer owns the button and so this handler: it holds the layer by plain pointer.
    button->addClickEventListener(
        [dim, removeOnClose, callback = std::move(callback)](engine::Ref* sender) {
            RefPtr<LayerColor> keep = dim;
            playEffectSound(kClickSound);
            static_cast<Button*>(sender)->setEnabled(false);
            AlertCallback answer = callback;  // the removal below may destroy the handler
            if (removeOnClose) removeDialog(dim);
            if (answer) answer();
        });
    pressOnBackKey(button);
    frame->addChild(button);
    return dim;
}

LayerColor* Common::showConfirm(const std::string& title, const std::string& message,
                                const std::string& okText, const std::string& cancelText,
                                ConfirmCallback callback, bool removeOnAnswer) {
    return confirm(title, message, okText, cancelText, std::move(callback), removeOnAnswer, true);
}

LayerColor* Common::showConfirm(const std::string& title, const std::string& message,
                                ConfirmCallback callback, bool removeOnAnswer) {
    return confirm(title, message, kOkText, kCancelText, std::move(callback), removeOnAnswer,
                   false);
}

LayerColor* Common::confirm(const std::string& title, const std::string& message,
                            const std::string& okText, const std::string& cancelText,
                            ConfirmCallback callback, bool removeOnAnswer, bool removeFirst) {
    Node* frame = nullptr;
    LayerColor* dim = showDialogFrame(title, message, frame);

    Button* ok = createTextButton(kDialogButton, okText, kButtonTitleSize);
    ok->setName("dialog_ok");
    ok->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    ok->setPosition(Vec2(kFrameCentreX + kConfirmButtonOffset, kButtonY));
    frame->addChild(ok);

    Button* cancel = createTextButton(kDialogButton, cancelText, kButtonTitleSize);
    cancel->setName("dialog_cancel");
    cancel->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    cancel->setPosition(Vec2(kFrameCentreX - kConfirmButtonOffset, kButtonY));
    frame->addChild(cancel);

    auto answer = [dim, ok, cancel, removeOnAnswer, removeFirst, callback](bool yes) {
        RefPtr<LayerColor> keep = dim;
        playEffectSound(kClickSound);
        ok->setEnabled(false);
        cancel->setEnabled(false);
        ConfirmCallback call = callback;  // the removal may destroy the handler
        if (removeFirst && removeOnAnswer) removeDialog(dim);
        if (call) call(yes);
        if (!removeFirst && removeOnAnswer) removeDialog(dim);
    };
    ok->addClickEventListener([answer](engine::Ref*) { answer(true); });
    cancel->addClickEventListener([answer](engine::Ref*) { answer(false); });
    pressOnBackKey(cancel);
    return dim;
}

LayerColor* Common::showConnectionError(AlertCallback beforeRestart) {
    return showAlert(
        kConnectionErrorTitle, kConnectionErrorMessage, kCloseText,
        [beforeRestart = std::move(beforeRestart)] {
            if (beforeRestart) beforeRestart();
            Navigation::goToLoadingScene();
        },
        true, false);
}

// ---------------------------------------------------------------------------------------------
// Busy indicator

void Common::startIndicator() {
    stopIndicator();
    Sprite* indicator = Sprite::createWithSpriteFrameName(kIndicatorFrame);
    indicator->setName("indicator");
    const Size& area = contentRoot_->getContentSize();
    indicator->setPosition(indicatorPosition_.value_or(Vec2(area.width / 2, area.height / 2)));

    std::vector<std::string> frames;
    for (int i = 1; i <= kIndicatorFrameCount; ++i) {
        const std::string name = format(kIndicatorAnimationFrame, i);
        frames.push_back(name);
    }
    Sprite* spinner = Sprite::createWithSpriteFrameName(frames.front());
    spinner->setName("indicator_animation");
    const Size& disc = indicator->getContentSize();
    spinner->setPosition(disc.width / 2, disc.height / 2);
    spinner->runAction(engine::Repeat::create(
        engine::Animate::create(engine::Animation::create(frames, kIndicatorFrameTime)),
        kIndicatorLoops));
    indicator->addChild(spinner);

    contentRoot_->addChild(indicator, kIndicatorZOrder);
    modalLayer(indicator);
    indicator_ = indicator;
}

void Common::liftIndicator() {
    if (!indicator_ || indicator_->getParent() != contentRoot_.get()) return;
    engine::RefPtr<Node> indicator = indicator_;
    const Vec2 onScreen = contentRoot_->convertToWorldSpace(indicator->getPosition());
    indicator->removeFromParentAndCleanup(false);
    indicator->setPosition(convertToNodeSpace(onScreen));
    addChild(indicator.get(), kIndicatorZOrder);
}

void Common::stopIndicator() {
    if (!indicator_) return;
    indicator_->removeFromParent();
    indicator_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Audio

void Common::playBackgroundMusic(const std::string& path) {
    if (!path.empty()) StaticVars::backgroundMusic = path;
    if (!engine::UserDefault::getInstance()->getBoolForKey(kMusicSwitch, true)) return;
    if (StaticVars::backgroundMusic.empty()) return;
    auto* audio = engine::AudioEngine::getInstance();
    audio->setBackgroundMusicVolume(StaticVars::s_bgmVolume);
    audio->playBackgroundMusic(StaticVars::backgroundMusic, true);
}

void Common::playEffectSound(const std::string& path) {
    if (path.empty()) return;
    if (!engine::UserDefault::getInstance()->getBoolForKey(kSoundSwitch, true)) return;
    engine::AudioEngine::getInstance()->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Popup pieces

LayerColor* Common::createDimLayer(uint8_t opacity) {
    const Size& window = engine::Director::getInstance()->getWinSize();
    LayerColor* dim = LayerColor::create(Color4B(0, 0, 0, opacity), window.width, window.height);
    modalLayer(dim);
    return dim;
}

void Common::popIn(Node* node) {
    if (!node) return;
    node->setScale(0);
    node->setOpacity(0);
    node->setCascadeOpacityEnabled(true);
    engine::Action* grow = engine::Spawn::create(
        engine::FadeIn::create(kFadeInTime),
        engine::Sequence::create(engine::ScaleTo::create(kPopTimes[0], kPopScales[0]),
                                 engine::ScaleTo::create(kPopTimes[1], kPopScales[1]),
                                 engine::ScaleTo::create(kPopTimes[2], kPopScales[2])));
    grow->setTag(kPopInTag);
    node->runAction(grow);
}

bool Common::isPoppingIn(Node* root) {
    if (!root || !root->isVisible()) return false;
    if (root->getActionByTag(kPopInTag) && engine::isNodeShown(root)) return true;
    for (Node* child : root->getChildren())
        if (isPoppingIn(child)) return true;
    return false;
}

Button* Common::createTextButton(const std::string& image, const std::string& title,
                                 float fontSize) {
    Button* button = Button::create(image);
    button->setZoomScale(kPressedShrink);
    button->setTitleFontName(kButtonFont);
    button->setTitleFontSize(fontSize);
    button->setTitleText(title);
    return button;
}

Button* Common::createContinueButton(AlertCallback callback, const std::string& title) {
    Button* button = createTextButton(kDialogButton, title, kButtonTitleSize);
    button->setName("continue_button");
    button->getTitleLabel()->enableOutline(kButtonOutline, kButtonOutlineWidth);
    button->addClickEventListener([callback = std::move(callback)](engine::Ref* sender) {
        playEffectSound(kClickSound);
        static_cast<Button*>(sender)->setEnabled(false);
        AlertCallback call = callback;  // the call may remove the button and this handler
        if (call) call();
    });
    return button;
}

void Common::onBackKey(Node* node, std::function<bool()> handler) {
    if (!node || !handler) return;
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyPressed = [handler = std::move(handler)](engine::KeyCode key) {
        if (key != engine::KeyCode::Back) return false;
        auto take = handler;  // the handler may remove its node and this listener
        return take();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, node);
}

void Common::pressOnBackKey(Button* button) {
    onBackKey(button, [button] { return button->activate(); });
}

Button* Common::createCloseButton(AlertCallback callback) {
    Button* button = Button::create(kCloseButtonImage);
    button->setName("close_button");
    button->setZoomScale(kPressedShrink);
    button->addClickEventListener([callback = std::move(callback)](engine::Ref* sender) {
        playEffectSound(kClickSound);
        static_cast<Button*>(sender)->setEnabled(false);
        AlertCallback call = callback;  // the call may remove the button and this handler
        if (call) call();
    });
    pressOnBackKey(button);  // Escape closes the popup as the button does
    return button;
}

// ---------------------------------------------------------------------------------------------
// Free functions

void modalLayer(Node* node) {
    if (!node) return;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, node);
    Common::onBackKey(node, [] { return true; });
}

void loadProfileImage(int pictureId, Sprite* sprite, float size) {
    if (!sprite) return;
    const std::string id = format("p_%d", pictureId);
    const std::string name = std::string(kProfileFolder) + id;

    // Packaged with the game.
    if (engine::FileUtils::getInstance()->isFileExist(name)) {
        engine::SpriteFrame* frame = engine::SpriteFrame::create(
            name, engine::Rect(0, 0, kPackagedProfileSide, kPackagedProfileSide));
        if (frame && frame->getTexture()) {
            sprite->setSpriteFrame(frame);
            sprite->setScale(size / kPackagedProfileSide);
            return;
        }
    }
    // Downloaded before.
    const std::string path = cachedFilePath(kProfileFolder, id);
    const float downloadedScale = size / kDownloadedProfileSide;
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        showPictureFile(sprite, path, downloadedScale);
        return;
    }
    // Fetched from the game server; the sprite stays alive until the answer.
    RefPtr<Sprite> target = sprite;
    downloadPicture(RequestEnvelope::baseUrl() + "/" + name, path, Common::ownerOf(sprite),
                    [target, path, downloadedScale](bool saved) {
                        if (saved) showPictureFile(target.get(), path, downloadedScale);
                    });
}
