// ovantis-gallery: the widget gallery. Built with the SDL backend it opens a window (or draws
// offscreen and writes screenshots); with --headless, or without SDL, it runs on the headless
// backend for some seconds of virtual time, taps its buttons as a player would, and prints the
// scene tree.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/AppIdentity.h"
#include "engine/commandline/CommandLine.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/service/FileUtils.h"
#include "game/app/DrawingSettings.h"
#include "tools/gallery/GalleryScene.h"

#ifdef OVANTIS_WITH_SDL
#include "engine/backend/sdl/SdlApp.h"
#include "engine/scene/AppDelegate.h"
#endif

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: ovantis-gallery --headless [--seconds N] [--resources DIR]... [--help]\n"
                 "  --seconds N       virtual seconds to run (default 3, at most 3600)\n"
                 "  --resources DIR   a resource folder to search (repeatable; default: the\n"
                 "                    build's asset folder, %s, when it exists)\n"
                 "Runs every node, widget and action of the engine headless, taps the gallery's\n"
                 "buttons on the way, and prints the scene tree at the end.\n"
#ifdef OVANTIS_WITH_SDL
                 "Without --headless the gallery runs in a window, or offscreen; its options:\n"
#endif
                 ,
                 OVANTIS_GALLERY_ASSETS);
}

#ifdef OVANTIS_WITH_SDL
// The gallery as an application: a 960 x 640 design grown to the window's aspect, covering it.
class GalleryApp : public engine::AppDelegate {
public:
    bool applicationDidFinishLaunching() override {
        engine::Director* director = engine::Director::getInstance();
        // As the game does: the view first (its window title), then the design for its size.
        if (!director->hasView() && !director->createView("Ovantis")) return false;
        if (engine::FileUtils::getInstance()->getSearchPaths().empty() &&
            std::filesystem::is_directory(OVANTIS_GALLERY_ASSETS))
            engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_GALLERY_ASSETS});
        fitDesign();
        director->runWithScene(gallery::GalleryScene::create());
        return true;
    }
    void applicationScreenSizeChanged(int, int) override { fitDesign(); }

private:
    static void fitDesign() {
        engine::Director* director = engine::Director::getInstance();
        engine::Size frame = director->getFrameSize();
        engine::Size design = frame.width / frame.height > 960.0f / 640.0f
                                  ? engine::Size(frame.width / frame.height * 640, 640)
                                  : engine::Size(960, frame.height / frame.width * 960);
        director->setDesignResolutionSize(design.width, design.height,
                                          engine::ResolutionPolicy::NO_BORDER);
    }
};
#endif

}  // namespace

int main(int argc, char** argv) {
    // The gallery shows the game's art and reads the game's settings: it runs as the game does.
    engine::AppIdentity::set({"Ovantis", "Ovantis"});
    DrawingSettings::apply();
#ifdef OVANTIS_WITH_SDL
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--headless") headless = true;
    if (!headless) {
        static GalleryApp app;
        int status = engine::sdl::runApp(argc, argv, app);
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h")
                std::printf(
                    "  --headless                      run the scripted gallery headless and print "
                    "its\n"
                    "                                  tree (--headless --help for its options)\n");
        return status;
    }
#endif
    double seconds = 3;
    std::vector<std::string> folders;
    bool help = false;
    const std::vector<engine::CommandOption> table = {
        engine::flagOption("--help", [&] { help = true; }).alsoAs("-h").stopsReading(),
        engine::flagOption("--headless", nullptr),
        engine::valueOption("--seconds", "a number from 0 to 3600",
                            [&](const std::string& text) {
                                std::optional<double> value = engine::readDecimal(text);
                                if (value) seconds = *value;
                                return value && *value >= 0 && *value <= 3600;
                            }),
        engine::valueOption("--resources", "a folder",
                            [&](const std::string& folder) {
                                folders.push_back(folder);
                                return !folder.empty();
                            })
            .repeated(),
    };
    if (std::string error = engine::readCommandLine(engine::commandArguments(argc, argv), table);
        !error.empty()) {
        std::fprintf(stderr, "ovantis-gallery: %s\n", error.c_str());
        return 2;
    }
    if (help) {
        usage(stdout);
        return 0;
    }
    if (folders.empty() && std::filesystem::is_directory(OVANTIS_GALLERY_ASSETS))
        folders.push_back(OVANTIS_GALLERY_ASSETS);
    for (const std::string& folder : folders)
        if (!std::filesystem::is_directory(folder))
            std::fprintf(stderr, "warning: resource folder %s does not exist\n", folder.c_str());
    engine::FileUtils::getInstance()->setSearchPaths(folders);
    std::printf("resources: %s\n", folders.empty() ? "(none)" : folders.front().c_str());

    {
        // The headless backend as a bot drives it: taps land at the centre of the node named in
        // the script, as a finger would.
        engine::HeadlessBackend backend({960, 640});
        engine::Director* director = engine::Director::getInstance();
        director->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::NO_BORDER);
        auto* scene = gallery::GalleryScene::create();
        director->runWithScene(scene);
        backend.frame();

        // What a player does, at these virtual times: two taps, open the popup, a tap that the
        // popup's modal layer swallows, then close it.
        struct Step {
            double at;
            const char* node;
        };
        const Step script[] = {{0.5, "tap_button"},
                               {0.9, "tap_button"},
                               {1.2, "popup_button"},
                               {1.6, "tap_button"},
                               {2.2, "popup_close"}};
        double now = 0;
        for (const Step& step : script) {
            if (step.at > seconds) break;
            backend.advance(step.at - now);
            now = step.at;
            engine::Node* node = engine::findNodeByName(director->getShownScene(), step.node);
            bool claimed = engine::isNodeShown(node) && backend.tap(engine::nodeCentre(node));
            std::printf("%.2fs tap %s: %s\n", now, step.node, claimed ? "taken" : "not taken");
        }
        if (seconds > now) backend.advance(seconds - now);
        std::printf("after %.2fs: %d taps counted\n", seconds, scene->getTapCount());
        std::printf("%s", engine::describeTree(director->getShownScene()).c_str());
        director->reset();
    }
    return 0;
}
