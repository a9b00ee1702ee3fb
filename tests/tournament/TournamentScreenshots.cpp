// tournament-screenshots: the tournament popup drawn by the SDL backend over the lobby's
// background and status panel, with a record, a ranking and players' pictures made up here, in
// one of its views, or the result popup over a tournament round's background:
//
//     tournament-screenshots --view ranking --offscreen --size 1136x640 --screenshot r.png --at 2
//
// Views: running (the popup as it opens), rules, scores, ranking, reward, over, result, empty (a
// first tournament: nobody on the podium).
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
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
#include "engine/service/HttpClient.h"
#include "engine/service/HttpRequest.h"
#include "engine/service/HttpResponse.h"
#include "game/account/UserData.h"
#include "game/app/AppDelegate.h"
#include "game/app/DrawingSettings.h"
#include "game/common/Common.h"
#include "game/common/StaticVars.h"
#include "game/meta/TournamentLayer.h"
#include "game/meta/TournamentResultLayer.h"
#include "game/net/ResponsePacket.h"
#include "tools/screens/ShotSupport.h"

namespace {

// Sends nothing: every answer of the pictures comes from this program.
class SilentHttpClient : public engine::HttpClient {
public:
    // The request is dropped and its callback is not called, so an answer reaches the popup only
    // where the app below calls a completion handler itself.
    void send(engine::HttpRequest*) override {}
    void sendImmediate(engine::HttpRequest*) override {}
};

// A made-up player's picture: a face on a coloured ground, saved where the popup caches
// pictures, so that the podium and the ranking show it.
void savePortrait(const std::string& path, Uint8 r, Uint8 g, Uint8 b) {
    // RGBA32 gives four bytes a pixel in R, G, B, A order on either endianness. If the surface
    // cannot be made, no file is written and the run goes on without this picture.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 50, 50, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    auto* pixels = static_cast<Uint32*>(surface->pixels);
    // SDL counts the pitch in bytes, while the pixels are indexed as Uint32; a row may also be
    // padded, so the width must not stand in for it.
    const int pitch = surface->pitch / 4;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            // The face is a circle around (25, 19). The shoulders are an ellipse whose centre,
            // (25, 52), lies below the picture, so only its top shows: in the middle column it
            // starts at row 34 (18 * 18 = 324 < 360), and on the last row it fills the whole width
            // (625 / 2 + 9 = 321).
            const int headX = x - 25, headY = y - 19, bodyX = x - 25, bodyY = y - 52;
            Uint8 pr = r, pg = g, pb = b;
            if (headX * headX + headY * headY < 100) {
                pr = 236, pg = 196, pb = 150;  // the face
            } else if (bodyX * bodyX / 2 + bodyY * bodyY < 360) {
                pr = 60, pg = 50, pb = 90;  // the shoulders
            }
            pixels[y * pitch + x] = SDL_MapRGBA(surface->format, pr, pg, pb, 255);
        }
    }
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
}

// One player as a JSON object, with the numbers written as quoted strings. Name and id are pasted
// in without escaping, so they must hold no quote or backslash. Without a picture the facebook_pic
// field stays, but empty.
std::string row(int rank, int score, const std::string& name, const std::string& id, bool picture,
                int coins = 0, int chips = 0) {
    return R"({"rank":")" + std::to_string(rank) + R"(","facebook_id":")" + id +
           R"(","facebook_pic":")" + (picture ? "https://pics.example/" + id + ".png" : "") +
           R"(","facebook_name":")" + name + R"(","user_name":")" + name + R"(","total_score":")" +
           std::to_string(score) + R"(","reward_chip":")" + std::to_string(chips) +
           R"(","reward_coin":")" + std::to_string(coins) + R"("})";
}

// The record; `winners` false: a first tournament, nobody on the podium yet.
std::string recordJson(bool rewardWaits, int restTime, bool winners = true) {
    // The flag is turned round on its way out: a waiting reward is is_getReward 0. Without winners
    // tournament_rank is an empty array, while the player's own record stays the same. Both sets
    // of round_score add up to the total_score of 9340 (2100 + 3400 + 1600 + 2240 and 3100 + 2800
    // + 3440); the second has three rounds, which fits the one round left.
    return R"({"result_packet":{"status":0},"tournament_packet":{"tournament_rank":[)" +
           (winners ? row(1, 18450, "Nefertari", "1001", true, 5000, 100) + "," +
                          row(2, 16200, "Ahmose", "1002", true, 3000, 60) + "," +
                          row(3, 15875, "Tiye", "1003", false, 2000, 40)
                    : std::string()) +
           R"(],"user_data":{"rank":"12","total_score":"9340","left_round_count":"1",)"
           R"("round_score":[[2100,3400,1600,2240],[3100,2800,3440]]},"is_getReward":)" +
           (rewardWaits ? "0" : "1") + R"(,"rest_time":")" + std::to_string(restTime) +
           R"(","reward_chip":20,"reward_coin":1000,"reward_item":2,"prev_score":8800,)"
           R"("prev_rank":7}})";
}

