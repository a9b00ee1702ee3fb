// One collection's puzzle of sixteen pieces over a dimmed screen. In view mode it shows the
// pieces owned, the description and the completion reward; in grant mode it draws the piece a
// treasure chest gave, reports it to the server and jumps it into its cell.
//
// Other subsystems open it through the navigation module:
//     Navigation::showCollectionDetail(parent, zOrder, collectionId, grant, onClose);
// collectionId is the room code (0..11 themes, 10000 the tournament, 20000 and 20001 the special
// rooms). onClose (may be empty) runs once, right after the close button has taken the detail
// off the screen; in grant mode that button appears only once the server has answered the grant
// (accepted, refused or failed), so the chest popup continues only after the piece was reported.
// A detail that leaves another way (its scene replaced) never calls it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/base/Ref.h"
#include "game/account/UserData.h"
#include "game/common/Common.h"

namespace engine {
class HttpClient;
class HttpResponse;
class Sprite;
}  // namespace engine

// The three kinds of collection and the ids that name them: below 10000 the themes, 10000 up to
// 20000 the tournament, 20000 and above the special rooms.
enum class CollectionKind { Regular, Tournament, Special };

class CollectionDetailLayer : public Common {
public:
    using Callback = std::function<void()>;
    // Which pieces 0..15 are owned. The server's flag lists are outside input: only their first
    // sixteen entries count, and a list shorter than that lacks the rest.
    using Pieces = CollectionPieces;

    // View mode when `grant` is false, grant mode when it is true.
    static CollectionDetailLayer* create(int id, bool grant, Callback callback);
    bool init(int id, bool grant, Callback callback);
    std::string getTypeName() const override { return "CollectionDetailLayer"; }

    // The bottom-left corner of piece `index` inside the puzzle area (piece 0 top left, 15
    // bottom right of the 4 x 4 grid).
    static engine::Vec2 getPuzzlePosition(int index);

    // The grant's answer: an accepted one carrying collection tables is applied to the player
    // state (and a collection completed by it gets its stamp 2 s later); in every case the
    // indicator stops and then the close button appears.
    void onHttpRequestCompleted_SetCollectionInfo(engine::HttpClient* client,
                                                  engine::HttpResponse* response);

    int getCollectionId() const { return id_; }
    bool isGrantMode() const { return grant_; }
    // The piece drawn in grant mode (-1 in view mode).
    int getGrantedPiece() const { return grantedPiece_; }

    // ---- Collections by id ----
    static CollectionKind kindOf(int id);
    // The index used in picture names and requests: id mod 10000.
    static int indexOf(int id);
    // The server path of a grant for this collection.
    static const char* grantPath(int id);
    static std::string descriptionOf(int id);
    // The extra Bingo Chips per day a complete collection gives.
    static int dailyCreditsOf(int id);
    static std::string pictureName(int id);
    static std::string pieceName(int id, int piece);

    // ---- Pieces and the draw ----
    static int ownedCount(const Pieces& owned);
    // The piece a grant gives, from the owned count n: with none or all sixteen owned, any piece;
    // otherwise, when a draw modulo 100 falls below `notDuplicatePercent`, a piece not owned,
    // else any piece (owned or not).
    static int drawPiece(const Pieces& owned, int notDuplicatePercent);
    // Random pieces drawn until one is not owned, a bounded number of times (then one of the
    // pieces not owned is picked directly); none when every piece is owned.
    static std::optional<int> drawPieceNotOwned(const Pieces& owned);

    // Installs the builder behind Navigation::showCollectionDetail.
    static void installNavigation();

    CollectionDetailLayer() = default;

protected:
    ~CollectionDetailLayer() override = default;

private:
    void addOwnedPieces();
    void buildViewMode();
    void buildGrantMode();
    void sendGrant();
    void animateNewPiece();
    void addStamp(bool afterGrant);
    void addCloseButton();
    void menuActionClose();

    int id_ = 0;
    bool grant_ = false;
    Callback callback_;
    engine::RefPtr<engine::Sprite> panel_;
    engine::RefPtr<engine::Node> puzzleArea_;
    int grantedPiece_ = -1;
};
