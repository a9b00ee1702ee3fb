// The runner: its options, and whole offscreen runs on virtual time that write screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <csignal>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/AppOptions.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/base/AppIdentity.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/service/Settings.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/EditBox.h"

namespace engine::sdl::test {
namespace {

// A value may follow its option as the next argument or after an equals sign, as "--at=3" does.
// Each --at belongs to the screenshot named before it, so 1.5 goes to a.png and 3 to b.png.
TEST(AppOptionsTest, ReadsWhatItCanUse) {
    std::string error;
    auto options = AppOptions::parse(
        {"--screenshot", "a.png", "--at", "1.5", "--screenshot", "b.png", "--at=3", "--size",
         "960x640", "--offscreen", "--seconds", "4", "--resources", "assets"},
        error);
    // The fatal form stops the test here, since the following lines dereference the options and
    // index both screenshots.
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->screenshots.size(), 2u);
    EXPECT_EQ(options->screenshots[0].file, "a.png");
    EXPECT_DOUBLE_EQ(options->screenshots[0].at, 1.5);
    EXPECT_EQ(options->screenshots[1].file, "b.png");
    EXPECT_DOUBLE_EQ(options->screenshots[1].at, 3);
    EXPECT_EQ(options->width, 960);
    EXPECT_EQ(options->height, 640);
    EXPECT_TRUE(options->offscreen);
    EXPECT_EQ(options->seconds, 4.0);
    EXPECT_EQ(options->resourceFolders, std::vector<std::string>{"assets"});

    // A screenshot without --at is due at time 0, and the run length stays unset rather than
    // becoming 0, so a caller can tell "no limit given" from a number.
    auto defaults = AppOptions::parse({"--screenshot", "first.png"}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->width, 1136);
    EXPECT_EQ(defaults->height, 640);
    EXPECT_DOUBLE_EQ(defaults->screenshots[0].at, 0);
    EXPECT_FALSE(defaults->seconds);
}

// A window draws with the software renderer when OpenGL itself runs on the processor.
TEST(ScreenTest, KnowsTheOpenGlRasterizersThatRunOnTheProcessor) {
    // The match ignores case, and "LLVM" alone is not enough: one hardware driver's string
    // contains "LLVM 15.0.6" and must still count as hardware. An empty or null name counts as
    // hardware too.
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesSoftwareRasterizer(c.renderer), c.software)
            << (c.renderer ? c.renderer : "(null)");
}

// Some of these are wrong by their order, not their form: --at needs a screenshot before it, and
// one screenshot takes a single --at. "nan" and "inf" read as floating-point numbers, so the
// parser has to refuse them separately, along with a run of 0 seconds.
TEST(AppOptionsTest, RefusesWhatItCannotUse) {
    const std::vector<std::vector<std::string>> refused = {
        {"--size", "960"},
        {"--size", "0x640"},
        {"--size", "960x-1"},
        {"--size", "99999x640"},
        {"--size", "axb"},
        {"--size"},
        {"--at", "1"},
        {"--screenshot", "a.png", "--at", "1", "--at", "2"},
        {"--screenshot"},
        {"--screenshot", "a.png", "--at", "-1"},
        {"--screenshot", "a.png", "--at", "soon"},
        {"--seconds", "0"},
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--resources"},
        {"--fullscreen"},
        {"stray"},
    };
    for (const auto& args : refused) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check that this one explains itself.
        std::string error;
        // The argument count in the message tells apart cases with the same first word, such as
        // "--size" alone and "--size 960".
        EXPECT_FALSE(AppOptions::parse(args, error)) << args.front() << " " << args.size();
        EXPECT_FALSE(error.empty());
    }
}

// Reads a PNG's pixel (x, y from the top left).
SDL_Color pngPixel(const std::string& file, int x, int y, int* width = nullptr,
                   int* height = nullptr) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // A fatal assertion cannot be used in a function that returns a value, so a failed load is
    // recorded here and the next line returns an all-zero colour.
    EXPECT_TRUE(loaded) << file << ": " << IMG_GetError();
    if (!loaded) return {};
    // A PNG may load in several layouts; converting to one packed 32-bit format lets the shifts
    // below pick out the channels whatever the file held.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (width) *width = s->w;
    if (height) *height = s->h;
    // Rows are pitch bytes apart, which can be more than four times the width, so the row is found
    // in bytes and the column in whole pixels. The caller must keep x and y inside the picture.
    Uint32 v = static_cast<const Uint32*>(
        static_cast<const void*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch))[x];
    SDL_FreeSurface(s);
    // Each cast keeps the low byte. Opaque blue is 0xFF0000FF: shifted by 16 it is 0xFF00, whose
    // low byte gives red 0, and unshifted it gives blue 255. Alpha is reported as 255 whatever the
    // file holds.
    return SDL_Color{static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v),
                     255};
}

