// Local notifications on the desktop: kept in a file of the player's data folder (id, when it is
// due, title, body) and, once due while the game runs, shown through the desktop's notification
// service (libnotify) when one runs; without one the file alone keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct LocalNotification {
    int id = 0;
    int64_t due = 0;  // seconds since the epoch
    std::string title;
    std::string body;
};

class NotificationLog {
public:
    explicit NotificationLog(std::string path) : path_(std::move(path)) {}

    // Every scheduled notification, soonest first. A file that is not one of ours is warned
    // about, kept aside as "<file>.damaged", and reads as empty.
    std::vector<LocalNotification> load() const;
    // Adds the notification, replacing one of the same id.
    bool schedule(const LocalNotification& notification) const;
    bool clear() const;
    // Takes out every notification due at `now` and returns them, soonest first.
    std::vector<LocalNotification> takeDue(int64_t now) const;
    const std::string& path() const { return path_; }

private:
    bool save(const std::vector<LocalNotification>& notifications) const;
    std::string path_;
};

// Shows a notification through the desktop's notification service. False when there is none
// (no session bus, no notification daemon, or built without libnotify); said once.
bool showDesktopNotification(const std::string& title, const std::string& body);

}  // namespace host
