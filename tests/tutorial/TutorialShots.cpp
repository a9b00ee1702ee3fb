// tutorial-shots: each step of the tutorial round, from the winning patterns to the completion
// popup, played by taps on what the script points at and drawn offscreen by the SDL renderer at
// 1136 x 640; one PNG per step goes into the folder given with --out.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/account/UserData.h"
#include "game/net/ResponsePacket.h"
#include "game/round/TutorialScene.h"
#include "tools/screens/ShotSupport.h"

namespace {

// What each step shows, by the step's number.
constexpr const char* kStepNames[] = {"patterns", "daub-3", "item-16", "gauge-56", "power-item",
                                      "change",   "bingo",  "won",     "completed"};
static_assert(sizeof kStepNames / sizeof kStepNames[0] == TutorialScene::kCompletedStep + 1);

// A new guest, as the tutorial meets one.
void signIn() {
    engine::RefPtr<ResponsePacket> answer = ResponsePacket::create(
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"7","level":"1","exp":"0",)"
        R"("min_exp":"0","max_exp":"100","coins":"5000","chips":"50","keys":"5"}})");
    UserData::getInstance()->refreshWithResponsePacket(answer.get());
}

// Plays the tutorial through and draws every step once it has settled.
bool shootEveryStep(const std::string& folder) {
    shots::World world;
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
        const std::string file = folder + "/tutorial-" + std::to_string(step) + "-" +
                                 kStepNames[step] + shots::pictureEnding();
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
    if (const std::optional<int> stop = shots::readArguments(
            argc, argv, "tutorial-shots",
            "Plays the tutorial round by taps and draws each of its nine steps offscreen\n"
            "at 1136 x 640, one PNG per step into FOLDER.\n",
            folder))
        return *stop;
    // The run's own key-value store, gone at the end.
    const shots::ScratchData data("tutorial-shots");
    if (!data.ready()) return 1;
    // The tray's balls come from the sheet the loading scene leaves loaded.
    shots::useArt(OVANTIS_ASSETS_DIR, {"images/Pack/numbers.plist", "images/Pack/loading.plist"});
    engine::Random::set(std::make_shared<engine::SeededRandom>(3));
    // Nothing leaves the program: the finish is never asked for.
    const shots::SilentHttp http;
    signIn();

    return shootEveryStep(folder) ? 0 : 1;
}
