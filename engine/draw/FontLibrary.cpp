// Fonts through FreeType and fontconfig, and the line breaker.
#include "engine/draw/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/draw/Resources.h"

namespace engine {

namespace {

// Opens fonts, measures text and breaks it into lines. ttf() and system() resolve a name to a file
// and let open() make one FreeTypeFace per path; byPath_ owns those faces, while byName_ only
// points to them. A name whose font cannot be opened maps to the one ApproximateFace, which
// estimates width from the number of code points, so callers get a face either way. layoutText()
// decodes UTF-8, splits it at newlines and breaks each paragraph by asking the face for widths.
// The caches take no lock.
class ApproximateFace final : public FontFace {
public:
    const std::string& path() const override { return path_; }
    float measure(std::u32string_view text, float size) override {
        return static_cast<float>(text.size()) * kApproxAdvance * size;
    }
    float lineHeight(float size) override { return kApproxLineHeight * size; }
    float ascender(float size) override { return size; }

private:
    // Not assigned anywhere in this class, so an approximate face reports an empty path.
    std::string path_;
};

// One font file at many sizes. The current size is state inside face_, so measure(), lineHeight()
// and ascender() each call setSize() before they read anything from it.
class FreeTypeFace final : public FontFace {
public:
    // Takes over the caller's reference to the face. The HarfBuzz font holds a reference of its
    // own, so the destructor has to drop both before the face is freed.
    FreeTypeFace(FT_Face face, std::string path)
        : face_(face),
          path_(std::move(path)),
          font_(hb_ft_font_create_referenced(face)),
          buffer_(hb_buffer_create()) {
        // Light hinting leaves advances as designed: what SDL_ttf uses when it draws with light
        // hinting and sub-pixel positions.
        hb_ft_font_set_load_flags(font_, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
    }
    ~FreeTypeFace() override {
        hb_buffer_destroy(buffer_);
        hb_font_destroy(font_);
        FT_Done_Face(face_);
    }

    const std::string& path() const override { return path_; }

    float measure(std::u32string_view text, float size) override {
        if (text.empty()) return 0;
        // Comes before the lookup because the fixed size is the first character of the key: size
        // 12 gives 768. Sizes that round to the same 1/64 share their entries.
        long fixed = setSize(size);
        // Labels measure the same texts again and again (a label relayouts on every setter, and
        // screens are built anew with the same words): a width is shaped once per size.
        std::u32string key;
        key.reserve(text.size() + 1);
        key.push_back(static_cast<char32_t>(fixed));
        key.append(text);
        if (auto found = widths_.find(key); found != widths_.end()) return found->second;
        // Runs only after a miss, when nothing refers into the map, and keeps it at no more than
        // 8192 widths.
        if (widths_.size() >= kMeasuredWidthsKept) widths_.clear();
        // Shaped as SDL_ttf shapes a line: left to right, no script named, default features.
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        // Clearing the buffer also resets its direction and script, so both are set again for
        // every text.
        hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer_, HB_SCRIPT_UNKNOWN);
        hb_shape(font_, buffer_, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
        int64_t width = 0;
        for (unsigned int i = 0; i < count; ++i) width += positions[i].x_advance;
        // Advances are in 1/64 units: a sum of 640 is a width of 10.
        float measured = static_cast<float>(width) / 64.f;
        widths_.emplace(std::move(key), measured);
        return measured;
    }

    float lineHeight(float size) override {
        setSize(size);
        return static_cast<float>(face_->size->metrics.height) / 64.f;
    }

    float ascender(float size) override {
        setSize(size);
        return static_cast<float>(face_->size->metrics.ascender) / 64.f;
    }

private:
    // Sizes are points at 72 dpi, so one point is one design unit; kept in 26.6 fixed point.
    long setSize(float size) {
        // Sizes below 1, zero and negatives included, are treated as 1, and those above 4096 as
        // 4096. A size of 12.5 becomes 800.
        long fixed = std::lround(std::clamp(size, 1.f, 4096.f) * 64.f);
        // The size is recorded only when FreeType accepts it, so a refused one is tried again next
        // time. HarfBuzz keeps its own scale and must be told of the change, or it would shape at
        // the old size.
        if (fixed != currentSize_ && FT_Set_Char_Size(face_, 0, fixed, 72, 72) == 0) {
            currentSize_ = fixed;
            hb_ft_font_changed(font_);
        }
        return fixed;
    }

    // Widths measured, by size (the first character) and text; forgotten all at once when full.
    static constexpr std::size_t kMeasuredWidthsKept = 8192;
    std::unordered_map<std::u32string, float> widths_;

    FT_Face face_;
    std::string path_;
    hb_font_t* font_;
    hb_buffer_t* buffer_;
    // No clamped size gives 0 (the least is 64), so the first call does set the face's size.
    long currentSize_ = 0;
};

}  // namespace

struct FontLibrary::FreeTypeState {
    // Null when FreeType did not start: open() then returns null for any path not yet cached, and
    // the destructor has nothing to close.
    FT_Library library = nullptr;
};

// Built at the first call and destroyed at program exit, along with its faces; references to them
// must not be used after that.
FontLibrary& FontLibrary::getInstance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary()
    : freetype_(std::make_unique<FreeTypeState>()),
      approximate_(std::make_unique<ApproximateFace>()) {
    if (FT_Init_FreeType(&freetype_->library) != 0) {
        freetype_->library = nullptr;
        log::warn("FreeType failed to start: all text is measured approximately");
    }
}

FontLibrary::~FontLibrary() {
    byName_.clear();
    byPath_.clear();  // faces before the library that made them
    if (freetype_->library) FT_Done_FreeType(freetype_->library);
}

// Returns null when the file cannot be used. That failure is not recorded here; ttf() and system()
// record it under the name they were asked for.
FontFace* FontLibrary::open(const std::string& path) {
    if (auto found = byPath_.find(path); found != byPath_.end()) return found->second.get();
    if (!freetype_->library) return nullptr;
    FT_Face face = nullptr;
    // Index 0 picks the first face of a file that holds several.
    if (FT_New_Face(freetype_->library, path.c_str(), 0, &face) != 0) return nullptr;
    // Fonts with bitmap sizes only are refused, since setSize() asks for arbitrary sizes. No
    // FreeTypeFace owns the face yet, so it is released by hand.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto& slot = byPath_[path];
    slot = std::make_unique<FreeTypeFace>(face, path);
    return slot.get();
}

// A failure is cached as well: the approximate face is stored under the name, so the warning comes
// once and a file added later goes unnoticed until forgetLookups(). The "ttf:" prefix keeps a file
// apart from a family of the same name.
FontFace& FontLibrary::ttf(const std::string& fontFile) {
    std::string key = "ttf:" + fontFile;
    if (auto found = byName_.find(key); found != byName_.end()) return *found->second;
    FontFace* face = nullptr;
    if (!resources::exists(fontFile)) {
        log::warn("font not found: " + fontFile + " (its text is measured approximately)");
    } else if (!(face = open(resources::fullPath(fontFile)))) {
        log::warn("cannot read font " + fontFile + " (its text is measured approximately)");
    }
    if (!face) face = approximate_.get();
    byName_[key] = face;
    return *face;
}

// Tries the font table first, then the family as a font file, then fontconfig. The outcome, even a
// failed one, is cached under "system:".
FontFace& FontLibrary::system(const std::string& family) {
    std::string key = "system:" + family;
    if (auto found = byName_.find(key); found != byName_.end()) return *found->second;
    FontFace* face = nullptr;
    // Read at the first need. A missing table is kept as an empty one, so it is not looked for
    // again until the table is reset.
    if (!systemTable_) {
        std::string text;
        if (resources::exists(kSystemFontTable)) resources::read(kSystemFontTable, text);
        systemTable_ = parseSystemFontTable(text);
    }
    auto mapped = systemTable_->find(family);
    if (mapped != systemTable_->end() && resources::exists(mapped->second)) {
        // ttf() returns a face even when the file is unreadable, so a mapped file that exists but
        // cannot be opened ends in approximate measuring and does not go on to fontconfig.
        face = &ttf(mapped->second);
    } else if (!family.empty() && resources::exists(family)) {
        face = &ttf(family);
    } else {
        std::string file;
        if (FcConfig* config = FcInitLoadConfigAndFonts()) {
            if (FcPattern* pattern =
                    FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()))) {
                // FcFontMatch() expects both substitutions to have been made on the pattern.
                FcConfigSubstitute(config, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult result = FcResultNoMatch;
                if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                    FcChar8* matched = nullptr;
                    // The string belongs to the match, so it is copied into `file` before the
                    // match is destroyed.
                    if (FcPatternGetString(match, FC_FILE, 0, &matched) == FcResultMatch)
                        file = reinterpret_cast<const char*>(matched);
                    FcPatternDestroy(match);
                }
                FcPatternDestroy(pattern);
            }
            FcConfigDestroy(config);
        }
        if (!file.empty()) face = open(file);
        if (!face)
            log::warn("no system font for \"" + family + "\" (its text is measured approximately)");
    }
    if (!face) face = approximate_.get();
    byName_[key] = face;
    return *face;
}

