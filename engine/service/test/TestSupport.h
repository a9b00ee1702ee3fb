// Helpers for the service tests: a fresh folder per test, captured warnings, environment values.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/AppIdentity.h"
#include "engine/base/Log.h"

namespace testsupport {

// The service tests run as the application named "Ovantis": its folders, OVANTIS_ variables and
// "ovantis-store" marker. Set once, before any test, in every program that includes this file.
inline const bool namedOvantis = engine::AppIdentity::set({"Ovantis", "Ovantis"});

// A new empty folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ovantis-test-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Collects the engine's warnings while alive.
class WarningCapture {
public:
    WarningCapture() {
        engine::log::resetOnce();
        engine::log::setSink([this](std::string_view level, std::string_view message) {
            std::lock_guard lock(mutex_);
            if (level == "warning") warnings_.emplace_back(message);
        });
    }
    ~WarningCapture() { engine::log::setSink(nullptr); }

    std::vector<std::string> warnings() const {
        std::lock_guard lock(mutex_);
        return warnings_;
    }
    std::size_t count() const { return warnings().size(); }
    bool any(const std::string& part) const {
        for (const auto& warning : warnings())
            if (warning.find(part) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> warnings_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores it at the end.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace testsupport
