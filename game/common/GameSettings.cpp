// The game's settings: read once at start-up, checked, and handed to the cipher.
#include "game/common/GameSettings.h"

#include "engine/base/Log.h"
#include "engine/service/Settings.h"
#include "game/net/EncryptUtil.h"

namespace {

std::string& deviceCheckWordValue() {
    static std::string word = GameSettings::kDefaultDeviceCheckWord;
    return word;
}

std::string& supportAddressValue() {
    static std::string address = GameSettings::kDefaultSupportAddress;
    return address;
}

// The word travels as one "::" field of the device text, whose spaces are removed.
bool isDeviceCheckWord(const std::string& word) {
    if (word.size() != GameSettings::kDeviceCheckWordLength) return false;
    for (unsigned char c : word)
        if (c <= 0x20 || c >= 0x7F || c == ':') return false;
    return true;
}

bool isSupportAddress(const std::string& address) {
    const std::size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

void refuse(const char* key, const char* why) {
    engine::log::warn(std::string("the setting ") + key + " " + why + "; using its default");
}

}  // namespace

void GameSettings::load(const engine::Settings& settings) {
    CipherSettings cipher;
    if (auto key = settings.find(kCipherKeyKey)) {
        if (key->size() == CipherSettings::kLength)
            cipher.key = *key;
        else
            refuse(kCipherKeyKey, "is not 16 bytes long");
    }
    if (auto chain = settings.find(kCipherChainKey)) {
        if (chain->size() == CipherSettings::kLength)
            cipher.chain = *chain;
        else
            refuse(kCipherChainKey, "is not 16 bytes long");
    }
    EncryptUtil::setCipherSettings(cipher);

    deviceCheckWordValue() = kDefaultDeviceCheckWord;
    if (auto word = settings.find(kDeviceCheckWordKey)) {
        if (isDeviceCheckWord(*word))
            deviceCheckWordValue() = *word;
        else
            refuse(kDeviceCheckWordKey, "is not 10 printable characters without spaces or \":\"");
    }
    supportAddressValue() = kDefaultSupportAddress;
    if (auto address = settings.find(kSupportAddressKey)) {
        if (isSupportAddress(*address))
            supportAddressValue() = *address;
        else
            refuse(kSupportAddressKey, "is not an e-mail address");
    }
}

const std::string& GameSettings::deviceCheckWord() {
    return deviceCheckWordValue();
}

const std::string& GameSettings::supportAddress() {
    return supportAddressValue();
}
