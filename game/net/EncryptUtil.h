// The payload cipher of every request (AES-128 CBC, zero padding, upper-case hex), the Base64
// front-ends, form URL encoding and the hexadecimal helpers.
#pragma once

#include <string>

// The cipher key and initial chain block: 16 bytes each, used as raw bytes, and equal to the
// game server's. Start-up fills them from the settings file; the defaults are the values the
// server ships with ("QuartzMelonTiger" and "7c1e5b08d2a94f63").
struct CipherSettings {
    static constexpr size_t kLength = 16;
    std::string key = "QuartzMelonTiger";
    std::string chain = "7c1e5b08d2a94f63";

    bool valid() const { return key.size() == kLength && chain.size() == kLength; }
};

// The two lower-case hexadecimal digits of a byte.
void hexchar(unsigned char c, unsigned char& high, unsigned char& low);

class EncryptUtil {
public:
    // Replaces the process-wide settings; a key or chain block that is not 16 bytes is refused
    // (false) and the previous settings stay. Call it at start-up, before any request.
    static bool setCipherSettings(const CipherSettings& settings);
    static const CipherSettings& cipherSettings();

    // Zero-pads the text (up to its first zero byte) to whole 16-byte blocks, enciphers it in CBC
    // mode from the initial chain block and writes it as upper-case hex. Equal texts give equal
    // cipher texts; the empty text gives the empty string.
    static std::string Encrypt(const std::string& text);
    static std::string Encrypt(const std::string& text, const CipherSettings& settings);
    // Reads the hex text in 32-character blocks (see Hex2Char for characters that are not
    // upper-case hex digits), deciphers it and cuts the result at its first zero byte. Never
    // fails: bad input gives an empty or meaningless text.
    static std::string Decrypt(const std::string& hex);
    static std::string Decrypt(const std::string& hex, const CipherSettings& settings);

    // Base64 of the text up to its first zero byte.
    static std::string base64_encode(const std::string& text);
    // The bytes of a Base64 text (up to its first zero character), at most 1000, cut at the
    // first zero byte.
    static std::string base64_decode(const std::string& text);
    static constexpr size_t kBase64DecodeLimit = 1000;

    // Form encoding: letters, digits and !'()*-._~ stay, a space becomes '+', every other byte
    // "%xx" with lower-case digits.
    static std::string urlencode(const std::string& text);

    // Two upper-case hex digits and a terminating zero into hex[0..2].
    static void Char2Hex(unsigned char ch, char* hex);
    // The byte denoted by hex[0..1]. Only "0".."9" and "A".."F" are digits: a pair whose first
    // character is no digit gives 0, one whose second is no digit gives the first digit's value.
    static void Hex2Char(const char* hex, unsigned char& ch);
    // Empties the zero-terminated text out, then appends two upper-case digits per byte; out
    // must hold 2 * size + 1 characters.
    static void CharStr2HexStr(const unsigned char* bytes, char* out, size_t size);
    // Decodes size bytes from the first 2 * size characters of hex.
    static void HexStr2CharStr(const char* hex, unsigned char* bytes, size_t size);
};
