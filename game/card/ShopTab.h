// The shop's tabs, as the round and the cards open them.
#pragma once

enum class ShopTab {
    PowerItems = 1,
    Coins = 2,
    BingoChips = 3,
    Keys = 4,
};
