// Rijndael: key schedules, the AES round tables (computed at compile time from GF(2^8)), the AES
// fast path and the general routines for the wider blocks, and the chaining modes.
#include "game/net/CRijndael.h"

#include <array>
#include <cstring>

namespace {

// Runs the Rijndael block cipher for keys and blocks of 16, 24 or 32 bytes and applies it to
// buffers, chained or block by block. The lookup tables are constants shared by all objects.
// MakeKey comes first: it sets the round count, both key schedules and the starting chain, and the
// block and buffer routines return false while keyInitialised_ is false. Block size then selects
// the four-word routine or the general one. In CBC and CFB the chain carries over from one call to
// the next, so a message that starts afresh needs ResetChain before it, for encryption and
// decryption alike.
struct Tables {
    std::array<uint8_t, 256> alog{}, log{};  // powers of the generator 3 and their logarithms
    std::array<uint8_t, 256> S{}, Si{};      // the S-box and its inverse
    std::array<uint32_t, 256> T1{}, T2{}, T3{}, T4{};  // S-box with MixColumns, by byte position
    std::array<uint32_t, 256> T5{}, T6{}, T7{}, T8{};  // inverse S-box with InvMixColumns
    std::array<uint32_t, 256> U1{}, U2{}, U3{}, U4{};  // InvMixColumns alone (decryption keys)
    std::array<uint8_t, 30> rcon{};
};

// n must lie in 1..31, since a shift by 32 is undefined; the callers use 8, 16 and 24.
constexpr uint32_t rotr(uint32_t v, int n) {
    return (v >> n) | (v << (32 - n));
}

constexpr Tables makeTables() {
    Tables t;
    uint8_t x = 1;
    for (int i = 0; i < 256; ++i) {
        t.alog[i] = x;
        // x * 3 is x ^ 2x. When doubling pushes out the top bit, 0x1b folds the result back into
        // the field: 0x80 becomes 0x9b.
        x = static_cast<uint8_t>(x ^ (x << 1) ^ ((x & 0x80) ? 0x1b : 0));  // x * 3
    }
    // The powers of 3 repeat after 255 steps, so alog[255] is 1 again. Including it would
    // overwrite log[1] = 0 with 255.
    for (int i = 0; i < 255; ++i) t.log[t.alog[i]] = static_cast<uint8_t>(i);
    // Multiplies by adding logarithms: mul(3, 3) reads alog[1 + 1] = 5. Zero has no logarithm and
    // is handled apart.
    auto mul = [&t](int a, int b) -> uint32_t {
        return (a && b) ? t.alog[(t.log[a] + t.log[b]) % 255] : 0;
    };
    for (int i = 0; i < 256; ++i) {
        // The inverse has the logarithm 255 - log. The modulo matters for 1, whose logarithm 0
        // would give 255; 0 has no inverse and maps to 0.
        uint8_t inv = i ? t.alog[(255 - t.log[i]) % 255] : 0;
        uint8_t s = inv;
        // XORs the inverse with itself rotated left by 1 to 4 bits. For i = 0 all of this is 0,
        // which leaves S[0] = 0x63.
        for (int r = 1; r <= 4; ++r) s ^= static_cast<uint8_t>((inv << r) | (inv >> (8 - r)));
        s ^= 0x63;
        t.S[i] = s;
        t.Si[s] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < 256; ++i) {
        uint32_t s = t.S[i];
        // Holds a byte's whole contribution to a mixed column: i = 0 has s = 0x63 and gives
        // 0xc66363a5. The rotated copies do the same for the other three byte positions, so a
        // round needs only lookups and XORs.
        uint32_t e = (mul(2, s) << 24) | (s << 16) | (s << 8) | mul(3, s);
        t.T1[i] = e;
        t.T2[i] = rotr(e, 8);
        t.T3[i] = rotr(e, 16);
        t.T4[i] = rotr(e, 24);
        uint32_t si = t.Si[i];
        uint32_t d = (mul(14, si) << 24) | (mul(9, si) << 16) | (mul(13, si) << 8) | mul(11, si);
        t.T5[i] = d;
        t.T6[i] = rotr(d, 8);
        t.T7[i] = rotr(d, 16);
        t.T8[i] = rotr(d, 24);
        // Built from i itself and not from Si[i], because round keys pass through InvMixColumns
        // without a byte substitution.
        uint32_t u = (mul(14, i) << 24) | (mul(9, i) << 16) | (mul(13, i) << 8) | mul(11, i);
        t.U1[i] = u;
        t.U2[i] = rotr(u, 8);
        t.U3[i] = rotr(u, 16);
        t.U4[i] = rotr(u, 24);
    }
    uint32_t r = 1;
    for (auto& c : t.rcon) {
        c = static_cast<uint8_t>(r);
        // Doubles in the field; 0x11b also clears bit 8, so r stays a byte: 0x80 is followed by
        // 0x1b and 0x36.
        r = (r << 1) ^ ((r & 0x80) ? 0x11b : 0);
    }
    return t;
}

constexpr Tables kT = makeTables();
// Spot checks against known S-box entries, so a mistake in the table code stops the build.
static_assert(kT.S[0x00] == 0x63 && kT.S[0x53] == 0xed && kT.Si[0x63] == 0x00);
static_assert(kT.rcon[9] == 0x36 && kT.rcon[29] == 0x91);

// ShiftRows offsets of rows 1..3 by block size (16, 24, 32 bytes).
constexpr int kShifts[3][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 4}};

