// Base64 encoding and the forgiving decoder.
#include "game/net/Base64Encoder.h"

// Turns bytes into padded Base64 text and back, three bytes to four 6-bit values. The encoder's
// result counts the terminator, so 4 input bytes return 9 for 8 characters of text. The decoder
// gathers values in groups of four and writes through a bound check, so bytes beyond the capacity
// are dropped while the count stops at the capacity. Neither method keeps state between calls.
size_t Base64Encoder::base64_encode(const unsigned char* input, size_t length, char** output) {
    const size_t allocated = 4 * ((length + 2) / 3) + 1;
    char* out = new char[allocated];
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // The bytes 77, 97, 110 ("Man") split into 19, 22, 5, 46, which is "TWFu".
        unsigned v = (unsigned{input[i]} << 16) | (unsigned{input[i + 1]} << 8) | input[i + 2];
        out[o++] = MimeBase64[(v >> 18) & 63];
        out[o++] = MimeBase64[(v >> 12) & 63];
        out[o++] = MimeBase64[(v >> 6) & 63];
        out[o++] = MimeBase64[v & 63];
    }
    if (length - i == 1) {
        unsigned v = unsigned{input[i]} << 16;
        out[o++] = MimeBase64[(v >> 18) & 63];
        out[o++] = MimeBase64[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (length - i == 2) {
        unsigned v = (unsigned{input[i]} << 16) | (unsigned{input[i + 1]} << 8);
        out[o++] = MimeBase64[(v >> 18) & 63];
        out[o++] = MimeBase64[(v >> 12) & 63];
        out[o++] = MimeBase64[(v >> 6) & 63];
        out[o++] = '=';
    }
    out[o] = '\0';
    *output = out;
    return allocated;
}

size_t Base64Encoder::base64_decode(const char* input, unsigned char* output, size_t capacity) {
    size_t written = 0;
    auto put = [&](unsigned value) {
        if (written < capacity) output[written++] = static_cast<unsigned char>(value);
    };
    int group[4];
    int have = 0;
    for (const char* p = input; *p; ++p) {
        int v = DecodeMimeBase64[static_cast<unsigned char>(*p)];
        // Skipping leaves the group as it is, so values on both sides of a line break or '=' still
        // join.
        if (v < 0) continue;
        group[have++] = v;
        if (have == 4) {
            put((group[0] << 2) | (group[1] >> 4));
            put(((group[1] & 15) << 4) | (group[2] >> 2));
            put(((group[2] & 3) << 6) | group[3]);
            have = 0;
        }
    }
    // A final group of two or three values carries one or two bytes; a lone value carries none.
    if (have >= 2) put((group[0] << 2) | (group[1] >> 4));
    // "TWE=" leaves 19, 22, 4, which give the bytes 77 and 97.
    if (have == 3) put(((group[1] & 15) << 4) | (group[2] >> 2));
    return written;
}
