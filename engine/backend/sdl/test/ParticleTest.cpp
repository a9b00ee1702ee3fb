// Particles: the emitter's motion and chances, and particle systems drawn from their files.
#include <fstream>

#include "engine/backend/sdl/ParticleEmitter.h"
#include "engine/backend/sdl/test/OffscreenTest.h"
#include "engine/base/Random.h"
#include "engine/draw/ParticleSystem.h"

namespace engine::sdl::test {
namespace {

// Tests particles at two levels. The emitter tests build plist dictionaries in memory, step update
// by hand and inspect the live particles directly. The drawing test writes a plist and a picture
// into the fixture's folder, runs a particle system through the director and counts coloured
// pixels. Seeds are fixed throughout, which lets exact positions and pixel counts be compared
// between runs.
PlistValue settings(std::vector<std::pair<std::string, double>> numbers) {
    PlistValue::Entries entries;
    for (auto& [key, value] : numbers) entries.emplace_back(key, PlistValue::makeReal(value));
    return PlistValue::makeDictionary(std::move(entries));
}

// Fifty particles a second of one-second lives, shot straight up at 100 points a second.
PlistValue fountain() {
    // No rate is given: it follows from 50 particles over a lifespan of 1 second. A finish size of
    // -1 means that the start size is kept, which the emitter test checks.
    return settings({{"maxParticles", 50},
                     {"particleLifespan", 1},
                     {"angle", 90},
                     {"speed", 100},
                     {"startParticleSize", 4},
                     {"finishParticleSize", -1},
                     {"startColorRed", 1},
                     {"startColorGreen", 1},
                     {"startColorBlue", 1},
                     {"startColorAlpha", 1},
                     {"finishColorAlpha", 1},
                     {"sourcePositionVariancex", 10}});
}

TEST(ParticleEmitterTest, EmitsAtTheFileRateAndMovesAsItSays) {
    // Kept in a local that outlives the emitter, which is given only its address.
    PlistValue file = fountain();
    ParticleEmitter emitter(&file, 1);
    // Thirty steps of 1/60 make half a second, too short for any particle to reach the end of its
    // life; 0.5 × 50 gives the 25 expected below.
    for (int i = 0; i < 30; ++i) emitter.update(1.f / 60, true);
    // Half a second at fifty a second.
    EXPECT_NEAR(static_cast<double>(emitter.particles().size()), 25, 2);
    for (const Particle& p : emitter.particles()) {
        EXPECT_GT(p.position.y, 0);
        // The oldest particle has flown at most 0.5 × 100 = 50 points; the extra point allows for
        // rounding.
        EXPECT_LE(p.position.y, 51);
        // The flight is straight up, so the sideways spread is just the start variance of 10 to
        // either side.
        EXPECT_LE(std::fabs(p.position.x), 10);
        EXPECT_FLOAT_EQ(p.size, 4);
    }
    // Stopped, the last ones live out their second and go.
    for (int i = 0; i < 70; ++i) emitter.update(1.f / 60, false);
    // Seventy steps are about 1.17 seconds, longer than the one-second life of even the last
    // particle emitted.
    EXPECT_TRUE(emitter.particles().empty());
}

TEST(ParticleEmitterTest, TheSameSeedDrawsTheSameParticles) {
    PlistValue file = fountain();
    // Two emitters share a seed to show that it repeats; the third shows that the seed has an
    // effect at all.
    ParticleEmitter a(&file, 42), b(&file, 42), c(&file, 43);
    for (int i = 0; i < 20; ++i) {
        a.update(0.02f, true);
        b.update(0.02f, true);
        c.update(0.02f, true);
    }
    ASSERT_EQ(a.particles().size(), b.particles().size());
    bool differs = false;
    for (std::size_t i = 0; i < a.particles().size(); ++i) {
        // Exact equality is meant: the same seed and the same steps must lead through the same
        // arithmetic.
        EXPECT_EQ(a.particles()[i].position.x, b.particles()[i].position.x);
        // The third emitter may hold fewer particles, so its size is checked first. One differing
        // position is enough.
        if (i < c.particles().size() && c.particles()[i].position.x != a.particles()[i].position.x)
            differs = true;
    }
    EXPECT_TRUE(differs);
}

TEST(ParticleEmitterTest, SettingsThatCannotWorkEmitNothing) {
    // The cases are no particles, a life of zero (which would make the rate 10 / 0), negative
    // values, and a value that is no dictionary.
    for (PlistValue file : {settings({{"maxParticles", 0}, {"particleLifespan", 1}}),
                            settings({{"maxParticles", 10}, {"particleLifespan", 0}}),
                            settings({{"maxParticles", -5}, {"particleLifespan", -1}}),
                            PlistValue::makeString("not a dictionary")}) {
        ParticleEmitter emitter(&file, 1);
        // A whole second in one step is time enough for workable settings to emit something.
        emitter.update(1, true);
        EXPECT_TRUE(emitter.particles().empty());
    }
    ParticleEmitter none(nullptr, 1);
    none.update(1, true);
    EXPECT_TRUE(none.particles().empty());
    // A huge count is held to a sane number.
    PlistValue huge = settings({{"maxParticles", 1e12}, {"particleLifespan", 1}});
    ParticleEmitter capped(&huge, 1);
    // Only an upper bound is checked, so the limit itself may be lower.
    EXPECT_LE(capped.maxParticles(), 10000);
}

using ParticleDrawTest = OffscreenTest;

TEST_F(ParticleDrawTest, ASystemFromItsFileDrawsAboveItsEmitter) {
    // The name must match textureFileName in the plist below. White lets the particle colour show
    // unchanged.
    writeSolid("spark.png", 8, 8, kWhite);
    std::ofstream(folder_ / "fountain.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>maxParticles</key><integer>40</integer>"
           "<key>duration</key><real>-1</real>"
           "<key>particleLifespan</key><real>1</real>"
           "<key>angle</key><real>90</real><key>speed</key><real>60</real>"
           "<key>startParticleSize</key><real>6</real>"
           "<key>finishParticleSize</key><real>6</real>"
           "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>"
           "<key>startColorBlue</key><real>0</real><key>startColorAlpha</key><real>1</real>"
           "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>1</real>"
           "<key>finishColorBlue</key><real>0</real><key>finishColorAlpha</key><real>1</real>"
           "<key>textureFileName</key><string>spark.png</string>"
           "</dict></plist>\n";
    auto draw = [this](uint64_t seed) {
        // Set before the system is created, so that whatever the system takes from Random comes
        // from this seed.
        Random::set(std::make_shared<SeededRandom>(seed));
        Scene* scene = Scene::create();
        ParticleSystem* system = ParticleSystem::create("fountain.plist");
        system->setPosition(100, 50);
        scene->addChild(system);
        Director::getInstance()->replaceScene(scene);
        // Forty steps are about 0.67 seconds, so particles rise at most 40 points, from y = 50 to
        // 90, and the oldest are still alive.
        for (int i = 0; i < 40; ++i) frame(1.f / 60);
        // Takes the seeded source out again, so it does not carry over into later code.
        Random::set(nullptr);
    };
    open(200, 150);
    draw(7);
    // The upper area is centred on the emitter at x = 100. The lower one stops at 45 because a
    // 6-point particle born at y = 50 reaches down to 47.
    Rect above(80, 50, 40, 60), below(0, 0, 200, 45);
    // Full red and green without blue turn the white picture yellow.
    int yellow = countNear(above, kYellow);
    EXPECT_GT(yellow, 50);
    EXPECT_EQ(countDifferent(below, kBlack), 0);
    // A seeded run draws the same particles again.
    draw(7);
    // The second run uses a new scene and a new system, so an equal count comes from the seed and
    // not from leftover particles.
    EXPECT_EQ(countNear(above, kYellow), yellow);
}

}  // namespace
}  // namespace engine::sdl::test
