// A round for card tests: it calls the numbers a test tells it to and records what the cards
// asked of it.
#pragma once

#include <algorithm>
#include <vector>

#include "game/card/CardObject.h"
#include "game/card/CardRound.h"

class TestRound : public CardRound {
public:
    bool isNumberCalled(int number) const override {
        return std::find(called.begin(), called.end(), number) != called.end();
    }
    void fillPowerGauge() override { ++gaugeFills; }
    void addBingo(CardObject* card) override {
        bingos.push_back(card);
        card->setPlace(static_cast<int>(bingos.size()));
    }
    void showShop(ShopTab tab) override { shopsOpened.push_back(tab); }
    bool isRoundOver() const override { return over; }
    void finishGame() override {
        ++finishCalls;
        over = true;
    }
    int getRoomCode() const override { return roomCode; }

    void call(int number) { called.push_back(number); }

    std::vector<int> called;
    int gaugeFills = 0;
    std::vector<CardObject*> bingos;
    std::vector<ShopTab> shopsOpened;
    bool over = false;
    int finishCalls = 0;
    int roomCode = 0;
};
