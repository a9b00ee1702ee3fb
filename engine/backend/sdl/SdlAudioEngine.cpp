// SDL_mixer audio.
#include "engine/backend/sdl/SdlAudioEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/service/FileUtils.h"

namespace engine::sdl {

namespace {
// Plays one music track and a fixed number of overlapping effects through SDL_mixer. Effects go
// through a cache of decoded chunks: playEffect looks the file up or decodes it, older idle chunks
// are dropped to stay within the byte budget, and the channel table records which id and chunk
// each mixer channel was last given. Music is kept as flags beside the SDL object, so questions
// about it can be answered without a device. When no device opens, the channel table stays empty
// and loops over it do nothing.
constexpr int kChannels = 32;
constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;

// Scales to SDL_mixer's 0 to 128 range, so 0.5 becomes 64.
int mixVolume(float volume) {
    return static_cast<int>(std::lround(AudioEngine::clampVolume(volume) * MIX_MAX_VOLUME));
}

// The full path of a sound, or "" (FileUtils names a missing file once).
std::string soundPath(const std::string& file) {
    if (file.empty()) return "";
    return FileUtils::getInstance()->fullPathForFilename(file);
}
}  // namespace

// Two flags record how far the start got. The subsystem can start while opening the device fails,
// and the destructor must then still quit the subsystem without closing a device.
SdlAudioEngine::SdlAudioEngine(std::size_t decodedBudget) : decodedBudget_(decodedBudget) {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        audioStarted_ = true;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0)
            why = Mix_GetError();
        else
            open_ = true;
    }
    if (!open_) {
        log::warn("no audio device (" + why + "): music and effects are silent");
        return;
    }
    Mix_AllocateChannels(kChannels);
    channels_.resize(kChannels);
}

// The order matters: playback is halted before the sounds it reads are freed, and music and chunks
// are freed before the device closes and the mixer quits.
SdlAudioEngine::~SdlAudioEngine() {
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    if (music_) Mix_FreeMusic(music_);
    for (auto& [name, effect] : effects_)
        if (effect.chunk) Mix_FreeChunk(effect.chunk);
    if (open_) Mix_CloseAudio();
    if (audioStarted_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The old track is stopped and freed before the new file is looked up, so asking for a missing
// file also leaves silence.
void SdlAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    stopBackgroundMusic();
    std::string path = soundPath(file);
    if (path.empty()) return;
    musicPlaying_ = true;
    musicPaused_ = false;
    musicLoops_ = loop;
    // The flags are already set here, so without a device the track still counts as playing.
    if (!open_) return;
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        log::warnOnce("sdl-music:" + file, "cannot play music " + file + ": " + Mix_GetError());
        musicPlaying_ = false;
        return;
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    // Mix_PlayMusic counts plays, so 1 means once; Mix_PlayChannel in playEffect counts repeats,
    // so there 0 means once. In both, -1 is endless.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        log::warnOnce("sdl-music-play:" + file,
                      "cannot play music " + file + ": " + Mix_GetError());
        musicPlaying_ = false;
    }
}

void SdlAudioEngine::stopBackgroundMusic() {
    if (open_) Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    musicPlaying_ = musicPaused_ = false;
}

// Without music the call changes nothing, so a pause is not remembered for a track started later.
void SdlAudioEngine::pauseBackgroundMusic() {
    if (!musicPlaying_) return;
    musicPaused_ = true;
    if (open_) Mix_PauseMusic();
}

void SdlAudioEngine::resumeBackgroundMusic() {
    if (!musicPlaying_) return;
    musicPaused_ = false;
    if (open_) Mix_ResumeMusic();
}

// With no device nothing reports the end of a track, so even one played once counts as playing
// until it is stopped.
bool SdlAudioEngine::isBackgroundMusicPlaying() const {
    if (!musicPlaying_ || musicPaused_) return false;
    // Music played once stops by itself at its end.
    return !open_ || musicLoops_ || Mix_PlayingMusic() != 0;
}

// The value is kept even when silent, and playBackgroundMusic applies it to the next track.
void SdlAudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    if (open_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

Mix_Chunk* SdlAudioEngine::effect(const std::string& file) {
    if (auto found = effects_.find(file); found != effects_.end()) {
        // A hit renews the play stamp that keepWithinBudget compares. The chunk may be null: a
        // file that failed to decode stays remembered and is not tried again until unloadEffect
        // removes its entry.
        found->second.lastPlayed = ++plays_;
        return found->second.chunk;
    }
    std::string path = soundPath(file);
    if (path.empty() || !open_) return nullptr;  // not remembered: the file may come later
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk)
        log::warnOnce("sdl-effect:" + file, "cannot load effect " + file + ": " + Mix_GetError());
    effects_[file] = Effect{chunk, ++plays_};
    if (chunk) {
        decodedBytes_ += chunk->alen;
        // The new chunk is on no channel yet, so it must be named as the one to keep or it could
        // be freed before it plays.
        keepWithinBudget(chunk);
    }
    return chunk;
}

