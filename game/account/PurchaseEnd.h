// The end of a purchase, judged alike by every screen that sells (the shop, the lobby's event
// offers, the tournament's RE-PLAY) and shown the one way: what the purchase came to, its record
// applied to the player, and the alert of a failure.
#pragma once

#include <functional>

#include "game/common/ResourceNames.h"
#include "game/net/RequestEnvelope.h"

namespace engine {
class HttpResponse;
}

class Common;
class ResponsePacket;

// What a purchase came to: a store purchase ends with the host's code and, once the store took
// it, the server's answer to the purchase log; a coin purchase ends with the server's answer
// alone (code 0).
struct PurchaseEnd {
    enum class Kind {
        Cancelled,     // no answer and a code below 2: the player's own cancel, said to nobody
        StoreRefused,  // no answer and a code of 2 or more (100: no purchasing on this host)
        Failed,        // no usable HTTP answer from the server
        Refused,       // the server refused it or sent what cannot be read
        Completed,     // an accepted answer: its record is the player's now
    };
    Kind kind = Kind::Cancelled;
    int code = 0;
    ServerAnswer answer;

    static PurchaseEnd judge(const engine::HttpResponse* response, int code);
    // The answer of a coin purchase.
    static PurchaseEnd judge(const engine::HttpResponse* response) { return judge(response, 0); }
    // A Completed purchase's record goes to the player's record and the panel's numbers, whether
    // or not a screen is left to show it.
    static void applyToPlayer(const PurchaseEnd& end);

    static constexpr const char* kPurchaseFailedTitle = "PURCHASE FAILED";
    static constexpr const char* kPurchaseFailedMessage = "Purchase has been failed: code #%d";
    static constexpr float kPurchaseFailedDelay = 0.5f;
    static constexpr const char* kPurchaseSound = ResourceNames::kPurchaseSound;
};

// Shows the end of a purchase on `screen`: applies a Completed purchase to the player, plays
// "sounds/buy_success.mp3" and calls `completed` with its packet; says every failure the one way
// (the connection alert, or "PURCHASE FAILED" with the store's code half a second later, or with
// the server's message); the player's own cancel says nothing. The busy indicator stops when the
// purchase's end is shown.
void endPurchase(Common* screen, const PurchaseEnd& end,
                 std::function<void(ResponsePacket*)> completed);