// A delegate whose scene is red and turns blue after one second.
class TurningDelegate : public AppDelegate {
public:
    // When false, the launch is refused before any scene exists, and the run is expected to return
    // 1.
    bool launch = true;
    // The -1 values mark that termination has not been reported, since a finished run leaves times
    // of 0 or more.
    double endedAt = -1;
    double clockAtEnd = -1;
    int64_t wallAtEnd = -1;
    Size frameSize;
    bool applicationDidFinishLaunching() override {
        // Read before the refusal below, so the size the runner gave the frame is recorded either
        // way.
        frameSize = Director::getInstance()->getFrameSize();
        if (!launch) return false;
        Scene* scene = Scene::create();
        LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255));
        scene->addChild(layer);
        // Pictures taken before and after 1 s differ in colour, which lets a test prove from a
        // pixel which moment a screenshot shows.
        layer->scheduleOnce([layer](float) { layer->setColor(Color3B(0, 0, 255)); }, 1.0f, "turn");
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationWillTerminate() override {
        // The times are taken here because the run's own clock and director state are replaced
        // once the run returns; reading them afterwards would give other values.
        endedAt = Director::getInstance()->getTotalTime();
        clockAtEnd = Clock::get().monotonicSeconds();
        wallAtEnd = Clock::get().wallSeconds();
    }
};

// Runs the whole application in-process through the same entry a main function would use. Each
// test writes to its own temporary folder, named by process id and test name, so tests running
// side by side do not meet in one folder.
class AppTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("ovantis-sdl-app-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left. The folder is not created
        // here, so a screenshot written below it relies on the run to make the directories.
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        EngineTest::TearDown();
    }
    int run(std::vector<std::string> args, AppDelegate& delegate,
            FrameDates dates = FrameDates::Virtual) {
        // The program name takes the place of argv[0]. It must go in before the pointers are
        // collected, because inserting moves the strings and would leave the pointers stale.
        args.insert(args.begin(), "ovantis-test");
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which is a copy owned by this call and stays
        // unchanged until runApp returns.
        for (std::string& a : args) argv.push_back(a.data());
        return runApp(static_cast<int>(argv.size()), argv.data(), delegate, dates);
    }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

