// What the engine calls when the game starts, goes to the background, comes back and ends: the
// view and design resolution, the player's settings (first-run defaults and the play counter),
// the audio volumes, the sheets and sounds every scene uses, the first scene; and on return from
// the background either a fresh start at the loading scene or the running round's catch-up.
#pragma once

#include <functional>
#include "game/common/StoredKeys.h"

#include "engine/base/Geometry.h"
#include "engine/scene/AppDelegate.h"

namespace engine {
class Node;
}
class Common;

class AppDelegate : public engine::AppDelegate {
public:
    // Launch, in order: the view "Ovantis", 1/60 s frames, the design resolution, the drawing
    // settings (premultiplied compressed textures), the play counter (and on the first run the
    // switches), the volumes, the two sheets, the eight effects, the player holder, then the
    // loading scene.
    bool applicationDidFinishLaunching() override;
    // Stores the time (seconds since the epoch), stops the frame loop, pauses music and effects.
    void applicationDidEnterBackground() override;
    // Consumes the stored time once; more than 300 s away (or a clock that went back) starts
    // afresh at the loading scene; a shorter stay lowers the player's countdowns and lets a
    // running round call the numbers it missed, one every 0.3 s. Then the loop and audio resume.
    void applicationWillEnterForeground() override;
    // Before the first scene the design resolution follows the new size at once. A scene on
    // show keeps the design it was laid out for, drawn whole in the window (bars where the
    // aspect differs); the design follows the window when the next scene is built.
    void applicationScreenSizeChanged(int width, int height) override;
    // Shuts the audio engine down.
    void applicationWillTerminate() override;

    // The design resolution for a visible size: 960 x 640 grown along one side to the screen's
    // aspect, so that covering the screen crops nothing.
    static engine::Size designSizeFor(const engine::Size& visible);

    // How the foreground step reaches the running round: given the running scene's child with
    // the round's tag, it answers the round layer (null when that child is no round) and the
    // call of one number. GameScene and its callNumber unless a test stands another layer in;
    // an empty one puts GameScene back.
    struct RoundCatchUp {
        std::function<Common*(engine::Node* child)> round;
        std::function<void(Common* round)> callNumber;
    };
    static void setRoundCatchUp(RoundCatchUp catchUp);

    // Settings keys and fixed values.
    static constexpr const char* kViewName = "Ovantis";
    static constexpr const char* kPlayCountKey = "playcount";
    static constexpr const char* kMusicKey = StoredKeys::kMusicOn;
    static constexpr const char* kSoundKey = StoredKeys::kSoundOn;
    static constexpr const char* kNotificationKey = StoredKeys::kNotificationOn;
    static constexpr const char* kTutorialKey = StoredKeys::kDidTutorial;
    static constexpr const char* kBackgroundTimeKey = "time_from_background";
    static constexpr double kFrameInterval = 1.0 / 60;
    static constexpr float kMusicVolume = 0.7f;
    static constexpr float kEffectsVolume = 1.0f;
    static constexpr int kRestartAfterSeconds = 300;
    static constexpr int kSecondsPerCall = 5;
    static constexpr float kCatchUpSpacing = 0.3f;
};
