// The payload cipher and its encoders.
#include "game/net/EncryptUtil.h"

#include <cstring>
#include <vector>

#include "game/net/Base64Encoder.h"
#include "game/net/CRijndael.h"

namespace {

// Created on first use with the defaults of CipherSettings, so it can be read before
// setCipherSettings has run. The reference is writable, which is how setCipherSettings replaces
// the value.
CipherSettings& settingsSlot() {
    static CipherSettings settings;
    return settings;
}

// Lower-case letters count as no digit, so the output of hexchar cannot be read back through this.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kUpperHex[] = "0123456789ABCDEF";

// The cipher with its key schedules built for the key and chain block last used on this thread,
// at its initial chain block. Building the schedules costs more than enciphering a short text,
// and the game uses one key for every request and every stored counter.
CRijndael& keyedCipher(const CipherSettings& settings) {
    // The key and chain block are copied so that the next call can tell whether the schedules
    // still fit.
    struct Keyed {
        std::string key, chain;
        CRijndael cipher;
    };
    // One cipher per thread: the chain block changes during a call, and threads sharing it would
    // disturb each other's chaining.
    thread_local Keyed keyed;
    if (!keyed.cipher.keyInitialised() || keyed.key != settings.key ||
        keyed.chain != settings.chain) {
        // Reads 16 bytes from each string without checking their sizes; both callers test valid()
        // first.
        keyed.cipher.MakeKey(settings.key.data(), settings.chain.data(), 16, 16);
        keyed.key = settings.key;
        keyed.chain = settings.chain;
    }
    // A previous call leaves its last chain block behind. Without the reset the same text would
    // encipher differently each time, and Decrypt would garble the first block.
    keyed.cipher.ResetChain();
    return keyed.cipher;
}

}  // namespace

// For example 0x3D gives '3' and 'd'.
void hexchar(unsigned char c, unsigned char& high, unsigned char& low) {
    constexpr char lower[] = "0123456789abcdef";
    high = static_cast<unsigned char>(lower[c >> 4]);
    low = static_cast<unsigned char>(lower[c & 15]);
}

bool EncryptUtil::setCipherSettings(const CipherSettings& settings) {
    if (!settings.valid()) return false;
    settingsSlot() = settings;
    return true;
}

const CipherSettings& EncryptUtil::cipherSettings() {
    return settingsSlot();
}

std::string EncryptUtil::Encrypt(const std::string& text) {
    return Encrypt(text, settingsSlot());
}

std::string EncryptUtil::Encrypt(const std::string& text, const CipherSettings& settings) {
    if (!settings.valid()) return {};
    // Rounds up to whole blocks: 1 to 16 bytes give 16, 17 give 32. A text that fills its last
    // block gets no extra padding block.
    const size_t length = (text.size() + 15) / 16 * 16;
    if (length == 0) return {};
    std::vector<char> plain(length, '\0');
    // Copying stops at the first zero byte, but the length still follows the full size: 20 bytes
    // with a zero at index 2 give two blocks, holding two text bytes and zeros.
    std::memcpy(plain.data(), text.data(), strnlen(text.c_str(), text.size()));
    std::vector<char> sealed(length);
    CRijndael& cipher = keyedCipher(settings);
    cipher.Encrypt(plain.data(), sealed.data(), length, CRijndael::CBC);
    std::string hex(2 * length, '0');
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(sealed[i]);
        hex[2 * i] = kUpperHex[byte >> 4];
        hex[2 * i + 1] = kUpperHex[byte & 15];
    }
    return hex;
}

std::string EncryptUtil::Decrypt(const std::string& hex) {
    return Decrypt(hex, settingsSlot());
}

std::string EncryptUtil::Decrypt(const std::string& hex, const CipherSettings& settings) {
    if (!settings.valid()) return {};
    // Rounds up to whole 32-character blocks: 40 characters become 64, which is 32 bytes. The
    // added zero characters are no hex digits and so decode to zero bytes.
    const size_t length = (hex.size() + 31) / 32 * 32;
    if (length == 0) return {};
    std::vector<char> text(length, '\0');
    std::memcpy(text.data(), hex.data(), hex.size());
    const size_t bytes = length / 2;
    std::vector<unsigned char> sealed(bytes);
    HexStr2CharStr(text.data(), sealed.data(), bytes);
    // The extra byte stays zero, so building the string from a plain pointer ends inside the
    // buffer even when no deciphered byte is zero.
    std::vector<char> plain(bytes + 1, '\0');
    CRijndael& cipher = keyedCipher(settings);
    cipher.Decrypt(reinterpret_cast<const char*>(sealed.data()), plain.data(), bytes,
                   CRijndael::CBC);
    return std::string(plain.data());
}

std::string EncryptUtil::base64_encode(const std::string& text) {
    // The encoder allocates the buffer and this method owns it, hence the delete[] once the text
    // has been copied.
    char* encoded = nullptr;
    Base64Encoder::base64_encode(reinterpret_cast<const unsigned char*>(text.c_str()),
                                 std::strlen(text.c_str()), &encoded);
    std::string result(encoded);
    delete[] encoded;
    return result;
}

std::string EncryptUtil::base64_decode(const std::string& text) {
    unsigned char buffer[kBase64DecodeLimit + 1] = {};
    size_t n = Base64Encoder::base64_decode(text.c_str(), buffer, kBase64DecodeLimit);
    const auto* bytes = reinterpret_cast<const char*>(buffer);
    // The count from the decoder bounds the search for a zero byte, so a result without one is
    // taken whole.
    return std::string(bytes, strnlen(bytes, n));
}

std::string EncryptUtil::urlencode(const std::string& text) {
    std::string out;
    // The worst case is three characters for each byte.
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // strchr also finds the terminating zero of its list, so the zero byte is excluded first
        // and comes out as "%00". A literal '+' is not in the list and becomes "%2b", which keeps
        // it apart from an encoded space.
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') ||
                           (byte != 0 && std::strchr("!'()*-._~", byte) != nullptr);
        if (plain) {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            unsigned char high, low;
            hexchar(byte, high, low);
            out += '%';
            out += static_cast<char>(high);
            out += static_cast<char>(low);
        }
    }
    return out;
}

void EncryptUtil::Char2Hex(unsigned char ch, char* hex) {
    hex[0] = kUpperHex[ch >> 4];
    hex[1] = kUpperHex[ch & 15];
    hex[2] = '\0';
}

// For example "2F" gives 2 * 16 + 15 = 47, "7G" gives 7 and "G7" gives 0.
void EncryptUtil::Hex2Char(const char* hex, unsigned char& ch) {
    int high = hexDigit(hex[0]);
    // Returning here also means that the second character is not read when the first is the end of
    // the text.
    if (high < 0) {
        ch = 0;
        return;
    }
    int low = hexDigit(hex[1]);
    ch = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
}

// Each call writes its terminating zero where the next pair begins, so the last zero ends the
// whole text. The first assignment covers a size of 0.
void EncryptUtil::CharStr2HexStr(const unsigned char* bytes, char* out, size_t size) {
    out[0] = '\0';
    for (size_t i = 0; i < size; ++i) Char2Hex(bytes[i], out + 2 * i);
}

// Does not look for the end of the text: 2 * size characters must be readable, which Decrypt
// ensures by padding.
void EncryptUtil::HexStr2CharStr(const char* hex, unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) Hex2Char(hex + 2 * i, bytes[i]);
}
