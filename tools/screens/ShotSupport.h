// What the screenshot programs share: a headless screen whose moments are drawn offscreen by the
// SDL renderer and written as PNGs, the command line (--out FOLDER, --help), the run's own
// scratch data folder, the art set-up and a silent HTTP client.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/testing/ScriptedHttpClient.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace shots {

constexpr int kWidth = 1136, kHeight = 640;

// The game's screen of `width` x `height` in the headless backend; the director is reset when
// it goes.
class World {
public:
    explicit World(int width = kWidth, int height = kHeight);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void run(engine::Scene* scene);
    void advance(double seconds);
    // A tap at the centre of a node, as a player's finger.
    void tap(engine::Node* node);
    // Draws the moment offscreen and writes it, saying "wrote FILE" or "could not write FILE".
    bool shoot(const std::string& file);

private:
    int width_, height_;
    engine::HeadlessBackend backend_;
};

// Reads `--out FOLDER` into `folder`; --help prints `usage`. Gives the exit code when the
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
