// The server's own envelope reader: round trips, strict Base64 and hex, field splitting and
// the number rule of every numeric field.
#include "server/codec/Envelope.h"

#include <gtest/gtest.h>

namespace server {
namespace {

const CipherKeys kKeys{"QuartzMelonTiger", "7c1e5b08d2a94f63"};

TEST(EnvelopeTest, SealedPayloadsOpenToTheSameText) {
    for (const std::string& text : std::vector<std::string>{
             "1", "12::0::100::0", std::string(47, 'x'), std::string(48, 'y'),
             "dev::::OvantisDev::1.33.1.2", "\xC3\xA9t\xC3\xA9::caf\xC3\xA9"}) {
        std::string hex = sealEnvelope(text, kKeys);
        EXPECT_EQ(hex.size() % 32, 0u);
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        auto opened = openEnvelope(hex, kKeys);
        ASSERT_TRUE(opened) << text;
        EXPECT_EQ(*opened, text);
    }
}

TEST(EnvelopeTest, WhatIsNoEnvelopeIsRefused) {
    std::string good = sealEnvelope("42::1::0::0::1.33.1.2", kKeys);
    std::string lower = good;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string flipped = good;
    flipped[good.size() - 1] = flipped.back() == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "",                       // nothing
        good.substr(0, 31),       // not whole blocks
        good + "00",              // odd block
        lower,                    // the game writes upper-case digits only
        "G" + good.substr(1),     // not hex
        std::string(32, '0'),     // deciphers to bytes that are no Base64
        flipped,                  // damaged last block
        sealEnvelope("", kKeys),  // empty payload
    };
    for (const auto& hex : cases) EXPECT_FALSE(openEnvelope(hex, kKeys)) << hex;
    EXPECT_FALSE(openEnvelope(good, CipherKeys{"AnotherKeyOf16ch", kKeys.chain}));
    EXPECT_FALSE(openEnvelope(good, CipherKeys{"short", kKeys.chain}));
}

TEST(EnvelopeTest, Base64IsStrict) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"", std::string()},        {"YWJj", std::string("abc")}, {"YWI=", std::string("ab")},
        {"YQ==", std::string("a")}, {"YQ=", std::nullopt},        {"Y===", std::nullopt},
        {"YQ==YWJj", std::nullopt}, {"YW=j", std::nullopt},       {"YW J", std::nullopt},
        {"YWJ-", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeBase64(c.in), c.out) << c.in;
    EXPECT_EQ(encodeBase64("ab"), "YWI=");
}

TEST(EnvelopeTest, FieldsAndNumbers) {
    EXPECT_EQ(splitFields("a::b::c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(splitFields("a::::c"), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(splitFields(""), (std::vector<std::string>{""}));
    EXPECT_EQ(splitFields("a:b:::c"), (std::vector<std::string>{"a:b", ":c"}));

    struct Case {
        const char* in;
        std::optional<int> out;
    };
    const Case cases[] = {{"0", 0},
                          {"-12", -12},
                          {"2147483647", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"2147483648", std::nullopt},
                          {"", std::nullopt},
                          {"-", std::nullopt},
                          {"+1", std::nullopt},
                          {" 1", std::nullopt},
                          {"1 ", std::nullopt},
                          {"1.0", std::nullopt},
                          {"0x10", std::nullopt},
                          {"12abc", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parseInt32(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace server
