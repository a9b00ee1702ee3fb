// Store receipts: the sandbox key pair verifies, anything else does not, and the data must be a
// purchase record; the catalogue's packs and file.
#include "server/rules/Receipt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <sstream>

#include "server/rules/Catalogue.h"

namespace server {
namespace {

// Yields an empty string when the file can't be opened, since a failed stream is not reported
// here; the caller has to check for empty before signing with it.
std::string sandboxPrivateKey() {
    std::ifstream in(OVANTIS_SANDBOX_DIR "/store-private.pem");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes a fresh 2048-bit RSA pair on each call and returns its private half as unencrypted PEM, so
// a signature made with it is well formed but belongs to another key.
std::string otherPrivateKey() {
    EVP_PKEY* k = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, which has no terminating zero: the text must be
    // copied by length, and before BIO_free.
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, size_t(n));
    BIO_free(bio);
    EVP_PKEY_free(k);
    return pem;
}

Purchase sample() {
    return {"GPA.1234-5678", "com.corvane.Ovantis", "com.corvane.ovantis.iap.coins1000",
            1700000000123, "token-abc"};
}

// The matching pair has to pass first: without that, the refusals further down could come from a
// verifier that accepts nothing.
TEST(ReceiptTest, TheSandboxPairVerifiesAndNothingElseDoes) {
    ReceiptVerifier v(kSandboxStorePublicKeyPem);
    ASSERT_TRUE(v.ok());
    const std::string key = sandboxPrivateKey();
    ASSERT_FALSE(key.empty()) << "server/sandbox/store-private.pem";
    std::string data = purchaseDataJson(sample());
    EXPECT_EQ(data.find(' '), std::string::npos);
    EXPECT_EQ(data.find("::"), std::string::npos);
    std::string sig = signPurchaseData(data, key);
    ASSERT_FALSE(sig.empty());
    auto p = v.verify(data, sig);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->productId, "com.corvane.ovantis.iap.coins1000");
    EXPECT_EQ(p->purchaseToken, "token-abc");
    EXPECT_EQ(p->purchaseTime, 1700000000123);

    // Another key, changed data, a changed or malformed signature.
    EXPECT_FALSE(v.verify(data, signPurchaseData(data, otherPrivateKey())));
    // The replacement has the same length and leaves a complete record, so only the signature,
    // made over the old text, can give the change away.
    std::string changed = data;
    changed.replace(changed.find("coins1000"), 9, "coins5000");
    EXPECT_FALSE(v.verify(changed, sig));
    std::string flipped = sig;
    // Swaps in another letter of the base64 alphabet, and the condition makes sure it differs from
    // the one there; the text still decodes, but to other bytes.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(v.verify(data, flipped));
    for (const char* bad : {"", "not base64!", "QUJD", "===="}) EXPECT_FALSE(v.verify(data, bad));

    // Signed, but not a purchase record.
    for (
        const char* text :
        {"[]", "{}", "not json",
         R"({"orderId":"o","packageName":"p","productId":"x","purchaseToken":"t"})",
         R"({"orderId":"o","packageName":"p","productId":"x","purchaseTime":"1","purchaseToken":"t"})",
         R"({"orderId":"o","packageName":"p","productId":"x","purchaseTime":1,"purchaseToken":""})"}) {
        // Signed with the right key, so the refusal has to come from reading the record: among
        // others a missing purchaseTime, one given as a string, and an empty purchaseToken.
        EXPECT_FALSE(v.verify(text, signPurchaseData(text, key))) << text;
    }

