// What serves no game request: the health page, the privacy page and the pictures.
#include "server/http/Routes.h"

#include "server/http/Answer.h"
#include "server/http/Call.h"
#include "server/http/StaticFiles.h"

namespace server {

bool Router::answersAtOnce(const std::string& path) const {
    std::string_view p = path;
    if (p.substr(0, std::string_view(kPrefix).size()) != kPrefix) return true;  // 404
    p.remove_prefix(std::string_view(kPrefix).size());
    return p == "/health" || p == "/privacy" || p.substr(0, 8) == "/images/";
}

// Up means the database answers and takes writes: a database that answers reads while every
// write fails (a full disk, a damaged page) is not up.
HttpResponse Router::health(Call&) {
    bool up = store_.ping();
    bool writes = up && store_.writesWork(wallClock_());
    HttpResponse r;
    r.status = writes ? 200 : 503;
    r.body = std::string("{\"status\":\"") + (writes ? "ok" : "unavailable") +
             "\",\"database\":\"" +
             (store_.dialect() == Dialect::Sqlite ? "sqlite" : "postgresql") +
             "\",\"database_up\":" + (up ? "true" : "false") +
             ",\"writes_ok\":" + (writes ? "true" : "false") + "}";
    return r;
}

HttpResponse Router::privacy(Call& c) {
    auto p = c.param("p");
    std::string name = p ? *p : "google";
    if (!safeName(name) || name.find('.') != std::string::npos) return plain(404, "Not Found");
    auto file = staticFile(std::filesystem::path(settings_.dataDir) / "privacy", name + ".html");
    if (!file) return plain(404, "Not Found");
    return fileResponse(*file);
}

HttpResponse Router::picture(Call& c) {
    // "/Ovantis/images/a/b.png"
    std::string rest =
        c.request.path.substr(std::string(kPrefix).size() + std::string("/images/").size());
    auto file = staticFile(std::filesystem::path(settings_.dataDir) / "images", rest);
    if (!file) return plain(404, "Not Found");
    return fileResponse(*file);
}

}  // namespace server
