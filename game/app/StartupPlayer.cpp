// StartupPlayer: the start-up played without a finger.
#include "game/app/StartupPlayer.h"

#include <cstdio>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/Widget.h"
#include "game/app/Navigation.h"

namespace {
// The key and ticker_ together identify the scheduled callback, so start() and the destructor must
// pass the same pair.
constexpr const char* kTickKey = "startupPlayer";
// Sign-in buttons, the first shown one is taken.
constexpr const char* kSignInButtons[] = {"start_button", "guest_login"};
// After an alert the run ends this much later (seconds of run time), so its screenshot is
// drawn; after the lobby entry a few frames pass for the same reason.
constexpr double kEndAfterAlert = 2.0;
// Frames are counted from the request for the lobby: the second reports it, the third passes idle
// and the fourth, the first above 3, ends the program.
constexpr int kFramesAfterLobby = 3;
// The frame that first finds the button counts as 1, so the tap falls on the third.
constexpr int kFramesBeforeTap = 3;

// A node that exists but is hidden counts as absent, so callers need only one null check.
engine::Node* shownNode(engine::Node* root, const char* name) {
    engine::Node* node = engine::findNodeByName(root, name);
    return node && engine::isNodeShown(node) ? node : nullptr;
}
}  // namespace

StartupPlayer::StartupPlayer(Hooks hooks, std::string screens,
                             std::chrono::steady_clock::time_point started)
    : hooks_(std::move(hooks)), screens_(std::move(screens)), started_(started) {}

// The observer and the tick both capture this, so both must go before the object does. ticker_ is
// null when start() never ran.
StartupPlayer::~StartupPlayer() {
    Navigation::setObserver(nullptr);
    if (ticker_)
        engine::Director::getInstance()->getScheduler()->unschedule(kTickKey, ticker_.get());
}

void StartupPlayer::start() {
    ticker_ = engine::Node::create();
    engine::Director::getInstance()->getScheduler()->schedule(
        [this](float dt) {
            // A negative endAfter_ means no countdown is running. Once an alert sets it, frame()
            // is no longer called while run time drains: 2.0 at 0.5 a tick ends on the fourth
            // tick.
            if (endAfter_ >= 0) {
                endAfter_ -= dt;
                if (endAfter_ <= 0) engine::Director::getInstance()->end();
                return;
            }
            frame();
        },
        ticker_.get(), 0, false, kTickKey);
    Navigation::setObserver([this](const NavigationRequest& request) {
        // Only the first lobby request counts, so a repeated one can't move the recorded time.
        if (request.destination == Destination::Lobby && !lobbyAsked_) {
            lobbyAsked_ = true;
            lobbyAt_ = millisecondsSinceStart();
        }
    });
}

// This is real time from the steady clock, cut to whole milliseconds, unlike endAfter_, which
// counts the scheduler's dt.
long long StartupPlayer::millisecondsSinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void StartupPlayer::milestone(const std::string& name, const std::string& what) {
    std::printf("ovantis: %s after %lld ms\n", what.c_str(), millisecondsSinceStart());
    if (!screens_.empty() && hooks_.screenshot) {
        char file[32];
        // The counter keeps files in the order the screens came, such as 01-loading.png, then
        // 02-sign-in.png. A number is used up even when the hook returns false.
        std::snprintf(file, sizeof file, "%02d-", ++shots_);
        const std::string path = screens_ + "/" + file + name + ".png";
        if (hooks_.screenshot(path)) std::printf("ovantis: screenshot %s\n", path.c_str());
    }
    std::fflush(stdout);
}

// The order of the checks matters: a requested lobby outranks everything, and a shown dialog
// returns before the sign-in buttons, so nothing is tapped while it is up.
void StartupPlayer::frame() {
    engine::Scene* scene = engine::Director::getInstance()->getShownScene();
    if (!scene) return;

    if (lobbyAsked_) {
        // The lobby replaces the loading scene at the start of the next frame; it is drawn then.
        if (++framesSinceLobby_ == 2) {
            milestone("lobby", "the lobby entry (signed in)");
        } else if (framesSinceLobby_ > kFramesAfterLobby) {
            engine::Director::getInstance()->end();
        }
        return;
    }

    if (!loadingSeen_ && shownNode(scene, "loading_scene")) {
        loadingSeen_ = true;
        milestone("loading", "the loading screen");
    }

    if (engine::Node* dialog = shownNode(scene, "dialog")) {
        if (alertSeen_) return;
        alertSeen_ = true;
        engine::Node* title = engine::findNodeByName(dialog, "dialog_title");
        engine::Node* message = engine::findNodeByName(dialog, "dialog_message");
        std::string text = (title ? title->getString() : std::string("an alert"));
        if (message) text += ": " + message->getString();
        for (char& c : text)
            if (c == '\n') c = ' ';
        failure_ = "the start-up stopped at the alert \"" + text + "\"";
        milestone("alert", "an alert (" + text + ")");
        endAfter_ = kEndAfterAlert;
        return;
    }

    for (const char* name : kSignInButtons) {
        auto* button = dynamic_cast<engine::Widget*>(shownNode(scene, name));
        // A hidden or disabled button is passed over, so the next name gets its chance in the same
        // frame.
        if (!button || !button->isTouchEnabled()) continue;
        if (!choiceSeen_) {
            choiceSeen_ = true;
            milestone("sign-in", "the sign-in choice (the first screen that takes a tap)");
        }
        // A few frames pass first, so the screenshot shows the choice as it came.
        if (++framesOnChoice_ < kFramesBeforeTap) return;
        // Starting the count again spaces out retries: if the button stays after a tap, the next
        // tap comes three frames later.
        framesOnChoice_ = 0;
        if (hooks_.tap) {
            std::printf("ovantis: taking \"%s\"\n", button->getString().c_str());
            std::fflush(stdout);
            hooks_.tap(engine::nodeCentre(button));
        }
        return;
    }
}
