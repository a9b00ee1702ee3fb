// Text measurement. TrueType resources and system fonts (found by name through fontconfig) are
// shaped with HarfBuzz over FreeType, as the SDL renderer's SDL_ttf shapes them when it draws:
// kerning and ligatures included, advances unhinted (so a width in points holds at every scale).
// When no font file can be had, text is measured with an approximate metric, named once per font
// in a warning: every character advances kApproxAdvance em and a line is kApproxLineHeight em high.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

inline constexpr float kApproxAdvance = 0.55f;
inline constexpr float kApproxLineHeight = 1.2f;

// One font file at any size; measures runs of UTF-8 text.
class FontFace {
public:
    virtual ~FontFace() = default;
    // The file it reads, or "" for the approximate metric.
    virtual const std::string& path() const = 0;
    // The width of one line of text, shaped as a whole.
    virtual float measure(std::u32string_view text, float size) = 0;
    virtual float lineHeight(float size) = 0;
    virtual float ascender(float size) = 0;
};

class FontLibrary {
public:
    static FontLibrary& getInstance();
    ~FontLibrary();

    // A TrueType file among the resources; the approximate metric when it is missing or broken.
    FontFace& ttf(const std::string& fontFile);
    // A system font by family name ("Arial Rounded MT Bold"): the file the packaged table
    // kSystemFontTable maps it to, else what fontconfig matches; a name that is a font resource
    // ("fonts/x.ttf") is read as that file. Measuring and drawing use the same file.
    FontFace& system(const std::string& family);

    // "Family Name = fonts/File.ttf" per line, '#' comments.
    static constexpr const char* kSystemFontTable = "fonts/system-fonts.txt";
    static std::map<std::string, std::string> parseSystemFontTable(const std::string& text);
    // Reads the table again at the next system-font lookup (after the resource folders changed).
    void reloadSystemFontTable();
    // Forgets which file every font name was found in, and which names were missing (each is
    // looked up and, when still missing, warned about again); the files already read stay open.
    void forgetLookups();

private:
    FontLibrary();
    FontFace* open(const std::string& path);

    struct FreeTypeState;
    std::unique_ptr<FreeTypeState> freetype_;
    std::map<std::string, std::unique_ptr<FontFace>> byPath_;
    std::map<std::string, FontFace*> byName_;
    std::optional<std::map<std::string, std::string>> systemTable_;
    std::unique_ptr<FontFace> approximate_;
};

// Text decoded from UTF-8; invalid bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// Text broken into lines: at every "\n", and, with a wrap width above 0, between words so that
// no line is wider than the width (a word wider than the width alone is broken between
// characters). Widths exclude the spaces where a line was broken.
struct TextLine {
    std::string text;
    float width = 0;
};
struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0;
    float ascender = 0;
    float width = 0;   // widest line
    float height = 0;  // lines × lineHeight + (lines − 1) × lineSpacing, never below 0
};
TextLayout layoutText(FontFace& face, std::string_view text, float size, float wrapWidth,
                      float lineSpacing);

}  // namespace engine
