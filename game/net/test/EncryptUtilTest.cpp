// The payload cipher's text rules, the Base64 codec, URL encoding and the hex helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/net/Base64Encoder.h"
#include "game/net/CRijndael.h"
#include "game/net/EncryptUtil.h"

namespace {

using namespace std::string_literals;

std::string upperHex(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        char pair[3];
        EncryptUtil::Char2Hex(static_cast<unsigned char>(c), pair);
        out += pair;
    }
    return out;
}

// Known answers computed apart from this code, with OpenSSL's command line over the zero-padded
// text: openssl enc -aes-128-cbc -nopad -K <key as hex> -iv <chain block as hex>. They fail for
// a cipher in another mode (ECB), with another key or chain block, or with other padding.
TEST(EncryptUtil, KnownAnswers) {
    const CipherSettings other{"0123456789abcdef", "fedcba9876543210"};
    const struct {
        std::string text;
        CipherSettings settings;
        std::string hex;
    } cases[] = {
        {"1::2", {}, "79DBEC26FA95105BEB1010FAB900D514"},
        {"0123456789abcdef", {}, "58AB785622D1C2FAA99458B351539A38"},
        {"0123456789abcdefg",
         {},
         "58AB785622D1C2FAA99458B351539A38B80B6A322EA0C97685C54652106F487E"},
        {"The pyramid holds 75 balls::B-12",
         {},
         "76CE25EDFAB6A088C4602C352F47898BC284725F12AE9C6CB57D9CEC85A627F9"},
        {"1::2", other, "2F02C3CAEB4EB7F8412F87DA593D17C5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptUtil::Encrypt(c.text, c.settings), c.hex) << c.text;
        EXPECT_EQ(EncryptUtil::Decrypt(c.hex, c.settings), c.text) << c.hex;
    }
}

// The key schedules are kept between calls: a call with another key, or the same key with
// another chain block, must not reuse them, and no call starts from the chain block an earlier
// one ended on. Known answers from openssl enc as above.
TEST(EncryptUtil, KeptKeysFollowEveryChangeOfKeyOrChain) {
    const CipherSettings standard;
    const CipherSettings otherKey{"0123456789abcdef", standard.chain};
    const CipherSettings otherChain{standard.key, "fedcba9876543210"};
    const CipherSettings both{"0123456789abcdef", "fedcba9876543210"};
    const std::pair<CipherSettings, std::string> calls[] = {
        {standard, "79DBEC26FA95105BEB1010FAB900D514"},
        {standard, "79DBEC26FA95105BEB1010FAB900D514"},
        {otherChain, "36497F37A1335928E3BDBC1C4FDCC93F"},
        {otherKey, "9CB3763A85C777CACBFBB9FE95FC3E54"},
        {both, "2F02C3CAEB4EB7F8412F87DA593D17C5"},
        {standard, "79DBEC26FA95105BEB1010FAB900D514"},
    };
    for (const auto& [settings, hex] : calls) {
        EXPECT_EQ(EncryptUtil::Encrypt("1::2", settings), hex) << settings.key << settings.chain;
        EXPECT_EQ(EncryptUtil::Decrypt(hex, settings), "1::2") << settings.key << settings.chain;
    }
}

// A cipher text cut short is read in whole 32-character groups: the missing characters count as
// zero bytes and the last group still deciphers (to noise). Expected bytes from openssl enc -d
// -nopad over the prefix with "0" characters added up to 64.
TEST(EncryptUtil, DecryptRoundsTheLengthUpToWholeBlocks) {
    const std::string sealed = "76CE25EDFAB6A088C4602C352F47898BC284725F12AE9C6CB57D9CEC85A627F9";
    const std::pair<size_t, std::string> cases[] = {
        {64, upperHex("The pyramid holds 75 balls::B-12")},
        {48, upperHex("The pyramid hold") + "D1151EAD33D308F102788B1E85BFC0DF"},
        {32, upperHex("The pyramid hold")},
    };
    for (const auto& [length, plainHex] : cases)
        EXPECT_EQ(upperHex(EncryptUtil::Decrypt(sealed.substr(0, length))), plainHex) << length;
}

// The block cipher alone: the AES-128 example of FIPS-197 (appendix C.1).
TEST(CRijndael, Aes128KnownBlock) {
    std::string key, plain;
    for (int i = 0; i < 16; ++i) {
        key += static_cast<char>(i);
        plain += static_cast<char>(i * 0x11);
    }
    CRijndael cipher;
    ASSERT_TRUE(cipher.MakeKey(key.data(), std::string(16, '\0').data(), 16, 16));
    std::string sealed(16, '\0'), back(16, '\0');
    ASSERT_TRUE(cipher.EncryptBlock(plain.data(), sealed.data()));
    EXPECT_EQ(upperHex(sealed), "69C4E0D86A7B0430D8CDB78070B4C55A");
    ASSERT_TRUE(cipher.DecryptBlock(sealed.data(), back.data()));
    EXPECT_EQ(back, plain);
}

// Pins down the results callers of EncryptUtil and Base64Encoder get, mostly through tables of
// input and expected output. Encrypted text grows by whole blocks of 16 bytes, each written as 32
// hex digits: 120 characters fill 8 blocks and give 256 digits. The cipher tests encrypt and
// decipher again, or compare two cipher texts, rather than hold fixed ones. The cipher settings
// are shared between calls, so the last test, which changes them, puts the defaults back when it
// is done.
TEST(EncryptUtil, CipherTextLengthFollowsWholeBlocks) {
    const std::pair<std::string, size_t> cases[] = {{"", 0},
                                                    {"a", 32},
                                                    {std::string(15, 'x'), 32},
                                                    {std::string(16, 'x'), 32},
                                                    {std::string(17, 'x'), 64},
                                                    {std::string(120, 'x'), 256}};
    for (const auto& [text, hexLength] : cases) {
        std::string hex = EncryptUtil::Encrypt(text);
        EXPECT_EQ(hex.size(), hexLength) << text;
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
        EXPECT_EQ(EncryptUtil::Encrypt(text), hex) << "equal texts give equal cipher texts";
        EXPECT_EQ(EncryptUtil::Decrypt(hex), text);
    }
}

TEST(EncryptUtil, ZeroBytesEndTheText) {
    // The text is taken up to its first zero byte; the padding zeros vanish on the way back.
    EXPECT_EQ(EncryptUtil::Encrypt("ab\0cd"s), EncryptUtil::Encrypt("ab"));
    EXPECT_EQ(EncryptUtil::Decrypt(EncryptUtil::Encrypt("abc\0\0"s)), "abc");
    // The length still counts the whole text: 17 bytes give two blocks.
    EXPECT_EQ(EncryptUtil::Encrypt("a\0"s + std::string(15, 'b')).size(), 64u);
}

// Two good digits give the usual byte. A bad second character leaves the first digit unshifted, so
// 7z is 7 and not 0x70; a bad first character gives 0 whatever follows it.
TEST(EncryptUtil, HexPairsFollowTheOddDigitRules) {
    const std::pair<std::string, unsigned> cases[] = {
        {"4F", 0x4F}, {"00", 0x00},    {"FF", 0xFF},
        {"9A", 0x9A}, {"0a", 0x00},  // lower case is no digit: the first digit alone
        {"7z", 0x07}, {"F\0"s, 0x0F},  {"a5", 0x00},  // first character no digit: 0
        {"G1", 0x00}, {"\0\0"s, 0x00}, {" 1", 0x00}};
    for (const auto& [pair, value] : cases) {
        // Starts at a value that no row expects, so a call that left the byte unwritten would
        // fail, even in the rows that expect 0.
        unsigned char byte = 0xEE;
        EncryptUtil::Hex2Char(pair.data(), byte);
        EXPECT_EQ(byte, value) << pair;
    }
}

TEST(EncryptUtil, DecryptReadsShortAndBadHexWithoutComplaint) {
    std::string hex = EncryptUtil::Encrypt("hello");
    ASSERT_EQ(hex.size(), 32u);
    // A missing last digit: the last pair is worth its first digit alone.
    EXPECT_EQ(EncryptUtil::Decrypt(hex.substr(0, 31)),
              EncryptUtil::Decrypt(hex.substr(0, 30) + "0" + hex[30]));
    // Lower-case hex is not read as hex.
    std::string lower = hex;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(EncryptUtil::Decrypt(lower), "hello");
    EXPECT_EQ(EncryptUtil::Decrypt(""), "");
    // No result is compared here: the odd length and the odd bytes in the next line only have to
    // be read to the end.
    EncryptUtil::Decrypt(std::string(1001, 'z'));  // meaningless, but read
    EncryptUtil::Decrypt("\0\0\xff"s);
}

TEST(EncryptUtil, HexStringHelpers) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F, 0x10};
    // Two digits for each of the 4 bytes and the closing zero make 9.
    char out[9] = "garbage";
    EncryptUtil::CharStr2HexStr(bytes, out, 4);
    EXPECT_STREQ(out, "00AB7F10");
    unsigned char back[4] = {};
    // The count is in bytes in this direction too, so 4 reads eight digits.
    EncryptUtil::HexStr2CharStr(out, back, 4);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 4),
              std::vector<unsigned char>(bytes, bytes + 4));
    char two[3];
    EncryptUtil::Char2Hex(0x0F, two);
    EXPECT_STREQ(two, "0F");
    unsigned char high, low;
    // hexchar gives lower-case digits, where Char2Hex gives upper case, and hands them over as two
    // separate characters.
    hexchar(0xAF, high, low);
    EXPECT_EQ(std::string({static_cast<char>(high), static_cast<char>(low)}), "af");
}

