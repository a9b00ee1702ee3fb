// The current event and the promotions, read from the events file (JSON) and written into answers
// in the types the game reads. The file is read again when it changes.
//
// {"event": {"id": 7, "picture": "images/event/e7.png", "buttons": [{"product_id": "...",
//            "x": 100, "y": 50, "name": "btn_event_buy.png"}]},
//  "promotions": [{"picture": "...", "picture_pop": "...", "url": "https://...", "game_id": 3,
//                  "open_probability": 50, "status": 3}]}
// Pictures that are not absolute URLs are served from the data folder under the public URL.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace server {

struct EventButton {
    std::string productId;
    double x = 0, y = 0;
    std::string name;
};

struct EventRecord {
    int id = 0;
    std::string picture;
    std::vector<EventButton> buttons;
};

struct PromotionRecord {
    std::string picture;
    std::string picturePop;
    std::string url;
    int gameId = 0;
    int openProbability = 0;
    int status = 3;  // 1 listed, 2 pop-up, 3 both
};

struct EventsData {
    std::optional<EventRecord> event;
    std::vector<PromotionRecord> promotions;  // at most 3 travel in an answer
};

// Parses the file's text; on error returns nothing and sets error.
std::optional<EventsData> parseEvents(const std::string& text, std::string& error);

// What a parsed file must also satisfy (the event buttons' products are store products); returns
// "" when it does, else what is wrong.
using EventsCheck = std::function<std::string(const EventsData&)>;

// Keeps the last good version of the file; a broken file, or one the check refuses, keeps the
// previous one (and is logged once per change). The file's time stamp is looked at most once a
// second, so a change shows within a second.
class EventsFile {
public:
    EventsFile(std::string path, EventsCheck check)
        : path_(std::move(path)), check_(std::move(check)) {}
    // Reads the file now, at start-up: "" when it is usable or absent, else what is wrong with it.
    std::string load();
    std::shared_ptr<const EventsData> current();

private:
    // Reads the file whose time stamp is `stamp`; keeps it when usable, else returns the problem.
    std::string readLocked(std::filesystem::file_time_type stamp);

    std::string path_;
    EventsCheck check_;
    std::mutex mutex_;
    std::filesystem::file_time_type stamp_{};
    std::chrono::steady_clock::time_point checkedAt_{};
    bool checked_ = false;
    bool seen_ = false;
    std::shared_ptr<const EventsData> data_ = std::make_shared<EventsData>();
};

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Writes "event_notice" and "promotion_packet".."promotion_packet3" members into an open object.
void writeEvents(JsonWriter& w, const EventsData& d, const std::string& publicUrl);

}  // namespace server
