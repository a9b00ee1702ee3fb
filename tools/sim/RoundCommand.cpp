// ovantis-sim round: whole rounds on the real round scene against the simulated crowd, with a
// robot player who daubs every called number a second after its call, calls BINGO as soon as a
// card wins and uses every power item the gauge offers, then goes through the round's end as a
// player does: the summary, the chests (all opened when the keys allow, as the chest popup has
// it, else skipped), a chest's collection piece placed in its collection (the grant answered
// as the server answers it) and the level-up, up to the result report. Per round: the calls, the
// bingos of the player and of the crowd, the player's places, the chests, the piece placed and
// the result payload; with --rounds the means; with --screenshot one frame of the first round
// drawn offscreen by the SDL renderer.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/NodeSearch.h"
#include "engine/service/HttpClient.h"
#include "engine/ui/Button.h"
#include "game/account/UserData.h"
#include "game/app/DrawingSettings.h"
#include "game/app/Navigation.h"
#include "game/card/CardObject.h"
#include "game/common/StaticVars.h"
#include "game/lobby/RewardLayer.h"
#include "game/meta/CollectionDetailLayer.h"
#include "game/net/EncryptUtil.h"
#include "game/net/ResponsePacket.h"
#include "game/round/AutoPlayManager.h"
#include "game/round/GameScene.h"
#include "game/round/RoundBot.h"
#include "game/round/RoundRules.h"
#include "tools/sim/RoundPlay.h"
#include "tools/sim/ServerEconomy.h"
#include "tools/sim/SimCommands.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimWorld.h"

#ifdef OVANTIS_WITH_SDL
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#endif

namespace {

constexpr uint64_t kMaxRounds = 1'000'000;
constexpr uint64_t kMaxOpponents = 1000;
constexpr int kMaxThemeIndex = 11;
// Frames of a tenth of a second: the caller's 5 s, the crowd's 0.5 s and the player's 1 s are
// whole frames, and a round of 300 virtual seconds takes 3,000 of them.
constexpr float kFrameSeconds = 0.1f;
// A round whose pool is empty and whose bingos are not all taken ends there: the caller has
// nothing left and the crowd's cards are all done or can no longer win.
constexpr double kMaxRoundSeconds = 3600;
// Time the robot gives the round's end (the banner, the popups, the flying chest items) before
// it gives up on a report that does not come.
constexpr double kMaxResultSeconds = 120;
// A button is pressed once it has been on screen this long (its pop-in is over).
constexpr double kPressAfterSeconds = 0.5;
constexpr int kScreenWidth = 1136, kScreenHeight = 640;
// The server's collections: twelve themes, one tournament collection, two special rooms' ones,
// of sixteen pieces each.
constexpr int kThemeCollections = 12, kTournamentCollections = 1, kSpecialCollections = 2;
constexpr int kPiecesPerCollection = 16;

// Every collection of a kind, as UserData holds them: row i is collection base + i.
std::vector<CollectionFlags> collectionTable(int base, int count) {
    std::vector<CollectionFlags> table;
    for (int i = 0; i < count; ++i) {
        CollectionFlags flags = UserData::getInstance()->getCollection(base + i);
        flags.resize(kPiecesPerCollection, false);
        table.push_back(std::move(flags));
    }
    return table;
}

void signIn(const ConfigData& config, const UserPacket& account) {
    auto* packet = new ResponsePacket();
    packet->status = 0;
    packet->user_packet = std::make_shared<UserPacket>(account);
    packet->config_packet = std::make_shared<ConfigData>(config);
    // A new account owns no collection piece.
    const std::vector<bool> none(kPiecesPerCollection, false);
    packet->collection_packet.assign(kThemeCollections, none);
    packet->tournament_collection_packet.assign(kTournamentCollections, none);
    packet->special_collection_packet.assign(kSpecialCollections, none);
    UserData::getInstance()->signIn(packet);
    packet->release();
}

// The game server as the simulator has it: a collection piece's grant is answered as the
// server answers it (the piece added to the player's tables, which the answer carries whole);
// the round's report is sent into it and never answered.
class SimServer : public engine::HttpClient {
public:
    ~SimServer() override { *alive_ = false; }
    void send(engine::HttpRequest* request) override { answer(request); }
    void sendImmediate(engine::HttpRequest* request) override { answer(request); }

private:
    void answer(engine::HttpRequest* request) {
        if (!request) return;
        const std::string& url = request->getUrl();
        const std::string body = grantAnswer(url);
        if (body.empty()) return;
        engine::RefPtr<engine::HttpRequest> held(request);
        engine::Director::getInstance()->getMainThreadQueue().post(
            [this, alive = alive_, held, body] {
                if (!*alive) return;
                const engine::HttpRequest::ResponseCallback& callback = held->getResponseCallback();
                if (!callback) return;
                auto* response = new engine::HttpResponse(held.get());
                response->setSucceed(true);
                response->setResponseCode(200);
                response->setResponseData(std::vector<char>(body.begin(), body.end()));
                callback(this, response);
                response->release();
            });
    }