// Three bytes become four characters; one byte left over ends in two equals signs, two end in one.
// The row with bytes above 0x7f would fail if they were taken as negative numbers.
TEST(Base64, EncodeGroupsAndPadding) {
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"a", "YQ=="},
                                                         {"ab", "YWI="},
                                                         {"abc", "YWJj"},
                                                         {"abcd", "YWJjZA=="},
                                                         {"\xff\xfe\xfd", "//79"},
                                                         {"1::2::x", "MTo6Mjo6eA=="}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncryptUtil::base64_encode(plain), encoded);
        EXPECT_EQ(EncryptUtil::base64_decode(encoded), plain);
    }
    // The front-end measures its argument with strlen.
    EXPECT_EQ(EncryptUtil::base64_encode("ab\0cd"s), "YWI=");
}

// The returned size counts the closing zero: 4 bytes need two groups, so 2 * 4 + 1 = 9, and an
// empty input still gets 1.
TEST(Base64, EncoderAllocatesForWholeGroups) {
    for (auto [length, allocated] :
         {std::pair<size_t, size_t>{0, 1}, {1, 5}, {3, 5}, {4, 9}, {6, 9}}) {
        char* out = nullptr;
        std::string input(length, 'q');
        EXPECT_EQ(Base64Encoder::base64_encode(reinterpret_cast<const unsigned char*>(input.data()),
                                               length, &out),
                  allocated);
        EXPECT_EQ(std::strlen(out), allocated - 1);
        // The encoder hands over an array that the caller owns and has to release with delete[].
        delete[] out;
    }
}

