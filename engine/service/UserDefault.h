// The persistent key-value store: booleans, integers, floats and texts by key, kept in one JSON
// file that flush() replaces atomically.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace engine {

class UserDefault {
public:
    // The process-wide store at defaultPath(), loaded on first use. Main thread only.
    static UserDefault* getInstance();
    static void destroyInstance();
    // The store setting (or its environment variable, OVANTIS_STORE for "Ovantis"), else the
    // writable folder + "UserDefault.json".
    static std::string defaultPath();

    // Loads the store at `path`. A missing file is an empty store; a damaged or foreign one is
    // renamed aside (".damaged", ".damaged-2", ...), named in one warning, and the store starts
    // empty.
    explicit UserDefault(std::string path);

    // Reads; an absent key, or one stored with another type, reads as the given default.
    // A float read accepts a stored integer.
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0) const;
    double getDoubleForKey(const std::string& key, double defaultValue = 0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;

    // Writes replace the key's value (and type) in memory; flush() makes them last.
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);

    // Writes the whole store to a temporary file, syncs it and renames it over the store, so a
    // crash at any moment leaves the old store or the new one. False (with a warning) on failure.
    bool flush();

    const std::string& getPath() const { return path_; }

    // Runs between writing the temporary file and the rename; returning false stops the flush
    // there, as a crash would.
    void setBeforeRenameHook(std::function<bool(const std::string& tempPath)> hook) {
        beforeRename_ = std::move(hook);
    }

private:
    using Value = std::variant<bool, long long, double, std::string>;
    void load();
    void keepAside(const std::string& why);
    bool set(const std::string& key, Value value);

    std::string path_;
    std::map<std::string, Value> values_;
    std::function<bool(const std::string&)> beforeRename_;
};

}  // namespace engine
