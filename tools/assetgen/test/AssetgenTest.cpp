// The asset list's rules, the literal scanner, and ovantis-assetgen run on a small list: the same
// bytes every run, and silent sounds and DejaVu (with one warning each) when tools are missing.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "AssetCheck.h"
#include "Manifest.h"

namespace fs = std::filesystem;
using namespace assetgen;

// Checks the list parser, the name patterns and the literal scanner directly on strings, then runs
// the built generator as a child process. The SmallList tests share a fixture that writes a small
// list into a temporary folder and builds the command line. They judge a run by its exit status,
// its captured stderr and the files it leaves, so they depend on the text of messages and on the
// fixture's list lines.
TEST(AssetNames, PlaceholdersExpandAsTheGameFormatsThem) {
    struct Case {
        std::string pattern;
        std::vector<int> values;
        // -1 marks a pattern with a conversion other than the %d forms; formatName then gives the
        // pattern back unchanged. "%%" counts as no placeholder, yet still comes out as a single
        // "%".
        int placeholders;
        std::string name;
    } cases[] = {
        {"ball_%d.png", {5}, 1, "ball_5.png"},
        {"loading_%02d.png", {3}, 1, "loading_03.png"},
        {"loading_%02d.png", {12}, 1, "loading_12.png"},
        {"images/LevelupImages/p_ray_0%d.png", {2}, 1, "images/LevelupImages/p_ray_02.png"},
        {"puzzle_%02d_%02d.png", {7, 15}, 2, "puzzle_07_15.png"},
        {"sounds/m_%d.mp3", {75}, 1, "sounds/m_75.mp3"},
        {"100%% gold.png", {}, 0, "100% gold.png"},
        {"images/%s.png", {}, -1, "images/%s.png"},
        {"plain.png", {}, 0, "plain.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countPlaceholders(c.pattern), c.placeholders) << c.pattern;
        EXPECT_EQ(formatName(c.pattern, c.values), c.name) << c.pattern;
    }
    // The first placeholder takes 1 and 2, the second 0 and 1. The last one varies fastest, which
    // fixes the order of the names.
    EXPECT_EQ(expandPattern("p_%d_%02d", {{1, 2}, {0, 1}}),
              (std::vector<std::string>{"p_1_00", "p_1_01", "p_2_00", "p_2_01"}));
}

TEST(AssetList, RejectsLinesItCannotGenerate) {
    struct Case {
        const char* line;
        // A fragment of the expected message, so the words around it may change without breaking
        // the test.
        const char* why;
    } cases[] = {
        {"picture images/a.png 10x10 box", "unknown kind"},
        {"image images/a_%d.png 10x10 box", "placeholders"},
        {"image images/a_%d.png 10x10 box range=5-1", "bad range"},
        {"image images/a.png 10 box", "WxH"},
        {"image images/a.png 10x10 title text=\"open", "unclosed quote"},
        {"frame ball.png 10x10 ball", "SHEET.plist:FRAME"},
        {"image images/%s.png 10x10 box", "only %d"},
        {"image images/a.png", "expected KIND NAME SIZE"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string text = std::string("# a comment\n\n") + c.line + "\n";
        EXPECT_FALSE(Manifest::parse(text, error)) << c.line;
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(AssetList, ExpandsRangesAndIndexValues) {
    std::string error;
    // $1 and $2 stand for the values of the first and second placeholder; a range gives one
    // LOW-HIGH part for each placeholder.
    auto m = Manifest::parse(
        "## Group\n"
        "frame images/Pack/Game.plist:ball_%d.png 80x80 ball column=$1 range=1-3\n"
        "image images/p_%02d_%02d.png 94x94 piece index=$1 piece=$2 text=\"two words\" "
        "range=1-2,0-1\n"
        "external images/profile/p_%d - a note with blanks\n",
        error);
    ASSERT_TRUE(m) << error;
    auto balls = m->expand(m->entries[0]);
    // Both ends of 1-3 belong to the range, so the last of the three items carries 3 in its name
    // and in column.
    ASSERT_EQ(balls.size(), 3u);
    EXPECT_EQ(balls[2].name, "ball_3.png");
    // A frame's name is split at the colon: the sheet's path before it, the frame's own name after
    // it.
    EXPECT_EQ(balls[2].sheet, "images/Pack/Game.plist");
    EXPECT_EQ(balls[2].intAttr("column"), 3);
    EXPECT_EQ(balls[0].entry->group, "Group");
    auto pieces = m->expand(m->entries[1]);
    // Two values times two values. The last item has 2 and 1: the name pads them to 02_01, while
    // piece=$2 gets the plain "1".
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[3].name, "images/p_02_01.png");
    EXPECT_EQ(pieces[3].attr("piece"), "1");
    EXPECT_EQ(pieces[3].attr("text"), "two words");
    EXPECT_EQ(pieces[3].width(), 94);
    // The lookup compares pattern text, not expanded names, so %d and %02d are different patterns.
    // It returns the address of the entry inside the manifest, which is why addresses are
    // compared.
    EXPECT_EQ(m->findPattern("ball_%d.png"), &m->entries[0]);
    EXPECT_EQ(m->findPattern("images/profile/p_%d"), &m->entries[2]);
    EXPECT_EQ(m->findPattern("ball_%02d.png"), nullptr);
    EXPECT_EQ(m->findPattern("p_%02d_%02d.png"), &m->entries[1]);  // joined to its folder
    EXPECT_EQ(m->findPattern("images/p_%02d.png"), nullptr);
}

TEST(SourceLiterals, AreReadLikeTheCompilerReadsThem) {
    // The outer raw string uses the delimiter src, so the inner raw literal with delimiter x can
    // sit inside it without ending it.
    std::string src = R"src(
        // "in a line comment"
        /* "in a block
            comment" */
        const char* a = "images/a.png";
        const char* b = "images/"
                        "b.png";
        char quote = '"'; const char* c = "say \"hi\"\n";
        auto d = R"x(raw "text")x";
        f("one", "two");
    )src";
    // In source order: nothing from the comments, neighbouring literals joined across the line
    // break, escapes decoded, raw text kept as it stands. The quote in the character literal opens
    // no string, and the comma keeps "one" and "two" apart.
    std::vector<std::string> expected = {"images/a.png", "images/b.png", "say \"hi\"\n",
                                         "raw \"text\"", "one",          "two"};
    EXPECT_EQ(assetcheck::stringLiterals(src), expected);
}

namespace {

struct GeneratorRun {
    // Stays -1 when the child did not exit normally, which no real exit code can equal.
    int status = -1;
    std::string err;
};

// Runs the generator with the given arguments; stderr is captured.
GeneratorRun runGenerator(const std::string& args, const fs::path& dir) {
    // Lies beside the output folder, not in it, so it never shows up among the generated files;
    // the next run overwrites it.
    fs::path errFile = dir / "stderr.txt";
    // The command goes through the shell and args is pasted in as it is, so the caller quotes its
    // own paths, as SmallList::args does.
    std::string cmd = std::string("'") + OVANTIS_ASSETGEN_BIN + "' " + args + " >/dev/null 2>'" +
                      errFile.string() + "'";
    GeneratorRun run;
    // system returns a wait status, not the exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    int rc = std::system(cmd.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.err = assetcheck::readFile(errFile.string());
    return run;
}

// Counts lines that contain the word, not occurrences: a line naming it twice counts once. A last
// line without a newline counts too, and empty text gives 0.
int countLines(const std::string& text, const std::string& word) {
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(word) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

// Keys are paths relative to dir, so two output folders can be compared name by name. Directories
// themselves are not recorded.
std::map<std::string, std::string> folderBytes(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) {
            files[fs::relative(e.path(), dir).string()] = assetcheck::readFile(e.path().string());
        }
    }
    return files;
}

// Gives each test its own folder with a list that covers pictures, a sheet, particles, sounds and
// a font. Tests that need another list rewrite or extend list.txt before they run the generator.
class SmallList : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("assetgen-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a generator run reads it.
        std::ofstream(dir_ / "list.txt")
            << "image images/CommonImages/btn_purple.png 232x74 button color=purple\n"
               "image images/BackgroundImages/game_bg.jpg 320x180 bg scene=game\n"
               "sheet images/Pack/numbers.plist images/Pack/numbers.png\n"
               "frame images/Pack/numbers.plist:ball_%d.png 80x80 ball column=$1 range=1-2\n"
               "particle images/Particle/particle_star.plist 32x32 star "
               "texture=images/Particle/particle_star.png\n"
               "sound sounds/click.mp3 0.08 click\n"
               "speech sounds/m_%d.mp3 1.6 call range=7-8\n"
               "music sounds/bgm_main1.mp3 2 loop mode=round1\n"
               "font fonts/Rubik-Medium.ttf npm:@expo-google-fonts/rubik@0.4.2:x.ttf\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Each output name gets its own cache, so run "b" cannot simply reuse what run "a" cached. The
    // font cache points at a folder the tests never create.
    std::string args(const std::string& out, const std::string& extra = "") {
        return "--manifest '" + (dir_ / "list.txt").string() + "' --out '" + (dir_ / out).string() +
               "' --cache '" + (dir_ / (out + "-cache")).string() + "' --font-cache '" +
               (dir_ / "no-fonts").string() + "' --jobs 2 " + extra;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(SmallList, TwoRunsWriteTheSameBytes) {
    ASSERT_EQ(runGenerator(args("a"), dir_).status, 0);
    ASSERT_EQ(runGenerator(args("b"), dir_).status, 0);
    auto a = folderBytes(dir_ / "a"), b = folderBytes(dir_ / "b");
    // The speech line accounts for two of the four sounds, m_7 and m_8.
    EXPECT_EQ(a.size(), 13u);  // 2 pictures, sheet + texture, particle + texture, 4 sounds,
                               // the font, the system-font table and the folder's marker
    for (auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        // A plain comparison keeps the files' binary contents out of the failure message.
        EXPECT_TRUE(bytes == b[name]) << name << " differs between two runs";
    }
}

TEST_F(SmallList, MissingToolsGiveSilentSoundsAndDejaVuWithOneWarningEach) {
    GeneratorRun run =
        runGenerator(args("out", "--lame /nonexistent/lame --espeak /nonexistent/espeak-ng"), dir_);
    ASSERT_EQ(run.status, 0) << run.err;
    // Several sounds are affected, yet one line names lame and one names DejaVu; the missing
    // espeak-ng adds no third warning.
    EXPECT_EQ(countLines(run.err, "warning"), 2) << run.err;
    EXPECT_EQ(countLines(run.err, "lame"), 1) << run.err;
    EXPECT_EQ(countLines(run.err, "DejaVu"), 1) << run.err;
    for (const char* name : {"sounds/click.mp3", "sounds/m_7.mp3", "sounds/bgm_main1.mp3"}) {
        auto s = assetcheck::walkMp3(assetcheck::readFile((dir_ / "out" / name).string()));
        EXPECT_TRUE(s.ok) << name << ": " << s.error;
        EXPECT_TRUE(s.silent) << name;
        EXPECT_GT(s.seconds, 0.05) << name;
    }
    std::string font = assetcheck::readFile((dir_ / "out/fonts/Rubik-Medium.ttf").string());
    EXPECT_EQ(font, assetcheck::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
}

TEST_F(SmallList, FilesTheListNoLongerGivesAreRemovedOnlyFromItsOwnFolder) {
    ASSERT_EQ(runGenerator(args("out"), dir_).status, 0);
    // Added after the first run, when the folder already carries the generator's marker.
    std::ofstream(dir_ / "out/images/old_picture.png") << "left from an older list";
    ASSERT_TRUE(fs::exists(dir_ / "out/sounds/click.mp3"));
    std::string list = assetcheck::readFile((dir_ / "list.txt").string());
    // The text must match the fixture's line exactly, newline included. If it were not found,
    // erase would throw out_of_range.
    list.erase(list.find("sound sounds/click.mp3"),
               std::string("sound sounds/click.mp3 0.08 click\n").size());
    std::ofstream(dir_ / "list.txt", std::ios::trunc) << list;
    ASSERT_EQ(runGenerator(args("out"), dir_).status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "out/images/old_picture.png"));
    EXPECT_FALSE(fs::exists(dir_ / "out/sounds/click.mp3"));
    EXPECT_TRUE(fs::exists(dir_ / "out/sounds/m_7.mp3"));

    // A folder that already held other files is not the generator's to clean.
    fs::create_directories(dir_ / "mine");
    // The file is there before the generator first writes to the folder. It must survive while the
    // new files are still added around it.
    std::ofstream(dir_ / "mine/notes.txt") << "keep me";
    ASSERT_EQ(runGenerator(args("mine"), dir_).status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "mine/notes.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "mine/sounds/m_7.mp3"));
}

TEST_F(SmallList, ABadListWritesNothing) {
    // The line is well formed by itself; it fails because no sheet line declares Other.plist.
    std::ofstream(dir_ / "list.txt", std::ios::app)
        << "frame images/Pack/Other.plist:x.png 10x10 box\n";
    GeneratorRun run = runGenerator(args("out"), dir_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no sheet line for images/Pack/Other.plist"), std::string::npos)
        << run.err;
    // Not even the folder may appear, so the list has to be checked before the first write.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

namespace {
// The RGBA bytes of a PNG file as stored (no alpha processing), or empty.
std::vector<unsigned char> pngPixels(const fs::path& file, int& width, int& height) {
    // libpng's simplified API wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format as well as the dimensions, so the format must be set first.
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}
}  // namespace

TEST_F(SmallList, CompressedTextureSheetsArePremultipliedAndPlainOnesAreNot) {
    std::ofstream(dir_ / "list.txt", std::ios::trunc)
        << "sheet images/Pack/plain.plist images/Pack/plain.png\n"
           "frame images/Pack/plain.plist:l_bg.png 140x140 disc tone=lapis\n"
           "sheet images/Pack/Game.plist images/Pack/Game.pvr.ccz\n"
           "frame images/Pack/Game.plist:l_bg.png 140x140 disc tone=lapis\n";
    GeneratorRun run = runGenerator(args("out"), dir_);
    ASSERT_EQ(run.status, 0) << run.err;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    auto plain = pngPixels(dir_ / "out/images/Pack/plain.png", w1, h1);
    // Read as a PNG despite its name: the test expects PNG data under the .pvr.ccz name.
    auto premultiplied = pngPixels(dir_ / "out/images/Pack/Game.pvr.ccz", w2, h2);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size(), premultiplied.size());
    int edges = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        const int a = plain[i + 3];
        ASSERT_EQ(premultiplied[i + 3], a);
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(premultiplied[i + c], a) << "a premultiplied channel never exceeds alpha";
            // The margin allows one step of rounding: a channel of 200 at alpha 128 gives 100.39,
            // so 100 and 101 both pass.
            EXPECT_NEAR(premultiplied[i + c], plain[i + c] * a / 255.0, 1.01) << i;
        }
        // Only partly transparent pixels can tell the sheets apart: at alpha 255 multiplying
        // changes nothing. Without this count, a disc with hard edges would pass the loop and
        // prove nothing.
        if (a > 0 && a < 255 && plain[i] != premultiplied[i]) ++edges;
    }
    EXPECT_GT(edges, 10) << "the disc's soft edge tells the two apart";
}