// The longer of key and block decides: a 16-byte key with 32-byte blocks runs 14 rounds.
int roundsFor(int keyLength, int blockSize) {
    if (keyLength == 32 || blockSize == 32) return 14;
    if (keyLength == 24 || blockSize == 24) return 12;
    return 10;
}

bool validLength(int n) {
    return n == 16 || n == 24 || n == 32;
}

inline uint32_t load32(const char* p) {
    // Plain char may be signed; without the cast a byte of 0x80 or more would be sign-extended and
    // spoil the higher bytes of the word.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

inline void store32(char* p, uint32_t v) {
    auto* b = reinterpret_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// b0 is the most significant byte, which load32 took from the lowest address; b1 to b3 follow in
// memory order.
inline uint8_t b0(uint32_t v) {
    return static_cast<uint8_t>(v >> 24);
}
inline uint8_t b1(uint32_t v) {
    return static_cast<uint8_t>(v >> 16);
}
inline uint8_t b2(uint32_t v) {
    return static_cast<uint8_t>(v >> 8);
}
inline uint8_t b3(uint32_t v) {
    return static_cast<uint8_t>(v);
}

inline uint32_t invMix(uint32_t w) {
    return kT.U1[b0(w)] ^ kT.U2[b1(w)] ^ kT.U3[b2(w)] ^ kT.U4[b3(w)];
}

void xorInto(char* dst, const char* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = static_cast<char>(dst[i] ^ src[i]);
}

}  // namespace

CRijndael::~CRijndael() = default;

bool CRijndael::MakeKey(const char* key, const char* chain, int keyLength, int blockSize) {
    // Cleared before the checks, so a rejected call also disables a key set earlier.
    keyInitialised_ = false;
    if (!key || !chain || !validLength(keyLength) || !validLength(blockSize)) return false;
    keyLength_ = keyLength;
    blockSize_ = blockSize;
    rounds_ = roundsFor(keyLength, blockSize);
    std::memset(initialChain_, 0, sizeof initialChain_);
    // Reads blockSize bytes, not keyLength, so the caller's chain must be at least one block long.
    std::memcpy(initialChain_, chain, blockSize);
    std::memcpy(currentChain_, initialChain_, sizeof currentChain_);

    const int nk = keyLength / 4;
    const int nb = blockSize / 4;
    const int total = nb * (rounds_ + 1);
    for (int i = 0; i < nk; ++i) keyWork_[i] = load32(key + 4 * i);
    // The expanded key, word by word; keyWork_ holds the last nk words.
    uint32_t previous = keyWork_[nk - 1];
    for (int i = 0; i < total; ++i) {
        uint32_t word;
        if (i < nk) {
            word = keyWork_[i];
        } else {
            uint32_t temp = previous;
            // Each nk-th word is rotated by a byte, substituted and given a round constant.
            if (i % nk == 0) {
                temp = (temp << 8) | (temp >> 24);
                temp = (uint32_t{kT.S[b0(temp)]} << 24) | (uint32_t{kT.S[b1(temp)]} << 16) |
                       (uint32_t{kT.S[b2(temp)]} << 8) | kT.S[b3(temp)];
                // The highest index is 28, with a 16-byte key and 32-byte blocks: 120 words are
                // made, and i = 116 gives 116 / 4 - 1. The 30 entries of rcon cover it.
                temp ^= uint32_t{kT.rcon[i / nk - 1]} << 24;
            } else if (nk > 6 && i % nk == 4) {
                // Only 32-byte keys come here: their groups of eight words get a second
                // substitution halfway, without rotation or constant.
                temp = (uint32_t{kT.S[b0(temp)]} << 24) | (uint32_t{kT.S[b1(temp)]} << 16) |
                       (uint32_t{kT.S[b2(temp)]} << 8) | kT.S[b3(temp)];
            }
            // keyWork_ works as a ring: until it is overwritten, slot i % nk still holds the word
            // made nk steps earlier.
            word = keyWork_[i % nk] ^ temp;
            keyWork_[i % nk] = word;
        }
        previous = word;
        // Words are regrouped by block width, not by key width: with nb = 4, word 5 is column 1 of
        // round 1.
        encryptKeys_[i / nb][i % nb] = word;
    }
    for (int r = 0; r <= rounds_; ++r) {
        for (int j = 0; j < nb; ++j) {
            uint32_t w = encryptKeys_[rounds_ - r][j];
            // Decryption uses the round keys in reverse order. The inner ones go through
            // InvMixColumns because T5 to T8 apply that step before the key is added; the first
            // and last keys meet no such step and stay as they are.
            decryptKeys_[r][j] = (r == 0 || r == rounds_) ? w : invMix(w);
        }
    }
    keyInitialised_ = true;
    return true;
}

void CRijndael::ResetChain() {
    std::memcpy(currentChain_, initialChain_, sizeof currentChain_);
}

// Handles four-word blocks only. The whole input is loaded before the first store, so in and out
// may be the same buffer.
void CRijndael::DefEncryptBlock(const char* in, char* out) const {
    const uint32_t(*k)[8] = encryptKeys_;
    uint32_t s0 = load32(in) ^ k[0][0];
    uint32_t s1 = load32(in + 4) ^ k[0][1];
    uint32_t s2 = load32(in + 8) ^ k[0][2];
    uint32_t s3 = load32(in + 12) ^ k[0][3];
    for (int r = 1; r < rounds_; ++r) {
        // ShiftRows is done by the choice of words: column 0 takes its bytes from s0, s1, s2 and
        // s3. The results go to t0 to t3 because the old columns are still needed for the rest of
        // the round.
        uint32_t t0 = kT.T1[b0(s0)] ^ kT.T2[b1(s1)] ^ kT.T3[b2(s2)] ^ kT.T4[b3(s3)] ^ k[r][0];
        uint32_t t1 = kT.T1[b0(s1)] ^ kT.T2[b1(s2)] ^ kT.T3[b2(s3)] ^ kT.T4[b3(s0)] ^ k[r][1];
        uint32_t t2 = kT.T1[b0(s2)] ^ kT.T2[b1(s3)] ^ kT.T3[b2(s0)] ^ kT.T4[b3(s1)] ^ k[r][2];
        uint32_t t3 = kT.T1[b0(s3)] ^ kT.T2[b1(s0)] ^ kT.T3[b2(s1)] ^ kT.T4[b3(s2)] ^ k[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint32_t* last = k[rounds_];
    // The last round has no MixColumns, so it uses the bare S-box in place of the T tables.
    auto final = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
        return ((uint32_t{kT.S[b0(a)]} << 24) | (uint32_t{kT.S[b1(b)]} << 16) |
                (uint32_t{kT.S[b2(c)]} << 8) | kT.S[b3(d)]) ^
               key;
    };
    store32(out, final(s0, s1, s2, s3, last[0]));
    store32(out + 4, final(s1, s2, s3, s0, last[1]));
    store32(out + 8, final(s2, s3, s0, s1, last[2]));
    store32(out + 12, final(s3, s0, s1, s2, last[3]));
}

void CRijndael::DefDecryptBlock(const char* in, char* out) const {
    const uint32_t(*k)[8] = decryptKeys_;
    uint32_t s0 = load32(in) ^ k[0][0];
    uint32_t s1 = load32(in + 4) ^ k[0][1];
    uint32_t s2 = load32(in + 8) ^ k[0][2];
    uint32_t s3 = load32(in + 12) ^ k[0][3];
    for (int r = 1; r < rounds_; ++r) {
        // The rows shift the other way here, so column 0 reads s0, s3, s2, s1.
        uint32_t t0 = kT.T5[b0(s0)] ^ kT.T6[b1(s3)] ^ kT.T7[b2(s2)] ^ kT.T8[b3(s1)] ^ k[r][0];
        uint32_t t1 = kT.T5[b0(s1)] ^ kT.T6[b1(s0)] ^ kT.T7[b2(s3)] ^ kT.T8[b3(s2)] ^ k[r][1];
        uint32_t t2 = kT.T5[b0(s2)] ^ kT.T6[b1(s1)] ^ kT.T7[b2(s0)] ^ kT.T8[b3(s3)] ^ k[r][2];
        uint32_t t3 = kT.T5[b0(s3)] ^ kT.T6[b1(s2)] ^ kT.T7[b2(s1)] ^ kT.T8[b3(s0)] ^ k[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint32_t* last = k[rounds_];
    auto final = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
        return ((uint32_t{kT.Si[b0(a)]} << 24) | (uint32_t{kT.Si[b1(b)]} << 16) |
                (uint32_t{kT.Si[b2(c)]} << 8) | kT.Si[b3(d)]) ^
               key;
    };
    store32(out, final(s0, s3, s2, s1, last[0]));
    store32(out + 4, final(s1, s0, s3, s2, last[1]));
    store32(out + 8, final(s2, s1, s0, s3, last[2]));
    store32(out + 12, final(s3, s2, s1, s0, last[3]));
}

void CRijndael::encryptGeneral(const char* in, char* out) {
    const int nb = blockSize_ / 4;
    // Block sizes 16, 24 and 32 select rows 0, 1 and 2.
    const int* shift = kShifts[(blockSize_ - 16) / 8];
    // The scratch words are members, so two threads must not run this routine on the same object
    // at once.
    uint32_t* s = blockWork_[0];
    uint32_t* t = blockWork_[1];
    for (int j = 0; j < nb; ++j) s[j] = load32(in + 4 * j) ^ encryptKeys_[0][j];
    for (int r = 1; r < rounds_; ++r) {
        for (int j = 0; j < nb; ++j) {
            t[j] = kT.T1[b0(s[j])] ^ kT.T2[b1(s[(j + shift[1]) % nb])] ^
                   kT.T3[b2(s[(j + shift[2]) % nb])] ^ kT.T4[b3(s[(j + shift[3]) % nb])] ^
                   encryptKeys_[r][j];
        }
        // Copied only after the full round, as each new column reads from several old ones.
        std::memcpy(s, t, nb * sizeof(uint32_t));
    }
    for (int j = 0; j < nb; ++j) {
        uint32_t w =
            (uint32_t{kT.S[b0(s[j])]} << 24) | (uint32_t{kT.S[b1(s[(j + shift[1]) % nb])]} << 16) |
            (uint32_t{kT.S[b2(s[(j + shift[2]) % nb])]} << 8) | kT.S[b3(s[(j + shift[3]) % nb])];
        store32(out + 4 * j, w ^ encryptKeys_[rounds_][j]);
    }
}

void CRijndael::decryptGeneral(const char* in, char* out) {
    const int nb = blockSize_ / 4;
    const int* shift = kShifts[(blockSize_ - 16) / 8];
    // Adding nb - shift steps back by shift without a negative operand for %: with nb = 8 and a
    // shift of 1, column 0 reads column 7.
    const int back1 = nb - shift[1], back2 = nb - shift[2], back3 = nb - shift[3];
    uint32_t* s = blockWork_[0];
    uint32_t* t = blockWork_[1];
    for (int j = 0; j < nb; ++j) s[j] = load32(in + 4 * j) ^ decryptKeys_[0][j];
    for (int r = 1; r < rounds_; ++r) {
        for (int j = 0; j < nb; ++j) {
            t[j] = kT.T5[b0(s[j])] ^ kT.T6[b1(s[(j + back1) % nb])] ^
                   kT.T7[b2(s[(j + back2) % nb])] ^ kT.T8[b3(s[(j + back3) % nb])] ^
                   decryptKeys_[r][j];
        }
        std::memcpy(s, t, nb * sizeof(uint32_t));
    }
    for (int j = 0; j < nb; ++j) {
        uint32_t w =
            (uint32_t{kT.Si[b0(s[j])]} << 24) | (uint32_t{kT.Si[b1(s[(j + back1) % nb])]} << 16) |
            (uint32_t{kT.Si[b2(s[(j + back2) % nb])]} << 8) | kT.Si[b3(s[(j + back3) % nb])];
        store32(out + 4 * j, w ^ decryptKeys_[rounds_][j]);
    }
}

bool CRijndael::EncryptBlock(const char* in, char* out) {
    if (!keyInitialised_) return false;
    if (blockSize_ == 16)
        DefEncryptBlock(in, out);
    else
        encryptGeneral(in, out);
    return true;
}

bool CRijndael::DecryptBlock(const char* in, char* out) {
    if (!keyInitialised_) return false;
    if (blockSize_ == 16)
        DefDecryptBlock(in, out);
    else
        decryptGeneral(in, out);
    return true;
}

bool CRijndael::Encrypt(const char* in, char* out, size_t n, int mode) {
    if (!keyInitialised_) return false;
    const size_t bs = static_cast<size_t>(blockSize_);
    // Only whole blocks are processed: with n = 40 and 16-byte blocks, the last 8 bytes are
    // neither read nor written, and the result is still true.
    const size_t blocks = n / bs;
    for (size_t b = 0; b < blocks; ++b, in += bs, out += bs) {
        if (mode == CBC) {
            // The plain block is mixed into the chain and not into the input, which stays
            // unchanged; the cipher block then becomes the chain for the next round of the loop.
            xorInto(currentChain_, in, blockSize_);
            EncryptBlock(currentChain_, out);
            std::memcpy(currentChain_, out, bs);
        } else if (mode == CFB) {
            char pad[kMaxBlockSize];
            // The cipher runs on the chain, and its output masks the data.
            EncryptBlock(currentChain_, pad);
            for (size_t i = 0; i < bs; ++i) out[i] = static_cast<char>(pad[i] ^ in[i]);
            std::memcpy(currentChain_, out, bs);
        } else {
            // Any mode value other than CBC and CFB ends here; the chain is neither read nor
            // changed.
            EncryptBlock(in, out);
        }
    }
    return true;
}

bool CRijndael::Decrypt(const char* in, char* out, size_t n, int mode) {
    if (!keyInitialised_) return false;
    const size_t bs = static_cast<size_t>(blockSize_);
    const size_t blocks = n / bs;
    char cipher[kMaxBlockSize];  // the input block, kept in case out overwrites in
    for (size_t b = 0; b < blocks; ++b, in += bs, out += bs) {
        std::memcpy(cipher, in, bs);
        if (mode == CBC) {
            DecryptBlock(cipher, out);
            // The chain still holds the previous cipher block here, so it must be used before the
            // next line replaces it.
            xorInto(out, currentChain_, blockSize_);
            std::memcpy(currentChain_, cipher, bs);
        } else if (mode == CFB) {
            char pad[kMaxBlockSize];
            // Encrypts here as well: decryption needs the same pad that Encrypt made from this
            // chain, and XOR with it removes the mask.
            EncryptBlock(currentChain_, pad);
            for (size_t i = 0; i < bs; ++i) out[i] = static_cast<char>(pad[i] ^ cipher[i]);
            // The chain takes the cipher block, as in Encrypt, so both sides build the same next
            // pad.
            std::memcpy(currentChain_, cipher, bs);
        } else {
            DecryptBlock(cipher, out);
        }
    }
    return true;
}
