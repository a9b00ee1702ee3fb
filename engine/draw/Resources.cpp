// Resource lookup through the engine's file service.
#include "engine/draw/Resources.h"

#include "engine/service/FileUtils.h"

namespace engine::resources {

// Turns resource names into full paths and file contents through the shared FileUtils instance,
// and cuts the folder part off a name by text alone.
std::string fullPath(const std::string& name) {
    return FileUtils::getInstance()->fullPathForFilename(name);
}

bool exists(const std::string& name) {
    return FileUtils::getInstance()->isFileExist(name);
}

bool read(const std::string& name, std::string& bytes) {
    std::string path = fullPath(name);
    if (path.empty()) return false;
    bool ok = false;
    bytes = FileUtils::getInstance()->getStringFromFile(path, &ok);
    return ok;
}

std::string folderOf(const std::string& name) {
    auto slash = name.find_last_of('/');
    // The slash is kept so that callers can append a file name directly: "ui/menu.plist" gives
    // "ui/".
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

}  // namespace engine::resources
