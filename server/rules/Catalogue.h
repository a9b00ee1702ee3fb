// The products the server sells: the shop's coin-priced packs (power items, keys), the store's
// coin and chip packs and the tournament's extra set of rounds, each with what it credits. The
// built-in catalogue is the shop's; a catalogue file adds products (the event buttons' store
// products) or changes what one credits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "server/rules/Economy.h"

namespace server {

struct Product {
    enum class Sale { PowerItems, Keys, Store };  // setBuyItems, setBuyKeys, setPaylog
    std::string id;
    Sale sale = Sale::Store;
    int64_t priceCoins = 0;  // coin-priced packs only
    Balances grant;          // what a purchase adds
    int tournamentSets = 0;  // extra sets of tournament rounds, for today
};

// A pack of n power items: n / 6 of every kind, and the remainder one each in the order Single
// Cell, Double Cell, Instant Bingo, Coins, Bingo Chip, Treasure Chest (as a Balances.items array).
std::array<int64_t, 6> powerItemPack(int64_t n);

class Catalogue {
public:
    // The shop's packs, the store's coin and chip packs and the replay set.
    Catalogue();

    // Adds or replaces the products of a catalogue file:
    //   {"products": [{"id": "...", "sale": "store" | "power_items" | "keys",
    //                  "price_coins": 0, "coins": 0, "chips": 0, "keys": 0, "exp": 0,
    //                  "power_items": 0, "tournament_sets": 0}]}
    // Every number is optional (0); "sale" defaults to "store"; coin-priced sales need a price.
    // Returns "" on success, else what is wrong (and nothing is changed).
    std::string addFromJson(const std::string& text);

    const Product* find(const std::string& id) const;
    size_t size() const { return products_.size(); }

private:
    void add(Product p) { products_[p.id] = std::move(p); }
    std::map<std::string, Product> products_;
};

constexpr const char* kReplayProduct = "com.corvane.ovantis.iap.replay";

}  // namespace server
