#pragma once
// The time of day as the conversations see it. The manager and its conversations ask a clock for
// "now" instead of the system, so tests can set the time (an expiry boundary, midnight) and never
// wait for it.
#include "TTelegram.DateTime.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ITelegramClock {
public:
    virtual ~ITelegramClock() = default;
    // The current local date-time.
    virtual TDateTime Now() const = 0;
};

// The machine's local time.
class TSystemClock : public ITelegramClock {
public:
    TDateTime Now() const override { return TDateTime::Now(); }
    // One shared instance; clocks hold no state.
    static std::shared_ptr<ITelegramClock> Instance();
};

// A clock that answers the time it was last set to; safe to set from one thread while others read.
class TManualClock : public ITelegramClock {
public:
    explicit TManualClock(TDateTime ANow = TDateTime()) : FNow(ANow.Value()) {}
    TDateTime Now() const override { return TDateTime(FNow.load()); }
    void Set(TDateTime ANow) { FNow.store(ANow.Value()); }
    void AdvanceSeconds(std::int64_t ASeconds);

private:
    std::atomic<double> FNow;
};

// The date-time without its fraction of a second (the date is kept).
TDateTime TruncateToSecond(TDateTime AValue);
// Whole seconds since 1899-12-30 00:00, reading the date-time as it is (no time zone shift), so
// that a difference of two values is an exact number of seconds, across midnight included.
std::int64_t WholeSecondsOf(TDateTime AValue);
// AValue plus ASeconds, as date-time arithmetic (a sum past midnight lies on the next day).
TDateTime AddSeconds(TDateTime AValue, std::int64_t ASeconds);
