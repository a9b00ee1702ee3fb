// The generated asset folder against the asset list, and the game's sources against the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "AssetCheck.h"
#include "Manifest.h"

namespace fs = std::filesystem;
using namespace assetcheck;
using assetgen::Item;
using assetgen::Manifest;

namespace {

// Checks the generated asset files against the parsed asset list, and the resource names in the
// game's sources against both. The folder tests walk the list's items, pick those of one kind and
// compare each with its file. Where files can be judged independently, problems are gathered in a
// vector and printed together by describe(), so one run reports many bad files. Tests that dig
// into a parsed plist use ASSERT instead, which leaves the test at the first file too broken to
// read further. The last two tests run checkSourceNames, first on the real sources and then on a
// small tree whose expected result is known.
const Manifest& manifest() {
    // The static is initialised on the first call, so the list is parsed once and shared. A failed
    // load is reported in whichever test calls first, and a default Manifest stands in from then
    // on.
    static Manifest m = [] {
        std::string error;
        auto loaded = Manifest::load(OVANTIS_ASSETGEN_MANIFEST, error);
        if (!loaded) ADD_FAILURE() << error;
        return loaded ? *loaded : Manifest{};
    }();
    return m;
}

fs::path assets() {
    return OVANTIS_ASSETS_DIR;
}

// Puts each problem on its own indented line and stops after 25, so a wholly broken folder stays
// readable: 30 problems print 25 lines and then "... and 5 more". An empty list gives an empty
// string.
std::string describe(const std::vector<std::string>& problems) {
    std::string out;
    for (size_t i = 0; i < problems.size() && i < 25; ++i) out += "\n  " + problems[i];
    if (problems.size() > 25)
        out += "\n  ... and " + std::to_string(problems.size() - 25) + " more";
    return out;
}

bool isKind(const Item& item, std::initializer_list<const char*> kinds) {
    for (const char* k : kinds) {
        if (item.entry->kind == k) return true;
    }
    return false;
}

}  // namespace

TEST(AssetFolder, HoldsEveryListedResource) {
    std::vector<std::string> missing;
    for (const Item& item : manifest().items()) {
        // Stays empty for kinds that have no file of their own, such as a frame inside a sheet,
        // and the loop below then does nothing.
        std::vector<std::string> files;
        if (isKind(item, {"image", "sound", "music", "speech", "font"})) files.push_back(item.name);
        // For a sheet the size field holds the path of its texture, not dimensions, so one item
        // stands for two files.
        if (item.entry->kind == "sheet") files = {item.name, item.entry->size};
        if (item.entry->kind == "particle") files = {item.name, item.attr("texture")};
        for (const auto& f : files) {
            std::error_code ec;
            // On an error file_size returns a huge value rather than zero, so the error code must
            // be tested as well. It is read after the call that sets it. An empty file counts as
            // missing.
            if (fs::file_size(assets() / f, ec) == 0 || ec) missing.push_back(f);
        }
    }
    EXPECT_TRUE(missing.empty()) << describe(missing);
}

