// Files for the engine and the game: the player's writable folder, resource search paths,
// existence tests, folder creation, and whole-file reads and atomic writes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();

    // The player's data folder, ending in "/": the data_dir setting, else the application's folder
    // (AppIdentity) under $XDG_DATA_HOME, else under ~/.local/share ($XDG_DATA_HOME/ovantis/ for
    // an application named "Ovantis"). Created when missing.
    std::string getWritablePath();
    // Points the writable folder elsewhere (an empty path returns to the default).
    void setWritablePath(std::string path);

    // Resource folders, searched in order by fullPathForFilename.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(std::string path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    // An absolute name when that file exists; otherwise the first search path holding `name`,
    // then `name` itself relative to the working folder. "" when none has it (one warning per
    // missing name for the life of the process).
    //
    // What a relative name resolved to, found or missing, is remembered: the game asks for the
    // same few resources on every daub. The memory is forgotten when the search paths change and
    // whenever any FileUtils writes, replaces or removes a file (a picture downloaded later is
    // then found). Absolute names, the player's own files, are tested afresh every time.
    std::string fullPathForFilename(const std::string& name);

    // Absolute paths are tested as they are; relative names through the search paths.
    bool isFileExist(const std::string& name);
    // Forgets every resolved name: for resources added to or removed from a search folder by
    // something other than FileUtils while the program runs.
    void forgetResolvedNames();
    bool isDirectoryExist(const std::string& path) const;
    // Creates the folder and any missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;

    // Whole-file reads (relative names through the search paths); empty on failure, with a
    // warning. `ok` tells an empty file from a failure.
    std::vector<std::uint8_t> getDataFromFile(const std::string& name, bool* ok = nullptr);
    std::string getStringFromFile(const std::string& name, bool* ok = nullptr);

    // Replaces the file at `path` atomically: the bytes go to a temporary file beside it, which is
    // synced and then renamed over the old one, so a crash leaves the old file or the new one.
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& path) const;
    bool writeStringToFile(std::string_view text, const std::string& path) const;

private:
    std::string defaultWritablePath() const;
    bool readWhole(const std::string& path, std::string& out) const;
    // A relative name through the remembered names, else the search paths; "" when missing.
    std::string resolveRelative(const std::string& name);

    mutable std::mutex mutex_;
    std::string writablePath_;
    std::vector<std::string> searchPaths_;
    // Relative names resolved since the search paths last changed (searchGeneration_) and since
    // the process-wide count of file changes was resolvedAtChange_.
    std::unordered_map<std::string, std::string> resolved_;  // "" for a missing name
    std::uint64_t searchGeneration_ = 0;
    std::uint64_t resolvedAtChange_ = 0;
};

// The atomic replacement behind writeDataToFile. `beforeRename`, when given, runs after the
// temporary file is written and synced; returning false stops there (tests use it to play a crash
// between the write and the rename) and leaves the temporary file behind.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool(const std::string& tempPath)>& beforeRename = {});

}  // namespace engine
