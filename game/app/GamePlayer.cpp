// GamePlayer: the game played along a route without a finger.
#include "game/app/GamePlayer.h"

#include <cstdio>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/Widget.h"
#include "game/common/Common.h"
#include "game/common/TextUtils.h"

namespace {
constexpr const char* kTickKey = "gamePlayer";
// After an alert the run ends this much later (seconds of run time), so its screenshot is
// drawn; after the route's end a few frames pass for the same reason.
constexpr double kEndAfterAlert = 2.0;
constexpr int kFramesAfterRoute = 3;
// A screenshot is asked for, then the step acts this many frames later, so the picture shows
// the screen before the tap.
constexpr int kFramesAfterShot = 2;
// The program ends this long past the run time it was kept running for.
constexpr double kPastRunUntil = 0.05;
// A screenshot waits until no popup is growing in, but no longer than this (seconds of run time).
constexpr double kLongestGrowIn = 1.5;
// The rating prompt may come on any card selection; the player answers LATER.
constexpr const char* kRatingTitle = "Rate this game!";
}  // namespace

GamePlayer::GamePlayer(Hooks hooks, std::vector<PlayStep> route, std::string screens,
                       std::chrono::steady_clock::time_point started)
    : hooks_(std::move(hooks)),
      route_(std::move(route)),
      screens_(std::move(screens)),
      started_(started) {}

GamePlayer::~GamePlayer() {
    if (ticker_)
        engine::Director::getInstance()->getScheduler()->unschedule(kTickKey, ticker_.get());
}

void GamePlayer::start() {
    ticker_ = engine::Node::create();
    engine::Director::getInstance()->getScheduler()->schedule(
        [this](float dt) {
            now_ += dt;
            if (endAfter_ >= 0) {
                endAfter_ -= dt;
                if (endAfter_ <= 0) endWhenDue();
                return;
            }
            frame(dt);
        },
        ticker_.get(), 0, false, kTickKey);
}

long long GamePlayer::millisecondsSinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

engine::Scene* GamePlayer::scene() const {
    return engine::Director::getInstance()->getShownScene();
}

engine::Node* GamePlayer::shown(const std::string& name) const {
    engine::Scene* root = scene();
    if (!root) return nullptr;
    engine::Node* node = engine::findNodeByName(root, name);
    return node && engine::isNodeShown(node) ? node : nullptr;
}

bool GamePlayer::isPressable(engine::Node* node) {
    auto* widget = dynamic_cast<engine::Widget*>(node);
    return widget && engine::isNodeShown(widget) && widget->isEnabled() && widget->isTouchEnabled();
}

engine::Node* GamePlayer::pressable(const std::string& name, engine::Node* within) const {
    engine::Node* root = within ? within : scene();
    if (!root) return nullptr;
    engine::Node* node = engine::findNodeByName(root, name);
    return isPressable(node) ? node : nullptr;
}

bool GamePlayer::tap(engine::Node* node) {
    return node && tapAt(engine::nodeCentre(node));
}

bool GamePlayer::tapAt(const engine::Vec2& point) {
    return hooks_.tap && hooks_.tap(point);
}

bool GamePlayer::swipe(const engine::Vec2& from, const engine::Vec2& to) {
    return hooks_.swipe && hooks_.swipe(from, to);
}

void GamePlayer::say(const std::string& what) {
    std::printf("ovantis: %s after %lld ms\n", what.c_str(), millisecondsSinceStart());
    std::fflush(stdout);
}

void GamePlayer::shoot(const std::string& name, const std::string& what) {
    if (!what.empty()) say(what);
    if (!screens_.empty() && hooks_.screenshot) {
        const std::string file = format("%02d-", ++shots_);
        const std::string path = screens_ + "/" + file + name + ".png";
        if (hooks_.screenshot(path)) std::printf("ovantis: screenshot %s\n", path.c_str());
    }
    std::fflush(stdout);
}

void GamePlayer::fail(const std::string& why) {
    if (!failure_.empty()) return;
    failure_ = why;
    say("stopped: " + why);
    endAfter_ = kEndAfterAlert;
}

void GamePlayer::endWhenDue() {
    // A few frames past the time asked for, so a picture due then has been drawn.
    if (now_ + 1e-9 >= runUntil_ + (runUntil_ > 0 ? kPastRunUntil : 0))
        engine::Director::getInstance()->end();
}

bool GamePlayer::settledForShot() {
    if (shotWaitSince_ < 0) shotWaitSince_ = now_;
    engine::Scene* root = scene();
    if (root && Common::isPoppingIn(root) && now_ - shotWaitSince_ + 1e-9 < kLongestGrowIn)
        return false;
    shotWaitSince_ = -1;
    return true;
}

bool GamePlayer::answerKnownDialog(engine::Node* dialog) {
    engine::Node* title = engine::findNodeByName(dialog, "dialog_title");
    if (!title || title->getString() != kRatingTitle) return false;
    if (engine::Node* later = pressable("dialog_cancel", dialog)) {
        say("the rating prompt (answered LATER)");
        tap(later);
    }
    return true;
}

void GamePlayer::frame(float) {
    if (!scene()) return;
    if (finished_) {
        if (--framesToEnd_ <= 0) endWhenDue();
        return;
    }

    // An alert the route does not expect stops the run; its screenshot tells what it said.
    const bool stepAnswersAlerts = step_ < route_.size() && route_[step_].answersAlerts;
    if (engine::Node* dialog = stepAnswersAlerts ? nullptr : shown("dialog")) {
        if (answerKnownDialog(dialog) || alertSeen_) return;
        if (!settledForShot()) return;  // the alert is shot whole
        alertSeen_ = true;
        engine::Node* title = engine::findNodeByName(dialog, "dialog_title");
        engine::Node* message = engine::findNodeByName(dialog, "dialog_message");
        std::string text = (title ? title->getString() : std::string("an alert"));
        if (message) text += ": " + message->getString();
        for (char& c : text)
            if (c == '\n') c = ' ';
        shoot("alert", "an alert (" + text + ")");
        fail("the run stopped at the alert \"" + text + "\"");
        return;
    }

    while (step_ < route_.size()) {
        PlayStep& step = route_[step_];
        if (readyAt_ < 0) {
            if (step.passed && step.passed(*this)) {
                ++step_;
                continue;
            }
            if (!step.ready || !step.ready(*this)) return;
            readyAt_ = now_;
        }
        if (now_ - readyAt_ + 1e-9 < step.settle) return;
        if (framesAfterShot_ < 0 && !step.screenshot.empty() && !settledForShot()) return;
        if (framesAfterShot_ < 0) {
            if (!step.screenshot.empty())
                shoot(step.screenshot, step.what);
            else if (!step.what.empty())
                say(step.what);
            framesAfterShot_ = 0;
        }
        if (!step.screenshot.empty() && ++framesAfterShot_ <= kFramesAfterShot) return;
        if (step.act && !step.act(*this)) return;
        if (!failure_.empty()) return;
        ++step_;
        readyAt_ = -1;
        framesAfterShot_ = -1;
        return;  // the next step looks at the next frame
    }
    finished_ = true;
    framesToEnd_ = kFramesAfterRoute;
}