// Drops the table and the names resolved through it, but keeps the "ttf:" entries. The faces stay
// in byPath_, so references already handed out remain valid.
void FontLibrary::reloadSystemFontTable() {
    systemTable_.reset();
    for (auto entry = byName_.begin(); entry != byName_.end();)
        entry = entry->first.starts_with("system:") ? byName_.erase(entry) : std::next(entry);
}

// Forgets the "ttf:" names too, so missing fonts are looked for again. Opened faces stay in
// byPath_, so a file replaced under the same path is not read anew.
void FontLibrary::forgetLookups() {
    systemTable_.reset();
    byName_.clear();
}

// Each line is "family = file": "Body = fonts/a.ttf # main" maps "Body" to "fonts/a.ttf". A line
// with no "=" or with an empty side is skipped, and a later line for the same family replaces the
// earlier one.
std::map<std::string, std::string> FontLibrary::parseSystemFontTable(const std::string& text) {
    auto trim = [](const std::string& part) {
        auto first = part.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        auto last = part.find_last_not_of(" \t\r");
        return part.substr(first, last - first + 1);
    };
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

// Malformed input is never dropped: a bad lead byte becomes U+FFFD and decoding resumes at the
// very next byte. A text cut short to E2 82 therefore gives two of them.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte tell how many bytes follow: 110 one, 1110 two, 11110
        // three. Anything else from 0x80 up, such as a stray continuation byte, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        // The last continuation byte must lie inside the text. When extra is -1, ok is false from
        // here on, which also keeps kMin[extra] from being read.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) ok = false;
            // Each byte adds six bits: E2 82 AC goes 2, 130, 8364, which is U+20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Checks nothing itself: it expects code points such as decodeUtf8() yields, with no surrogates
// and none past U+10FFFF.
std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {

// Lines break only at these two; a no-break space holds its words together.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// A line that fits exactly must not break on rounding noise.
constexpr float kFitTolerance = 0.01f;

// Trailing spaces go before the line is measured, so they add nothing to its width; leading spaces
// stay.
void pushLine(TextLayout& layout, FontFace& face, std::u32string_view line, float size) {
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    layout.lines.push_back({encodeUtf8(line), face.measure(line, size)});
}

// Greedy breaking of one paragraph (no "\n" inside).
void breakParagraph(TextLayout& layout, FontFace& face, std::u32string_view text, float size,
                    float wrapWidth) {
    if (wrapWidth <= 0) {
        pushLine(layout, face, text, size);
        return;
    }
    size_t linesBefore = layout.lines.size();
    size_t lineStart = 0;
    size_t i = 0;
    // From lineStart to i runs the text already accepted for the current line. Each turn accepts a
    // word, ends the line before it, or cuts it. With characters 10 wide and a wrap width of 50,
    // "ab cdef" first accepts "ab" (20), finds "ab cdef" (70) too wide, pushes "ab" and starts
    // again at "cdef".
    while (i < text.size()) {
        // The next word with the spaces before it.
        size_t wordStart = i;
        while (wordStart < text.size() && isSpace(text[wordStart])) ++wordStart;
        size_t wordEnd = wordStart;
        while (wordEnd < text.size() && !isSpace(text[wordEnd])) ++wordEnd;
        if (wordStart == wordEnd) break;  // only trailing spaces remain
        std::u32string_view candidate = text.substr(lineStart, wordEnd - lineStart);
        // Measures the line from its start instead of adding up words, so spaces and kerning count
        // as they will in the finished line.
        if (face.measure(candidate, size) <= wrapWidth + kFitTolerance) {
            i = wordEnd;
            continue;
        }
        if (i > lineStart) {
            // The word goes to a new line; the spaces before it are dropped.
            pushLine(layout, face, text.substr(lineStart, i - lineStart), size);
            lineStart = wordStart;
            i = wordStart;
            continue;
        }
        // The word alone is too wide: cut it between characters (at least one per line).
        size_t cut = wordStart + 1;
        // Grows the piece while one more character still fits: at 10 a character and a width of
        // 25, "abcde" becomes "ab", "cd" and "e". Starting one past wordStart guarantees progress
        // even when a single character is too wide.
        while (cut < wordEnd && face.measure(text.substr(lineStart, cut + 1 - lineStart), size) <=
                                    wrapWidth + kFitTolerance)
            ++cut;
        pushLine(layout, face, text.substr(lineStart, cut - lineStart), size);
        lineStart = cut;
        i = cut;
    }
    std::u32string_view rest = text.substr(lineStart);
    bool restHasWord =
        std::any_of(rest.begin(), rest.end(), [](char32_t c) { return !isSpace(c); });
    // An empty paragraph still gives one empty line, so "a\n\nb" has three. Spaces left over after
    // a break give none.
    if (restHasWord || layout.lines.size() == linesBefore) pushLine(layout, face, rest, size);
}

}  // namespace

TextLayout layoutText(FontFace& face, std::string_view text, float size, float wrapWidth,
                      float lineSpacing) {
    TextLayout layout;
    layout.lineHeight = face.lineHeight(size);
    layout.ascender = face.ascender(size);
    std::u32string decoded = decodeUtf8(text);
    std::u32string_view rest = decoded;
    while (true) {
        size_t newline = rest.find(U'\n');
        std::u32string_view paragraph = rest.substr(0, newline);
        // Drops the "\r" of a "\r\n" line end.
        if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.remove_suffix(1);
        breakParagraph(layout, face, paragraph, size, wrapWidth);
        // Tested after the paragraph is laid out, so the last one counts too: an empty text gives
        // one line and "a\n" gives two.
        if (newline == std::u32string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
    // The width is that of the widest line, not wrapWidth.
    for (const TextLine& line : layout.lines) layout.width = std::max(layout.width, line.width);
    auto n = static_cast<float>(layout.lines.size());
    // Spacing goes between lines only: three lines of 20 with spacing 5 make 70. The max() stops a
    // large negative spacing from giving a negative height.
    layout.height = std::max(0.f, n * layout.lineHeight + (n - 1) * lineSpacing);
    return layout;
}

}  // namespace engine
