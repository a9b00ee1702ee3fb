// A simple particle emitter driven by the settings of a property-list particle file (the keys
// particle editors write: maxParticles, particleLifespan, angle, speed, gravityx/y, radial and
// tangential acceleration, source position variance, start/finish size, colour and rotation,
// each with its variance, and the radius mode's maxRadius/minRadius/rotatePerSecond). Its
// chances come from its own seeded stream, so a seeded run draws the same particles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Random.h"
#include "engine/draw/PropertyList.h"

namespace engine::sdl {

struct Particle {
    Vec2 position;  // node space, from the emitter's origin
    Vec2 direction;
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radius mode
    Color4F color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
};

class ParticleEmitter {
public:
    // `properties` is the file's dictionary (null gives an emitter that never emits).
    ParticleEmitter(const PlistValue* properties, uint32_t seed);

    // Moves every particle on by `dt` seconds and, while `emitting`, emits at the file's rate.
    void update(float dt, bool emitting);
    // Drops every particle and starts emitting from the beginning.
    void reset();

    const std::vector<Particle>& particles() const { return particles_; }
    int maxParticles() const { return maxParticles_; }
    // The file asks for additive blending (destination factor GL_ONE).
    bool isAdditive() const { return additive_; }

private:
    float chance();  // -1..1
    void emitOne();

    SeededRandom random_;
    std::vector<Particle> particles_;
    float emitCounter_ = 0;

    int maxParticles_ = 0;
    float life_ = 0, lifeVar_ = 0;
    float angle_ = 0, angleVar_ = 0;
    float speed_ = 0, speedVar_ = 0;
    Vec2 gravity_;
    float radialAccel_ = 0, radialAccelVar_ = 0;
    float tangentialAccel_ = 0, tangentialAccelVar_ = 0;
    Vec2 positionVar_;
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = -1, endSizeVar_ = 0;
    Color4F startColor_, startColorVar_, endColor_, endColorVar_;
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    int mode_ = 0;
    float startRadius_ = 0, startRadiusVar_ = 0, endRadius_ = 0, endRadiusVar_ = 0;
    float rotatePerSecond_ = 0, rotatePerSecondVar_ = 0;
    bool additive_ = false;
};

}  // namespace engine::sdl
