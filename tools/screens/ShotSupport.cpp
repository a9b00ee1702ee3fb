/*
 * Sets up the engine for a screenshot run and draws its pictures. readArguments fills one shared
 * RunOptions, which a default-built World, pictureEnding and shoot read at the moment they are
 * called, so the command line has to be read first. A World opens the screen, run and advance
 * bring a scene to the wanted moment, and shoot lends the director an offscreen renderer for one
 * frame. Much of the state sits in engine singletons, so the objects here change it when built and
 * undo their part when destroyed or finished.
 */
#include "tools/screens/ShotSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/commandline/CommandLine.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/app/AppDelegate.h"
#include "game/app/DrawingSettings.h"

namespace shots {

RunOptions& runOptions() {
    // Built on the first call and shared by every caller, so a change made through the reference
    // is seen everywhere.
    static RunOptions options;
    return options;
}

std::string pictureEnding() {
    return "-" + std::to_string(runOptions().width) + "x" + std::to_string(runOptions().height) +
           ".png";
}

bool readSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "1136x640" converts 2 fields, "1136x640a" converts 3 and
    // "1136" only 1, so just the first passes.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2) return false;
    if (w < 100 || h < 100 || w > 8000 || h > 8000) return false;
    // Written only after every test, so a refused text leaves the caller's size as it was.
    width = w;
    height = h;
    return true;
}

World::World() : World(runOptions().width, runOptions().height) {}

World::World(int width, int height)
    : width_(width), height_(height), backend_(engine::Size(width, height)) {
    const engine::Size design = AppDelegate::designSizeFor(engine::Size(width, height));
    engine::Director::getInstance()->setDesignResolutionSize(design.width, design.height,
                                                             engine::ResolutionPolicy::NO_BORDER);
}

engine::Size World::designSize() const {
    return engine::Director::getInstance()->getWinSize();
}

World::~World() {
    // This body runs before the members are destroyed, so the director lets go while backend_
    // still exists.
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
    // The centre is taken in the node's own space, (50, 20) for a 100 x 40 node, then converted so
    // that its parents' positions and scales count.
    const engine::Vec2 at = node->convertToWorldSpace({size.width / 2, size.height / 2});
    backend_.touchBegan(at);
    backend_.touchEnded(at);
    backend_.frame(0);
}

