// The particle emitter.
#include "engine/backend/sdl/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::sdl {

namespace {
// Simulates a pool of particles around an origin, with settings read once from a property-list
// dictionary. Each update first emits new particles at a steady rate, then ages, moves and
// recolours the whole pool. A new particle draws its start and end values from the seeded stream
// and stores the difference as a change per second, so later steps only add. Mode 0 moves
// particles by velocity and acceleration; other modes move them on a circle of changing radius.
constexpr float kRadians = std::numbers::pi_v<float> / 180.f;
// The most particles one system may hold, whatever its file says.
constexpr int kParticleCap = 10000;
constexpr int kGlOne = 1;
}  // namespace

ParticleEmitter::ParticleEmitter(const PlistValue* p, uint32_t seed) : random_(seed) {
    if (!p || !p->isDictionary()) return;
    // A missing key or a value that is not finite gives the fallback, so no NaN or infinity from
    // the file enters the simulation.
    auto number = [p](const char* key, float fallback = 0) {
        const PlistValue* v = p->find(key);
        float value = v ? v->asFloat(fallback) : fallback;
        return std::isfinite(value) ? value : fallback;
    };
    auto color = [&number](const char* prefix) {
        std::string base(prefix);
        return Color4F(number((base + "Red").c_str()), number((base + "Green").c_str()),
                       number((base + "Blue").c_str()), number((base + "Alpha").c_str()));
    };
    maxParticles_ = std::clamp(static_cast<int>(number("maxParticles")), 0, kParticleCap);
    // A missing or negative lifespan becomes 0, and update() then emits nothing.
    life_ = std::max(0.f, number("particleLifespan"));
    lifeVar_ = std::max(0.f, number("particleLifespanVariance"));
    angle_ = number("angle");
    angleVar_ = number("angleVariance");
    speed_ = number("speed");
    speedVar_ = number("speedVariance");
    gravity_ = Vec2(number("gravityx"), number("gravityy"));
    radialAccel_ = number("radialAcceleration");
    radialAccelVar_ = number("radialAccelVariance");
    tangentialAccel_ = number("tangentialAcceleration");
    tangentialAccelVar_ = number("tangentialAccelVariance");
    positionVar_ = Vec2(number("sourcePositionVariancex"), number("sourcePositionVariancey"));
    startSize_ = number("startParticleSize");
    startSizeVar_ = number("startParticleSizeVariance");
    // The fallback is -1 and not 0, so a file without this key keeps particles at their start size
    // instead of shrinking them to nothing.
    endSize_ = number("finishParticleSize", -1);
    endSizeVar_ = number("finishParticleSizeVariance");
    startColor_ = color("startColor");
    startColorVar_ = color("startColorVariance");
    endColor_ = color("finishColor");
    endColorVar_ = color("finishColorVariance");
    startSpin_ = number("rotationStart");
    startSpinVar_ = number("rotationStartVariance");
    endSpin_ = number("rotationEnd");
    endSpinVar_ = number("rotationEndVariance");
    mode_ = static_cast<int>(number("emitterType"));
    // Particles start at the maximum radius and travel towards the minimum over their life.
    startRadius_ = number("maxRadius");
    startRadiusVar_ = number("maxRadiusVariance");
    endRadius_ = number("minRadius");
    endRadiusVar_ = number("minRadiusVariance");
    rotatePerSecond_ = number("rotatePerSecond");
    rotatePerSecondVar_ = number("rotatePerSecondVariance");
    additive_ = static_cast<int>(number("blendFuncDestination")) == kGlOne;
    // update() never lets the pool grow past this count, so adding particles does not reallocate.
    particles_.reserve(static_cast<std::size_t>(maxParticles_));
}

// Maps 0 to -1, the middle of the 32-bit range to 0 and the top to 1. Each call advances the
// stream, so adding or removing one changes all later particles of a seeded run.
float ParticleEmitter::chance() {
    return static_cast<float>(random_.next32()) / 4294967295.f * 2.f - 1.f;
}

// The random stream is not rewound, so the particles after a reset differ from those of the first
// run.
void ParticleEmitter::reset() {
    particles_.clear();
    emitCounter_ = 0;
}

