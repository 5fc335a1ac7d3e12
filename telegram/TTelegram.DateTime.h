#pragma once
// A date-time as days since 1899-12-30 00:00, the fraction being the time of day. The zero
// date-time (value 0) is what a record answers for a missing date; Unix times convert through the
// machine's local time zone.
#include <compare>
#include <cstdint>
#include <string>

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : value_(value) {}

    static TDateTime FromDate(int year, int month, int day);
    static TDateTime FromParts(int year, int month, int day, int hour, int minute, int second,
                               int millisecond = 0);
    // Seconds since 1970-01-01 00:00 UTC, expressed in local time.
    static TDateTime FromUnixLocal(std::int64_t unixSeconds);
    // The inverse of FromUnixLocal: local date-time to Unix seconds.
    std::int64_t ToUnixLocal() const;
    // Now, in local time.
    static TDateTime Now();

    constexpr double Value() const { return value_; }
    constexpr bool IsZero() const { return value_ == 0.0; }

    struct Parts {
        int year, month, day, hour, minute, second, millisecond;
    };
    Parts Decode() const;
    // "YYYY-MM-DD HH:MM:SS", the form the embedded database stores.
    std::string ToIsoText() const;

    constexpr auto operator<=>(const TDateTime&) const = default;

private:
    double value_ = 0.0;
};
