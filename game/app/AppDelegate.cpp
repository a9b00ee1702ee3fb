// The game's application delegate: launch, background, foreground and teardown.
#include "game/app/AppDelegate.h"

#include <cstdint>

#include "engine/action/Actions.h"
#include "engine/base/Clock.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/AudioEngine.h"
#include "engine/service/UserDefault.h"
#include "game/account/LoadingScene.h"
#include "game/account/UserData.h"
#include "game/app/DrawingSettings.h"
#include "game/app/Navigation.h"
#include "game/common/Common.h"
#include "game/common/ResourceNames.h"
#include "game/lobby/CardSelectScene.h"
#include "game/lobby/MainScene.h"
#include "game/lobby/RewardLayer.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/meta/CollectionLayer.h"
#include "game/meta/SettingsLayer.h"
#include "game/meta/ShopLayer.h"
#include "game/meta/TournamentLayer.h"
#include "game/meta/TournamentResultLayer.h"
#include "game/round/GameScene.h"
#include "game/round/TutorialScene.h"

namespace {

constexpr engine::Size kBaseDesignSize{960, 640};
constexpr const char* kSheets[] = {"images/Pack/numbers.plist", "images/Pack/loading.plist"};
constexpr const char* kEffects[] = {
    ResourceNames::kPurchaseSound,   ResourceNames::kClickSound, "sounds/levelup.mp3",
    "sounds/open_chest.mp3",         "sounds/ranked.mp3",        "sounds/rewards.mp3",
    "sounds/collection_rewards.mp3", "sounds/card_select.mp3"};
// Nothing pending: the stored value of "time_from_background" outside a stay in the background.
constexpr double kNoReturnPending = -1;

// The round is the GameScene; a test may stand another layer in for it.
AppDelegate::RoundCatchUp gameSceneCatchUp() {
    return {[](engine::Node* child) -> Common* { return dynamic_cast<GameScene*>(child); },
            [](Common* round) { static_cast<GameScene*>(round)->callNumber(0); }};
}

AppDelegate::RoundCatchUp& roundCatchUp() {
    static AppDelegate::RoundCatchUp catchUp = gameSceneCatchUp();
    return catchUp;
}

bool& designAwaitsNextScene();

void setDesignResolution() {
    designAwaitsNextScene() = false;
    auto* director = engine::Director::getInstance();
    const engine::Size design = AppDelegate::designSizeFor(director->getFrameSize());
    director->setDesignResolutionSize(design.width, design.height,
                                      engine::ResolutionPolicy::NO_BORDER);
}

// Set by a resize while a scene is on show: the next scene is laid out for the new window.
bool& designAwaitsNextScene() {
    static bool awaits = false;
    return awaits;
}

void layOutForTheWindow() {
    if (designAwaitsNextScene()) setDesignResolution();
}

// Every screen of the game, by the navigation module's destinations.
void installScreens() {
    Navigation::Screens& screens = Navigation::screens();
    screens.loadingScene = [] { return LoadingScene::scene(true); };
    screens.beforeScene = layOutForTheWindow;
    screens.round = [](int roomCode, int cardCount) {
        return GameScene::scene(roomCode, cardCount);
    };
    MainScene::installNavigation();
    CardSelectScene::installNavigation();
    TutorialScene::installNavigation();
    RewardLayer::installNavigation();
    CollectionLayer::installNavigation();
    CollectionDetailLayer::installNavigation();
    ShopLayer::installNavigation();
    SettingsLayer::installNavigation();
    TournamentLayer::installNavigation();
    TournamentResultLayer::installNavigation();
}

// The round calls the numbers of `seconds` away, one every 0.3 s, under the busy indicator.
void catchUpRound(Common* round, int seconds) {
    const AppDelegate::RoundCatchUp& hook = roundCatchUp();
    const int calls = seconds / AppDelegate::kSecondsPerCall;
    round->startIndicator();
    engine::RefPtr<Common> held = round;
    round->runAction(engine::Sequence::create(
        engine::DelayTime::create(static_cast<float>(calls) * AppDelegate::kCatchUpSpacing),
        engine::CallFunc::create([held] { held->stopIndicator(); })));
    if (seconds < AppDelegate::kSecondsPerCall) return;
    for (int i = 0; i < calls; ++i) {
        round->runAction(engine::Sequence::create(
            engine::DelayTime::create(AppDelegate::kCatchUpSpacing +
                                      static_cast<float>(i) * AppDelegate::kCatchUpSpacing),
            engine::CallFunc::create([held, call = hook.callNumber] {
                if (call) call(held.get());
            })));
    }
}

}  // namespace

