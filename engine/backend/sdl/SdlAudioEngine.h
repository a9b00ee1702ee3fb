// Music and effects through SDL_mixer. Files are found through FileUtils; a missing or
// unreadable file is a warning and plays nothing. Without an audio device (a build machine)
// everything is silent after one warning, while the state a game asks about (is music playing,
// the volumes) still follows its calls. SDL_mixer has no pitch control: effects play at their
// recorded pitch. Effects are decoded when they first play and kept decoded within a budget:
// past it, the effects played longest ago that are not playing now are let go (decoded again
// when they play again).
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/service/AudioEngine.h"

namespace engine::sdl {

class SdlAudioEngine : public AudioEngine {
public:
    // The decoded effects kept by default: a few seconds of sound (decoded sound takes about
    // 10 MB a minute).
    static constexpr std::size_t kDefaultDecodedBudget = 4u * 1024 * 1024;

    explicit SdlAudioEngine(std::size_t decodedBudget = kDefaultDecodedBudget);
    ~SdlAudioEngine() override;
    SdlAudioEngine(const SdlAudioEngine&) = delete;
    SdlAudioEngine& operator=(const SdlAudioEngine&) = delete;

    // False when there is no device and everything is silent.
    bool hasDevice() const { return open_; }

    void playBackgroundMusic(const std::string& file, bool loop = true) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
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

    // How many effects are decoded (played before; a preloaded one is decoded when it first
    // plays).
    std::size_t loadedEffectCount() const;
    // The bytes of decoded sound kept.
    std::size_t decodedBytes() const { return decodedBytes_; }

private:
    struct Channel {
        unsigned id = 0;
        Mix_Chunk* chunk = nullptr;
        float gain = 1;
    };
    struct Effect {
        Mix_Chunk* chunk = nullptr;  // null: the file could not be decoded
        uint64_t lastPlayed = 0;
    };
    Mix_Chunk* effect(const std::string& file);
    bool isPlaying(const Mix_Chunk* chunk) const;
    // Lets go of effects played longest ago, not playing and not `keep`, until within budget.
    void keepWithinBudget(const Mix_Chunk* keep);
    void applyVolume(int channel);

    bool open_ = false;
    bool audioStarted_ = false;
    Mix_Music* music_ = nullptr;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    bool musicLoops_ = false;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    std::size_t decodedBudget_;
    std::size_t decodedBytes_ = 0;
    uint64_t plays_ = 0;
    std::map<std::string, Effect> effects_;
    std::vector<Channel> channels_;
    unsigned nextId_ = 1;
};

}  // namespace engine::sdl