// The two shots lie on either side of the turn at 1 s: red at 0.5 s, blue at 1.5 s. The second
// also goes into a subfolder that does not exist yet.
TEST_F(AppTest, OffscreenRunWritesEachScreenshotAtItsTime) {
    TurningDelegate delegate;
    int status = run({"--offscreen", "--size", "320x200", "--screenshot", file("early.png"), "--at",
                      "0.5", "--screenshot", file("shots/late.png"), "--at", "1.5"},
                     delegate);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(delegate.frameSize.width, 320);
    EXPECT_EQ(delegate.frameSize.height, 200);
    int w = 0, h = 0;
    SDL_Color early = pngPixel(file("early.png"), 10, 10, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(early.r, 255);
    EXPECT_EQ(early.b, 0);
    SDL_Color late = pngPixel(file("shots/late.png"), 300, 190);
    EXPECT_EQ(late.r, 0);
    EXPECT_EQ(late.b, 255);
    // Without --seconds the run ends with its last screenshot; time was virtual throughout.
    EXPECT_NEAR(delegate.endedAt, 1.5, 1e-6);
    // The director's total and the clock itself both stand at 1.5 s, so timers and clock readers
    // saw the same virtual time.
    EXPECT_NEAR(delegate.clockAtEnd, 1.5, 1e-6);
}

// Counts the frames in which it was drawn.
class DrawCounter : public Node {
public:
    static DrawCounter* create() { return makeAutoreleased<DrawCounter>(); }
    void draw(Renderer&, const AffineTransform&, uint8_t) override { ++draws; }
    // Shared by all instances because the test keeps no pointer to the node; it has to be zeroed
    // before each run.
    static inline int draws = 0;
};

TEST_F(AppTest, DrawingOnlyTheScreenshotsFramesStillRunsEveryFrameAndShootsTheRightOne) {
    struct Counting : TurningDelegate {
        std::string asked;
        bool applicationDidFinishLaunching() override {
            // The base launch goes first, since it makes the running scene that the counter and
            // the request are added to.
            if (!TurningDelegate::applicationDidFinishLaunching()) return false;
            Scene* scene = Director::getInstance()->getRunningScene();
            scene->addChild(DrawCounter::create());
            // A picture asked for during the run, after the turn to blue.
            scene->scheduleOnce([this](float) { requestScreenshot(asked); }, 1.2f, "ask");
            return true;
        }
    };
    // The same scene runs in both modes, and pictures, colours and end time must agree; the number
    // of draws is what may differ.
    for (bool only : {false, true}) {
        SCOPED_TRACE(only ? "--draw-only-screenshots" : "every frame drawn");
        DrawCounter::draws = 0;
        Counting delegate;
        delegate.asked = file("asked.png");
        std::vector<std::string> args = {"--size", "320x200", "--screenshot", file("late.png"),
                                         "--at",   "1.5",     "--seconds",    "2"};
        // --draw-only-screenshots is passed without --offscreen, so it has to bring about a
        // windowless run by itself.
        args.insert(args.begin(), only ? "--draw-only-screenshots" : "--offscreen");
        ASSERT_EQ(run(args, delegate), 0);
        // The picture is of its own moment: the scene turned blue at 1 s.
        SDL_Color late = pngPixel(file("late.png"), 300, 190);
        EXPECT_EQ(late.r, 0);
        EXPECT_EQ(late.b, 255);
        SDL_Color asked = pngPixel(file("asked.png"), 10, 10);
        EXPECT_EQ(asked.r, 0);
        EXPECT_EQ(asked.b, 255);
        EXPECT_NEAR(delegate.endedAt, 2.0, 1e-6) << "every frame ran";
        // Two seconds in steps of 1/60 s are about 120 frames, hence more than 100 draws. With the
        // option, three are enough: the first frame, the picture asked for at 1.2 s and the one
        // due at 1.5 s.
        if (only)
            EXPECT_LE(DrawCounter::draws, 3) << "the first frame and the pictures'";
        else
            EXPECT_GT(DrawCounter::draws, 100);
        // Removed so that the second pass cannot succeed by reading the first pass's pictures.
        std::filesystem::remove(file("late.png"));
        std::filesystem::remove(file("asked.png"));
    }
}

TEST_F(AppTest, APlayersOffscreenRunStepsFramesOnVirtualTimeButDatesByTheRealClock) {
    TurningDelegate fixed;
    EXPECT_EQ(run({"--offscreen", "--size", "32x32", "--seconds", "40"}, fixed), 0);
    // Virtual dates start from a new ManualClock's fixed wall time and advance with the frames, so
    // 40 s of frames give exactly that start plus 40.
    EXPECT_EQ(fixed.wallAtEnd, ManualClock().wallSeconds() + 40) << "the same dates every run";

    TurningDelegate player;
    // The real time before and after brackets the player's run. Forty virtual seconds pass in far
    // less real time, so a date that followed the frames would land beyond the upper bound.
    const int64_t before = std::time(nullptr);
    EXPECT_EQ(
        run({"--offscreen", "--size", "32x32", "--seconds", "40"}, player, FrameDates::System), 0);
    EXPECT_NEAR(player.clockAtEnd, 40, 1e-6) << "frames on virtual time";
    EXPECT_NEAR(player.endedAt, 40, 1e-3);
    EXPECT_GE(player.wallAtEnd, before);
    EXPECT_LE(player.wallAtEnd, static_cast<int64_t>(std::time(nullptr)));
    // The pointer cast gives null when the installed clock is of another type, which shows that
    // the run put its FrameClock away.
    EXPECT_EQ(dynamic_cast<FrameClock*>(&Clock::get()), nullptr) << "the run's clock is gone";
}

TEST_F(AppTest, WithoutADisplayItDrawsOffscreenAndSaysSo) {
    // Copied into strings because the pointers getenv returns may not survive the unsetenv calls
    // below. An empty string stands for a variable that was not set.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> infos;
    // The sink holds a reference to infos, so it is taken out again right after the run, before
    // that vector goes away.
    log::setSink([&infos](std::string_view level, std::string_view message) {
        if (level == "info") infos.emplace_back(message);
    });
    TurningDelegate delegate;
    // No --offscreen here: the runner has to fall back by itself when neither display variable is
    // set.
    int status =
        run({"--seconds", "2", "--size", "64x48", "--screenshot", file("a.png")}, delegate);
    log::setSink(nullptr);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(file("a.png")));
    EXPECT_NEAR(delegate.endedAt, 2, 1e-6);
    // Counts the lines so that the notice is given once for the run and not repeated with the
    // frames.
    int offscreenLines = 0;
    for (const auto& line : infos)
        if (line.find("drawing offscreen") != std::string::npos) ++offscreenLines;
    EXPECT_EQ(offscreenLines, 1);
}

