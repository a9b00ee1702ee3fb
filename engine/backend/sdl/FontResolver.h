// Which font file draws a label. TrueType labels use their resource; system fonts are looked up
// in the packaged table "fonts/system-fonts.txt" ("Family Name = fonts/File.ttf" per line, '#'
// comments), then through fontconfig. When neither gives a file, DejaVu Sans draws the text and
// one warning names the font.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine::sdl {

class FontResolver {
public:
    static constexpr const char* kSystemFontTable = "fonts/system-fonts.txt";

    // The full path of the file to draw with ("" only when not even DejaVu can be found).
    std::string resolve(const std::string& font, bool systemFont);

    // The table's entries from its text (for tests and for the resolver itself).
    static std::map<std::string, std::string> parseTable(const std::string& text);

private:
    std::string fallback(const std::string& font);
    const std::map<std::string, std::string>& table();

    std::optional<std::map<std::string, std::string>> table_;
    std::map<std::string, std::string> resolved_;
};

}  // namespace engine::sdl
