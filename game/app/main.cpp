// ovantis: the game on the desktop. It reads the settings file, takes the desktop host for the
// device services, and runs the game in a window when there is a display; without one it draws
// offscreen (or, with --headless, runs without drawing) and plays a route through the game by
// itself (by default from the start-up through the lobby into a round and back), writing a
// screenshot of each screen it passes when asked to.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/AppIdentity.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/commandline/CommandLine.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "engine/service/CurlHttpClient.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "game/app/AppDelegate.h"
#include "game/app/GamePlayer.h"
#include "game/app/PlayRoutes.h"
#include "game/app/PlayerBot.h"
#include "game/common/GameSettings.h"
#include "game/net/NativeHelper.h"
#include "game/net/RequestEnvelope.h"
#include "host/desktop/DesktopHost.h"

#ifdef OVANTIS_WITH_SDL
#include "engine/backend/sdl/SdlApp.h"
#endif

namespace {

constexpr double kNotificationCheckSeconds = 5;
// A windowless run that never finishes its route stops after this long (a round takes at most
// 75 calls of 5 s). Frames do not wait for real time, so every wait on the server costs frames
// of run time too: on a loaded machine the first-time route (the tutorial, then a tournament
// round) came near 1,200 s.
constexpr double kDefaultWindowlessSeconds = 2400;
// The bot wanders this long by default, and then has this long to finish its round and come back
// to the lobby before the run gives up.
constexpr double kDefaultBotMinutes = 10;
constexpr double kBotWayHomeSeconds = 1200;
// --fast: while the server has not answered, frames wait for it (real time) rather than run on.
constexpr auto kFastAnswerPoll = std::chrono::microseconds(200);
constexpr double kFastAnswerPatience = 120;

const char* const kUsage =
    "usage: ovantis [options]\n"
    "  --server URL                    the game server's base URL (origin + /Ovantis); default:\n"
    "                                  the server_url setting, else http://127.0.0.1:8080/Ovantis\n"
    "  --size WxH                      window or frame size in pixels (default 1136x640)\n"
    "  --headless                      run without drawing (no window, no screenshots); frames\n"
    "                                  at the pace of real time (a real player's client)\n"
    "  --fast                          no window, on virtual time: frames as fast as they run,\n"
    "                                  each waiting only for the server's answers, drawing\n"
    "                                  only the frames a screenshot needs\n"
    "                                  (a server that holds rounds to its clock needs a large\n"
    "                                  [rules] round_time_slack_seconds for it, and\n"
    "                                  [budget] enabled = false for many rounds)\n"
    "  --offscreen                     draw offscreen, no window (automatic without a display)\n"
    "  --screenshot FILE --at SECONDS  write the frame shown at SECONDS as a PNG (repeatable;\n"
    "                                  a run without a window lasts until the last one)\n"
    "  --screens DIR                   write a PNG of each screen the route passes into DIR\n"
    "  --route NAME                    the way a run without a window plays (default round):\n"
    "                                  round: sign-in, lobby, a round of two cards and back to\n"
    "                                  the lobby; lobby: sign-in to the lobby entry;\n"
    "                                  first-time: sign-in, the tutorial, a tournament round;\n"
    "                                  bot: a player who wanders the whole game by chance\n"
    "  --seed S                        the bot's random seed (default 1): the same seed makes\n"
    "                                  the same choices\n"
    "  --minutes M                     how long the bot wanders (default 10; run time)\n"
    "  --transcript FILE               the bot writes a line per screen and action into FILE\n"
    "  --seconds N                     quit after N seconds (offscreen: virtual time)\n"
    "  --resources DIR                 search resources in DIR (repeatable; default: the\n"
    "                                  build's asset folder)\n"
    "  --notifications                 list the local notifications the game has scheduled and\n"
    "                                  quit\n"
    "  --help                          this text\n"
    "Without a window nobody can tap, so the game plays its route itself: it takes the guest\n"
    "sign-in, says what each screen shows and ends when the route is done (exit status 1 when it\n"
    "does not get there). The settings file is $OVANTIS_SETTINGS, else "
    "~/.config/ovantis/settings.ini.\n";

bool hasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// http:// or https:// with a host, printable ASCII without spaces, queries or fragments.
bool isServerUrl(const std::string& url) {
    std::string rest;
    if (url.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else if (url.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest[0] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F || c == '?' || c == '#') return false;
    return true;
}

std::optional<double> readSeconds(const std::string& text) {
    std::optional<double> value = engine::readDecimal(text);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

std::optional<engine::Size> readSize(const std::string& text) {
    int w = 0, h = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0 ||
        w > 16384 || h > 16384)
        return std::nullopt;
    return engine::Size(static_cast<float>(w), static_cast<float>(h));
}

struct Options {
    std::string server;
    bool headless = false;
    bool offscreen = false;
    bool notifications = false;
    bool help = false;
    bool resources = false;
    bool screenshots = false;
    std::string screens;
    std::string route = PlayRoutes::all().front().first;
    bool fast = false;
    PlayerBot::Options bot = {1, kDefaultBotMinutes * 60, ""};
    std::optional<double> seconds;
    // The latest --at time (0: none).
    double lastScreenshotAt = 0;
    engine::Size size{1136, 640};
    // What the SDL runner reads.
    std::vector<std::string> runnerArgs;
};

// Takes the game's own options out and checks the runner's that the headless run reads too;
// the runner's pass on to it as given.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
    using engine::flagOption;
    using engine::valueOption;
    Options options;
    // An option the SDL runner reads: it passes on as given, once the game has read it.
    auto runner = [&options](const char* name, const char* needs, auto read) {
        return valueOption(name, needs, [&options, name, read](const std::string& v) {
            options.runnerArgs.insert(options.runnerArgs.end(), {name, v});
            return read(v);
        });
    };
    const std::vector<engine::CommandOption> table = {
        // scripts/play names the server and the screens' folder; the player's own, after
        // them, win.
        valueOption("--server", "an http:// or https:// URL with a host",
                    [&](const std::string& url) {
                        options.server = url;
                        return isServerUrl(url);
                    })
            .repeated(),
        flagOption("--headless", [&] { options.headless = true; }),
        flagOption("--fast", [&] { options.fast = true; }),
        valueOption("--seed", "a whole number of 0 or more",
                    [&](const std::string& text) {
                        auto seed = engine::readWhole(text, UINT64_MAX);
                        if (seed) options.bot.seed = *seed;
                        return seed.has_value();
                    }),
        valueOption("--minutes", "a number of minutes above 0",
                    [&](const std::string& text) {
                        auto minutes = readSeconds(text);
                        if (minutes) options.bot.seconds = *minutes * 60;
                        return minutes.has_value();
                    }),
        valueOption("--transcript", "a file",
                    [&](const std::string& file) {
                        options.bot.transcript = file;
                        return !file.empty();
                    }),
        flagOption("--notifications", [&] { options.notifications = true; }),
        flagOption("--help", [&] { options.help = true; }).alsoAs("-h"),
        valueOption("--screens", "a folder",
                    [&](const std::string& dir) {
                        options.screens = dir;
                        return !dir.empty();
                    })
            .repeated(),
        valueOption("--route", "one of " + PlayRoutes::names() + ", bot",
                    [&](const std::string& name) {
                        options.route = name;
                        return name == "bot" || PlayRoutes::find(name);
                    }),
        runner("--size", "WIDTHxHEIGHT in pixels, such as 1136x640",
               [&](const std::string& text) {
                   auto size = readSize(text);
                   if (size) options.size = *size;
                   return size.has_value();
               }),
        runner("--seconds", "a number of seconds above 0",
               [&](const std::string& text) {
                   options.seconds = readSeconds(text);
                   return options.seconds.has_value();
               }),
        flagOption("--offscreen",
                   [&] {
                       options.offscreen = true;
                       options.runnerArgs.push_back("--offscreen");
                   }),
        // The runner checks the screenshots' times; the player keeps the run going until the
        // last one.
        runner("--screenshot", "a file name",
               [&](const std::string&) { return options.screenshots = true; })
            .repeated(),
        runner("--at", "a number of seconds, 0 or more, after a --screenshot FILE",
               [&](const std::string& text) {
                   if (std::optional<double> at = readSeconds(text))
                       options.lastScreenshotAt = std::max(options.lastScreenshotAt, *at);
                   return options.screenshots = true;
               })
            .repeated(),
        runner("--resources", "a folder",
               [&](const std::string&) { return options.resources = true; })
            .repeated(),
    };
    error = engine::readCommandLine(engine::commandArguments(argc, argv), table);
    if (!error.empty()) return std::nullopt;
    if (options.headless && (options.screenshots || !options.screens.empty())) {
        error = "--headless draws nothing: screenshots need a run without --headless";
        return std::nullopt;
    }
    if (options.fast && options.headless) {
        error = "--fast and --headless are two paces: choose one";
        return std::nullopt;
    }
    if (options.fast) {
        // Without pictures to take nothing is drawn at all; with them, only their frames.
        if (options.screenshots || !options.screens.empty()) {
            options.offscreen = true;
            options.runnerArgs.push_back("--draw-only-screenshots");
        } else {
            options.headless = true;
        }
    }
    return options;
}

int listNotifications() {
    host::DesktopHost desktop(host::DesktopHost::Options{});
    std::vector<host::LocalNotification> list = desktop.notificationLog().load();
    if (list.empty()) {
        std::printf("No local notifications are scheduled (%s).\n",
                    desktop.notificationLog().path().c_str());
        return 0;
    }
    std::printf("%zu local notifications scheduled (%s):\n", list.size(),
                desktop.notificationLog().path().c_str());
    for (const host::LocalNotification& n : list) {
        std::time_t due = static_cast<std::time_t>(n.due);
        std::tm local{};
        localtime_r(&due, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        std::printf("  %8d  %s  %s | %s\n", n.id, when, n.title.c_str(), n.body.c_str());
    }
    return 0;
}

// Shows due notifications every few seconds while the game runs.
void deliverNotificationsNowAndThen(engine::Node* holder) {
    engine::Director::getInstance()->getScheduler()->schedule(
        [](float) {
            if (auto* desktop = dynamic_cast<host::DesktopHost*>(NativeHelper::getHost()))
                desktop->deliverDueNotifications();
        },
        holder, static_cast<float>(kNotificationCheckSeconds), false, "deliverNotifications");
}

// Until every request sent has its answer in the main-thread queue (or the server has had a long
// while): a frame on virtual time then sees the answer as soon as a player would.
void waitForAnswers() {
    auto* client = dynamic_cast<engine::CurlHttpClient*>(engine::HttpClient::getInstance());
    if (!client) return;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kFastAnswerPatience);
    while (client->pendingCount() > 0 && std::chrono::steady_clock::now() < until) {
        if (!engine::Director::getInstance()->getMainThreadQueue().empty()) return;
        std::this_thread::sleep_for(kFastAnswerPoll);
    }
}

// Launches the delegate and hands the player and the notifications their ticks.
class GameApp : public AppDelegate {
public:
    GameApp(GamePlayer* player, bool fast) : player_(player), fast_(fast) {}
    bool applicationDidFinishLaunching() override {
        if (!AppDelegate::applicationDidFinishLaunching()) return false;
        holder_ = engine::Node::create();
        deliverNotificationsNowAndThen(holder_.get());
        // On virtual time a frame waits for the answers still out, so the game sees them when a
        // player would, however fast the frames run.
        if (fast_)
            engine::Director::getInstance()->getScheduler()->schedule(
                [](float) { waitForAnswers(); }, holder_.get(), 0, false, "waitForAnswers");
        if (player_) player_->start();
        return true;
    }

private:
    GamePlayer* player_;
    bool fast_;
    engine::RefPtr<engine::Node> holder_;
};

// How long a windowless run may take to finish its route.
double windowlessLimit(const Options& options) {
    return options.route == "bot"
               ? std::max(kDefaultWindowlessSeconds, options.bot.seconds + kBotWayHomeSeconds)
               : kDefaultWindowlessSeconds;
}

int runHeadless(const Options& options, GameApp& app) {
    // Frames step on virtual time; what the run dates and stores takes the real calendar.
    engine::HeadlessBackend backend(options.size, engine::FrameDates::System);
    engine::HttpClient::setMainThreadQueue(&engine::Director::getInstance()->getMainThreadQueue());
    const double limit = options.seconds.value_or(windowlessLimit(options));
    int status = 0;
    if (!backend.launch(app)) {
        engine::log::warn("the application did not launch");
        status = 1;
    } else {
        // Frames at the pace of real time, so the server's answers come when they would; or,
        // --fast, on virtual time, each frame waiting only for the answers still out.
        const double interval = engine::Director::getInstance()->getAnimationInterval();
        const auto start = std::chrono::steady_clock::now();
        double ran = 0;
        while (!backend.hasEnded() && ran < limit) {
            backend.frame(static_cast<float>(interval));
            ran += interval;
            if (options.fast) continue;
            auto due = start + std::chrono::duration<double>(ran);
            std::this_thread::sleep_until(due);
        }
        if (!backend.hasEnded()) backend.terminate();
    }
    engine::Director::getInstance()->reset();
    engine::HttpClient::setMainThreadQueue(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    engine::AppIdentity::set({"Ovantis", "Ovantis"});

    std::string error;
    std::optional<Options> parsed = parse(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "ovantis: %s\n", error.c_str());
        return 2;
    }
    Options options = *parsed;
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.notifications) return listNotifications();

