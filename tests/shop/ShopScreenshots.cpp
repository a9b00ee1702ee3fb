// shop-screenshots: the shop drawn by the SDL backend over the lobby's background and status
// panel, on a chosen tab, optionally with the bubble of an inventory item, the "Not Enough
// Coins" alert or the desktop store's confirmation over a coin pack, for screenshots:
//
//     shop-screenshots --tab 2 --offscreen --size 1136x640 --screenshot coins.png --at 1
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlApp.h"
#include "engine/base/AppIdentity.h"
#include "engine/commandline/CommandLine.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/AppDelegate.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/DrawingSettings.h"
#include "game/common/Common.h"
#include "game/meta/ShopLayer.h"
#include "game/net/NativeHelper.h"
#include "game/net/ResponsePacket.h"
#include "host/desktop/DesktopHost.h"
#include "tools/screens/ShotSupport.h"

namespace {

// Turns a command line into one picture of the shop. main() reads the shop's options into a Shot,
// hands the remaining words to the SDL runner and starts ShopShotApp with it. The app builds
// player, lobby and shop at launch, and half a second later opens the bubble, confirmation or
// purchase the Shot asks for. When the app ends it collects the layout check's result, which
// main() reads once the runner has returned and turns into the exit status.
struct Shot {
    int tab = 1;
    // -1 stands for no bubble because item 0 is a real one; the two pack fields below use 0 for
    // none.
    int bubble = -1;    // an inventory item's bubble (Power Items)
    int storePack = 0;  // the store's confirmation for this pack
    int coinPack = 0;   // a purchase for coins of this pack (with too few coins: the alert)
    int coins = 12345;
    bool check = false;  // the layout check judges the last frame
};

class ShopShotApp : public engine::AppDelegate {
public:
    ShopShotApp(Shot shot, std::filesystem::path data) : shot_(shot), data_(std::move(data)) {}

    bool applicationDidFinishLaunching() override {
        engine::Director* director = engine::Director::getInstance();
        // A view that already exists is kept. Without one and with no way to create it, the launch
        // fails here, before anything is drawn.
        if (!director->hasView() && !director->createView("Ovantis")) return false;
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_ASSETS_DIR});
        const engine::Size frame = director->getFrameSize();
        // The leading :: is needed: inside this class the plain name AppDelegate means the
        // engine's base class, while the design size comes from the game's own delegate.
        const engine::Size design = ::AppDelegate::designSizeFor(frame);
        director->setDesignResolutionSize(design.width, design.height,
                                          engine::ResolutionPolicy::NO_BORDER);
        if (shot_.check) check_.install();
        // Names the picture in the layout check's report. Tab 2 with store pack 5 in a 1136x640
        // window gives "shop-tab2-store-pack5-1136x640"; a bubble or a coin purchase does not
        // change the name.
        moment_ = "shop-tab" + std::to_string(shot_.tab) +
                  (shot_.storePack ? "-store-pack" + std::to_string(shot_.storePack) : "") + "-" +
                  std::to_string(static_cast<int>(frame.width)) + "x" +
                  std::to_string(static_cast<int>(frame.height));
        DrawingSettings::apply();
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "images/Pack/loading.plist");

        // The finished text stays under 300 characters, as takeNumber() limits the coins to seven
        // digits, so snprintf cuts nothing off. Keep that margin when adding fields: a cut answer
        // would no longer be valid JSON. The experience values put the player 200 points into a
        // level of 1000.
        char answer[640];
        std::snprintf(answer, sizeof answer,
                      R"({"result_packet":{"status":0},"user_packet":{"user_id":"7","level":"12",)"
                      R"("exp":"5200","min_exp":"5000","max_exp":"6000","coins":"%d","chips":"67",)"
                      R"("keys":"5","item_coins":"1","item_chips":"1","item_single":"2",)"
                      R"("item_double":"1","item_instant":"1","item_chest":"3"}})",
                      shot_.coins);
        engine::RefPtr<ResponsePacket> packet = ResponsePacket::create(answer);
        // The player's balances are set before the status panel and the shop are put on the
        // screen, so both are built with these numbers.
        UserData::getInstance()->refreshWithResponsePacket(packet.get());

        // The desktop host is installed just for a store pack. It has to be in place before
        // buyWithIAP() runs below, and askWithDialog makes it ask on screen, which is the picture
        // wanted.
        if (shot_.storePack) {
            host::DesktopHost::Options options;
            options.askWithDialog = true;
            options.dataFolder = data_.string();
            NativeHelper::setHost(std::make_unique<host::DesktopHost>(options));
        }

        engine::Scene* scene = engine::Scene::create();
        Common* lobby = Common::create();
        scene->addChild(lobby);
        engine::Sprite* background =
            engine::Sprite::create("images/BackgroundImages/background.jpg");
        shots::coverScreen(background);
        lobby->addChild(background);
        lobby->addChild(UserData::getInstance()->getStatusPan(), 10);
        // The cast is not checked here; main() has already refused numbers outside 1 to 4.
        ShopLayer* shop = ShopLayer::create(nullptr, static_cast<ShopTab>(shot_.tab));
        lobby->addChild(shop, 2000);
        director->runWithScene(scene);

        // The callback takes its own copy of the options, so it does not reach back into the app
        // when it runs.
        const Shot shot = shot_;
        // The delay lets the shop finish popping in before something opens over it. A screenshot
        // must be taken later than this to show the result, as with --at 1 in the example above.
        shop->scheduleOnce(
            [shop, shot](float) {
                if (shot.bubble >= 0)
                    shop->showPowerItemInfo(
                        shop->getChildByName("shop_panel")
                            ->getChildByName("shop_content")
                            ->getChildByName(ShopLayer::inventoryItemName(shot.bubble)),
                        shot.bubble);
                if (shot.storePack) shop->buyWithIAP(shot.storePack);
                if (shot.coinPack) shop->buyWithCoins(shot.coinPack);
            },
            0.5f, "shot");
        return true;
    }

    // The check is finished as the app ends, so it judges the last frame. Without --check failing_
    // stays 0.
    void applicationWillTerminate() override {
        if (shot_.check) failing_ = check_.finish(moment_);
    }
    int failing() const { return failing_; }

