// Image headers, the texture cache and the sprite-frame cache with sheets in every packer format.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "TestSupport.h"
#include "engine/draw/ImageInfo.h"
#include "engine/draw/Resources.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"

namespace {

using drawtest::ResourceFolder;
using drawtest::WarningLog;
using engine::Rect;
using engine::Size;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;

// Builds a one-channel JPEG in memory with each sample set to 128, so a test needs only a width
// and a height. The calls follow libjpeg's fixed order: create, destination, parameters, defaults,
// start, rows, finish, destroy. The standard error manager ends the process on a libjpeg error, so
// a failure never comes back to the caller.
std::string jpegOf(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null, libjpeg allocates the buffer itself and grows it as needed. The final pointer
    // and length reach out and size only when the compression is finished.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that field has to be set before this call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width, 128);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. The same row
    // buffer serves for each line because the picture is uniform.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied only after the finish call, when out and size are final. Destroying the compressor
    // does not release a memory destination's buffer, so it is freed by hand below.
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// A PVR version 3 header (52 bytes) for width × height, optionally wrapped in CCZ.
std::string pvrOf(int width, int height, bool ccz) {
    // The 16 bytes after the header are a zero payload; only the header fields written below
    // differ from zero.
    std::string pvr(52 + 16, '\0');
    // Stores the low byte first: 0x03525650 lands in the string as the bytes 50 56 52 03.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) pvr[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 0x03525650u);
    // Height comes before width in this header, at offsets 24 and 28. For pvrOf(256, 128, …) that
    // is 128 at 24 and 256 at 28.
    put32(24, static_cast<uint32_t>(height));
    put32(28, static_cast<uint32_t>(width));
    if (!ccz) return pvr;
    // compressBound gives the worst-case length, used here as the buffer's capacity. compress then
    // overwrites packedSize with the real length, and the resize drops the unused tail.
    uLongf packedSize = compressBound(pvr.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(pvr.data()), pvr.size());
    packed.resize(packedSize);
    std::string header = "CCZ!";
    // The explicit length 8 is needed because the literal contains zero bytes; built from a plain
    // C string it would end before the first of them and the header would be too short.
    header += std::string("\0\0\0\2\0\0\0\0", 8);
    // The unpacked size goes in high byte first, the opposite of put32: 68 bytes become 00 00 00
    // 44. With the four letters and the eight bytes before it, the wrapper's header is 16 bytes
    // long.
    for (int i = 3; i >= 0; --i) header += static_cast<char>(pvr.size() >> (8 * i));
    return header + packed;
}

TEST(ImageInfo, ReadsTheSizeOfEachFormatByItsBytes) {
    std::string png;
    // There is no ResourceFolder in this test, so the picture is named by its full path in the
    // test data.
    ASSERT_TRUE(engine::resources::read(OVANTIS_DRAW_TEST_DATA "/sheet.png", png));
    struct Case {
        const char* what;
        std::string bytes;
        const char* format;
        int width, height;
    };
    // Width and height differ in each case, so a reader that swaps them fails. The wrapped file
    // must report the format found inside the wrapper, "pvr", with the inner size.
    const Case cases[] = {
        {"png", png, "png", 64, 32},
        {"jpeg", jpegOf(5, 3), "jpeg", 5, 3},
        {"pvr", pvrOf(256, 128, false), "pvr", 256, 128},
        {"pvr.ccz", pvrOf(512, 1024, true), "pvr", 512, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto info = engine::readImageInfo(c.bytes, &error);
        // An assertion rather than an expectation, since info is dereferenced in the lines below.
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
    }
}

TEST(ImageInfo, RefusesGarbageAndCutFiles) {
    std::string png;
    ASSERT_TRUE(engine::resources::read(OVANTIS_DRAW_TEST_DATA "/sheet.png", png));
    std::string ccz = pvrOf(8, 8, true);
    // The cuts fall inside headers: six bytes of a JPEG end before the segment that holds its
    // size, and 20 bytes of the CCZ file are its 16-byte header plus 4 bytes of compressed data.
    // The last two entries are complete PVR headers whose width alone is unacceptable, 0 and
    // 100000.
    const std::string cases[] = {
        "",
        "GIF89a....",
        png.substr(0, 12),  // signature and the start of the header chunk
        jpegOf(4, 4).substr(0, 6),
        ccz.substr(0, 20),
        pvrOf(0, 8, false),
        pvrOf(100000, 8, false),
    };
    for (const std::string& bytes : cases) {
        std::string error;
        // The message gives the length instead of the content, which may be binary. A refusal must
        // also fill in error, so the caller has something to report.
        EXPECT_FALSE(engine::readImageInfo(bytes, &error)) << bytes.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

TEST(TextureCache, LoadsOnceByNameAndWarnsOncePerMissingOrBrokenFile) {
    ResourceFolder folder;
    WarningLog warnings;
    // This file exists but cannot be decoded, while images/none.png below is never written. The
    // two failures take different paths and must both end in a null texture.
    folder.write("images/broken.png", "not an image");
    TextureCache& cache = *TextureCache::getInstance();
    engine::Texture2D* texture = cache.addImage("sheet.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getContentSize(), Size(64, 32));
    // The pointers are compared, not the contents: a second request and a lookup by key must both
    // give the object made first.
    EXPECT_EQ(cache.addImage("sheet.png"), texture);
    EXPECT_EQ(cache.getTextureForKey("sheet.png"), texture);

    // Three rounds show that later requests for a bad name still return null but add no further
    // warning.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache.addImage("images/none.png"), nullptr);
        EXPECT_EQ(cache.addImage("images/broken.png"), nullptr);
    }
    EXPECT_EQ(warnings.count("images/none.png"), 1);
    EXPECT_EQ(warnings.count("images/broken.png"), 1);

    // The reference is taken before the removal. Without it the cache could hold the last one, and
    // reading the texture afterwards would touch a destroyed object.
    engine::RefPtr<engine::Texture2D> held = texture;
    cache.removeTextureForKey("sheet.png");
    EXPECT_EQ(cache.getTextureForKey("sheet.png"), nullptr);
    EXPECT_EQ(held->getPixelsWide(), 64) << "a holder keeps a removed texture alive";
    // The cache is a singleton that outlives this test, so its content is dropped here and does
    // not reach the next one.
    cache.removeAllTextures();
}

TEST(SpriteFrameCache, LoadsASheetWithItsTextureAndRemovesItByFileName) {
    ResourceFolder folder;
    WarningLog warnings;
    SpriteFrameCache& cache = *SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sheet.plist"));
    EXPECT_TRUE(cache.isSpriteFramesWithFileLoaded("sheet.plist"));

    engine::SpriteFrame* plain = cache.getSpriteFrameByName("ball_1.png");
    ASSERT_TRUE(plain);
    // The rectangle is the trimmed 20 × 30 area in the sheet, while the original size 24 × 34 is
    // the picture before trimming. The offset tells how far the trimmed centre lies from the
    // untrimmed one.
    EXPECT_EQ(plain->getRect(), Rect(0, 0, 20, 30));
    EXPECT_EQ(plain->getOffset(), Vec2(1, -2));
    EXPECT_EQ(plain->getOriginalSize(), Size(24, 34));
    EXPECT_FALSE(plain->isRotated());
    ASSERT_TRUE(plain->getTexture());
    EXPECT_EQ(plain->getTexture()->getContentSize(), Size(64, 32));
    EXPECT_EQ(plain->getTextureName(), "sheet.png");

    engine::SpriteFrame* rotated = cache.getSpriteFrameByName("ball_2.png");
    ASSERT_TRUE(rotated);
    EXPECT_TRUE(rotated->isRotated());
    // The size stays 30 × 16 although the frame is marked rotated; turning the picture is left to
    // whoever draws it, guided by the flag.
    EXPECT_EQ(rotated->getRect(), Rect(20, 0, 30, 16));

    cache.removeSpriteFramesFromFile("sheet.plist");
    // findSpriteFrame looks a name up silently, whereas getSpriteFrameByName warns about a missing
    // one. Using the latter here would break the check for an empty warning list below.
    EXPECT_EQ(cache.findSpriteFrame("ball_1.png"), nullptr);
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("sheet.plist"));
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(warnings.messages.empty()) << warnings.messages.front();
    TextureCache::getInstance()->removeAllTextures();
}

// The same two frames written in each packer format.
TEST(SpriteFrameCache, ReadsEveryPackerFormat) {
    ResourceFolder folder;
    WarningLog warnings;
    // Leaves the outer dictionary and the frames dictionary open; tail closes both after adding
    // the metadata.
    const std::string head = "<plist version=\"1.0\"><dict><key>frames</key><dict>";
    auto tail = [](int format, const char* texture) {
        return std::string("</dict><key>metadata</key><dict><key>format</key><integer>") +
               std::to_string(format) + "</integer><key>textureFileName</key><string>" + texture +
               "</string></dict></dict></plist>";
    };
    struct Case {
        int format;
        std::string frames;
    };
    // All four describe one frame: rectangle (4, 6, 10, 12), offset (1, −1), original size 14 ×
    // 16. Format 0 spells out single numbers, and its originalWidth of −14 must be read as 14.
    // Format 3 uses other key names and adds an alias.
    const Case cases[] = {
        {0,
         "<key>a</key><dict><key>x</key><integer>4</integer><key>y</key><integer>6</integer>"
         "<key>width</key><integer>10</integer><key>height</key><integer>12</integer>"
         "<key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><integer>-14</integer>"
         "<key>originalHeight</key><integer>16</integer></dict>"},
        {1,
         "<key>a</key><dict><key>frame</key><string>{{4,6},{10,12}}</string>"
         "<key>offset</key><string>{1,-1}</string>"
         "<key>sourceSize</key><string>{14,16}</string></dict>"},
        {2,
         "<key>a</key><dict><key>frame</key><string>{{4,6},{10,12}}</string>"
         "<key>rotated</key><false/><key>offset</key><string>{1,-1}</string>"
         "<key>sourceSize</key><string>{14,16}</string></dict>"},
        {3,
         "<key>a</key><dict><key>textureRect</key><string>{{4,6},{10,12}}</string>"
         "<key>textureRotated</key><false/><key>spriteOffset</key><string>{1,-1}</string>"
         "<key>spriteSourceSize</key><string>{14,16}</string>"
         "<key>spriteSize</key><string>{10,12}</string>"
         "<key>aliases</key><array><string>a_alias</string></array></dict>"},
    };
    std::string png;
    ASSERT_TRUE(engine::resources::read("sheet.png", png));
    folder.write("tex.png", png);
    SpriteFrameCache& cache = *SpriteFrameCache::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The sheet sits in a subfolder and names its texture with "../", so the texture is found
        // only if the name is joined to the sheet's folder. The joined name is kept as it is,
        // without folding "pack/.." away.
        std::string name = "pack/f" + std::to_string(c.format) + ".plist";
        folder.write(name, head + c.frames + tail(c.format, "../tex.png"));
        ASSERT_TRUE(cache.addSpriteFramesWithFile(name));
        engine::SpriteFrame* frame = cache.getSpriteFrameByName("a");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->getRect(), Rect(4, 6, 10, 12));
        EXPECT_EQ(frame->getOffset(), Vec2(1, -1));
        EXPECT_EQ(frame->getOriginalSize(), Size(14, 16));
        EXPECT_EQ(frame->getTextureName(), "pack/../tex.png")
            << "the texture is named relative to its sheet";
        ASSERT_TRUE(frame->getTexture());
        EXPECT_EQ(frame->getTexture()->getPixelsWide(), 64);
        if (c.format == 3) {
            // The alias must lead to the same frame object, not to an equal copy.
            EXPECT_EQ(cache.getSpriteFrameByName("a_alias"), frame);
        }
        // The formats share the frame name "a". Removing the sheet each time keeps a frame of the
        // previous format from satisfying the next round.
        cache.removeSpriteFramesFromFile(name);
    }
    EXPECT_TRUE(warnings.messages.empty()) << warnings.messages.front();
    TextureCache::getInstance()->removeAllTextures();
}

TEST(SpriteFrameCache, MissingOrBrokenSheetsAndFramesWarnOnceAndAreNotFatal) {
    ResourceFolder folder;
    WarningLog warnings;
    // Three ways to fail: this is a readable plist whose frames entry is a string instead of a
    // dictionary, junk.plist is no plist, and none.plist does not exist.
    folder.write("bad.plist", "<plist><dict><key>frames</key><string>x</string></dict></plist>");
    folder.write("junk.plist", "<<<");
    // The frame "bad" has a width of −5. There is no metadata, so the texture's name is derived
    // from the sheet's own.
    folder.write("mixed.plist",
                 "<plist><dict><key>frames</key><dict>"
                 "<key>good</key><dict><key>frame</key><string>{{0,0},{5,5}}</string></dict>"
                 "<key>bad</key><dict><key>frame</key><string>{{0,0},{-5,5}}</string></dict>"
                 "</dict></dict></plist>");
    SpriteFrameCache& cache = *SpriteFrameCache::getInstance();
    // The second round repeats each failure, and the counts below must still be 1.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(cache.addSpriteFramesWithFile("none.plist"));
        EXPECT_FALSE(cache.addSpriteFramesWithFile("bad.plist"));
        EXPECT_FALSE(cache.addSpriteFramesWithFile("junk.plist"));
        EXPECT_EQ(cache.getSpriteFrameByName("nothing.png"), nullptr);
    }
    EXPECT_EQ(warnings.count("none.plist"), 1);
    EXPECT_EQ(warnings.count("bad.plist"), 1);
    EXPECT_EQ(warnings.count("junk.plist"), 1);
    EXPECT_EQ(warnings.count("nothing.png"), 1);

    // One bad frame is skipped; the rest of its sheet loads. Its texture (mixed.png) is missing:
    // the frame keeps its rectangle and the missing texture is named once.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("mixed.plist"));
    EXPECT_EQ(cache.findSpriteFrame("bad"), nullptr);
    ASSERT_TRUE(cache.findSpriteFrame("good"));
    EXPECT_EQ(cache.findSpriteFrame("good")->getTexture(), nullptr);
    EXPECT_EQ(cache.findSpriteFrame("good")->getRect().size, Size(5, 5));
    EXPECT_EQ(warnings.count("frame bad"), 1);
    EXPECT_EQ(warnings.count("mixed.png"), 1);
    cache.removeSpriteFrames();
}

// A sheet added again is not parsed again while its file is unchanged (here a file of the same
// size and time whose text is no sheet still gives the frames), and is when the file changed.
TEST(SpriteFrameCache, ASheetIsParsedOnceWhileItsFileIsUnchanged) {
    ResourceFolder folder;
    WarningLog warnings;
    const std::string sheet =
        "<plist><dict><key>frames</key><dict>"
        "<key>kept</key><dict><key>frame</key><string>{{0,0},{5,5}}</string></dict>"
        "</dict></dict></plist>";
    folder.write("again.plist", sheet);
    SpriteFrameCache& cache = *SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("again.plist"));
    // Removing the sheet drops its frames but not the remembered result of parsing it, which the
    // next load relies on.
    cache.removeSpriteFramesFromFile("again.plist");
    EXPECT_EQ(cache.findSpriteFrame("kept"), nullptr);