    GameSettings::load(engine::Settings::getInstance());
    if (!options.server.empty()) RequestEnvelope::setBaseUrl(options.server);
    if (!options.resources && std::filesystem::is_directory(OVANTIS_GAME_ASSETS))
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_GAME_ASSETS});

#ifdef OVANTIS_WITH_SDL
    const bool window = !options.headless && !options.offscreen && hasDisplay();
#else
    const bool window = false;
    options.headless = true;
#endif
    host::DesktopHost::Options hostOptions;
    hostOptions.askWithDialog = window;
    NativeHelper::setHost(std::make_unique<host::DesktopHost>(hostOptions));
    std::printf("ovantis: server %s\n", RequestEnvelope::baseUrl().c_str());
    if (!window)
        std::printf("ovantis: no window (%s): playing the route \"%s\"\n",
                    options.headless ? "--headless"
                    : hasDisplay()   ? "--offscreen"
                                     : "no display",
                    options.route.c_str());

    std::unique_ptr<GamePlayer> player;
    GamePlayer::Hooks hooks;
    if (!window) {
        hooks.tap = [](const engine::Vec2& at) {
            auto* touches = engine::Director::getInstance()->getEventDispatcher();
            bool taken = touches->touchBegan(0, at);
            touches->touchEnded(0, at);
            return taken;
        };
        hooks.swipe = [](const engine::Vec2& from, const engine::Vec2& to) {
            constexpr int kSteps = 8;
            auto* touches = engine::Director::getInstance()->getEventDispatcher();
            bool taken = touches->touchBegan(0, from);
            for (int i = 1; i <= kSteps; ++i)
                touches->touchMoved(0, from + (to - from) * (static_cast<float>(i) / kSteps));
            touches->touchEnded(0, to);
            return taken;
        };
    }
