// The cipher against independent implementations on random texts of every length 0..300:
// OpenSSL's AES for 16-byte blocks, libmcrypt's Rijndael for 24- and 32-byte blocks.
#include <gtest/gtest.h>
#include <mcrypt.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "game/net/CRijndael.h"
#include "game/net/EncryptUtil.h"

namespace {

using Bytes = std::vector<char>;

// Checks CRijndael byte for byte against other libraries, then by rules it has to keep without a
// reference. The parameterised test draws key, chain block and text from a generator seeded by the
// shape, has the reference encrypt the whole blocks, compares, and deciphers back. The later tests
// compare CRijndael with itself, for chaining, modes and in-place use, or with fixed answers, for
// refused keys and round counts. In CBC and CFB a cipher object carries its chain block from call
// to call, so a message that starts afresh needs ResetChain first.
constexpr size_t kMaxLength = 300;
// Fills output buffers before a call, so bytes the cipher must leave alone can be told from bytes
// it wrote.
constexpr char kSentinel = '\x5a';

// Keeps the low eight bits of one draw per byte, so a fixed seed repeats the same bytes. With
// nonZero a drawn 0 becomes 1, for texts that a zero byte would cut short.
Bytes randomBytes(std::mt19937& rng, size_t n, bool nonZero = false) {
    Bytes out(n);
    for (char& c : out) {
        unsigned v = rng() & 0xff;
        if (nonZero && v == 0) v = 1;
        c = static_cast<char>(v);
    }
    return out;
}

const char* modeName(int mode) {
    return mode == CRijndael::CBC ? "CBC" : mode == CRijndael::CFB ? "CFB" : "ECB";
}

// Ten times the key length plus the mode makes one switch value: 24 bytes in CBC is 24 * 10 + 1 =
// 241. This relies on ECB, CBC and CFB being 0, 1 and 2; 322 is the one shape left to the default.
const EVP_CIPHER* opensslCipher(int keyLength, int mode) {
    switch (keyLength * 10 + mode) {
        case 160:
            return EVP_aes_128_ecb();
        case 161:
            return EVP_aes_128_cbc();
        case 162:
            return EVP_aes_128_cfb128();
        case 240:
            return EVP_aes_192_ecb();
        case 241:
            return EVP_aes_192_cbc();
        case 242:
            return EVP_aes_192_cfb128();
        case 320:
            return EVP_aes_256_ecb();
        case 321:
            return EVP_aes_256_cbc();
        default:
            return EVP_aes_256_cfb128();
    }
}

// OpenSSL over the whole blocks of `in`, no padding.
Bytes opensslEncrypt(const Bytes& key, const Bytes& iv, int mode, const Bytes& in) {
    Bytes out(in.size() + 32);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, opensslCipher(static_cast<int>(key.size()), mode), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    // Without this OpenSSL would add a whole block to an ECB or CBC text that already ends on a
    // block boundary, and the lengths would no longer match.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0, tail = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(in.data()),
                      static_cast<int>(in.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + tail);
    return out;
}

// libmcrypt's Rijndael with the given block size; "ncfb" is its full-block CFB.
Bytes mcryptEncrypt(int blockSize, const Bytes& key, const Bytes& iv, int mode, Bytes data) {
    // The number in libmcrypt's name is the block size in bits, 24 * 8 = 192, not the key length,
    // which is passed separately below.
    std::string algorithm = blockSize == 24 ? "rijndael-192" : "rijndael-256";
    std::string modeText = mode == CRijndael::CBC ? "cbc" : mode == CRijndael::CFB ? "ncfb" : "ecb";
    MCRYPT td = mcrypt_module_open(algorithm.data(), nullptr, modeText.data(), nullptr);
    EXPECT_TRUE(td != nullptr) << algorithm << " " << modeText;
    // EXPECT does not leave the function, so a missing module has to return here before td is
    // used.
    if (td == nullptr) return {};
    // libmcrypt takes pointers to non-const data, so it gets copies and the caller's key and chain
    // block stay as they were for CRijndael.
    Bytes keyCopy = key, ivCopy = iv;
    EXPECT_EQ(mcrypt_generic_init(td, keyCopy.data(), static_cast<int>(key.size()), ivCopy.data()),
              0);
    if (!data.empty()) mcrypt_generic(td, data.data(), static_cast<int>(data.size()));
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    return data;
}

// Lengths are in bytes. allShapes fills this by position, so the key length has to stay ahead of
// the block size.
struct Shape {
    int keyLength;
    int blockSize;
    int mode;
};

std::vector<Shape> allShapes() {
    std::vector<Shape> shapes;
    for (int block : {16, 24, 32})
        for (int key : {16, 24, 32})
            for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB})
                shapes.push_back({key, block, mode});
    return shapes;
}

