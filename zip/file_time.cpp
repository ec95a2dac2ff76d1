#include "zip/file_time.h"

namespace vx::zip {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;

bool SameMinute(const tm_unz& a, const tm_unz& b) {
    return a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

std::time_t MkTime(const tm_unz& date) {
    std::tm local{};
    local.tm_year = static_cast<int>(date.tm_year) - 1900;
    local.tm_mon = static_cast<int>(date.tm_mon);
    local.tm_mday = static_cast<int>(date.tm_mday);
    local.tm_hour = static_cast<int>(date.tm_hour);
    local.tm_min = static_cast<int>(date.tm_min);
    local.tm_sec = static_cast<int>(date.tm_sec);
    local.tm_isdst = -1; // let the zone rules decide summer time for that date
    return std::mktime(&local);
}

} // namespace

std::int64_t DosDateToFileTime(const tm_unz& date) {
    const std::int64_t days = DaysFromCivil(date.tm_year, date.tm_mon + 1, date.tm_mday);
    const std::int64_t seconds =
        days * 86400 + date.tm_hour * 3600 + date.tm_min * 60 + date.tm_sec;
    return (seconds + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond;
}

std::time_t DosDateToUnixTime(const tm_unz& date) {
    // mktime checks the zone file on every call (a system call per member); the members of an
    // archive mostly share a few minutes, and zone offsets change on whole minutes, so the
    // start of the last minute converted is kept and the seconds are added.
    thread_local tm_unz lastMinute{};
    thread_local std::time_t lastStart = -1;
    thread_local bool known = false;
    if (!known || !SameMinute(date, lastMinute)) {
        tm_unz minute = date;
        minute.tm_sec = 0;
        lastStart = MkTime(minute);
        lastMinute = minute;
        known = true;
    }
    return lastStart == -1 ? -1 : lastStart + static_cast<std::time_t>(date.tm_sec);
}

} // namespace vx::zip
