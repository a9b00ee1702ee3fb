// Reading the runner's options.
#include "engine/backend/sdl/AppOptions.h"

#include "engine/commandline/CommandLine.h"

namespace engine::sdl {

namespace {

constexpr int kLargestSide = 16384;

// Gives nullopt for zero as well as for text that readWhole refuses, so a caller needs only one
// check.
std::optional<int> readSide(const std::string& text) {
    std::optional<uint64_t> side = readWhole(text, kLargestSide);
    if (!side || *side == 0) return std::nullopt;
    return static_cast<int>(*side);
}

}  // namespace

// Each table entry pairs an option with a lambda that writes into `options` and, for options with
// a value, returns false to refuse it. The lambdas capture this function's locals by reference, so
// the table must not outlive the call. Asking for --draw-only-screenshots turns offscreen on too.
std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& args,
                                            std::string& error) {
    AppOptions options;
    // True means no screenshot is waiting for a time. Starting that way refuses an --at that comes
    // before any --screenshot, and so keeps back() below from being called on an empty list.
    bool lastScreenshotTimed = true;
    const std::vector<CommandOption> table = {
        flagOption("--help", [&] { options.help = true; }).alsoAs("-h"),
        flagOption("--offscreen", [&] { options.offscreen = true; }),
        flagOption("--draw-only-screenshots",
                   [&] { options.offscreen = options.drawOnlyScreenshots = true; }),
        valueOption("--screenshot", "a file name",
                    [&](const std::string& file) {
                        // The entry starts at time 0, the first frame, and keeps that unless an
                        // --at follows. It is added even for an empty name, but the lambda then
                        // returns false.
                        options.screenshots.push_back({file, 0});
                        lastScreenshotTimed = false;
                        return !file.empty();
                    })
            .repeated(),
        valueOption("--at", "a number of seconds, 0 or more, after a --screenshot FILE",
                    [&](const std::string& text) {
                        std::optional<double> seconds = readDecimal(text);
                        // Each screenshot takes one time at most: in "--screenshot a.png --at 2
                        // --at 3" the first --at sets the flag back to true, so the second is
                        // refused.
                        if (!seconds || *seconds < 0 || lastScreenshotTimed) return false;
                        options.screenshots.back().at = *seconds;
                        lastScreenshotTimed = true;
                        return true;
                    })
            .repeated(),
        valueOption("--size", "WIDTHxHEIGHT in pixels, such as 1136x640",
                    [&](const std::string& text) {
                        auto x = text.find('x');
                        if (x == std::string::npos) return false;
                        // Splits at the first x: "1136x640" gives "1136" and "640". With
                        // "10x20x30" the second part is "20x30", which goes to readSide as it
                        // stands.
                        auto w = readSide(text.substr(0, x)), h = readSide(text.substr(x + 1));
                        if (!w || !h) return false;
                        // Written only once both sides are good, so a refused size never leaves a
                        // new width beside the old height.
                        options.width = *w;
                        options.height = *h;
                        return true;
                    }),
        valueOption("--resources", "a folder",
                    [&](const std::string& folder) {
                        options.resourceFolders.push_back(folder);
                        return !folder.empty();
                    })
            .repeated(),
        valueOption("--seconds", "a number of seconds above 0",
                    [&](const std::string& text) {
                        options.seconds = readDecimal(text);
                        // Zero is refused here although --at accepts it. The optional is tested
                        // before it is read, since unreadable text leaves it empty.
                        return options.seconds && *options.seconds > 0;
                    }),
    };
    // An empty string means success. After an error the half-filled options are dropped, and the
    // caller gets only the message.
    error = readCommandLine(args, table);
    if (!error.empty()) return std::nullopt;
    return options;
}

// This text is written by hand, apart from the table in parse and the defaults in AppOptions, so a
// new option or another default size has to be entered here too.
std::string AppOptions::usage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --screenshot FILE --at SECONDS  write the frame shown at SECONDS as a PNG "
           "(repeatable;\n"
           "                                  without --at, the first frame)\n"
           "  --size WxH                      window or frame size in pixels (default 1136x640)\n"
           "  --offscreen                     draw offscreen, no window (automatic without a "
           "display)\n"
           "  --draw-only-screenshots         offscreen, drawing only the frames a screenshot "
           "is\n"
           "                                  taken of\n"
           "  --seconds N                     quit after N seconds (offscreen: virtual time, as "
           "fast\n"
           "                                  as frames can be drawn; default: after the last\n"
           "                                  screenshot)\n"
           "  --resources DIR                 search resources in DIR (repeatable; replaces the\n"
           "                                  program's own folders)\n"
           "  --help                          this text\n";
}

}  // namespace engine::sdl
