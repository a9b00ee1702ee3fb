// What the crowd of simulated opponents asks of the round it plays in. GameScene implements it
// (beside CardRound, whose isRoundOver it shares); the crowd's manager keeps a plain pointer to
// its round, which holds the manager as a child and so outlives it.
//
//   autoPlayCallback  one opponent card has reached a bingo. It comes a random 0.00 .. 4.99 s
//                     after the step that found the bingo, as if a remote player had called
//                     it, and still comes when the round has ended meanwhile: the round books
//                     it (bingos left, a row on the players panel, the sound) and must end
//                     itself once only.
//   isRoundOver       once true the crowd takes no further step and stops its own schedule, so
//                     a round that ends between two steps never sees the crowd daub again.
//
// The round hands the crowd every number it calls (AutoPlayManager::setLastCalledNumber), right
// after drawing it; the crowd sees the numbers at its next step, all of them, in calling order.
#pragma once

class AutoPlayRound {
public:
    virtual void autoPlayCallback() = 0;
    virtual bool isRoundOver() const = 0;

    virtual ~AutoPlayRound() = default;
};