bool World::shoot(const std::string& file) {
    auto screen = engine::sdl::Screen::offscreen(width_, height_);
    if (!screen) return false;
    auto renderer = std::make_unique<engine::sdl::SdlRenderer>(screen->renderer());
    LayoutCheck check(*renderer, screen->renderer());
    engine::Director* director = engine::Director::getInstance();
    // The director gets a plain pointer to a local renderer, so the previous one must be back
    // before this function returns.
    engine::Renderer* previous = director->getRenderer();
    director->setRenderer(runOptions().check ? static_cast<engine::Renderer*>(&check)
                                             : renderer.get());
    director->mainLoop(0);
    director->setRenderer(previous);
    const bool saved = screen->savePng(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", file.c_str());
    if (!runOptions().check) return saved;
    // The findings are reported under the file name without folder and ending:
    // "out/shop-1136x640.png" gives "shop-1136x640".
    const std::string moment = std::filesystem::path(file).stem().string();
    // reportFindings stands first in the &&, so the findings are reported even when the picture
    // could not be saved.
    return reportFindings(moment, check.inspect(director->getRunningScene())) == 0 && saved;
}

void RunnerLayoutCheck::install() {
    engine::Director* director = engine::Director::getInstance();
    auto* runner = dynamic_cast<engine::sdl::SdlRenderer*>(director->getRenderer());
    // Leaves check_ empty, which finish later turns into a failing count.
    if (!runner) {
        std::fprintf(stderr, "layout check: the runner draws with no SDL renderer\n");
        return;
    }
    runner_ = runner;
    check_ = std::make_unique<LayoutCheck>(*runner, runner->sdlRenderer());
    director->setRenderer(check_.get());
}

int RunnerLayoutCheck::finish(const std::string& moment) {
    // A check that was not installed, or has already finished, counts as one failure instead of
    // passing unnoticed.
    if (!check_) return 1;
    engine::Director* director = engine::Director::getInstance();
    const int failing = reportFindings(moment, check_->inspect(director->getRunningScene()));
    // Has to come before check_.reset(), or the director would keep a pointer to a destroyed
    // renderer. A renderer set by someone else in the meantime is left alone.
    if (director->getRenderer() == check_.get()) director->setRenderer(runner_);
    check_.reset();
    return failing;
}

std::optional<int> readArguments(int argc, char** argv, const char* program, const char* usage,
                                 std::string& folder) {
    bool help = false;
    const std::vector<engine::CommandOption> table = {
        engine::flagOption("--help", [&] { help = true; }).alsoAs("-h").stopsReading(),
        engine::flagOption("--check", [] { runOptions().check = true; }),
        engine::valueOption("--size", "WIDTHxHEIGHT from 100x100 to 8000x8000, e.g. 1136x640",
                            [](const std::string& text) {
                                RunOptions& options = runOptions();
                                options.sizeGiven = true;
                                // A false result makes the option an error, and the run then stops
                                // with code 2.
                                return readSize(text, options.width, options.height);
                            }),
        engine::valueOption("--out", "a folder",
                            [&](const std::string& v) {
                                folder = v;
                                return !v.empty();
                            }),
    };
    if (std::string error = engine::readCommandLine(engine::commandArguments(argc, argv), table);
        !error.empty()) {
        std::fprintf(stderr, "%s: %s (see --help)\n", program, error.c_str());
        return 2;
    }
    // Tested before the folder, so --help alone ends with 0 and not with the complaint about
    // --out.
    if (help) {
        std::printf(
            "usage: %s --out FOLDER [--size WxH] [--check]\n%s"
            "  --size WxH  the window size of the pictures (default 1136x640)\n"
            "  --check     the layout check judges every picture: texts and buttons\n"
            "              outside their panel or the screen, texts that overlap,\n"
            "              too little contrast; what it finds fails the run\n",
            program, usage);
        return 0;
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
    // mkdtemp replaces the XXXXXX inside the string's own buffer, so `folder` then holds the real
    // name. On failure folder_ stays empty and ready() is false.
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
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(folder_, ignored);
}

void coverScreen(engine::Node* picture) {
    const engine::Size screen = engine::Director::getInstance()->getWinSize();
    const engine::Size& size = picture->getContentSize();
    picture->setPosition(screen.width / 2, screen.height / 2);
    // An empty picture keeps its scale, as the ratios would divide by zero. Otherwise the larger
    // ratio wins, never below 1: on a 1136 x 640 screen a 1000 x 800 picture gets 1.136, and a
    // 2000 x 1000 one stays at 1.
    if (size.width > 0 && size.height > 0)
        picture->setScale(std::max({1.0f, screen.width / size.width, screen.height / size.height}));
}

void useArt(const char* assets, std::initializer_list<const char*> sheets) {
    // Comes before the sheets are loaded, because their file names are looked up along the search
    // path.
    if (std::filesystem::is_directory(assets))
        engine::FileUtils::getInstance()->setSearchPaths({assets});
    DrawingSettings::apply();
    for (const char* sheet : sheets)
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
}

SilentHttp::SilentHttp() {
    auto client = std::make_unique<engine::ScriptedHttpClient>();
    // The plain pointer is taken before the move empties `client`; it serves client() while the
    // installed instance lives.
    client_ = client.get();
    engine::HttpClient::setInstance(std::move(client));
}

SilentHttp::~SilentHttp() {
    engine::HttpClient::setInstance(nullptr);
}

}  // namespace shots
