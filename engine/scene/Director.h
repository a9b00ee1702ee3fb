// The director: the frame loop, the running scene and scene changes, the screen and design
// resolution, the scheduler, action manager and touch dispatcher, the main-thread task queue and
// the application's lifecycle events. Backends push the frame time in through mainLoop(dt).
#pragma once

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/TaskQueue.h"

namespace engine {

class ActionManager;
class AppDelegate;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class TransitionFade;

// How the design resolution maps onto the frame (the window or screen, in pixels).
enum class ResolutionPolicy {
    EXACT_FIT,     // both axes stretched to fill the frame
    NO_BORDER,     // one scale, large enough to cover the frame; the overflow is cropped
    SHOW_ALL,      // one scale, small enough to show everything; borders fill the rest
    FIXED_HEIGHT,  // the design height is kept, the width follows the frame's aspect
    FIXED_WIDTH,   // the design width is kept, the height follows the frame's aspect
};

class Director {
public:
    static Director* getInstance();

    // ---- Frame loop ----
    // One frame: run the main-thread tasks, apply a pending scene change, run the scheduler, then
    // the actions, then advance a fade, draw through the renderer (if any) and release what was
    // autoreleased. Does nothing while the animation is stopped.
    void mainLoop(float dt);
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    uint64_t getTotalFrames() const { return totalFrames_; }
    // The frame time summed over every frame run since the last reset.
    double getTotalTime() const { return totalTime_; }

    // ---- Screen ----
    // The frame size in pixels, told by the backend.
    void setFrameSize(const Size& size);
    const Size& getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design size (for FIXED_* policies, after one side follows the frame).
    const Size& getWinSize() const { return designSize_; }
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // The part of the design area that is on screen, and where it starts.
    const Size& getVisibleSize() const { return visibleSize_; }
    const Vec2& getVisibleOrigin() const { return visibleOrigin_; }
    Rect getVisibleRect() const { return {visibleOrigin_, visibleSize_}; }
    // Frame pixels per design point.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // From a frame pixel (origin top left, y down, as windows report them) to design
    // coordinates (origin bottom left, y up).
    Vec2 convertFrameToDesign(const Vec2& framePoint) const;

    // ---- Scenes ----
    // The first scene enters at once; with a scene already running this is replaceScene.
    void runWithScene(Scene* scene);
    // The change happens at the start of the next frame: the old scene exits (with cleanup),
    // the new one enters. A TransitionFade given here runs as a fade.
    void replaceScene(Scene* scene);
    // Through a fade of `seconds` via `color`.
    void replaceScene(Scene* scene, float seconds, const Color3B& color = Color3B::BLACK);
    // The running scene; during a fade, the TransitionFade itself.
    Scene* getRunningScene() const { return runningScene_; }
    // The scene the player sees: during a fade the old scene, then the new one.
    Scene* getShownScene() const;
    bool isInTransition() const;

    // ---- Services ----
    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }
    // Tasks posted from any thread run at the start of the next frame, on the main thread.
    TaskQueue& getMainThreadQueue() { return mainThreadQueue_; }
    // Not owned; the backend that owns it sets it back to null before it goes.
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }

    // ---- Application lifecycle ----
    // Not owned.
    void setAppDelegate(AppDelegate* delegate) { delegate_ = delegate; }
    AppDelegate* getAppDelegate() const { return delegate_; }
    // Backends call these (tests too); each tells the delegate, if there is one.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();

    // ---- Ending ----
    // Exits and releases every scene, stops every schedule, action and listener, drops pending
    // tasks and autoreleased objects, and restores the defaults (1/60 s, a 960 x 640 frame and
    // design, animation on, no renderer, no delegate). Tests start and end with it.
    void reset();
    void end() { reset(); }

private:
    Director();
    void applyPendingScene();
    void finishTransition();
    void updateResolution();

    double animationInterval_ = 1.0 / 60;
    bool animating_ = true;
    uint64_t totalFrames_ = 0;
    double totalTime_ = 0;

    Size frameSize_{960, 640};
    Size requestedDesignSize_{960, 640};
    bool designResolutionSet_ = false;  // until then the design follows the frame
    Size designSize_{960, 640};
    ResolutionPolicy policy_ = ResolutionPolicy::NO_BORDER;
    Size visibleSize_{960, 640};
    Vec2 visibleOrigin_;
    float scaleX_ = 1, scaleY_ = 1;

    RefPtr<Scene> runningScene_;
    RefPtr<Scene> nextScene_;
    RefPtr<TransitionFade> transition_;

    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    TaskQueue mainThreadQueue_;
    Renderer* renderer_ = nullptr;
    AppDelegate* delegate_ = nullptr;
};

}  // namespace engine
