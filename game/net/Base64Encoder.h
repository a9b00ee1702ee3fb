// The Base64 codec of the request envelope: the standard alphabet with '=' padding, no line
// breaks; decoding skips every byte outside the alphabet.
#pragma once

#include <array>
#include <cstddef>

namespace base64_detail {
inline constexpr char kAlphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
}  // namespace base64_detail

class Base64Encoder {
public:
    static constexpr const char (&MimeBase64)[65] = base64_detail::kAlphabet;
    // Each byte's 6-bit value, or -1 for every byte outside the alphabet ('=' included).
    static constexpr std::array<int, 256> DecodeMimeBase64 = base64_detail::makeDecodeTable();

    // Allocates *output (release it with delete[]) of 4 * ceil(length / 3) + 1 characters, fills
    // it with the zero-terminated encoding and returns that allocated length.
    static size_t base64_encode(const unsigned char* input, size_t length, char** output);

    // Decodes the zero-terminated text into at most capacity bytes; returns the number written.
    static size_t base64_decode(const char* input, unsigned char* output, size_t capacity);
};
