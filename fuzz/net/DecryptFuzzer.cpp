// Any text as cipher text is read without fault, and any text without zero bytes comes back
// from its cipher text unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/net/EncryptUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    EncryptUtil::Decrypt(text);
    if (text.find('\0') == std::string::npos &&
        EncryptUtil::Decrypt(EncryptUtil::Encrypt(text)) != text)
        std::abort();
    return 0;
}
