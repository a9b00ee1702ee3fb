// SplashScene: the intro picture, then the loading scene.
#include "game/account/SplashScene.h"

#include "engine/draw/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/HttpRequest.h"
#include "game/account/LoadingScene.h"

namespace {
// Shows one picture centred on black and moves on to the loading scene by itself. scene() wraps
// the layer that create() builds, while init() places the picture and starts the one-shot timer
// that replaces the scene.
constexpr const char* kIntroPicture = "images/BackgroundImages/intro.png";
constexpr const char* kLeaveKey = "leaveSplash";
}  // namespace

engine::Scene* SplashScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    // If the layer cannot be built, the caller still gets a scene, just an empty one.
    if (SplashScene* layer = create()) scene->addChild(layer);
    return scene;
}

SplashScene* SplashScene::create() {
    auto* layer = new SplashScene();
    if (layer->init()) {
        // The first reference goes to the autorelease pool, so the caller need not release the
        // layer. A layer whose init failed is released at once instead.
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

bool SplashScene::init() {
    if (!Common::init()) return false;
    setName("splash_scene");
    setColor(engine::Color3B::BLACK);
    setOpacity(255);

    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    engine::Sprite* intro = engine::Sprite::create(kIntroPicture);
    intro->setName("splash_intro");
    intro->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    addChild(intro, 0);

    // The callback captures nothing, so it does not depend on the layer's members when it fires.
    scheduleOnce(
        [](float) {
            engine::Director::getInstance()->replaceScene(LoadingScene::scene(true), kFadeSeconds,
                                                          engine::Color3B::BLACK);
        },
        kShowSeconds, kLeaveKey);
    return true;
}
