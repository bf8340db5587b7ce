// Reading RFC 3339 date-times into instants that compare on the UTC time line.
// This is the one parser of stored timestamps: the recent-activity order of the statistics and
// the newer-entry rule of imports both use it, so they agree on which texts are times.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// A point on the UTC time line to the nanosecond. `unix_seconds` counts from
// 1970-01-01T00:00:00Z (negative before it). A leap second (seconds field 60) is held as the
// last ordinary second of its minute with `nanos` from 1,000,000,000 up, so it sorts after
// hh:mm:59.999999999 and before the next minute. Default-constructed it is the Unix epoch.
struct Instant {
    std::int64_t unix_seconds = 0;
    std::uint32_t nanos = 0;

    friend auto operator<=>(const Instant&, const Instant&) = default;
};

// Parses `text` as a full RFC 3339 date-time with its offset and returns the instant it names
// (the offset applied, so one instant written with two offsets gives equal results).
// Accepted form, nothing before or after it:
//   YYYY-MM-DD, then "T", "t" or a space, then hh:mm:ss, then optionally "." and one or more
//   digits (any number; digits past the ninth are read and ignored), then "Z", "z" or a sign
//   ("+", "-" or U+2212 MINUS SIGN in UTF-8) with hh:mm.
// All digits are ASCII. Ranges: month 01-12, day within its month (Gregorian leap years),
// hour 00-23, minute 00-59, second 00-60 (60 is a leap second, accepted in any minute),
// offset hours 00-23 and minutes 00-59. A date alone, a missing offset, a bad range or trailing
// text gives nothing. Every timestamp the host writes parses. Pure; callable from any thread.
[[nodiscard]] std::optional<Instant> parse_rfc3339(std::string_view text);

}  // namespace korvane
