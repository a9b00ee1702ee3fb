// The headless world of an ovantis-sim command.
#include "tools/sim/SimWorld.h"

#include <filesystem>
#include <string>

#include "engine/scene/Director.h"
#include "engine/service/FileUtils.h"
#include "engine/service/RecordingAudioEngine.h"
#include "engine/service/Settings.h"
#include "game/account/UserData.h"
#include "game/common/StaticVars.h"

SimWorld::SimWorld(int mode, std::optional<uint64_t> seed) : previousMode_(StaticVars::s_gameMode) {
    // The settings of sounds are read from a store; never the player's own.
    const std::filesystem::path store =
        std::filesystem::temp_directory_path() / "ovantis-sim-no-store" / "UserDefault.json";
    engine::Settings::getInstance().set("store", store.string());
#ifdef OVANTIS_SIM_ASSETS
    if (std::filesystem::is_directory(OVANTIS_SIM_ASSETS))
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_SIM_ASSETS});
#endif
    if (seed) previousRandom_ = engine::Random::set(std::make_shared<engine::SeededRandom>(*seed));
    StaticVars::s_gameMode = mode;
    UserData::getInstance()->initRewardData();
    backend_ = std::make_unique<engine::HeadlessBackend>(engine::Size(1136, 640));
    scene_ = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene_.get());
    // Nothing is looked at: the trials and rounds run without drawing (a round's screenshot
    // draws its one frame).
    engine::Director::getInstance()->setRenderer(nullptr);
    frame();
}

SimWorld::~SimWorld() {
    scene_ = nullptr;
    engine::Director::getInstance()->reset();
    backend_.reset();
    if (previousRandom_) engine::Random::set(previousRandom_);
    StaticVars::s_gameMode = previousMode_;
}

void SimWorld::frame(float seconds) {
    backend_->frame(seconds);
    // Nobody listens to a simulation: what the silent audio engine records of each sound would
    // only pile up over the trials and rounds.
    if (auto* audio =
            dynamic_cast<engine::RecordingAudioEngine*>(engine::AudioEngine::getInstance()))
        audio->clearCalls();
}
