// Engine diagnostics: warnings on standard error, each distinct one at most once when asked,
// and the fatal message of a broken promise. Tests can capture what was warned.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

void warn(std::string_view message);
// Warns once per key for the life of the process (a missing file is named once, not every frame).
void warnOnce(std::string_view key, std::string_view message);
void info(std::string_view message);
// A broken promise at an API boundary (a release of a dead object, a service used before it was
// wired): the message goes to standard error, whatever the sink, and the process aborts.
[[noreturn]] void fatal(std::string_view message);

// Routes warnings and infos to `sink` instead of standard error (null restores it).
using Sink = std::function<void(std::string_view level, std::string_view message)>;
void setSink(Sink sink);
// Forgets which keys were warned, so a test sees its own warnings.
void resetOnce();

}  // namespace engine::log
