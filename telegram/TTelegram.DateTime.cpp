/*
 * Converts the day-count date-time (days since 1899-12-30, fraction as time of day) to and from
 * calendar parts, Unix seconds and text. Calendar dates go through a proleptic Gregorian day count
 * since 1970-01-01, shifted by 25569 days. Unix seconds pass through the C library's local time,
 * so results depend on the machine's time zone. Decode is the reverse path that ToUnixLocal and
 * ToIsoText build on.
 */
#include "TTelegram.DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kMsPerDay = 86400000.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years start in March, so the leap day falls last: 2024-02-10 is counted in year 2023, and
    // its day of year is (153*11+2)/5 + 9 = 346.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    // Floors the division by the 146097-day era for negative day counts too, so dates before
    // 0000-03-01 land in the right era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

} // namespace

TDateTime TDateTime::FromDate(int year, int month, int day)
{
    // 1970-01-01 gives 0 days from civil, so the value is 25569.
    return TDateTime(static_cast<double>(daysFromCivil(year, month, day) + kUnixEpochDays));
}

TDateTime TDateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                               int millisecond)
{
    const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return TDateTime(FromDate(year, month, day).value_ + ms / kMsPerDay);
}

TDateTime TDateTime::FromUnixLocal(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
#ifdef _WIN32
    // A time the C library cannot convert answers the zero date-time.
    if (localtime_s(&local, &t) != 0)
        return TDateTime();
#else
    if (!localtime_r(&t, &local))
        return TDateTime();
#endif
    return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

std::int64_t TDateTime::ToUnixLocal() const
{
    const Parts p = Decode();
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    // -1 lets mktime decide whether daylight saving applies.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

TDateTime TDateTime::Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Milliseconds within the current second; FromUnixLocal takes whole seconds only, so they are
    // added back afterwards.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    TDateTime dt = FromUnixLocal(duration_cast<seconds>(now.time_since_epoch()).count());
    return TDateTime(dt.value_ + static_cast<double>(ms) / kMsPerDay);
}

TDateTime::Parts TDateTime::Decode() const
{
    Parts p{};
    const double days = std::floor(value_);
    std::int64_t ms = std::llround((value_ - days) * kMsPerDay);
    std::int64_t whole = static_cast<std::int64_t>(days);
    // Rounding a fraction just below 1 can give 86400000 ms; carrying it into the next day keeps
    // the hour below 24.
    if (ms >= static_cast<std::int64_t>(kMsPerDay)) {
        ms -= static_cast<std::int64_t>(kMsPerDay);
        ++whole;
    }
    civilFromDays(whole - kUnixEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

std::string TDateTime::ToIsoText() const
{
    const Parts p = Decode();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}