    // The answer to a grant ("USER::INDEX::PIECE" in its collectionInfo), or empty for any
    // other request or a grant the server would refuse.
    static std::string grantAnswer(const std::string& url) {
        // The themes' table, the tournament's and the special rooms'.
        const char* paths[3] = {"/user_new/setCollectionInfo?", "/tournament/setCollectionInfo?",
                                "/user_new/setSpecialCollectionInfo?"};
        const int counts[3] = {kThemeCollections, kTournamentCollections, kSpecialCollections};
        int kind = -1;
        for (int k = 0; k < 3; ++k)
            if (url.find(paths[k]) != std::string::npos) kind = k;
        const std::string key = "collectionInfo=";
        const std::size_t at = url.find(key);
        if (kind < 0 || at == std::string::npos) return {};
        const std::string payload =
            EncryptUtil::base64_decode(EncryptUtil::Decrypt(url.substr(at + key.size())));
        std::vector<int> fields;
        for (std::size_t from = 0;;) {
            const std::size_t to = payload.find("::", from);
            fields.push_back(std::atoi(payload.substr(from, to - from).c_str()));
            if (to == std::string::npos) break;
            from = to + 2;
        }
        if (fields.size() != 3) return {};
        const int index = fields[1], piece = fields[2];
        if (index < 0 || index >= counts[kind] || piece < 0 || piece >= kPiecesPerCollection)
            return {};

        std::vector<CollectionFlags> tables[3] = {
            collectionTable(0, kThemeCollections),
            collectionTable(UserData::kTournamentCollectionBase, kTournamentCollections),
            collectionTable(UserData::kSpecialCollectionBase, kSpecialCollections)};
        tables[kind][static_cast<std::size_t>(index)][static_cast<std::size_t>(piece)] = true;

        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("result_packet");
        w.StartObject();
        w.Key("status");
        w.Int(0);
        w.Key("message");
        w.String("");
        w.EndObject();
        const char* keys[3] = {"collection_packet", "tournament_collection_packet",
                               "special_collection_packet"};
        for (int t = 0; t < 3; ++t) {
            w.Key(keys[t]);
            w.StartArray();
            for (const CollectionFlags& flags : tables[t]) {
                w.StartArray();
                for (bool owned : flags) w.Int(owned ? 1 : 0);
                w.EndArray();
            }
            w.EndArray();
        }
        w.EndObject();
        return buffer.GetString();
    }

    // Answers still queued when the client goes are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Everything the round's end asks for by name.
std::vector<std::string> roundEndNames() {
    return {"theme_continue_button", "skip_button",   "levelup_layer",
            "continue_button",       "detail_panel",  "close_button",
            "reward_layer",          "summary_layer", "open_all"};
}

// The robot at the round's end: presses, as a player taps them, the buttons the popups show, one
// at a time once they have been on screen for a moment. OPEN ALL is pressed whatever the keys;
// when they are too few the chest popup asks for more and the robot skips. A collection piece's
// detail is closed once the grant is answered (its close button comes then).
class ResultRobot {
public:
    explicit ResultRobot(engine::HeadlessBackend& backend) : backend_(backend) {}

