// ovantis-sim deal: one card as it is dealt, as JSON in cell order.
#include <ostream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "game/card/AutoCardObject.h"
#include "game/card/CardObject.h"
#include "tools/sim/SimCommands.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimRound.h"
#include "tools/sim/SimWorld.h"

namespace {

// Takes a plain int because the two kinds of card are read differently: the opponent's cell hands
// over its item as it is, the player's is cast from ItemType first. A value outside the listed
// cases leaves the switch and reads "none".
const char* itemName(int item) {
    switch (static_cast<ItemType>(item)) {
        case ItemType::None:
            return "none";
        case ItemType::Key:
            return "key";
        case ItemType::Exp:
            return "exp";
        case ItemType::TreasureChest:
            return "chest";
        case ItemType::Coins:
            return "coins";
        case ItemType::BingoChip:
            return "chip";
        case ItemType::SingleCell:
            return "single";
        case ItemType::DoubleCell:
            return "double";
        case ItemType::InstantBingo:
            return "instant";
    }
    return "none";
}

const char* statusName(CellStatusType status) {
    switch (status) {
        case CellStatusType::Open:
            return "open";
        case CellStatusType::Marked:
            return "marked";
        case CellStatusType::Daubed:
            return "daubed";
        case CellStatusType::FreeDaub:
            return "free";
    }
    return "open";
}

// The common shape both kinds of card are turned into before writing. The two pointers refer to
// string literals, so a DealtCell owns nothing and stays valid after its card is gone.
struct DealtCell {
    int number;
    const char* status;
    const char* item;
    bool gem;
};

// The index written is the position in the vector, so the caller must push the cells in card
// order. The JSON is one line ending in a newline.
void writeCard(std::ostream& out, int mode, int size, const std::vector<DealtCell>& cells) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.StartObject();
    json.Key("mode");
    json.String(modeName(mode));
    json.Key("size");
    json.Int(size);
    json.Key("cells");
    json.StartArray();
    for (std::size_t k = 0; k < cells.size(); ++k) {
        json.StartObject();
        json.Key("index");
        json.Int(static_cast<int>(k));
        json.Key("number");
        json.Int(cells[k].number);
        json.Key("status");
        json.String(cells[k].status);
        json.Key("item");
        json.String(cells[k].item);
        json.Key("gem");
        json.Bool(cells[k].gem);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    out << buffer.GetString() << '\n';
}

}  // namespace

// Returns 2 with a message on err for bad arguments, before any world or card exists, and 0 once
// the card is written.
int runDeal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto options = parseOptions(
        args, {{"mode", true, true}, {"seed", true, true}, {"opponent", false, false}}, error);
    if (!options) {
        err << "ovantis-sim deal: " << error << '\n';
        return 2;
    }
    const auto mode = parseMode(options->value("mode"));
    if (!mode) {
        err << "ovantis-sim deal: --mode is normal, tournament, special1 or special2\n";
        return 2;
    }
    const auto seed = parseNumber(options->value("seed"), UINT64_MAX);
    if (!seed) {
        err << "ovantis-sim deal: --seed is a whole number 0.." << UINT64_MAX << '\n';
        return 2;
    }

    // Built before either kind of card is created, so the mode and the seed are set when the
    // dealing starts.
    SimWorld world(*mode, *seed);
    std::vector<DealtCell> cells;
    int size = 0;
    if (options->has("opponent")) {
        engine::RefPtr<AutoCardObject> card = AutoCardObject::create();
        size = card->getGridSize();
        // Turns the running index into row and column: with size 5, k = 7 reads row 1, column 2.
        for (int k = 0; k < size * size; ++k) {
            const _cellData& cell = card->getCells()[k / size][k % size];
            // This card's cells carry only a daubed flag, so the status is "free" or "open" and
            // never "marked" or "daubed".
            cells.push_back(
                {cell.number, cell.daubed ? "free" : "open", itemName(cell.item), cell.gem});
        }
    } else {
        // The card is given this round's address, so the round is declared first and outlives the
        // card's stay in the scene.
        SimRound round;
        CardObject* card = CardObject::create(
            engine::Rect(engine::Vec2(10, 10), CardObject::getCardSize()), &round);
        world.scene()->addChild(card);
        size = card->getGridSize();
        for (const auto& cell : card->getCells())
            cells.push_back({cell->getNumber(), statusName(cell->getStatus()),
                             itemName(static_cast<int>(cell->getItem())), cell->hasGem()});
        // The values were copied into cells above, so the card can leave the scene here, while the
        // round it points to still exists.
        card->removeFromParent();
    }
    writeCard(out, *mode, size, cells);
    return 0;
}
