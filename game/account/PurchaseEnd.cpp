// The end of a purchase: its judgement, its record applied to the player and what it shows.
#include "game/account/PurchaseEnd.h"

#include <cstdio>
#include <string>

#include "engine/action/Actions.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"
#include "game/common/TextUtils.h"

namespace {
// Sorts the outcome of a purchase into one Kind and then acts on it. judge reads the store's code
// and the server's response, and endPurchase switches on the result to show an alert, stop the
// busy indicator or complete the purchase. Crediting the player sits in applyToPlayer, which needs
// no screen; endPurchase calls it before the sound and the callback.
constexpr const char* kCloseText = "CLOSE";
// A purchase refused by a server that gave no reason (or an answer that cannot be read).
constexpr const char* kPurchaseUnreadMessage = "The server did not take the purchase.";
}  // namespace

PurchaseEnd PurchaseEnd::judge(const engine::HttpResponse* response, int code) {
    PurchaseEnd end;
    end.code = code;
    // The code decides only when there is no response: 1 ends as Cancelled, 2 as StoreRefused.
    // With a response it is merely kept in the result.
    if (!response) {
        end.kind = code >= 2 ? Kind::StoreRefused : Kind::Cancelled;
        return end;
    }
    end.answer = ServerAnswer::accept(response);
    switch (end.answer.outcome()) {
        case ServerAnswer::Outcome::Failed:
            end.kind = Kind::Failed;
            break;
        case ServerAnswer::Outcome::Unreadable:
        case ServerAnswer::Outcome::Refused:
            end.kind = Kind::Refused;
            break;
        case ServerAnswer::Outcome::Accepted:
            end.kind = Kind::Completed;
            break;
    }
    return end;
}

void PurchaseEnd::applyToPlayer(const PurchaseEnd& end) {
    if (end.kind != Kind::Completed) return;
    UserData* user = UserData::getInstance();
    user->refreshWithResponsePacket(end.answer.packet());
    // refreshWithResponsePacket redraws the numbers itself only if the packet carries a user
    // record; this call redraws them from the held record in the other case too.
    user->refreshNumber();
}

void endPurchase(Common* screen, const PurchaseEnd& end,
                 std::function<void(ResponsePacket*)> completed) {
    switch (end.kind) {
        case PurchaseEnd::Kind::Cancelled:
            screen->stopIndicator();
            return;
        case PurchaseEnd::Kind::StoreRefused: {
            // Copied out because the callback runs after the delay, when the `end` reference may
            // no longer be valid.
            const int code = end.code;
            screen->runAction(engine::Sequence::create(
                engine::DelayTime::create(PurchaseEnd::kPurchaseFailedDelay),
                engine::CallFunc::create([screen, code] {
                    const std::string message = format(PurchaseEnd::kPurchaseFailedMessage, code);
                    screen->showAlert(PurchaseEnd::kPurchaseFailedTitle, message, kCloseText,
                                      nullptr, true, true);
                    screen->stopIndicator();
                })));
            return;
        }
        case PurchaseEnd::Kind::Failed:
            screen->showConnectionError();
            screen->stopIndicator();
            return;
        case PurchaseEnd::Kind::Refused: {
            std::string message = end.answer.message();
            // Unreadable and refused answers share this case, so the text falls back to a fixed
            // one when the answer has no message.
            if (message.empty()) message = kPurchaseUnreadMessage;
            screen->showAlert(PurchaseEnd::kPurchaseFailedTitle, message, kCloseText, nullptr, true,
                              true);
            screen->stopIndicator();
            return;
        }
        case PurchaseEnd::Kind::Completed:
            // Applied first, so that `completed` already finds the new balances in UserData.
            PurchaseEnd::applyToPlayer(end);
            Common::playEffectSound(PurchaseEnd::kPurchaseSound);
            screen->stopIndicator();
            // `completed` may be empty; calling an empty std::function would throw.
            if (completed) completed(end.answer.packet());
            return;
    }
}
