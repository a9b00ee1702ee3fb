// The simulator's view of the server's economy: the defaults and a settings file as the server
// reads them, the configuration as the game reads it, the shop's key packs, and the server's
// finish check with the time a round was open.
#include "tools/sim/ServerEconomy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(ServerEconomy, TheDefaultsAreTheServersAsTheGameReadsThem) {
    const server::EconomySettings e;
    const ServerEconomy& economy = defaultServerEconomy();
    EXPECT_EQ(economy.config.player_count, e.playerCount);
    EXPECT_EQ(economy.config.percent, e.percent);
    EXPECT_EQ(economy.config.chest_key, e.chestKey);
    EXPECT_EQ(economy.config.item_key, e.itemKey);
    EXPECT_EQ(economy.config.item_a, e.itemA);
    EXPECT_EQ(economy.newAccount.keys, e.startKeys);
    EXPECT_EQ(economy.newAccount.coins, e.startCoins);
    EXPECT_EQ(economy.newAccount.level, e.startLevel);
    EXPECT_EQ(economy.newAccount.max_exp, server::maxExpForLevel(e.startLevel));
    ASSERT_EQ(economy.keyPacks.size(), 3u);
    EXPECT_EQ(economy.keyPacks.front().keys, 5);
    EXPECT_EQ(economy.keyPacks.front().priceCoins, 1000);
    EXPECT_LT(economy.keyPacks[1].priceCoins, economy.keyPacks[2].priceCoins);
}

TEST(ServerEconomy, ASettingsFileAndTheCatalogueItNamesAreRead) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("server_economy_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "catalogue.json")
        << R"({"products": [{"id": "com.corvane.ovantis.iap.keys5", "sale": "keys", )"
        << R"("keys": 7, "price_coins": 800}]})";
    std::ofstream(dir / "server.ini")
        << "[economy]\npercent = 50\nstart_keys = 9\n[sandbox]\n"
        << "catalogue_file = " << (dir / "catalogue.json").string() << "\n";
    std::string error;
    const auto economy = loadServerEconomy((dir / "server.ini").string(), error);
    ASSERT_TRUE(economy) << error;
    EXPECT_EQ(economy->config.percent, 50);
    EXPECT_EQ(economy->newAccount.keys, 9);
    EXPECT_NE(economy->configJson.find("\"percent\":50"), std::string::npos);
    EXPECT_EQ(economy->keyPacks.front().keys, 7);
    EXPECT_EQ(economy->keyPacks.front().priceCoins, 800);

    std::ofstream(dir / "bad.ini") << "[economy]\nchest_key = 6,3\n";
    EXPECT_FALSE(loadServerEconomy((dir / "bad.ini").string(), error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(ServerEconomy, TheFinishCheckKnowsHowLongTheRoundRan) {
    const ServerEconomy& economy = defaultServerEconomy();
    // A player with no chips beyond the card's: no card change brings more boards.
    UserPacket player = economy.newAccount;
    player.chips = 1;
    // A one-card round in theme 0 with a line: four numbers at the least, which the server allows
    // (with its slack of 2 s) from 25.4 s after the start: card selection's 7 s and 18.4 s of
    // the round.
    server::FinishReport bingo;
    bingo.exp = 210;
    bingo.cardsCost = -1;
    struct Case {
        double seconds;
        bool accepted;
    } cases[] = {{0.5, false}, {18.3, false}, {18.5, true}, {300.0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(finishRefusal(bingo, 0, 1, 1, c.seconds, player, economy.settings).empty(),
                  c.accepted)
            << c.seconds << " s";
    server::FinishReport tooManyKeys;
    tooManyKeys.keys = -(player.keys + 1);
    tooManyKeys.cardsCost = -1;
    EXPECT_FALSE(finishRefusal(tooManyKeys, 0, 1, 1, 300, player, economy.settings).empty());
}

TEST(ServerEconomy, AnAcceptedResultIsBookedAsTheServerBooksIt) {
    const UserPacket& player = defaultServerEconomy().newAccount;
    const auto report = readFinishPayload("1::120::300::3::-1::0::0::-1::0::0::0::-2");
    ASSERT_TRUE(report);
    const UserPacket after = applyFinish(player, *report);
    EXPECT_EQ(after.exp, player.exp + 120);
    EXPECT_EQ(after.coins, player.coins + 300);
    EXPECT_EQ(after.chips, player.chips + 3 - 2);
    EXPECT_EQ(after.keys, player.keys - 1);
    EXPECT_EQ(after.item_single, player.item_single - 1);
    // 100 experience takes level 1 to 2.
    EXPECT_EQ(after.level, 2);
    EXPECT_EQ(after.min_exp, 100);
    EXPECT_EQ(after.max_exp, 300);
    for (const char* bad : {"", "1::2", "1::2::3::4::5::6::7::8::9::10::11::x", "1::::3"})
        EXPECT_FALSE(readFinishPayload(bad)) << bad;
}

}  // namespace
