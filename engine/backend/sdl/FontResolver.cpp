// Font files for labels.
#include "engine/backend/sdl/FontResolver.h"

#include "engine/base/Log.h"
#include "engine/draw/FontLibrary.h"
#include "engine/draw/Resources.h"

namespace engine::sdl {

// Maps a font name to the file that draws it and remembers each answer for the life of the object.
// Lookups go through FontLibrary or the resource folders, and an empty result leads to the
// fallback.
std::map<std::string, std::string> FontResolver::parseTable(const std::string& text) {
    return FontLibrary::parseSystemFontTable(text);
}

std::string FontResolver::fallback(const std::string& font) {
    log::warnOnce("sdl-font:" + font,
                  "no font file for \"" + font + "\"; its text is drawn in DejaVu Sans");
    return FontLibrary::getInstance().system("DejaVu Sans").path();
}

std::string FontResolver::resolve(const std::string& font, bool systemFont) {
    // The prefix keeps a system font and a resource of the same name apart in the cache.
    std::string key = (systemFont ? "system:" : "ttf:") + font;
    if (auto found = resolved_.find(key); found != resolved_.end()) return found->second;
    std::string path;
    if (systemFont) {
        // The same file the label was measured with: the packaged table, then fontconfig.
        path = FontLibrary::getInstance().system(font).path();
    } else if (!font.empty() && resources::exists(font)) {
        path = resources::fullPath(font);
    }
    if (path.empty()) path = fallback(font);
    // Fallback paths are remembered too, so a missing font is searched for once.
    resolved_[key] = path;
    return path;
}

}  // namespace engine::sdl
