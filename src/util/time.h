// Time texts the host writes, and the clock they read, which tests can fix.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace korvane {

using TimePoint = std::chrono::system_clock::time_point;

// RFC 3339 in UTC: "YYYY-MM-DDTHH:MM:SS", then "." and 3, 6 or 9 fraction digits (the fewest
// that hold the sub-second part exactly; none when it is zero), then "+00:00".
std::string format_rfc3339_utc(TimePoint t);

// The local time as "%Y%m%d_%H%M%S" (archive names).
std::string format_local_stamp(TimePoint t);

// The current time: the system clock, or the clock a test installed.
TimePoint current_time();

// format_rfc3339_utc(current_time()).
std::string now_rfc3339();

// Replaces the clock for the lifetime of the object (tests only; not nestable).
class ScopedClock {
  public:
    explicit ScopedClock(std::function<TimePoint()> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace korvane
