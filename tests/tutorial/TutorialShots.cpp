// tutorial-shots: each step of the tutorial round, from the winning patterns to the completion
// popup, played by taps on what the script points at and drawn offscreen by the SDL renderer at
// 1136 x 640; one PNG per step goes into the folder given with --out.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/base/Random.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/account/UserData.h"
#include "game/app/DrawingSettings.h"
#include "game/net/ResponsePacket.h"
#include "game/round/TutorialScene.h"

namespace {

constexpr int kWidth = 1136, kHeight = 640;
// What each step shows, by the step's number.
constexpr const char* kStepNames[] = {"patterns", "daub-3", "item-16", "gauge-56", "power-item",
                                      "change",   "bingo",  "won",     "completed"};
static_assert(sizeof kStepNames / sizeof kStepNames[0] == TutorialScene::kCompletedStep + 1);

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

// A new guest, as the tutorial meets one.
void signIn() {
    engine::RefPtr<ResponsePacket> answer = ResponsePacket::create(
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"7","level":"1","exp":"0",)"
        R"("min_exp":"0","max_exp":"100","coins":"5000","chips":"50","keys":"5"}})");
    UserData::getInstance()->refreshWithResponsePacket(answer.get());
}

// Plays the tutorial through and draws every step once it has settled.
bool shootEveryStep(const std::string& folder) {
    World world;
    engine::Scene* scene = TutorialScene::scene();
    auto* tutorial = static_cast<TutorialScene*>(scene->getChildren().front());
    world.run(scene);
    world.advance(0.9);  // the first step, and the patterns popup has grown
    bool ok = true;
    for (int step = 0; step <= TutorialScene::kCompletedStep; ++step) {
        if (tutorial->getStep() - 1 != step) {
            std::printf("could not write step %d: the script stands at step %d\n", step,
                        tutorial->getStep() - 1);
            return false;
        }
        const std::string file =
            folder + "/tutorial-" + std::to_string(step) + "-" + kStepNames[step] + "-1136x640.png";
        ok = world.shoot(file) && ok;
        if (step == TutorialScene::kCompletedStep) break;
        if (engine::Node* next = tutorial->getAwaitedNode())
            world.tap(next);
        else
            world.advance(2.0);  // the pause after the bingo
        world.advance(0.8);      // the ball, the gauge and the bingo have come in
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: tutorial-shots --out FOLDER\n"
                "Plays the tutorial round by taps and draws each of its nine steps offscreen\n"
                "at 1136 x 640, one PNG per step into FOLDER.\n");
            return 0;
        }
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        std::fprintf(stderr, "tutorial-shots: unexpected argument '%s' (see --help)\n",
                     arg.c_str());
        return 2;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "tutorial-shots: --out FOLDER is needed\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    // The run's own key-value store, gone at the end.
    std::string data = (std::filesystem::temp_directory_path() / "tutorial-shots-XXXXXX").string();
    if (!::mkdtemp(data.data())) {
        std::fprintf(stderr, "tutorial-shots: no temporary folder\n");
        return 1;
    }
    engine::Settings::getInstance().set("store", data + "/UserDefault.json");
    engine::FileUtils::getInstance()->setWritablePath(data + "/");
    if (std::filesystem::is_directory(OVANTIS_ASSETS_DIR))
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_ASSETS_DIR});
    DrawingSettings::apply();
    // The tray's balls come from the sheet the loading scene leaves loaded.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/numbers.plist");
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/loading.plist");
    engine::Random::set(std::make_shared<engine::SeededRandom>(3));
    // Nothing leaves the program: the finish is never asked for.
    engine::HttpClient::setInstance(std::make_unique<engine::ScriptedHttpClient>());
    signIn();

    const bool ok = shootEveryStep(folder);
    engine::HttpClient::setInstance(nullptr);
    std::filesystem::remove_all(data, error);
    return ok ? 0 : 1;
}
