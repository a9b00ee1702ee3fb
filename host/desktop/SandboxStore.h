// The desktop's sandbox store: purchase records as compact JSON (orderId, packageName, productId,
// purchaseTime, purchaseToken) signed with the sandbox private key (RSA-2048, SHA-256, Base64
// signature), and the file of purchases whose log the server has not acknowledged yet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The private half of the sandbox store key pair; the server's store public key setting
// defaults to its public half. Only for the sandbox: a deployment points the setting
// host.store_private_key_file at a key of its own.
extern const char* const kSandboxStorePrivateKeyPem;

struct SandboxPurchase {
    std::string data;       // the compact JSON the store signed
    std::string signature;  // Base64 of the RSA SHA-256 signature over data
    int userId = 0;
};

// A product id the store sells: 1 to 256 printable ASCII characters without spaces, quotes,
// backslashes or colons, so that it stands in the JSON and the "::" payload as it is.
bool isSellableProductId(const std::string& productId);

// What the sandbox store lists for a product, as a store shows it in its confirmation: the
// product's name and price. The listing stands for a real store's catalogue, where the
// products are entered with their names and prices.
struct SandboxListing {
    std::string name;   // "10,900 Coins"
    std::string price;  // "$9.99"
};
// The listing of `productId`; nothing for a product the sandbox store does not list.
std::optional<SandboxListing> sandboxListing(const std::string& productId);

// {"orderId":"...","packageName":"...","productId":"...","purchaseTime":N,"purchaseToken":"..."}
std::string purchaseDataJson(const std::string& orderId, const std::string& packageName,
                             const std::string& productId, int64_t purchaseTimeMs,
                             const std::string& purchaseToken);

// Base64 signature of `data` with a PEM RSA private key; nothing when the key is not one.
std::optional<std::string> signPurchaseData(const std::string& data,
                                            const std::string& privateKeyPem);

// `count` random bytes from the system's generator as lower-case hex.
std::string randomHex(std::size_t count);

// Purchases not yet acknowledged by the server, kept in one JSON file (written atomically). A
// file that is not one of ours is warned about and set aside as "<file>.damaged".
class PendingPurchases {
public:
    explicit PendingPurchases(std::string path) : path_(std::move(path)) {}

    std::vector<SandboxPurchase> load() const;
    bool add(const SandboxPurchase& purchase) const;
    // Removes the purchase with this data; true when it was there.
    bool remove(const std::string& data) const;
    const std::string& path() const { return path_; }

private:
    bool save(const std::vector<SandboxPurchase>& purchases) const;
    std::string path_;
};

}  // namespace host