    void step(engine::Node* root, const engine::NamedNodeIndex& nodes, double now) {
        engine::Node* button = nextButton(root, nodes);
        if (button != seen_) {
            seen_ = button;
            seenAt_ = now;
            return;
        }
        if (!button || now - seenAt_ + 1e-9 < kPressAfterSeconds) return;
        if (nodes.find(root, "levelup_layer")) levelUp_ = true;
        backend_.tap(engine::nodeCentre(button));
        seen_ = nullptr;
    }
    bool sawLevelUp() const { return levelUp_; }

private:
    // The front-most button a player would press now, if any.
    static engine::Node* nextButton(engine::Node* root, const engine::NamedNodeIndex& nodes) {
        const char* front[] = {"theme_continue_button", "skip_button"};
        for (const char* name : front)
            if (engine::Node* button = pressable(nodes.find(root, name))) return button;
        if (engine::Node* levelup = nodes.find(root, "levelup_layer"))
            return pressable(nodes.find(levelup, "continue_button"));
        if (engine::Node* detail = nodes.find(root, "detail_panel"))
            return pressable(nodes.find(detail, "close_button"));
        for (const char* layer : {"reward_layer", "summary_layer"})
            if (engine::Node* popup = nodes.find(root, layer)) {
                if (engine::Node* next = pressable(nodes.find(popup, "continue_button")))
                    return next;
                return pressable(nodes.find(popup, "open_all"));
            }
        return nullptr;
    }
    static engine::Node* pressable(engine::Node* node) {
        auto* button = dynamic_cast<engine::Button*>(node);
        return button && button->isEnabled() && engine::isNodeShown(button) ? button : nullptr;
    }

