// The round a card is played in by ovantis-sim: it knows the numbers called so far and
// counts what the cards book; a card playing alone has no shop and no power gauge.
#pragma once

#include <bitset>
#include <vector>

#include "game/card/CardObject.h"
#include "game/card/CardRound.h"

class SimRound : public CardRound {
public:
    bool isNumberCalled(int number) const override {
        return number >= 1 && number <= 75 && called_[number];
    }
    void fillPowerGauge() override {}
    void addBingo(CardObject* card) override { card->setPlace(++bingos_); }
    void showShop(ShopTab) override {}
    bool isRoundOver() const override { return over_; }
    void finishGame() override { over_ = true; }
    int getRoomCode() const override { return roomCode_; }

    void call(int number) {
        if (number >= 1 && number <= 75) called_[number] = true;
    }
    void reset() {
        called_.reset();
        bingos_ = 0;
        over_ = false;
    }
    void setRoomCode(int roomCode) { roomCode_ = roomCode; }

private:
    std::bitset<76> called_;
    int bingos_ = 0;
    bool over_ = false;
    int roomCode_ = 0;
};
