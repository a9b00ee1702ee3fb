// Text helpers used across the game: printf-style text, numbers as text, splitting, version
// comparison.
#pragma once

#include <string>
#include <vector>

// printf-style text of any length, never cut short: format("p_%02d", 3) gives "p_03". The
// compiler checks the arguments against a pattern it can see.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Decimal ("%d").
std::string itoa(int value);
// Decimal with a "," before every third digit from the right: 1234567 gives "1,234,567". A
// negative number keeps its sign in front of the grouped digits ("-1,234").
std::string toScoreString(long value);
// The pieces between delimiters, read as lines: empty pieces between two delimiters are kept,
// a delimiter at the very end adds no piece, the empty text gives none.
std::vector<std::string> split(const std::string& text, char delimiter);
// Compares dotted versions piece by piece as numbers (leading digits; none counts as 0); when
// the common pieces agree, the one with more pieces is larger. Returns -1, 0 or 1.
int compareVersion(const std::string& a, const std::string& b);
