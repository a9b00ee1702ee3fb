// The Rijndael block cipher for 16-, 24- and 32-byte keys and blocks, with ECB, CBC and CFB
// chaining. Sixteen-byte blocks (AES) take a table-driven fast path.
#pragma once

#include <cstddef>
#include <cstdint>

class CRijndael {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };
    static constexpr int kMaxBlockSize = 32;
    static constexpr int kMaxRounds = 14;

    CRijndael() = default;
    virtual ~CRijndael();

    // Builds both key schedules from the first keyLength bytes of key and keeps the first
    // blockSize bytes of chain as the initial and current chain block. Lengths other than 16, 24
    // or 32 are refused (false): the object then stays without a key and ciphers nothing.
    bool MakeKey(const char* key, const char* chain, int keyLength = 16, int blockSize = 16);

    // One block of block-size bytes. False (out untouched) when no key was made.
    bool EncryptBlock(const char* in, char* out);
    bool DecryptBlock(const char* in, char* out);

    // n bytes in whole blocks (a trailing partial block is left untouched; less than one block
    // does nothing). Mode 1 is CBC, 2 is CFB with full-block feedback, anything else ECB. The
    // current chain carries over from call to call until ResetChain.
    bool Encrypt(const char* in, char* out, size_t n, int mode = ECB);
    bool Decrypt(const char* in, char* out, size_t n, int mode = ECB);

    // Copies the initial chain block over the current one.
    void ResetChain();

    bool keyInitialised() const { return keyInitialised_; }
    int blockSize() const { return blockSize_; }
    int keyLength() const { return keyLength_; }
    int rounds() const { return rounds_; }

private:
    // The AES (16-byte block) routines behind EncryptBlock / DecryptBlock.
    void DefEncryptBlock(const char* in, char* out) const;
    void DefDecryptBlock(const char* in, char* out) const;
    // The general routines for 24- and 32-byte blocks.
    void encryptGeneral(const char* in, char* out);
    void decryptGeneral(const char* in, char* out);

    bool keyInitialised_ = false;
    uint32_t encryptKeys_[kMaxRounds + 1][8] = {};
    uint32_t decryptKeys_[kMaxRounds + 1][8] = {};
    int keyLength_ = 0;
    int blockSize_ = 0;
    int rounds_ = 0;
    char initialChain_[kMaxBlockSize] = {};
    char currentChain_[kMaxBlockSize] = {};
    uint32_t keyWork_[8] = {};
    uint32_t blockWork_[2][8] = {};
};
