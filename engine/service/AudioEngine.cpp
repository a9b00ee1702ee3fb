// The process-wide audio engine and the recording one.
#include "engine/service/AudioEngine.h"

#include "engine/base/Log.h"
#include "engine/service/FileUtils.h"
#include "engine/service/RecordingAudioEngine.h"

namespace engine {

namespace {
std::unique_ptr<AudioEngine>& instance() {
    static std::unique_ptr<AudioEngine> engine;
    return engine;
}
}  // namespace

// Created on first use, so after end() or setInstance(nullptr) the next call quietly builds a
// fresh recording engine with an empty history.
AudioEngine* AudioEngine::getInstance() {
    if (!instance()) instance() = std::make_unique<RecordingAudioEngine>();
    return instance().get();
}

// The old engine is destroyed here; pointers to it from getInstance() must not be used afterwards.
void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    instance() = std::move(engine);
}

void AudioEngine::end() {
    instance().reset();
}

// Appends one entry to the call log and returns it, so that the caller can fill in the fields that
// belong to its kind of call. Use the reference before recording anything else, as the log may
// move its entries when it grows.
RecordingAudioEngine::Call& RecordingAudioEngine::record(const std::string& what,
                                                         const std::string& file) {
    Call call;
    call.what = what;
    call.file = file;
    // What a real engine would load is looked up, so a missing sound is warned about here too.
    if (what == "playBackgroundMusic" || what == "playEffect" || what == "preloadEffect") {
        if (file.empty())
            log::warnOnce("audio-empty-name", "audio: " + what + " without a file name");
        else
            call.found = !FileUtils::getInstance()->fullPathForFilename(file).empty();
    }
    calls_.push_back(std::move(call));
    return calls_.back();
}

// The state follows the request, not the lookup: a missing file still counts as playing, and only
// an empty name does not. Starting a track also ends a pause.
void RecordingAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    record("playBackgroundMusic", file).loop = loop;
    musicFile_ = file;
    musicLoop_ = loop;
    musicPlaying_ = !file.empty();
    musicPaused_ = false;
}

void RecordingAudioEngine::stopBackgroundMusic() {
    record("stopBackgroundMusic");
    musicPlaying_ = false;
    musicPaused_ = false;
}

void RecordingAudioEngine::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    // Pausing without music leaves the flag alone, so a track started later does not begin paused.
    if (musicPlaying_) musicPaused_ = true;
}

void RecordingAudioEngine::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    musicPaused_ = false;
}

void RecordingAudioEngine::setBackgroundMusicVolume(float volume) {
    // Clamped before it is recorded, so the log holds the volume in effect: a request for 1.5 is
    // logged as 1, NaN as 0.
    musicVolume_ = clampVolume(volume);
    record("setBackgroundMusicVolume").volume = musicVolume_;
}

unsigned RecordingAudioEngine::playEffect(const std::string& file, bool loop, float pitch,
                                          float pan, float gain) {
    Call& call = record("playEffect", file);
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    call.id = nextEffectId_++;
    // After the largest unsigned value the counter wraps to 0, which is not a valid effect id, so
    // it moves on to 1.
    if (nextEffectId_ == 0) nextEffectId_ = 1;
    return call.id;
}

void RecordingAudioEngine::stopEffect(unsigned id) {
    record("stopEffect").id = id;
}

void RecordingAudioEngine::stopAllEffects() {
    record("stopAllEffects");
}

void RecordingAudioEngine::pauseAllEffects() {
    record("pauseAllEffects");
    effectsPaused_ = true;
}

void RecordingAudioEngine::resumeAllEffects() {
    record("resumeAllEffects");
    effectsPaused_ = false;
}

void RecordingAudioEngine::preloadEffect(const std::string& file) {
    // Only files that were found join the set; a missing one is still logged, with found left
    // false.
    if (record("preloadEffect", file).found) preloaded_.insert(file);
}

void RecordingAudioEngine::unloadEffect(const std::string& file) {
    record("unloadEffect", file);
    preloaded_.erase(file);
}

void RecordingAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    record("setEffectsVolume").volume = effectsVolume_;
}

// Counts requests by the exact name passed in, whether or not the file was found; preloads do not
// count.
int RecordingAudioEngine::effectPlayCount(const std::string& file) const {
    int count = 0;
    for (const Call& call : calls_)
        if (call.what == "playEffect" && call.file == file) ++count;
    return count;
}

// In the order of the calls, with one entry per play, so repeated effects appear repeatedly.
std::vector<std::string> RecordingAudioEngine::getPlayedEffects() const {
    std::vector<std::string> files;
    for (const Call& call : calls_)
        if (call.what == "playEffect") files.push_back(call.file);
    return files;
}

}  // namespace engine
