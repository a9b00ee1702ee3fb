// The writable folder, search paths and whole-file input and output on POSIX file systems.
#include "engine/service/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/base/AppIdentity.h"
#include "engine/base/Log.h"
#include "engine/service/Settings.h"

namespace engine {

namespace {

// Turns file names into paths and reads or replaces whole files. Relative names are tried against
// the search folders in order, and the answers are cached until the folders or the files change.
// Writes go to a temporary sibling that is renamed over the target; each completed write or
// removal then raises a process-wide counter that makes every cache out of date. The mutex guards
// the paths and the cache, while resolving asks the file system outside it.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// Counts the files written, replaced or removed through this file's functions, in any FileUtils:
// a name resolved before a change is resolved again after it.
std::atomic<std::uint64_t> fileChanges{0};

// Call it after the change, not before: otherwise a lookup in between could cache the old state
// under the new count.
void noteFileChange() {
    fileChanges.fetch_add(1, std::memory_order_acq_rel);
}

// Follows symbolic links, so a link to a file counts; a folder does not.
bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

// Carries on after a short write: if 4 of 10 bytes go out, the last 6 are tried next. On failure
// errno is left for the caller's message.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The rename lives in the folder, so the folder needs its own sync to survive a power loss.
// Failure is ignored because the file is already in place. A bare "a.txt" has no parent and means
// ".".
void syncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<bool(const std::string& tempPath)>& beforeRename) {
    // In the target's own folder, because a rename can't cross file systems.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        log::warn("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int savedErrno = errno;
    // The close stands on the left so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written) {
        log::warn("cannot write " + path + ": " + std::strerror(savedErrno));
        ::unlink(temp.c_str());
        return false;
    }
    if (beforeRename && !beforeRename(temp)) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log::warn("cannot replace " + path + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    noteFileChange();
    syncFolderOf(path);
    return true;
}

FileUtils* FileUtils::getInstance() {
    // Deliberately not destroyed, so it stays usable while other statics are torn down.
    static FileUtils* instance = new FileUtils();
    return instance;
}

// The data_dir setting is taken as it is, with no application folder added; "/d" gives "/d/". The
// other choices append the folder name.
std::string FileUtils::defaultWritablePath() const {
    if (std::string dir = Settings::getInstance().getString("data_dir"); !dir.empty())
        return withSlash(dir);
    const std::string folder = AppIdentity::get().folderName() + "/";
    if (std::string data = envOrEmpty("XDG_DATA_HOME"); !data.empty())
        return withSlash(data) + folder;
    if (std::string home = envOrEmpty("HOME"); !home.empty())
        return withSlash(home) + ".local/share/" + folder;
    return "./" + folder;
}

std::string FileUtils::getWritablePath() {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (writablePath_.empty()) writablePath_ = defaultWritablePath();
        path = writablePath_;
    }
    // Repeated on every call, so a folder deleted meanwhile comes back. The path is returned even
    // if this fails.
    if (!createDirectory(path))
        log::warnOnce("writable:" + path, "cannot create the data folder " + path);
    return path;
}

void FileUtils::setWritablePath(std::string path) {
    std::lock_guard lock(mutex_);
    // An empty path stays empty, which makes the next getWritablePath go back to the default.
    writablePath_ = withSlash(std::move(path));
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    // The closing slash lets resolveRelative join folder and name by plain concatenation.
    for (auto& path : paths) path = withSlash(std::move(path));
    std::lock_guard lock(mutex_);
    searchPaths_ = std::move(paths);
    // Tells a lookup already under way that its copy of the folders is old, so it won't store its
    // answer.
    ++searchGeneration_;
    resolved_.clear();
}

void FileUtils::addSearchPath(std::string path, bool front) {
    path = withSlash(std::move(path));
    std::lock_guard lock(mutex_);
    searchPaths_.insert(front ? searchPaths_.begin() : searchPaths_.end(), std::move(path));
    ++searchGeneration_;
    resolved_.clear();
}

