// The sandbox store's confirmation, drawn with the engine over whatever the game shows: the
// product, "BUY" and "CANCEL". It swallows every touch while it is up.
#pragma once

#include <functional>
#include <string>

namespace host {

class PurchaseDialog {
public:
    // Node names, for tests and the bot.
    static constexpr const char* kName = "sandbox_store";
    static constexpr const char* kBuyName = "sandbox_store_buy";
    static constexpr const char* kCancelName = "sandbox_store_cancel";
    static constexpr const char* kMessageName = "sandbox_store_message";

    // Shows the dialog on the running scene; the answer (true: buy) comes once, after the dialog
    // has gone. False when no scene runs.
    static bool show(const std::string& productId, std::function<void(bool)> answer);
};

}  // namespace host