TEST(AssetFolder, PicturesDecodeAtTheirListedSizesAndAreNotBlank) {
    std::vector<std::string> problems;
    for (const Item& item : manifest().items()) {
        if (item.entry->kind != "image") continue;
        std::string path = (assets() / item.name).string();
        int w = 0, h = 0;
        // Starts true because decodeJpeg does not report ink, so a JPEG that decodes does not
        // reach the transparency branch.
        bool ink = true;
        // The length test keeps the subtraction from wrapping round on a name shorter than the
        // suffix. The comparison is case-sensitive, and every other name goes to the PNG decoder.
        bool jpeg = item.name.size() > 4 && item.name.substr(item.name.size() - 4) == ".jpg";
        bool ok = jpeg ? decodeJpeg(path, w, h) : decodePng(path, w, h, ink);
        if (!ok) {
            problems.push_back(item.name + ": does not decode");
        } else if (w != item.width() || h != item.height()) {
            problems.push_back(item.name + ": " + std::to_string(w) + "x" + std::to_string(h) +
                               ", listed " + item.entry->size);
        } else if (!ink) {
            problems.push_back(item.name + ": fully transparent");
        }
    }
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(AssetFolder, SpriteSheetsHoldExactlyTheirListedFrames) {
    // Sheet name to frame name to item. The pointers lead into the local vector below, so that
    // vector must not be changed or replaced while this map is in use.
    std::map<std::string, std::map<std::string, const Item*>> listed;
    std::vector<Item> items = manifest().items();
    for (const Item& item : items) {
        if (item.entry->kind == "frame") listed[item.sheet][item.name] = &item;
    }
    int sheets = 0;
    for (const Item& sheet : items) {
        if (sheet.entry->kind != "sheet") continue;
        ++sheets;
        SCOPED_TRACE(sheet.name);
        std::string error;
        auto plist = readPlist((assets() / sheet.name).string(), error);
        ASSERT_TRUE(plist) << error;
        const PlistValue* meta = plist->get("metadata");
        const PlistValue* frames = plist->get("frames");
        ASSERT_TRUE(meta && frames);
        // The list gives the texture with its folder, while the plist names the bare file, so only
        // the last path component is compared.
        std::string texture = fs::path(sheet.entry->size).filename().string();
        // These lookups return pointers, and this check must precede the lines that read their
        // text.
        ASSERT_TRUE(meta->get("format") && meta->get("textureFileName") &&
                    meta->get("realTextureFileName") && meta->get("size"));
        EXPECT_EQ(meta->get("format")->text, "2");
        EXPECT_EQ(meta->get("textureFileName")->text, texture);
        EXPECT_EQ(meta->get("realTextureFileName")->text, texture);
        // The texture sits beside the plist under the name the plist gives.
        int tw = 0, th = 0, mw = 0, mh = 0;
        bool ink = false;
        ASSERT_TRUE(decodePng((fs::path(assets() / sheet.name).parent_path() / texture).string(),
                              tw, th, ink));
        ASSERT_TRUE(parseSize(meta->get("size")->text, mw, mh));
        EXPECT_EQ(tw, mw);
        EXPECT_EQ(th, mh);

        std::set<std::string> inPlist;
        std::vector<Rect> rects;
        for (const auto& [name, frame] : frames->dict) {
            inPlist.insert(name);
            // Indexing with [] adds an empty entry for a sheet that has no listed frames. The
            // comparison of counts at the end relies on that.
            auto it = listed[sheet.name].find(name);
            if (it == listed[sheet.name].end()) {
                ADD_FAILURE() << name << " is in the sheet but not in the list";
                continue;
            }
            Rect r, source;
            int sw = 0, sh = 0;
            ASSERT_TRUE(frame.get("frame") && frame.get("offset") && frame.get("rotated") &&
                        frame.get("sourceColorRect") && frame.get("sourceSize"))
                << name;
            ASSERT_TRUE(parseRect(frame.get("frame")->text, r)) << name;
            ASSERT_TRUE(parseRect(frame.get("sourceColorRect")->text, source)) << name;
            ASSERT_TRUE(parseSize(frame.get("sourceSize")->text, sw, sh)) << name;
            EXPECT_EQ(r.w, it->second->width()) << name;
            EXPECT_EQ(r.h, it->second->height()) << name;
            // A source size equal to the frame size, with a zero offset and no rotation, means
            // each frame is stored whole: nothing was trimmed from its edges.
            EXPECT_EQ(sw, r.w) << name;
            EXPECT_EQ(sh, r.h) << name;
            EXPECT_EQ(frame.get("offset")->text, "{0,0}") << name;
            EXPECT_EQ(frame.get("rotated")->type, PlistValue::Type::False) << name;
            // The far edges are exclusive, so a frame may touch the border: x 206 with width 50
            // just fits a texture 256 wide.
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= tw && r.y + r.h <= th)
                << name << " lies outside the texture";
            rects.push_back(r);
        }
        for (const auto& [name, item] : listed[sheet.name]) {
            EXPECT_TRUE(inPlist.count(name)) << name << " is listed but not in the sheet";
        }
        // Starting b after a compares each pair once and keeps a frame from being compared with
        // itself.
        for (size_t a = 0; a < rects.size(); ++a) {
            for (size_t b = a + 1; b < rects.size(); ++b) {
                const Rect &p = rects[a], &q = rects[b];
                // A gap along one axis is enough. Touching edges count as apart: a frame at x 0
                // with width 10 and one at x 10 pass, since 0 + 10 <= 10.
                bool apart =
                    p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
                EXPECT_TRUE(apart) << "two frames overlap at " << p.x << "," << p.y;
            }
        }
    }
    // The map has a key for each sheet visited above and one for each sheet that a frame names.
    // With 3 listed sheets and a frame naming a fourth, the count is 3 against 4.
    EXPECT_EQ(sheets, static_cast<int>(listed.size()))
        << "a frame names a sheet that is not listed";
}

TEST(AssetFolder, ParticleFilesCarryTheCommonKeysAndTheirTexture) {
    const char* keys[] = {"duration",
                          "maxParticles",
                          "particleLifespan",
                          "angle",
                          "speed",
                          "gravityx",
                          "gravityy",
                          "startColorRed",
                          "startColorGreen",
                          "startColorBlue",
                          "startColorAlpha",
                          "finishColorRed",
                          "finishColorAlpha",
                          "startParticleSize",
                          "finishParticleSize",
                          "emitterType",
                          "sourcePositionVariancex",
                          "sourcePositionVariancey"};
    for (const Item& item : manifest().items()) {
        if (item.entry->kind != "particle") continue;
        SCOPED_TRACE(item.name);
        std::string error;
        auto plist = readPlist((assets() / item.name).string(), error);
        ASSERT_TRUE(plist) << error;
        for (const char* key : keys) {
            const PlistValue* v = plist->get(key);
            EXPECT_TRUE(v && v->isNumber()) << key;
        }
        const PlistValue* texture = plist->get("textureFileName");
        ASSERT_TRUE(texture);
        int w = 0, h = 0;
        bool ink = false;
        // The texture name is resolved against the folder of the particle file itself, not against
        // the root of the asset folder.
        EXPECT_TRUE(decodePng(
            (fs::path(assets() / item.name).parent_path() / texture->text).string(), w, h, ink));
        EXPECT_TRUE(ink);
        EXPECT_GT(std::stod(plist->get("duration")->text), 0) << "the effect must end by itself";
    }
}

