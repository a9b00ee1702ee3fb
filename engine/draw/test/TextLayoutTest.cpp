// Text measurement and line breaking, with a real TrueType file and with the approximate metric.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "engine/draw/FontLibrary.h"

namespace {

using drawtest::ResourceFolder;
using drawtest::WarningLog;
using engine::FontLibrary;
using engine::layoutText;

// With the approximate metric every character is 0.55 em wide: at size 20, 11 points.
constexpr float kChar = engine::kApproxAdvance * 20;

// Reduces a layout to its line texts so that a whole result compares with one list; widths are
// checked separately.
std::vector<std::string> linesOf(const engine::TextLayout& layout) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines) out.push_back(line.text);
    return out;
}

TEST(TextLayout, BreaksAtNewlinesAndBetweenWordsAtTheWrapWidth) {
    ResourceFolder folder;
    WarningLog warnings;
    engine::FontFace& face = FontLibrary::getInstance().ttf("fonts/absent-for-layout.ttf");
    // An empty path marks a face with no file behind it. Its text is still measured, with the
    // approximate metric, so the widths below are exact multiples of kChar.
    EXPECT_EQ(face.path(), "");
    struct Case {
        std::string text;
        float wrapChars;  // wrap width in characters; 0 = no wrapping
        std::vector<std::string> lines;
    };
    // "one two" is seven characters, or 77 points: it just fits a wrap of 7 and breaks at 6.9,
    // which is 75.9 points. Spaces at a break or at the end of a wrapped line are dropped, a word
    // longer than the wrap is cut into pieces, and a line takes at least one character even when
    // that is too wide, as "x" shows. A final newline yields an empty last line.
    const Case cases[] = {
        {"", 0, {""}},
        {"one two", 0, {"one two"}},
        {"a\nb\n", 0, {"a", "b", ""}},
        {"a\r\nb", 0, {"a", "b"}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 6.9f, {"one", "two", "three"}},
        {"one   two", 4, {"one", "two"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"go abcdefgh", 4, {"go", "abcd", "efgh"}},
        {"x", 0.5f, {"x"}},
        {"trailing   ", 8, {"trailing"}},
        {"para one\n\nnext", 20, {"para one", "", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto layout = layoutText(face, c.text, 20, c.wrapChars * kChar, 0);
        EXPECT_EQ(linesOf(layout), c.lines);
        for (const auto& line : layout.lines) {
            // Single characters are exempt because "x" at 11 points cannot fit a wrap of 5.5. The
            // extra 0.01 absorbs float rounding.
            if (c.wrapChars > 0 && line.text.size() > 1) {
                EXPECT_LE(line.width, c.wrapChars * kChar + 0.01f);
            }
        }
    }
    // Twelve layouts use the face, yet the missing file is reported once.
    EXPECT_EQ(warnings.count("absent-for-layout.ttf"), 1) << "named once for all those texts";
}

TEST(TextLayout, HeightCountsLinesAndLineSpacing) {
    ResourceFolder folder;
    WarningLog warnings;
    engine::FontFace& face = FontLibrary::getInstance().ttf("fonts/absent-for-height.ttf");
    const float line = engine::kApproxLineHeight * 20;
    EXPECT_FLOAT_EQ(layoutText(face, "a", 20, 0, 3).height, line);
    // Line spacing goes between lines, not after the last: three lines have two gaps, adding 6. A
    // single line, as above, gets none.
    EXPECT_FLOAT_EQ(layoutText(face, "a\nb\nc", 20, 0, 3).height, 3 * line + 2 * 3);
    // Negative spacing is accepted and pulls the lines together.
    EXPECT_FLOAT_EQ(layoutText(face, "a\nb", 20, 0, -5).height, 2 * line - 5);
    EXPECT_FLOAT_EQ(layoutText(face, "abc", 20, 0, 0).width, 3 * kChar);
    // The text is five bytes but three characters, because each accented letter takes two bytes,
    // so the width is 33 points.
    EXPECT_FLOAT_EQ(layoutText(face, "\xC3\xA9t\xC3\xA9", 20, 0, 0).width, 3 * kChar)
        << "characters, not bytes";
}

TEST(TextLayout, Utf8DecodingReplacesInvalidBytes) {
    struct Case {
        std::string bytes;
        std::u32string decoded;
    };
    // Replacement goes byte by byte: the two-byte overlong form gives two U+FFFD and the
    // three-byte surrogate gives three. Decoding then resumes at the next byte, so the z after
    // \xFF survives.
    const Case cases[] = {
        {"A\xC3\xA9", U"A\u00E9"},
        {"\xE2\x82\xAC\xF0\x9F\x8E\xB2", U"\u20AC\U0001F3B2"},
        {"\xC3", U"\uFFFD"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong "/"
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xFFz", U"\uFFFDz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::decodeUtf8(c.bytes), c.decoded);
        // Just the valid inputs can make the round trip, since a replacement character no longer
        // tells which byte it stood for.
        if (c.decoded.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(engine::encodeUtf8(c.decoded), c.bytes);
        }
    }
}

TEST(TextLayout, RealFontIsProportionalAndNamesNoWarning) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ResourceFolder folder;
    std::filesystem::create_directories(folder.path / "fonts");
    // The copy goes into the test's own search folder, so the face is found by a resource name
    // like a packaged font.
    std::filesystem::copy_file(dejavu, folder.path / "fonts/RealFont.ttf");
    WarningLog warnings;
    engine::FontFace& face = FontLibrary::getInstance().ttf("fonts/RealFont.ttf");
    EXPECT_NE(face.path(), "");
    float narrow = layoutText(face, "iiii", 30, 0, 0).width;
    float wide = layoutText(face, "WWWW", 30, 0, 0).width;
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, 2 * narrow);
    // Doubling the size should double the width; one point of slack allows for advances that do
    // not scale exactly.
    EXPECT_NEAR(layoutText(face, "WWWW", 60, 0, 0).width, 2 * wide, 1.0f);
    EXPECT_GT(layoutText(face, "Hello, world", 30, 0, 0).width,
              layoutText(face, "Hello", 30, 0, 0).width);
    // The wrap width is that of "WWWW" at the same size, too narrow for the whole sentence.
    auto wrapped = layoutText(face, "Hello there general", 30, wide, 0);
    EXPECT_GE(wrapped.lines.size(), 2u);
    for (const auto& line : wrapped.lines) EXPECT_LE(line.width, wide);
    EXPECT_GT(wrapped.lineHeight, 30);
    EXPECT_TRUE(warnings.messages.empty());

    // A system font name is matched by fontconfig to some installed file.
    engine::FontFace& system = FontLibrary::getInstance().system("DejaVu Sans");
    EXPECT_NE(system.path(), "");
}

TEST(TextLayout, ThePackagedTableDecidesWhichFileASystemFontIs) {
    const std::filesystem::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(mono)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ResourceFolder folder;
    std::filesystem::create_directories(folder.path / "fonts");
    std::filesystem::copy_file(mono, folder.path / "fonts/Stand-In.ttf");
    // The table must be written before the reload below, which is what makes the library read it.
    // Lines starting with # are comments; the others map a family name to a resource path.
    folder.write(FontLibrary::kSystemFontTable,
                 "# family = packaged file\nPharaoh Rounded = fonts/Stand-In.ttf\n");
    FontLibrary& fonts = FontLibrary::getInstance();
    fonts.reloadSystemFontTable();
    engine::FontFace& system = fonts.system("Pharaoh Rounded");
    EXPECT_EQ(std::filesystem::path(system.path()), folder.path / "fonts/Stand-In.ttf");
    // A monospaced stand-in: narrow and wide letters measure the same.
    EXPECT_FLOAT_EQ(layoutText(system, "iiii", 30, 0, 0).width,
                    layoutText(system, "WWWW", 30, 0, 0).width);

    // Without the table the name is left to fontconfig again.
    std::filesystem::remove(folder.path / FontLibrary::kSystemFontTable);
    // The file has to be gone before this reload, or the same mapping would be read in again.
    fonts.reloadSystemFontTable();
    // What fontconfig picks depends on the installed fonts, so the test only requires that it is
    // not the packaged file.
    EXPECT_NE(std::filesystem::path(fonts.system("Pharaoh Rounded").path()),
              folder.path / "fonts/Stand-In.ttf");
    fonts.reloadSystemFontTable();
}

}  // namespace
