// A test's own folder under $TMPDIR.
#include "game/testing/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace gametest {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ovantis-game-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern + "/";
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace gametest