void FileUtils::forgetResolvedNames() {
    std::lock_guard lock(mutex_);
    resolved_.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard lock(mutex_);
    return searchPaths_;
}

// Returns an empty string when nothing matches. The first folder holding the name wins, and the
// name relative to the working directory comes last.
std::string FileUtils::resolveRelative(const std::string& name) {
    std::vector<std::string> folders;
    std::uint64_t generation = 0, changes = 0;
    {
        std::lock_guard lock(mutex_);
        changes = fileChanges.load(std::memory_order_acquire);
        if (changes != resolvedAtChange_) {
            resolved_.clear();
            resolvedAtChange_ = changes;
        }
        // Misses are cached too: a file created by other means stays missing until the cache is
        // cleared.
        if (auto found = resolved_.find(name); found != resolved_.end()) return found->second;
        folders = searchPaths_;
        generation = searchGeneration_;
    }
    // The file system is asked without the lock; the answer is kept only if nothing changed
    // meanwhile.
    std::string path;
    for (const std::string& folder : folders) {
        std::string candidate = folder + name;
        if (isRegularFile(candidate)) {
            path = std::move(candidate);
            break;
        }
    }
    if (path.empty() && isRegularFile(name)) path = name;
    std::lock_guard lock(mutex_);
    // Stores only if the folders, the cache's count and the global count are all as they were at
    // the start. The caller gets the path either way.
    if (generation == searchGeneration_ && changes == resolvedAtChange_ &&
        changes == fileChanges.load(std::memory_order_acquire))
        resolved_.insert_or_assign(name, path);
    return path;
}

std::string FileUtils::fullPathForFilename(const std::string& name) {
    if (name.empty()) return "";
    if (isAbsolute(name)) {
        if (isRegularFile(name)) return name;
    } else if (std::string path = resolveRelative(name); !path.empty()) {
        return path;
    }
    log::warnOnce("missing-file:" + name, "file not found: " + name);
    return "";
}

// Same lookup as fullPathForFilename, but a missing file gives no warning.
bool FileUtils::isFileExist(const std::string& name) {
    if (name.empty()) return false;
    if (isAbsolute(name)) return isRegularFile(name);
    return !resolveRelative(name).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Judged by the result, so a folder that already existed counts as success.
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) const {
    if (::unlink(path.c_str()) != 0) return false;
    noteFileChange();
    return true;
}

// The output is assigned only on success and is otherwise left alone.
bool FileUtils::readWhole(const std::string& path, std::string& out) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One read of the size the file has; what it has beyond that (it grew, or it tells no size,
    // as files of /proc do) is read on in pieces.
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    // Seeking to the end may have failed, and that state would block the reads below.
    in.clear();
    in.seekg(0);
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), size);
        // A file that shrank after it was measured gives fewer bytes than asked for.
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    char piece[16384];
    // Reading exactly the measured size leaves the stream good, so one more read finds the end or
    // the bytes added since.
    while (in.good()) {
        in.read(piece, sizeof piece);
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return false;
    out = std::move(text);
    return true;
}

std::string FileUtils::getStringFromFile(const std::string& name, bool* ok) {
    std::string path = fullPathForFilename(name);
    std::string text;
    bool read = !path.empty() && readWhole(path, text);
    if (!path.empty() && !read) log::warn("cannot read " + path + ": " + std::strerror(errno));
    // Tells an empty file, which is true, from a failed read; both return empty text.
    if (ok) *ok = read;
    return text;
}

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& name, bool* ok) {
    std::string text = getStringFromFile(name, ok);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool FileUtils::writeDataToFile(const std::vector<std::uint8_t>& data,
                                const std::string& path) const {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool FileUtils::writeStringToFile(std::string_view text, const std::string& path) const {
    return writeFileAtomically(path, text);
}

}  // namespace engine
