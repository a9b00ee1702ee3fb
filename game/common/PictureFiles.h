// Downloaded pictures on disk: the check that turns a name from outside (a URL's last part, a
// social id, a picture id) into a file name, the cache paths under the writable folder, and the
// one download helper every screen uses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class HttpRequest;
class Sprite;
}  // namespace engine
class Common;

// One plain file name: not empty, only ASCII letters, digits, "_", "-" and ".", and not starting
// with "." (so never "..", a hidden file or a path). Names that fail are neither cached nor
// written.
bool isPlainFileName(std::string_view name);

// The part of a URL after its last "/" when it is a plain file name, else "".
std::string fileNameFromUrl(std::string_view url);

// The writable folder + `folder` (ending in "/") + `name` when the name is plain, else "".
std::string cachedFilePath(const std::string& folder, std::string_view name);
// The cache file of a downloaded picture: the writable folder + "images/" + the URL's file name,
// or "" when the URL ends in no plain file name.
std::string cachedPicturePath(std::string_view url);

// Fetches `url` at once (a plain GET, no envelope) and keeps the body at `path` only when the
// answer is status 200 and the body reads as a picture; the file is written under a temporary
// name and renamed over `path`, so a reader never sees half a picture. `done` hears whether the
// picture was saved. When `owner` is given the request joins its pending list, so an answer
// that arrives after the owner has left the screen is dropped (and `done` is not called).
// Returns the request sent, or null when `path` is empty (nothing is sent).
engine::HttpRequest* downloadPicture(const std::string& url, const std::string& path, Common* owner,
                                     std::function<void(bool saved)> done);

// Shows a picture file on a sprite the way downloaded pictures are shown: a 50 x 50 frame of it,
// scaled by `scale`. False (the sprite unchanged) when the file cannot be loaded.
bool showPictureFile(engine::Sprite* sprite, const std::string& path, float scale);
