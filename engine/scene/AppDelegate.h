// The application's side of the lifecycle: the backend tells the director, the director tells the
// delegate. The game implements it; tests raise the events through the director.
#pragma once

namespace engine {

class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    // The window (or the headless surface) exists: build the first scene. False ends the run.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The frame (window) got a new size in pixels; the director already knows it. A game that
    // derives its design resolution from the frame's aspect does it again here.
    virtual void applicationScreenSizeChanged(int width, int height) {}
    // The application object is going away (shut audio down and the like).
    virtual void applicationWillTerminate() {}
};

}  // namespace engine
