// The request envelope as the server reads it: upper-case hex, AES-128-CBC with the cipher key and
// chain block (zero padding, no PKCS padding), Base64, then fields separated by "::". Written on
// OpenSSL, independently of the game's own cipher code, so that the two check each other.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace server {

struct CipherKeys {
    std::string key;    // 16 bytes
    std::string chain;  // 16 bytes
};

// The payload text of an enveloped value, or nothing when the value is not an envelope: empty,
// not hex, not whole 16-byte blocks, not Base64 after deciphering, or holding a zero byte.
std::optional<std::string> openEnvelope(const std::string& hex, const CipherKeys& keys);

// The reverse, as a client builds it (spaces are not removed here): for tests, tools and the
// benchmark client.
std::string sealEnvelope(const std::string& payload, const CipherKeys& keys);

// Strict Base64 (RFC 4648 alphabet, '=' padding only at the end, length a multiple of 4).
std::optional<std::string> decodeBase64(const std::string& text);
std::string encodeBase64(const std::string& bytes);

// The payload split at every "::" (an empty text gives one empty field).
std::vector<std::string> splitFields(const std::string& payload);

// A decimal integer exactly as the game writes one ("%d"): an optional '-', then digits, within
// the signed 32-bit range. Anything else (spaces, '+', empty, overflow) is nothing.
std::optional<int> parseInt32(const std::string& text);

}  // namespace server
