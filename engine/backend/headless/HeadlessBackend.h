// The headless backend: runs the director without a window on a virtual clock. Every frame it
// advances the process clock (a ManualClock it installs) by the frame time, so timers, actions
// and wall-clock reads agree. It is a real backend, chosen explicitly (tests, benchmarks, bots).
#pragma once

#include <memory>

#include "engine/backend/headless/NullRenderer.h"
#include "engine/base/Clock.h"
#include "engine/base/Geometry.h"

namespace engine {

class AppDelegate;

class HeadlessBackend {
public:
    // Installs the clock and the renderer and tells the director the frame size.
    explicit HeadlessBackend(const Size& frameSize = {960, 640});
    // Restores the previous clock and detaches the renderer.
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // Sets the delegate and raises "launch finished"; returns what the delegate answered.
    bool launch(AppDelegate& delegate);
    void enterBackground();
    void enterForeground();
    void terminate();

    // One frame of `dt` seconds (the clock moves even while the frame loop is stopped).
    void frame(float dt);
    // One frame of the animation interval.
    void frame();
    // Runs whole frames of the animation interval for `seconds`, then one shorter frame for
    // what is left, so the virtual time moves by exactly `seconds`. Returns the frames run.
    int advance(double seconds);

    // Touches in design coordinates.
    bool touchBegan(const Vec2& location, int id = 0);
    void touchMoved(const Vec2& location, int id = 0);
    void touchEnded(const Vec2& location, int id = 0);
    void touchCancelled(const Vec2& location, int id = 0);
    // A press and a release at one point, as a player taps; true when a listener claimed it.
    bool tap(const Vec2& location, int id = 0);

    ManualClock& clock() { return *clock_; }
    NullRenderer& renderer() { return renderer_; }

private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<Clock> previousClock_;
    NullRenderer renderer_;
};

}  // namespace engine