    engine::HeadlessBackend& backend_;
    engine::Node* seen_ = nullptr;
    double seenAt_ = 0;
    bool levelUp_ = false;
};

// The collection detail the chest popup opened for its piece, if it is on screen.
CollectionDetailLayer* grantDetail(engine::Node* round, const engine::NamedNodeIndex& nodes) {
    engine::Node* chests = nodes.find(round, "reward_layer");
    if (!chests) return nullptr;
    for (engine::Node* child : chests->getChildren())
        if (auto* detail = dynamic_cast<CollectionDetailLayer*>(child)) return detail;
    return nullptr;
}

// Draws the current frame of the running scene offscreen and writes it; false with a message
// when that cannot be done.
bool drawScreenshot(const Screenshot& shot, std::ostream& err) {
#ifdef OVANTIS_WITH_SDL
    auto screen = engine::sdl::Screen::offscreen(kScreenWidth, kScreenHeight);
    if (!screen) {
        err << "ovantis-sim round: no offscreen surface for the screenshot\n";
        return false;
    }
    auto renderer = std::make_unique<engine::sdl::SdlRenderer>(screen->renderer());
    engine::Director* director = engine::Director::getInstance();
    engine::Renderer* previous = director->getRenderer();
    director->setRenderer(renderer.get());
    director->mainLoop(0);            // the same moment, drawn
    director->setRenderer(previous);  // back to not drawing
    const bool saved = screen->savePng(shot.file);
    if (!saved) err << "ovantis-sim round: cannot write " << shot.file << '\n';
    return saved;
#else
    err << "ovantis-sim round: this build has no SDL renderer for --screenshot\n";
    return false;
#endif
}

}  // namespace

int roomCodeFor(int mode, int theme) {
    switch (mode) {
        case kModeTournament:
            return 10000;
        case kModeSpecial1:
            return 20000;
        case kModeSpecial2:
            return 20001;
        default:
            return theme;
    }
}

RoundResult playRound(SimWorld& world, int roomCode, int cards, const ConfigData& config,
                      const UserPacket& account, const Screenshot* shot, bool& shotFailed,
                      std::ostream& err) {
    // The buttons and popups of the round's end, known as they are made.
    const engine::NamedNodeIndex nodes(roundEndNames());
    signIn(config, account);
    GameScene* round = GameScene::create(roomCode, cards);
    // The daubs' stars and rising experience only for a round that is looked at.
    for (const auto& card : round->getCards()) card->setEffectsShown(shot != nullptr);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(round);
    engine::Director::getInstance()->replaceScene(scene);
    world.frame(0);  // the round enters

    RoundResult result;
    result.opponents = config.player_count;
    result.opponentCards = round->getAutoPlayManager()->getTotalCards();
    result.bingosLeftStart = round->getBingosLeft();
    result.cost = round->getCardsCost();

    RoundBot bot(round, nullptr);
    const double start = engine::Clock::get().monotonicSeconds();
    bool shotTaken = shot == nullptr;
    while (!round->isRoundOver()) {
        const double now = engine::Clock::get().monotonicSeconds();
        if (now - start >= kMaxRoundSeconds) break;
        if (!shotTaken && now - start + 1e-9 >= shot->at) {
            shotTaken = true;
            if (!drawScreenshot(*shot, err)) shotFailed = true;
        }
        world.frame(kFrameSeconds);
        bot.step(engine::Clock::get().monotonicSeconds());
    }
    if (!shotTaken) {
        // The round ended before the moment asked for: the banner is what there is to see.
        const double until = start + shot->at;
        while (engine::Clock::get().monotonicSeconds() + 1e-9 < until &&
               engine::Clock::get().monotonicSeconds() - start < kMaxRoundSeconds + 5)
            world.frame(kFrameSeconds);
        if (!drawScreenshot(*shot, err)) shotFailed = true;
    }

    // The round's end as a player goes through it, up to the report.
    ResultRobot robot(world.backend());
    const double ended = engine::Clock::get().monotonicSeconds();
    while (!round->isResultSent()) {
        const double now = engine::Clock::get().monotonicSeconds();
        if (now - ended >= kMaxResultSeconds) break;
        world.frame(kFrameSeconds);
        if (auto* chests = dynamic_cast<RewardLayer*>(nodes.find(round, "reward_layer"))) {
            result.chestsOpened = chests->getOpenedChests();
            result.piece = chests->hasCollectionPiece();
        }
        if (CollectionDetailLayer* detail = grantDetail(round, nodes);
            detail && nodes.find(detail, "close_button"))
            result.placedPiece = detail->getGrantedPiece();  // the grant has been answered
        robot.step(round, nodes, engine::Clock::get().monotonicSeconds());
    }
    result.reported = round->isResultSent();
    result.seconds = engine::Clock::get().monotonicSeconds() - start;
    result.levelUp = robot.sawLevelUp();
    if (!result.reported) err << "ovantis-sim round: the round's end never reached its report\n";

    result.calls = static_cast<int>(round->getCalledNumbers().size());
    result.crowdBingos = round->getCrowdBingos();
    for (const auto& card : round->getCards())
        if (card->didBingo()) {
            ++result.playerBingos;
            if (card->getPlace() > 0) result.places.push_back(card->getPlace());
        }
    std::sort(result.places.begin(), result.places.end());
    const UserData& rewards = *UserData::getInstance();
    result.payload = finishPayload(account.user_id, rewards);
    result.exp = rewards.getRewardData(RewardDataType::Exp);
    result.coins = rewards.getRewardData(RewardDataType::ItemCoins) +
                   rewards.getRewardData(RewardDataType::BingoCoins);
    result.chips = rewards.getRewardData(RewardDataType::Chips) +
                   rewards.getRewardData(RewardDataType::ChangeCardChips);
    result.keys = rewards.getRewardData(RewardDataType::Keys);
    result.chests = rewards.getRewardData(RewardDataType::Chests);
    return result;
}

RoundStage::RoundStage(int mode, std::optional<uint64_t> seed) {
    engine::HttpClient::setInstance(std::make_unique<SimServer>());
    RewardLayer::installNavigation();
    CollectionDetailLayer::installNavigation();
    // The game's art drawn as the game draws it.
    DrawingSettings::apply();
    world_ = std::make_unique<SimWorld>(mode, seed);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/numbers.plist");
    // The busy indicator of the report.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/loading.plist");
}

RoundStage::~RoundStage() {
    world_.reset();
    engine::HttpClient::setInstance(nullptr);
    Navigation::screens().reward = nullptr;
    Navigation::screens().collectionDetail = nullptr;
}

namespace {

std::string jsonLine(const RoundResult& r) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("calls");
    w.Int(r.calls);
    w.Key("opponents");
    w.Int(r.opponents);
    w.Key("opponent_cards");
    w.Int(r.opponentCards);
    w.Key("bingos_left_start");
    w.Int(r.bingosLeftStart);
    w.Key("player_bingos");
    w.Int(r.playerBingos);
    w.Key("crowd_bingos");
    w.Int(r.crowdBingos);
    w.Key("places");
    w.StartArray();
    for (int p : r.places) w.Int(p);
    w.EndArray();
    w.Key("cost");
    w.Int(r.cost);
    w.Key("chests");
    w.Int(r.chests);
    w.Key("chests_opened");
    w.Int(r.chestsOpened);
    w.Key("piece");
    w.Bool(r.piece);
    w.Key("placed_piece");
    w.Int(r.placedPiece);
    w.Key("level_up");
    w.Bool(r.levelUp);
    w.Key("payload");
    w.String(r.payload.c_str());
    w.EndObject();
    return buffer.GetString();
}

std::string textLine(int index, const RoundResult& r) {
    std::string places;
    for (int p : r.places) places += (places.empty() ? "" : " ") + std::to_string(p);
    std::string piece;
    if (r.piece)
        piece = r.placedPiece >= 0
                    ? ", collection piece " + std::to_string(r.placedPiece) + " placed"
                    : ", a collection piece not placed";
    char line[640];
    std::snprintf(
        line, sizeof line,
        "round %d: calls %d, bingos left at start %d (%d opponents, %d cards), "
        "player bingos %d, crowd bingos %d, places %s, cost %d, chests %d (opened %d%s)%s, "
        "payload %s\n",
        index, r.calls, r.bingosLeftStart, r.opponents, r.opponentCards, r.playerBingos,
        r.crowdBingos, places.empty() ? "-" : places.c_str(), r.cost, r.chests, r.chestsOpened,
        piece.c_str(), r.levelUp ? ", level up" : "", r.payload.c_str());
    return line;
}

}  // namespace

