// settings-shots: the settings popup over the lobby's background, then its deletion confirmation
// with the word typed, and the failure message of a refused deletion, each drawn offscreen by the
// SDL renderer at 1136 x 640 and written as a PNG into the folder given with --out.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/meta/SettingsLayer.h"
#include "game/net/ResponsePacket.h"
#include "tools/screens/ShotSupport.h"

namespace {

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
SettingsLayer* settingsOverTheLobby(shots::World& world) {
    engine::Scene* scene = engine::Scene::create();
    Common* lobby = Common::create();
    scene->addChild(lobby);
    engine::Sprite* background = engine::Sprite::create("images/BackgroundImages/background.jpg");
    shots::coverScreen(background);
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
    if (const std::optional<int> stop = shots::readArguments(
            argc, argv, "settings-shots",
            "Draws the settings popup, its deletion confirmation and a refused deletion\n"
            "offscreen at 1136 x 640 and writes one PNG of each into FOLDER.\n",
            folder))
        return *stop;
    const shots::ScratchData data("settings-shots");
    if (!data.ready()) return 1;
    shots::useArt(OVANTIS_ASSETS_DIR, {"images/Pack/loading.plist"});
    signIn();

    bool ok = true;
    {
        shots::World world;
        settingsOverTheLobby(world);
        ok = world.shoot(folder + "/settings" + shots::pictureEnding()) && ok;
    }
    {
        shots::World world;
        SettingsLayer* settings = settingsOverTheLobby(world);
        settings->showDeleteConfirm();
        world.advance(0.5);
        static_cast<engine::EditBox*>(settings->getChildByName("delete_confirm")
                                          ->getChildByName("delete_frame")
                                          ->getChildByName("delete_edit"))
            ->setText("delete");
        ok = world.shoot(folder + "/settings-delete" + shots::pictureEnding()) && ok;
    }
    {
        // No server: the deletion's answer is a scripted refusal.
        shots::World world;
        shots::SilentHttp http;
        http.client().addRule(
            "deleteUserData", 200,
            R"({"result_packet":{"status":2,"message":"Unknown user or device."}})");
        SettingsLayer* settings = settingsOverTheLobby(world);
        settings->showDeleteConfirm();
        world.advance(0.5);
        engine::Node* frame =
            settings->getChildByName("delete_confirm")->getChildByName("delete_frame");
        static_cast<engine::EditBox*>(frame->getChildByName("delete_edit"))->setText("DELETE");
        world.tap(frame->getChildByName("delete_button"));
        world.advance(0.5);
        ok = world.shoot(folder + "/settings-delete-failed" + shots::pictureEnding()) && ok;
    }
    return ok ? 0 : 1;
}