// The exit status separates the outcomes: 1 for a run that failed or missed a screenshot, 2 for
// options that cannot be used, 0 for success, which includes --help.
TEST_F(AppTest, FailuresAreReportedInTheExitStatus) {
    TurningDelegate refuses;
    refuses.launch = false;
    EXPECT_EQ(run({"--offscreen", "--screenshot", file("never.png")}, refuses), 1);
    EXPECT_FALSE(std::filesystem::exists(file("never.png")));

    TurningDelegate fine;
    // A screenshot that cannot be written, and one the run ends before.
    EXPECT_EQ(run({"--offscreen", "--size", "32x32", "--screenshot", "/proc/no-such/x.png"}, fine),
              1);
    // The run stops at 1 s while the picture is due at 5 s. A screenshot never taken counts as a
    // failure, even though the run itself ended normally.
    EXPECT_EQ(run({"--offscreen", "--size", "32x32", "--seconds", "1", "--screenshot",
                   file("too-late.png"), "--at", "5"},
                  fine),
              1);
    EXPECT_FALSE(std::filesystem::exists(file("too-late.png")));

    EXPECT_EQ(run({"--size", "big"}, fine), 2);
    EXPECT_EQ(run({"--help"}, fine), 0);
}

// An application that names its view at launch (or leaves it to the runner), reads the safe
// area once the view is open, and may end the program from its scene.
class NamingDelegate : public AppDelegate {
public:
    std::string viewName;  // "" leaves the view to the runner
    double endAt = -1;     // when the scene ends the program (-1: never)
    double signalAt = -1;  // when the process is sent SIGTERM (-1: never)
    std::string nameAtTeardown;
    Rect safeArea, visible;
    double endedAt = -1;
    int terminations = 0;
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        // The view is made before the rectangles are read, because they describe it. If it cannot
        // be made, the launch is refused.
        if (!viewName.empty() && !director->createView(viewName)) return false;
        safeArea = director->getSafeAreaRect();
        visible = director->getVisibleRect();
        Scene* scene = Scene::create();
        if (endAt >= 0)
            scene->scheduleOnce([](float) { Director::getInstance()->end(); },
                                static_cast<float>(endAt), "end");
        // std::raise returns after the handler has run, so the frame carries on and the run loop
        // stops later. Without a handler in place, SIGTERM would end the test process itself.
        if (signalAt >= 0)
            scene->scheduleOnce([](float) { std::raise(SIGTERM); }, static_cast<float>(signalAt),
                                "signal");
        director->runWithScene(scene);
        return true;
    }
    void applicationWillTerminate() override {
        ++terminations;
        // Read during termination, while the director still has its view; after the run a fresh
        // director has taken its place.
        nameAtTeardown = Director::getInstance()->getViewName();
        endedAt = Director::getInstance()->getTotalTime();
    }
};

TEST_F(AppTest, TheApplicationNamesItsViewOrTheRunnerTitlesItAfterTheApplication) {
    NamingDelegate naming;
    naming.viewName = "Ovantis";
    EXPECT_EQ(run({"--offscreen", "--size", "64x48", "--seconds", "0.1"}, naming), 0);
    EXPECT_EQ(naming.nameAtTeardown, "Ovantis");
    EXPECT_EQ(naming.visible, Rect(0, 0, 64, 48)) << "the view is open when the launch reads it";

    // The identity has two names, and the second, written with a space, is the one expected as the
    // title. It is global state, so it is set before the run and reset after the check to keep it
    // from later tests.
    ASSERT_TRUE(AppIdentity::set({"Sky-Garden", "Sky Garden"}));
    NamingDelegate silent;
    EXPECT_EQ(run({"--offscreen", "--size", "64x48", "--seconds", "0.1"}, silent), 0);
    EXPECT_EQ(silent.nameAtTeardown, "Sky Garden");
    AppIdentity::reset();
}

