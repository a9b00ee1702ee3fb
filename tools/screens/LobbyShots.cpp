// ovantis-lobby-shots: the lobby (at 1136 x 640 and 960 x 640), its special rooms popup, card
// selection with its four choices and the winning-patterns popups, each drawn offscreen by the
// SDL renderer and written as a PNG into the folder given with --out.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/service/UserDefault.h"
#include "game/account/UserData.h"
#include "game/common/StaticVars.h"
#include "game/lobby/CardSelectScene.h"
#include "game/lobby/MainScene.h"
#include "game/net/ResponsePacket.h"
#include "tools/screens/ShotSupport.h"

namespace {

// Every draw the same: 99 keeps the lobby from checking for an event (its busy indicator would
// cover the picture), and the countdowns and pop-ins come out the same every run.
class SteadyRandom : public engine::Random {
public:
    uint32_t next32() override { return 99; }
    uint32_t deviceSeed() override { return 99; }
};

// A player of level 12 (or `level`) with a few collection pieces and both countdowns running.
void signIn(int level = 12) {
    engine::RefPtr<ResponsePacket> answer =
        ResponsePacket::create(R"({"result_packet":{"status":0}})");
    auto user = std::make_shared<UserPacket>();
    user->user_id = 1;
    user->level = level;
    user->exp = 7000;
    user->min_exp = 6600;
    user->max_exp = 7800;
    user->coins = 12500;
    user->chips = 64;
    user->keys = 3;
    user->item_single = 2;
    user->item_double = 1;
    user->item_instant = 1;
    user->bonus_date = 3725;
    user->tournament_rest_time = 90000;
    answer->user_packet = user;
    std::vector<CollectionFlags> themes(StaticVars::kThemeCount, CollectionFlags(16, false));
    for (int i = 0; i < 7; ++i) themes[0][i] = true;
    for (int i = 0; i < 16; ++i) themes[1][i] = true;
    for (int i = 0; i < 3; ++i) themes[2][i] = true;
    answer->collection_packet = themes;
    UserData::getInstance()->refreshWithResponsePacket(answer.get());
}

std::string size(int width, int height) {
    return "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
}

// The lobby as `name`, then (with `special`) its special rooms popup.
bool lobby(const std::string& folder, int width, int height, const char* name, bool special) {
    shots::World world(width, height);
    StaticVars::s_gameMode = kModeNormal;
    world.run(MainScene::scene());
    world.advance(1);
    bool ok = world.shoot(folder + "/" + name + size(width, height));
    if (!special) return ok;
    auto* scene = engine::Director::getInstance()->getRunningScene();
    auto* main = dynamic_cast<MainScene*>(scene->getChildren().front());
    main->menuActionSpecial(nullptr);
    world.advance(0.5);
    return world.shoot(folder + "/special-rooms" + size(width, height)) && ok;
}

bool cardSelect(const std::string& folder, int width, int height) {
    shots::World world(width, height);
    StaticVars::s_gameMode = kModeNormal;
    engine::Scene* scene = CardSelectScene::scene(3);
    world.run(scene);
    world.advance(1.5);
    bool ok = world.shoot(folder + "/card-select" + size(width, height));
    auto* layer = dynamic_cast<CardSelectScene*>(scene->getChildren().front());
    layer->showWinningPattern();
    world.advance(0.5);
    return world.shoot(folder + "/patterns" + size(width, height)) && ok;
}

bool patterns(const std::string& folder, int width, int height, int mode, int roomCode,
              const char* name, double at) {
    shots::World world(width, height);
    StaticVars::s_gameMode = mode;
    world.run(CardSelectScene::scene(roomCode));
    world.advance(at);
    return world.shoot(folder + "/" + name + size(width, height));
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (const std::optional<int> stop = shots::readArguments(
            argc, argv, "ovantis-lobby-shots",
            "Draws the lobby (1136 x 640 and 960 x 640), the special rooms popup, card\n"
            "selection and the winning-patterns popups offscreen and writes one PNG per\n"
            "moment into FOLDER.\n",
            folder))
        return *stop;

    // The players' data of this run only, removed at the end.
    const shots::ScratchData data("ovantis-lobby-shots");
    if (!data.ready()) return 1;
    // A player who has taken the tutorial and seen the rating prompt: the screens as they come
    // back on every entry.
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setBoolForKey("didTutorial", true);
    store->setBoolForKey("didReview", true);
    engine::Random::set(std::make_shared<SteadyRandom>());
    shots::useArt(OVANTIS_ASSETS_DIR, {"images/Pack/numbers.plist", "images/Pack/loading.plist"});

    // Nothing reaches a server: what the screens send (the push token) is only recorded.
    const shots::SilentHttp http;

    // Every moment at the size asked for; without --size at 1136 x 640, the second lobby at
    // 960 x 640.
    const shots::RunOptions& run = shots::runOptions();
    const int width = run.width, height = run.height;
    bool ok = true;
    signIn();
    ok = lobby(folder, width, height, "lobby", true) && ok;
    // A player just up to level 15 who took CHECK OUT on the theme it unlocked, which the strip
    // shows with the locked one after it.
    signIn(15);
    StaticVars::newTheme = 3;
    ok = run.sizeGiven ? lobby(folder, width, height, "lobby-new-theme", false) && ok
                       : lobby(folder, 960, 640, "lobby", false) && ok;
    signIn();
    ok = cardSelect(folder, width, height) && ok;
    signIn();
    ok = patterns(folder, width, height, kModeTournament, 10000, "patterns-tournament", 1.5) && ok;
    signIn();
    ok = patterns(folder, width, height, kModeSpecial1, 20000, "patterns-special1", 1.5) && ok;
    signIn();
    ok = patterns(folder, width, height, kModeSpecial2, 20001, "patterns-special2", 7.5) && ok;
    return ok ? 0 : 1;
}
