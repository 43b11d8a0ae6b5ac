// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/SampleTime.h"

#include "protocol/Logfile.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// 24 * 60 * 60 * 1000 milliseconds in one day.
constexpr std::int64_t MSecsPerDayInt = 86400000;
// 0001-01-01 and 9999-12-31 as days since 1899-12-30; beyond them no date text exists.
constexpr double FirstDay = -693593.0;
constexpr double LastDay = 2958466.0;
// 1970-01-01 as milliseconds since 1899-12-30.
constexpr std::int64_t UnixEpochMSecs = 25569 * MSecsPerDayInt;
} // namespace

std::int64_t DateTimeToMSecs(TDateTime Value) {
    // Such a value maps to 0, which is 1899-12-30 00:00.
    if (!std::isfinite(Value) || Value < FirstDay || Value > LastDay) return 0;
    // Below zero the whole days count backwards while the fraction is still the time of day.
    const double whole = std::trunc(Value);
    // Worked example: -1.25 (1899-12-29 06:00) gives whole -1 and fraction 0.25, so -86400000 +
    // 21600000 = -64800000 ms.
    const double frac = std::fabs(Value - whole);
    return static_cast<std::int64_t>(whole) * MSecsPerDayInt +
           static_cast<std::int64_t>(std::llround(frac * double(MSecsPerDayInt)));
}

TDateTime MSecsToDateTime(std::int64_t MSecs) {
    // The inverse of DateTimeToMSecs: -64800000 gives days 0 and rest -64800000, corrected to days
    // -1 and rest 21600000, so the result is -1 - 0.25 = -1.25.
    std::int64_t days = MSecs / MSecsPerDayInt;
    std::int64_t rest = MSecs % MSecsPerDayInt;
    if (rest < 0) { // floor division: the time of day is never negative
        rest += MSecsPerDayInt;
        --days;
    }
    const double frac = double(rest) / double(MSecsPerDayInt);
    // Below zero the fraction is subtracted, matching the backwards count of whole days that
    // DateTimeToMSecs expects.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

std::int64_t SampleMSecs(TDateTime Start, std::int32_t IntervalMs, std::int64_t Index) {
    // The start is rounded to milliseconds once and the interval times Index is taken in 64 bits,
    // so sample i needs no walk over earlier samples.
    return DateTimeToMSecs(Start) + std::int64_t(IntervalMs) * Index;
}

std::int64_t SampleMSecs(const TLogfile& Logfile, std::int64_t Index) {
    return SampleMSecs(Logfile.StartTime(), Logfile.IntervalMs(), Index);
}

TDateTime SampleTime(const TLogfile& Logfile, std::int64_t Index) {
    return MSecsToDateTime(SampleMSecs(Logfile, Index));
}

double MSecsToChartKey(std::int64_t MSecs) {
    // UnixEpochMSecs equals 25569 days, so MSecs == UnixEpochMSecs gives key 0.
    return double(MSecs - UnixEpochMSecs) / 1000.0;
}

std::int64_t ChartKeyToMSecs(double Key) {
    // The bound keeps Key * 1000 well inside what llround can return.
    if (!std::isfinite(Key) || std::fabs(Key) > 4e11) return 0; // beyond the years 1 to 9999
    return std::llround(Key * 1000.0) + UnixEpochMSecs;
}

std::int64_t StartKeyToMSecs(double Key, std::int64_t OriginMSecs) {
    // Unlike ChartKeyToMSecs, an unusable key falls back to the origin rather than to 0.
    if (!std::isfinite(Key) || std::fabs(Key) > 4e11) return OriginMSecs;
    return OriginMSecs + std::llround(Key * 1000.0);
}

namespace {
std::int64_t FloorDays(std::int64_t MSecs) {
    // Floor division: -1 ms gives -((1 - 1) / D) - 1 = -1, the day before day zero, where plain
    // division would give 0.
    return MSecs >= 0 ? MSecs / MSecsPerDayInt : -((-MSecs - 1) / MSecsPerDayInt) - 1;
}
const QDate& DayZero() {
    // Built once, on the first call.
    static const QDate zero(1899, 12, 30);
    return zero;
}
} // namespace

QString IsoDateText(std::int64_t MSecs) {
    // By hand: Qt writes no ISO date after the year 9999, which the samples of a logfile that
    // starts at its end may reach.
    const QDate d = DayZero().addDays(FloorDays(MSecs));
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

void AppendIsoTimeOfDay(std::int64_t MSecs, QString& Out) {
    // rest always lies in [0, 86400000): -1 ms gives 86399999, written as T23:59:59.999.
    const std::int64_t rest = MSecs - FloorDays(MSecs) * MSecsPerDayInt;
    const int ms = int(rest % 1000), s = int(rest / 1000 % 60), m = int(rest / 60000 % 60),
              h = int(rest / 3600000);
    // Thirteen characters "Thh:mm:ss.zzz", digit by digit and with no locale.
    const char16_t text[13] = {u'T',
                               char16_t(u'0' + h / 10),
                               char16_t(u'0' + h % 10),
                               u':',
                               char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),
                               u':',
                               char16_t(u'0' + s / 10),
                               char16_t(u'0' + s % 10),
                               u'.',
                               char16_t(u'0' + ms / 100),
                               char16_t(u'0' + ms / 10 % 10),
                               char16_t(u'0' + ms % 10)};
    // char16_t and QChar share the same 16-bit layout, so the array is appended as it stands.
    Out.append(reinterpret_cast<const QChar*>(text), 13);
}

QString IsoDateTimeText(std::int64_t MSecs) {
    QString text = IsoDateText(MSecs);
    AppendIsoTimeOfDay(MSecs, text);
    return text;
}

bool IsoDateTimeToMSecs(QStringView Text, std::int64_t& MSecs) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = form.match(Text.toString());
    if (!m.hasMatch()) return false;
    // A group that did not match gives an empty view, and toInt of that is 0.
    const auto n = [&m](int I) { return m.capturedView(I).toInt(); };
    const QDate date(n(1), n(2), n(3));
    // Without seconds the minute starts (n of a part not given is 0).
    if (!date.isValid() || n(1) < 1 || n(4) > 23 || n(5) > 59 || n(6) > 59) return false;
    int ms = 0;
    if (m.hasCaptured(7)) {
        const QStringView f = m.capturedView(7);
        ms = f.toInt();
        // The fraction is scaled by its digit count: ".25" gives 25 * 10 = 250 ms, ".5" gives 500
        // ms.
        for (qsizetype i = f.size(); i < 3; ++i)
            ms *= 10;
    }
    // daysTo is negative before 1899-12-30, which keeps the same continuous scale as
    // DateTimeToMSecs.
    MSecs = DayZero().daysTo(date) * MSecsPerDayInt +
            ((n(4) * 60 + n(5)) * 60 + n(6)) * std::int64_t(1000) + ms;
    return true;
}

QString DurationText(std::int64_t Seconds) {
    const std::int64_t s = std::max<std::int64_t>(Seconds, 0);
    // Example: 90061 s gives 1 day, 1 hour, 1 minute and 1 second remaining: "1d 1h 1m 1s".
    const std::int64_t days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60;
    QString text;
    if (days > 0) text += QStringLiteral("%1d ").arg(days);
    // Once a larger part is written, zero parts follow it: 3600 gives "1h 0m 0s".
    if (days > 0 || hours > 0) text += QStringLiteral("%1h ").arg(hours);
    if (days > 0 || hours > 0 || minutes > 0) text += QStringLiteral("%1m ").arg(minutes);
    return text + QStringLiteral("%1s").arg(s % 60);
}
