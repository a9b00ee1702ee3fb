// Plays the game where nobody can tap (offscreen, headless). It follows a route: steps that each
// wait until the screen shows what they need and then do what a player would there (a tap, a
// round played by the robot). It says on stdout what each step saw and how long after the start,
// asks for a screenshot of the screens the route names, and ends the program when the route is
// done, or a few seconds after an alert the route does not expect (which it does not answer).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine
class GamePlayer;

// One step of a route.
struct PlayStep {
    // What the player says it saw once the step is ready ("the card selection"); "" says nothing.
    std::string what;
    // The step's screenshot ("card-select"; "" for none), drawn when the step has settled.
    std::string screenshot;
    // Checked once a frame until it holds.
    std::function<bool(GamePlayer&)> ready;
    // While the step waits: when this holds, the game has gone past the step, which is skipped
    // without a word (null: never).
    std::function<bool(GamePlayer&)> passed;
    // Seconds of run time the step stays ready before it acts (pop-ins and grow-ins end first).
    // A screenshot also waits for the popups' grow-ins (Common::popIn) to end.
    double settle = 0;
    // Then called once a frame until it returns true (done); null: done at once.
    std::function<bool(GamePlayer&)> act;
    // The step answers the alerts it meets itself (the bot): an alert does not stop the run
    // while this step is the current one.
    bool answersAlerts = false;
};

class GamePlayer {
public:
    struct Hooks {
        // A tap at a point in design coordinates; true when something took it.
        std::function<bool(const engine::Vec2&)> tap;
        // A finger drawn from one point to another (a swipe); true when something took it.
        std::function<bool(const engine::Vec2&, const engine::Vec2&)> swipe;
        // Writes the next frame drawn as a PNG (null: no screenshots).
        std::function<bool(const std::string&)> screenshot;
    };

    // `screens`: the folder the screenshots go to ("" for none). `started`: the moment the
    // process started, for the times it reports.
    GamePlayer(Hooks hooks, std::vector<PlayStep> route, std::string screens,
               std::chrono::steady_clock::time_point started);
    ~GamePlayer();

    // Looks at the screen once a frame from now on.
    void start();
    // The program does not end before this much run time has passed, however early the route
    // ends (screenshots asked for at a time are drawn).
    void keepRunningUntil(double seconds) { runUntil_ = seconds; }
    // The route ran to its end.
    bool finished() const { return finished_; }
    // Why the run did not finish its route ("" when it did).
    const std::string& failure() const { return failure_; }

    // ---- For the steps ----
    engine::Scene* scene() const;
    // The node of that name in the shown scene when it is shown (null otherwise).
    engine::Node* shown(const std::string& name) const;
    // The shown button of that name when it takes touches now (null otherwise).
    engine::Node* pressable(const std::string& name, engine::Node* within = nullptr) const;
    // A button a player can press now: shown, enabled and taking touches.
    static bool isPressable(engine::Node* node);
    // A tap at the node's centre, or at a point; true when something took it.
    bool tap(engine::Node* node);
    bool tapAt(const engine::Vec2& point);
    bool swipe(const engine::Vec2& from, const engine::Vec2& to);
    // Says something on stdout, with the time since the start.
    void say(const std::string& what);
    // Says `what` and writes the next frame as the next numbered screenshot called `name`.
    void shoot(const std::string& name, const std::string& what);
    // Run time in seconds (the frames' time, virtual when offscreen).
    double now() const { return now_; }
    // Whether a screenshot can be written (offscreen with a screens folder).
    bool takesScreenshots() const { return !screens_.empty() && hooks_.screenshot != nullptr; }
    // A step that cannot go on ends the run with this reason.
    void fail(const std::string& why);

private:
    void frame(float dt);
    bool answerKnownDialog(engine::Node* dialog);
    // Whether a screenshot taken now shows the screen whole: no popup is growing in any more, or
    // the longest grow-in has been waited for (one that never ends does not hold the run up).
    bool settledForShot();
    // Ends the program now, or once the run time asked for has passed.
    void endWhenDue();
    long long millisecondsSinceStart() const;

    Hooks hooks_;
    std::vector<PlayStep> route_;
    std::string screens_;
    std::chrono::steady_clock::time_point started_;
    engine::RefPtr<engine::Node> ticker_;
    std::size_t step_ = 0;
    double readyAt_ = -1;        // when the current step became ready
    double shotWaitSince_ = -1;  // when the next screenshot began to wait for the popups
    int framesAfterShot_ = -1;
    int shots_ = 0;
    double now_ = 0;
    bool alertSeen_ = false;
    bool finished_ = false;
    int framesToEnd_ = -1;  // frames drawn after the route's end before the program ends
    double endAfter_ = -1;  // seconds of run time left before the program ends
    double runUntil_ = 0;   // run time before which the program does not end
    std::string failure_;
};
