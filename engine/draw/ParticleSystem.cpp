// Particle systems from particle files.
#include "engine/draw/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/draw/ParticleFileCache.h"
#include "engine/draw/Resources.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Renderer.h"

namespace engine {

// Turns a particle file into a node that keeps time while a renderer does the drawing. init()
// takes the shared settings from the cache and copies out the few values used here; onEnter()
// schedules update(), which counts elapsed time, clears the active flag and hands over to finish()
// for removal.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return makeAutoreleased<ParticleSystem>(plistFile);
}

bool ParticleSystem::init(const std::string& plistFile) {
    if (!Node::init()) return false;
    file_ = plistFile;
    properties_ = ParticleFileCache::getInstance()->find(plistFile);  // warns once when it cannot
    if (properties_ && !properties_->isDictionary()) {
        log::warnOnce("bad-particles:" + plistFile,
                      "particle file " + plistFile + " holds no dictionary");
        // Drops this system's share only; the cache keeps the parsed value.
        properties_.reset();
    }
    if (!properties_) {
        // Still a successful init, so the caller gets a node. With duration 0 the first update()
        // clears active_, and empty_ then leads to finish() even with auto-remove off.
        empty_ = true;
        duration_ = 0;
        return true;
    }
    auto number = [this](const char* key, float fallback) {
        const PlistValue* v = properties_->find(key);
        float value = v ? v->asFloat(fallback) : fallback;
        return std::isfinite(value) ? value : fallback;
    };
    duration_ = number("duration", DURATION_INFINITY);
    // update() tests for the infinite value by equality, so a file's −2 left as it is would end
    // the system on its first tick.
    if (duration_ < 0) duration_ = DURATION_INFINITY;
    totalParticles_ = std::max(0, static_cast<int>(number("maxParticles", 0)));
    life_ = std::max(0.f, number("particleLifespan", 0));
    lifeVar_ = std::max(0.f, number("particleLifespanVariance", 0));
    emitterMode_ = static_cast<int>(number("emitterType", 0));
    if (const PlistValue* texture = properties_->find("textureFileName")) {
        std::string name = texture->asString();
        if (!name.empty()) {
            textureName_ = resources::folderOf(plistFile) + name;
            // A texture beside the file, else one the name finds through the search paths.
            if (!resources::exists(textureName_) && resources::exists(name)) textureName_ = name;
            texture_ = TextureCache::getInstance()->addImage(textureName_);
        }
    }
    return true;
}

// 50 particles with a life of 2 seconds give 25 per second; a life of 0 gives 0 instead of a
// division by zero.
float ParticleSystem::getEmissionRate() const {
    // As particle editors define it: enough to keep the pool full over one life.
    return life_ > 0 ? static_cast<float>(totalParticles_) / life_ : 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::stopSystem() {
    active_ = false;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
}

void ParticleSystem::update(float dt) {
    if (active_) {
        elapsed_ += dt;
        // The tolerance ends the system on the intended frame when summed steps fall just short of
        // the duration through rounding.
        if (duration_ != DURATION_INFINITY && elapsed_ + kActionTimeTolerance >= duration_)
            active_ = false;
    }
    // Outside the block above so that a stopSystem() call between ticks is also acted on. Without
    // auto-remove a finished system stays in its parent, still updated, and resetSystem() can
    // start it again.
    if (!active_ && (autoRemoveOnFinish_ || empty_)) finish();
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& world,
                          uint8_t displayedOpacity) {
    if (!empty_) renderer.drawParticles(world, *this, displayedOpacity);
}

void ParticleSystem::finish() {
    unscheduleUpdate();
    RefPtr<ParticleSystem> keep = this;  // removal may drop the last reference
    removeFromParentAndCleanup(true);
}

}  // namespace engine
