// PlayerBot: the wandering player.
#include "game/app/PlayerBot.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <utility>

#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"
#include "game/account/UserData.h"
#include "game/card/CardObject.h"
#include "game/card/CellObject.h"
#include "game/common/Common.h"
#include "game/common/TextUtils.h"
#include "game/round/GameScene.h"
#include "game/round/TutorialScene.h"

namespace PlayerBot {

namespace {

// A screen on which nothing tappable changed for this long (seconds of run time) has stopped
// answering.
constexpr double kStuckAfter = 120;
// A screen met for the first time is shot once it has stood this long (its popups grown in).
constexpr double kShotAfter = 1.0;
// The lobby's balances are compared with the server's once their labels stood this long.
constexpr double kBalancesSettled = 3.0;
// Lines of the transcript a failure repeats.
constexpr std::size_t kTranscriptTail = 12;
// A player's pause between two actions outside the round, seconds.
constexpr double kThinkMin = 0.4, kThinkMax = 2.5;
// Daubing: the delay after a call, the chance and size of a late daub, the chances per call of a
// tap on a wrong cell and of a wrong BINGO, the delay before a due BINGO and before using an item.
constexpr double kDaubMin = 0.6, kDaubMax = 2.5;
constexpr double kLateChance = 0.08, kLateMin = 5, kLateMax = 12;
constexpr double kWrongCellChance = 0.03;
constexpr double kWrongBingoChance = 0.015;
constexpr double kBingoMin = 0.3, kBingoMax = 1.5;
constexpr int kBingoTries = 3;
constexpr double kItemChance = 0.8, kItemMin = 0.5, kItemMax = 3.0;
// A round is left early with this chance, somewhere in this stretch of its time.
constexpr double kLeaveChance = 0.1, kLeaveMin = 10, kLeaveMax = 90;
// Outside the round's own buttons, a round is left alone but for this chance per thought.
constexpr double kRoundAsideChance = 0.05;
// Short of coins, chips or keys below these, the bot buys in the shop; else now and then.
constexpr int kShortCoins = 1000, kShortChips = 20, kShortKeys = 2;
constexpr double kBuyAnywayChance = 0.1;
// A card change is asked for with this chance per round, in its first seconds.
constexpr double kChangeChance = 0.25, kChangeBefore = 12;

// A swipe crosses this share of the strip or pages it turns.
constexpr float kSwipeShare = 0.4f;

// The screen's own layers that are no screen of their own.
constexpr const char* kStatusPanel = "status_panel";
// Buttons the bot never presses: they leave the game for a browser (the privacy page, a
// promotion's store page) or sign in with a social account, which would make its books another
// account's. The rating prompt's store page is declined where the alert is answered.
const std::set<std::string> kNeverPress = {"privacy_button", "promotion_download",
                                           "promotion_button", "facebook_login", "login_button"};
// Buttons the round player presses itself, at its own times.
const std::set<std::string> kRoundOwn = {"bingo_button", "page_arrow", "power_button",
                                         "change_button", "lobby_button"};
// How much more often a button is chosen than one not named here: the buttons that move a player
// on through the game.
const std::map<std::string, int> kWeights = {{"claim_button", 12},
                                             {"continue_button", 8},
                                             {"open_all", 6},
                                             {"theme_play", 6},
                                             {"play_button", 5},
                                             {"skip_button", 3},
                                             {"close_button", 3},
                                             {"tutorial_skip", 3},
                                             {"tutorial_continue", 3},
                                             {"tutorial_play", 6},
                                             {"tutorial_choice", 8},
                                             {"start_button", 8},
                                             {"guest_login", 8},
                                             {"card_choice_1", 4},
                                             {"card_choice_2", 4},
                                             {"card_choice_3", 3},
                                             {"card_choice_4", 3},
                                             {"dialog_ok", 3},
                                             {"theme_continue_button", 4},
                                             {"lobby_button", 3}};
// Once the time is up the bot heads for the lobby with these only, and any close button.
const std::set<std::string> kHomeward = {
    "close_button", "continue_button", "skip_button",           "open_all",      "lobby_button",
    "dialog_ok",    "dialog_cancel",   "theme_continue_button", "tutorial_skip", "claim_button"};

// Digits of a label ("12,300" → 12300); -1 when it holds none.
long digitsOf(const std::string& text) {
    long value = -1;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            value = (value < 0 ? 0 : value * 10) + (c - '0');
    return value;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// What the player sees: the screens and popups shown (in drawing order) and the buttons each
// holds that take a tap now.
struct View {
    struct Press {
        engine::Node* node;
        std::size_t owner;  // index into layers
    };
    std::vector<engine::Node*> layers;
    std::vector<Press> presses;
    std::string name;  // "lobby+bonus_layer"
    // The front-most layer that holds a button: taps go there.
    std::size_t top = 0;
};

bool onScreen(engine::Node* node) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = director->getVisibleSize();
    const engine::Vec2 at = engine::nodeCentre(node);
    return at.x >= origin.x && at.y >= origin.y && at.x <= origin.x + size.width &&
           at.y <= origin.y + size.height;
}

// A screen or popup's name; one that has none is called by its class ("CollectionDetailLayer").
std::string layerName(engine::Node* layer) {
    if (!layer->getName().empty()) return layer->getName();
    int status = 0;
    char* readable =
        abi::__cxa_demangle(typeid(std::as_const(*layer)).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : "layer";
    std::free(readable);
    return name;
}

// A screen or a popup: a Common (the status panel aside, which stands over every screen), or a
// named dim layer put straight on a screen.
bool isLayer(engine::Node* node, bool onLayer) {
    const std::string& name = node->getName();
    if (name == kStatusPanel) return false;
    if (dynamic_cast<Common*>(node)) return true;
    return onLayer && !name.empty() && dynamic_cast<engine::LayerColor*>(node);
}

void walk(engine::Node* node, std::size_t owner, bool onLayer, View& view) {
    if (!node->isVisible()) return;
    const std::string& name = node->getName();
    const bool layer = isLayer(node, onLayer);
    if (layer) {
        view.layers.push_back(node);
        owner = view.layers.size() - 1;
    }
    if (!name.empty() && GamePlayer::isPressable(node) && onScreen(node))
        view.presses.push_back({node, owner});
    node->sortAllChildren();
    for (engine::Node* child : node->getChildren())
        walk(child, owner, layer || dynamic_cast<engine::Scene*>(node), view);
}

View look(GamePlayer& player) {
    View view;
    engine::Scene* scene = player.scene();
    if (!scene) return view;
    walk(scene, 0, true, view);
    // The screen's name: its screens and the popups that hold a button.
    std::vector<bool> holds(view.layers.size(), false);
    for (const View::Press& press : view.presses) {
        view.top = std::max(view.top, press.owner);
        if (press.owner < holds.size()) holds[press.owner] = true;
    }
    for (std::size_t i = 0; i < view.layers.size(); ++i)
        if (holds[i] || dynamic_cast<Common*>(view.layers[i]))
            view.name += (view.name.empty() ? "" : "+") + layerName(view.layers[i]);
    return view;
}

class Bot;

// A round as a person plays it: daubs a while after each call, now and then late or on a wrong
// cell, calls BINGO when a card has one (and now and then when it has none), uses the power
// items it is offered, changes a card now and then, and leaves early now and then.
class RoundPlayer {
public:
    // `seed`: the round's own random stream, so a round's chances do not shift the bot's
    // choices elsewhere.
    RoundPlayer(GameScene* round, Bot& bot, uint64_t seed);
    void step(GamePlayer& player);
    GameScene* scene() const { return round_.get(); }

private:
    bool showPage(GamePlayer& player, int cardIndex);
    bool tapOnCard(GamePlayer& player, int cardIndex, engine::Node* node);

    double uniform(double low, double high) {
        return low + (high - low) * (random_.next32() / 4294967296.0);
    }
    bool chance(double p) { return uniform(0, 1) < p; }
    std::size_t below(std::size_t n) { return n ? random_.next32() % n : 0; }

    engine::RefPtr<GameScene> round_;
    Bot& bot_;
    engine::SeededRandom random_;
    double startedAt_ = -1;
    std::size_t seen_ = 0;
    std::multimap<double, int> due_;   // call → when it is daubed
    std::set<int> ready_;              // numbers the player has taken in
    std::map<int, double> bingoAt_;    // card → when its BINGO is pressed
    std::map<int, int> bingoPresses_;  // card → BINGO presses so far
    double itemAt_ = -1;
    double leaveAt_ = -1;
    double changeAt_ = -1;
    bool leaving_ = false;
};

class Bot {
public:
    explicit Bot(const Options& options)
        : options_(options), random_(options.seed * 0x9E3779B97F4A7C15ull + 1) {
        if (!options.transcript.empty()) file_ = std::fopen(options.transcript.c_str(), "w");
    }
    ~Bot() {
        if (file_) std::fclose(file_);
    }

    bool act(GamePlayer& player);

    // ---- Chance, and what the round player writes ----
    double uniform(double low, double high) {
        return low + (high - low) * (random_.next32() / 4294967296.0);
    }
    bool chance(double p) { return uniform(0, 1) < p; }
    std::size_t below(std::size_t n) { return n ? random_.next32() % n : 0; }
    void note(GamePlayer& player, const std::string& line);
    bool leavingRound() const { return leavingRound_; }
    void setLeavingRound(bool leaving) { leavingRound_ = leaving; }

private:
    std::string balances() const;
    bool shortOfSomething() const;
    void observe(GamePlayer& player, const View& view);
    bool checkBalances(GamePlayer& player, const View& view);
    void answerAlert(GamePlayer& player, engine::Node* dialog);
    void choose(GamePlayer& player, const View& view);
    void failWith(GamePlayer& player, const std::string& why);

    Options options_;
    engine::SeededRandom random_;
    std::FILE* file_ = nullptr;
    std::deque<std::string> tail_;

    std::string screen_;
    double screenSince_ = 0;
    std::set<std::string> met_;
    std::string toShoot_;
    std::string signature_;
    double signatureSince_ = 0;
    std::string balanceTexts_;
    double balanceSince_ = 0;
    bool balancesChecked_ = false;
    double nextActionAt_ = 0;
    std::unique_ptr<RoundPlayer> round_;
    bool leavingRound_ = false;
    int rounds_ = 0;
    int actions_ = 0;
    bool done_ = false;
};

// ---------------------------------------------------------------------------------------------
// The round

RoundPlayer::RoundPlayer(GameScene* round, Bot& bot, uint64_t seed)
    : round_(round), bot_(bot), random_(seed) {}

bool RoundPlayer::showPage(GamePlayer& player, int cardIndex) {
    engine::PageView* pages = round_->getPageView();
    if (!pages) return true;
    const std::size_t page = static_cast<std::size_t>(cardIndex / 2);
    if (pages->getCurrentPageIndex() == page) return !pages->isAutoScrolling();
    if (!pages->isAutoScrolling()) player.tap(engine::findNodeByName(round_.get(), "page_arrow"));
    return false;
}

bool RoundPlayer::tapOnCard(GamePlayer& player, int cardIndex, engine::Node* node) {
    if (!showPage(player, cardIndex)) return false;
    player.tap(node);
    return true;
}

void RoundPlayer::step(GamePlayer& player) {
    const double now = player.now();
    if (round_->isRoundOver()) return;
    if (startedAt_ < 0) {
        startedAt_ = now;
        if (chance(kLeaveChance)) leaveAt_ = now + uniform(kLeaveMin, kLeaveMax);
        if (chance(kChangeChance)) changeAt_ = now + uniform(1, kChangeBefore);
    }
    const auto& cards = round_->getCards();

    // The calls: each taken in a while later; now and then a wrong cell or a wrong BINGO.
    const std::vector<int>& called = round_->getCalledNumbers();
    for (; seen_ < called.size(); ++seen_) {
        double delay = uniform(kDaubMin, kDaubMax);
        if (chance(kLateChance)) delay += uniform(kLateMin, kLateMax);
        due_.emplace(now + delay, called[seen_]);
        if (chance(kWrongCellChance) && !cards.empty()) {
            const int index = static_cast<int>(below(cards.size()));
            CardObject* card = cards[static_cast<std::size_t>(index)].get();
            std::vector<CellObject*> wrong;
            for (const auto& cell : card->getCells())
                if (cell->getStatus() == CellStatusType::Open &&
                    !round_->isNumberCalled(cell->getNumber()))
                    wrong.push_back(cell.get());
            if (!wrong.empty() && !card->isFinished() && !card->isFrozen()) {
                CellObject* cell = wrong[below(wrong.size())];
                if (tapOnCard(player, index, cell))
                    bot_.note(player, "a tap on a wrong cell (" +
                                          std::to_string(cell->getNumber()) + " on card " +
                                          std::to_string(index + 1) + ")");
            }
        }
        if (chance(kWrongBingoChance)) {
            for (std::size_t i = 0; i < cards.size(); ++i) {
                CardObject* card = cards[i].get();
                if (card->isFinished() || card->isFrozen() || card->hasWinningPattern()) continue;
                if (tapOnCard(player, static_cast<int>(i), card->getBingoButton()))
                    bot_.note(player, "a wrong BINGO on card " + std::to_string(i + 1));
                break;
            }
        }
    }
    while (!due_.empty() && due_.begin()->first <= now) {
        ready_.insert(due_.begin()->second);
        due_.erase(due_.begin());
    }

    // The daubs due, the page turned to them first.
    for (std::size_t i = 0; i < cards.size() && !round_->isRoundOver(); ++i) {
        CardObject* card = cards[i].get();
        if (card->isFinished() || card->isFrozen()) continue;
        for (const auto& cell : card->getCells()) {
            if (cell->getStatus() != CellStatusType::Open || !ready_.count(cell->getNumber()))
                continue;
            if (!tapOnCard(player, static_cast<int>(i), cell.get())) return;
        }
        // A card whose BINGO froze it (a wrong cell daubed) is tried again, but not for ever.
        if (card->hasWinningPattern() && !bingoAt_.count(static_cast<int>(i)) &&
            bingoPresses_[static_cast<int>(i)] < kBingoTries)
            bingoAt_[static_cast<int>(i)] = now + uniform(kBingoMin, kBingoMax);
    }
    for (auto it = bingoAt_.begin(); it != bingoAt_.end();) {
        CardObject* card = cards[static_cast<std::size_t>(it->first)].get();
        if (card->isFinished() || !card->hasWinningPattern()) {
            it = bingoAt_.erase(it);
            continue;
        }
        if (it->second <= now && !card->isFrozen()) {
            if (!tapOnCard(player, it->first, card->getBingoButton())) return;
            bot_.note(player, "BINGO on card " + std::to_string(it->first + 1));
            ++bingoPresses_[it->first];
            it = bingoAt_.erase(it);
            continue;
        }
        ++it;
    }

    // A power item offered: used a moment later, or let go.
    engine::Button* power = round_->getPowerButton();
    const bool offered =
        round_->getSelectedItem() != ItemType::None && power && GamePlayer::isPressable(power);
    if (!offered) {
        itemAt_ = -1;
    } else if (itemAt_ < 0) {
        itemAt_ = chance(kItemChance) ? now + uniform(kItemMin, kItemMax) : 1e18;
    } else if (itemAt_ <= now) {
        player.tap(power);
        bot_.note(player, "the power item");
        itemAt_ = -1;
    }

    // A card change once in a while, while the round is young.
    if (changeAt_ >= 0 && changeAt_ <= now) {
        changeAt_ = -1;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            engine::Node* change = engine::findNodeByName(cards[i].get(), "change_button");
            if (change && GamePlayer::isPressable(change)) {
                if (tapOnCard(player, static_cast<int>(i), change))
                    bot_.note(player, "a card change on card " + std::to_string(i + 1));
                break;
            }
        }
    }

    // Leaving early: the lobby button, then the confirmation's yes (the alert handler).
    if (leaveAt_ >= 0 && leaveAt_ <= now && !leaving_) {
        engine::Node* lobby = player.pressable("lobby_button", round_.get());
        if (lobby) {
            leaving_ = true;
            bot_.setLeavingRound(true);
            bot_.note(player, "leaving the round early");
            player.tap(lobby);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The bot

std::string Bot::balances() const {
    const auto& user = UserData::getInstance()->getUserPacket();
    if (!user) return "(signed out)";
    return format("level %d, %d coins, %d chips, %d keys", user->level, user->coins, user->chips,
                  user->keys);
}

bool Bot::shortOfSomething() const {
    const auto& user = UserData::getInstance()->getUserPacket();
    return user &&
           (user->coins < kShortCoins || user->chips < kShortChips || user->keys < kShortKeys);
}

void Bot::note(GamePlayer& player, const std::string& line) {
    const std::string stamp = format("%9.1f ", player.now());
    std::string whole = stamp + oneLine(line);
    if (file_) {
        std::fprintf(file_, "%s\n", whole.c_str());
        std::fflush(file_);
    }
    tail_.push_back(whole);
    if (tail_.size() > kTranscriptTail) tail_.pop_front();
}

void Bot::failWith(GamePlayer& player, const std::string& why) {
    note(player, "FAILED: " + why);
    player.shoot("failure", "");
    std::string lines;
    for (const std::string& line : tail_) lines += "\n    " + line;
    std::fprintf(stderr, "ovantis: the bot (seed %llu) failed: %s\n  its transcript ends:%s\n",
                 static_cast<unsigned long long>(options_.seed), why.c_str(), lines.c_str());
    player.fail("the bot failed: " + why);
}

void Bot::observe(GamePlayer& player, const View& view) {
    const double now = player.now();
    if (view.name != screen_) {
        screen_ = view.name;
        screenSince_ = now;
        note(player, "screen " + screen_ + " (" + balances() + ")");
        if (met_.insert(screen_).second) {
            player.say("the bot meets " + screen_);
            toShoot_ = screen_;
        }
    }
    if (!toShoot_.empty() && toShoot_ == screen_ && now - screenSince_ >= kShotAfter &&
        !Common::isPoppingIn(player.scene())) {
        if (player.takesScreenshots()) {
            std::string file = toShoot_;
            std::replace(file.begin(), file.end(), '+', '.');
            player.shoot(file, "");
        }
        toShoot_.clear();
    }

    // Nothing tappable changed for a long time: the screen stopped answering. A round's calls
    // count as change.
    std::string signature = view.name;
    for (const View::Press& press : view.presses) signature += "|" + press.node->getName();
    if (round_) signature += "#" + std::to_string(round_->scene()->getCalledNumbers().size());
    if (signature != signature_) {
        signature_ = signature;
        signatureSince_ = now;
    } else if (now - signatureSince_ > kStuckAfter) {
        std::string buttons;
        for (const View::Press& press : view.presses) {
            const engine::Vec2 at = engine::nodeCentre(press.node);
            const std::string where = format(" at (%.0f, %.0f) in ", at.x, at.y);
            buttons += (buttons.empty() ? "" : ", ") + press.node->getName() + where +
                       layerName(view.layers[press.owner]);
        }
        failWith(player, "the screen " + view.name +
                             " stopped answering (nothing to tap changed for " +
                             std::to_string(static_cast<int>(kStuckAfter)) +
                             " s; its buttons: " + buttons + ")");
    }
}

// In the lobby with nothing over it, the status panel's coins and chips once they stood still
// (the labels count up) are the server's last answer.
bool Bot::checkBalances(GamePlayer& player, const View& view) {
    if (view.layers.size() != 1 || view.layers[0]->getName() != "lobby") {
        balanceTexts_.clear();
        balancesChecked_ = false;
        return true;
    }
    engine::Node* coins = player.shown("coin_label");
    engine::Node* chips = player.shown("chip_label");
    const auto& user = UserData::getInstance()->getUserPacket();
    if (!coins || !chips || !user) return true;
    const std::string texts = coins->getString() + "/" + chips->getString();
    if (texts != balanceTexts_) {
        balanceTexts_ = texts;
        balanceSince_ = player.now();
        balancesChecked_ = false;
        return true;
    }
    if (balancesChecked_ || player.now() - balanceSince_ < kBalancesSettled) return true;
    balancesChecked_ = true;
    const long shownCoins = digitsOf(coins->getString());
    const long shownChips = digitsOf(chips->getString());
    if (shownCoins != user->coins || shownChips != user->chips) {
        failWith(player, "the lobby shows " + std::to_string(shownCoins) + " coins and " +
                             std::to_string(shownChips) + " chips, the server's answer " +
                             std::to_string(user->coins) + " and " + std::to_string(user->chips));
        return false;
    }
    note(player, "balances shown = the server's (" + balances() + ")");
    return true;
}

void Bot::answerAlert(GamePlayer& player, engine::Node* dialog) {
    engine::Node* title = engine::findNodeByName(dialog, "dialog_title");
    engine::Node* message = engine::findNodeByName(dialog, "dialog_message");
    const std::string text = oneLine((title ? title->getString() : std::string("an alert")) +
                                     (message ? ": " + message->getString() : std::string()));
    if (text.find("Connection") != std::string::npos) {
        failWith(player, "the alert \"" + text + "\"");
        return;
    }
    engine::Node* ok = player.pressable("dialog_ok", dialog);
    engine::Node* cancel = player.pressable("dialog_cancel", dialog);
    engine::Node* only = player.pressable("dialog_button", dialog);
    engine::Node* choice = nullptr;
    if (text.find("Rate") != std::string::npos) {
        choice = cancel;  // rating opens a store page: LATER
    } else if (leavingRound_) {
        choice = ok ? ok : only;
        leavingRound_ = false;
    } else if (ok && cancel) {
        choice = chance(0.7) ? ok : cancel;
    } else {
        choice = ok ? ok : (cancel ? cancel : only);
    }
    if (!choice) return;
    note(player, "the alert \"" + text + "\": " + choice->getName());
    player.tap(choice);
    ++actions_;
}

void Bot::choose(GamePlayer& player, const View& view) {
    const bool homeward = player.now() >= options_.seconds;
    std::vector<std::pair<engine::Node*, int>> choices;
    int total = 0;
    const bool inRound = round_ && !round_->scene()->isRoundOver();
    for (const View::Press& press : view.presses) {
        // Taps go to the front-most layer; with nothing over the screen, the status panel's
        // buttons (the shop) too.
        if (press.owner != view.top) continue;
        const std::string& name = press.node->getName();
        if (kNeverPress.count(name)) continue;
        if (inRound &&
            (kRoundOwn.count(name) || name.rfind("cell_", 0) == 0 || name == "card_pages"))
            continue;
        // A pack is bought when the player runs short, else now and then.
        if (name.rfind("pack_", 0) == 0 && !shortOfSomething() && !chance(kBuyAnywayChance))
            continue;
        if (homeward && !kHomeward.count(name) && name.find("close") == std::string::npos) continue;
        auto weight = kWeights.find(name);
        int w = weight == kWeights.end() ? 1 : weight->second;
        choices.emplace_back(press.node, w);
        total += w;
    }
    if (choices.empty()) return;
    // In a round the player mostly plays; the shop and the rest now and then.
    if (inRound && !chance(kRoundAsideChance)) return;
    int pick = static_cast<int>(below(static_cast<std::size_t>(total)));
    for (auto& [node, weight] : choices) {
        if ((pick -= weight) >= 0) continue;
        std::string text = node->getString();
        // A strip or a set of pages is swiped, as a player turns it, to either side.
        if (auto* scroll = dynamic_cast<engine::ScrollView*>(node)) {
            const engine::Size size = scroll->getContentSize();
            const bool across = scroll->getDirection() != engine::ScrollView::Direction::VERTICAL;
            const float reach =
                (across ? size.width : size.height) * kSwipeShare * (chance(0.5) ? 1.0f : -1.0f);
            const engine::Vec2 from = engine::nodeCentre(node);
            const engine::Vec2 to =
                from + (across ? engine::Vec2(reach, 0) : engine::Vec2(0, reach));
            player.swipe(from, to);
            note(player, std::string("swipe ") + node->getName() + (reach < 0 ? " back" : " on") +
                             " in " + layerName(view.layers[view.top]));
            ++actions_;
            return;
        }
        const std::string what = "tap " + node->getName() +
                                 (text.empty() ? "" : " \"" + oneLine(text) + "\"") + " in " +
                                 layerName(view.layers[view.top]);
        note(player, player.tap(node) ? what : what + " (nothing took the tap)");
        ++actions_;
        return;
    }
}

bool Bot::act(GamePlayer& player) {
    if (done_) return true;
    const View view = look(player);
    if (view.layers.empty()) return false;
    observe(player, view);
    if (!checkBalances(player, view)) return false;
    if (!player.failure().empty()) return false;

    // The round: played every frame; its end counted.
    auto* shownRound = dynamic_cast<GameScene*>(player.shown("game_scene"));
    if (shownRound && (!round_ || round_->scene() != shownRound)) {
        round_ = std::make_unique<RoundPlayer>(
            shownRound, *this, options_.seed * 0xBF58476D1CE4E5B9ull + 7919u * (rounds_ + 1));
        note(player, "a round of " + std::to_string(shownRound->getCardCount()) +
                         " cards in room " + std::to_string(shownRound->getRoomCode()));
    }
    if (round_ && round_->scene() != shownRound) {
        ++rounds_;
        round_.reset();
    }
    // The round is played only while nothing covers it: a tap meant for a card would land on
    // the popup over it (the shop's BUY, say).
    const bool covered =
        view.layers.empty() || view.layers[view.top] != static_cast<engine::Node*>(shownRound);
    if (round_ && !covered) round_->step(player);

    if (player.now() < nextActionAt_) return false;
    nextActionAt_ = player.now() + uniform(kThinkMin, kThinkMax);
    if (engine::Node* dialog = player.shown("dialog")) {
        answerAlert(player, dialog);
        return false;
    }
    // The tutorial round points at what to tap next.
    if (auto* tutorial = dynamic_cast<TutorialScene*>(player.shown("tutorial_scene"))) {
        engine::Node* next = tutorial->getAwaitedNode();
        if (next && GamePlayer::isPressable(next)) {
            note(player, "tutorial: tap " + next->getName());
            player.tap(next);
        } else if (next) {
            player.tap(next);  // a cell: not a widget, but it takes the tap
        }
        return false;
    }
    if (player.now() >= options_.seconds && view.layers.size() == 1 &&
        view.layers[0]->getName() == "lobby" && player.now() - screenSince_ > kBalancesSettled &&
        balancesChecked_) {
        done_ = true;
        note(player, "done: " + std::to_string(rounds_) + " rounds, " +
                         std::to_string(met_.size()) + " screens, " + std::to_string(actions_) +
                         " actions (" + balances() + ")");
        const auto& user = UserData::getInstance()->getUserPacket();
        player.say("the bot (user " + std::to_string(user ? user->user_id : 0) +
                   ") is done: " + std::to_string(rounds_) + " rounds, " +
                   std::to_string(met_.size()) + " screens and popups, " +
                   std::to_string(actions_) + " actions (" + balances() + ")");
        return true;
    }
    choose(player, view);
    return false;
}

}  // namespace

std::vector<PlayStep> route(const Options& options) {
    auto bot = std::make_shared<Bot>(options);
    PlayStep wander;
    wander.ready = [](GamePlayer& p) { return p.scene() != nullptr; };
    wander.answersAlerts = true;
    wander.act = [bot](GamePlayer& p) { return bot->act(p); };
    return {wander};
}

}  // namespace PlayerBot