    const auto file = folder.path / "again.plist";
    const auto written = std::filesystem::last_write_time(file);
    // The replacement has the same length but is nothing but '<', so parsing it would fail. The
    // old time must be put back after this write, because writing changes it.
    folder.write("again.plist", std::string(sheet.size(), '<'));
    std::filesystem::last_write_time(file, written);
    // Success here can come only from the remembered sheet, since the file no longer holds one.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("again.plist"));
    EXPECT_TRUE(cache.findSpriteFrame("kept"));
    cache.removeSpriteFramesFromFile("again.plist");

    // Two seconds' difference is enough to mark the file as changed. The sheet is then read again
    // and refused, with its first warning.
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    EXPECT_FALSE(cache.addSpriteFramesWithFile("again.plist"));
    EXPECT_EQ(warnings.count("again.plist"), 1);
    cache.removeSpriteFrames();
    // The parsed sheets are kept apart from the frames, so they are cleared as well and a later
    // test does not start with them.
    cache.forgetParsedSheets();
}

TEST(SpriteFrameCache, RemovingASheetKeepsFramesALaterSheetReplaced) {
    ResourceFolder folder;
    WarningLog warnings;  // the sheets' textures are absent on purpose
    // The sheets define the same frame name with different sizes, 1 × 1 and 2 × 2, so the size
    // tells which sheet a frame came from.
    auto sheet = [](const char* rect) {
        return std::string(
                   "<plist><dict><key>frames</key><dict><key>shared</key><dict>"
                   "<key>frame</key><string>") +
               rect + "</string></dict></dict></dict></plist>";
    };
    folder.write("one.plist", sheet("{{0,0},{1,1}}"));
    folder.write("two.plist", sheet("{{0,0},{2,2}}"));
    SpriteFrameCache& cache = *SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("one.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("two.plist"));
    // The frame now belongs to two.plist, which was added last. Removing one.plist by frame name
    // alone would wrongly take it away.
    cache.removeSpriteFramesFromFile("one.plist");
    ASSERT_TRUE(cache.findSpriteFrame("shared"));
    EXPECT_EQ(cache.findSpriteFrame("shared")->getRect().size, Size(2, 2));
    cache.removeSpriteFramesFromFile("two.plist");
    EXPECT_EQ(cache.findSpriteFrame("shared"), nullptr);
    cache.removeSpriteFrames();
}

}  // namespace
