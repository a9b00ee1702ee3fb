// SDL_mixer audio on SDL's dummy device (no sound card needed), and the SDL application.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlApplication.h"
#include "engine/backend/sdl/SdlAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/service/FileUtils.h"

namespace engine::sdl::test {
namespace {

// A mono 16-bit WAV file of `seconds` of a 440 Hz tone.
void writeTone(const std::filesystem::path& path, double seconds) {
    // At 0.5 seconds this gives 11025 samples, or 22050 bytes of sound data.
    const uint32_t rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte head, so it is the remaining 36 header bytes plus
    // the data: 22086 for half a second.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame and bits per sample; all three must agree with
    // 16-bit mono or the tone is decoded at the wrong speed or length.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // The sine goes through int16_t first because converting a negative double straight to an
    // unsigned type is undefined; the second cast only keeps the bits.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
}

// Gives each test its own sound folder on the shared FileUtils search path and collects the
// warnings logged meanwhile. Both the paths and the log sink are global, so TearDown has to put
// them back.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ovantis-sdl-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_ / "sounds");
        writeTone(folder_ / "sounds" / "click.wav", 0.5);
        writeTone(folder_ / "sounds" / "theme.wav", 0.5);
        // Saved before the test folder is added, so that restoring it also drops that folder.
        searchPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(folder_.string() + "/", true);
        log::resetOnce();
        log::setSink([this](std::string_view level, std::string_view message) {
            if (level == "warning") warnings_.emplace_back(message);
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must go before the fixture does.
        log::setSink(nullptr);
        FileUtils::getInstance()->setSearchPaths(searchPaths_);
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::vector<std::string> searchPaths_;
    std::vector<std::string> warnings_;
};

TEST_F(AudioTest, EffectsPlayStopAndUnload) {
    SdlAudioEngine audio;
    ASSERT_TRUE(audio.hasDevice()) << (warnings_.empty() ? "" : warnings_.front());
    audio.preloadEffect("sounds/click.wav");
    EXPECT_EQ(audio.loadedEffectCount(), 0u) << "an effect is decoded when it first plays";
    unsigned first = audio.playEffect("sounds/click.wav");
    EXPECT_EQ(audio.loadedEffectCount(), 1u);
    // Looped, so it is still sounding at the later checks, however long they take; the first play
    // ends by itself after half a second.
    unsigned second = audio.playEffect("sounds/click.wav", true, 1, -1, 0.5f);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    // Channel -1 asks SDL_mixer for the count over all channels: two plays of one file take two
    // channels.
    EXPECT_EQ(Mix_Playing(-1), 2);
    audio.stopEffect(first);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // SDL_mixer marks a pause with the tick count, which is 0 in SDL's first millisecond.
    SDL_Delay(2);
    audio.pauseAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 1);
    audio.resumeAllEffects();
    EXPECT_EQ(Mix_Paused(-1), 0);
    // The looping play is still active here, so unloading has to end it as well as drop the
    // decoded data.
    audio.unloadEffect("sounds/click.wav");
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(audio.loadedEffectCount(), 0u);
    EXPECT_TRUE(warnings_.empty());
}

// Decoded effects stay within their budget: past it the effect played longest ago goes, unless
// it is playing now; a freed effect plays again (decoded afresh).
TEST_F(AudioTest, DecodedEffectsStayWithinTheirBudget) {
    writeTone(folder_ / "sounds" / "bell.wav", 0.5);
    // One decoded half second (44.1 kHz stereo, 16 bits) fits; two do not.
    SdlAudioEngine audio(150 * 1024);
    ASSERT_TRUE(audio.hasDevice());
    audio.playEffect("sounds/click.wav", true);
    audio.playEffect("sounds/theme.wav");
    // Two decoded tones take about 2 × 88,200 = 176,400 bytes against a budget of 153,600, yet
    // both stay because both are sounding.
    EXPECT_EQ(audio.loadedEffectCount(), 2u) << "a playing effect is never let go";
    EXPECT_EQ(Mix_Playing(-1), 2);
    // Once idle, both may go: the bell with either one of them would still be over budget, so only
    // the bell is left.
    audio.stopAllEffects();
    audio.playEffect("sounds/bell.wav");
    EXPECT_EQ(audio.loadedEffectCount(), 1u);
    EXPECT_LE(audio.decodedBytes(), 150u * 1024);
    EXPECT_GT(audio.decodedBytes(), 0u);
    audio.stopAllEffects();
    // Click was dropped above, so this play must load it again, and the idle bell makes room.
    audio.playEffect("sounds/click.wav");
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(audio.loadedEffectCount(), 1u);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(AudioTest, MusicFollowsPauseResumeStopAndVolume) {
    SdlAudioEngine audio;
    ASSERT_TRUE(audio.hasDevice());
    audio.setBackgroundMusicVolume(0.5f);
    audio.playBackgroundMusic("sounds/theme.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // An argument of -1 reads the volume without changing it; the 0.5 set before playback started
    // must show up as 64 of 128.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // SDL_mixer counts paused music as playing, so 0 shows a real stop.
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    // Volumes are held to 0..1. NaN has its own row because it fails every comparison, so a plain
    // min/max clamp could let it through.
    struct Case {
        float set, got;
    } volumes[] = {
        {1.7f, 1}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, 0.25f}};
    for (const Case& c : volumes) {
        audio.setBackgroundMusicVolume(c.set);
        audio.setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), c.got) << c.set;
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.got) << c.set;
    }
}

