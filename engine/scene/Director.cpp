// Director: the frame loop, scene changes, resolution and lifecycle events.
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TransitionFade.h"

namespace engine {

// Drives the game one frame at a time and holds what the frames share: the running, pending and
// fading scenes, the resolution mapping and the services. Apart from a first scene, which enters
// at once, a scene request just parks the scene in nextScene_, and applyPendingScene makes the
// swap on the next frame. A fade counts as the running scene until finishTransition puts its
// incoming scene in its place. Frame size and design size both feed updateResolution, and the
// coordinate conversions read the scales and visible area it leaves behind.
Director* Director::getInstance() {
    // Never destroyed: nodes that outlive main() must still find their services.
    static Director* director = new Director();
    return director;
}

namespace {
// Held by the director alone: made without a pending release, so that the first use of the
// director never touches the frame's autorelease pool.
template <typename T, typename... Args>
RefPtr<T> owned(Args... args) {
    RefPtr<T> held(new T());
    // Gives up the reference that came with new, so held is the sole owner; releasing before held
    // took its own reference would destroy the object.
    held->release();
    held->init(args...);
    return held;
}
}  // namespace

// Members are initialised in the order the class declares them, and scheduler_ stands before
// actionManager_ there, so scheduler_.get() is already valid. Keep that order.
Director::Director()
    : scheduler_(owned<Scheduler>()),
      actionManager_(owned<ActionManager>(scheduler_.get())),
      eventDispatcher_(owned<EventDispatcher>()) {}

// ---- Frame loop ----

void Director::mainLoop(float dt) {
    // While the animation is stopped, queued tasks and a pending scene simply wait.
    if (!animating_ || ended_) return;
    // A bad time step counts as zero: the frame still runs and is counted, and totalTime_ stays
    // finite.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // Tasks run before the scene change, so a task that calls replaceScene sees its scene enter in
    // this same frame.
    mainThreadQueue_.drain();
    applyPendingScene();
    actionManager_->beginFrame();
    scheduler_->update(dt);
    actionManager_->update(dt);
    // A fade begun by applyPendingScene above already receives this frame's dt. Finishing before
    // the draw means that the last step shows the incoming scene itself.
    if (transition_) {
        transition_->tick(dt);
        if (transition_->isFinished()) finishTransition();
    }
    if (renderer_) {
        renderer_->beginFrame();
        if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::IDENTITY, 255);
        renderer_->endFrame();
    }
    // Whatever was autoreleased during the frame lives until here; a pointer kept for later frames
    // needs a reference of its own.
    AutoreleasePool::current().clear();
    ++totalFrames_;
    totalTime_ += dt;
}

void Director::setAnimationInterval(double seconds) {
    if (!(std::isfinite(seconds) && seconds > 0)) return;
    animationInterval_ = seconds;
    scheduler_->setFrameInterval(seconds);
}

// ---- Screen ----

void Director::setFrameSize(const Size& size) {
    // Written as a negated test so that NaN is refused too. Both sides become divisors when the
    // design follows the frame.
    if (!(size.width > 0 && size.height > 0)) {
        log::warn("Director::setFrameSize: a frame needs a positive size; ignored");
        return;
    }
    bool changed = !(size == frameSize_);
    frameSize_ = size;
    updateResolution();
    // The resolution is recomputed first, so the delegate reads the new values. It may call
    // setDesignResolutionSize from there, since that does not notify it again.
    if (changed && delegate_)
        delegate_->applicationScreenSizeChanged(static_cast<int>(size.width),
                                                static_cast<int>(size.height));
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0 && height > 0)) {
        log::warn("Director::setDesignResolutionSize: a design needs a positive size; ignored");
        return;
    }
    // The request is kept apart from designSize_, because the FIXED policies replace one side of
    // the latter; each later frame size must start again from the request.
    requestedDesignSize_ = {width, height};
    designResolutionSet_ = true;
    policy_ = policy;
    updateResolution();
}