TEST(AssetFolder, SoundsAreWholeMp3StreamsOfTheirLength) {
    std::vector<std::string> problems;
    // Holds the full bytes of each spoken call, so identical recordings collapse into one entry
    // and the set ends up smaller than the counter.
    std::set<std::string> calls;
    int spokenCalls = 0;
    for (const Item& item : manifest().items()) {
        if (!isKind(item, {"sound", "music", "speech"})) continue;
        std::string bytes = readFile((assets() / item.name).string());
        Mp3Stream s = walkMp3(bytes);
        double listed = std::stod(item.entry->size);
        if (!s.ok) {
            problems.push_back(item.name + ": " + s.error);
            continue;
        }
        // Skipping here leaves a silent file out of both the set and the counter, so placeholders
        // that are all alike do not fail the comparison at the end.
        if (s.silent) continue;  // a machine without the tools; the generator warned
        bool exact = item.entry->kind != "speech";
        // With a listed length of 2 s, a sound or music file passes from 1.85 to 2.3 s. Speech has
        // the same upper limit but may be as short as 0.05 s, because its listed length is only a
        // maximum.
        if (s.seconds < 0.05 || s.seconds > listed + 0.3 || (exact && s.seconds < listed - 0.15)) {
            problems.push_back(item.name + ": " + std::to_string(s.seconds) + " s, listed " +
                               item.entry->size);
        }
        if (item.entry->style == "call") {
            ++spokenCalls;
            calls.insert(bytes);
        }
    }
    EXPECT_TRUE(problems.empty()) << describe(problems);
    // Each number is its own call, not one recording copied 75 times.
    EXPECT_EQ(calls.size(), static_cast<size_t>(spokenCalls));
}

TEST(AssetFolder, FontsAreFontFilesAndSystemNamesMapToPackagedOnes) {
    std::string table = readFile((assets() / "fonts/system-fonts.txt").string());
    for (const Item& item : manifest().items()) {
        if (item.entry->kind != "font") continue;
        std::string bytes = readFile((assets() / item.name).string());
        // An sfnt font begins with a 12-byte header, and the tag read below is its first four
        // bytes.
        ASSERT_GE(bytes.size(), 12u) << item.name;
        std::string tag = bytes.substr(0, 4);
        // The explicit length 4 is needed because the literal starts with a zero byte, where a
        // plain C string would end.
        EXPECT_TRUE(tag == std::string("\0\1\0\0", 4) || tag == "OTTO" || tag == "true")
            << item.name;
        std::string system = item.attr("system");
        if (!system.empty()) {
            // The line break is part of the search, so a longer file name that merely begins with
            // this one does not match. The last line of the table needs its line break too.
            EXPECT_NE(table.find(system + " = " + item.name + "\n"), std::string::npos)
                << system << " is not mapped in fonts/system-fonts.txt";
        }
    }
}

TEST(GameSources, LoadOnlyResourcesTheFolderHolds) {
    auto problems = checkSourceNames(OVANTIS_SOURCE_DIR "/game", manifest(), assets().string());
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(GameSources, TheScanFindsNamesTheFolderLacks) {
    // A small source tree with names the folder has and names it does not.
    fs::path dir = fs::temp_directory_path() / ("assetscan-" + std::to_string(::getpid()));
    fs::create_directories(dir / "lobby");
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the scan reads the file.
    std::ofstream(dir / "lobby" / "Scene.cpp") << R"src(
        // "images/commented_out.png" is only a comment
        auto a = "images/CommonImages/btn_purple.png";
        auto b = "sounds/m_%d.mp3";                       // expands to m_1 .. m_75
        auto c = "ball_%d.png";                           // frames of the numbers sheet
        auto d = "images/" "CommonImages/btn_close.png";  // joined literals
        auto e = "images/EventImages/";                   // a folder
        auto f = "btn_event_ok.png";                      // sent by the server
        auto g = "images/nothere.png";
        auto h = "images/MainImages/main_theme_%03d.png"; // a pattern the list does not give
        char q = '"';
        auto i = "icon_xp.png";                           // joined to a folder at run time
        auto j = "puzzle_%02d_%02d.png";                  // the same, with placeholders
        auto k = "sounds/bgm_main%d.mp3";
    )src";
    auto problems = checkSourceNames(dir.string(), manifest(), assets().string());
    // Removed before the assertions, since a failing ASSERT would return and leave the tree
    // behind.
    fs::remove_all(dir);
    // Only g and h may be reported, so the comment, the joined literals, the folder, the server's
    // name and the quote character must all pass. Stopping on a wrong count also guards the two
    // index accesses below.
    ASSERT_EQ(problems.size(), 2u) << describe(problems);
    EXPECT_NE(problems[0].find("images/nothere.png"), std::string::npos);
    EXPECT_NE(problems[1].find("main_theme_%03d"), std::string::npos);
}
