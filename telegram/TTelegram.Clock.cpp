/*
 * Implements the shared system clock, the manual clock's advance and the second-level helpers,
 * which decode a date-time into calendar parts and rebuild or count from them.
 */
#include "TTelegram.Clock.h"

#include <cmath>

std::shared_ptr<ITelegramClock> TSystemClock::Instance()
{
    static const auto clock = std::make_shared<TSystemClock>();
    return clock;
}

void TManualClock::AdvanceSeconds(std::int64_t ASeconds)
{
    Set(AddSeconds(Now(), ASeconds));
}

TDateTime TruncateToSecond(TDateTime AValue)
{
    const auto p = AValue.Decode();
    return TDateTime::FromParts(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

std::int64_t WholeSecondsOf(TDateTime AValue)
{
    const auto p = AValue.Decode();
    // The date's serial day is rounded, not truncated, so a value slightly below a whole number
    // still counts as that day.
    const auto days = static_cast<std::int64_t>(std::llround(TDateTime::FromDate(p.year, p.month, p.day).Value()));
    return days * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}

TDateTime AddSeconds(TDateTime AValue, std::int64_t ASeconds)
{
    // One day is the unit, so 90 seconds adds 90/86400 of a day.
    return TDateTime(AValue.Value() + static_cast<double>(ASeconds) / 86400.0);
}
