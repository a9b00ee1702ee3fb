// The built-in catalogue and the catalogue file.
#include "server/rules/Catalogue.h"

#include <rapidjson/document.h>

namespace server {

// Fills a map of products keyed by id and answers lookups in it. The constructor adds the fixed
// packs, addFromJson lays a parsed file over them, and find reads the result. Both ways in use
// powerItemPack to turn one count into amounts per kind. An entry from a file replaces the whole
// product of the same id, so a field it leaves out becomes zero instead of keeping the built-in
// value.
std::array<int64_t, 6> powerItemPack(int64_t n) {
    std::array<int64_t, 6> items{};
    if (n <= 0) return items;
    items.fill(n / 6);
    // Items are kept as Coins, Bingo Chip, Single, Double, Instant, Chest; the remainder goes to
    // Single, Double, Instant, Coins, Bingo Chip, Chest in turn.
    static constexpr size_t kOrder[6] = {2, 3, 4, 0, 1, 5};
    // For n = 9 every kind gets 1 and the remainder 3 raises Single, Double and Instant, giving
    // {1, 1, 2, 2, 2, 1}. The remainder is at most 5, so the last entry of kOrder is never
    // reached.
    for (int64_t i = 0; i < n % 6; ++i) ++items[kOrder[i]];
    return items;
}

Catalogue::Catalogue() {
    const std::string base = "com.corvane.ovantis.iap.";
    struct Pack {
        const char* id;
        int64_t count, price;
    };
    for (Pack p : {Pack{"power3", 3, 700}, Pack{"power9", 9, 1800}, Pack{"power20", 20, 3500},
                   Pack{"power40", 40, 6500}}) {
        Product pr;
        pr.id = base + p.id;
        pr.sale = Product::Sale::PowerItems;
        pr.priceCoins = p.price;
        pr.grant.items = powerItemPack(p.count);
        add(pr);
    }
    for (Pack p : {Pack{"keys5", 5, 1000}, Pack{"keys25", 25, 4000}, Pack{"keys50", 50, 7000}}) {
        Product pr;
        pr.id = base + p.id;
        pr.sale = Product::Sale::Keys;
        pr.priceCoins = p.price;
        pr.grant.keys = p.count;
        add(pr);
    }
    // Store packs credit the amount their card shows, bonus included.
    for (Pack p : {Pack{"coins1000", 1000, 0}, Pack{"coins5000", 5000, 0},
                   Pack{"coins10000", 10900, 0}, Pack{"coins20000", 22800, 0},
                   Pack{"coins50000", 60000, 0}, Pack{"coins100000", 130000, 0}}) {
        // The sale stays at its default, Store, and the price at 0; the zero prices in these
        // tables are not read.
        Product pr;
        pr.id = base + p.id;
        pr.grant.coins = p.count;
        add(pr);
    }
    for (Pack p :
         {Pack{"chips10", 10, 0}, Pack{"chips50", 50, 0}, Pack{"chips100", 120, 0},
          Pack{"chips200", 250, 0}, Pack{"chips500", 640, 0}, Pack{"chips1000", 1400, 0}}) {
        Product pr;
        pr.id = base + p.id;
        pr.grant.chips = p.count;
        add(pr);
    }
    // Grants no balances: its whole credit is the one tournament set.
    Product replay;
    replay.id = kReplayProduct;
    replay.tournamentSets = 1;
    add(replay);
}

std::string Catalogue::addFromJson(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError() || !d.IsObject()) return "the catalogue is not a JSON object";
    auto list = d.FindMember("products");
    if (list == d.MemberEnd() || !list->value.IsArray()) return "\"products\" must be an array";
    // Products gather here first, so that an error in a later entry can return without having
    // touched products_.
    std::map<std::string, Product> added;
    size_t index = 0;
    for (const auto& v : list->value.GetArray()) {
        std::string where = "product " + std::to_string(index++);
        if (!v.IsObject()) return where + " is not an object";
        auto id = v.FindMember("id");
        if (id == v.MemberEnd() || !id->value.IsString() || id->value.GetStringLength() == 0 ||
            id->value.GetStringLength() > 128)
            return where + " needs an \"id\" of 1 to 128 characters";
        Product p;
        p.id = id->value.GetString();
        where = "product \"" + p.id + "\"";
        // Holds the first bad number only. The reader below returns 0 after a failure, so all the
        // fields are read before one check.
        std::string problem;
        auto number = [&](const char* key, int64_t most) -> int64_t {
            auto m = v.FindMember(key);
            if (m == v.MemberEnd()) return 0;
            // The type test must come first, since GetInt64 requires an integer value. A number
            // written as 5.0 is refused too.
            if (!m->value.IsInt64() || m->value.GetInt64() < 0 || m->value.GetInt64() > most) {
                if (problem.empty())
                    problem = where + ": \"" + key + "\" must be an integer from 0 to " +
                              std::to_string(most);
                return 0;
            }
            return m->value.GetInt64();
        };
        constexpr int64_t kMost = 100000000;
        p.priceCoins = number("price_coins", kMost);
        p.grant.coins = number("coins", kMost);
        p.grant.chips = number("chips", kMost);
        p.grant.keys = number("keys", kMost);
        p.grant.exp = number("exp", kMost);
        p.grant.items = powerItemPack(number("power_items", 100000));
        p.tournamentSets = static_cast<int>(number("tournament_sets", 100));
        // Must precede the sale checks: a malformed "price_coins" was read as 0 and would
        // otherwise be reported as a missing price.
        if (!problem.empty()) return problem;
        auto sale = v.FindMember("sale");
        std::string s = "store";
        if (sale != v.MemberEnd()) {
            if (!sale->value.IsString()) return where + ": \"sale\" must be a text";
            s = sale->value.GetString();
        }
        if (s == "store") {
            p.sale = Product::Sale::Store;
            if (p.priceCoins != 0) return where + ": a store product has no coin price";
        } else if (s == "power_items" || s == "keys") {
            p.sale = s == "keys" ? Product::Sale::Keys : Product::Sale::PowerItems;
            if (p.priceCoins <= 0) return where + ": a coin-priced pack needs \"price_coins\"";
        } else {
            return where + ": \"sale\" must be store, power_items or keys";
        }
        if (p.grant.isZero() && p.tournamentSets == 0) return where + " credits nothing";
        // Only a repeat within one file is refused; an id already in products_ is a replacement.
        if (added.count(p.id)) return where + " is listed twice";
        added[p.id] = std::move(p);
    }
    for (auto& [id, p] : added) products_[id] = std::move(p);
    return "";
}

// Returns null for an unknown id. The pointer refers to the map's own element: adding other
// products leaves it valid, but replacing this id changes what it points to.
const Product* Catalogue::find(const std::string& id) const {
    auto it = products_.find(id);
    return it == products_.end() ? nullptr : &it->second;
}

}  // namespace server
