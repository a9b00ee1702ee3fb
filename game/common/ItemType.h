// What a cell can carry and what the power gauge can offer.
#pragma once

enum class ItemType {
    None = 0,
    Key = 1,
    Exp = 2,
    TreasureChest = 3,
    Coins = 4,
    BingoChip = 5,
    SingleCell = 6,
    DoubleCell = 7,
    InstantBingo = 8,
};