#ifdef OVANTIS_WITH_SDL
    if (!options.screens.empty())
        hooks.screenshot = [](const std::string& file) {
            return engine::sdl::requestScreenshot(file);
        };
#endif
    if (window && !options.screens.empty()) {
        std::fprintf(stderr, "ovantis: --screens is for runs without a window (--offscreen)\n");
        return 2;
    }
    if (!window && options.route == "bot") {
        // The game's own chance (cards, calls, the crowd) follows the bot's seed too, so a seed
        // on virtual time plays the same game again.
        engine::Random::set(
            std::make_shared<engine::SeededRandom>(options.bot.seed * 0xD1B54A32D192ED03ull + 3));
    }
    if (!window) {
        std::vector<PlayStep> route = options.route == "bot" ? PlayerBot::route(options.bot)
                                                             : PlayRoutes::find(options.route)();
        player = std::make_unique<GamePlayer>(hooks, std::move(route), options.screens, started);
        // A --screenshot asked for later than the route's end is still drawn.
        player->keepRunningUntil(options.lastScreenshotAt);
    }

    GameApp app(player.get(), options.fast);
    int status = 0;
    if (options.headless) {
        status = runHeadless(options, app);
    } else {
#ifdef OVANTIS_WITH_SDL
        std::vector<std::string> args = options.runnerArgs;
        if (!window && !options.seconds) {
            args.push_back("--seconds");
            args.push_back(std::to_string(static_cast<long long>(
                std::max(windowlessLimit(options), std::ceil(options.lastScreenshotAt) + 1))));
        }
        std::vector<char*> argvRunner;
        argvRunner.push_back(argv[0]);
        for (std::string& a : args) argvRunner.push_back(a.data());
        // Offscreen frames step on virtual time; the dates are the real ones all the same.
        status = engine::sdl::runApp(static_cast<int>(argvRunner.size()), argvRunner.data(), app,
                                     engine::FrameDates::System);
#endif
    }
    NativeHelper::setHost(nullptr);
    if (status == 0 && !window && player && !player->finished()) {
        std::fprintf(stderr, "ovantis: %s\n",
                     player->failure().empty() ? "the run ended before its route did"
                                               : player->failure().c_str());
        status = 1;
    }
    return status;
}
