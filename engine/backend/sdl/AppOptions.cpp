// Reading the runner's options.
#include "engine/backend/sdl/AppOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace engine::sdl {

namespace {

constexpr int kLargestSide = 16384;

std::optional<double> readSeconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::optional<int> readSide(const std::string& text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int value = std::atoi(text.c_str());
    if (value <= 0 || value > kLargestSide) return std::nullopt;
    return value;
}

}  // namespace

std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& args,
                                            std::string& error) {
    AppOptions options;
    bool lastScreenshotTimed = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--offscreen") {
            options.offscreen = true;
        } else if (name == "--draw-only-screenshots") {
            options.offscreen = true;
            options.drawOnlyScreenshots = true;
        } else if (name == "--screenshot") {
            auto file = value();
            if (!file || file->empty()) {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
            options.screenshots.push_back({*file, 0});
            lastScreenshotTimed = false;
        } else if (name == "--at") {
            auto text = value();
            auto seconds = text ? readSeconds(*text) : std::nullopt;
            if (!seconds) {
                error = "--at needs a number of seconds, 0 or more";
                return std::nullopt;
            }
            if (options.screenshots.empty() || lastScreenshotTimed) {
                error = "--at belongs after a --screenshot FILE";
                return std::nullopt;
            }
            options.screenshots.back().at = *seconds;
            lastScreenshotTimed = true;
        } else if (name == "--size") {
            auto text = value();
            auto x = text ? text->find('x') : std::string::npos;
            auto w = x != std::string::npos ? readSide(text->substr(0, x)) : std::nullopt;
            auto h = x != std::string::npos ? readSide(text->substr(x + 1)) : std::nullopt;
            if (!w || !h) {
                error = "--size needs WIDTHxHEIGHT in pixels, such as 1136x640";
                return std::nullopt;
            }
            options.width = *w;
            options.height = *h;
        } else if (name == "--resources") {
            auto folder = value();
            if (!folder || folder->empty()) {
                error = "--resources needs a folder";
                return std::nullopt;
            }
            options.resourceFolders.push_back(*folder);
        } else if (name == "--seconds") {
            auto text = value();
            auto seconds = text ? readSeconds(*text) : std::nullopt;
            if (!seconds || *seconds <= 0) {
                error = "--seconds needs a number of seconds above 0";
                return std::nullopt;
            }
            options.seconds = *seconds;
        } else {
            error = "unknown option " + args[i];
            return std::nullopt;
        }
    }
    return options;
}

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
