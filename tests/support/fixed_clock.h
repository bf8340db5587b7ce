// Pins the clock that the host's timestamps read, for the lifetime of the object.
#pragma once

#include <chrono>

#include "util/time.h"

namespace korvane::testing {

// 2026-12-14T15:30:05.123456700+00:00 as the host writes it.
inline constexpr const char* kFixedNowText = "2026-12-14T15:30:05.123456700+00:00";

class FixedClock {
  public:
    FixedClock()
        : clock_([] {
              using namespace std::chrono;
              return TimePoint(sys_days{year{2026} / 12 / 14} + hours{15} + minutes{30} +
                               seconds{5} + nanoseconds{123456700});
          }) {}

  private:
    ScopedClock clock_;
};

}  // namespace korvane::testing
