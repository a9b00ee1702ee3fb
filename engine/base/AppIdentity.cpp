// The application's identity, with the program file's name until main() gives one.
#include "engine/base/AppIdentity.h"

#include <cctype>
#include <filesystem>
#include <optional>

#include "engine/base/Log.h"

namespace engine {

namespace {

// Keeps one process-wide identity in an optional and checks names before they are stored. set()
// fills it, get() falls back to a name derived from the executable when it is empty, and reset()
// empties it again. The folder and environment names are computed from the stored name on request.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

bool isValidName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

// The program file's name with anything a name cannot hold turned into '_'.
AppIdentity fromProgramFile() {
    std::error_code error;
    std::string file = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    std::string name;
    for (char c : file) name += isNameChar(c) ? c : '_';
    // Catches an unreadable link (empty name), a leading '_' and more than 64 characters. A file
    // called "my app" passes as "my_app".
    if (!isValidName(name)) name = "engine-program";
    return {name, name};
}

std::optional<AppIdentity>& current() {
    static std::optional<AppIdentity> identity;
    return identity;
}

}  // namespace

std::string AppIdentity::folderName() const {
    std::string folder = name;
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder;
}

std::string AppIdentity::environmentPrefix() const {
    std::string prefix = name;
    for (char& c : prefix)
        c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix + "_";
}

bool AppIdentity::set(AppIdentity identity) {
    if (!isValidName(identity.name)) {
        log::warn("AppIdentity::set: \"" + identity.name +
                  "\" cannot name folders and environment variables (letters, digits, '-' and "
                  "'_', starting with a letter or digit); ignored");
        return false;
    }
    if (identity.title.empty()) identity.title = identity.name;
    current() = std::move(identity);
    return true;
}

// The fallback is stored, so the link is read once until reset(). The reference points into the
// shared optional: reset() ends its life, and a later set() shows through it.
const AppIdentity& AppIdentity::get() {
    if (!current()) current() = fromProgramFile();
    return *current();
}

void AppIdentity::reset() {
    current().reset();
}

}  // namespace engine