class CipherAgainstReference : public ::testing::TestWithParam<Shape> {};

TEST_P(CipherAgainstReference, EveryLengthMatchesAndDeciphersBack) {
    const Shape shape = GetParam();
    // Seeding from the shape gives a test the same bytes when it is run alone. Key 16, block 24
    // and mode 1 give 16000 + 240 + 1 = 16241.
    std::mt19937 rng(shape.keyLength * 1000 + shape.blockSize * 10 + shape.mode);
    for (size_t n = 0; n <= kMaxLength; ++n) {
        SCOPED_TRACE(::testing::Message() << "length " << n);
        Bytes key = randomBytes(rng, shape.keyLength);
        Bytes iv = randomBytes(rng, shape.blockSize);
        Bytes plain = randomBytes(rng, n);
        // Integer division drops the partial block: 50 bytes in blocks of 24 give 50 / 24 * 24 =
        // 48, and the last 2 never reach the reference.
        const size_t whole = n / shape.blockSize * shape.blockSize;
        Bytes wholePlain(plain.begin(), plain.begin() + whole);
        Bytes expected = shape.blockSize == 16
                             ? opensslEncrypt(key, iv, shape.mode, wholePlain)
                             : mcryptEncrypt(shape.blockSize, key, iv, shape.mode, wholePlain);
        ASSERT_EQ(expected.size(), whole);

        CRijndael cipher;
        ASSERT_TRUE(cipher.MakeKey(key.data(), iv.data(), shape.keyLength, shape.blockSize));
        Bytes sealed(n, kSentinel);
        ASSERT_TRUE(cipher.Encrypt(plain.data(), sealed.data(), n, shape.mode));
        ASSERT_EQ(Bytes(sealed.begin(), sealed.begin() + whole), expected);
        // A trailing partial block is left as it was.
        ASSERT_EQ(Bytes(sealed.begin() + whole, sealed.end()), Bytes(n - whole, kSentinel));

        // Encrypting has moved the chain on to the last cipher block; deciphering must start from
        // the original one, or the first block comes out wrong in CBC and CFB.
        cipher.ResetChain();
        Bytes opened(n, kSentinel);
        ASSERT_TRUE(cipher.Decrypt(sealed.data(), opened.data(), n, shape.mode));
        ASSERT_EQ(Bytes(opened.begin(), opened.begin() + whole), wholePlain);
    }
}

INSTANTIATE_TEST_SUITE_P(AllShapes, CipherAgainstReference, ::testing::ValuesIn(allShapes()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores; one shape
                             // reads key24_block16_CBC.
                             return "key" + std::to_string(info.param.keyLength) + "_block" +
                                    std::to_string(info.param.blockSize) + "_" +
                                    modeName(info.param.mode);
                         });

// Gives the upper-case form that EncryptUtil::Encrypt returns. The cast comes before the shift
// because a negative char would otherwise give a negative index.
std::string upperHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// The payload cipher is AES-128-CBC over the zero-padded text with the key and chain settings.
TEST(PayloadCipherAgainstOpenSsl, EveryLengthMatchesAndRoundTrips) {
    const CipherSettings settings = EncryptUtil::cipherSettings();
    Bytes key(settings.key.begin(), settings.key.end());
    Bytes iv(settings.chain.begin(), settings.chain.end());
    std::mt19937 rng(7);
    for (size_t n = 0; n <= kMaxLength; ++n) {
        SCOPED_TRACE(::testing::Message() << "length " << n);
        Bytes text = randomBytes(rng, n, /*nonZero=*/true);
        Bytes padded = text;
        // Rounds up to whole blocks: 17 gives (17 + 15) / 16 * 16 = 32, while 16 stays 16, so a
        // full last block gets no padding block after it.
        padded.resize((n + 15) / 16 * 16, '\0');
        std::string plain(text.begin(), text.end());
        std::string hex = EncryptUtil::Encrypt(plain);
        ASSERT_EQ(hex, upperHex(opensslEncrypt(key, iv, CRijndael::CBC, padded)));
        ASSERT_EQ(EncryptUtil::Decrypt(hex), plain);
    }
}

