// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/DateTime.h"

#include "protocol/HexText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);

// The calendar's first and last day (years 1 and 9999) as whole days of a TDateTime.
constexpr qint64 kFirstDay = -693593; // 0001-01-01
constexpr qint64 kLastDay = 2958465;  // 9999-12-31

// Whole days and milliseconds of the day, the fraction rounded to the millisecond. False
// (with the outputs untouched) for a value outside the years 1 to 9999; every integer
// conversion happens only after that check.
bool SplitInRange(TDateTime Value, qint64& Days, qint64& MSecs) {
    if (!std::isfinite(Value) || Value <= double(kFirstDay - 1) || Value >= double(kLastDay + 1))
        return false;
    double whole = std::trunc(Value);
    double ms = std::round(std::fabs(Value - whole) * MSecsPerDay);
    if (ms >= MSecsPerDay) { // rounding reached the next day
        ms -= MSecsPerDay;
        whole += Value < 0 ? -1 : 1;
    }
    if (whole < double(kFirstDay) || whole > double(kLastDay)) return false;
    Days = static_cast<qint64>(whole);
    MSecs = static_cast<qint64>(ms);
    return true;
}

// As SplitInRange for any value: not a number is day 0, a value beyond the calendar the
// nearest end of it, so every text and date of any double is defined.
void Split(TDateTime Value, qint64& Days, qint64& MSecs) {
    if (SplitInRange(Value, Days, MSecs)) return;
    Days = 0;
    MSecs = 0;
    if (std::isnan(Value)) return;
    const bool early = Value < 0;
    Days = early ? kFirstDay : kLastDay;
    MSecs = early ? 0 : qint64(MSecsPerDay) - 1;
}

// The locale's format after Adjust, remembered for the last raw format of this thread: the
// adjustment parses with regular expressions, far slower than the formatting itself, and a
// text export formats millions of times.
template <class TAdjust> QString CachedFormat(const QString& Raw, TAdjust Adjust) {
    struct TEntry {
        QString Raw, Format;
        bool Set = false;
    };
    thread_local TEntry entry;
    if (!entry.Set || entry.Raw != Raw) {
        entry.Format = Adjust(Raw);
        entry.Raw = Raw;
        entry.Set = true;
    }
    return entry.Format;
}
} // namespace

// The long time format without time-zone parts, which the instrument's clock has no notion of.
QString LongTimeFormat(const QLocale& locale) {
    return CachedFormat(locale.timeFormat(QLocale::LongFormat), [](QString fmt) {
        fmt.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
        // A zone that stood in brackets ("H:mm:ss (t)") leaves no empty brackets behind.
        fmt.remove(QRegularExpression(QStringLiteral("\\s*\\(\\s*\\)")));
        fmt = fmt.trimmed();
        return fmt.isEmpty() ? QStringLiteral("HH:mm:ss") : fmt;
    });
}

// The short date with a four-digit year, as desktop short dates are shown.
QString ShortDateFormat(const QLocale& locale) {
    return CachedFormat(locale.dateFormat(QLocale::ShortFormat), [](QString fmt) {
        if (!fmt.contains(QLatin1String("yyyy")))
            fmt.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
        return fmt;
    });
}

bool TryEncodeDateTime(const TDateParts& p, TDateTime& Value) {
    if (p.Year < 1 || p.Year > 9999) return false;
    if (!QDate::isValid(p.Year, p.Month, p.Day)) return false;
    if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 ||
        p.Second > 59 || p.MSec < 0 || p.MSec > 999)
        return false;
    const double days = static_cast<double>(kEpoch.daysTo(QDate(p.Year, p.Month, p.Day)));
    const double frac =
        ((p.Hour * 60.0 + p.Minute) * 60.0 * 1000.0 + p.Second * 1000.0 + p.MSec) / MSecsPerDay;
    Value = days < 0 ? days - frac : days + frac;
    return true;
}

TDateParts DecodeDateTime(TDateTime Value) {
    qint64 days, ms;
    Split(Value, days, ms);
    TDateParts p;
    const QDate d = kEpoch.addDays(days);
    p.Year = d.year();
    p.Month = d.month();
    p.Day = d.day();
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MSec = int(ms % 1000);
    return p;
}

bool IsValidDateTime(TDateTime Value) {
    qint64 days, ms;
    return SplitInRange(Value, days, ms);
}

TDateTime DateTimeFromQt(const QDateTime& Value) {
    if (!Value.isValid()) return 0;
    // The fields as they read, whatever the time spec: a wall-clock time has no zone.
    const QDate d = Value.date();
    const QTime t = Value.time();
    TDateTime r = 0;
    TryEncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()},
                      r);
    return r;
}

QDateTime DateTimeToQt(TDateTime Value) {
    const TDateParts p = DecodeDateTime(Value);
    // UTC has no gaps and no doubled hours: every wall-clock time exists exactly once.
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.MSec),
                     Qt::UTC);
}

TDateTime IncMilliSecond(TDateTime Value, double MilliSeconds) {
    return Value + MilliSeconds / MSecsPerDay;
}

QString DateToStr(TDateTime Value) {
    const TDateParts p = DecodeDateTime(Value);
    const QLocale locale;
    return locale.toString(QDate(p.Year, p.Month, p.Day), ShortDateFormat(locale));
}

QString TimeToStr(TDateTime Value) {
    const TDateParts p = DecodeDateTime(Value);
    const QLocale locale;
    return locale.toString(QTime(p.Hour, p.Minute, p.Second, p.MSec), LongTimeFormat(locale));
}

QString DateTimeToStr(TDateTime Value) {
    const TDateParts p = DecodeDateTime(Value);
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MSec == 0) return DateToStr(Value);
    return DateToStr(Value) + QLatin1Char(' ') + TimeToStr(Value);
}

QString DateTimeToStrMs(TDateTime Value) {
    const TDateParts p = DecodeDateTime(Value);
    const QLocale locale;
    // The seconds of the locale's long time take the milliseconds after its decimal separator.
    QString format = LongTimeFormat(locale);
    const qsizetype at = format.lastIndexOf(QLatin1String("ss"));
    if (at >= 0)
        format.insert(at + 2, QStringLiteral("'") + locale.decimalPoint() + QStringLiteral("'zzz"));
    else
        format += QStringLiteral(".zzz");
    return DateToStr(Value) + QLatin1Char(' ') +
           locale.toString(QTime(p.Hour, p.Minute, p.Second, p.MSec), format);
}

QString EncodeHexDateTime(TDateTime Value) {
    const TDateParts p = DecodeDateTime(Value);
    return IntToHex(p.Day, 2) + IntToHex(p.Month, 2) + IntToHex(p.Year, 4) + IntToHex(p.Hour, 2) +
           IntToHex(p.Minute, 2) + IntToHex(p.Second, 2);
}

bool DecodeHexDateTime(QStringView Text, TDateTime& Value) {
    if (Text.size() < 14) return false;
    static const int widths[6] = {2, 2, 4, 2, 2, 2};
    std::int32_t parts[6];
    qsizetype pos = 0;
    for (int i = 0; i < 6; ++i) {
        if (!HexToInt32(Text.mid(pos, widths[i]), parts[i])) return false;
        pos += widths[i];
    }
    return TryEncodeDateTime({parts[2], parts[1], parts[0], parts[3], parts[4], parts[5], 0},
                             Value);
}
