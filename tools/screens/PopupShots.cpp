// ovantis-popup-shots: the popups that close a round (summary, treasure chests closed, opening
// and opened, need-keys, level-up, theme unlock) and the confirmation of leaving it over a real
// round, and the daily bonus and the connection alert over the lobby's background, each drawn
// offscreen by the SDL renderer at 1136 x 640 and written as a PNG into the folder given with
// --out.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"
#include "game/account/Common.h"
#include "game/account/StaticVars.h"
#include "game/account/UserData.h"
#include "game/app/DrawingSettings.h"
#include "game/lobby/BonusLayer.h"
#include "game/lobby/LevelupLayer.h"
#include "game/lobby/RewardLayer.h"
#include "game/net/ResponsePacket.h"
#include "game/round/GameScene.h"
#include "game/round/SummaryLayer.h"

namespace {

constexpr int kWidth = 1136, kHeight = 640;
constexpr float kFrame = 1.0f / 60;
constexpr int kRoom = 3;

ConfigData tuning() {
    ConfigData c;
    c.player_count = 30;
    c.percent = 30;
    c.item_cool = 18;
    c.collection_not_duplicate = 50;
    c.chest_xp = {20, 60};
    c.chest_chip = {1, 3};
    c.chest_coin = {50, 150};
    c.chest_key = {1, 2};
    c.item_xp = {10, 30};
    c.item_chip = {1, 2};
    c.item_coin = {20, 60};
    c.item_key = {1, 1};
    c.reward_xp = {50, 100};
    c.reward_chip = {2, 5};
    c.reward_coin = {100, 300};
    c.daub_xp = 5;
    return c;
}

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
    answer->config_packet = std::make_shared<ConfigData>(tuning());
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

// A round of two cards a few calls in, to lie under the round's popups.
GameScene* roundBelow(World& world) {
    engine::Scene* scene = GameScene::scene(kRoom, 2);
    world.run(scene);
    world.advance(12);
    return dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kTag));
}

using Shot = std::function<bool(World&, const std::string& folder)>;

bool summary(World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    round->addChild(SummaryLayer::create({}, {7, 3}, 2), 2000);
    world.advance(1.0);
    return world.shoot(folder + "/summary-1136x640.png");
}

bool chests(World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    roundEarned();
    auto* reward = RewardLayer::create({}, kRoom);
    round->addChild(reward, RewardLayer::kZOrder);
    world.advance(6);
    bool ok = world.shoot(folder + "/chests-closed-1136x640.png");
    reward->menuActionOpenAll(nullptr);
    world.advance(0.7);
    ok = world.shoot(folder + "/chests-opening-1136x640.png") && ok;
    world.advance(4);
    return world.shoot(folder + "/chests-opened-1136x640.png") && ok;
}

bool needKeys(World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    roundEarned();
    UserData::getInstance()->setRewardChange(RewardDataType::Chests, 2);  // five, for three keys
    auto* reward = RewardLayer::create({}, kRoom);
    round->addChild(reward, RewardLayer::kZOrder);
    world.advance(1);
    reward->menuActionOpenAll(nullptr);
    world.advance(0.6);
    return world.shoot(folder + "/need-keys-1136x640.png");
}

bool levelup(World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    roundEarned();
    auto* layer = LevelupLayer::create({});
    round->addChild(layer, 2000);
    world.advance(0.9);
    bool ok = world.shoot(folder + "/levelup-1136x640.png");
    layer->menuActionContinue(nullptr);
    world.advance(0.6);
    return world.shoot(folder + "/theme-unlocked-1136x640.png") && ok;
}

// The round's lobby button asks whether to give the round up.
bool leaveRound(World& world, const std::string& folder) {
    GameScene* round = roundBelow(world);
    world.tap(engine::findNodeByName(round, "lobby_button"));
    world.advance(0.6);
    return world.shoot(folder + "/leave-round-1136x640.png");
}

// A scene of the lobby's background alone.
engine::Scene* lobbyBackground() {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* background = engine::Sprite::create("images/BackgroundImages/background.jpg");
    background->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(background);
    return scene;
}

bool bonus(World& world, const std::string& folder) {
    engine::Scene* scene = lobbyBackground();
    scene->addChild(BonusLayer::create({}), 200);
    world.run(scene);
    world.advance(0.6);
    return world.shoot(folder + "/bonus-1136x640.png");
}

// The alert of a request that failed.
bool connectionError(World& world, const std::string& folder) {
    engine::Scene* scene = lobbyBackground();
    Common* layer = Common::create();
    scene->addChild(layer);
    world.run(scene);
    layer->showConnectionError();
    world.advance(0.6);
    return world.shoot(folder + "/connection-error-1136x640.png");
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: ovantis-popup-shots --out FOLDER\n"
                "Draws the round-end popups, the confirmation of leaving a round, the daily\n"
                "bonus and the connection alert offscreen at 1136 x 640\n"
                "and writes one PNG per moment into FOLDER.\n");
            return 0;
        }
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        std::fprintf(stderr, "ovantis-popup-shots: unexpected argument '%s' (see --help)\n",
                     arg.c_str());
        return 2;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "ovantis-popup-shots: --out FOLDER is needed\n");
        return 2;
    }

    const std::filesystem::path store =
        std::filesystem::temp_directory_path() / "ovantis-popup-shots" / "UserDefault.json";
    engine::Settings::getInstance().set("store", store.string());
    if (std::filesystem::is_directory(OVANTIS_SHOTS_ASSETS))
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_SHOTS_ASSETS});
    // The same draws every run, so the pictures only change when the popups do.
    engine::Random::set(std::make_shared<engine::SeededRandom>(14));
    DrawingSettings::apply();
    // The balls of the round's tray come from the sheet the loading scene leaves loaded.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/numbers.plist");
    StaticVars::s_gameMode = kModeNormal;

    bool ok = true;
    for (const Shot& shot : std::vector<Shot>{summary, chests, needKeys, levelup, leaveRound, bonus,
                                              connectionError}) {
        World world;
        signIn();
        ok = shot(world, folder) && ok;
    }
    return ok ? 0 : 1;
}
