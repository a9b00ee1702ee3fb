// The notification file and the libnotify display.
#include "host/desktop/NotificationLog.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/service/FileUtils.h"

#ifdef OVANTIS_HAVE_LIBNOTIFY
#include <libnotify/notify.h>
#endif

namespace host {

namespace {

constexpr const char* kFileFormat = "ovantis-notifications";
constexpr std::size_t kMaxFileBytes = 4u << 20;

bool sooner(const LocalNotification& a, const LocalNotification& b) {
    return a.due != b.due ? a.due < b.due : a.id < b.id;
}

}  // namespace

std::vector<LocalNotification> NotificationLog::load() const {
    std::vector<LocalNotification> notifications;
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) return notifications;
    bool ok = false;
    std::string text;
    if (std::filesystem::file_size(path_, error) <= kMaxFileBytes)
        text = engine::FileUtils::getInstance()->getStringFromFile(path_, &ok);
    rapidjson::Document document;
    bool ours = ok && !document.Parse(text.c_str(), text.size()).HasParseError() &&
                document.IsObject() && document.HasMember("format") &&
                document["format"].IsString() &&
                std::string(document["format"].GetString()) == kFileFormat &&
                document.HasMember("notifications") && document["notifications"].IsArray();
    if (ours) {
        for (const auto& entry : document["notifications"].GetArray()) {
            if (!entry.IsObject() || !entry.HasMember("id") || !entry["id"].IsInt() ||
                !entry.HasMember("due") || !entry["due"].IsInt64() || !entry.HasMember("title") ||
                !entry["title"].IsString() || !entry.HasMember("body") ||
                !entry["body"].IsString()) {
                ours = false;
                break;
            }
            notifications.push_back({entry["id"].GetInt(), entry["due"].GetInt64(),
                                     entry["title"].GetString(), entry["body"].GetString()});
        }
    }
    if (!ours) {
        engine::log::warn("not a file of local notifications, kept aside as " + path_ + ".damaged");
        std::filesystem::rename(path_, path_ + ".damaged", error);
        notifications.clear();
    }
    std::sort(notifications.begin(), notifications.end(), sooner);
    return notifications;
}

bool NotificationLog::schedule(const LocalNotification& notification) const {
    std::vector<LocalNotification> notifications = load();
    std::erase_if(notifications,
                  [&](const LocalNotification& n) { return n.id == notification.id; });
    notifications.push_back(notification);
    std::sort(notifications.begin(), notifications.end(), sooner);
    return save(notifications);
}

bool NotificationLog::clear() const {
    return save({});
}

std::vector<LocalNotification> NotificationLog::takeDue(int64_t now) const {
    std::vector<LocalNotification> notifications = load();
    std::vector<LocalNotification> due;
    std::vector<LocalNotification> later;
    for (LocalNotification& n : notifications) (n.due <= now ? due : later).push_back(n);
    if (!due.empty()) save(later);
    return due;
}

bool NotificationLog::save(const std::vector<LocalNotification>& notifications) const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kFileFormat);
    writer.Key("notifications");
    writer.StartArray();
    for (const LocalNotification& n : notifications) {
        writer.StartObject();
        writer.Key("id");
        writer.Int(n.id);
        writer.Key("due");
        writer.Int64(n.due);
        writer.Key("title");
        writer.String(n.title.c_str(), static_cast<rapidjson::SizeType>(n.title.size()));
        writer.Key("body");
        writer.String(n.body.c_str(), static_cast<rapidjson::SizeType>(n.body.size()));
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) engine::FileUtils::getInstance()->createDirectory(folder.string());
    if (engine::FileUtils::getInstance()->writeStringToFile(buffer.GetString(), path_)) return true;
    engine::log::warn("could not write the local notifications file: " + path_);
    return false;
}

bool showDesktopNotification(const std::string& title, const std::string& body) {
#ifdef OVANTIS_HAVE_LIBNOTIFY
    // Without a session bus libnotify would try to start one; there is no service to reach then.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    static bool ready = bus && *bus && notify_init("Ovantis") &&
                        notify_get_server_info(nullptr, nullptr, nullptr, nullptr);
    if (!ready) {
        engine::log::warnOnce("host.notifications.service",
                              "no desktop notification service: notifications stay in the file");
        return false;
    }
    NotifyNotification* shown = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    bool ok = notify_notification_show(shown, &error);
    if (error) g_error_free(error);
    g_object_unref(G_OBJECT(shown));
    return ok;
#else
    engine::log::warnOnce("host.notifications.service",
                          "built without libnotify: notifications stay in the file");
    return false;
#endif
}

}  // namespace host
