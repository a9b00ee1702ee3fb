// The settings file the engine and the game read (INI: `key = value`, `#` comments, [sections]),
// with every key overridable by an environment variable named after the application
// (OVANTIS_<KEY> for an application named "Ovantis", see AppIdentity).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // The process-wide settings, loaded on first use from defaultPath().
    static Settings& getInstance();
    // For an application named "Ovantis": $OVANTIS_SETTINGS, else
    // $XDG_CONFIG_HOME/ovantis/settings.ini, else ~/.config/ovantis/settings.ini.
    static std::string defaultPath();
    // The environment variable that overrides `key`, for an application named "Ovantis":
    // "http_ca_file" -> "OVANTIS_HTTP_CA_FILE", "audio.volume" -> "OVANTIS_AUDIO_VOLUME".
    static std::string environmentName(std::string_view key);

    Settings() = default;

    // Replaces the file values with those of `path`. A missing file is no error (every key then
    // has its default); an unreadable one is a warning. Returns false when the file exists but
    // cannot be read.
    bool loadFile(const std::string& path);
    // Replaces the file values with those parsed from `text`; `origin` names it in warnings.
    // A bad line is a warning naming origin:line and is skipped.
    void loadString(std::string_view text, std::string_view origin = "settings");
    // Sets one value as if the file had it (command-line options, tests).
    void set(const std::string& key, std::string value);
    void clear();

    // The raw value: the environment variable first, then the file; nothing when neither has it.
    std::optional<std::string> find(const std::string& key) const;

    // Typed reads; a value of the wrong form is a warning (once per key) and reads as `fallback`.
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    long long getInteger(const std::string& key, long long fallback) const;
    double getDouble(const std::string& key, double fallback) const;
    // true/false, yes/no, on/off, 1/0 (any case).
    bool getBool(const std::string& key, bool fallback) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace engine
