// Any body a server sends: ResponsePacket reads it or refuses it, never crashes or asserts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "game/net/ResponsePacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResponsePacket::create(std::string(reinterpret_cast<const char*>(data), size));
    engine::AutoreleasePool::current().clear();
    return 0;
}
