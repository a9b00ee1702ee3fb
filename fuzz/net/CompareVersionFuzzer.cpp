// Version comparison of any two texts: no fault, and it orders consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/common/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string a = input.substr(0, cut);
    const std::string b = cut == std::string::npos ? "" : input.substr(cut + 1);
    const int ab = compareVersion(a, b);
    if (ab < -1 || ab > 1 || compareVersion(b, a) != -ab || compareVersion(a, a) != 0) std::abort();
    return 0;
}
