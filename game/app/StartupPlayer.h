// Plays the start-up where nobody can tap (offscreen, headless): it takes the guest sign-in when
// the choice shows, says on stdout what each screen shows and how long after the start it came,
// asks for a screenshot of each screen it passes, and ends the program at the lobby entry (or a
// few seconds after an alert, which it does not answer).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {
class Node;
}

class StartupPlayer {
public:
    struct Hooks {
        // A tap at a point in design coordinates; true when something took it.
        std::function<bool(const engine::Vec2&)> tap;
        // Writes the next frame drawn as a PNG (null: no screenshots).
        std::function<bool(const std::string&)> screenshot;
    };

    // `screens`: the folder the screenshots go to ("" for none). `started`: the moment the
    // process started, for the times it reports.
    StartupPlayer(Hooks hooks, std::string screens, std::chrono::steady_clock::time_point started);
    ~StartupPlayer();

    // Looks at the screen once a frame from now on.
    void start();
    bool reachedLobby() const { return lobbyAt_ >= 0; }
    // Why the run did not reach the lobby ("" when it did).
    const std::string& failure() const { return failure_; }

private:
    void frame();
    void milestone(const std::string& name, const std::string& what);
    long long millisecondsSinceStart() const;

    Hooks hooks_;
    std::string screens_;
    std::chrono::steady_clock::time_point started_;
    engine::RefPtr<engine::Node> ticker_;
    int shots_ = 0;
    bool loadingSeen_ = false;
    bool choiceSeen_ = false;
    bool alertSeen_ = false;
    bool lobbyAsked_ = false;
    long long lobbyAt_ = -1;
    int framesSinceLobby_ = 0;
    int framesOnChoice_ = 0;
    double endAfter_ = -1;  // seconds of run time left before the program ends
    std::string failure_;
};
