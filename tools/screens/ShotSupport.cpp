#include "tools/screens/ShotSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/app/DrawingSettings.h"

namespace shots {

World::World(int width, int height)
    : width_(width), height_(height), backend_(engine::Size(width, height)) {}

World::~World() {
    engine::Director::getInstance()->reset();
}

void World::run(engine::Scene* scene) {
    engine::Director::getInstance()->runWithScene(scene);
    backend_.frame(0);
}

void World::advance(double seconds) {
    backend_.advance(seconds);
}

void World::tap(engine::Node* node) {
    if (!node) return;
    const engine::Size& size = node->getContentSize();
    const engine::Vec2 at = node->convertToWorldSpace({size.width / 2, size.height / 2});
    backend_.touchBegan(at);
    backend_.touchEnded(at);
    backend_.frame(0);
}

bool World::shoot(const std::string& file) {
    auto screen = engine::sdl::Screen::offscreen(width_, height_);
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

std::optional<int> readArguments(int argc, char** argv, const char* program, const char* usage,
                                 std::string& folder) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s --out FOLDER\n%s", program, usage);
            return 0;
        }
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        std::fprintf(stderr, "%s: unexpected argument '%s' (see --help)\n", program, arg.c_str());
        return 2;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "%s: --out FOLDER is needed\n", program);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::nullopt;
}

ScratchData::ScratchData(const std::string& program) {
    std::string folder = (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data())) {
        std::fprintf(stderr, "%s: no temporary folder\n", program.c_str());
        return;
    }
    folder_ = folder;
    engine::Settings::getInstance().set("store", folder_ + "/UserDefault.json");
    engine::FileUtils::getInstance()->setWritablePath(folder_ + "/");
}

ScratchData::~ScratchData() {
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void useArt(const char* assets, std::initializer_list<const char*> sheets) {
    if (std::filesystem::is_directory(assets))
        engine::FileUtils::getInstance()->setSearchPaths({assets});
    DrawingSettings::apply();
    for (const char* sheet : sheets)
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
}

SilentHttp::SilentHttp() {
    auto client = std::make_unique<engine::ScriptedHttpClient>();
    client_ = client.get();
    engine::HttpClient::setInstance(std::move(client));
}

SilentHttp::~SilentHttp() {
    engine::HttpClient::setInstance(nullptr);
}

}  // namespace shots
