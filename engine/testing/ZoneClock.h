// A clock for tests of local dates across summer time: the system's zone rules (under a TZ
// setting the test chooses, such as "EST5EDT,M3.2.0,M11.1.0", which needs no zone files) with
// the wall clock fixed at a moment. ZoneSetting sets TZ for its life and puts it back.
//
//     engine::ZoneSetting zone("EST5EDT,M3.2.0,M11.1.0");
//     auto clock = std::make_shared<engine::ZoneClock>(winterMoment);
//     auto previous = engine::Clock::set(clock);
#pragma once

#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

#include "engine/base/Clock.h"

namespace engine {

class ZoneSetting {
public:
    explicit ZoneSetting(const std::string& tz) {
        if (const char* was = std::getenv("TZ")) previous_ = was;
        ::setenv("TZ", tz.c_str(), 1);
        ::tzset();
    }
    ~ZoneSetting() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneSetting(const ZoneSetting&) = delete;
    ZoneSetting& operator=(const ZoneSetting&) = delete;

private:
    std::optional<std::string> previous_;
};

class ZoneClock : public SystemClock {
public:
    explicit ZoneClock(int64_t wallSeconds) : wall_(wallSeconds) {}
    void setWallSeconds(int64_t seconds) { wall_ = seconds; }
    int64_t wallSeconds() override { return wall_; }
    std::tm localTime() override { return localAt(wall_); }

    // The local calendar time of a moment under the zone's rules.
    static std::tm localAt(int64_t wallSeconds) {
        const auto moment = static_cast<std::time_t>(wallSeconds);
        std::tm out{};
        localtime_r(&moment, &out);
        return out;
    }

private:
    int64_t wall_;
};

}  // namespace engine