void Director::updateResolution() {
    // With no design set, the design equals the frame and both scales come out as 1 under every
    // policy.
    Size design = designResolutionSet_ ? requestedDesignSize_ : frameSize_;
    float sx = frameSize_.width / design.width;
    float sy = frameSize_.height / design.height;
    switch (policy_) {
        case ResolutionPolicy::NO_BORDER:
            // For a 1920 x 1080 frame and a 960 x 640 design the ratios are 2 and 1.6875. Scale 2
            // wins, so 960 x 540 is visible, starting at (0, 50).
            sx = sy = std::max(sx, sy);
            break;
        case ResolutionPolicy::SHOW_ALL:
            // The same sizes give 1.6875 here: the design covers 1620 pixels of the width, leaving
            // 150 on each side.
            sx = sy = std::min(sx, sy);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            sx = sy;
            // The width is what the frame holds at that scale: 1920 / 1.6875 is about 1138 instead
            // of 960.
            design.width = frameSize_.width / sx;
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            sy = sx;
            design.height = frameSize_.height / sy;
            break;
        case ResolutionPolicy::EXACT_FIT:
            break;
    }
    designSize_ = design;
    scaleX_ = sx;
    scaleY_ = sy;
    if (policy_ == ResolutionPolicy::NO_BORDER && designResolutionSet_) {
        visibleSize_ = {frameSize_.width / sx, frameSize_.height / sy};
        visibleOrigin_ = {(design.width - visibleSize_.width) / 2,
                          (design.height - visibleSize_.height) / 2};
    } else {
        visibleSize_ = design;
        visibleOrigin_ = Vec2::ZERO;
    }
}

Vec2 Director::convertFrameToDesign(const Vec2& framePoint) const {
    // The design is centred in the frame, so the offset is a border when positive and a crop when
    // negative. In the NO_BORDER example offsetY is (1080 - 1280) / 2 = -100, and the bottom pixel
    // edge, y = 1080, maps to 100 / 2 = 50, the visible origin.
    float offsetX = (frameSize_.width - designSize_.width * scaleX_) / 2;
    float offsetY = (frameSize_.height - designSize_.height * scaleY_) / 2;
    return {(framePoint.x - offsetX) / scaleX_,
            (frameSize_.height - framePoint.y - offsetY) / scaleY_};
}

Rect Director::getSafeAreaRect() const {
    const SafeAreaInsets& in = safeAreaInsets_;
    if (in == SafeAreaInsets{}) return getVisibleRect();
    // The frame's safe corners in design coordinates (frame y grows downwards).
    Vec2 topLeft = convertFrameToDesign({in.left, in.top});
    Vec2 bottomRight =
        convertFrameToDesign({frameSize_.width - in.right, frameSize_.height - in.bottom});
    // Clamping to the visible area means an inset that lies wholly inside a border takes nothing
    // away. As y is flipped, the lower bound comes from bottomRight.
    float minX = std::max(topLeft.x, visibleOrigin_.x);
    float maxX = std::min(bottomRight.x, visibleOrigin_.x + visibleSize_.width);
    float minY = std::max(bottomRight.y, visibleOrigin_.y);
    float maxY = std::min(topLeft.y, visibleOrigin_.y + visibleSize_.height);
    // Insets that overlap give an empty rectangle, not a negative size.
    return {minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY)};
}

void Director::setSafeAreaInsets(const SafeAreaInsets& insets) {
    auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    safeAreaInsets_ = {clean(insets.left), clean(insets.top), clean(insets.right),
                       clean(insets.bottom)};
}

// ---- View ----

bool Director::createView(const std::string& name) {
    if (viewOpen_) {
        log::warn("Director::createView: the view \"" + viewName_ + "\" is open already");
        return false;
    }
    if (!viewHost_) {
        log::warn("Director::createView: no backend can open a view");
        return false;
    }
    if (!viewHost_->openView(name)) return false;
    // Recorded after the host succeeds, so a failed call can be tried again.
    viewOpen_ = true;
    viewName_ = name;
    return true;
}

// ---- Scenes ----

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_ || nextScene_) {
        replaceScene(scene);
        return;
    }
    nextScene_ = scene;
    applyPendingScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log::warn("Director::replaceScene: null scene ignored");
        return;
    }
    if (scene == runningScene_.get()) return;
    // The latest request wins: a scene still pending from an earlier call is dropped without ever
    // entering.
    nextScene_ = scene;
}

