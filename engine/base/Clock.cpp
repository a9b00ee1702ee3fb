// The system clock and the manual clock used by tests.
#include "engine/base/Clock.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {
// Holds the process clock in one shared slot, created as a system clock on first use and swapped
// by set(). The system clock asks the operating system on each call, while the manual clock works
// from its own counters and offset.
std::shared_ptr<Clock>& slot() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

Clock& Clock::get() {
    return *slot();
}

// Only the returned pointer keeps the old clock alive here, so drop it after references from get()
// are done with.
std::shared_ptr<Clock> Clock::set(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<SystemClock>();
    std::shared_ptr<Clock> previous = slot();
    slot() = std::move(clock);
    return previous;
}

double SystemClock::monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::wallSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::tm SystemClock::localTime() {
    std::time_t now = std::time(nullptr);
    std::tm out{};
    localtime_r(&now, &out);
    return out;
}

int64_t SystemClock::wallSecondsAt(const std::tm& local) {
    std::tm copy = local;
    copy.tm_isdst = -1;  // the zone's rules say whether summer time holds on that date
    return static_cast<int64_t>(std::mktime(&copy));
}

double SystemClock::processSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Moves whole seconds into wall_ and leaves a fraction from 0 up to 1: 0.75 plus 0.5 adds one
// second and keeps 0.25. Floor also handles stepping back: -0.25 takes one second off and keeps
// 0.75.
void ManualClock::carry() {
    double whole = std::floor(wallFraction_);
    wall_ += static_cast<int64_t>(whole);
    wallFraction_ -= whole;
}

std::tm ManualClock::localTime() {
    std::time_t shifted = static_cast<std::time_t>(wall_ + offset_);
    std::tm out{};
    gmtime_r(&shifted, &out);
    return out;
}

int64_t ManualClock::wallSecondsAt(const std::tm& local) {
    std::tm copy = local;
    // Undoes localTime(): the fields are read as UTC, then the offset comes off.
    return static_cast<int64_t>(timegm(&copy)) - offset_;
}

std::shared_ptr<ManualClock> makeFrameClock(FrameDates dates) {
    if (dates == FrameDates::System) return std::make_shared<FrameClock>();
    return std::make_shared<ManualClock>();
}

}  // namespace engine