    // A key that is not an RSA public key is not usable.
    EXPECT_FALSE(ReceiptVerifier("").ok());
    EXPECT_FALSE(
        ReceiptVerifier("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n").ok());
}

TEST(CatalogueTest, PacksCreditWhatTheirCardsShow) {
    // The six counts add up to the pack's size, and no two differ by more than one. The remainder
    // does not simply go to the first slots: 9 is one each plus three more, in the third to fifth.
    EXPECT_EQ(powerItemPack(3), (std::array<int64_t, 6>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(powerItemPack(9), (std::array<int64_t, 6>{1, 1, 2, 2, 2, 1}));
    EXPECT_EQ(powerItemPack(20), (std::array<int64_t, 6>{3, 3, 4, 4, 3, 3}));
    EXPECT_EQ(powerItemPack(40), (std::array<int64_t, 6>{7, 6, 7, 7, 7, 6}));
    EXPECT_EQ(powerItemPack(0), (std::array<int64_t, 6>{}));

    Catalogue c;
    const Product* p = c.find("com.corvane.ovantis.iap.power20");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sale, Product::Sale::PowerItems);
    EXPECT_EQ(p->priceCoins, 3500);
    p = c.find("com.corvane.ovantis.iap.keys50");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sale, Product::Sale::Keys);
    EXPECT_EQ(p->grant.keys, 50);
    EXPECT_EQ(p->priceCoins, 7000);
    struct Store {
        const char* id;
        int64_t coins, chips;
    };
    // The number in an id is not always the amount credited: coins10000 gives 10900 and chips100
    // gives 120.
    for (Store s : {Store{"coins1000", 1000, 0}, Store{"coins10000", 10900, 0},
                    Store{"coins100000", 130000, 0}, Store{"chips100", 0, 120},
                    Store{"chips1000", 0, 1400}}) {
        p = c.find(std::string("com.corvane.ovantis.iap.") + s.id);
        ASSERT_TRUE(p) << s.id;
        EXPECT_EQ(p->sale, Product::Sale::Store);
        EXPECT_EQ(p->grant.coins, s.coins);
        EXPECT_EQ(p->grant.chips, s.chips);
    }
    // This product credits no currency or items itself; what it gives is one tournament set.
    p = c.find(kReplayProduct);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tournamentSets, 1);
    EXPECT_TRUE(p->grant.isZero());
    EXPECT_FALSE(c.find("com.corvane.ovantis.iap.power5"));
}

TEST(CatalogueTest, TheFileAddsEventProductsOrIsRefusedWhole) {
    Catalogue c;
    size_t before = c.size();
    // An empty string means the file was accepted. One id is new and the other already exists, so
    // the size grows by one and the existing product is replaced, its coins going from 1000 to
    // 1200.
    EXPECT_EQ(c.addFromJson(R"({"products": [
        {"id": "event.pyramid", "coins": 2500, "chips": 20, "power_items": 6},
        {"id": "com.corvane.ovantis.iap.coins1000", "coins": 1200}]})"),
              "");
    EXPECT_EQ(c.size(), before + 1);
    const Product* p = c.find("event.pyramid");
    ASSERT_TRUE(p);
    // The entry names no sale, which makes it a Store product; its 6 power items are spread as one
    // of each.
    EXPECT_EQ(p->sale, Product::Sale::Store);
    EXPECT_EQ(p->grant.coins, 2500);
    EXPECT_EQ(p->grant.items, (std::array<int64_t, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(c.find("com.corvane.ovantis.iap.coins1000")->grant.coins, 1200);

    // An id may replace a product already in the catalogue but may not appear twice in one file.
    for (const char* bad :
         {"", "[]", R"({"products": {}})", R"({"products": [{"coins": 1}]})",
          R"({"products": [{"id": "x"}]})", R"({"products": [{"id": "x", "coins": -1}]})",
          R"({"products": [{"id": "x", "coins": 1.5}]})",
          R"({"products": [{"id": "x", "sale": "keys", "keys": 5}]})",
          R"({"products": [{"id": "x", "sale": "store", "price_coins": 5, "keys": 5}]})",
          R"({"products": [{"id": "x", "sale": "gift", "keys": 5}]})",
          R"({"products": [{"id": "x", "keys": 5}, {"id": "x", "keys": 6}]})",
          R"({"products": [{"id": "y", "keys": 5}, 7]})"}) {
        EXPECT_NE(c.addFromJson(bad), "") << bad;
    }
    // In the last text the entry for y is good and comes before the bad one, so finding it here
    // would mean entries were applied before the whole list was checked.
    EXPECT_FALSE(c.find("y")) << "a refused file changes nothing";
}

}  // namespace
}  // namespace server
