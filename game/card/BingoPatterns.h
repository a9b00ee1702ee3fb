// The winning patterns of a 5x5 card as bit masks over the cell indices: bit k is cell k,
// column k / 5, row k % 5 (row 0 at the bottom). The 13 patterns of every 5x5 room, the 16
// two-by-two squares of the tournament, and the counts the player's and opponents' cards use.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace BingoPatterns {

constexpr int kLineCount = 13;
constexpr int kSquareCount = 16;
constexpr int kCentre = 12;
// Special room 2: the gems hidden on each card, and how many of them daubed make its bingo.
constexpr int kGemsPerCard = 7;
constexpr int kGemsForBingo = 5;

constexpr uint32_t bit(int cell) {
    return uint32_t{1} << cell;
}

// Rows 0..4, columns 0..4, the diagonal from bottom left, the diagonal from top left, and the
// four corners with the free centre.
constexpr std::array<uint32_t, kLineCount> makeLines() {
    std::array<uint32_t, kLineCount> lines{};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) lines[r] |= bit(r + 5 * c);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) lines[5 + c] |= bit(5 * c + r);
    for (int i = 0; i < 5; ++i) {
        lines[10] |= bit(6 * i);
        lines[11] |= bit(4 + 4 * i);
    }
    lines[12] = bit(0) | bit(4) | bit(kCentre) | bit(20) | bit(24);
    return lines;
}

// For c = 0..3 and r = 0..3 the block 5c + r, 5c + r + 1, 5c + r + 5, 5c + r + 6.
constexpr std::array<uint32_t, kSquareCount> makeSquares() {
    std::array<uint32_t, kSquareCount> squares{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const int k = 5 * c + r;
            squares[4 * c + r] = bit(k) | bit(k + 1) | bit(k + 5) | bit(k + 6);
        }
    return squares;
}

inline constexpr std::array<uint32_t, kLineCount> kLines = makeLines();
inline constexpr std::array<uint32_t, kSquareCount> kSquares = makeSquares();

// All cells of an n x n card.
constexpr uint32_t fullCard(int n) {
    return n * n >= 32 ? ~uint32_t{0} : (uint32_t{1} << (n * n)) - 1;
}

// How many of the 13 patterns (and, with squares, the 16 squares) the daubed cells complete.
inline int countCompletePatterns(uint32_t daubed, bool withSquares) {
    int count = 0;
    for (uint32_t line : kLines) count += (daubed & line) == line;
    if (withSquares)
        for (uint32_t square : kSquares) count += (daubed & square) == square;
    return count;
}

inline int popCount(uint32_t mask) {
    return std::popcount(mask);
}

}  // namespace BingoPatterns
