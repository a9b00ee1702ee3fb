// settings-shots: the settings popup over the lobby's background, then its deletion confirmation
// with the word typed, and the failure message of a refused deletion, each drawn offscreen by the
// SDL renderer at 1136 x 640 and written as a PNG into the folder given with --out.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "engine/ui/EditBox.h"
#include "game/account/Common.h"
#include "game/account/UserData.h"
#include "game/app/DrawingSettings.h"
#include "game/meta/SettingsLayer.h"
#include "game/net/ResponsePacket.h"

namespace {

constexpr int kWidth = 1136, kHeight = 640;

class World {
public:
    World() : backend_(engine::Size(kWidth, kHeight)) {}
    ~World() { engine::Director::getInstance()->reset(); }

    void run(engine::Scene* scene) {
        engine::Director::getInstance()->runWithScene(scene);
        backend_.frame(0);
    }
    void advance(double seconds) { backend_.advance(seconds); }
    // A tap at the centre of a node, as a player's finger.
    void tap(engine::Node* node) {
        if (!node) return;
        const engine::Size& size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace({size.width / 2, size.height / 2});
        backend_.touchBegan(at);
        backend_.touchEnded(at);
        backend_.frame(0);
    }

    // Draws the moment offscreen and writes it.
    bool shoot(const std::string& file) {
        auto screen = engine::sdl::Screen::offscreen(kWidth, kHeight);
        if (!screen) return false;
        auto renderer = std::make_unique<engine::sdl::SdlRenderer>(screen->renderer());
        engine::Director* director = engine::Director::getInstance();
        engine::Renderer* previous = director->getRenderer();
        director->setRenderer(renderer.get());
        director->mainLoop(0);
        director->setRenderer(previous);
        const bool saved = screen->savePng(file);
        std::printf("%s %s\n", saved ? "wrote" : "could not write", file.c_str());
        return saved;
    }

private:
    engine::HeadlessBackend backend_;
};

// A guest signed in with a social account linked, so the account row shows a logo and LOGOUT.
void signIn() {
    engine::RefPtr<ResponsePacket> answer = ResponsePacket::create(
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"7","user_code":"K7WQ2MZP",)"
        R"("facebook_id":"sandbox-1","facebook_name":"Sandbox Player","auth_type":"FB",)"
        R"("level":"12","exp":"5200","min_exp":"5000","max_exp":"6000","coins":"12345",)"
        R"("chips":"67"}})");
    UserData::getInstance()->refreshWithResponsePacket(answer.get());
}

// The lobby's background with the settings over it, popped in.
SettingsLayer* settingsOverTheLobby(World& world) {
    engine::Scene* scene = engine::Scene::create();
    Common* lobby = Common::create();
    scene->addChild(lobby);
    engine::Sprite* background = engine::Sprite::create("images/BackgroundImages/background.jpg");
    background->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    lobby->addChild(background);
    SettingsLayer* settings = SettingsLayer::create();
    lobby->addChild(settings, 1000);
    world.run(scene);
    world.advance(0.6);
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: settings-shots --out FOLDER\n"
                "Draws the settings popup, its deletion confirmation and a refused deletion\n"
                "offscreen at 1136 x 640 and writes one PNG of each into FOLDER.\n");
            return 0;
        }
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        std::fprintf(stderr, "settings-shots: unexpected argument '%s' (see --help)\n",
                     arg.c_str());
        return 2;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "settings-shots: --out FOLDER is needed\n");
        return 2;
    }
    const std::filesystem::path store =
        std::filesystem::temp_directory_path() / "settings-shots" / "UserDefault.json";
    engine::Settings::getInstance().set("store", store.string());
    if (std::filesystem::is_directory(OVANTIS_ASSETS_DIR))
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_ASSETS_DIR});
    DrawingSettings::apply();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/loading.plist");
    signIn();

    bool ok = true;
    {
        World world;
        settingsOverTheLobby(world);
        ok = world.shoot(folder + "/settings-1136x640.png") && ok;
    }
    {
        World world;
        SettingsLayer* settings = settingsOverTheLobby(world);
        settings->showDeleteConfirm();
        world.advance(0.5);
        static_cast<engine::EditBox*>(settings->getChildByName("delete_confirm")
                                          ->getChildByName("delete_frame")
                                          ->getChildByName("delete_edit"))
            ->setText("delete");
        ok = world.shoot(folder + "/settings-delete-1136x640.png") && ok;
    }
    {
        // No server: the deletion's answer is a scripted refusal.
        World world;
        auto scripted = std::make_unique<engine::ScriptedHttpClient>();
        engine::ScriptedHttpClient* http = scripted.get();
        engine::HttpClient::setInstance(std::move(scripted));
        http->addRule("deleteUserData", 200,
                      R"({"result_packet":{"status":2,"message":"Unknown user or device."}})");
        SettingsLayer* settings = settingsOverTheLobby(world);
        settings->showDeleteConfirm();
        world.advance(0.5);
        engine::Node* frame =
            settings->getChildByName("delete_confirm")->getChildByName("delete_frame");
        static_cast<engine::EditBox*>(frame->getChildByName("delete_edit"))->setText("DELETE");
        world.tap(frame->getChildByName("delete_button"));
        world.advance(0.5);
        ok = world.shoot(folder + "/settings-delete-failed-1136x640.png") && ok;
        engine::HttpClient::setInstance(nullptr);
    }
    return ok ? 0 : 1;
}
