// The runner.
#include "engine/backend/sdl/SdlApp.h"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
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
#include "engine/commandline/CommandLine.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Director.h"
#include "engine/service/Application.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"

namespace engine::sdl {

namespace {

// The longest frame time handed to the director: after a stall (a window dragged, a debugger)
// the game moves on by this much, not by the whole stall.
constexpr double kLongestFrame = 0.25;
constexpr double kTimeEpsilon = 1e-6;
// Blocks from this size up (pictures, pieces, decoded sounds) get their own mapping, which goes
// back to the system when they are freed. glibc otherwise raises this bound to the largest block
// freed so far, after which pictures come from the heap and their memory stays with the process
// after a scene lets them go (about 10 MB more at the peak of a round).
constexpr int kOwnMappingFrom = 128 * 1024;

// A variable that is set but empty counts as unset.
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
    // An empty function is allowed: nothing is started and the launch still succeeds.
    bool applicationDidFinishLaunching() override {
        if (start_) start_();
        return true;
    }

private:
    // A reference, not a copy: the function must outlive the delegate. In runApp it does, since
    // both last for the whole call.
    const std::function<void()>& start_;
};

// The runner's view: a window titled as the application names it or, offscreen, a surface on
// virtual time (the process clock then moves by each frame's time; its dates are fixed or the
// system's, as the run says). Opened once, at launch.
class RunnerView : public ViewHost {
public:
    RunnerView(const AppOptions& options, bool offscreen, FrameDates dates)
        : options_(options), offscreen_(offscreen), dates_(dates) {}
    ~RunnerView() override {
        Director* director = Director::getInstance();
        if (director->getViewHost() == this) director->setViewHost(nullptr);
        if (renderer_ && director->getRenderer() == renderer_.get()) director->setRenderer(nullptr);
        renderer_.reset();
        screen_.reset();
        if (virtualClock_) Clock::set(systemClock_);
    }

    bool openView(const std::string& name) override {
        if (!offscreen_) {
            screen_ = Screen::openWindow(name, options_.width, options_.height);
            if (!screen_) log::info("no window could be opened: drawing offscreen");
        }
        if (!screen_) screen_ = Screen::offscreen(options_.width, options_.height);
        if (!screen_) return false;
        if (screen_->isOffscreen()) {
            virtualClock_ = makeFrameClock(dates_);
            systemClock_ = Clock::set(virtualClock_);
        }
        Director* director = Director::getInstance();
        int width = screen_->width(), height = screen_->height();
        if (screen_->window()) SDL_GetWindowSize(screen_->window(), &width, &height);
        renderer_ = std::make_unique<SdlRenderer>(screen_->renderer());
        director->setRenderer(renderer_.get());
        director->setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
        return true;
    }

    Screen* screen() const { return screen_.get(); }
    // One offscreen frame of `dt` seconds of virtual time, drawn or only run.
    void virtualFrame(double dt, bool draw = true) {
        if (virtualClock_) virtualClock_->advance(dt);
        Director* director = Director::getInstance();
        if (!draw) director->setRenderer(nullptr);
        director->mainLoop(static_cast<float>(dt));
        if (!draw) director->setRenderer(renderer_.get());
    }

private:
    const AppOptions& options_;
    bool offscreen_;
    FrameDates dates_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<SdlRenderer> renderer_;
    std::shared_ptr<ManualClock> virtualClock_;
    std::shared_ptr<Clock> systemClock_;
};

// The safe_area_insets setting: "left, top, right, bottom" in window pixels (a desktop has no
// cut-outs; the setting lets a developer see a phone's). Anything else is a warning and no insets.
SafeAreaInsets safeAreaInsetsFromSettings() {
    std::string text = Settings::getInstance().getString("safe_area_insets");
    if (text.empty()) return {};
    float values[4];
    char extra = 0;
    if (std::sscanf(text.c_str(), " %f , %f , %f , %f %c", &values[0], &values[1], &values[2],
                    &values[3], &extra) != 4) {
        log::warn("safe_area_insets: \"" + text +
                  "\" is not four numbers (left, top, right, bottom); no insets");
        return {};
    }
    for (float v : values) {
        if (!std::isfinite(v) || v < 0 || v > 100000) {
            log::warn("safe_area_insets: \"" + text +
                      "\" holds a value that is no pixel count; no insets");
            return {};
        }
    }
    return {values[0], values[1], values[2], values[3]};
}

// Writes the screenshots that are due at run time `now`; false if one could not be written.
bool takeScreenshots(std::vector<AppOptions::Screenshot>& pending, double now,
                     const Screen& screen) {
    bool ok = true;
    for (auto it = pending.begin(); it != pending.end();) {
        // A shot is taken on the first frame at or after its time: one due at 0.15 with frames
        // every 0.1 shows the frame at 0.2.
        if (it->at > now + kTimeEpsilon) {
            ++it;
            continue;
        }
        if (screen.savePng(it->file))
            log::info("screenshot " + it->file);
        else
            ok = false;
        // Erased whether or not it was written, so a failing file is tried once and not again
        // every frame. What is left in the list at the end was never due.
        it = pending.erase(it);
    }
    return ok;
}

// The running runner's screenshots still to write; null while none runs.
std::vector<AppOptions::Screenshot>* runningScreenshots = nullptr;

// The runner's options, and the resource folders they name in place; the exit status when the
// run stops there (--help, or an option it cannot use).
std::optional<int> readOptions(int argc, char** argv, const std::string& program,
                               AppOptions& options) {
    std::string error;
    std::optional<AppOptions> parsed = AppOptions::parse(commandArguments(argc, argv), error);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }
    options = *parsed;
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
    return std::nullopt;
}

