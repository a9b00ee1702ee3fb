// The winning patterns, the change prices and the shuffle the cards are laid out with.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <random>
#include <vector>

#include "game/card/BingoPatterns.h"
#include "game/card/CardObject.h"
#include "game/card/CardShuffle.h"
#include "game/card/GameMode.h"

namespace {

uint32_t cells(std::initializer_list<int> list) {
    uint32_t mask = 0;
    for (int k : list) mask |= BingoPatterns::bit(k);
    return mask;
}

TEST(BingoPatterns, TheThirteenPatternsCoverTheirCells) {
    const std::vector<std::vector<int>> expected = {
        {0, 5, 10, 15, 20},   {1, 6, 11, 16, 21},   {2, 7, 12, 17, 22}, {3, 8, 13, 18, 23},
        {4, 9, 14, 19, 24},   {0, 1, 2, 3, 4},      {5, 6, 7, 8, 9},    {10, 11, 12, 13, 14},
        {15, 16, 17, 18, 19}, {20, 21, 22, 23, 24}, {0, 6, 12, 18, 24}, {4, 8, 12, 16, 20},
        {0, 4, 12, 20, 24},
    };
    ASSERT_EQ(BingoPatterns::kLines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        uint32_t mask = 0;
        for (int k : expected[i]) mask |= BingoPatterns::bit(k);
        EXPECT_EQ(BingoPatterns::kLines[i], mask) << "pattern " << i + 1;
    }
}

TEST(BingoPatterns, SixteenTournamentSquares) {
    std::vector<uint32_t> expected;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const int k = 5 * c + r;
            expected.push_back(cells({k, k + 1, k + 5, k + 6}));
        }
    ASSERT_EQ(BingoPatterns::kSquares.size(), 16u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(BingoPatterns::kSquares[i], expected[i]) << "square " << i;
    EXPECT_EQ(BingoPatterns::kSquares.front(), cells({0, 1, 5, 6}));
    EXPECT_EQ(BingoPatterns::kSquares[3], cells({3, 4, 8, 9}));
    EXPECT_EQ(BingoPatterns::kSquares.back(), cells({18, 19, 23, 24}));
    // No square wraps from the top of one column to the bottom of the next.
    for (uint32_t square : BingoPatterns::kSquares)
        for (int c = 0; c < 4; ++c)
            EXPECT_NE(square & cells({5 * c + 4, 5 * c + 5}), cells({5 * c + 4, 5 * c + 5}));
}

TEST(BingoPatterns, CountsCompletePatterns) {
    const uint32_t centre = BingoPatterns::bit(12);
    struct Case {
        const char* what;
        uint32_t daubed;
        int normal, tournament;
    };
    const Case cases[] = {
        {"nothing but the centre", centre, 0, 0},
        {"four of the middle row", centre | cells({2, 7, 17}), 0, 0},
        {"row 2 complete", centre | cells({2, 7, 17, 22}), 1, 1},
        {"row 0, four cells", cells({0, 5, 10, 15}), 0, 0},
        {"row 0 complete", cells({0, 5, 10, 15, 20}), 1, 1},
        {"column 3", cells({15, 16, 17, 18, 19}), 1, 1},
        {"diagonal from bottom left", centre | cells({0, 6, 18, 24}), 1, 1},
        {"diagonal from top left", centre | cells({4, 8, 16, 20}), 1, 1},
        {"four corners with the centre", centre | cells({0, 4, 20, 24}), 1, 1},
        {"four corners without the centre", cells({0, 4, 20, 24}), 0, 0},
        {"a two-by-two block", cells({6, 7, 11, 12}), 0, 1},
        {"the top right block", cells({18, 19, 23, 24}), 0, 1},
        {"row and column through the centre", cells({2, 7, 12, 17, 22, 10, 11, 13, 14}), 2, 2},
        {"the whole card", BingoPatterns::fullCard(5), 13, 29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BingoPatterns::countCompletePatterns(c.daubed, false), c.normal) << c.what;
        EXPECT_EQ(BingoPatterns::countCompletePatterns(c.daubed, true), c.tournament) << c.what;
    }
}

TEST(ChangePrice, ByModeAndTheme) {
    struct Case {
        int mode, roomCode, price;
    };
    const Case cases[] = {
        {kModeTournament, 10000, 5}, {kModeSpecial1, 20000, 6}, {kModeSpecial2, 20001, 9},
        {kModeNormal, 0, 2},         {kModeNormal, 1, 4},       {kModeNormal, 5, 12},
        {kModeNormal, 11, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardObject::getChangePrice(c.mode, c.roomCode), c.price)
            << "mode " << c.mode << " room " << c.roomCode;
}

TEST(CardShuffle, MinimalStandardGenerator) {
    // The same sequence as the standard library's minstd_rand for the same seed.
    for (uint32_t seed : {1u, 2u, 48271u, 123456789u, 2147483646u, 4294967295u}) {
        std::minstd_rand reference(seed);
        MinStdGenerator generator(seed);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(generator.next(), reference()) << seed;
    }
    // A seed of 0 (and one that is 0 modulo 2^31 - 1) becomes 1.
    MinStdGenerator zero(0), modulus(2147483647u), one(1);
    for (int i = 0; i < 10; ++i) {
        const uint32_t expected = one.next();
        EXPECT_EQ(zero.next(), expected);
        EXPECT_EQ(modulus.next(), expected);
    }
    // The ten-thousandth value from seed 1, the generator's published check value.
    MinStdGenerator check(1);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = check.next();
    EXPECT_EQ(value, 399268537u);
}

TEST(CardShuffle, BelowDrawsWhatTheDivisionDraws) {
    // Bounds with a worked-out divisor give the remainder a division gives, at the edges of
    // every value range the generator and the rejection reach.
    for (uint32_t d = 1; d <= shuffle_detail::kTableBounds; ++d) {
        const shuffle_detail::Divisor& divisor = shuffle_detail::kDivisors[d];
        EXPECT_EQ(divisor.limit, 2147483646u - 2147483646u % d) << d;
        for (uint32_t x :
             {0u, 1u, d - 1, d, d + 1, 2 * d - 1, divisor.limit - 1, 2147483646u, 4294967295u})
            ASSERT_EQ(shuffle_detail::remainder(x, d, divisor.magic), x % d) << x << " % " << d;
    }
    // Every bound, on and off the table, draws the sequence the plain rejection and division
    // draw from the same generator.
    auto plain = [](std::minstd_rand& generator, uint32_t bound) {
        const uint32_t limit = 2147483646u - 2147483646u % bound;
        uint32_t value;
        do value = static_cast<uint32_t>(generator()) - 1;
        while (value >= limit);
        return value % bound;
    };
    for (uint32_t bound : {1u, 2u, 3u, 14u, 15u, 60u, 75u, 127u, 128u, 129u, 1000u, 2147483646u}) {
        MinStdGenerator generator(bound * 7919u);
        std::minstd_rand reference(bound * 7919u);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(generator.below(bound), plain(reference, bound)) << "bound " << bound;
    }
}

TEST(CardShuffle, SwapShuffleIsAUniformPermutation) {
    // Every element reaches every position about equally often (a shuffle that never leaves an
    // element in place, or favours the end, fails this).
    constexpr int kSize = 6, kRuns = 60000;
    int counts[kSize][kSize] = {};
    MinStdGenerator generator(20240601u);
    for (int run = 0; run < kRuns; ++run) {
        std::vector<int> items(kSize);
        std::iota(items.begin(), items.end(), 0);
        swapShuffle(items, generator);
        std::vector<int> sorted = items;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        for (int position = 0; position < kSize; ++position) ++counts[items[position]][position];
    }
    for (int element = 0; element < kSize; ++element)
        for (int position = 0; position < kSize; ++position)
            EXPECT_NEAR(counts[element][position], kRuns / kSize, 400)
                << element << " at " << position;

    // The same seed gives the same order.
    std::vector<int> a(20), b(20);
    std::iota(a.begin(), a.end(), 1);
    std::iota(b.begin(), b.end(), 1);
    MinStdGenerator first(99), second(99);
    swapShuffle(a, first);
    swapShuffle(b, second);
    EXPECT_EQ(a, b);
}

}  // namespace
