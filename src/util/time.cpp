/*
 * Formats time points as UTC or local text and supplies the current time. One replaceable clock,
 * shared by the whole process under a mutex, is asked first; the system clock answers when none is
 * installed.
 */
#include "util/time.h"

#include <ctime>
#include <mutex>

namespace korvane {
namespace {

std::mutex clock_mutex;
std::function<TimePoint()> installed_clock;  // guarded by clock_mutex

std::string two(unsigned v) {
    return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

std::string format_rfc3339_utc(TimePoint t) {
    using namespace std::chrono;
    const auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch());
    // floor rounds toward the past, so the remainder is never negative: 0.25 s before 1970 becomes
    // second -1 plus 750,000,000 ns.
    auto secs = floor<seconds>(ns_total);
    auto nanos = (ns_total - secs).count();
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd{sys_days{days}};
    const hh_mm_ss hms{secs - days};
    std::string out = std::to_string(static_cast<int>(ymd.year()));
    while (out.size() < 4) out.insert(out.begin(), '0');
    out +=
        "-" + two(static_cast<unsigned>(ymd.month())) + "-" + two(static_cast<unsigned>(ymd.day()));
    out += "T" + two(static_cast<unsigned>(hms.hours().count())) + ":" +
           two(static_cast<unsigned>(hms.minutes().count())) + ":" +
           two(static_cast<unsigned>(hms.seconds().count()));
    if (nanos != 0) {
        std::string digits = std::to_string(nanos);
        // Padding to nine places comes first, so the cut to 3 or 6 digits drops only zeros:
        // 5,000,000 ns is "005000000", then "005".
        digits.insert(digits.begin(), 9 - digits.size(), '0');
        if (nanos % 1'000'000 == 0) {
            digits.resize(3);
        } else if (nanos % 1'000 == 0) {
            digits.resize(6);
        }
        out += "." + digits;
    }
    return out + "+00:00";
}

std::string format_local_stamp(TimePoint t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local);
    return std::string(buffer, n);
}

TimePoint current_time() {
    {
        std::lock_guard lock(clock_mutex);
        // Runs with the mutex held, so an installed clock must not call current_time or create a
        // ScopedClock itself.
        if (installed_clock) return installed_clock();
    }
    return std::chrono::system_clock::now();
}

std::string now_rfc3339() { return format_rfc3339_utc(current_time()); }

ScopedClock::ScopedClock(std::function<TimePoint()> clock) {
    std::lock_guard lock(clock_mutex);
    installed_clock = std::move(clock);
}

ScopedClock::~ScopedClock() {
    std::lock_guard lock(clock_mutex);
    // Goes back to the system clock, not to a clock that was installed earlier.
    installed_clock = nullptr;
}

}  // namespace korvane
