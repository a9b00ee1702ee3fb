// Audio by file name: one background music track and any number of one-shot effects.
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // The process-wide engine: a silent RecordingAudioEngine until a backend installs its own.
    static AudioEngine* getInstance();
    static void setInstance(std::unique_ptr<AudioEngine> engine);
    // Shuts the process-wide engine down (application teardown).
    static void end();

    // Names are resolved through FileUtils; a missing file is a warning, never a failure.
    virtual void playBackgroundMusic(const std::string& file, bool loop = true) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // True while music plays (not after stop, not while paused).
    virtual bool isBackgroundMusicPlaying() const = 0;
    // 0 (silent) to 1; values outside are clamped.
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float getBackgroundMusicVolume() const = 0;

    // Plays an effect (pitch 1 is the recorded pitch, pan -1 left to 1 right, gain 0 to 1) and
    // returns its id, never 0.
    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1,
                                float pan = 0, float gain = 1) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    // Loads an effect ahead of its first play, so that it starts without delay.
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;

    // The volume range, with anything unreadable (NaN) as silence.
    static float clampVolume(float volume) {
        return volume >= 0 ? (volume <= 1 ? volume : 1.0f) : 0.0f;
    }
};

}  // namespace engine
