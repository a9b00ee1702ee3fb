// A particle effect read from a property-list particle file (through ParticleFileCache, so a
// file is parsed once however many systems it starts). The file's settings are kept for a
// renderer (texture, emitter, colours, speeds); headless, the system emits for the file's
// duration and is then finished: with auto-remove on, it leaves its parent. A duration of −1
// emits until stopSystem(). A missing or unreadable file gives an empty system that finishes at
// once and removes itself.
#pragma once

#include <memory>
#include <string>

#include "engine/draw/PropertyList.h"
#include "engine/draw/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class ParticleSystem : public Node {
public:
    static constexpr float DURATION_INFINITY = -1;

    static ParticleSystem* create(const std::string& plistFile);
    bool init(const std::string& plistFile);
    std::string getTypeName() const override { return "ParticleSystem"; }

    void setAutoRemoveOnFinish(bool remove) { autoRemoveOnFinish_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    // Emitting; false once the duration has run out or stopSystem() was called.
    bool isActive() const { return active_; }
    void stopSystem();
    // Starts emitting again from the beginning.
    void resetSystem();
    double getElapsed() const { return elapsed_; }

    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    int getTotalParticles() const { return totalParticles_; }
    float getLife() const { return life_; }
    float getLifeVar() const { return lifeVar_; }
    float getEmissionRate() const;
    // Gravity (0) or radius (1) emitter, as the file says.
    int getEmitterMode() const { return emitterMode_; }
    // The file's name, and its texture's (relative to the file), if any.
    const std::string& getFile() const { return file_; }
    const std::string& getTextureName() const { return textureName_; }
    Texture2D* getTexture() const { return texture_.get(); }
    // Every setting of the file, for what this class does not name (null for an empty system).
    const PlistValue* getProperties() const { return properties_.get(); }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

private:
    void finish();

    std::string file_;
    std::shared_ptr<const PlistValue> properties_;  // shared with the cache
    std::string textureName_;
    RefPtr<Texture2D> texture_;
    float duration_ = 0;
    int totalParticles_ = 0;
    float life_ = 0;
    float lifeVar_ = 0;
    int emitterMode_ = 0;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
    bool empty_ = false;
    double elapsed_ = 0;
};

}  // namespace engine
