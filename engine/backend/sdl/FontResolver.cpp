// Font files for labels.
#include "engine/backend/sdl/FontResolver.h"

#include <sstream>

#include "engine/base/Log.h"
#include "engine/draw/FontLibrary.h"
#include "engine/draw/Resources.h"

namespace engine::sdl {

namespace {
std::string trim(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}
}  // namespace

std::map<std::string, std::string> FontResolver::parseTable(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string family = trim(line.substr(0, equals));
        std::string file = trim(line.substr(equals + 1));
        if (!family.empty() && !file.empty()) entries[family] = file;
    }
    return entries;
}

const std::map<std::string, std::string>& FontResolver::table() {
    if (!table_) {
        std::string text;
        if (resources::exists(kSystemFontTable)) resources::read(kSystemFontTable, text);
        table_ = parseTable(text);
    }
    return *table_;
}

std::string FontResolver::fallback(const std::string& font) {
    log::warnOnce("sdl-font:" + font,
                  "no font file for \"" + font + "\"; its text is drawn in DejaVu Sans");
    return FontLibrary::getInstance().system("DejaVu Sans").path();
}

std::string FontResolver::resolve(const std::string& font, bool systemFont) {
    std::string key = (systemFont ? "system:" : "ttf:") + font;
    if (auto found = resolved_.find(key); found != resolved_.end()) return found->second;
    std::string path;
    if (systemFont) {
        auto entry = table().find(font);
        if (entry != table().end() && resources::exists(entry->second))
            path = resources::fullPath(entry->second);
        if (path.empty()) path = FontLibrary::getInstance().system(font).path();
    } else if (!font.empty() && resources::exists(font)) {
        path = resources::fullPath(font);
    }
    if (path.empty()) path = fallback(font);
    resolved_[key] = path;
    return path;
}

}  // namespace engine::sdl
