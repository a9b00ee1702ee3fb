// The headless backend: runs the director without a window on a virtual clock. Every frame it
// advances the process clock (a ManualClock it installs) by the frame time, so timers, actions
// and wall-clock reads agree. With FrameDates::System the frames still step on virtual time but
// the dates are the system's (a player's run: what it stores is dated truly). It is a real
// backend, chosen explicitly (tests, benchmarks, bots, the game without a window).
#pragma once

#include <memory>

#include "engine/backend/headless/NullRenderer.h"
#include "engine/base/Clock.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Director.h"

namespace engine {

class AppDelegate;

class HeadlessBackend : public ViewHost {
public:
    // Installs the clock and the renderer, opens views for the director (a view here is only its
    // name) and tells the director the frame size.
    explicit HeadlessBackend(const Size& frameSize = {960, 640},
                             FrameDates dates = FrameDates::Virtual);
    // Restores the previous clock and detaches the renderer and the view host.
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // Sets the delegate and raises "launch finished"; returns what the delegate answered.
    bool launch(AppDelegate& delegate);
    void enterBackground();
    void enterForeground();
    void terminate();

    // One frame of `dt` seconds (the clock moves even while the frame loop is stopped). After the
    // frame in which the program ended (Director::end), the backend exits as a program does: the
    // delegate hears applicationWillTerminate, every scene is released, and no frame runs again.
    void frame(float dt);
    // One frame of the animation interval.
    void frame();
    // Runs whole frames of the animation interval for `seconds`, then one shorter frame for
    // what is left, so the virtual time moves by exactly `seconds`. Returns the frames run
    // (fewer when the program ends on the way).
    int advance(double seconds);
    // Whether the program has ended and the backend exited.
    bool hasEnded() const { return ended_; }

    bool openView(const std::string& name) override { return true; }

    // Touches in design coordinates.
    bool touchBegan(const Vec2& location, int id = 0);
    void touchMoved(const Vec2& location, int id = 0);
    void touchEnded(const Vec2& location, int id = 0);
    void touchCancelled(const Vec2& location, int id = 0);
    // A press and a release at one point, as a player taps; true when a listener claimed it.
    bool tap(const Vec2& location, int id = 0);

    // The installed clock (its wall time is the system's with FrameDates::System).
    ManualClock& clock() { return *clock_; }
    NullRenderer& renderer() { return renderer_; }

private:
    void exit();

    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<Clock> previousClock_;
    NullRenderer renderer_;
    bool ended_ = false;
};

}  // namespace engine