TEST_F(AudioTest, AMissingFileIsAWarningNotAFailure) {
    SdlAudioEngine audio;
    // The id is nonzero even though no channel starts, so callers can't take it as proof of sound.
    EXPECT_NE(audio.playEffect("sounds/none.mp3"), 0u);
    audio.preloadEffect("sounds/none.mp3");
    audio.playBackgroundMusic("sounds/no-music.mp3");
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_FALSE(warnings_.empty());
    // A file that is there but is no sound.
    std::ofstream(folder_ / "sounds" / "broken.mp3") << "not a sound";
    EXPECT_NE(audio.playEffect("sounds/broken.mp3"), 0u);
    audio.playBackgroundMusic("sounds/broken.mp3");
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

// Without any audio device everything is silent after one warning, and the state still follows.
TEST_F(AudioTest, NoDeviceMeansSilence) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string saved = previous ? previous : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // Built after the variable is set, since SDL reads the driver name when audio is
        // initialised, and destroyed before it is restored.
        SdlAudioEngine audio;
        EXPECT_FALSE(audio.hasDevice());
        EXPECT_EQ(warnings_.size(), 1u);
        audio.playBackgroundMusic("sounds/theme.wav");
        EXPECT_TRUE(audio.isBackgroundMusicPlaying());
        audio.pauseBackgroundMusic();
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());
        EXPECT_NE(audio.playEffect("sounds/click.wav"), 0u);
        audio.preloadEffect("sounds/click.wav");
        audio.stopAllEffects();
        audio.setEffectsVolume(0.3f);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.3f);
        // Still the one warning from construction: none of the calls above added another.
        EXPECT_EQ(warnings_.size(), 1u);
    }
    if (saved.empty())
        ::unsetenv("SDL_AUDIODRIVER");
    else
        ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

TEST(SdlApplicationTest, OpensOnlyWebAndMailLinks) {
    SdlApplication application(false);
    // Other schemes, an empty string, web and mail prefixes with nothing after them, and an
    // address containing a line break are all refused.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "http://",
                            "https://example.com/\n--flag", "mailto:"})
        EXPECT_FALSE(application.openURL(url)) << url;
}

TEST(SdlApplicationTest, KeepingTheScreenOnHoldsOffTheScreenSaver) {
    // The screen saver state belongs to SDL's video subsystem, which must be up before the first
    // query and stay up until the last.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        SdlApplication application(true);
        application.setKeepScreenOn(true);
        EXPECT_TRUE(application.isKeepScreenOn());
        EXPECT_FALSE(SDL_IsScreenSaverEnabled());
        application.setKeepScreenOn(false);
        EXPECT_TRUE(SDL_IsScreenSaverEnabled());
        // Left on so that the destructor has something to undo; otherwise the check after the
        // block would prove nothing.
        application.setKeepScreenOn(true);
    }
    // Going away gives the screen saver back.
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace engine::sdl::test
