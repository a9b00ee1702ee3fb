// Collection pieces: one grant per open round, for the collection of that round's room; the
// answer carries the three collection tables.
#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/http/Routes.h"

namespace server {

// The route alone fixes the room class; the payload has no say in it.
HttpResponse Router::setCollectionInfo(Call& c) {
    return grantPiece(c, kRoomNormal);
}
HttpResponse Router::setTournamentCollectionInfo(Call& c) {
    return grantPiece(c, kRoomTournament);
}
HttpResponse Router::setSpecialCollectionInfo(Call& c) {
    return grantPiece(c, kRoomSpecial);
}

HttpResponse Router::grantPiece(Call& c, int roomClass) {
    if (auto bad = openFields(c.param("collectionInfo"), 3, settings_, c.fields)) return *bad;
    std::vector<int> n;
    if (auto bad = numbers(c.fields, 0, 3, n)) return *bad;
    int userId = n[0], index = n[1], piece = n[2];
    c.userId = userId;
    // Indexed by room class, so the three room constants must be 0, 1 and 2 in this order.
    const int count[3] = {kNormalCollections, kTournamentCollections, kSpecialCollections};
    if (index < 0 || index >= count[roomClass])
        return refusal(ResultCode::BadRequest, "There is no such collection.", userId);
    // Both ranges are checked before the transaction opens, so an impossible number never reaches
    // the storage.
    if (piece < 0 || piece >= kPiecesPerCollection)
        return refusal(ResultCode::BadRequest, "A collection piece is 0 to 15.", userId);
    return store_.transact([&](Tx& tx) -> HttpResponse {
        auto acc = tx.accountById(userId, true);
        if (!acc) return refusal(ResultCode::UnknownUser, "Unknown player.");
        auto round = tx.openRound(userId);
        if (!round)
            return refusal(ResultCode::NotNow, "A piece is won in a round; none is open.", userId);
        // The index must be the theme of the open round: in a round of theme 2, a piece for
        // collection 3 is refused.
        if (round->info.roomClass != roomClass || round->info.theme != index)
            return refusal(ResultCode::NotNow, "This piece belongs to another room.", userId);
        // Taken after the room check, so a request for the wrong room does not use up the round's
        // one grant, and before the piece is added, so a second request stops here.
        if (!tx.takePieceGrant(userId))
            return refusal(ResultCode::NotNow, "This round has given its piece already.", userId);
        // A piece the player has already is accepted and changes nothing but the round's grant.
        tx.addPiece(userId, roomCode(roomClass, index), piece);
        Answer a(ResultCode::Ok, "");
        // Read after addPiece in the same transaction, so the tables in the answer include the
        // piece just won.
        writeCollections(a, tx, userId);
        return jsonResponse(a, ResultCode::Ok, userId);
    });
}

}  // namespace server