TEST_F(AppTest, EndingTheProgramEndsTheRunCleanly) {
    NamingDelegate ending;
    ending.endAt = 0.5;
    EXPECT_EQ(run({"--offscreen", "--size", "64x48", "--seconds", "30"}, ending), 0);
    // A timer fires on the first frame at or after its time, so the end may come up to one frame
    // late: at most about 0.517 s.
    EXPECT_NEAR(ending.endedAt, 0.5, 1.0 / 60 + 1e-6) << "the run stops at the end, not at 30 s";
    EXPECT_EQ(ending.terminations, 1);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_FALSE(Director::getInstance()->hasEnded()) << "the runner leaves a fresh director";
}

TEST_F(AppTest, ATerminationSignalEndsAnOffscreenRunCleanly) {
    // A player's windowless run stopped with Ctrl-C or by a supervisor ends like a closed window:
    // the application is told it terminates (and keeps its data) and the run returns.
    NamingDelegate stopped;
    stopped.signalAt = 0.5;
    EXPECT_EQ(run({"--offscreen", "--size", "64x48", "--seconds", "30"}, stopped), 0);
    // One frame more is allowed than for a direct end, as the loop may notice the signal only on
    // the frame after it was raised: at most about 0.533 s.
    EXPECT_NEAR(stopped.endedAt, 0.5, 2.0 / 60 + 1e-6) << "the run stops at the signal";
    EXPECT_EQ(stopped.terminations, 1);
}

