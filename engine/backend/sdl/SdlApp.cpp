// The runner.
#include "engine/backend/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/AppOptions.h"
#include "engine/backend/sdl/InputTranslator.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlApplication.h"
#include "engine/backend/sdl/SdlAudioEngine.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/base/AppIdentity.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Director.h"
#include "engine/service/Application.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"

namespace engine::sdl {

namespace {

// The longest frame time handed to the director: after a stall (a window dragged, a debugger)
// the game moves on by this much, not by the whole stall.
constexpr double kLongestFrame = 0.25;
constexpr double kTimeEpsilon = 1e-6;

bool hasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

class FunctionDelegate : public AppDelegate {
public:
    explicit FunctionDelegate(const std::function<void()>& start) : start_(start) {}
    bool applicationDidFinishLaunching() override {
        if (start_) start_();
        return true;
    }

private:
    const std::function<void()>& start_;
};

// Writes the screenshots that are due at run time `now`; false if one could not be written.
bool takeScreenshots(std::vector<AppOptions::Screenshot>& pending, double now,
                     const Screen& screen) {
    bool ok = true;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->at > now + kTimeEpsilon) {
            ++it;
            continue;
        }
        if (screen.savePng(it->file))
            log::info("screenshot " + it->file);
        else
            ok = false;
        it = pending.erase(it);
    }
    return ok;
}

}  // namespace

int runApp(int argc, char** argv, const std::function<void()>& startScene) {
    FunctionDelegate delegate(startScene);
    return runApp(argc, argv, delegate);
}

int runApp(int argc, char** argv, AppDelegate& delegate) {
    std::string program = argc > 0 && argv[0] ? argv[0] : AppIdentity::get().folderName();
    if (auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::string error;
    std::optional<AppOptions> parsed = AppOptions::parse(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(),
                     AppOptions::usage(program).c_str());
        return 2;
    }
    AppOptions options = *parsed;
    if (options.help) {
        std::fputs(AppOptions::usage(program).c_str(), stdout);
        return 0;
    }

    if (!options.resourceFolders.empty()) {
        for (const std::string& folder : options.resourceFolders)
            if (!std::filesystem::is_directory(folder))
                log::warn("resource folder " + folder + " does not exist");
        FileUtils::getInstance()->setSearchPaths(options.resourceFolders);
    }

    SDL_SetMainReady();
    // Fingers are handled as fingers; SDL's mouse events made from them would double them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "%s: SDL failed to start: %s\n", program.c_str(), SDL_GetError());
        return 1;
    }

    bool offscreen = options.offscreen;
    if (!offscreen && !hasDisplay()) {
        log::info("no display (DISPLAY and WAYLAND_DISPLAY are unset): drawing offscreen");
        offscreen = true;
    }
    std::unique_ptr<Screen> screen;
    if (!offscreen) {
        screen = Screen::openWindow(AppIdentity::get().title, options.width, options.height);
        if (!screen) {
            log::info("no window could be opened: drawing offscreen");
            offscreen = true;
        }
    }
    if (offscreen) screen = Screen::offscreen(options.width, options.height);
    if (!screen) {
        SDL_Quit();
        return 1;
    }

    int status = 0;
    {
        // Offscreen, time is virtual: the process clock moves by each frame's time.
        std::shared_ptr<ManualClock> virtualClock;
        std::shared_ptr<Clock> systemClock;
        if (offscreen) {
            virtualClock = std::make_shared<ManualClock>();
            systemClock = Clock::set(virtualClock);
        }
        auto virtualFrame = [&](double dt) {
            virtualClock->advance(dt);
            Director::getInstance()->mainLoop(static_cast<float>(dt));
        };
        Director* director = Director::getInstance();
        int width = screen->width(), height = screen->height();
        if (screen->window()) SDL_GetWindowSize(screen->window(), &width, &height);
        director->setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
        HttpClient::setMainThreadQueue(&director->getMainThreadQueue());
        AudioEngine::setInstance(std::make_unique<SdlAudioEngine>());
        Application::setInstance(std::make_unique<SdlApplication>(!offscreen));
        SdlRenderer renderer(screen->renderer());
        director->setRenderer(&renderer);
        director->setAppDelegate(&delegate);

        std::vector<AppOptions::Screenshot> pending = options.screenshots;
        double lastScreenshot = 0;
        for (const auto& shot : pending) lastScreenshot = std::max(lastScreenshot, shot.at);
        double end = options.seconds ? *options.seconds : lastScreenshot;

        if (!director->applicationDidFinishLaunching()) {
            log::warn("the application did not launch");
            status = 1;
        } else if (offscreen) {
            // Frames run as fast as they can be drawn; the first one shows time 0.
            double now = 0;
            virtualFrame(0);
            if (!takeScreenshots(pending, now, *screen)) status = 1;
            while (now + kTimeEpsilon < end) {
                double step = std::min(director->getAnimationInterval(), end - now);
                virtualFrame(step);
                now += step;
                if (!takeScreenshots(pending, now, *screen)) status = 1;
            }
        } else {
            InputTranslator input;
            input.setWindowSize(width, height);
            const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
            Uint64 last = SDL_GetPerformanceCounter();
            double now = 0;
            bool running = true;
            bool first = true;
            while (running) {
                SDL_Event event;
                while (SDL_PollEvent(&event))
                    if (!input.handle(event)) running = false;
                if (!running) break;
                Uint64 frameStart = SDL_GetPerformanceCounter();
                double dt = first ? 0 : static_cast<double>(frameStart - last) / frequency;
                first = false;
                last = frameStart;
                dt = std::clamp(dt, 0.0, kLongestFrame);
                director->mainLoop(static_cast<float>(dt));
                now += dt;
                if (!takeScreenshots(pending, now, *screen)) status = 1;
                screen->present();
                if (options.seconds && now + kTimeEpsilon >= *options.seconds) break;
                if (!director->isAnimating()) {
                    // Stopped (in the background): wait for the system rather than spin.
                    SDL_WaitEventTimeout(nullptr, 100);
                    continue;
                }
                double spent =
                    static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
                double rest = director->getAnimationInterval() - spent;
                if (rest > 0.001) SDL_Delay(static_cast<Uint32>(rest * 1000));
            }
        }
        for (const auto& shot : pending)
            log::warn("screenshot " + shot.file + " not written: the run ended first");
        if (!pending.empty()) status = 1;

        director->applicationWillTerminate();
        AudioEngine::end();
        director->reset();  // scenes go before the renderer and its pictures
        Application::setInstance(nullptr);
        if (virtualClock) Clock::set(systemClock);
    }
    screen.reset();
    SDL_Quit();
    return status;
}

}  // namespace engine::sdl
