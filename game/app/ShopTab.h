// The shop's tabs, as every screen that offers more goods opens it.
#pragma once

enum class ShopTab {
    PowerItems = 1,
    Coins = 2,
    BingoChips = 3,
    Keys = 4,
};