std::size_t SdlAudioEngine::loadedEffectCount() const {
    std::size_t count = 0;
    for (const auto& [name, effect] : effects_)
        if (effect.chunk) ++count;
    return count;
}

// Both tests are needed: Mix_GetChunk still returns the last chunk after a channel has finished. A
// paused channel counts as playing, so its chunk is kept.
bool SdlAudioEngine::isPlaying(const Mix_Chunk* chunk) const {
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (Mix_Playing(static_cast<int>(c)) && Mix_GetChunk(static_cast<int>(c)) == chunk)
            return true;
    return false;
}

// With a budget of 4 MB, an idle 3 MB effect and a new one of 2 MB, the total of 5 MB is over, so
// the idle one goes and 2 MB remain. One effect larger than the whole budget stays while it is the
// one to keep.
void SdlAudioEngine::keepWithinBudget(const Mix_Chunk* keep) {
    while (decodedBytes_ > decodedBudget_) {
        auto oldest = effects_.end();
        for (auto it = effects_.begin(); it != effects_.end(); ++it) {
            const Effect& e = it->second;
            if (!e.chunk || e.chunk == keep || isPlaying(e.chunk)) continue;
            if (oldest == effects_.end() || e.lastPlayed < oldest->second.lastPlayed) oldest = it;
        }
        if (oldest == effects_.end()) return;  // all of it is playing
        // The name passed is the map's own key, destroyed by the erase at the end of unloadEffect,
        // which therefore must not read its parameter after that.
        unloadEffect(oldest->first);
    }
}

// Effects volume and the sound's own gain multiply: 0.5 and 0.5 give 32 of 128.
void SdlAudioEngine::applyVolume(int channel) {
    Mix_Volume(channel, mixVolume(effectsVolume_ * channels_[channel].gain));
}

// An id is returned even when nothing plays, whether for a missing file, no device or no free
// channel; stopEffect then simply finds no match.
unsigned SdlAudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
    unsigned id = nextId_++;
    // Zero marks an unused slot in the channel table, so the counter skips it when it wraps.
    if (nextId_ == 0) nextId_ = 1;
    Mix_Chunk* chunk = effect(file);
    if (!chunk) return id;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return id;  // all busy
    // A slot is not cleared when its sound ends by itself; it is overwritten here when the channel
    // is used again. A gain that is not finite becomes silence.
    channels_[channel] = Channel{id, chunk, std::isfinite(gain) ? std::clamp(gain, 0.f, 1.f) : 0.f};
    applyVolume(channel);
    float p = std::isfinite(pan) ? std::clamp(pan, -1.f, 1.f) : 0.f;
    // Equal loudness in the middle; one side fades out as the sound moves to the other.
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.f, 1 - p)));
    // A pan of 0.5 gives left 128 and right 255; a pan of 0 gives 255 on both sides.
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.f, 1 + p)));
    Mix_SetPanning(channel, left, right);
    return id;
}

// An id whose sound has ended either matches nothing or halts a channel that is already idle.
void SdlAudioEngine::stopEffect(unsigned id) {
    if (!open_ || id == 0) return;
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (channels_[c].id == id) {
            Mix_HaltChannel(static_cast<int>(c));
            channels_[c] = Channel{};
        }
}

void SdlAudioEngine::stopAllEffects() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    std::fill(channels_.begin(), channels_.end(), Channel{});
}

void SdlAudioEngine::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlAudioEngine::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

// An effect is decoded when it first plays: decoded sound is about 10 MB a minute, and a scene
// names more effects than it plays. Preloading finds the file, so a missing one is named now.
void SdlAudioEngine::preloadEffect(const std::string& file) {
    soundPath(file);
}

void SdlAudioEngine::unloadEffect(const std::string& file) {
    auto found = effects_.find(file);
    if (found == effects_.end()) return;
    Mix_Chunk* chunk = found->second.chunk;
    // Channels are halted before the chunk they read is freed. Slots of finished sounds are
    // cleared too, so none keeps a pointer to freed memory that a later chunk might reuse.
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (channels_[c].chunk == chunk && chunk) {
            Mix_HaltChannel(static_cast<int>(c));
            channels_[c] = Channel{};
        }
    if (chunk) {
        decodedBytes_ -= chunk->alen;
        Mix_FreeChunk(chunk);
    }
    effects_.erase(found);
}

void SdlAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    // Gains are kept per slot, so a new overall volume rescales sounds already playing without
    // losing their balance.
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (channels_[c].id != 0) applyVolume(static_cast<int>(c));
}

}  // namespace engine::sdl
