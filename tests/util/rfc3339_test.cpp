/*
 * Runs parse_rfc3339 over tables of texts and checks the optional Instant it returns. Accepted
 * texts are compared by whole seconds and nanoseconds, rejected ones must give an empty optional,
 * and a last test compares parsed instants with each other. The tables share no state, so rows can
 * be added or reordered freely.
 */
#include "util/rfc3339.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

struct GoodCase {
    const char* name;
    std::string text;
    // Signed and 64 bits wide: times before 1970 are negative, and years 0 and 9999 lie outside
    // the 32-bit range.
    std::int64_t unix_seconds;
    // Reaches past 999999999 for a leap second, which is stored as second 59 plus a full extra
    // second: 23:59:60.25 gives 1000000000 + 250000000 = 1250000000.
    std::uint32_t nanos;
};

// Expected values are the POSIX times of the same UTC moments, worked out independently.
TEST(Rfc3339, ParsesValidTextsToTheirInstant) {
    // The offset is subtracted from the written time. 10:00 at +02:00 is 08:00 UTC, 18:00 at
    // -05:30 is 23:30 UTC, and 01:00 at +23:59 is 01:01 UTC on the previous day.
    const std::vector<GoodCase> cases = {
        {"epoch", "1970-01-01T00:00:00Z", 0, 0},
        {"host form with +00:00", "2026-12-14T15:30:05.123456700+00:00", 1797262205, 123456700},
        {"millisecond fraction", "2026-12-14T15:30:05.123+00:00", 1797262205, 123000000},
        {"positive offset moves back", "2024-01-01T10:00:00+02:00", 1704096000, 0},
        {"negative offset with minutes", "2024-06-30T18:00:00-05:30", 1719790200, 0},
        {"unicode minus sign", "2024-06-30T18:00:00\u221205:30", 1719790200, 0},
        {"minus zero offset", "2024-01-01T08:00:00-00:00", 1704096000, 0},
        {"lower-case t and z", "2024-01-01t08:00:00z", 1704096000, 0},
        {"space separator", "2024-01-01 08:00:00Z", 1704096000, 0},
        {"one fraction digit", "2024-01-01T08:00:00.5Z", 1704096000, 500000000},
        {"digits past nine ignored", "2024-01-01T08:00:00.123456789987Z", 1704096000, 123456789},
        {"leap day", "2024-02-29T12:00:00Z", 1709208000, 0},
        {"before the epoch", "1969-07-20T20:17:40Z", -14182940, 0},
        {"one second before the epoch", "1969-12-31T23:59:59Z", -1, 0},
        {"year zero", "0000-01-01T00:00:00Z", -62167219200, 0},
        {"last second of year 9999", "9999-12-31T23:59:59Z", 253402300799, 0},
        {"leap second", "2016-12-31T23:59:60Z", 1483228799, 1000000000},
        {"leap second with fraction", "2016-12-31T23:59:60.25Z", 1483228799, 1250000000},
        {"offset pushes into the day before", "2024-01-01T01:00:00+23:59", 1703984460, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_rfc3339(c.text);
        // Fatal, because the next lines dereference the optional; a rejected text ends the test
        // here and the remaining rows do not run.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->unix_seconds, c.unix_seconds);
        EXPECT_EQ(parsed->nanos, c.nanos);
    }
}

TEST(Rfc3339, RejectsTextsOutsideTheForm) {
    // The texts are std::string so that the last row can hold a NUL: its length of 21 covers the
    // 20 visible characters and the NUL. Built from a plain literal it would stop at the NUL and
    // become a valid text.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"word", "yesterday"},
        {"date alone", "2024-01-01"},
        {"missing offset", "2024-01-01T10:00:00"},
        {"trailing space", "2024-01-01T10:00:00Z "},
        {"leading space", " 2024-01-01T10:00:00Z"},
        {"trailing text after offset", "2024-01-01T10:00:00+02:00:00"},
        {"offset without colon", "2024-01-01T10:00:00+0200"},
        {"offset hours only", "2024-01-01T10:00:00+02"},
        {"offset hour 24", "2024-01-01T10:00:00+24:00"},
        {"offset minute 60", "2024-01-01T10:00:00+01:60"},
        {"dot without digits", "2024-01-01T10:00:00.Z"},
        {"comma fraction", "2024-01-01T10:00:00,5Z"},
        {"one-digit month", "2024-1-01T10:00:00Z"},
        {"month 13", "2024-13-01T10:00:00Z"},
        {"month 0", "2024-00-10T10:00:00Z"},
        {"day 0", "2024-01-00T10:00:00Z"},
        {"february 29 of a common year", "2023-02-29T10:00:00Z"},
        {"february 29 of 1900", "1900-02-29T10:00:00Z"},
        {"april 31", "2024-04-31T10:00:00Z"},
        {"hour 24", "2024-01-01T24:00:00Z"},
        {"minute 60", "2024-01-01T10:60:00Z"},
        {"second 61", "2024-01-01T10:00:61Z"},
        {"other separator", "2024-01-01X10:00:00Z"},
        {"missing seconds", "2024-01-01T10:00Z"},
        {"five-digit year", "12024-01-01T10:00:00Z"},
        {"full-width digits", "\uFF12\uFF10\uFF12\uFF14-01-01T10:00:00Z"},
        {"sign in the year", "+2024-01-01T10:00:00Z"},
        {"embedded nul", std::string("2024-01-01T10:00:00Z\0", 21)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(parse_rfc3339(text).has_value());
    }
}

TEST(Rfc3339, InstantsOrderOnTheUtcLine) {
    // value() throws on a rejected text, so two failed parses cannot pass as equal empty
    // optionals.
    const auto at = [](const char* text) { return parse_rfc3339(text).value(); };
    EXPECT_EQ(at("2024-01-01T10:00:00+02:00"), at("2024-01-01T08:00:00Z"));
    EXPECT_LT(at("2024-01-01T10:00:00+02:00"), at("2024-01-01T09:00:00Z"));
    // Fraction digits count from the left: nine digits ending in 1 are 1 ns, eight are 10 ns.
    EXPECT_LT(at("2024-01-01T08:00:00.000000001Z"), at("2024-01-01T08:00:00.00000001Z"));
    // A leap second sits between the last ordinary instant of its minute and the next minute.
    EXPECT_LT(at("2016-12-31T23:59:59.999999999Z"), at("2016-12-31T23:59:60Z"));
    // Seconds must decide before nanos: 1483228799 with 1999999999 nanos precedes 1483228800 with
    // 0, although adding the two fields up would reverse them.
    EXPECT_LT(at("2016-12-31T23:59:60.999999999Z"), at("2017-01-01T00:00:00Z"));
    EXPECT_LT(at("1969-12-31T23:59:59Z"), Instant{});
}

}  // namespace
}  // namespace korvane
