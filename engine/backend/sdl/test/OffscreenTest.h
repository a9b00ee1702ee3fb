// A fixture for pixel tests: the director draws through the SDL renderer into an offscreen
// surface, and tests read the pixels back in design coordinates (origin bottom left). Pictures
// the tests need are written as PNG files into a fresh folder on the resource search path.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/sdl/Picture.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/draw/ParticleFileCache.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/testing/EngineTest.h"

namespace engine::sdl::test {

// Alpha takes no part in the comparison, and a difference equal to the tolerance still passes:
// with the default of 3, a channel of 125 matches 128 and 124 does not.
inline bool near(const Color4B& got, const Color4B& want, int tolerance = 3) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

inline std::string describe(const Color4B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// open() must come before anything that draws or reads pixels, because it creates the screen and
// renderer those calls use. The picture writers need just the folder from SetUp(), so a test may
// call them before open().
class OffscreenTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The process id and test name keep test processes running at the same time out of each
        // other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ovantis-sdl-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown() may have left a folder of this name, and its old
        // pictures must not be found by this test.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // Saved before the temporary folder is added, so that TearDown() can put back the list
        // without it.
        searchPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(folder_.string() + "/", true);
    }

    void TearDown() override {
        // The director holds a plain pointer to renderer_, so it is reset while that object still
        // exists. The renderer in turn draws through the screen's SDL renderer and therefore goes
        // before the screen.
        Director::getInstance()->reset();
        renderer_.reset();
        screen_.reset();
        // These caches are singletons that outlive the test. Tests reuse names such as "sheet.png"
        // for different pixels, so an entry left here could show the next test the wrong picture.
        TextureCache::getInstance()->removeAllTextures();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        ParticleFileCache::getInstance()->removeAllFiles();
        FileUtils::getInstance()->setSearchPaths(searchPaths_);
        std::filesystem::remove_all(folder_);
        EngineTest::TearDown();
    }

    // A frame of `width` × `height` pixels showing a design of the same size; pictures keep
    // their pixels where the software renderer lets them, or `home`.
    void open(int width, int height, std::optional<PixelHome> home = std::nullopt) {
        screen_ = Screen::offscreen(width, height);
        ASSERT_TRUE(screen_);
        renderer_ = home ? std::make_unique<SdlRenderer>(screen_->renderer(), *home)
                         : std::make_unique<SdlRenderer>(screen_->renderer());
        Director* director = Director::getInstance();
        director->setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
        // The fixture keeps ownership; the director just borrows the pointer until TearDown().
        director->setRenderer(renderer_.get());
        width_ = width;
        height_ = height;
    }

    // Runs `scene` and draws its first frame.
    void show(Scene* scene) {
        Director::getInstance()->runWithScene(scene);
        frame();
    }
    // One call is one frame, and no time passes by default. Tests of piece preparation and cache
    // sweeping count these calls.
    void frame(float dt = 0) { Director::getInstance()->mainLoop(dt); }

