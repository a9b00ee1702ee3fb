// The command-line options of programs run by the SDL runner: screenshots at given times, the
// window or frame size, offscreen mode, a run length and the resource folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine::sdl {

struct AppOptions {
    struct Screenshot {
        std::string file;
        double at = 0;  // seconds of run time (virtual offscreen, real in a window)
    };

    std::vector<Screenshot> screenshots;
    int width = 1136;
    int height = 640;
    bool offscreen = false;
    // Offscreen: only the frames a screenshot is taken of are drawn; the others only run (a run
    // on virtual time then costs what its scenes cost, not what drawing them costs).
    bool drawOnlyScreenshots = false;
    std::optional<double> seconds;  // quit after this long
    // Resource folders to search instead of the program's own (repeatable).
    std::vector<std::string> resourceFolders;
    bool help = false;

    // Reads the arguments after the program name; nullopt with `error` set for anything it
    // cannot use (an unknown option, a missing or malformed value).
    static std::optional<AppOptions> parse(const std::vector<std::string>& args,
                                           std::string& error);
    static std::string usage(const std::string& program);
};

}  // namespace engine::sdl