int runRound(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto options = parseOptions(args,
                                      {{"mode", true, true},
                                       {"cards", true, true},
                                       {"theme", true, false},
                                       {"opponents", true, false},
                                       {"percent", true, false},
                                       {"rounds", true, false},
                                       {"seed", true, false},
                                       {"json", false, false},
                                       {"screenshot", true, false},
                                       {"at", true, false},
                                       {"server-config", true, false}},
                                      error);
    if (!options) {
        err << "ovantis-sim round: " << error << '\n';
        return 2;
    }
    const auto mode = parseMode(options->value("mode"));
    if (!mode) {
        err << "ovantis-sim round: --mode is normal, tournament, special1 or special2\n";
        return 2;
    }
    const auto cards = parseNumber(options->value("cards"), 4);
    if (!cards || *cards < 1) {
        err << "ovantis-sim round: --cards is 1, 2, 3 or 4\n";
        return 2;
    }
    std::optional<ServerEconomy> economy;
    if (options->has("server-config")) {
        economy = loadServerEconomy(options->value("server-config"), error);
        if (!economy) {
            err << "ovantis-sim round: " << error << '\n';
            return 2;
        }
    } else {
        economy = defaultServerEconomy();
    }
    ConfigData config = economy->config;
    int theme = 0;
    if (options->has("theme")) {
        const auto value = parseNumber(options->value("theme"), kMaxThemeIndex);
        if (!value || *mode != kModeNormal) {
            err << "ovantis-sim round: --theme is a themed room's index 0.." << kMaxThemeIndex
                << " (normal mode only)\n";
            return 2;
        }
        theme = static_cast<int>(*value);
    }
    if (options->has("opponents")) {
        const auto value = parseNumber(options->value("opponents"), kMaxOpponents);
        if (!value) {
            err << "ovantis-sim round: --opponents is a whole number 0.." << kMaxOpponents << '\n';
            return 2;
        }
        config.player_count = static_cast<int>(*value);
    }
    if (options->has("percent")) {
        const auto value = parseNumber(options->value("percent"), 100);
        if (!value) {
            err << "ovantis-sim round: --percent is a whole number 0..100\n";
            return 2;
        }
        config.percent = static_cast<int>(*value);
    }
    uint64_t rounds = 1;
    if (options->has("rounds")) {
        const auto value = parseNumber(options->value("rounds"), kMaxRounds);
        if (!value || *value == 0) {
            err << "ovantis-sim round: --rounds is a whole number 1.." << kMaxRounds << '\n';
            return 2;
        }
        rounds = *value;
    }
    std::optional<uint64_t> seed;
    if (options->has("seed")) {
        seed = parseNumber(options->value("seed"), UINT64_MAX);
        if (!seed) {
            err << "ovantis-sim round: --seed is a whole number 0.." << UINT64_MAX << '\n';
            return 2;
        }
    }
    std::optional<Screenshot> shot;
    if (options->has("screenshot") != options->has("at")) {
        err << "ovantis-sim round: --screenshot FILE and --at SECONDS go together\n";
        return 2;
    }
    if (options->has("screenshot")) {
        char* end = nullptr;
        const std::string& at = options->value("at");
        const double seconds = std::strtod(at.c_str(), &end);
        if (at.empty() || *end != '\0' || !(seconds >= 0) || seconds > kMaxRoundSeconds) {
            err << "ovantis-sim round: --at is a time in seconds 0.." << kMaxRoundSeconds << '\n';
            return 2;
        }
        shot = Screenshot{options->value("screenshot"), seconds};
    }
    const bool json = options->has("json");

    bool shotFailed = false, unreported = false;
    double exp = 0, coins = 0, chips = 0, keys = 0;
    {
        RoundStage stage(*mode, seed);
        for (uint64_t i = 0; i < rounds; ++i) {
            const RoundResult r = playRound(stage.world(), roomCodeFor(*mode, theme),
                                            static_cast<int>(*cards), config, economy->newAccount,
                                            i == 0 && shot ? &*shot : nullptr, shotFailed, err);
            out << (json ? jsonLine(r) + "\n" : textLine(static_cast<int>(i + 1), r));
            exp += r.exp;
            coins += r.coins;
            chips += r.chips;
            keys += r.keys;
            if (!r.reported) unreported = true;
        }
    }
    if (options->has("rounds")) {
        const double n = static_cast<double>(rounds);
        char line[256];
        if (json)
            std::snprintf(line, sizeof line,
                          "{\"rounds\":%llu,\"mean_coins\":%.2f,\"mean_exp\":%.2f,"
                          "\"mean_chips\":%.2f,\"mean_keys\":%.2f}\n",
                          static_cast<unsigned long long>(rounds), coins / n, exp / n, chips / n,
                          keys / n);
        else
            std::snprintf(line, sizeof line,
                          "means over %llu rounds: coins %.2f, experience %.2f, chips %.2f, "
                          "keys %.2f\n",
                          static_cast<unsigned long long>(rounds), coins / n, exp / n, chips / n,
                          keys / n);
        out << line;
    }
    return shotFailed || unreported ? 1 : 0;
}
