/*
 * Turns a timestamp text into seconds and nanoseconds on the UTC line in one pass from left to
 * right. The small readers share a position that moves past what they accept, and the first
 * mismatch ends the parse with nothing. Fields are range-checked before the date becomes a day
 * count, and the offset is subtracted last.
 */
#include "util/rfc3339.h"

#include <cstddef>

namespace korvane {
namespace {

// Reads exactly `count` ASCII digits at `pos` and advances past them.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    // The subtraction cannot wrap, because `pos` is never moved past the end of the text.
    if (text.size() - pos < count) return false;
    int result = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    pos += count;
    value = result;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char wanted) {
    if (pos >= text.size() || text[pos] != wanted) return false;
    ++pos;
    return true;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date (Howard Hinnant's civil algorithm).
std::int64_t days_from_civil(int year, int month, int day) {
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the year before.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t year_of_era = y - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 years have 146097 days. For 1970-01-01 the era is 4 and the day of the era 135080, so
    // the result is 584388 + 135080 - 719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

// The offset part: "Z", "z", or a sign and hh:mm. Gives the offset east of UTC in seconds.
bool read_offset(std::string_view text, std::size_t& pos, std::int64_t& offset_seconds) {
    if (pos >= text.size()) return false;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
        offset_seconds = 0;
        return true;
    }
    int sign = 0;
    static constexpr std::string_view kUnicodeMinus = "\xE2\x88\x92";
    if (text[pos] == '+') {
        sign = 1;
        ++pos;
    } else if (text[pos] == '-') {
        sign = -1;
        ++pos;
    } else if (text.substr(pos, kUnicodeMinus.size()) == kUnicodeMinus) {
        sign = -1;
        pos += kUnicodeMinus.size();
    } else {
        return false;
    }
    int hours = 0;
    int minutes = 0;
    if (!read_digits(text, pos, 2, hours) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, minutes)) {
        return false;
    }
    if (hours > 23 || minutes > 59) return false;
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    offset_seconds = sign * (hours * 3600 + minutes * 60);
    return true;
}

}  // namespace

std::optional<Instant> parse_rfc3339(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') ||
        !read_digits(text, pos, 2, month) || !expect(text, pos, '-') ||
        !read_digits(text, pos, 2, day)) {
        return std::nullopt;
    }
    // The month is checked first because days_in_month uses it as a table index.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
        return std::nullopt;
    }
    if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) {
        return std::nullopt;
    }
    ++pos;
    if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, minute) || !expect(text, pos, ':') ||
        !read_digits(text, pos, 2, second)) {
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;

    std::uint32_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction to nanoseconds: ".5" reads as 5 and is multiplied by ten eight
        // times, giving 500,000,000.
        for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
    }

    std::int64_t offset_seconds = 0;
    if (!read_offset(text, pos, offset_seconds) || pos != text.size()) return std::nullopt;

    // 23:59:60.5 becomes second 59 with 1,500,000,000 nanoseconds; the largest possible value,
    // 1,999,999,999, still fits in 32 bits.
    if (second == 60) {
        second = 59;
        nanos += 1'000'000'000;
    }
    const std::int64_t local_seconds =
        days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return Instant{local_seconds - offset_seconds, nanos};
}

}  // namespace korvane