TEST_F(AppTest, TheSafeAreaSettingInsetsTheVisibleRectOnADesktop) {
    struct Case {
        const char* setting;
        Rect safe;
        bool warns;
    };
    // For "44, 0, 44, 21" on 320x200, the first and third values narrow the width to 320 - 88 =
    // 232 and set x to 44; the fourth sets y to 21 and leaves a height of 179. A malformed,
    // negative or non-finite setting is dropped as a whole with one warning, while an empty one is
    // silent.
    const Case cases[] = {
        {"", {0, 0, 320, 200}, false},
        {"44, 0, 44, 21", {44, 21, 232, 179}, false},
        {"44,0,44,21", {44, 21, 232, 179}, false},
        {"44 0 44 21", {0, 0, 320, 200}, true},
        {"44, 0, 44", {0, 0, 320, 200}, true},
        {"44, 0, 44, 21, 3", {0, 0, 320, 200}, true},
        {"-1, 0, 0, 0", {0, 0, 320, 200}, true},
        {"nan, 0, 0, 0", {0, 0, 320, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Settings::getInstance().set("safe_area_insets", c.setting);
        std::vector<std::string> warnings;
        log::setSink([&](std::string_view level, std::string_view message) {
            // Other warnings of the run are ignored, so the count below concerns this setting
            // alone.
            if (level == "warning" && message.find("safe_area_insets") != std::string_view::npos)
                warnings.emplace_back(message);
        });
        NamingDelegate app;
        app.viewName = "Ovantis";
        EXPECT_EQ(run({"--offscreen", "--size", "320x200", "--seconds", "0.1"}, app), 0);
        // The sink refers to this iteration's vector and must be gone before the iteration ends.
        log::setSink(nullptr);
        EXPECT_EQ(app.safeArea, c.safe);
        // The insets change the safe area alone; the visible rectangle stays the full 320x200 in
        // each case.
        EXPECT_EQ(app.visible, Rect(0, 0, 320, 200));
        EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u);
    }
    // Settings are shared by the whole process, so the insets are cleared for the tests that
    // follow.
    Settings::getInstance().set("safe_area_insets", "");
}

// A window with an edit box being edited; a tenth of a second in, the keyboard's events are
// pushed into SDL's queue as a player's typing would put them there, and the run loop hands them
// on. Escape, once the editing is over, reaches the scene and ends the run.
class TypingDelegate : public AppDelegate {
public:
    // Records the events in order of arrival, so one comparison checks both what was delivered and
    // in which sequence.
    std::vector<std::string> log;
    // Each flag starts as the opposite of what the test expects, so a step that did not run makes
    // its check fail.
    bool textInputBefore = true, textInputWhileEditing = false, textInputAfter = true;

    static SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        // The modifier travels inside the event, so Ctrl+V needs no separate press of the Ctrl
        // key.
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event text(Uint32 type, const char* typed) {
        SDL_Event e{};
        e.type = type;
        // Committed and composing text use different members of the event union. The copy is cut
        // to the member's buffer and stays null-terminated.
        if (type == SDL_TEXTINPUT)
            SDL_strlcpy(e.text.text, typed, sizeof e.text.text);
        else
            SDL_strlcpy(e.edit.text, typed, sizeof e.edit.text);
        return e;
    }
    static void push(SDL_Event e) { SDL_PushEvent(&e); }

    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        if (!director->hasView()) director->createView("typing");
        Scene* scene = Scene::create();
        auto* listener = EventListenerKeyboard::create();
        // Keys used by the edit box must not arrive here: backspace, V or Return would log "other
        // key" and end the run early.
        listener->onKeyPressed = [this](KeyCode code) {
            log.push_back(code == KeyCode::Back ? "back" : "other key");
            Director::getInstance()->end();
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
        EditBox* box = EditBox::create(Size(200, 40), "no-such-picture.png");
        box->addEventListener([this](EditBox* sender, EditBox::EventType type) {
            if (type == EditBox::EventType::RETURN) log.push_back("return " + sender->getText());
            if (type == EditBox::EventType::EDITING_DID_END) {
                log.push_back("end");
                // Checked inside the callback, so text input must already be off when the box
                // reports the end of editing.
                textInputAfter = SDL_IsTextInputActive();
            }
        });
        scene->addChild(box);
        director->runWithScene(scene);
        // Typing before any box is edited goes nowhere.
        scene->scheduleOnce([](float) { push(text(SDL_TEXTINPUT, "x")); }, 0.05f, "early");
        scene->scheduleOnce(
            [this, box](float) {
                // Pushed events wait in the queue until this callback has returned, whereas
                // opening the keyboard takes effect at once, so the flag can be read on the
                // following lines.
                textInputBefore = SDL_IsTextInputActive();
                box->openKeyboard();  // as a tap on it does
                textInputWhileEditing = SDL_IsTextInputActive();
                // The composing "de" is not part of the text. "dele" and "tx" make "deletx",
                // backspace leaves "delet", and the paste adds "e" with its line break dropped,
                // giving "delete".
                push(text(SDL_TEXTEDITING, "de"));
                push(text(SDL_TEXTINPUT, "dele"));
                push(text(SDL_TEXTINPUT, "tx"));
                push(key(SDLK_BACKSPACE));
                // The clipboard must be filled before the queued paste is handled, and stay
                // unchanged until then.
                SDL_SetClipboardText("e\n");
                push(key(SDLK_v, KMOD_LCTRL));
                push(key(SDLK_RETURN));
                // Escape comes after Return because the box has to finish editing first; then the
                // key reaches the scene's listener, which ends the run.
                push(key(SDLK_ESCAPE));
            },
            0.1f, "type");
        return true;
    }
};

TEST_F(AppTest, KeysAndTypingInAWindowReachTheEditBoxAndTheScene) {
    // A window on SDL's offscreen video driver (set for these tests): DISPLAY only has to be
    // set for the runner to open one.
    const char* display = std::getenv("DISPLAY");
    // Copied before setenv changes the variable, since that may invalidate the pointer from
    // getenv.
    const std::string saved = display ? display : "";
    ::setenv("DISPLAY", display && *display ? display : ":ovantis-test", 1);
    TypingDelegate typing;
    // The 10 s are a limit in case Escape does not arrive; the missing "back" in the log then
    // fails the test instead of leaving it running.
    const int status = run({"--size", "320x200", "--seconds", "10"}, typing);
    // The variable is put back before any check, so later tests see the environment as it was,
    // with an empty value restored as unset.
    if (saved.empty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(typing.textInputBefore) << "text input is off until a box is edited";
    EXPECT_TRUE(typing.textInputWhileEditing);
    EXPECT_FALSE(typing.textInputAfter);
    // The exact list also rules out extra entries, such as a second return or a key that slipped
    // past the box.
    EXPECT_EQ(typing.log, (std::vector<std::string>{"return delete", "end", "back"}));
}

}  // namespace
}  // namespace engine::sdl::test
