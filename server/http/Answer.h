// The answers' JSON, in the types the game's reader expects: the result packet first, then what
// the route adds (the user record, the configuration, the collection tables).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "server/http/Events.h"
#include "server/http/Routes.h"
#include "server/rules/Economy.h"
#include "server/storage/Store.h"

namespace server {

// An answer's JSON: result_packet first, then whatever the route adds.
class Answer {
public:
    Answer(ResultCode code, const std::string& message);
    JsonWriter& w() { return w_; }
    // A member whose value is a JSON string.
    void str(const char* key, const std::string& v);
    // A number as the reader takes it for text→int: a decimal string.
    void num(const char* key, int64_t v) { str(key, std::to_string(v)); }
    // A member whose value is a JSON integer, or an array of them.
    void integer(const char* key, int v);
    void intArray(const char* key, const std::vector<int>& v);
    std::string finish();

private:
    rapidjson::StringBuffer buf_;
    JsonWriter w_;
};

HttpResponse jsonResponse(Answer& a, ResultCode code, int64_t userId = 0);
// A refusal: HTTP 200 with a non-zero status and a message a player can read.
HttpResponse refusal(ResultCode code, const std::string& message, int64_t userId = 0);
// A refusal that carries the player's record as it stands, so the game can show the balances
// the refusal was judged on.
HttpResponse refusalWithRecord(ResultCode code, const std::string& message, const Account& acc,
                               int64_t now, int tournamentOffset);
// An HTTP error with a one-line text body (404, 405).
HttpResponse plain(int status, const std::string& text);

// "user_packet": the account's record with every number as a decimal string.
void writeUserPacket(Answer& a, const Account& acc, int64_t now, int tournamentOffset);
// "collection_packet", "tournament_collection_packet" and "special_collection_packet".
void writeCollections(Answer& a, Tx& tx, int64_t userId);
// The "config_packet" object. It is the same in every sign-in answer, so it is written once, as
// text.
std::string renderConfig(const EconomySettings& e);

// What a write transaction decided. The answer is written after the commit, so that SQLite's
// write lock is not held while JSON is built.
struct Outcome {
    std::optional<HttpResponse> refused;
    Account account;
    int64_t now = 0;
};

// The refusal, or the user record as the transaction left it.
HttpResponse userAnswer(const Outcome& o, int tournamentOffset);

}  // namespace server