private:
    Shot shot_;
    std::filesystem::path data_;  // the desktop host's data folder (the store's confirmation)
    shots::RunnerLayoutCheck check_;
    std::string moment_;
    int failing_ = 0;
};

// Accepts a whole decimal number from -1 to 1000000 and leaves `out` alone on failure. "12x" is
// refused because parsing stops at the x, and an empty text is refused too. A number too large for
// long comes back as the largest long and fails the range test, so the cast to int loses nothing.
bool takeNumber(const std::string& text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < -1 || value > 1000000) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::AppIdentity::set({"Ovantis", "Ovantis"});
    Shot shot;
    // The shop's own options; the runner's pass on to it in order.
    std::vector<std::string> runnerArgs;
    // The option keeps a reference to the Shot's field and writes to it during parsing, so `shot`
    // has to outlive the table.
    auto number = [](const char* name, int& into) {
        return engine::valueOption(name, "a number",
                                   [&into](const std::string& v) { return takeNumber(v, into); });
    };
    const std::vector<engine::CommandOption> table = {
        engine::flagOption("--check", [&] { shot.check = true; }),
        number("--tab", shot.tab),
        number("--bubble", shot.bubble),
        number("--store-pack", shot.storePack),
        number("--coin-pack", shot.coinPack),
        number("--coins", shot.coins),
        engine::flagOption("--help",
                           [&] {
                               std::printf(
                                   "shop-screenshots [--tab 1-4] [--bubble 0-5] [--store-pack "
                                   "5-16] [--coin-pack N --coins N] and the runner's options:\n"
                                   "  --tab N          the tab shown: 1 Power Items, 2 Coins, 3 "
                                   "Bingo Chips, 4 Keys\n"
                                   "  --bubble I       the bubble of inventory item I (Power "
                                   "Items)\n"
                                   "  --store-pack N   the desktop store's confirmation for pack "
                                   "N\n"
                                   "  --coin-pack N    a purchase of pack N for coins (with "
                                   "--coins below its price:\n"
                                   "                   the \"Not Enough Coins\" alert)\n"
                                   "  --coins N        the player's coins (default 12345)\n"
                                   "  --check          the layout check judges the last frame; "
                                   "findings fail\n");
                               // Passed on as well, so that the runner sees the request and its
                               // own options can follow this text.
                               runnerArgs.push_back("--help");
                           })
            .alsoAs("-h"),
    };
    // Options not in the table are collected instead of refused. "--tab 2 --size 1136x640" sets
    // the tab to 2 and leaves "--size" and "1136x640" for the runner.
    engine::CommandWords passOn;
    passOn.words = &runnerArgs;
    passOn.unknownOptions = engine::CommandWords::Unknown::PassedOn;
    if (std::string error =
            engine::readCommandLine(engine::commandArguments(argc, argv), table, passOn);
        !error.empty()) {
        std::fprintf(stderr, "shop-screenshots: %s\n", error.c_str());
        return 2;
    }
    // Rebuilds an argv for the runner, program name first. The pointers lead into the strings of
    // runnerArgs, so that vector must not change or go away until runApp() returns.
    std::vector<char*> rest = {argv[0]};
    for (std::string& a : runnerArgs) rest.push_back(a.data());
    // takeNumber() allows a far wider range than there are tabs, so the tab is checked here,
    // before the app exists.
    if (shot.tab < 1 || shot.tab > 4) {
        std::fprintf(stderr, "shop-screenshots: --tab is 1 to 4\n");
        return 2;
    }
    // The host's data folder belongs to this run alone (the tabs are drawn in parallel) and goes
    // when it ends.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("shop-screenshots-" + std::to_string(getpid()));
    ShopShotApp app(shot, data);
    int status = engine::sdl::runApp(static_cast<int>(rest.size()), rest.data(), app);
    // Layout findings make the run fail even when the runner itself ended well.
    if (app.failing()) status = 1;
    // The host is released before its data folder is removed, so it is not left working on a
    // deleted folder.
    NativeHelper::setHost(nullptr);
    // With an error code remove_all does not throw, so a folder that was never made or cannot be
    // deleted leaves the exit status as it is.
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    return status;
}
