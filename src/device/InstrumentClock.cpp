// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/InstrumentClock.h"

#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"

#include <cstdlib>

namespace {
// This rounds toward negative infinity instead of toward zero. For example, -1500 ms divided by
// 1000 gives second -2, where truncation would give -1, so a time before the epoch falls in the
// second it lies within.
std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    const std::int64_t q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? q - 1 : q;
}

// "5 s", "3 min 12 s", "2 h 5 min", "3 days 4 h": the largest unit and the next one below.
QString OffsetText(std::int64_t Secs) {
    const auto part = [](std::int64_t Value, const char* Unit) {
        return QString::number(Value) + u' ' + QString::fromLatin1(Unit);
    };
    const auto pair = [&](std::int64_t Big, const char* BigUnit, std::int64_t Small,
                          const char* SmallUnit) {
        // A zero lower unit is left out: 3600 s gives "1 h", while 3660 s gives "1 h 1 min".
        return Small == 0 ? part(Big, BigUnit) : part(Big, BigUnit) + u' ' + part(Small, SmallUnit);
    };
    if (Secs < 60) return part(Secs, "s");
    if (Secs < 3600) return pair(Secs / 60, "min", Secs % 60, "s");
    if (Secs < 86400) return pair(Secs / 3600, "h", Secs % 3600 / 60, "min");
    // Example: 93784 s is 1 day and 7384 s left over, and 7384 / 3600 is 2, so the text is "1 day
    // 2 h". Only exactly one day takes the singular.
    const std::int64_t days = Secs / 86400;
    return pair(days, days == 1 ? "day" : "days", Secs % 86400 / 3600, "h");
}
} // namespace

// Each time is cut to its whole second before subtracting. So an instrument at 10.9 s and a PC at
// 10.1 s differ by 0, just as the instrument's whole-second display would show them.
std::int64_t ClockDifferenceSecs(TDateTime InstrumentTime, TDateTime PcTime) {
    return FloorDiv(DateTimeToMSecs(InstrumentTime), 1000) -
           FloorDiv(DateTimeToMSecs(PcTime), 1000);
}

QString ClockDifferenceText(std::int64_t Secs) {
    // The text is built from the magnitude, and the sign only chooses "behind" or "ahead".
    if (std::llabs(Secs) <= 1) return QStringLiteral("in step with this PC");
    return OffsetText(std::llabs(Secs)) +
           (Secs < 0 ? QStringLiteral(" behind this PC") : QStringLiteral(" ahead of this PC"));
}

QString InstrumentClockLine(TDateTime InstrumentTime, TDateTime PcTime) {
    return QStringLiteral("Instrument clock: ") +
           ClockDifferenceText(ClockDifferenceSecs(InstrumentTime, PcTime));
}

bool ClockNeedsSetting(std::int64_t Secs) {
    // Exactly 60 s does not need setting; 61 s does.
    return std::llabs(Secs) > 60;
}

QString ClockAdvice(TDateTime InstrumentTime, TDateTime PcTime) {
    return InstrumentClockLine(InstrumentTime, PcTime) +
           QStringLiteral(
               ". To set it, choose \"Use System Time\" under Date / Time and press \"Transfer "
               "Settings\".");
}

TClockReport InstrumentClockReport(bool HasLogger, TDateTime InstrumentTime, TDateTime PcTime) {
    // Only a logger reports its clock.
    if (!HasLogger || !IsValidDateTime(InstrumentTime) || PcTime == 0) return {};
    TClockReport r{InstrumentClockLine(InstrumentTime, PcTime), QString()};
    // When set, the advice repeats the line's text and then adds how to set the clock.
    if (ClockNeedsSetting(ClockDifferenceSecs(InstrumentTime, PcTime)))
        r.Advice = ClockAdvice(InstrumentTime, PcTime);
    return r;
}
