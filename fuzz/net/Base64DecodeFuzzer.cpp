// The Base64 decoder never writes past its capacity, and encoded bytes decode back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/net/Base64Encoder.h"
#include "game/net/EncryptUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t capacity = data[0];  // the first byte chooses the output size
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // An output exactly as large as the capacity, so that any overrun is caught.
    std::unique_ptr<unsigned char[]> out(new unsigned char[capacity ? capacity : 1]);
    if (Base64Encoder::base64_decode(text.c_str(), out.get(), capacity) > capacity) std::abort();
    if (EncryptUtil::base64_decode(text).size() > EncryptUtil::kBase64DecodeLimit) std::abort();

    char* encoded = nullptr;
    Base64Encoder::base64_encode(data + 1, size - 1, &encoded);
    std::unique_ptr<unsigned char[]> back(new unsigned char[size]);
    size_t n = Base64Encoder::base64_decode(encoded, back.get(), size - 1);
    if (n != size - 1 || std::memcmp(back.get(), data + 1, n) != 0) std::abort();
    delete[] encoded;
    return 0;
}
