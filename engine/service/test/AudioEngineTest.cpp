// The recording audio engine: what was played, the music's state, volumes, missing files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/service/FileUtils.h"
#include "engine/service/RecordingAudioEngine.h"
#include "engine/service/test/TestSupport.h"

namespace {

using engine::RecordingAudioEngine;
using testsupport::TempDir;
using testsupport::WarningCapture;

// The search paths belong to the process-wide FileUtils, so they are saved before being replaced
// and put back in TearDown(). That runs before dir_ is destroyed, so later tests are not left
// searching a deleted folder.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "sounds");
        // Three bytes are enough: the recording engine has to find these files, not decode them.
        for (const char* name : {"sounds/daub.mp3", "sounds/click.mp3", "sounds/bgm_main.mp3"})
            std::ofstream(dir_ / name) << "ID3";
        saved_ = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->setSearchPaths({dir_.path()});
    }
    void TearDown() override { engine::FileUtils::getInstance()->setSearchPaths(saved_); }

    TempDir dir_;
    std::vector<std::string> saved_;
};

TEST_F(AudioEngineTest, EffectsAreCountedWithTheirParametersAndIds) {
    RecordingAudioEngine audio;
    unsigned first = audio.playEffect("sounds/daub.mp3");
    unsigned second = audio.playEffect("sounds/click.mp3", false, 1.5f, -0.5f, 0.25f);
    audio.playEffect("sounds/daub.mp3");
    // Zero is kept out of the valid ids, and two plays never share one here.
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(audio.effectPlayCount("sounds/daub.mp3"), 2);
    EXPECT_EQ(audio.effectPlayCount("sounds/click.mp3"), 1);
    EXPECT_EQ(audio.effectPlayCount("sounds/levelup.mp3"), 0);
    EXPECT_EQ(audio.getPlayedEffects(),
              (std::vector<std::string>{"sounds/daub.mp3", "sounds/click.mp3", "sounds/daub.mp3"}));
    // Calls are logged in order and only plays have been made so far, so index 1 is the click
    // between the two daubs.
    const auto& click = audio.getCalls()[1];
    // Exact comparison works because 1.5, -0.5 and 0.25 have exact float forms and are stored
    // unchanged.
    EXPECT_EQ(click.pitch, 1.5f);
    EXPECT_EQ(click.pan, -0.5f);
    EXPECT_EQ(click.gain, 0.25f);
    EXPECT_EQ(click.id, second);
    EXPECT_TRUE(click.found);

    audio.pauseAllEffects();
    EXPECT_TRUE(audio.areEffectsPaused());
    audio.resumeAllEffects();
    EXPECT_FALSE(audio.areEffectsPaused());
    audio.preloadEffect("sounds/click.mp3");
    EXPECT_TRUE(audio.isEffectPreloaded("sounds/click.mp3"));
    audio.unloadEffect("sounds/click.mp3");
    EXPECT_FALSE(audio.isEffectPreloaded("sounds/click.mp3"));
}

TEST_F(AudioEngineTest, MusicStateFollowsPlayPauseResumeStop) {
    RecordingAudioEngine audio;
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();  // nothing to pause
    // With no track started, resume must not turn the state to playing.
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("sounds/bgm_main.mp3");
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // Looping is what a call without a loop argument gives.
    EXPECT_TRUE(audio.isBackgroundMusicLooping());
    audio.pauseBackgroundMusic();
    // A paused track does not count as playing. After a stop neither state holds, which is what
    // keeps the later resume from restarting it.
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(audio.isBackgroundMusicPaused());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_FALSE(audio.isBackgroundMusicPaused());
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying()) << "a stopped track does not resume";
    // The file name outlives the stop, so it tells which track was last started, not that one is
    // running.
    EXPECT_EQ(audio.getBackgroundMusicFile(), "sounds/bgm_main.mp3");
}

TEST_F(AudioEngineTest, VolumesAreClampedToSilenceAndFull) {
    struct Case {
        float asked, kept;
    };
    // NAN needs its own row: comparisons with it are false, so a clamp built from "less than" and
    // "greater than" alone would let it through. It must end as silence.
    const Case cases[] = {{0.7f, 0.7f}, {0, 0}, {1, 1}, {1.5f, 1}, {-0.2f, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        // A new engine for each row keeps one row's volume from passing for the next one's.
        RecordingAudioEngine audio;
        audio.setBackgroundMusicVolume(c.asked);
        audio.setEffectsVolume(c.asked);
        EXPECT_EQ(audio.getBackgroundMusicVolume(), c.kept) << c.asked;
        EXPECT_EQ(audio.getEffectsVolume(), c.kept) << c.asked;
        // The last call is setEffectsVolume(), and the log must hold the clamped value: 1.5 asked
        // is logged as 1.
        EXPECT_EQ(audio.getCalls().back().volume, c.kept) << c.asked;
    }
}

// Four calls name a missing file but only two names are involved, so two warnings are expected:
// repeated plays and the preload of the same name add none.
TEST_F(AudioEngineTest, AMissingSoundIsOneWarningAndStillRecorded) {
    RecordingAudioEngine audio;
    WarningCapture warnings;
    audio.playEffect("sounds/no_such.mp3");
    audio.playEffect("sounds/no_such.mp3");
    audio.preloadEffect("sounds/no_such.mp3");
    audio.playBackgroundMusic("sounds/no_such_music.mp3");
    // A missing effect still counts as played, with found set to false, so a test can check that
    // the game asked for it. A failed preload, in contrast, does not mark the file as preloaded.
    EXPECT_EQ(audio.effectPlayCount("sounds/no_such.mp3"), 2);
    EXPECT_FALSE(audio.getCalls()[0].found);
    EXPECT_FALSE(audio.isEffectPreloaded("sounds/no_such.mp3"));
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.any("sounds/no_such.mp3"));
    EXPECT_TRUE(warnings.any("sounds/no_such_music.mp3"));
}

TEST(AudioEngine, TheProcessWideEngineIsSilentUntilABackendInstallsOne) {
    // The cast proves that the engine given without any setInstance() call is the recording one.
    auto* recording = dynamic_cast<RecordingAudioEngine*>(engine::AudioEngine::getInstance());
    ASSERT_NE(recording, nullptr);
    auto installed = std::make_unique<RecordingAudioEngine>();
    // Taken before the move, which leaves `installed` empty.
    auto* expected = installed.get();
    engine::AudioEngine::setInstance(std::move(installed));
    EXPECT_EQ(engine::AudioEngine::getInstance(), expected);
    engine::AudioEngine::end();
    // After end(), getInstance() must still return an engine, so callers need no null check.
    EXPECT_NE(engine::AudioEngine::getInstance(), nullptr);
    // Ends the engine that the check above asked for, so later tests do not inherit it.
    engine::AudioEngine::end();
}

}  // namespace
