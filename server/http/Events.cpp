// Reading the events file and writing events and promotions into answers.
#include "server/http/Events.h"

#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "server/log/Log.h"

namespace server {
namespace {

// An absent key is a success that leaves out as the caller set it, so the record's defaults stand.
// A value of another type, null included, fails and sets error. The two readers below work the
// same way.
bool getString(const rapidjson::Value& o, const char* key, std::string& out, std::string& error) {
    if (!o.HasMember(key)) return true;
    if (!o[key].IsString()) {
        error = std::string(key) + " must be a string";
        return false;
    }
    out = o[key].GetString();
    return true;
}

bool getInt(const rapidjson::Value& o, const char* key, int& out, std::string& error) {
    if (!o.HasMember(key)) return true;
    // Holds only for whole numbers that fit 32 bits: 7 passes, while 7.0 and 3000000000 are
    // refused.
    if (!o[key].IsInt()) {
        error = std::string(key) + " must be a whole number";
        return false;
    }
    out = o[key].GetInt();
    return true;
}

bool getNumber(const rapidjson::Value& o, const char* key, double& out, std::string& error) {
    if (!o.HasMember(key)) return true;
    // Takes whole numbers as well as fractions, so a position may be written as 100 or 100.5.
    if (!o[key].IsNumber()) {
        error = std::string(key) + " must be a number";
        return false;
    }
    out = o[key].GetDouble();
    return true;
}

std::string absolute(const std::string& picture, const std::string& publicUrl) {
    // An empty picture stays empty; otherwise a record without one would get the bare public URL
    // and a slash as its picture.
    if (picture.empty() || picture.rfind("http://", 0) == 0 || picture.rfind("https://", 0) == 0)
        return picture;
    return publicUrl + "/" + picture;
}

void str(JsonWriter& w, const char* k, const std::string& v) {
    w.Key(k);
    w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
}

}  // namespace

// All or nothing: the first problem found returns no data, so one bad button discards the
// promotions too. Members it does not know are ignored.
std::optional<EventsData> parseEvents(const std::string& text, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    EventsData d;
    // A null event means the same as no event. Promotions have no such exception: a null there is
    // refused as not being an array.
    if (doc.HasMember("event") && !doc["event"].IsNull()) {
        const auto& e = doc["event"];
        if (!e.IsObject()) {
            error = "event must be an object";
            return std::nullopt;
        }
        EventRecord r;
        if (!getInt(e, "id", r.id, error) || !getString(e, "picture", r.picture, error))
            return std::nullopt;
        if (e.HasMember("buttons")) {
            if (!e["buttons"].IsArray()) {
                error = "event.buttons must be an array";
                return std::nullopt;
            }
            for (const auto& b : e["buttons"].GetArray()) {
                if (!b.IsObject()) {
                    error = "every event button must be an object";
                    return std::nullopt;
                }
                // A new button for each entry, so what an entry leaves out falls back to the
                // defaults (x and y of 0, empty texts) and not to the button before it.
                EventButton btn;
                if (!getString(b, "product_id", btn.productId, error) ||
                    !getNumber(b, "x", btn.x, error) || !getNumber(b, "y", btn.y, error) ||
                    !getString(b, "name", btn.name, error))
                    return std::nullopt;
                r.buttons.push_back(btn);
            }
        }
        d.event = r;
    }
    if (doc.HasMember("promotions")) {
        // The type is tested first because Size() may only be asked of an array. A fourth
        // promotion refuses the file instead of being dropped silently.
        if (!doc["promotions"].IsArray() || doc["promotions"].Size() > 3) {
            error = "promotions must be an array of at most 3";
            return std::nullopt;
        }
        for (const auto& p : doc["promotions"].GetArray()) {
            if (!p.IsObject()) {
                error = "every promotion must be an object";
                return std::nullopt;
            }
            PromotionRecord r;
            if (!getString(p, "picture", r.picture, error) ||
                !getString(p, "picture_pop", r.picturePop, error) ||
                !getString(p, "url", r.url, error) || !getInt(p, "game_id", r.gameId, error) ||
                !getInt(p, "open_probability", r.openProbability, error) ||
                !getInt(p, "status", r.status, error))
                return std::nullopt;
            // Runs on the default too: a promotion without a status keeps 3 and passes.
            if (r.status < 1 || r.status > 3) {
                error = "a promotion's status is 1, 2 or 3";
                return std::nullopt;
            }
            d.promotions.push_back(r);
        }
    }
    return d;
}

// The caller must hold mutex_, since this changes the stamp and the data.
std::string EventsFile::readLocked(std::filesystem::file_time_type stamp) {
    // The stamp is kept before the text is judged, so a broken file is read and reported once and
    // not at every look. As the caller took the stamp before the reading, a write that happens
    // meanwhile leaves a newer stamp, and the next look reads the file again.
    seen_ = true;
    stamp_ = stamp;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto parsed = parseEvents(ss.str(), error);
    if (parsed && check_) error = check_(*parsed);
    if (!parsed || !error.empty()) return error;
    // Puts a new object in place and leaves the old one untouched, so an answer still being
    // written from the earlier pointer keeps a consistent version.
    data_ = std::make_shared<EventsData>(std::move(*parsed));
    return "";
}

std::string EventsFile::load() {
    // The first request looks at the time stamp again, so a file written since shows at once.
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path_, ec);
    // The data stays as it is, empty at start-up, and seen_ stays false, so current() reads the
    // file once it appears.
    if (ec) return "";  // no file: no event and no promotions
    return readLocked(stamp);
}

