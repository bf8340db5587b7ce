/*
 * Checks the UTC and local time formatters against one fixed instant, then the current-time text
 * with the clock replaced. The local test changes the process-wide TZ variable and has to put it
 * back.
 */
#include "util/time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvane {
namespace {

using namespace std::chrono;

TEST(TimeText, WritesFewestFractionDigitsAndZeroOffset) {
    // 2026-12-14T15:30:05Z = 1797262205 s since the epoch.
    const TimePoint base{seconds{1797262205}};
    // The fraction has zero, three, six or nine digits, the shortest that loses nothing: 120 ms
    // prints .120, and 123456700 ns needs all nine.
    const struct {
        nanoseconds sub;
        const char* text;
    } cases[] = {
        {nanoseconds{0}, "2026-12-14T15:30:05+00:00"},
        {milliseconds{120}, "2026-12-14T15:30:05.120+00:00"},
        {microseconds{123456}, "2026-12-14T15:30:05.123456+00:00"},
        {nanoseconds{123456700}, "2026-12-14T15:30:05.123456700+00:00"},
        {nanoseconds{1}, "2026-12-14T15:30:05.000000001+00:00"},
        {microseconds{1000}, "2026-12-14T15:30:05.001+00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_rfc3339_utc(base + duration_cast<system_clock::duration>(c.sub)), c.text);
    }
    EXPECT_EQ(format_rfc3339_utc(TimePoint{}), "1970-01-01T00:00:00+00:00");
}

TEST(TimeText, LocalStampFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards old only
    // tells an unset TZ from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Not an ASSERT, which would return before TZ is restored.
    EXPECT_EQ(format_local_stamp(TimePoint{seconds{1797262205}}), "20261214_153005");
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    EXPECT_EQ(format_local_stamp(TimePoint{seconds{1797262205}}), "20261214_233005");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(TimeText, ClockSeamFixesNow) {
    // Needs a name: a temporary would be destroyed before now_rfc3339 runs.
    ScopedClock fixed([] { return TimePoint{seconds{1797262205}}; });
    EXPECT_EQ(now_rfc3339(), "2026-12-14T15:30:05+00:00");
}

}  // namespace
}  // namespace korvane
