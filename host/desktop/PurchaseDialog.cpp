// The confirmation dialog of the sandbox store.
#include "host/desktop/PurchaseDialog.h"

#include <climits>
#include <optional>

#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "host/desktop/SandboxStore.h"

namespace host {

namespace {

using engine::Vec2;

constexpr const char* kFrame = "images/frame_popup_message.png";
constexpr const char* kButtonImage = "images/CommonImages/btn_purple.png";
constexpr const char* kTitleFont = "fonts/Macondo-Regular.ttf";
constexpr const char* kTextFont = "fonts/Rubik-Medium.ttf";
constexpr const char* kButtonFont = "fonts/Rubik-SemiBold.ttf";
constexpr const char* kTitle = "Sandbox Store";
constexpr engine::Size kFallbackFrameSize{666, 460};
constexpr engine::Color4B kDim{0, 0, 0, 160};
constexpr engine::Color4B kTitleColor{150, 62, 0, 255};  // dark on the light frame
constexpr engine::Color4B kTitleOutline{120, 70, 0, 255};
constexpr engine::Color4B kTextColor{43, 43, 43, 255};
// Above every dialog and indicator of the game.
constexpr int kDrawingOrder = INT_MAX - 1;

}  // namespace

bool PurchaseDialog::show(const std::string& productId, std::function<void(bool)> answer) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (!scene) return false;
    const engine::Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();

    engine::LayerColor* dim = engine::LayerColor::create(kDim, visible.width, visible.height);
    dim->setName(kName);
    dim->setPosition(origin);
    auto* modal = engine::EventListenerTouchOneByOne::create();
    modal->setSwallowTouches(true);
    modal->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(modal, dim);

    engine::Sprite* frame = engine::Sprite::create(kFrame);
    engine::Size size = frame->getContentSize();
    if (size.width <= 0 || size.height <= 0) {
        size = kFallbackFrameSize;
        frame->setContentSize(size);
    }
    frame->setPosition(visible.width / 2, visible.height / 2);
    dim->addChild(frame);

    engine::Label* title = engine::Label::createWithTTF(kTitle, kTitleFont, 40);
    title->setTextColor(kTitleColor);
    title->enableOutline(kTitleOutline, 2);
    title->setPosition(size.width / 2, size.height * 0.84f);
    frame->addChild(title);

    // The product as the store lists it, its name and price; one it does not list by its id.
    const std::optional<SandboxListing> listing = sandboxListing(productId);
    const std::string what =
        listing ? listing->name + " for " + listing->price : productId + " (not listed)";
    engine::Label* message = engine::Label::createWithTTF(
        "Buy " + what + "?\nA sandbox purchase: nothing is charged.", kTextFont, 24,
        engine::Size(size.width * 0.84f, size.height * 0.5f), engine::TextHAlignment::CENTER,
        engine::TextVAlignment::CENTER);
    message->setName(kMessageName);
    message->setTextColor(kTextColor);
    message->setPosition(size.width / 2, size.height * 0.45f);
    frame->addChild(message);

    // The dialog owns its buttons and so their handlers: they hold it by plain pointer and keep
    // it alive while they remove it.
    auto answerWith = [dim, answer = std::move(answer)](bool buy) {
        engine::RefPtr<engine::LayerColor> keep = dim;
        std::function<void(bool)> call = answer;
        dim->removeFromParent();
        if (call) call(buy);
    };
    struct Choice {
        const char* name;
        const char* title;
        float x;
        bool buy;
    };
    for (const Choice& choice :
         {Choice{kCancelName, "CANCEL", 0.3f, false}, Choice{kBuyName, "BUY", 0.7f, true}}) {
        engine::Button* button = engine::Button::create(kButtonImage);
        button->setName(choice.name);
        button->setTitleText(choice.title);
        button->setTitleFontName(kButtonFont);
        button->setTitleFontSize(34);
        button->setZoomScale(-0.1f);
        button->setPosition(Vec2(size.width * choice.x, 66));
        button->addClickEventListener(
            [answerWith, buy = choice.buy](engine::Ref*) { answerWith(buy); });
        frame->addChild(button);
    }
    // The back key (a desktop's Escape) cancels, as CANCEL does, and goes no further down.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [answerWith](engine::KeyCode key) {
        if (key != engine::KeyCode::Back) return false;
        auto cancel = answerWith;  // the answer removes the dialog and this listener
        cancel(false);
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, dim);
    scene->addChild(dim, kDrawingOrder);
    return true;
}

}  // namespace host