std::string rankingJson() {
    // The player's own row goes in front of the ranking, and the same id comes again at rank 12,
    // so the packet holds 13 rows. As rows is never empty in the loop, each further row can start
    // with a comma.
    std::string rows = row(12, 9340, "Hatshepsut", "1012", true);
    const char* names[] = {"Nefertari", "Ahmose",   "Tiye",         "Khufu",
                           "Meritamun", "Sneferu",  "Ankhesenamun", "Djoser",
                           "Nebet",     "Senusret", "Iset",         "Hatshepsut"};
    // The ids are 1000 + rank, so rank 5 is "1005". The ranks given a picture (1, 2, 5 and 12)
    // must match the files saved at launch. The bound must not pass the 12 names, which are
    // indexed by rank - 1.
    for (int rank = 1; rank <= 12; ++rank)
        rows += "," + row(rank, 18450 - rank * 760, names[rank - 1], std::to_string(1000 + rank),
                          rank == 1 || rank == 2 || rank == 5 || rank == 12);
    return R"({"result_packet":{"status":0},"rank_packet":[)" + rows + "]}";
}

// An answer as the HTTP client hands it over.
engine::RefPtr<engine::HttpResponse> answer(const std::string& body) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    engine::RefPtr<engine::HttpResponse> response(new engine::HttpResponse(request));
    response->release();  // the RefPtr holds the only reference
    response->setSucceed(true);
    response->setResponseCode(200);
    // The body is copied byte for byte with no closing null, so its length is that of the vector.
    response->setResponseData(std::vector<char>(body.begin(), body.end()));
    return response;
}

// The runner drives this delegate: launching builds the whole scene for one view, and terminating
// collects the layout check's result, which main then reads through failing().
class TournamentShotApp : public engine::AppDelegate {
public:
    // The name is expected to be checked by the caller. An unknown one would not fail here: it
    // would match no branch and draw the same as "running".
    TournamentShotApp(std::string view, std::filesystem::path data, bool check)
        : view_(std::move(view)), data_(std::move(data)), check_(check) {}

    bool applicationDidFinishLaunching() override {
        engine::Director* director = engine::Director::getInstance();
        if (!director->hasView() && !director->createView("Ovantis")) return false;
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({OVANTIS_ASSETS_DIR});
        DrawingSettings::apply();
        const std::filesystem::path& data = data_;
        // The folders must exist before the portraits are saved, as IMG_SavePNG creates none. This
        // overload throws if they cannot be made.
        std::filesystem::create_directories(data / "images" / "profile");
        files->setWritablePath(data.string() + "/");
        // Each file is named after the facebook_id in the rows, without an extension. Id 1003 has
        // no file because its podium row carries no picture.
        savePortrait((data / "images/profile/1001").string(), 70, 120, 200);
        savePortrait((data / "images/profile/1002").string(), 200, 90, 70);
        savePortrait((data / "images/profile/1005").string(), 80, 160, 90);
        savePortrait((data / "images/profile/1012").string(), 160, 80, 170);
        // Replaced before any layer is created, so that a request made while the popup opens
        // already meets the silent client.
        engine::HttpClient::setInstance(std::make_unique<SilentHttpClient>());

        const engine::Size frame = director->getFrameSize();
        // The leading :: is needed: inside this class a plain AppDelegate names the engine's base
        // class, not the game's own class.
        const engine::Size design = ::AppDelegate::designSizeFor(frame);
        director->setDesignResolutionSize(design.width, design.height,
                                          engine::ResolutionPolicy::NO_BORDER);
        if (check_) layout_.install();
        // The label tells runs apart by view and size, for example "tournament-ranking-1136x640";
        // the casts keep decimals out of it.
        moment_ = "tournament-" + view_ + "-" + std::to_string(static_cast<int>(frame.width)) +
                  "x" + std::to_string(static_cast<int>(frame.height));
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            "images/Pack/loading.plist");
        // The made-up signed-in player, loaded before the status panel is put on the screen. The
        // name is the one the ranking gives to id 1012, and 5200 exp lies a fifth of the way from
        // min_exp to max_exp.
        engine::RefPtr<ResponsePacket> player = ResponsePacket::create(
            R"({"result_packet":{"status":0},"user_packet":{"user_id":"7","level":"12",)"
            R"("exp":"5200","min_exp":"5000","max_exp":"6000","coins":"48250","chips":"67",)"
            R"("keys":"5","auth_type":"FB","facebook_name":"Hatshepsut"}})");
        UserData::getInstance()->refreshWithResponsePacket(player.get());

        engine::Scene* scene = engine::Scene::create();
        Common* screen = Common::create();
        scene->addChild(screen);
        const bool result = view_ == "result";
        engine::Sprite* background =
            engine::Sprite::create(result ? "images/BackgroundImages/tournament_bg.jpg"
                                          : "images/BackgroundImages/background.jpg");
        shots::coverScreen(background);
        screen->addChild(background);
        screen->addChild(UserData::getInstance()->getStatusPan(), 100);
        director->runWithScene(scene);

