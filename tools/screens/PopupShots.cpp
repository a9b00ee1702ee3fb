// ovantis-popup-shots: the popups that close a round (summary, treasure chests closed, opening
// and opened, need-keys, level-up, theme unlock) and the confirmation of leaving it over a real
// round, the daily bonus and the connection alert over the lobby's background, and the loading
// screen while it asks the server, each drawn
// offscreen by the SDL renderer at 1136 x 640 and written as a PNG into the folder given with
// --out.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "game/account/LoadingScene.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/common/StaticVars.h"
#include "game/lobby/BonusLayer.h"
#include "game/lobby/LevelupLayer.h"
#include "game/lobby/RewardLayer.h"
#include "game/net/ResponsePacket.h"
#include "game/round/GameScene.h"
#include "game/round/SummaryLayer.h"
#include "game/testing/ServerDefaults.h"
#include "tools/screens/ShotSupport.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kRoom = 3;

// A player of level 2 one good round away from level 3, with keys for three chests.
void signIn() {
    engine::RefPtr<ResponsePacket> answer = ResponsePacket::create(R"({"result_packet":{}})");
    answer->status = 0;
    auto user = std::make_shared<UserPacket>();
    user->user_id = 1;
    user->level = 2;
    user->exp = 700;
    user->min_exp = 0;
    user->max_exp = 900;
    user->coins = 12500;
    user->chips = 64;
    user->keys = 3;
    answer->user_packet = user;
    answer->config_packet = std::make_shared<ConfigData>(gametest::serverDefaults());
    std::vector<CollectionFlags> themes(StaticVars::kThemeCount, CollectionFlags(16, false));
    for (int i = 0; i < 16; ++i) themes[0][i] = true;  // one complete collection
    answer->collection_packet = themes;
    UserData::getInstance()->refreshWithResponsePacket(answer.get());
}

void roundEarned() {
    UserData* user = UserData::getInstance();
    user->initRewardData();
    user->setRewardChange(RewardDataType::Exp, 240);
    user->setRewardChange(RewardDataType::Chips, 6);
    user->setRewardChange(RewardDataType::ItemCoins, 350);
    user->setRewardChange(RewardDataType::BingoCoins, 1100);
    user->setRewardChange(RewardDataType::Keys, 2);
    user->setRewardChange(RewardDataType::Chests, 3);
}

// A round of two cards a few calls in, to lie under the round's popups.
GameScene* roundBelow(shots::World& world) {
    engine::Scene* scene = GameScene::scene(kRoom, 2);
    world.run(scene);
    world.advance(12);
    return dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kTag));
}

using Shot = std::function<bool(shots::World&, const std::string& folder)>;

bool summary(shots::World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    round->addChild(SummaryLayer::create({}, {7, 3}, 2), 2000);
    world.advance(1.0);
    return world.shoot(folder + "/summary" + shots::pictureEnding());
}

bool chests(shots::World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    roundEarned();
    auto* reward = RewardLayer::create({}, kRoom);
    round->addChild(reward, RewardLayer::kZOrder);
    world.advance(6);
    bool ok = world.shoot(folder + "/chests-closed" + shots::pictureEnding());
    reward->menuActionOpenAll(nullptr);
    world.advance(0.7);
    ok = world.shoot(folder + "/chests-opening" + shots::pictureEnding()) && ok;
    world.advance(4);
    return world.shoot(folder + "/chests-opened" + shots::pictureEnding()) && ok;
}

bool needKeys(shots::World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    roundEarned();
    UserData::getInstance()->setRewardChange(RewardDataType::Chests, 2);  // five, for three keys
    auto* reward = RewardLayer::create({}, kRoom);
    round->addChild(reward, RewardLayer::kZOrder);
    world.advance(1);
    reward->menuActionOpenAll(nullptr);
    world.advance(0.6);
    return world.shoot(folder + "/need-keys" + shots::pictureEnding());
}

bool levelup(shots::World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    roundEarned();
    auto* layer = LevelupLayer::create({});
    round->addChild(layer, 2000);
    world.advance(0.9);
    bool ok = world.shoot(folder + "/levelup" + shots::pictureEnding());
    layer->menuActionContinue(nullptr);
    world.advance(0.6);
    return world.shoot(folder + "/theme-unlocked" + shots::pictureEnding()) && ok;
}

// The round's lobby button asks whether to give the round up.
bool leaveRound(shots::World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    world.tap(engine::findNodeByName(round, "lobby_button"));
    world.advance(0.6);
    return world.shoot(folder + "/leave-round" + shots::pictureEnding());
}

// A scene of the lobby's background alone.
engine::Scene* lobbyBackground() {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* background = engine::Sprite::create("images/BackgroundImages/background.jpg");
    shots::coverScreen(background);
    scene->addChild(background);
    return scene;
}

bool bonus(shots::World& world, const std::string& folder) {
    engine::Scene* scene = lobbyBackground();
    scene->addChild(BonusLayer::create({}), 200);
    world.run(scene);
    world.advance(0.6);
    return world.shoot(folder + "/bonus" + shots::pictureEnding());
}

// The loading screen while it asks the server (which never answers here): the logo, the busy
// indicator and the status line.
bool loading(shots::World& world, const std::string& folder) {
    const shots::SilentHttp http;
    world.run(LoadingScene::scene(true));
    world.advance(0.5);
    return world.shoot(folder + "/loading-busy" + shots::pictureEnding());
}

// The alert of a request that failed.
bool connectionError(shots::World& world, const std::string& folder) {
    engine::Scene* scene = lobbyBackground();
    Common* layer = Common::create();
    scene->addChild(layer);
    world.run(scene);
    layer->showConnectionError();
    world.advance(0.6);
    return world.shoot(folder + "/connection-error" + shots::pictureEnding());
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (const std::optional<int> stop = shots::readArguments(
            argc, argv, "ovantis-popup-shots",
            "Draws the round-end popups, the confirmation of leaving a round, the daily\n"
            "bonus, the connection alert and the loading screen offscreen at 1136 x 640\n"
            "and writes one PNG per moment into FOLDER.\n",
            folder))
        return *stop;

    const shots::ScratchData data("ovantis-popup-shots");
    if (!data.ready()) return 1;
    // The same draws every run, so the pictures only change when the popups do.
    engine::Random::set(std::make_shared<engine::SeededRandom>(14));
    // The balls of the round's tray come from the sheet the loading scene leaves loaded.
    shots::useArt(OVANTIS_ASSETS_DIR, {"images/Pack/numbers.plist", "images/Pack/loading.plist"});
    StaticVars::s_gameMode = kModeNormal;

    bool ok = true;
    for (const Shot& shot : std::vector<Shot>{summary, chests, needKeys, levelup, leaveRound, bonus,
                                              connectionError, loading}) {
        shots::World world;
        signIn();
        ok = shot(world, folder) && ok;
    }
    return ok ? 0 : 1;
}