void AppDelegate::setRoundCatchUp(RoundCatchUp catchUp) {
    roundCatchUp() = catchUp.round ? std::move(catchUp) : gameSceneCatchUp();
}

engine::Size AppDelegate::designSizeFor(const engine::Size& visible) {
    if (visible.width <= 0 || visible.height <= 0) return kBaseDesignSize;
    const float w = visible.width, h = visible.height;
    if (w / h > kBaseDesignSize.width / kBaseDesignSize.height)
        return {w / h * kBaseDesignSize.height, kBaseDesignSize.height};
    return {kBaseDesignSize.width, h / w * kBaseDesignSize.width};
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto* director = engine::Director::getInstance();
    if (!director->hasView() && !director->createView(kViewName)) return false;
    director->setAnimationInterval(kFrameInterval);
    setDesignResolution();
    DrawingSettings::apply();

    engine::UserDefault* store = engine::UserDefault::getInstance();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    const int playCount = store->getIntegerForKey(kPlayCountKey, 0);
    if (playCount != 0) {
        store->setIntegerForKey(kPlayCountKey, playCount + 1);
        store->flush();
    } else {
        store->setIntegerForKey(kPlayCountKey, 1);
        store->setBoolForKey(kMusicKey, true);
        store->setBoolForKey(kSoundKey, true);
        store->setBoolForKey(kNotificationKey, true);
        store->setBoolForKey(kTutorialKey, false);
        store->flush();
        audio->setBackgroundMusicVolume(kMusicVolume);
        audio->setEffectsVolume(kEffectsVolume);
    }
    // Absent switches read as off here only.
    audio->setBackgroundMusicVolume(store->getBoolForKey(kMusicKey, false) ? kMusicVolume : 0);
    audio->setEffectsVolume(store->getBoolForKey(kSoundKey, false) ? kEffectsVolume : 0);

    auto* frames = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : kSheets) frames->addSpriteFramesWithFile(sheet);
    for (const char* effect : kEffects) audio->preloadEffect(effect);

    // The status panel takes the visible height it is made at; a purchase restore needs the
    // player state handed to the host bridge.
    UserData::getInstance();
    installScreens();
    Navigation::goToLoadingScene();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Seconds since the epoch, not a time of day, so a stay across midnight or a change of time
    // zone measures right; kept as a double, which 32-bit integers are not past January 2038.
    store->setDoubleForKey(kBackgroundTimeKey,
                           static_cast<double>(engine::Clock::get().wallSeconds()));
    store->flush();
    engine::Director::getInstance()->stopAnimation();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->pauseBackgroundMusic();
    audio->pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Consumed exactly once; a stored integer (an older build's) reads as well.
    const double stored = store->getDoubleForKey(kBackgroundTimeKey, kNoReturnPending);
    store->setDoubleForKey(kBackgroundTimeKey, kNoReturnPending);
    store->flush();

    auto* director = engine::Director::getInstance();
    if (stored >= 0) {
        const int64_t elapsed = engine::Clock::get().wallSeconds() - static_cast<int64_t>(stored);
        // A clock set back (or a value from before the stamp was seconds since the epoch) says
        // nothing of the time away: it counts as a long absence, so no delay is ever negative.
        if (elapsed > kRestartAfterSeconds || elapsed < 0) {
            Navigation::goToLoadingScene();
        } else if (engine::Scene* running = director->getRunningScene()) {
            const std::shared_ptr<UserPacket>& user = UserData::getInstance()->getUserPacket();
            if (user) {
                user->bonus_date -= static_cast<float>(elapsed);
                user->tournament_rest_time -= static_cast<float>(elapsed);
                const RoundCatchUp& hook = roundCatchUp();
                engine::Node* child = running->getChildByTag(Navigation::kRoundTag);
                Common* round = child && hook.round ? hook.round(child) : nullptr;
                if (round) catchUpRound(round, static_cast<int>(elapsed));
            }
        }
    }

    director->startAnimation();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->resumeBackgroundMusic();
    audio->resumeAllEffects();
}

void AppDelegate::applicationScreenSizeChanged(int, int) {
    auto* director = engine::Director::getInstance();
    if (!director->getRunningScene()) return setDesignResolution();
    // The scene on show was laid out for its design size (a button a fixed distance from the
    // right edge, a strip as wide as the screen): it keeps that size, drawn whole in the new
    // window with bars where the aspect differs, instead of being cut at the new edges. The
    // next scene is laid out for the window.
    const engine::Size built = director->getDesignResolutionSize();
    director->setDesignResolutionSize(built.width, built.height,
                                      engine::ResolutionPolicy::SHOW_ALL);
    designAwaitsNextScene() = true;
}

void AppDelegate::applicationWillTerminate() {
    engine::AudioEngine::end();
}
