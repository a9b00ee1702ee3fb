// The store's file: {"format": "<app>-store", "version": 1, "values": {key: value, ...}}, where
// a value is a JSON boolean, an integer, a number with a fraction or exponent (a float), or a
// string. Anything else in the file makes it foreign, and it is kept aside untouched.
#include "engine/service/UserDefault.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/base/AppIdentity.h"
#include "engine/base/Log.h"
#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"

namespace engine {

namespace {

// Keeps typed values in a map in memory and saves them as one JSON file. The constructor loads the
// file; after that the getters and setters touch only the map, and flush() writes all of it out. A
// file that does not pass the checks in load() goes to keepAside, which renames it and leaves the
// map empty, so that a later flush does not write over it. Nothing here takes a lock, so callers
// must not use one store from two threads at once.
constexpr int kVersion = 1;

// The format marker names the application ("ovantis-store"), so a store of another program that
// uses the engine is never taken for this one's.
std::string storeFormat() {
    return AppIdentity::get().folderName() + "-store";
}
// A store is a few hundred bytes; anything this large is not one of ours.
constexpr std::size_t kMaxStoreBytes = 16u << 20;

std::unique_ptr<UserDefault>& instance() {
    static std::unique_ptr<UserDefault> store;
    return store;
}

// lstat does not follow links, so even a dangling link counts as a name already taken.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    // The path is worked out only when the store is built; a changed "store" setting has no effect
    // until destroyInstance has run.
    if (!instance()) instance() = std::make_unique<UserDefault>(defaultPath());
    return instance().get();
}

void UserDefault::destroyInstance() {
    instance().reset();
}

std::string UserDefault::defaultPath() {
    if (std::string path = Settings::getInstance().getString("store"); !path.empty()) return path;
    return FileUtils::getInstance()->getWritablePath() + "UserDefault.json";
}

UserDefault::UserDefault(std::string path) : path_(std::move(path)) {
    load();
}

void UserDefault::load() {
    values_.clear();
    struct stat info;
    // A missing file is the normal first run and gives an empty store without a warning. stat
    // follows links, so a link to a regular file is accepted.
    if (::stat(path_.c_str(), &info) != 0) {
        if (errno != ENOENT) log::warn("store: cannot open " + path_ + ": " + std::strerror(errno));
        return;
    }
    // Type and size are checked before opening: a FIFO could block the read, and an oversized file
    // would be pulled into memory whole.
    if (!S_ISREG(info.st_mode)) return keepAside("not a file");
    if (static_cast<std::size_t>(info.st_size) > kMaxStoreBytes) return keepAside("too large");
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // This catches a file that did not open. An empty file passes, then fails to parse and is kept
    // aside.
    if (!in) {
        log::warn("store: cannot read " + path_ + ": " + std::strerror(errno) + "; starting empty");
        return;
    }
    std::string text = std::move(buffer).str();

    rapidjson::Document document;
    // Must match the NaN and infinity flag of the writer in flush(): without it, one stored NaN
    // would make the whole file unparsable.
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        return keepAside("not JSON (byte " + std::to_string(document.GetErrorOffset()) + ": " +
                         rapidjson::GetParseError_En(document.GetParseError()) + ")");
    }
    if (!document.IsObject()) return keepAside("not a store");
    auto format = document.FindMember("format");
    auto version = document.FindMember("version");
    auto values = document.FindMember("values");
    const std::string expected = storeFormat();
    if (format == document.MemberEnd() || !format->value.IsString() ||
        format->value.GetString() != expected)
        return keepAside("not a store (no \"format\": \"" + expected + "\")");
    if (version == document.MemberEnd() || !version->value.IsInt() ||
        version->value.GetInt() != kVersion)
        return keepAside("a store of another version");
    if (values == document.MemberEnd() || !values->value.IsObject())
        return keepAside("no \"values\" object");

    // Filled separately and moved into values_ only at the end, so a file refused halfway, say for
    // a null or an array, leaves no partial contents behind.
    std::map<std::string, Value> loaded;
    for (const auto& member : values->value.GetObject()) {
        // The explicit length keeps keys that contain a zero byte whole; flush() writes them by
        // length too.
        std::string key(member.name.GetString(), member.name.GetStringLength());
        const auto& value = member.value;
        if (value.IsBool())
            loaded[key] = value.GetBool();
        else if (value.IsString())
            loaded[key] = std::string(value.GetString(), value.GetStringLength());
        else if (value.IsInt64())
            loaded[key] = static_cast<long long>(value.GetInt64());
        else if (value.IsDouble())
            loaded[key] = value.GetDouble();
        else
            return keepAside("the value of \"" + key + "\" is of no stored type");
    }
    values_ = std::move(loaded);
}

