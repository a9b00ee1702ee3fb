// collection-shots: the collection overview, a collection's detail while viewing it and once it
// is complete, and a piece granted by a chest that completes its collection, each over the
// lobby's background, drawn offscreen by the SDL renderer at 1136 x 640 and written as a PNG into
// the folder given with --out.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/draw/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/account/UserData.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/meta/CollectionLayer.h"
#include "game/net/ResponsePacket.h"
#include "tools/screens/ShotSupport.h"

namespace {

constexpr int kPopupZOrder = 2000;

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
void overTheLobby(shots::World& world, engine::Node* popup) {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* background = engine::Sprite::create("images/BackgroundImages/background.jpg");
    shots::coverScreen(background);
    scene->addChild(background);
    scene->addChild(popup, kPopupZOrder);
    world.run(scene);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    if (const std::optional<int> stop = shots::readArguments(
            argc, argv, "collection-shots",
            "Draws the collection overview, a collection's detail while viewing it and\n"
            "once complete, and a granted piece completing its collection offscreen at\n"
            "1136 x 640 and writes one PNG of each into FOLDER.\n",
            folder))
        return *stop;
    const shots::ScratchData data("collection-shots");
    if (!data.ready()) return 1;
    shots::useArt(OVANTIS_ASSETS_DIR, {"images/Pack/loading.plist"});
    // The same piece drawn every run, so the pictures only change when the screens do.
    engine::Random::set(std::make_shared<engine::SeededRandom>(5));

    const Collections collections;
    bool ok = true;
    {
        shots::World world;
        signIn(collections);
        overTheLobby(world, CollectionLayer::create());
        world.advance(0.6);
        ok = world.shoot(folder + "/collections-overview" + shots::pictureEnding()) && ok;
    }
    {
        shots::World world;
        signIn(collections);
        overTheLobby(world, CollectionDetailLayer::create(4, false, {}));
        world.advance(0.6);
        ok = world.shoot(folder + "/collection-detail-view" + shots::pictureEnding()) && ok;
    }
    {
        shots::World world;
        signIn(collections);
        overTheLobby(world, CollectionDetailLayer::create(1, false, {}));
        world.advance(0.6);
        ok = world.shoot(folder + "/collection-detail-complete" + shots::pictureEnding()) && ok;
    }
    {
        // No server: the grant's answer is scripted, with the sixth collection complete.
        shots::World world;
        signIn(collections);
        Collections after = collections;
        after.themes[5] = firstPieces(16);
        shots::SilentHttp http;
        http.client().addRule("Collection", 200,
                              R"({"result_packet":{"status":0},)" + after.packets() + "}");
        overTheLobby(world, CollectionDetailLayer::create(5, true, {}));
        world.advance(6);
        ok = world.shoot(folder + "/collection-detail-grant" + shots::pictureEnding()) && ok;
    }
    return ok ? 0 : 1;
}
