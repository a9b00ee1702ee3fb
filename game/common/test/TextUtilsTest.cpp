// printf-style text, numbers as text, splitting and version comparison.
#include <gtest/gtest.h>

#include <climits>

#include "game/common/TextUtils.h"

namespace {

// Whatever its length, the text is whole: a long name, a payload of many fields, or nothing.
TEST(TextUtils, FormatGivesTheWholeText) {
    // 300 characters are more than a buffer of 256 would hold, so a fixed small buffer would show
    // up as a cut text in the second check.
    const std::string longName(300, 'x');
    EXPECT_EQ(format("p_%02d", 3), "p_03");
    EXPECT_EQ(format("%s/%d.png", longName.c_str(), 7), longName + "/7.png");
    EXPECT_EQ(format("%d::%d::%d", 1, -2, 2147483647), "1::-2::2147483647");
    EXPECT_EQ(format("%s", ""), "");
    EXPECT_EQ(format("%s", "a").size(), 1u);  // no terminator inside the text
}

// The two ends of the int range are included because INT_MIN has no positive counterpart in an
// int: negating it first and then writing the digits would overflow.
TEST(TextUtils, Itoa) {
    for (auto [value, text] :
         {std::pair{0, "0"}, {-42, "-42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}})
        EXPECT_EQ(itoa(value), text);
}

// The commas count from the right and the sign is not a digit, so -123 gets no comma while -1234
// becomes "-1,234". The texts for LONG_MAX and LONG_MIN are those of a 64-bit long.
TEST(TextUtils, ScoreStringGroupsThousands) {
    const std::pair<long, const char*> cases[] = {{0, "0"},
                                                  {100, "100"},
                                                  {999, "999"},
                                                  {1000, "1,000"},
                                                  {123456, "123,456"},
                                                  {1234567, "1,234,567"},
                                                  {-5, "-5"},
                                                  {-123, "-123"},
                                                  {-1234, "-1,234"},
                                                  {LONG_MAX, "9,223,372,036,854,775,807"},
                                                  {LONG_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(toScoreString(value), text) << value;
}

// A delimiter ends a piece, as a newline ends a line for std::getline. So "a," is one piece, "a,,"
// is "a" and an empty one, and an empty text has no pieces at all, while a lone "," has one empty
// piece.
TEST(TextUtils, SplitReadsPiecesLikeLines) {
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::string> pieces;
    } cases[] = {{"a,,b", ',', {"a", "", "b"}},
                 {"a,", ',', {"a"}},
                 {"", ',', {}},
                 {",", ',', {""}},
                 {",a", ',', {"", "a"}},
                 {"a,,", ',', {"a", ""}},
                 {"abc", ',', {"abc"}},
                 {"1::2", ':', {"1", "", "2"}}};
    for (const Case& c : cases) EXPECT_EQ(split(c.text, c.delimiter), c.pieces) << c.text;
}

// Pieces compare as numbers, so 1.10 is above 1.9. A piece without leading digits counts as 0 and
// letters after digits are ignored. When the shared pieces are equal the text with more pieces is
// greater, hence "1.2" is below "1.2.0" and "" below "0".
TEST(TextUtils, CompareVersionByNumericPieces) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {{"1.10", "1.9", 1},
                 {"1.9", "1.10", -1},
                 {"1.33.1.2", "1.33.1.2", 0},
                 {"1.2", "1.2.0", -1},
                 {"1.2.0", "1.2", 1},
                 {"2", "10", -1},
                 {"1.x", "1.0", 0},
                 {"1.2beta", "1.2", 0},
                 {"", "", 0},
                 {"", "0", -1},
                 {"01.002", "1.2", 0},
                 {"1..2", "1.0.2", 0},
                 {"99999999999", "2147483647", 0},  // both beyond the int range: equal at its end
                 {"1.34.0", "1.33.9", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(compareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

}  // namespace