void Director::replaceScene(Scene* scene, float seconds, const Color3B& color) {
    if (!scene) {
        log::warn("Director::replaceScene: null scene ignored");
        return;
    }
    replaceScene(TransitionFade::create(seconds, scene, color));
}

Scene* Director::getShownScene() const {
    if (transition_) return transition_->getShownScene();
    return runningScene_;
}

bool Director::isInTransition() const {
    return transition_ != nullptr;
}

void Director::applyPendingScene() {
    if (!nextScene_) return;
    // Taken out of nextScene_ first, so an enter or exit handler that calls replaceScene files a
    // new change for the next frame.
    RefPtr<Scene> next = std::move(nextScene_);
    // A new change cuts a running fade short: its new scene becomes the one being left.
    if (transition_) {
        transition_->finishNow();
        finishTransition();
    }
    // Cancelled before the swap, while the scene being left is still the running one.
    eventDispatcher_->cancelAllTouches();
    RefPtr<Scene> old = std::move(runningScene_);
    runningScene_ = next;
    if (auto* fade = dynamic_cast<TransitionFade*>(next.get())) {
        transition_ = fade;
        // The fade takes charge of the old scene, so the exit calls below are skipped.
        fade->begin(old);
        // A fade that is over as soon as it begins is completed here, without waiting for a tick.
        if (fade->isFinished()) finishTransition();
        return;
    }
    if (old) {
        // The old scene exits and cleans up completely before the new one enters; old keeps it
        // alive meanwhile.
        old->onExitTransitionDidStart();
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Director::finishTransition() {
    // Emptying transition_ first makes a nested call return at once.
    RefPtr<TransitionFade> fade = std::move(transition_);
    if (!fade) return;
    if (!fade->isFinished()) fade->finishNow();
    // Switched before the fade exits, so handlers find the incoming scene running. It is not
    // entered again here, just told that the transition is over.
    runningScene_ = fade->getInScene();
    if (fade->isRunning()) fade->onExit();
    fade->cleanup();
    runningScene_->onEnterTransitionDidFinish();
}

// ---- Application lifecycle ----

bool Director::applicationDidFinishLaunching() {
    // Without a delegate the answer is false, which ends the run.
    return delegate_ && delegate_->applicationDidFinishLaunching();
}

void Director::applicationDidEnterBackground() {
    eventDispatcher_->cancelAllTouches();
    if (delegate_) delegate_->applicationDidEnterBackground();
}

void Director::applicationWillEnterForeground() {
    if (delegate_) delegate_->applicationWillEnterForeground();
}

void Director::applicationWillTerminate() {
    if (delegate_) delegate_->applicationWillTerminate();
}

// ---- Ending ----

void Director::reset() {
    nextScene_.reset();
    // Leaves the fade's incoming scene in runningScene_, for the block below to exit.
    if (transition_) finishTransition();
    eventDispatcher_->cancelAllTouches();
    if (RefPtr<Scene> old = std::move(runningScene_)) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    // The services are swept after the scene has gone, which also catches whatever its exit
    // handlers registered.
    scheduler_->unscheduleAll();
    scheduler_->setTimeScale(1);
    actionManager_->removeAllActions();
    eventDispatcher_->removeAllEventListeners();
    eventDispatcher_->setEnabled(true);
    mainThreadQueue_.clear();
    AutoreleasePool::current().clear();

    animationInterval_ = 1.0 / 60;
    scheduler_->setFrameInterval(animationInterval_);
    animating_ = true;
    ended_ = false;
    totalFrames_ = 0;
    totalTime_ = 0;
    // Assigned directly, not through setFrameSize, so the delegate is not told of a resize.
    frameSize_ = {960, 640};
    requestedDesignSize_ = {960, 640};
    designResolutionSet_ = false;
    policy_ = ResolutionPolicy::NO_BORDER;
    updateResolution();
    safeAreaInsets_ = {};
    viewOpen_ = false;
    viewName_.clear();
    viewHost_ = nullptr;
    renderer_ = nullptr;
    delegate_ = nullptr;
}

}  // namespace engine
