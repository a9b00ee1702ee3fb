// File names from outside, picture cache paths and the picture download.
#include "game/common/PictureFiles.h"

#include <string_view>

#include "engine/draw/ImageInfo.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/service/FileUtils.h"
#include "engine/service/HttpClient.h"
#include "game/common/Common.h"

namespace {
// Literal ranges keep the answer independent of the locale. "/", "%", "?" and the bytes of any
// non-ASCII letter fall outside them, which is what lets isPlainFileName rule out paths and
// queries.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

constexpr float kDownloadedFrameSide = 50;
}  // namespace

bool isPlainFileName(std::string_view name) {
    // The empty test has to come first: front() on an empty view is undefined.
    if (name.empty() || name.front() == '.') return false;
    for (char c : name)
        if (!isNameCharacter(c)) return false;
    return true;
}

std::string fileNameFromUrl(std::string_view url) {
    const std::size_t slash = url.rfind('/');
    // Without a "/" the whole text is taken as the name. A query is not cut off: "a/b.png?v=2"
    // leaves "b.png?v=2", whose "?" fails the check, so the result is "".
    std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    return isPlainFileName(name) ? std::string(name) : std::string();
}

std::string cachedFilePath(const std::string& folder, std::string_view name) {
    if (!isPlainFileName(name)) return "";
    return engine::FileUtils::getInstance()->getWritablePath() + folder + std::string(name);
}

std::string cachedPicturePath(std::string_view url) {
    std::string name = fileNameFromUrl(url);
    return name.empty() ? "" : cachedFilePath("images/", name);
}

engine::HttpRequest* downloadPicture(const std::string& url, const std::string& path, Common* owner,
                                     std::function<void(bool saved)> done) {
    // cachedPicturePath gives "" for a name it refuses, so its result can be passed straight in.
    // `done` is not called in this case.
    if (path.empty()) return nullptr;
    auto* files = engine::FileUtils::getInstance();
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        // The "/" stays on the folder: "data/images/p_7" gives "data/images/".
        const std::string folder = path.substr(0, slash + 1);
        if (!files->isDirectoryExist(folder)) files->createDirectory(folder);
    }

    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(url);
    request->setRequestType(engine::HttpRequest::Type::GET);
    request->setResponseCallback(
        [path, done = std::move(done)](engine::HttpClient*, engine::HttpResponse* response) {
            bool saved = false;
            if (response && response->getResponseCode() == 200) {
                const std::vector<char>& body = response->getResponseData();
                std::string_view bytes(body.data(), body.size());
                // A body that is no picture (an error page served with 200) is not kept.
                if (engine::readImageInfo(bytes))
                    saved = engine::FileUtils::getInstance()->writeStringToFile(bytes, path);
            }
            // Also runs with false when there is no response, the status is not 200, the body is
            // no picture or the write fails.
            if (done) done(saved);
        });
    // The request joins the owner's list before it is sent, so no answer can arrive unregistered.
    if (owner) owner->addPendingRequest(request);
    engine::HttpClient::getInstance()->sendImmediate(request);
    return request;
}

bool showPictureFile(engine::Sprite* sprite, const std::string& path, float scale) {
    if (!sprite) return false;
    engine::SpriteFrame* frame = engine::SpriteFrame::create(
        path, engine::Rect(0, 0, kDownloadedFrameSide, kDownloadedFrameSide));
    // Checked before the sprite is touched, so a failed load keeps its old frame and scale.
    if (!frame || !frame->getTexture()) return false;
    sprite->setSpriteFrame(frame);
    sprite->setScale(scale);
    return true;
}
