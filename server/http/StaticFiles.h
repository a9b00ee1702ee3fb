// Files served from the data folder (pictures, privacy pages): every name is checked before it
// touches the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "server/http/Routes.h"

namespace server {

// One plain path segment: 1 to 128 letters, digits, '.', '_' or '-', and neither "." nor "..".
bool safeName(const std::string& s);

// The regular file that `relative` ("a/b.png") names under `folder`, with its symbolic links
// resolved; nothing when a segment is not a plain name or starts with a dot (before or after the
// links are resolved), there is no such file, or it lies outside the folder once resolved.
std::optional<std::filesystem::path> staticFile(const std::filesystem::path& folder,
                                                const std::string& relative);

// An answer carrying the file's bytes, typed by its extension.
HttpResponse fileResponse(const std::filesystem::path& file);

}  // namespace server
