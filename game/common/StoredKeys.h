// The keys of the player's switches and marks in the key-value store, in one place: the launch,
// the lobby, card selection, the settings, the round, the tutorial and the notifications read and
// write the same ones.
#pragma once

struct StoredKeys {
    static constexpr const char* kMusicOn = "isMusicOn";
    static constexpr const char* kSoundOn = "isSoundOn";
    static constexpr const char* kNotificationOn = "isNotificationOn";
    static constexpr const char* kDidTutorial = "didTutorial";
};
