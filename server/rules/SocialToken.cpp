// Sandbox social tokens: unpadded URL-safe Base64 parts and an HMAC-SHA-256 signature.
#include "server/rules/SocialToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

namespace server {
namespace {

// Makes and checks signed text tokens that carry a social id and a name, and decodes form-encoded
// text. makeSocialToken encodes both fields, joins them with dots and appends a signature over
// that text. verifySocialToken goes the other way: it splits the token, compares the signature and
// only then decodes and checks the fields. Both sides share this alphabet, which has no dot, so a
// dot can only be a separator.
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string b64url(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char stops bytes from 0x80 up from being sign-extended over the
        // other bits of the group.
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kUrlAlphabet[(n >> 18) & 63]);
        out.push_back(kUrlAlphabet[(n >> 12) & 63]);
        // A short last group gets no padding: one byte gives two letters and two bytes give three,
        // so "a" becomes "YQ".
        if (i + 1 < bytes.size()) out.push_back(kUrlAlphabet[(n >> 6) & 63]);
        if (i + 2 < bytes.size()) out.push_back(kUrlAlphabet[n & 63]);
    }
    return out;
}

std::optional<std::string> unb64url(const std::string& text) {
    // A single leftover letter holds six bits, too few for a byte, so no encoder produces this
    // length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = -1;
        for (int i = 0; i < 64; ++i)
            if (kUrlAlphabet[i] == c) v = i;
        if (v < 0) return std::nullopt;
        // Old bits fall off the top of the unsigned accumulator, which is harmless because only
        // the lowest bits, counted by bits, are still unread.
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, so every text has one encoding.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::string hmac(const std::string& secret, const std::string& text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len);
    // The raw bytes may include zeros, so the string is built with an explicit length.
    return std::string(reinterpret_cast<char*>(mac), len);
}

std::vector<std::string> splitDots(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = s.find('.', start);
        // Empty parts are kept, so a token with an empty name still splits into four.
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Refuses ASCII control characters only. Bytes from 0x80 up pass, which lets UTF-8 names through;
// as signed chars they would count as below 0x20.
bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

std::string makeSocialToken(const SocialIdentity& who, const std::string& secret) {
    std::string body = "v1." + b64url(who.id) + "." + b64url(who.name);
    return body + "." + b64url(hmac(secret, body));
}

std::optional<SocialIdentity> verifySocialToken(const std::string& token,
                                                const std::string& secret) {
    // The longest valid token has 220 characters (3 + 86 + 1 + 86 + 1 + 43), so the limit leaves
    // room while bounding the work done on unverified text.
    if (secret.empty() || token.size() > 512) return std::nullopt;
    auto parts = splitDots(token);
    if (parts.size() != 4 || parts[0] != "v1") return std::nullopt;
    auto mac = unb64url(parts[3]);
    if (!mac) return std::nullopt;
    // The signature covers the parts as received, not a fresh encoding of the decoded fields.
    std::string expected = hmac(secret, parts[0] + "." + parts[1] + "." + parts[2]);
    // The sizes must match first, because CRYPTO_memcmp reads the same number of bytes from both
    // buffers.
    if (mac->size() != expected.size() ||
        CRYPTO_memcmp(mac->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    auto id = unb64url(parts[1]);
    auto name = unb64url(parts[2]);
    // The limits count decoded bytes. A signed token can still fail here, since makeSocialToken
    // does not check its input.
    if (!id || !name || id->empty() || id->size() > 64 || name->size() > 64) return std::nullopt;
    if (!printable(*id) || !printable(*name)) return std::nullopt;
    return SocialIdentity{*id, *name};
}

std::optional<std::string> urlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must exist: in "%2" the index i + 2 equals the size, so the text is
            // refused.
            if (i + 2 >= text.size()) return std::nullopt;
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            // Skips the two digits; the decoded character is not looked at again, so "%2B" gives a
            // plus and not a space.
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace server
