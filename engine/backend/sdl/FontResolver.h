// Which font file draws a label. TrueType labels use their resource; system fonts are looked up
// in the packaged table "fonts/system-fonts.txt" ("Family Name = fonts/File.ttf" per line, '#'
// comments), then through fontconfig. When neither gives a file, DejaVu Sans draws the text and
// one warning names the font.
#pragma once

#include <map>
#include <string>

#include "engine/draw/FontLibrary.h"

namespace engine::sdl {

class FontResolver {
public:
    static constexpr const char* kSystemFontTable = FontLibrary::kSystemFontTable;

    // A new resolver (a new renderer) reads the table from the resource folders of now.
    FontResolver() { FontLibrary::getInstance().reloadSystemFontTable(); }

    // The full path of the file to draw with ("" only when not even DejaVu can be found).
    std::string resolve(const std::string& font, bool systemFont);

    // The table's entries from its text (for tests and for the resolver itself).
    static std::map<std::string, std::string> parseTable(const std::string& text);

private:
    std::string fallback(const std::string& font);

    std::map<std::string, std::string> resolved_;
};

}  // namespace engine::sdl
