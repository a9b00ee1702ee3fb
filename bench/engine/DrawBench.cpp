// Drawing-node benchmarks: starting the game's star particle effect (as a card does for every
// daubed cell) with its file parsed once, against reading and parsing the file every time, and
// laying out label text (shaped with HarfBuzz) for a counter and a wrapped paragraph.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/base/Ref.h"
#include "engine/draw/Label.h"
#include "engine/draw/ParticleFileCache.h"
#include "engine/draw/ParticleSystem.h"
#include "engine/draw/TextureCache.h"
#include "engine/service/FileUtils.h"

namespace {

using namespace engine;

constexpr const char* kStars = "images/Particle/particle_star.plist";

void useGameAssets() {
    FileUtils::getInstance()->setSearchPaths({std::string(OVANTIS_BENCH_ASSETS) + "/"});
}

// One effect made and let go, as the daub of a cell does; the file is parsed once.
void BM_ParticleSystemCreate(benchmark::State& state) {
    useGameAssets();
    ParticleFileCache::getInstance()->removeAllFiles();
    for (auto _ : state) {
        RefPtr<ParticleSystem> stars = ParticleSystem::create(kStars);
        benchmark::DoNotOptimize(stars->getTotalParticles());
        AutoreleasePool::current().clear();
    }
}
BENCHMARK(BM_ParticleSystemCreate)->Unit(benchmark::kMicrosecond);

// The same with the file read and parsed for every effect: the cost before the cache.
void BM_ParticleSystemCreateReadingTheFile(benchmark::State& state) {
    useGameAssets();
    for (auto _ : state) {
        ParticleFileCache::getInstance()->removeAllFiles();
        RefPtr<ParticleSystem> stars = ParticleSystem::create(kStars);
        benchmark::DoNotOptimize(stars->getTotalParticles());
        AutoreleasePool::current().clear();
    }
    ParticleFileCache::getInstance()->removeAllFiles();
}
BENCHMARK(BM_ParticleSystemCreateReadingTheFile)->Unit(benchmark::kMicrosecond);

// A counter that changes every frame, in the game's text font.
void BM_LabelCounterText(benchmark::State& state) {
    useGameAssets();
    RefPtr<Label> label = Label::createWithTTF("0", "fonts/Rubik-Medium.ttf", 24);
    int value = 0;
    for (auto _ : state) {
        label->setString(std::to_string(1000000 + (value++ % 1000) * 37));
        benchmark::DoNotOptimize(label->getContentSize().width);
    }
    AutoreleasePool::current().clear();
}
BENCHMARK(BM_LabelCounterText)->Unit(benchmark::kMicrosecond);

// A popup's paragraph wrapped in a 420-point box.
void BM_LabelWrappedParagraph(benchmark::State& state) {
    useGameAssets();
    RefPtr<Label> label = Label::createWithTTF("", "fonts/Rubik-Medium.ttf", 22, Size(420, 0),
                                               TextHAlignment::CENTER);
    const std::string texts[2] = {
        "Collect all the pieces of the Scarab collection to earn 5,000 coins and a rare chest! "
        "Pieces drop from chests and from bingos in every room of the Nile.",
        "Collect all the pieces of the Ankh collection to earn 7,500 coins and a golden chest! "
        "Pieces drop from chests and from bingos in every room of the Nile."};
    int i = 0;
    for (auto _ : state) {
        label->setString(texts[i++ % 2]);
        benchmark::DoNotOptimize(label->getLayout().lines.size());
    }
    AutoreleasePool::current().clear();
}
BENCHMARK(BM_LabelWrappedParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