// Bytes outside the alphabet are skipped wherever they stand, the equals sign included, and groups
// form from the values that remain. Two values left over give one byte and three give two, so
// padding is not needed to read the end.
TEST(Base64, DecoderSkipsForeignBytesAndStopsAtItsLimits) {
    const std::pair<std::string, std::string> cases[] = {
        {"YW\r\nJj", "abc"}, {"Y W J j", "abc"}, {"=Y=W=J=j=", "abc"},
        {"Y", ""},  // a lone value carries no byte
        {"!!!", ""},         {"YWJjZA", "abcd"}, {"YWJjZGU", "abcde"}};
    for (const auto& [encoded, plain] : cases)
        EXPECT_EQ(EncryptUtil::base64_decode(encoded), plain) << encoded;

    // The decoder writes no more than its capacity.
    unsigned char out[4] = {0, 0, 0, 0x77};
    EXPECT_EQ(Base64Encoder::base64_decode("YWJjZGVm", out, 3), 3u);
    // The text holds six bytes and the capacity is three, so this mark right behind it must
    // survive.
    EXPECT_EQ(out[3], 0x77);

    // The front-end keeps 1000 bytes and cuts at the first zero byte.
    std::string long1500(1500, 'x');
    EXPECT_EQ(EncryptUtil::base64_decode(EncryptUtil::base64_encode(long1500)),
              std::string(1000, 'x'));
    // Encoded through Base64Encoder with an explicit length, because the front-end would stop at
    // the zero byte before encoding it.
    const unsigned char withZero[] = {'a', 'b', 0, 'c', 'd'};
    char* encoded = nullptr;
    Base64Encoder::base64_encode(withZero, sizeof withZero, &encoded);
    EXPECT_EQ(EncryptUtil::base64_decode(encoded), "ab");
    delete[] encoded;
}