void UserDefault::keepAside(const std::string& why) {
    values_.clear();
    std::string aside = path_ + ".damaged";
    // Tries ".damaged", then ".damaged-2" and so on up to ".damaged-99", taking the first free
    // name, so that earlier kept files survive.
    for (int n = 2; exists(aside) && n < 100; ++n) aside = path_ + ".damaged-" + std::to_string(n);
    if (std::rename(path_.c_str(), aside.c_str()) != 0) {
        log::warn("store: " + path_ + " is " + why + " and cannot be kept aside (" +
                  std::strerror(errno) + "); starting empty");
        return;
    }
    log::warn("store: " + path_ + " is " + why + "; kept aside as " + aside + ", starting empty");
}

namespace {
// Returns null both for a missing key and for a value of another type, so the getters answer their
// default in either case. The pointer leads into the map and is valid only until that entry is
// changed or erased.
template <typename T>
const T* find(const std::map<std::string, std::variant<bool, long long, double, std::string>>& map,
              const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    const bool* value = find<bool>(values_, key);
    return value ? *value : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const long long* value = find<long long>(values_, key);
    // A number outside the int range, such as 3000000000 in the file, gives the default instead of
    // a truncated value.
    if (!value || *value < INT_MIN || *value > INT_MAX) return defaultValue;
    return static_cast<int>(*value);
}

// An integer is accepted too, so 1 in the file reads as 1.0. The reverse does not hold:
// getIntegerForKey answers its default for a stored 1.0.
double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const {
    if (const double* value = find<double>(values_, key)) return *value;
    if (const long long* value = find<long long>(values_, key)) return static_cast<double>(*value);
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    return static_cast<float>(getDoubleForKey(key, defaultValue));
}

std::string UserDefault::getStringForKey(const std::string& key,
                                         const std::string& defaultValue) const {
    const std::string* value = find<std::string>(values_, key);
    return value ? *value : defaultValue;
}

// Replaces the old value along with its type: after a string is set over an integer,
// getIntegerForKey answers its default.
bool UserDefault::set(const std::string& key, Value value) {
    if (key.empty()) {
        log::warn("store: a value without a key was not stored");
        return false;
    }
    values_[key] = std::move(value);
    return true;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    set(key, value);
}

// The variant has no int; the cast picks long long, the type getIntegerForKey looks for.
void UserDefault::setIntegerForKey(const std::string& key, int value) {
    set(key, static_cast<long long>(value));
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    set(key, static_cast<double>(value));
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    set(key, value);
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    set(key, value);
}

void UserDefault::deleteValueForKey(const std::string& key) {
    values_.erase(key);
}

// Rewrites the whole file from the map, in key order, so equal contents give equal text. The map
// is not changed, so after a failed save the values are still there for another flush.
bool UserDefault::flush() {
    rapidjson::StringBuffer buffer;
    // Without kWriteNanAndInfFlag the writer refuses NaN and infinity, which would leave a key
    // without a value.
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                      rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>
        writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(storeFormat().c_str());
    writer.Key("version");
    writer.Int(kVersion);
    writer.Key("values");
    writer.StartObject();
    for (const auto& [key, value] : values_) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    writer.Bool(v);
                else if constexpr (std::is_same_v<T, long long>)
                    writer.Int64(v);
                else if constexpr (std::is_same_v<T, double>)
                    writer.Double(v);
                else
                    writer.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
            },
            value);
    }
    writer.EndObject();
    writer.EndObject();
    std::string text(buffer.GetString(), buffer.GetSize());
    text += '\n';

    std::string folder = std::filesystem::path(path_).parent_path().string();
    // A bare file name has an empty parent and needs no folder. The result is not tested here; a
    // folder that could not be made shows up as a failed write below.
    if (!folder.empty()) FileUtils::getInstance()->createDirectory(folder);
    if (!writeFileAtomically(path_, text, beforeRename_)) {
        log::warn("store: " + path_ + " was not saved");
        return false;
    }
    return true;
}

}  // namespace engine