    // The pixel whose lower-left corner is the design point (x, y).
    Color4B pixel(int x, int y) const {
        SDL_Surface* s = screen_->capture();
        EXPECT_TRUE(s);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed capture is
        // recorded above and left by hand here.
        if (!s) return {};
        Uint32 value = 0;
        // Surface rows run from the top while y runs from the bottom: in a frame 200 high, y = 40
        // is row 159 and y = 0 is row 199.
        int row = height_ - 1 - y;
        // A point outside the surface leaves value at 0 and so reads as black. Rows are stepped by
        // pitch, in bytes, since a row may be longer than its pixels.
        if (x >= 0 && x < s->w && row >= 0 && row < s->h)
            value = static_cast<const Uint32*>(
                static_cast<const void*>(static_cast<const Uint8*>(s->pixels) + row * s->pitch))[x];
        SDL_FreeSurface(s);
        // Pixels are read as 0xAARRGGBB, and each cast drops the higher bits: 0xFFFF8000 gives
        // (255, 128, 0). The alpha is replaced by 255.
        return Color4B(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value), 255);
    }

    // Counts the pixels of a design rectangle that differ from `background`.
    int countDifferent(const Rect& area, const Color4B& background) const {
        SDL_Surface* s = screen_->capture();
        int count = 0;
        // The upper bounds are exclusive, so a rectangle at 0 with width 320 covers x from 0 to
        // 319.
        for (int y = static_cast<int>(area.getMinY()); y < static_cast<int>(area.getMaxY()); ++y)
            for (int x = static_cast<int>(area.getMinX()); x < static_cast<int>(area.getMaxX());
                 ++x) {
                int row = height_ - 1 - y;
                // Parts of the area outside the surface are skipped, not counted as different.
                if (x < 0 || x >= s->w || row < 0 || row >= s->h) continue;
                Uint32 v = static_cast<const Uint32*>(static_cast<const void*>(
                    static_cast<const Uint8*>(s->pixels) + row * s->pitch))[x];
                Color4B c(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v), 255);
                if (!near(c, background, 8)) ++count;
            }
        SDL_FreeSurface(s);
        return count;
    }

    // The smallest design rectangle holding every pixel of `area` that differs from
    // `background` (empty when none does).
    Rect inkBox(const Rect& area, const Color4B& background) const {
        return boxOf(area, [&background](const Color4B& c) { return !near(c, background, 8); });
    }
    // The same for the pixels within `tolerance` of `color`.
    Rect inkBoxOf(const Rect& area, const Color4B& color, int tolerance = 40) const {
        return boxOf(area, [&](const Color4B& c) { return near(c, color, tolerance); });
    }
    // Does the scan for both inkBox() and inkBoxOf(); `counts` decides which pixels belong to the
    // box.
    Rect boxOf(const Rect& area, const std::function<bool(const Color4B&)>& counts) const {
        SDL_Surface* s = screen_->capture();
        // The minimums start above any real coordinate and the maximums below, so the first match
        // sets all four.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        for (int y = static_cast<int>(area.getMinY()); y < static_cast<int>(area.getMaxY()); ++y)
            for (int x = static_cast<int>(area.getMinX()); x < static_cast<int>(area.getMaxX());
                 ++x) {
                int row = height_ - 1 - y;
                if (x < 0 || x >= s->w || row < 0 || row >= s->h) continue;
                Uint32 v = static_cast<const Uint32*>(static_cast<const void*>(
                    static_cast<const Uint8*>(s->pixels) + row * s->pitch))[x];
                Color4B c(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v), 255);
                if (!counts(c)) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        SDL_FreeSurface(s);
        // Accepted x values are never negative, so a maxX still at -1 means nothing matched.
        if (maxX < 0) return Rect::ZERO;
        // Both ends are inclusive, hence the + 1: matches from x = 50 to x = 169 give a width of
        // 120.
        return Rect(static_cast<float>(minX), static_cast<float>(minY),
                    static_cast<float>(maxX - minX + 1), static_cast<float>(maxY - minY + 1));
    }

    // Counts the pixels of a design rectangle within `tolerance` of `color`.
    int countNear(const Rect& area, const Color4B& color, int tolerance = 40) const {
        SDL_Surface* s = screen_->capture();
        int count = 0;
        for (int y = static_cast<int>(area.getMinY()); y < static_cast<int>(area.getMaxY()); ++y)
            for (int x = static_cast<int>(area.getMinX()); x < static_cast<int>(area.getMaxX());
                 ++x) {
                int row = height_ - 1 - y;
                if (x < 0 || x >= s->w || row < 0 || row >= s->h) continue;
                Uint32 v = static_cast<const Uint32*>(static_cast<const void*>(
                    static_cast<const Uint8*>(s->pixels) + row * s->pitch))[x];
                Color4B c(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v), 255);
                // The reverse of countDifferent(): a match adds to the count here, so blended edge
                // pixels drop out once they stray beyond the tolerance.
                if (near(c, color, tolerance)) ++count;
            }
        SDL_FreeSurface(s);
        return count;
    }

    // Writes a PNG picture of `width` × `height` whose pixel (x, y), from the top left, is
    // paint(x, y); returns its resource name.
    std::string writePicture(const std::string& name, int width, int height,
                             const std::function<Color4B(int, int)>& paint) {
        SDL_Surface* s = makeSurface(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Color4B c = paint(x, y);
                // No row flip here, unlike the readers, because paint() counts from the top as the
                // surface does. The channels are widened to Uint32 first, since shifting an int of
                // 255 by 24 would overflow.
                static_cast<Uint32*>(
                    static_cast<void*>(static_cast<Uint8*>(s->pixels) + y * s->pitch))[x] =
                    (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
            }
        std::string path = (folder_ / name).string();
        // A name may carry a folder, such as "Pack/sheet.pvr.ccz", which must exist before the
        // file is saved.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The content is PNG whatever the name's extension, so a ".pvr" name written here still
        // holds PNG data.
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        return name;
    }
    std::string writeSolid(const std::string& name, int width, int height, const Color4B& c) {
        return writePicture(name, width, height, [c](int, int) { return c; });
    }

    std::filesystem::path folder_;
    std::vector<std::string> searchPaths_;
    // Declared before renderer_, so that member destruction also releases the renderer first.
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<SdlRenderer> renderer_;
    // Frame size in pixels, set by open(); the readers need height_ to turn design rows into
    // surface rows.
    int width_ = 0, height_ = 0;
};

// These also serve as paint and layer colours, where the alpha of 255 matters even though near()
// ignores it.
inline const Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kYellow{255, 255, 0, 255};

}  // namespace engine::sdl::test
