// A silent audio engine that records every call and keeps the state a player would hear, so
// tests can say "sounds/daub.mp3 was played once" or "the lobby music is playing".
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/service/AudioEngine.h"

namespace engine {

class RecordingAudioEngine : public AudioEngine {
public:
    struct Call {
        std::string what;    // the method's name: "playEffect", "pauseBackgroundMusic", ...
        std::string file;    // as asked for
        bool found = false;  // whether FileUtils found the file
        bool loop = false;
        float pitch = 1, pan = 0, gain = 1;
        float volume = 0;  // for the volume setters
        unsigned id = 0;   // the effect's id (playEffect, stopEffect)
    };

    void playBackgroundMusic(const std::string& file, bool loop = true) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
    void setBackgroundMusicVolume(float volume) override;
    float getBackgroundMusicVolume() const override { return musicVolume_; }

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return effectsVolume_; }

    const std::vector<Call>& getCalls() const { return calls_; }
    // How often `file` was started with playEffect.
    int effectPlayCount(const std::string& file) const;
    // The files started with playEffect, in order.
    std::vector<std::string> getPlayedEffects() const;
    // The music last started (kept after stop, as the track to resume).
    const std::string& getBackgroundMusicFile() const { return musicFile_; }
    bool isBackgroundMusicLooping() const { return musicLoop_; }
    bool isBackgroundMusicPaused() const { return musicPlaying_ && musicPaused_; }
    bool areEffectsPaused() const { return effectsPaused_; }
    bool isEffectPreloaded(const std::string& file) const { return preloaded_.count(file) > 0; }
    // Forgets the calls (the state stays).
    void clearCalls() { calls_.clear(); }

private:
    Call& record(const std::string& what, const std::string& file = "");

    std::vector<Call> calls_;
    std::string musicFile_;
    bool musicPlaying_ = false, musicPaused_ = false, musicLoop_ = false;
    float musicVolume_ = 1, effectsVolume_ = 1;
    bool effectsPaused_ = false;
    std::set<std::string> preloaded_;
    unsigned nextEffectId_ = 1;
};

}  // namespace engine
