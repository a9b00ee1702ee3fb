// Music and effects through SDL_mixer. Files are found through FileUtils; a missing or
// unreadable file is a warning and plays nothing. Without an audio device (a build machine)
// everything is silent after one warning, while the state a game asks about (is music playing,
// the volumes) still follows its calls. SDL_mixer has no pitch control: effects play at their
// recorded pitch.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <string>
#include <vector>

#include "engine/service/AudioEngine.h"

namespace engine::sdl {

class SdlAudioEngine : public AudioEngine {
public:
    SdlAudioEngine();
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
    std::size_t loadedEffectCount() const { return effects_.size(); }

private:
    struct Channel {
        unsigned id = 0;
        Mix_Chunk* chunk = nullptr;
        float gain = 1;
    };
    Mix_Chunk* effect(const std::string& file);
    void applyVolume(int channel);

    bool open_ = false;
    bool audioStarted_ = false;
    Mix_Music* music_ = nullptr;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    bool musicLoops_ = false;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    std::map<std::string, Mix_Chunk*> effects_;
    std::vector<Channel> channels_;
    unsigned nextId_ = 1;
};

}  // namespace engine::sdl
