// Reads the settings file and answers typed look-ups, the environment taking precedence.
#include "engine/service/Settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/base/AppIdentity.h"
#include "engine/base/Log.h"

namespace engine {

namespace {

// Parses the settings text into a flat map from full key to raw text, and converts a value only
// when it is asked for. loadString builds a complete new map and moves it into place, while set()
// edits the current one. The typed getters all go through find(), where the environment beats the
// map; the number and bool getters then trim and convert, and fall back with a warning when the
// text does not fit. The mutex guards the map alone: parsing and environment look-ups run outside
// it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

bool isName(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isNameChar);
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// A variable set to an empty text counts as unset here, unlike in find().
std::string nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

}  // namespace

// The object is never deleted, so code running during static destruction can still read settings.
// The lambda runs once, even when two threads get here first together.
Settings& Settings::getInstance() {
    static Settings* instance = [] {
        auto* settings = new Settings();
        settings->loadFile(defaultPath());
        return settings;
    }();
    return *instance;
}

std::string Settings::defaultPath() {
    const AppIdentity& app = AppIdentity::get();
    std::string variable = app.environmentPrefix() + "SETTINGS";
    if (std::string path = nonEmptyEnv(variable.c_str()); !path.empty()) return path;
    if (std::string config = nonEmptyEnv("XDG_CONFIG_HOME"); !config.empty())
        return config + "/" + app.folderName() + "/settings.ini";
    if (std::string home = nonEmptyEnv("HOME"); !home.empty())
        return home + "/.config/" + app.folderName() + "/settings.ini";
    return "settings.ini";
}

// Anything but a letter or digit becomes '_', so "audio.volume" and "audio_volume" share one
// variable.
std::string Settings::environmentName(std::string_view key) {
    std::string name = AppIdentity::get().environmentPrefix();
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

bool Settings::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Both failures empty the map, so values of an earlier load do not linger.
        if (errno == ENOENT) {
            clear();
            return true;
        }
        log::warn("settings: cannot read " + path + ": " + std::strerror(errno));
        clear();
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    loadString(text.str(), path);
    return true;
}

void Settings::loadString(std::string_view text, std::string_view origin) {
    std::map<std::string, std::string, std::less<>> values;
    std::string section;
    bool sectionValid = true;
    int lineNumber = 0;
    auto bad = [&](std::string_view why) {
        log::warn("settings: " + std::string(origin) + ":" + std::to_string(lineNumber) + ": " +
                  std::string(why) + ", line ignored");
    };
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // On a last line without a newline `end` is npos: the whole rest is the line, and the text
        // must be emptied to end the loop, since npos + 1 would wrap to 0.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // '#' starts a comment only at the head of a line: "a = b # c" keeps "b # c" as its value.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A lone "[" does not end in ']' and gives an empty name, which isName refuses; "[
            // audio ]" gives "audio".
            std::string_view name = line.back() == ']' ? trim(line.substr(1, line.size() - 2)) : "";
            sectionValid = isName(name);
            if (!sectionValid) {
                bad("bad section header (its keys are skipped)");
                continue;
            }
            section = std::string(name) + ".";
            continue;
        }
        // Keys under a bad header are dropped instead of landing in the section before it.
        if (!sectionValid) continue;
        // Only the first '=' splits, so "a = b=c" has the value "b=c".
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            bad("expected key = value");
            continue;
        }
        std::string_view key = trim(line.substr(0, equals));
        std::string_view value = trim(line.substr(equals + 1));
        if (!isName(key)) {
            bad("bad key (letters, digits, '_', '.', '-')");
            continue;
        }
        // Quotes keep outer spaces that trim would remove; no escapes are processed. The size test
        // catches a lone quote, which is both first and last character.
        if (!value.empty() && value.front() == '"') {
            if (value.size() < 2 || value.back() != '"') {
                bad("unterminated quoted value");
                continue;
            }
            value = value.substr(1, value.size() - 2);
        }
        // "volume" under [audio] is stored as "audio.volume"; keys before the first header get no
        // prefix.
        std::string fullKey = section + std::string(key);
        if (values.count(fullKey)) bad("repeated key " + fullKey + " (the later value wins)");
        values[fullKey] = std::string(value);
    }
    // The lock is taken only now, so readers see the old map until the new one is complete.
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
}

// Shares the map with the file's values, so a later loadFile or loadString drops it.
void Settings::set(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
}

void Settings::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

std::optional<std::string> Settings::find(const std::string& key) const {
    // A variable that is set but empty still wins, and hides the file's value.
    if (const char* env = std::getenv(environmentName(key).c_str())) return std::string(env);
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    return find(key).value_or(fallback);
}

namespace {
void warnBadValue(const std::string& key, const std::string& value, const char* expected) {
    log::warnOnce("settings-value:" + key, "settings: " + key + " = \"" + value + "\" is not " +
                                               expected + ", using the default");
}
}  // namespace

long long Settings::getInteger(const std::string& key, long long fallback) const {
    std::optional<std::string> value = find(key);
    if (!value) return fallback;
    std::string_view text = trim(*value);
    long long result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // The end test refuses trailing text such as "12px"; the error test catches a number too large
    // for long long.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        warnBadValue(key, *value, "an integer");
        return fallback;
    }
    return result;
}

double Settings::getDouble(const std::string& key, double fallback) const {
    std::optional<std::string> value = find(key);
    if (!value) return fallback;
    std::string_view text = trim(*value);
    double result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // from_chars accepts "inf" and "nan", hence the extra test for a finite result.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(result)) {
        warnBadValue(key, *value, "a number");
        return fallback;
    }
    return result;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    std::optional<std::string> value = find(key);
    if (!value) return fallback;
    std::string text = lower(trim(*value));
    if (text == "true" || text == "yes" || text == "on" || text == "1") return true;
    if (text == "false" || text == "no" || text == "off" || text == "0") return false;
    warnBadValue(key, *value, "true or false");
    return fallback;
}

}  // namespace engine
