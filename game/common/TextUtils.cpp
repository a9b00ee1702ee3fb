// Number formatting, splitting and version comparison.
#include "game/common/TextUtils.h"

#include <cstdarg>
#include <cstdio>

#include "game/net/TextNumber.h"

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The string's own terminator takes the last character vsnprintf writes.
        std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

std::string itoa(int value) {
    return format("%d", value);
}

std::string toScoreString(long value) {
    std::string digits = format("%ld", value);
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    // Built forwards rather than by inserting into the digits: GCC 12's optimiser reads the
    // inserts as overlapping copies and stops a release build (-Werror=restrict).
    std::string grouped = sign;
    grouped.reserve(sign.size() + digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

int compareVersion(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = split(a, '.');
    const std::vector<std::string> right = split(b, '.');
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        int l = textToInt(left[i]);
        int r = textToInt(right[i]);
        if (l != r) return l > r ? 1 : -1;
    }
    if (left.size() == right.size()) return 0;
    return left.size() > right.size() ? 1 : -1;
}
