// The game's own settings from the settings file (or OVANTIS_<KEY> in the environment): the
// payload cipher key and chain block, the device-check word the server expects in the server
// check, and the support address the settings screen offers. Start-up loads them once, before
// the first request; each has a default equal to the reference server's.
#pragma once

#include <string>

namespace engine {
class Settings;
}

class GameSettings {
public:
    static constexpr const char* kCipherKeyKey = "cipher_key";
    static constexpr const char* kCipherChainKey = "cipher_chain";
    static constexpr const char* kDeviceCheckWordKey = "device_check_word";
    static constexpr const char* kSupportAddressKey = "support_address";

    static constexpr const char* kDefaultDeviceCheckWord = "OvantisDev";
    static constexpr const char* kDefaultSupportAddress = "support@ovantis.example";
    // The server expects exactly this many characters.
    static constexpr std::size_t kDeviceCheckWordLength = 10;

    // Reads the settings and hands the cipher key and chain block to the payload cipher. A key
    // or chain block that is not 16 bytes, a device-check word that is not 10 printable
    // characters without spaces or ":", and a support address without "@" are warned about
    // (naming the key, never the value) and the default is used.
    static void load(const engine::Settings& settings);

    static const std::string& deviceCheckWord();
    static const std::string& supportAddress();
};
