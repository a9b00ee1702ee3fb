// The clock service: monotonic seconds, wall-clock seconds and local time. Tests replace it.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary start; never goes back.
    virtual double monotonicSeconds() = 0;
    // Seconds since the Unix epoch.
    virtual int64_t wallSeconds() = 0;
    // The local calendar time of the wall clock.
    virtual std::tm localTime() = 0;
    // Seconds since the Unix epoch of a local calendar time, read with the UTC offset that holds
    // on that date (summer time or not), whatever the offset is now. Fields out of range carry
    // over (the 32nd of a month is the 1st of the next); tm_isdst and tm_wday are not read.
    virtual int64_t wallSecondsAt(const std::tm& local) = 0;
    // Processor time used by the process, in seconds.
    virtual double processSeconds() = 0;

    static Clock& get();
    // Replaces the process clock (null restores the system clock); returns the previous one.
    static std::shared_ptr<Clock> set(std::shared_ptr<Clock> clock);
};

class SystemClock : public Clock {
public:
    double monotonicSeconds() override;
    int64_t wallSeconds() override;
    std::tm localTime() override;
    int64_t wallSecondsAt(const std::tm& local) override;
    double processSeconds() override;
};

// A clock that moves only when told to; local time is UTC plus a fixed offset.
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t wallSeconds = 1'800'000'000, int utcOffsetSeconds = 0)
        : wall_(wallSeconds), offset_(utcOffsetSeconds) {}
    void advance(double seconds) {
        monotonic_ += seconds;
        wallFraction_ += seconds;
        carry();
    }
    void setWallSeconds(int64_t seconds) {
        wall_ = seconds;
        wallFraction_ = 0;
    }
    void setUtcOffset(int seconds) { offset_ = seconds; }

    double monotonicSeconds() override { return monotonic_; }
    int64_t wallSeconds() override { return wall_; }
    std::tm localTime() override;
    // The fixed offset on every date.
    int64_t wallSecondsAt(const std::tm& local) override;
    double processSeconds() override { return monotonic_; }

private:
    void carry();
    double monotonic_ = 0;
    int64_t wall_;
    double wallFraction_ = 0;
    int offset_;
};

// A manual clock whose dates are the system's: monotonic time moves only when told to, as frames
// step on virtual time, while wall, local and processor time are read from the system clock (so
// what a run dates and stores is dated truly). setWallSeconds and setUtcOffset change nothing.
class FrameClock : public ManualClock {
public:
    int64_t wallSeconds() override { return system_.wallSeconds(); }
    std::tm localTime() override { return system_.localTime(); }
    int64_t wallSecondsAt(const std::tm& local) override { return system_.wallSecondsAt(local); }
    double processSeconds() override { return system_.processSeconds(); }

private:
    SystemClock system_;
};

// What a run on virtual frame time dates things by. Virtual: a ManualClock that starts at a fixed
// moment and moves with the frames, the same on every run (tests, pictures drawn for documents).
// System: a FrameClock, the system's dates (a player's run without a window).
enum class FrameDates { Virtual, System };
std::shared_ptr<ManualClock> makeFrameClock(FrameDates dates);

}  // namespace engine
