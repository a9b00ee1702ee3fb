// The director: the frame loop, the running scene and scene changes, the screen and design
// resolution, the scheduler, action manager and touch dispatcher, the main-thread task queue and
// the application's lifecycle events. Backends push the frame time in through mainLoop(dt).
#pragma once

#include <cstdint>
#include <string>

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

// What opens the application's view on a platform: a backend implements it and hands it to the
// director (Director::setViewHost). The SDL runner opens a window titled with the name (or an
// offscreen surface); the headless backend records the name.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Opens the view; false when it cannot. The backend tells the director the frame size.
    virtual bool openView(const std::string& name) = 0;
};

// Insets of the frame that the screen's cut-outs and rounded corners take, in frame pixels.
struct SafeAreaInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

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
    // The part of the visible rectangle that no cut-out or rounded corner covers, in design
    // coordinates: the visible rectangle less the frame's safe-area insets. On a desktop it is
    // the visible rectangle unless the backend was given insets (the safe_area_insets setting).
    Rect getSafeAreaRect() const;
    // Told by the backend (phones report them; the desktop reads a setting); negative or
    // non-finite insets count as 0.
    void setSafeAreaInsets(const SafeAreaInsets& insets);
    const SafeAreaInsets& getSafeAreaInsets() const { return safeAreaInsets_; }

    // ---- View ----
    // The application creates and names its view at launch (the window title comes from it);
    // the backend opens it and tells the frame size, so the visible size is known right after.
    // False (with a warning) when a view is open already or no backend can open one.
    bool createView(const std::string& name);
    bool hasView() const { return viewOpen_; }
    const std::string& getViewName() const { return viewName_; }
    // Not owned; the backend that owns it sets it back to null before it goes.
    void setViewHost(ViewHost* host) { viewHost_ = host; }
    ViewHost* getViewHost() const { return viewHost_; }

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
    // Ends the program: the frame loop stops for good (mainLoop does nothing more, the rest of
    // the current frame still runs), and the backend, seeing hasEnded(), leaves its loop, tells
    // the delegate the application will terminate and releases every scene.
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }
    // Exits and releases every scene, stops every schedule, action and listener, drops pending
    // tasks and autoreleased objects, and restores the defaults (1/60 s, a 960 x 640 frame and
    // design, animation on, no safe-area insets, no view, renderer, view host or delegate, not
    // ended). Tests start and end with it.
    void reset();

private:
    Director();
    void applyPendingScene();
    void finishTransition();
    void updateResolution();

    double animationInterval_ = 1.0 / 60;
    bool animating_ = true;
    bool ended_ = false;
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
    SafeAreaInsets safeAreaInsets_;

    ViewHost* viewHost_ = nullptr;
    bool viewOpen_ = false;
    std::string viewName_;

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