// Offscreen: frames run on virtual time until `end`; returns 1 when a screenshot could not be
// written.
int runOffscreen(Director* director, RunnerView& view, const AppOptions& options,
                 std::vector<AppOptions::Screenshot>& pending, double end) {
    int status = 0;
    // Frames run as fast as they can be drawn; the first one shows time 0. SDL's events
    // carry an interrupt or a termination signal as a quit, which ends the run as closing
    // the window does (the application is told it terminates).
    const bool events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    const Screen& screen = *view.screen();
    double now = 0;
    view.virtualFrame(0);
    if (!takeScreenshots(pending, now, screen)) status = 1;
    while (now + kTimeEpsilon < end && !director->hasEnded()) {
        if (events && SDL_QuitRequested()) {
            log::info("asked to quit: the run ends");
            break;
        }
        double step = std::min(director->getAnimationInterval(), end - now);
        // With only the screenshots' frames drawn, a frame is drawn when a picture is
        // due after it (one asked for during the run is due at once).
        bool draw = !options.drawOnlyScreenshots;
        for (const auto& shot : pending)
            if (shot.at <= now + step + kTimeEpsilon) draw = true;
        view.virtualFrame(step, draw);
        now += step;
        // A picture asked for in a frame that was not drawn is written after the next.
        if (draw && !takeScreenshots(pending, now, screen)) status = 1;
    }
    return status;
}

// In a window: frames on real time until the window closes, the application ends or the run's
// seconds have passed; returns 1 when a screenshot could not be written.
int runInWindow(Director* director, RunnerView& view, const AppOptions& options,
                std::vector<AppOptions::Screenshot>& pending) {
    int status = 0;
    Screen& screen = *view.screen();
    int width = 0, height = 0;
    SDL_GetWindowSize(screen.window(), &width, &height);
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
        if (!takeScreenshots(pending, now, screen)) status = 1;
        screen.present();
        if (director->hasEnded()) break;
        if (options.seconds && now + kTimeEpsilon >= *options.seconds) break;
        if (!director->isAnimating()) {
            // Stopped (in the background): wait for the system rather than spin.
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
        double rest = director->getAnimationInterval() - spent;
        if (rest > 0.001) SDL_Delay(static_cast<Uint32>(rest * 1000));
    }
    return status;
}

}  // namespace

bool requestScreenshot(const std::string& file) {
    if (!runningScreenshots || file.empty()) return false;
    runningScreenshots->push_back({file, 0});
    return true;
}

int runApp(int argc, char** argv, const std::function<void()>& startScene) {
    FunctionDelegate delegate(startScene);
    return runApp(argc, argv, delegate);
}

int runApp(int argc, char** argv, AppDelegate& delegate) {
    return runApp(argc, argv, delegate, FrameDates::Virtual);
}

int runApp(int argc, char** argv, AppDelegate& delegate, FrameDates dates) {
    std::string program = argc > 0 && argv[0] ? argv[0] : AppIdentity::get().folderName();
    if (auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    AppOptions options;
    if (std::optional<int> stop = readOptions(argc, argv, program, options)) return *stop;

#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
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

    int status = 0;
    {
        Director* director = Director::getInstance();
        RunnerView view(options, offscreen, dates);
        director->setViewHost(&view);
        // The size the view will have, so a launch reads it before the view is open.
        director->setFrameSize(
            Size(static_cast<float>(options.width), static_cast<float>(options.height)));
        director->setSafeAreaInsets(safeAreaInsetsFromSettings());
        HttpClient::setMainThreadQueue(&director->getMainThreadQueue());
        AudioEngine::setInstance(std::make_unique<SdlAudioEngine>());
        Application::setInstance(std::make_unique<SdlApplication>(!offscreen));
        director->setAppDelegate(&delegate);

        std::vector<AppOptions::Screenshot> pending = options.screenshots;
        double lastScreenshot = 0;
        for (const auto& shot : pending) lastScreenshot = std::max(lastScreenshot, shot.at);
        double end = options.seconds ? *options.seconds : lastScreenshot;
        runningScreenshots = &pending;

        bool launched = director->applicationDidFinishLaunching();
        // An application that named no view of its own gets one titled as it is.
        if (launched && !director->hasView()) director->createView(AppIdentity::get().title);
        if (!launched) {
            log::warn("the application did not launch");
            status = 1;
        } else if (!view.screen()) {
            status = 1;
        } else if (view.screen()->isOffscreen()) {
            status = runOffscreen(director, view, options, pending, end);
        } else {
            status = runInWindow(director, view, options, pending);
        }
        runningScreenshots = nullptr;
        for (const auto& shot : pending)
            log::warn("screenshot " + shot.file + " not written: the run ended first");
        if (!pending.empty()) status = 1;

        director->applicationWillTerminate();
        AudioEngine::end();
        director->reset();  // scenes go before the renderer and its pictures
        Application::setInstance(nullptr);
        HttpClient::setMainThreadQueue(nullptr);
    }
    SDL_Quit();
    return status;
}

}  // namespace engine::sdl