// One cipher takes 64 bytes in a single call, the other in two calls of 32; equal results show
// that the second call goes on from the chain the first one left. ECB is not tried, as it has no
// chain.
TEST(CipherChain, CarriesOverCallsUntilReset) {
    std::mt19937 rng(11);
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
        SCOPED_TRACE(modeName(mode));
        Bytes key = randomBytes(rng, 16), iv = randomBytes(rng, 16), plain = randomBytes(rng, 64);
        CRijndael whole, split;
        whole.MakeKey(key.data(), iv.data(), 16, 16);
        split.MakeKey(key.data(), iv.data(), 16, 16);
        Bytes once(64), twice(64);
        whole.Encrypt(plain.data(), once.data(), 64, mode);
        split.Encrypt(plain.data(), twice.data(), 32, mode);
        split.Encrypt(plain.data() + 32, twice.data() + 32, 32, mode);
        EXPECT_EQ(once, twice);
        // Without a reset the next call goes on from the last block; after it, it starts again.
        Bytes again(16), restarted(16);
        split.Encrypt(plain.data(), again.data(), 16, mode);
        EXPECT_NE(Bytes(once.begin(), once.begin() + 16), again);
        split.ResetChain();
        split.Encrypt(plain.data(), restarted.data(), 16, mode);
        EXPECT_EQ(Bytes(once.begin(), once.begin() + 16), restarted);
    }
}

TEST(CipherModes, UnknownModeIsEcbAndInPlaceWorks) {
    std::mt19937 rng(13);
    // 96 is a multiple of both 16 and 32, so neither block size leaves a partial block that would
    // differ between buffers.
    Bytes key = randomBytes(rng, 32), iv = randomBytes(rng, 32), plain = randomBytes(rng, 96);
    for (int block : {16, 32}) {
        SCOPED_TRACE(block);
        CRijndael cipher;
        cipher.MakeKey(key.data(), iv.data(), 32, block);
        Bytes ecb(96), odd(96);
        cipher.Encrypt(plain.data(), ecb.data(), 96, CRijndael::ECB);
        cipher.Encrypt(plain.data(), odd.data(), 96, 7);
        EXPECT_EQ(ecb, odd);
        for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
            Bytes apart(96), inPlace = plain;
            cipher.ResetChain();
            cipher.Encrypt(plain.data(), apart.data(), 96, mode);
            cipher.ResetChain();
            cipher.Encrypt(inPlace.data(), inPlace.data(), 96, mode);
            EXPECT_EQ(apart, inPlace) << modeName(mode);
            cipher.ResetChain();
            // In CBC and CFB each cipher block is still needed for the block after it, by which
            // time its place already holds plain text, so the cipher has to keep a copy.
            cipher.Decrypt(inPlace.data(), inPlace.data(), 96, mode);
            EXPECT_EQ(inPlace, plain) << modeName(mode);
        }
    }
}

TEST(CipherKey, RefusedLengthsLeaveNoKeyAndCipherNothing) {
    const char key[32] = "0123456789abcdef0123456789abcde";
    for (auto [keyLength, blockSize] : {std::pair{20, 16}, {16, 8}, {0, 16}, {33, 32}}) {
        CRijndael cipher;
        EXPECT_FALSE(cipher.MakeKey(key, key, keyLength, blockSize));
        Bytes out(32, kSentinel);
        EXPECT_FALSE(cipher.Encrypt(key, out.data(), 32, CRijndael::CBC));
        EXPECT_FALSE(cipher.DecryptBlock(key, out.data()));
        // Returning false is not enough: the output must also be untouched by both refused calls.
        EXPECT_EQ(out, Bytes(32, kSentinel));
    }
}

TEST(CipherKey, RoundsFollowKeyAndBlockSize) {
    const char key[33] = "0123456789abcdef0123456789abcdef";
    // The count is the larger of key and block length in 4-byte words, plus 6: a 16-byte key with
    // a 24-byte block gives max(4, 6) + 6 = 12.
    const int expected[3][3] = {{10, 12, 14}, {12, 12, 14}, {14, 14, 14}};  // [key][block]
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 3; ++b) {
            CRijndael cipher;
            cipher.MakeKey(key, key, 16 + 8 * k, 16 + 8 * b);
            EXPECT_EQ(cipher.rounds(), expected[k][b]) << k << " " << b;
        }
}

}  // namespace
