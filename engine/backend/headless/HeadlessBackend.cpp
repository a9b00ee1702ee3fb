// HeadlessBackend: frames on a virtual clock.
#include "engine/backend/headless/HeadlessBackend.h"

#include <cmath>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Director.h"

namespace engine {

// The director is given plain pointers to this object and to its renderer member, which is why the
// destructor has to take them back.
HeadlessBackend::HeadlessBackend(const Size& frameSize, FrameDates dates)
    : clock_(makeFrameClock(dates)) {
    previousClock_ = Clock::set(clock_);
    Director* director = Director::getInstance();
    director->setFrameSize(frameSize);
    director->setRenderer(&renderer_);
    director->setViewHost(this);
}

HeadlessBackend::~HeadlessBackend() {
    Director* director = Director::getInstance();
    // Each pointer is cleared only if it is still this backend's own, so a renderer or view host
    // set since then stays in place.
    if (director->getRenderer() == &renderer_) director->setRenderer(nullptr);
    if (director->getViewHost() == this) director->setViewHost(nullptr);
    Clock::set(previousClock_);
}

bool HeadlessBackend::launch(AppDelegate& delegate) {
    Director* director = Director::getInstance();
    director->setAppDelegate(&delegate);
    return director->applicationDidFinishLaunching();
}

void HeadlessBackend::enterBackground() {
    Director::getInstance()->applicationDidEnterBackground();
}

void HeadlessBackend::enterForeground() {
    Director::getInstance()->applicationWillEnterForeground();
}

void HeadlessBackend::terminate() {
    Director::getInstance()->applicationWillTerminate();
}

void HeadlessBackend::frame(float dt) {
    if (ended_) return;
    // A negative, infinite or NaN step becomes 0: the frame still runs, but virtual time neither
    // jumps nor goes back.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // The clock moves before the loop runs, so code called in this frame already reads the time at
    // the frame's end.
    clock_->advance(dt);
    Director* director = Director::getInstance();
    director->mainLoop(dt);
    // Looked at after the loop, so the frame in which the program ends is completed first.
    if (director->hasEnded()) exit();
}

// The flag goes up first, which makes any later frame() return at once. The delegate is told
// before reset, while the director still has its state.
void HeadlessBackend::exit() {
    ended_ = true;
    Director* director = Director::getInstance();
    director->applicationWillTerminate();
    director->reset();
}

void HeadlessBackend::frame() {
    frame(static_cast<float>(Director::getInstance()->getAnimationInterval()));
}

// At an interval of 1/60, 0.11 s makes 6.6 intervals: six whole frames, then one of about 0.01 s,
// so 7 is returned. Zero, negative and non-finite times run nothing.
int HeadlessBackend::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    const double interval = Director::getInstance()->getAnimationInterval();
    // Within a microsecond of a whole number of frames counts as that number.
    const auto whole = static_cast<long long>(std::floor(seconds / interval + 1e-6));
    int frames = 0;
    // The frame in which the program ends is still counted; the loop then stops.
    for (long long i = 0; i < whole && !ended_; ++i, ++frames) frame(static_cast<float>(interval));
    const double rest = seconds - static_cast<double>(whole) * interval;
    // The rest can be a tiny bit below zero when the count was rounded up; this test drops that as
    // well as leftovers too small to matter.
    if (rest > 1e-6 && !ended_) {
        frame(static_cast<float>(rest));
        ++frames;
    }
    return frames;
}

bool HeadlessBackend::touchBegan(const Vec2& location, int id) {
    return Director::getInstance()->getEventDispatcher()->touchBegan(id, location);
}

void HeadlessBackend::touchMoved(const Vec2& location, int id) {
    Director::getInstance()->getEventDispatcher()->touchMoved(id, location);
}

void HeadlessBackend::touchEnded(const Vec2& location, int id) {
    Director::getInstance()->getEventDispatcher()->touchEnded(id, location);
}

void HeadlessBackend::touchCancelled(const Vec2& location, int id) {
    Director::getInstance()->getEventDispatcher()->touchCancelled(id, location);
}

// The release is sent even if no listener claimed the press; the answer is the press's alone.
bool HeadlessBackend::tap(const Vec2& location, int id) {
    bool claimed = touchBegan(location, id);
    touchEnded(location, id);
    return claimed;
}

}  // namespace engine