std::shared_ptr<const EventsData> EventsFile::current() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    // checked_ is needed for the first call: checkedAt_ starts at the clock's zero, which may lie
    // less than a second back on a machine just started.
    if (checked_ && now - checkedAt_ < std::chrono::seconds(1)) return data_;
    checked_ = true;
    checkedAt_ = now;
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path_, ec);
    if (ec) {
        // No file: no event and no promotions.
        if (seen_) data_ = std::make_shared<EventsData>();
        // Forgetting the file makes it be read when it comes back, even with the same stamp as
        // before. It also lets later looks at a missing file reuse the empty data made above.
        seen_ = false;
        return data_;
    }
    // Any other stamp counts as a change, an older one too, so putting back an earlier copy of the
    // file takes effect.
    if (seen_ && stamp == stamp_) return data_;
    std::string error = readLocked(stamp);
    if (!error.empty()) Log::process().error("events file " + path_ + " ignored: " + error);
    return data_;
}

// Writes members only, so the caller must have an object open. Without an event or promotions
// nothing is written, not even an empty member.
void writeEvents(JsonWriter& w, const EventsData& d, const std::string& publicUrl) {
    if (d.event) {
        const EventRecord& e = *d.event;
        w.Key("event_notice");
        w.StartObject();
        str(w, "id", std::to_string(e.id));
        str(w, "picture", absolute(e.picture, publicUrl));
        // The buttons travel as three parallel arrays: entry i of product_id, button_position and
        // button_name belongs to the same button. All three loops must therefore keep the same
        // order and skip nothing.
        w.Key("product_id");
        w.StartArray();
        for (const auto& b : e.buttons) w.String(b.productId.c_str());
        w.EndArray();
        w.Key("button_position");
        w.StartArray();
        for (const auto& b : e.buttons) {
            w.StartObject();
            w.Key("x");
            w.Double(b.x);
            w.Key("y");
            w.Double(b.y);
            w.EndObject();
        }
        w.EndArray();
        w.Key("button_name");
        w.StartArray();
        for (const auto& b : e.buttons) w.String(b.name.c_str());
        w.EndArray();
        w.EndObject();
    }
    static const char* kKeys[3] = {"promotion_packet", "promotion_packet2", "promotion_packet3"};
    // Promotions take the keys in order without gaps: two of them fill promotion_packet and
    // promotion_packet2. The bound of 3 keeps the index inside kKeys whatever data the caller
    // passes.
    for (size_t i = 0; i < d.promotions.size() && i < 3; ++i) {
        const PromotionRecord& p = d.promotions[i];
        w.Key(kKeys[i]);
        w.StartObject();
        str(w, "picture", absolute(p.picture, publicUrl));
        str(w, "picture_pop", absolute(p.picturePop, publicUrl));
        str(w, "url", p.url);
        str(w, "promotion_game_id", std::to_string(p.gameId));
        str(w, "open_probability", std::to_string(p.openProbability));
        str(w, "status", std::to_string(p.status));
        w.EndObject();
    }
}

}  // namespace server
