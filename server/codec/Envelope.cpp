// The request envelope on OpenSSL EVP (AES-128-CBC without padding) and a strict Base64 codec.
#include "server/codec/Envelope.h"

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <memory>

namespace server {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's 6-bit value, or -1 outside the alphabet.
const std::array<int, 256> kDecode = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
}();

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // the game writes upper-case digits only
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::string> aes(const std::string& in, const CipherKeys& keys, bool encrypt) {
    if (keys.key.size() != 16 || keys.chain.size() != 16 || in.size() % 16 != 0)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    auto key = reinterpret_cast<const unsigned char*>(keys.key.data());
    auto iv = reinterpret_cast<const unsigned char*>(keys.chain.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::string out(in.size() + 16, '\0');
    int len = 0, tail = 0;
    auto o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), o + len, &tail) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(len + tail));
    return out;
}

}  // namespace

std::optional<std::string> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=') {
                // Padding only in the last group, only at its end, at most two.
                if (i + 4 != text.size() || j < 2) return std::nullopt;
                ++pad;
                v[j] = 0;
                continue;
            }
            if (pad > 0) return std::nullopt;
            int value = kDecode[static_cast<unsigned char>(c)];
            if (value < 0) return std::nullopt;
            v[j] = value;
        }
        unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) |
                     unsigned(v[3]);
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
    }
    return out;
}

std::string encodeBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

std::optional<std::string> openEnvelope(const std::string& hex, const CipherKeys& keys) {
    if (hex.empty() || hex.size() % 32 != 0) return std::nullopt;
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = hexValue(hex[2 * i]);
        int lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    auto plain = aes(bytes, keys, false);
    if (!plain) return std::nullopt;
    // The sender pads with zero bytes to whole blocks: everything from the first zero on must be
    // padding, and a whole block of padding is never sent.
    size_t end = plain->find('\0');
    if (end == std::string::npos) end = plain->size();
    for (size_t i = end; i < plain->size(); ++i) {
        if ((*plain)[i] != '\0') return std::nullopt;
    }
    if (plain->size() - end >= 16) return std::nullopt;
    plain->resize(end);
    auto text = decodeBase64(*plain);
    if (!text || text->find('\0') != std::string::npos) return std::nullopt;
    return text;
}

std::string sealEnvelope(const std::string& payload, const CipherKeys& keys) {
    std::string b64 = encodeBase64(payload);
    size_t padded = (b64.size() + 15) / 16 * 16;
    b64.resize(padded, '\0');
    auto cipher = aes(b64, keys, true);
    if (!cipher) return "";
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(cipher->size() * 2);
    for (unsigned char c : *cipher) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::vector<std::string> splitFields(const std::string& payload) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t at = payload.find("::", start);
        if (at == std::string::npos) {
            fields.push_back(payload.substr(start));
            return fields;
        }
        fields.push_back(payload.substr(start, at - start));
        start = at + 2;
    }
}

std::optional<int> parseInt32(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* b = text.data();
    const char* e = b + text.size();
    if (*b == '-' && text.size() == 1) return std::nullopt;
    int v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return std::nullopt;
    return v;
}

}  // namespace server