void ParticleEmitter::emitOne() {
    Particle q;
    q.timeToLive = std::max(0.f, life_ + lifeVar_ * chance());
    // The rates below divide by the lifetime, so a particle that drew none is dropped. update()
    // still charges its emission period.
    if (q.timeToLive <= 0) return;
    q.position = Vec2(positionVar_.x * chance(), positionVar_.y * chance());
    auto clamp01 = [](float v) { return std::clamp(v, 0.f, 1.f); };
    Color4F start(clamp01(startColor_.r + startColorVar_.r * chance()),
                  clamp01(startColor_.g + startColorVar_.g * chance()),
                  clamp01(startColor_.b + startColorVar_.b * chance()),
                  clamp01(startColor_.a + startColorVar_.a * chance()));
    Color4F end(clamp01(endColor_.r + endColorVar_.r * chance()),
                clamp01(endColor_.g + endColorVar_.g * chance()),
                clamp01(endColor_.b + endColorVar_.b * chance()),
                clamp01(endColor_.a + endColorVar_.a * chance()));
    q.color = start;
    // From alpha 1 to 0 over 2 seconds this gives -0.5 per second.
    q.deltaColor = Color4F((end.r - start.r) / q.timeToLive, (end.g - start.g) / q.timeToLive,
                           (end.b - start.b) / q.timeToLive, (end.a - start.a) / q.timeToLive);
    q.size = std::max(0.f, startSize_ + startSizeVar_ * chance());
    // A finish size of -1 keeps the start size.
    float endSize = endSize_ < 0 ? q.size : std::max(0.f, endSize_ + endSizeVar_ * chance());
    q.deltaSize = (endSize - q.size) / q.timeToLive;
    q.rotation = startSpin_ + startSpinVar_ * chance();
    q.deltaRotation = (endSpin_ + endSpinVar_ * chance() - q.rotation) / q.timeToLive;
    float angle = (angle_ + angleVar_ * chance()) * kRadians;
    if (mode_ == 0) {
        float speed = speed_ + speedVar_ * chance();
        q.direction = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        q.radialAccel = radialAccel_ + radialAccelVar_ * chance();
        q.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * chance();
    } else {
        float startRadius = startRadius_ + startRadiusVar_ * chance();
        float endRadius = endRadius_ + endRadiusVar_ * chance();
        q.radius = startRadius;
        q.deltaRadius = (endRadius - startRadius) / q.timeToLive;
        q.angle = angle;
        // Despite its name, the field holds radians per second from here on: 180 in the file
        // becomes about 3.14.
        q.degreesPerSecond = (rotatePerSecond_ + rotatePerSecondVar_ * chance()) * kRadians;
        // Replaces the position drawn from the source variance, which has no effect in this mode.
        // Angle 0 lies to the left of the origin, and update() uses the same formula, so the
        // particle does not jump on its first step.
        q.position = Vec2(-std::cos(angle) * startRadius, -std::sin(angle) * startRadius);
    }
    particles_.push_back(q);
}

void ParticleEmitter::update(float dt, bool emitting) {
    if (!std::isfinite(dt) || dt <= 0) return;
    if (emitting && life_ > 0 && maxParticles_ > 0) {
        // At this rate a steady emitter just about fills its pool, as each particle leaves after
        // one lifespan.
        float rate = static_cast<float>(maxParticles_) / life_;
        emitCounter_ += dt;
        float period = 1.f / rate;
        // With 100 particles and a life of 2 the period is 0.02, so a step of 0.05 emits two and
        // carries 0.01 over to the next update.
        while (emitCounter_ > period && static_cast<int>(particles_.size()) < maxParticles_) {
            emitOne();
            emitCounter_ -= period;
        }
        // A full pool does not save up emissions for later.
        if (static_cast<int>(particles_.size()) >= maxParticles_) emitCounter_ = 0;
    }
    // Particles emitted above are in the pool already, so they are aged and moved by the full `dt`
    // as well.
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& q = particles_[i];
        q.timeToLive -= dt;
        if (q.timeToLive <= 0) {
            // The last particle fills the gap and the index stays put, so that particle gets its
            // own step next. Removal is cheap but does not keep the pool in order of emission.
            q = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (mode_ == 0) {
            Vec2 radial;
            float length = std::hypot(q.position.x, q.position.y);
            // At the origin there is no outward direction, and the check avoids dividing by zero.
            if (length > 0) radial = Vec2(q.position.x / length, q.position.y / length);
            // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel(gravity_.x + radial.x * q.radialAccel + tangential.x * q.tangentialAccel,
                       gravity_.y + radial.y * q.radialAccel + tangential.y * q.tangentialAccel);
            // Velocity changes before position, so the move uses the new speed: 100 upwards under
            // gravity -200 with a step of 0.1 becomes 80 and moves 8.
            q.direction = Vec2(q.direction.x + accel.x * dt, q.direction.y + accel.y * dt);
            q.position = Vec2(q.position.x + q.direction.x * dt, q.position.y + q.direction.y * dt);
        } else {
            q.angle += q.degreesPerSecond * dt;
            q.radius += q.deltaRadius * dt;
            q.position = Vec2(-std::cos(q.angle) * q.radius, -std::sin(q.angle) * q.radius);
        }
        q.color = Color4F(q.color.r + q.deltaColor.r * dt, q.color.g + q.deltaColor.g * dt,
                          q.color.b + q.deltaColor.b * dt, q.color.a + q.deltaColor.a * dt);
        q.size = std::max(0.f, q.size + q.deltaSize * dt);
        q.rotation += q.deltaRotation * dt;
        ++i;
    }
}

}  // namespace engine::sdl