// A space becomes a plus sign, and each byte of a UTF-8 character is escaped on its own. The zero
// byte in the last row does not end the text here, unlike in Encrypt and base64_encode.
TEST(UrlEncode, KeepsUnreservedAndEscapesTheRestInLowerCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b&c~", "a+b%26c~"}, {"!'()*-._~", "!'()*-._~"}, {"/", "%2f"}, {"AZaz09", "AZaz09"},
        {"\xc3\xa9", "%c3%a9"}, {"=?:", "%3d%3f%3a"},       {"", ""},     {"\0x"s, "%00x"}};
    for (const auto& [plain, encoded] : cases) EXPECT_EQ(EncryptUtil::urlencode(plain), encoded);
}

TEST(CipherSettings, RefusesWrongLengthsAndChangesTheCipher) {
    const CipherSettings defaults;
    EXPECT_EQ(defaults.key, "QuartzMelonTiger");
    EXPECT_EQ(defaults.chain, "7c1e5b08d2a94f63");
    const std::string standard = EncryptUtil::Encrypt("1::2");

    // Key and chain must each be 16 bytes long; here the key has 5, and in the next line the chain
    // has 17.
    EXPECT_FALSE(EncryptUtil::setCipherSettings({"short", defaults.chain}));
    EXPECT_FALSE(EncryptUtil::setCipherSettings({defaults.key, std::string(17, 'c')}));
    EXPECT_EQ(EncryptUtil::Encrypt("1::2"), standard) << "a refused setting changes nothing";

    const CipherSettings other{"0123456789abcdef", "fedcba9876543210"};
    ASSERT_TRUE(EncryptUtil::setCipherSettings(other));
    const std::string changed = EncryptUtil::Encrypt("1::2");
    EXPECT_NE(changed, standard);
    EXPECT_EQ(EncryptUtil::Decrypt(changed), "1::2");
    // Settings stay in force for later calls, so without this a test that runs afterwards would
    // encrypt with the other key.
    ASSERT_TRUE(EncryptUtil::setCipherSettings(defaults));
    // Settings passed as an argument count for that call alone; the next line gets the default
    // cipher text again.
    EXPECT_EQ(EncryptUtil::Encrypt("1::2", other), changed);
    EXPECT_EQ(EncryptUtil::Encrypt("1::2"), standard);
}

}  // namespace
