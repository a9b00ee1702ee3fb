// Files served from the data folder.
#include "server/http/StaticFiles.h"

#include <algorithm>

namespace server {

namespace {

std::string contentTypeFor(const std::filesystem::path& file) {
    auto ext = file.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

bool safeName(const std::string& s) {
    if (s.empty() || s == "." || s == ".." || s.size() > 128) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::filesystem::path> staticFile(const std::filesystem::path& folder,
                                                const std::string& relative) {
    // Every segment a plain name that does not start with a dot: no "..", no separator, nothing
    // empty, and no hidden file or folder (".env", ".git/config") that an operator keeps beside
    // the pictures.
    std::filesystem::path path = folder;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        std::string segment =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!safeName(segment) || segment[0] == '.') return std::nullopt;
        path /= segment;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // A symbolic link may point anywhere: the file must still lie inside the folder once every
    // link is resolved (the folder itself may be a link). The resolved path is what is read.
    std::error_code ec;
    auto root = std::filesystem::canonical(folder, ec);
    if (ec) return std::nullopt;
    auto file = std::filesystem::canonical(path, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // Compared segment by segment, so "/data/images2" is not inside "/data/images".
    auto [inRoot, inFile] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (inRoot != root.end()) return std::nullopt;
    // A link with a plain name may still lead to a hidden file inside the folder.
    for (; inFile != file.end(); ++inFile)
        if (inFile->string().front() == '.') return std::nullopt;
    return file;
}

HttpResponse fileResponse(const std::filesystem::path& file) {
    HttpResponse r;
    r.contentType = contentTypeFor(file);
    r.filePath = file.string();
    return r;
}

}  // namespace server
