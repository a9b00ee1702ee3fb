// atoi-style reading with a clamped range.
#include "game/net/TextNumber.h"

#include <climits>
#include <cstdint>

// Collects the digits in 64 bits and holds the magnitude at 2^31 after each one, so a text of any
// length cannot overflow and INT_MIN is still reached exactly.
int textToInt(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // At most 2147483648 * 10 + 9 = 21474836489 is formed before this cut. The bound is one
        // above INT_MAX because negating it gives INT_MIN.
        if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}
