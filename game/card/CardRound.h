// What a player's card asks of the round it is played in. GameScene implements it; a card
// keeps a plain pointer to its round, which owns the card and outlives it.
//
//   isNumberCalled  whether the caller has called the number (every daub and BINGO asks)
//   fillPowerGauge  once for every accepted daub
//   addBingo        books the card's accepted BINGO: rewards, the place (the round calls
//                   setPlace on the card), bingos left, maybe the end of the round
//   showShop        a card change without enough Bingo Chips opens ShopTab::BingoChips
//   isRoundOver     once true, no card is enabled again (a bad-bingo countdown that ends
//                   after the round leaves its card disabled)
//   finishGame      ends the round; CardObject::finishGame calls it only while not over
//   getRoomCode     the room code; modulo 10000 the theme index that prices a card change
#pragma once

#include "game/app/ShopTab.h"

class CardObject;

class CardRound {
public:
    virtual bool isNumberCalled(int number) const = 0;
    virtual void fillPowerGauge() = 0;
    virtual void addBingo(CardObject* card) = 0;
    virtual void showShop(ShopTab tab) = 0;
    virtual bool isRoundOver() const = 0;
    virtual void finishGame() = 0;
    virtual int getRoomCode() const = 0;

    virtual ~CardRound() = default;
};
