// collection-shots: the collection overview, a collection's detail while viewing it and once it
// is complete, and a piece granted by a chest that completes its collection, each over the
// lobby's background, drawn offscreen by the SDL renderer at 1136 x 640 and written as a PNG into
// the folder given with --out.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/base/Random.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "engine/service/Settings.h"
#include "engine/testing/ScriptedHttpClient.h"
#include "game/account/UserData.h"
#include "game/app/DrawingSettings.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/meta/CollectionLayer.h"
#include "game/net/ResponsePacket.h"

namespace {

constexpr int kWidth = 1136, kHeight = 640;
constexpr int kPopupZOrder = 2000;

class World {
public:
    World() : backend_(engine::Size(kWidth, kHeight)) {}
    ~World() { engine::Director::getInstance()->reset(); }

    void run(engine::Scene* scene) {
        engine::Director::getInstance()->runWithScene(scene);
        backend_.frame(0);
    }
    void advance(double seconds) { backend_.advance(seconds); }

    // Draws the moment offscreen and writes it.
    bool shoot(const std::string& file) {
        auto screen = engine::sdl::Screen::offscreen(kWidth, kHeight);
        if (!screen) return false;
        auto renderer = std::make_unique<engine::sdl::SdlRenderer>(screen->renderer());
        engine::Director* director = engine::Director::getInstance();
        engine::Renderer* previous = director->getRenderer();
        director->setRenderer(renderer.get());
        director->mainLoop(0);
        director->setRenderer(previous);
        const bool saved = screen->savePng(file);
        std::printf("%s %s\n", saved ? "wrote" : "could not write", file.c_str());
        return saved;
    }

private:
    engine::HeadlessBackend backend_;
};

CollectionFlags firstPieces(int count) {
    CollectionFlags flags(16, false);
    for (int i = 0; i < count; ++i) flags[i] = true;
    return flags;
}

// A flag table as the server writes it: [[1,0,...],...].
std::string table(const std::vector<CollectionFlags>& rows) {
    std::string json = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        json += i ? ",[" : "[";
        for (std::size_t p = 0; p < rows[i].size(); ++p)
            json += std::string(p ? "," : "") + (rows[i][p] ? "1" : "0");
        json += "]";
    }
    return json + "]";
}

// The player's collections: some pieces of the first themes, the second complete, the sixth one
// piece short; two pieces of the tournament's, most of the first special room's.
struct Collections {
    std::vector<CollectionFlags> themes = std::vector<CollectionFlags>(12, firstPieces(0));
    std::vector<CollectionFlags> tournament{firstPieces(2)};
    std::vector<CollectionFlags> special{firstPieces(12), firstPieces(0)};

    Collections() {
        themes[0] = firstPieces(5);
        themes[1] = firstPieces(16);
        themes[3] = firstPieces(9);
        CollectionFlags scattered(16, false);
        for (int piece : {0, 2, 5, 6, 7, 9, 10, 12, 15}) scattered[piece] = true;
        themes[4] = scattered;
        themes[5] = CollectionFlags(16, true);
        themes[5][6] = false;
    }
    std::string packets() const {
        return R"("collection_packet":)" + table(themes) + R"(,"tournament_collection_packet":)" +
               table(tournament) + R"(,"special_collection_packet":)" + table(special);
    }
};

void signIn(const Collections& collections) {
    engine::RefPtr<ResponsePacket> answer = ResponsePacket::create(
        R"({"result_packet":{"status":0},"user_packet":{"user_id":"17","level":"5"},)"
        R"("config_packet":{"collection_not_duplicate":100},)" +
        collections.packets() + "}");
    UserData::getInstance()->refreshWithResponsePacket(answer.get());
}

// The lobby's background with `popup` over it.
void overTheLobby(World& world, engine::Node* popup) {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* background = engine::Sprite::create("images/BackgroundImages/background.jpg");
    background->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(background);
    scene->addChild(popup, kPopupZOrder);
    world.run(scene);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: collection-shots --out FOLDER\n"
                "Draws the collection overview, a collection's detail while viewing it and\n"
                "once complete, and a granted piece completing its collection offscreen at\n"
                "1136 x 640 and writes one PNG of each into FOLDER.\n");
            return 0;
        }
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
            continue;
        }
        std::fprintf(stderr, "collection-shots: unexpected argument '%s' (see --help)\n",
                     arg.c_str());
        return 2;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "collection-shots: --out FOLDER is needed\n");
        return 2;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("collection-shots-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    engine::Settings::getInstance().set("store", (data / "UserDefault.json").string());
    engine::FileUtils::getInstance()->setWritablePath(data.string() + "/");
    if (std::filesystem::is_directory(OVANTIS_ASSETS_DIR))
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_ASSETS_DIR});
    DrawingSettings::apply();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/loading.plist");
    // The same piece drawn every run, so the pictures only change when the screens do.
    engine::Random::set(std::make_shared<engine::SeededRandom>(5));

    const Collections collections;
    bool ok = true;
    {
        World world;
        signIn(collections);
        overTheLobby(world, CollectionLayer::create());
        world.advance(0.6);
        ok = world.shoot(folder + "/collections-overview-1136x640.png") && ok;
    }
    {
        World world;
        signIn(collections);
        overTheLobby(world, CollectionDetailLayer::create(4, false, {}));
        world.advance(0.6);
        ok = world.shoot(folder + "/collection-detail-view-1136x640.png") && ok;
    }
    {
        World world;
        signIn(collections);
        overTheLobby(world, CollectionDetailLayer::create(1, false, {}));
        world.advance(0.6);
        ok = world.shoot(folder + "/collection-detail-complete-1136x640.png") && ok;
    }
    {
        // No server: the grant's answer is scripted, with the sixth collection complete.
        World world;
        signIn(collections);
        Collections after = collections;
        after.themes[5] = firstPieces(16);
        auto scripted = std::make_unique<engine::ScriptedHttpClient>();
        scripted->addRule("Collection", 200,
                          R"({"result_packet":{"status":0},)" + after.packets() + "}");
        engine::HttpClient::setInstance(std::move(scripted));
        overTheLobby(world, CollectionDetailLayer::create(5, true, {}));
        world.advance(6);
        ok = world.shoot(folder + "/collection-detail-grant-1136x640.png") && ok;
        engine::HttpClient::setInstance(nullptr);
    }
    std::filesystem::remove_all(data);
    return ok ? 0 : 1;
}
