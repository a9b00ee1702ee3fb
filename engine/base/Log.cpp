// Warnings and infos with a replaceable sink.
#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace engine::log {

namespace {
// Sends each message to the installed sink or to standard error, one at a time: this mutex guards
// both the sink and the set of keys already warned.
std::mutex mutex;
Sink sink;
std::set<std::string, std::less<>> warned;

void emit(std::string_view level, std::string_view message) {
    std::lock_guard lock(mutex);
    if (sink) {
        // Runs with the mutex held, so a sink must not call back into warn(), info() or setSink().
        sink(level, message);
        return;
    }
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(level.size()), level.data(),
                 static_cast<int>(message.size()), message.data());
}
}  // namespace

void warn(std::string_view message) {
    emit("warning", message);
}

void info(std::string_view message) {
    emit("info", message);
}

void fatal(std::string_view message) {
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

void warnOnce(std::string_view key, std::string_view message) {
    {
        // The lock ends with this block because warn() takes the same non-recursive mutex.
        std::lock_guard lock(mutex);
        if (!warned.emplace(key).second) return;
    }
    warn(message);
}

void setSink(Sink newSink) {
    std::lock_guard lock(mutex);
    sink = std::move(newSink);
}

void resetOnce() {
    std::lock_guard lock(mutex);
    warned.clear();
}

}  // namespace engine::log
