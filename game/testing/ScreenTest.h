// A GoogleTest fixture for the game's scene tests on the headless backend: the generated assets
// as resources (with the loading sheet of the busy indicator), a fresh writable folder and
// key-value store per test, a scripted HTTP client and a recording audio engine. Build the
// screen, run it with tester.run(...), tap by name, advance the virtual clock, then check what
// the player sees and hears and what was sent. Its tear-down puts the process-wide state back
// (resetGameState), so the tests pass in any order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/RecordingAudioEngine.h"
#include "engine/service/Settings.h"
#include "engine/service/UserDefault.h"
#include "engine/testing/SceneTester.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/testing/GameReset.h"
#include "game/testing/TempFolder.h"

#ifndef OVANTIS_ASSETS_DIR
#error "the test needs OVANTIS_ASSETS_DIR, the generated asset folder"
#endif

namespace gametest {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({std::string(OVANTIS_ASSETS_DIR) + "/"});
        files->setWritablePath(folder.path() + "data/");
        engine::Settings::getInstance().set("store", folder.path() + "data/UserDefault.json");
        engine::UserDefault::destroyInstance();

        auto recording = std::make_unique<engine::RecordingAudioEngine>();
        audio = recording.get();
        engine::AudioEngine::setInstance(std::move(recording));
        auto scripted = std::make_unique<engine::ScriptedHttpClient>();
        http = scripted.get();
        engine::HttpClient::setInstance(std::move(scripted));

        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "images/Pack/loading.plist");
    }

    void TearDown() override {
        // Textures and frames of this test's folder must not answer for the next test's files.
        resetGameState();
        engine::HttpClient::setInstance(nullptr);
        engine::AudioEngine::setInstance(nullptr);
        engine::UserDefault::destroyInstance();
        engine::Settings::getInstance().clear();
        engine::FileUtils::getInstance()->setWritablePath("");
    }

    // Runs a new scene holding `layer` and lets one frame pass.
    template <typename Layer>
    Layer* show(Layer* layer) {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(layer);
        tester.run(scene);
        tester.frame();
        return layer;
    }

    engine::UserDefault& store() { return *engine::UserDefault::getInstance(); }

    TempFolder folder;
    engine::SceneTester tester{{960, 640}};
    engine::RecordingAudioEngine* audio = nullptr;
    engine::ScriptedHttpClient* http = nullptr;
};

}  // namespace gametest
