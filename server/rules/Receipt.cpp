// Receipt verification with OpenSSL's EVP interface, and the signing side for tests.
#include "server/rules/Receipt.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

#include "server/codec/Envelope.h"

namespace server {

// Checks that purchase data was signed with a store's private key and turns it into a Purchase,
// and can also build and sign such data. The constructor parses the PEM text once and keeps the
// key if it is usable; without one, verify refuses all input. The signature covers the text itself
// and not its parsed fields, so what purchaseDataJson returns must reach signPurchaseData and
// verify byte for byte.
const char* const kSandboxStorePublicKeyPem = R"pem(-----BEGIN PUBLIC KEY-----
MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAm0IpsAzA5fqLe+0aekWt
CZtqq5WV8pUecsaO0NBsQ62G744ZxtM2oCDbP3Gm7QG6GBpwHdZTywSOo+8MTDbS
+28PwtxPjQJgiAN8qiTzOAtlJAV4qmUJ2gUdbfZPSLot5jZDF48dR58WcbglfrEQ
kQFQTvq4c3nSTTSznHJwV75DOzqRi9yYwXLvQnBSviA4O/F3cU7eE4epK9xXGqAy
Phj+Yq1qj9axk4XMthILe+HeMn6it8qI/o2udjaNo13zDDuzU42RNG3M/DwEPSJ0
8bFkl9EzWpoSMbreY9eKCXtJwPZzpha2F/aG3oaUyXsg2KZWPKdn+Wd94GWbke+D
4QIDAQAB
-----END PUBLIC KEY-----
)pem";

// Owns the OpenSSL key, so destroying the verifier frees it. Defining the type here keeps
// OpenSSL's headers out of Receipt.h.
struct ReceiptVerifier::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

ReceiptVerifier::ReceiptVerifier(const std::string& publicKeyPem) {
    BIO* bio = BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size()));
    if (!bio) return;
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!pkey) return;
    // A key of another type, such as EC, or an RSA key under 2048 bits is freed by hand, as no Key
    // owns it yet. key_ then stays null and ok() returns false.
    if (EVP_PKEY_base_id(pkey) != EVP_PKEY_RSA || EVP_PKEY_bits(pkey) < 2048) {
        EVP_PKEY_free(pkey);
        return;
    }
    key_ = std::make_unique<Key>();
    key_->pkey = pkey;
}

// Defined here because unique_ptr needs the complete Key type to delete it.
ReceiptVerifier::~ReceiptVerifier() = default;

bool ReceiptVerifier::sameKey(const ReceiptVerifier& other) const {
    // EVP_PKEY_eq can return negative values for keys it cannot compare, so the result is tested
    // against 1. Two verifiers without a key do not count as the same.
    return key_ && other.key_ && EVP_PKEY_eq(key_->pkey, other.key_->pkey) == 1;
}

namespace {

bool signatureVerifies(EVP_PKEY* pkey, const std::string& data, const std::string& signature) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return false;
    // OpenSSL may report errors as negative numbers, which a plain truth test would take for
    // success. No padding is set, so RSA uses the PKCS #1 v1.5 default, as signPurchaseData does.
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pkey) == 1 &&
              EVP_DigestVerify(
                  ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                  reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Expects v to be an object, as FindMember requires. The limit of 256 counts UTF-8 bytes, so a
// text with accented letters reaches it with fewer characters.
std::optional<std::string> textField(const rapidjson::Value& v, const char* key) {
    auto m = v.FindMember(key);
    if (m == v.MemberEnd() || !m->value.IsString()) return std::nullopt;
    size_t n = m->value.GetStringLength();
    if (n == 0 || n > 256) return std::nullopt;
    return std::string(m->value.GetString(), n);
}

}  // namespace

std::optional<Purchase> ReceiptVerifier::verify(const std::string& data,
                                                const std::string& signatureBase64) const {
    // The size limits come before any decoding or RSA work. A 2048-bit key's signature is 256
    // bytes, or 344 characters of padded Base64, well within the limit.
    if (!key_ || data.empty() || data.size() > 4096 || signatureBase64.size() > 2048)
        return std::nullopt;
    auto signature = decodeBase64(signatureBase64);
    if (!signature || signature->empty()) return std::nullopt;
    // Checked over the raw bytes before parsing, so the JSON parser sees nothing that is unsigned.
    if (!signatureVerifies(key_->pkey, data, *signature)) return std::nullopt;
    rapidjson::Document d;
    d.Parse(data.c_str(), data.size());
    if (d.HasParseError() || !d.IsObject()) return std::nullopt;
    Purchase p;
    auto order = textField(d, "orderId");
    auto package = textField(d, "packageName");
    auto product = textField(d, "productId");
    auto token = textField(d, "purchaseToken");
    auto time = d.FindMember("purchaseTime");
    // A time written as 1.0 or in quotes fails IsInt64. Additional members are ignored.
    if (!order || !package || !product || !token || time == d.MemberEnd() || !time->value.IsInt64())
        return std::nullopt;
    p.orderId = *order;
    p.packageName = *package;
    p.productId = *product;
    p.purchaseToken = *token;
    p.purchaseTime = time->value.GetInt64();
    return p;
}

std::string signPurchaseData(const std::string& data, const std::string& privateKeyPem) {
    BIO* bio = BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size()));
    if (!bio) return "";
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!pkey) return "";
    std::string out;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    // The first EVP_DigestSign has no buffer and sets len to the largest possible size; the second
    // signs and sets len to the bytes written. Any failure leaves out empty.
    if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, pkey) == 1 &&
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1) {
        std::vector<unsigned char> sig(len);
        if (EVP_DigestSign(ctx, sig.data(), &len,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1)
            out = encodeBase64(std::string(reinterpret_cast<char*>(sig.data()), len));
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return out;
}

std::string purchaseDataJson(const Purchase& p) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    auto text = [&](const char* key, const std::string& v) {
        w.Key(key);
        w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    };
    // The member order decides the bytes that get signed, so changing it changes the signature for
    // the same purchase.
    w.StartObject();
    text("orderId", p.orderId);
    text("packageName", p.packageName);
    text("productId", p.productId);
    w.Key("purchaseTime");
    w.Int64(p.purchaseTime);
    text("purchaseToken", p.purchaseToken);
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace server