        if (result) {
            // Two rounds played, with a total that is their sum (2140 + 3380 = 5520). This view
            // needs no server answer, so it returns before anything is scheduled.
            RoundData round;
            round.round_count = 2;
            round.round_score = {2140, 3380};
            round.total_score = 5520;
            screen->addChild(TournamentResultLayer::create(&round), TournamentResultLayer::kZOrder);
            return true;
        }

        TournamentLayer* tournament = TournamentLayer::create();
        screen->addChild(tournament, TournamentLayer::kZOrder);
        const std::string view = view_;
        // The answers come 0.3 s after the popup is added, so a screenshot must be taken later
        // than that to show the record. The view name is copied into the callback, which therefore
        // needs nothing from this object.
        tournament->scheduleOnce(
            [tournament, view](float) {
                // The record comes first in each view, and the subviews open over it. "reward",
                // "over" and "empty" differ from "running" only in this packet: a waiting reward,
                // a rest_time of 2, or no podium rows. The temporary RefPtr keeps the response
                // alive until the call returns.
                tournament->onHttpRequestCompleted_GetTournamentUserData(
                    nullptr, answer(recordJson(view == "reward", view == "over" ? 2 : 30125,
                                               view != "empty"))
                                 .get());
                if (view == "rules") tournament->showRules();
                if (view == "scores")
                    tournament->showScoreView({{2100, 3400, 1600, 2240}, {3100, 2800, 3440}}, 3);
                // The view is opened before its answer is handed over, the order a real reply
                // would follow; the request itself went to the silent client.
                if (view == "ranking") {
                    tournament->showRankingView();
                    tournament->onHttpRequestCompleted_GetRank(nullptr,
                                                               answer(rankingJson()).get());
                }
            },
            0.3f, "shot");
        return true;
    }

    // Without --check the count stays 0, so the exit status is then the runner's own.
    void applicationWillTerminate() override {
        if (check_) failing_ = layout_.finish(moment_);
    }
    int failing() const { return failing_; }

private:
    std::string view_;
    std::filesystem::path data_;
    bool check_;  // the layout check judges the last frame
    shots::RunnerLayoutCheck layout_;
    // Set at launch and read at termination as the name given to the layout check.
    std::string moment_;
    int failing_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    engine::AppIdentity::set({"Ovantis", "Ovantis"});
    std::string view = "running";
    bool check = false;
    // The tournament's own options; the runner's pass on to it in order.
    std::vector<std::string> runnerArgs;
    // The handlers write to the locals above by reference while the command line is read. Any
    // --view value is accepted here and is compared with the known names further down.
    const std::vector<engine::CommandOption> table = {
        engine::valueOption("--view", "a view",
                            [&](const std::string& v) {
                                view = v;
                                return true;
                            }),
        engine::flagOption("--check", [&] { check = true; }),
    };
    engine::CommandWords passOn;
    passOn.words = &runnerArgs;
    // Options missing from the table, such as --size or --at, are collected in runnerArgs instead
    // of being reported as errors.
    passOn.unknownOptions = engine::CommandWords::Unknown::PassedOn;
    if (std::string error =
            engine::readCommandLine(engine::commandArguments(argc, argv), table, passOn);
        !error.empty()) {
        std::fprintf(stderr, "tournament-screenshots: %s\n", error.c_str());
        return 2;
    }
    std::vector<char*> rest = {argv[0]};
    // The loop takes references so that the pointers lead into runnerArgs itself; that vector must
    // not change until runApp has returned.
    for (std::string& a : runnerArgs) rest.push_back(a.data());
    const char* views[] = {"running", "rules", "scores", "ranking",
                           "reward",  "over",  "result", "empty"};
    bool known = false;
    // The comparison is by content, since view is a std::string. A new view has to be added to
    // this list and to the message below.
    for (const char* v : views) known = known || view == v;
    if (!known) {
        std::fprintf(stderr,
                     "tournament-screenshots: --view is one of running, rules, scores, ranking, "
                     "reward, over, result, empty\n");
        return 2;
    }
    // The pictures' data folder belongs to this run alone (the views are drawn in parallel) and
    // goes when it ends.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() /
        ("tournament-screenshots-" + view + "-" + std::to_string(getpid()));
    TournamentShotApp app(view, data, check);
    int status = engine::sdl::runApp(static_cast<int>(rest.size()), rest.data(), app);
    // Read after the run because the count is set at termination. Failed checks give 1, while a
    // wrong command line gives 2.
    if (app.failing()) status = 1;
    engine::HttpClient::setInstance(nullptr);
    // With an error code remove_all does not throw, so a folder that cannot be removed, or was
    // never created, leaves the exit status as it is.
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    return status;
}
