// The popup over a scored tournament round: the rounds of the current set played so far with
// their scores, the rounds still to play, the set's total and a tip; CONTINUE goes back to the
// lobby in tournament mode, which opens the tournament popup again. The round adds it through
// the navigation module when its finish answer arrives:
//     Navigation::showTournamentResult(round, 2000, packet->round_packet);
#pragma once

#include <memory>
#include <string>

#include "game/common/Common.h"
#include "game/net/PacketRecords.h"

class TournamentResultLayer : public Common {
public:
    // A null record (a finish answer without one) shows an empty set: no round played, total 0.
    static TournamentResultLayer* create(const RoundData* round);
    bool init(const RoundData* round);
    std::string getTypeName() const override { return "TournamentResultLayer"; }

    // What row `row` (1 to 4) shows: "PLAY ROUND n" while fewer rounds have been played, the
    // row's score once it has, "-" for a round played whose score the record lacks.
    static std::string rowText(const RoundData& round, int row);
    static bool isRowPlayed(const RoundData& round, int row);

    // The three tips, one of which is shown, chosen at random.
    static constexpr const char* kTips[3] = {
        "Tip: Use many PowerItems as you can to get higher scores.",
        "Tip: Scores are based on total coins gathered.",
        "Tip: The faster you get bingo the higher score you can get."};
    static constexpr int kZOrder = 2000;

    // Installs the builder behind Navigation::showTournamentResult.
    static void installNavigation();

    TournamentResultLayer() = default;

protected:
    ~TournamentResultLayer() override;

private:
    void menuActionContinue();
};
