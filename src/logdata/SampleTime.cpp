// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/SampleTime.h"

#include "logdata/Logfile.h"

#include <cmath>

namespace {
constexpr std::int64_t MSecsPerDayInt = 86400000;
// 0001-01-01 and 9999-12-31 as days since 1899-12-30; beyond them no date text exists.
constexpr double FirstDay = -693593.0;
constexpr double LastDay = 2958466.0;
// 1970-01-01 as milliseconds since 1899-12-30.
constexpr std::int64_t UnixEpochMSecs = 25569 * MSecsPerDayInt;
} // namespace

std::int64_t DateTimeToMSecs(TDateTime Value) {
    if (!std::isfinite(Value) || Value < FirstDay || Value > LastDay) return 0;
    // Below zero the whole days count backwards while the fraction is still the time of day.
    const double whole = std::trunc(Value);
    const double frac = std::fabs(Value - whole);
    return static_cast<std::int64_t>(whole) * MSecsPerDayInt +
           static_cast<std::int64_t>(std::llround(frac * double(MSecsPerDayInt)));
}

TDateTime MSecsToDateTime(std::int64_t MSecs) {
    std::int64_t days = MSecs / MSecsPerDayInt;
    std::int64_t rest = MSecs % MSecsPerDayInt;
    if (rest < 0) { // floor division: the time of day is never negative
        rest += MSecsPerDayInt;
        --days;
    }
    const double frac = double(rest) / double(MSecsPerDayInt);
    return days < 0 ? double(days) - frac : double(days) + frac;
}

std::int64_t SampleMSecs(TDateTime Start, std::int32_t IntervalMs, std::int64_t Index) {
    return DateTimeToMSecs(Start) + std::int64_t(IntervalMs) * Index;
}

std::int64_t SampleMSecs(const TLogfile& Logfile, std::int64_t Index) {
    return SampleMSecs(Logfile.StartTime(), Logfile.IntervalMs(), Index);
}

TDateTime SampleTime(const TLogfile& Logfile, std::int64_t Index) {
    return MSecsToDateTime(SampleMSecs(Logfile, Index));
}

double MSecsToChartKey(std::int64_t MSecs) {
    return double(MSecs - UnixEpochMSecs) / 1000.0;
}

std::int64_t ChartKeyToMSecs(double Key) {
    if (!std::isfinite(Key) || std::fabs(Key) > 4e11) return 0; // beyond the years 1 to 9999
    return std::llround(Key * 1000.0) + UnixEpochMSecs;
}
