// A player for whole rounds without a person: it daubs every called number on every card one
// second after the call, calls BINGO as soon as a card has a winning pattern and uses a power
// item whenever the gauge offers one. It either taps what a player taps at the nodes' centres
// (turning the card pages as a player must), through the headless backend or the tap it is given,
// or calls the same handlers directly, which is what the simulator does for speed.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class HeadlessBackend;
}
class CardObject;
class GameScene;

class RoundBot {
public:
    static constexpr double kDaubDelay = 1.0;

    // A tap at a point of the screen; true when something took it.
    using Tap = std::function<bool(const engine::Vec2&)>;

    // Taps through `backend` when it is given; otherwise calls the handlers.
    RoundBot(GameScene* round, engine::HeadlessBackend* backend);
    // Taps with `tap` (the touch dispatcher of any backend) when it is given.
    RoundBot(GameScene* round, Tap tap);

    // One look at the round at time `now` (seconds on the engine's clock): notes the new calls
    // and plays what is due. Call it after every frame.
    void step(double now);

    // What it did.
    int daubs() const { return daubs_; }
    int bingoCalls() const { return bingoCalls_; }
    int itemsUsed() const { return itemsUsed_; }

private:
    struct Due {
        int number;
        double at;
    };
    bool onShownPage(int cardIndex);
    bool touch(CardObject* card, int cardIndex, int cellIndex);
    bool pressBingo(CardObject* card, int cardIndex);
    void usePowerItem();

    GameScene* round_;
    Tap tap_;
    std::size_t seen_ = 0;
    std::vector<Due> due_;
    std::bitset<76> ready_;              // numbers whose second has passed
    bool rescan_ = false;                // a number became ready, or a touch waits for its page
    std::vector<uint32_t> daubedMasks_;  // each card's daubed cells when last checked
    uint64_t seenRevision_ = 0;          // CellObject::revision() when last checked
    bool recheck_ = false;               // a changed card could not be played yet
    int daubs_ = 0;
    int bingoCalls_ = 0;
    int itemsUsed_ = 0;
};
