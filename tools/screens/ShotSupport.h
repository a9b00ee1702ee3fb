// What the screenshot programs share: a headless screen whose moments are drawn offscreen by the
// SDL renderer and written as PNGs, the command line (--out FOLDER, --help), the run's own
// scratch data folder, the art set-up and a silent HTTP client.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "tools/screens/LayoutCheck.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace shots {

constexpr int kWidth = 1136, kHeight = 640;

// What the command line asked of this run: the window size of the pictures (--size WxH) and
// whether the layout check judges every moment drawn (--check).
struct RunOptions {
    int width = kWidth, height = kHeight;
    bool check = false;
    bool sizeGiven = false;
};
RunOptions& runOptions();
// "-WIDTHxHEIGHT.png" of the run's size, the ending of every picture's file name.
std::string pictureEnding();
// Reads "WIDTHxHEIGHT" (each 100 to 8000); false when it is no such size.
bool readSize(const std::string& text, int& width, int& height);

// The game's screen of `width` x `height` window pixels (the run's size by default) in the
// headless backend, with the design resolution the game derives for it; the director is reset
// when it goes.
class World {
public:
    World();
    World(int width, int height);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void run(engine::Scene* scene);
    void advance(double seconds);
    // A tap at the centre of a node, as a player's finger.
    void tap(engine::Node* node);
    // Draws the moment offscreen and writes it, saying "wrote FILE" or "could not write FILE".
    // With --check the layout check judges the moment too, and what it finds makes this false.
    bool shoot(const std::string& file);
    // The moment's design size (window pixels over the game's design resolution).
    engine::Size designSize() const;

private:
    int width_, height_;
    engine::HeadlessBackend backend_;
};

// The layout check of a program drawn by the SDL runner (engine::sdl::runApp): installed at
// launch once the view is open, it samples every frame, and when the program ends it judges the
// last frame drawn and puts the runner's renderer back.
class RunnerLayoutCheck {
public:
    RunnerLayoutCheck() = default;
    RunnerLayoutCheck(const RunnerLayoutCheck&) = delete;
    RunnerLayoutCheck& operator=(const RunnerLayoutCheck&) = delete;

    void install();
    // The count of findings not allowed in `moment` (printed as they are found).
    int finish(const std::string& moment);

private:
    std::unique_ptr<LayoutCheck> check_;
    engine::Renderer* runner_ = nullptr;
};

// Reads `--out FOLDER` into `folder`, and --size WxH and --check into runOptions(); --help
// prints `usage`. Gives the exit code when the
// program should stop there (0 after --help, 2 for a wrong or missing argument), nothing when
// the pictures are to be drawn.
std::optional<int> readArguments(int argc, char** argv, const char* program, const char* usage,
                                 std::string& folder);

// The players' data of this run only (key-value store and writable path) in a fresh folder
// under the temporary folder, removed when it goes.
class ScratchData {
public:
    explicit ScratchData(const std::string& program);
    ~ScratchData();
    ScratchData(const ScratchData&) = delete;
    ScratchData& operator=(const ScratchData&) = delete;

    bool ready() const { return !folder_.empty(); }

private:
    std::string folder_;
};

// Centres a background picture on the screen, grown to cover it (a wide screen is wider than the
// picture).
void coverScreen(engine::Node* picture);

// The built art as the search path (when it is there), the game's drawing settings and the
// sprite sheets the loading scene leaves loaded.
void useArt(const char* assets, std::initializer_list<const char*> sheets);

// A scripted HTTP client in place of the real one, so nothing leaves the program; gone with it.
class SilentHttp {
public:
    SilentHttp();
    ~SilentHttp();
    SilentHttp(const SilentHttp&) = delete;
    SilentHttp& operator=(const SilentHttp&) = delete;

    engine::ScriptedHttpClient& client() { return *client_; }

private:
    engine::ScriptedHttpClient* client_;
};

}  // namespace shots
