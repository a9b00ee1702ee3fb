// Store purchases as the desktop host's sandbox store signs them: compact JSON purchase data
// (orderId, packageName, productId, purchaseTime, purchaseToken) and a Base64 RSA-2048 SHA-256
// signature over its exact bytes, verified with the store's public key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace server {

struct Purchase {
    std::string orderId;
    std::string packageName;
    std::string productId;
    int64_t purchaseTime = 0;  // milliseconds since the epoch, as the store writes it
    std::string purchaseToken;
};

// The public half of the documented sandbox store key pair (server/sandbox/store-public.pem; the
// private half, store-private.pem, is the desktop host's). The default of the store public key
// setting; a deployment that talks to a real store replaces it.
extern const char* const kSandboxStorePublicKeyPem;

class ReceiptVerifier {
public:
    // Reads a PEM public key (RSA); ok() is false when the text is not one.
    explicit ReceiptVerifier(const std::string& publicKeyPem);
    ~ReceiptVerifier();
    ReceiptVerifier(const ReceiptVerifier&) = delete;
    ReceiptVerifier& operator=(const ReceiptVerifier&) = delete;

    bool ok() const { return key_ != nullptr; }
    // Whether both hold the same key (however their PEM texts are laid out).
    bool sameKey(const ReceiptVerifier& other) const;

    // The purchase when the signature verifies over the data and the data is a purchase record
    // with every field of the right type (texts of 1 to 256 characters, an integer time);
    // nothing otherwise. Safe to call from several threads at once.
    std::optional<Purchase> verify(const std::string& data,
                                   const std::string& signatureBase64) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// Signs purchase data with a PEM private key (Base64 signature), as the sandbox store does: for
// tests and the load benchmark. Empty when the key cannot be read.
std::string signPurchaseData(const std::string& data, const std::string& privateKeyPem);

// The compact purchase data for the fields (no spaces, no "::").
std::string purchaseDataJson(const Purchase& p);

}  // namespace server
