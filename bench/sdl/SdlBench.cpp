// One offscreen frame at 1136 × 640 on SDL's software renderer, of a scene shaped like the
// gallery: panels, many small sprites, scaled, turned and moving ones, a hundred labels and
// progress bars (over 600 nodes). Steady frames draw labels and scaled sprites from the caches;
// the reference draws the same scaled sprites with plain scaled copies, as a renderer without
// the piece cache would.
//
//   build/h7rel/bench/sdl/sdl_bench
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/Picture.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/draw/Label.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"

namespace {

using namespace engine;

// The offscreen target and the Director's frame size both use these, and the reference benchmark
// needs kHeight to turn scene heights into screen rows.
constexpr int kWidth = 1136, kHeight = 640;

void writePicture(const std::filesystem::path& path, int w, int h, Uint32 inner, Uint32 border) {
    SDL_Surface* s = sdl::makeSurface(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The border is 3 pixels wide on each side, so a 32 x 32 icon keeps an inner field of
            // 26 x 26.
            bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            // pitch counts bytes and may be more than w * 4, so the row is found through a byte
            // pointer and only then indexed by x as 32-bit pixels. This needs a surface of four
            // bytes a pixel.
            static_cast<Uint32*>(static_cast<void*>(static_cast<Uint8*>(s->pixels) +
                                                    y * s->pitch))[x] = edge ? border : inner;
        }
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// Pictures written once per process into a temporary resource folder.
const std::filesystem::path& pictures() {
    // A static initialiser runs on the first call alone; later calls return the same folder. The
    // process number in its name keeps two runs at the same time from sharing files.
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("ovantis-sdl-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        writePicture(dir / "icon.png", 32, 32, 0xffd4a017u, 0xff1f3b73u);
        writePicture(dir / "ball.png", 64, 64, 0xccb5442eu, 0xfff2e6c9u);
        writePicture(dir / "panel.png", 48, 48, 0xf0e8d8b0u, 0xff8a5a2bu);
        writePicture(dir / "bar.png", 200, 16, 0xff3a9d5du, 0xff14402au);
        // Lets the scenes ask for "icon.png" by its bare name, so pictures() has to run before the
        // first sprite is created.
        FileUtils::getInstance()->addSearchPath(dir.string() + "/", true);
        return dir;
    }();
    return folder;
}

// Sets up the shared Director for one benchmark and clears it again afterwards. screen must stay
// declared before renderer, because renderer is built from it and members are destroyed in reverse
// order. The Director is handed a plain pointer to the renderer, so this object has to outlive
// every mainLoop call.
struct Offscreen {
    std::unique_ptr<sdl::Screen> screen = sdl::Screen::offscreen(kWidth, kHeight);
    std::unique_ptr<sdl::SdlRenderer> renderer =
        std::make_unique<sdl::SdlRenderer>(screen->renderer());
    Offscreen() {
        Director* director = Director::getInstance();
        director->reset();
        director->setFrameSize(Size(kWidth, kHeight));
        director->setRenderer(renderer.get());
    }
    // The order matters: the Director is reset while its renderer still exists, then the renderer
    // goes, then the cached textures. screen is destroyed last, after this body, so its SDL
    // renderer is there throughout.
    ~Offscreen() {
        Director::getInstance()->reset();
        renderer.reset();
        TextureCache::getInstance()->removeAllTextures();
    }
};

// The gallery-like scene; `moving` collects the sprites a frame moves.
Scene* galleryScene(std::vector<Node*>& moving, int& nodes) {
    pictures();
    Scene* scene = Scene::create();
    // Counts each node added through it; the scene itself and the sprite inside a progress bar are
    // not counted. The sum is 1 + 12 + 300 + 120 + 20 + 40 + 100 + 10 + 20 = 623. nodes is only
    // added to, so the caller starts it at 0.
    auto add = [&](Node* parent, Node* child, int z = 0) {
        parent->addChild(child, z);
        ++nodes;
    };
    add(scene, LayerColor::create(Color4B(34, 52, 92, 255)));
    for (int i = 0; i < 12; ++i) {
        // The middle 24 x 24 of the 48 x 48 picture stretches, leaving margins of 12 pixels on
        // every side.
        Scale9Sprite* panel = Scale9Sprite::create("panel.png", Rect(12, 12, 24, 24));
        panel->setPreferredSize(Size(260, 140));
        panel->setPosition(150.f + (i % 4) * 280, 100.f + (i / 4) * 200);
        add(scene, panel);
    }
    for (int i = 0; i < 300; ++i) {  // icons at their own size
        Sprite* icon = Sprite::create("icon.png");
        // Thirty to a row, ten rows: the last icon, i = 299, lands at 20 + 29 * 37 = 1093 and 20 +
        // 9 * 60 = 560.
        icon->setPosition(20.f + (i % 30) * 37, 20.f + (i / 30) * 60);
        add(scene, icon, 1);
    }
    for (int i = 0; i < 120; ++i) {  // scaled balls
        Sprite* ball = Sprite::create("ball.png");
        // Only two sizes occur, 48 and 89.6 pixels from the 64-pixel picture.
        ball->setScale(i % 2 ? 0.75f : 1.4f);
        ball->setPosition(40.f + (i % 20) * 55, 60.f + (i / 20) * 95);
        add(scene, ball, 2);
    }
    for (int i = 0; i < 20; ++i) {  // turned
        Sprite* ball = Sprite::create("ball.png");
        // Steps of 15 degrees, from 0 for the first ball to 285 for the last.
        ball->setRotation(15.f * i);
        ball->setPosition(60.f + i * 52, 600);
        add(scene, ball, 2);
    }
    for (int i = 0; i < 40; ++i) {  // moving every frame
        Sprite* icon = Sprite::create("icon.png");
        icon->setPosition(30.f + i * 27, 320);
        add(scene, icon, 3);
        // The scene owns the sprites; these plain pointers are good only as long as it lives.
        moving.push_back(icon);
    }
    for (int i = 0; i < 100; ++i) {
        // The number makes every text different, so no two labels can share one rendered text.
        // Sizes run through 14, 18, 22 and 26.
        Label* label = Label::createWithSystemFont("Label " + std::to_string(i) + " of the gallery",
                                                   i % 3 ? "DejaVu Sans" : "DejaVu Serif",
                                                   14.f + static_cast<float>(i % 4) * 4);
        // Twenty labels get an outline and fifteen a shadow; numbers 0, 35 and 70 have both.
        if (i % 5 == 0) label->enableOutline(Color4B(0, 0, 0, 255), 2);
        if (i % 7 == 0) label->enableShadow();
        label->setPosition(90.f + (i % 6) * 185, 30.f + (i / 6) * 36);
        add(scene, label, 4);
    }
    for (int i = 0; i < 10; ++i) {
        ProgressTimer* bar = ProgressTimer::create(Sprite::create("bar.png"));
        bar->setMidpoint(Vec2(0, 0.5f));
        bar->setBarChangeRate(Vec2(1, 0));
        bar->setPercentage(10.f * static_cast<float>(i + 1));
        bar->setPosition(120.f + (i % 5) * 220, 470.f + (i / 5) * 30);
        add(scene, bar, 5);
    }
    for (int i = 0; i < 20; ++i) {
        LayerColor* veil = LayerColor::create(Color4B(255, 255, 255, 40), 50, 50);
        // With an alpha of 40 out of 255 the veils have to be blended with what lies beneath them.
        veil->setPosition(30.f + i * 55, 420);
        add(scene, veil, 5);
    }
    return scene;
}

void BM_GalleryFrame(benchmark::State& state) {
    Offscreen offscreen;
    std::vector<Node*> moving;
    int nodes = 0;
    Director::getInstance()->runWithScene(galleryScene(moving, nodes));
    for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.f / 60);  // warm the caches
    // Read after the warm-up frames, so the counter below shows only renders made in measured
    // frames; it is 0 when every label comes from the cache.
    uint64_t rendersBefore = offscreen.renderer->labels().renderCount();
    float shift = 0;
    for (auto _ : state) {
        // shift runs 1 to 31, then 0, and starts over, so the icons move on every frame and stay
        // between y = 300 and 333.
        shift = shift > 30 ? 0 : shift + 1;
        for (std::size_t i = 0; i < moving.size(); ++i)
            moving[i]->setPositionY(300.f + shift + static_cast<float>(i % 3));
        Director::getInstance()->mainLoop(1.f / 60);
    }
    state.counters["nodes"] = nodes;
    state.counters["label_renders_per_frame"] =
        static_cast<double>(offscreen.renderer->labels().renderCount() - rendersBefore) /
        static_cast<double>(state.iterations());
    state.counters["prepared_pieces"] = static_cast<double>(offscreen.renderer->pieces().size());
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first frame of the same scene: every label rendered, every picture loaded.
void BM_GalleryFirstFrame(benchmark::State& state) {
    Offscreen offscreen;
    for (auto _ : state) {
        // Only the mainLoop call is timed; emptying the caches and building the scene happen while
        // the clock stands still.
        state.PauseTiming();
        std::vector<Node*> moving;
        int nodes = 0;
        // The old scene is dropped before the caches are emptied, and the Director is given its
        // size and renderer again after the reset. The new scene is built last, so its sprites
        // start from empty caches.
        Director::getInstance()->reset();
        Director::getInstance()->setFrameSize(Size(kWidth, kHeight));
        Director::getInstance()->setRenderer(offscreen.renderer.get());
        offscreen.renderer->clearCaches();
        TextureCache::getInstance()->removeAllTextures();
        Scene* scene = galleryScene(moving, nodes);
        Director::getInstance()->runWithScene(scene);
        state.ResumeTiming();
        Director::getInstance()->mainLoop(1.f / 60);
    }
}
// A fixed count, because the untimed rebuilding around each frame would not be seen by a count
// chosen from measured time.
BENCHMARK(BM_GalleryFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// 500 scaled sprites: through the renderer (prepared pieces) against plain scaled copies.
constexpr int kScaled = 500;

void BM_ScaledSpritesCached(benchmark::State& state) {
    Offscreen offscreen;
    pictures();
    Scene* scene = Scene::create();
    for (int i = 0; i < kScaled; ++i) {
        Sprite* ball = Sprite::create("ball.png");
        ball->setScale(1.3f);
        // Twenty-five to a row, twenty rows. BM_ScaledSpritesReference repeats this grid and scale
        // by hand, so a change here has to be made there too.
        ball->setPosition(40.f + (i % 25) * 44, 40.f + (i / 25) * 29);
        scene->addChild(ball);
    }
    Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.f / 60);
    for (auto _ : state) Director::getInstance()->mainLoop(1.f / 60);
}
BENCHMARK(BM_ScaledSpritesCached)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ScaledSpritesReference(benchmark::State& state) {
    Offscreen offscreen;
    SDL_Renderer* r = offscreen.screen->renderer();
    SDL_Surface* pixels = IMG_Load((pictures() / "ball.png").string().c_str());
    SDL_Texture* ball = SDL_CreateTextureFromSurface(r, pixels);
    SDL_FreeSurface(pixels);
    // Without blending the copies would overwrite what is below and do less work than the scene's
    // sprites.
    SDL_SetTextureBlendMode(ball, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kScaled; ++i) {
            // A 64-pixel ball at scale 1.3 is 83.2 pixels wide, drawn here as 83, and subtracting
            // 42 centres it. SDL counts rows from the top, hence kHeight minus the scene's y: ball
            // 0, at (40, 40) in the scene, gets its corner at (-2, 558).
            SDL_Rect dst{40 + (i % 25) * 44 - 42, kHeight - (40 + (i / 25) * 29) - 42, 83, 83};
            SDL_RenderCopy(r, ball, nullptr, &dst);
        }
    }
    // Must come before offscreen goes out of scope, since a texture may not be used once its SDL
    // renderer is gone.
    SDL_DestroyTexture(ball);
}
BENCHMARK(BM_ScaledSpritesReference)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("OVANTIS_SETTINGS", "/nonexistent/ovantis-bench-settings.ini", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter left out every benchmark that needs pictures, this call first creates the folder
    // and then removes it.
    std::filesystem::remove_all(pictures());
    return 0;
}
