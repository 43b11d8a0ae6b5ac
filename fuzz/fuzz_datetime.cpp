// SPDX-License-Identifier: GPL-3.0-or-later
// Every date text and conversion of a TDateTime, for any double: no undefined behaviour, and
// inside the years 1 to 9999 the parts, the protocol text and the Qt form convert back to the
// same wall-clock time, in a time zone with daylight saving.
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QLocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// 0001-01-01 and the last millisecond of 9999-12-31, with room for the millisecond rounding.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

bool InRange(double v) {
    return v > kFirstDay - 0.99999 && v < kLastDay + 0.99999;
}

bool SameParts(const TDateParts& a, const TDateParts& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second && a.MSec == b.MSec;
}

bool ValidParts(const TDateParts& p) {
    return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
           p.Day <= 31 && p.Hour >= 0 && p.Hour <= 23 && p.Minute >= 0 && p.Minute <= 59 &&
           p.Second >= 0 && p.Second <= 59 && p.MSec >= 0 && p.MSec <= 999;
}

void Check(bool Condition) {
    if (!Condition) __builtin_trap();
}

void Exercise(double v) {
    const TDateParts p = DecodeDateTime(v);
    const QString texts[] = {DateTimeToStr(v), DateToStr(v), TimeToStr(v)};
    const QString hex = EncodeHexDateTime(v);
    const QDateTime qt = DateTimeToQt(v);
    const TDateTime back = DateTimeFromQt(qt);
    TDateTime fromHex = 0;
    const bool hexOk = DecodeHexDateTime(hex, fromHex);
    // Any double names some date and time, also one beyond the calendar or not a number.
    Check(ValidParts(p));
    for (const QString& t : texts)
        Check(!t.isEmpty());
    Check(hex.size() == 14 && hexOk && qt.isValid());

    const bool valid = IsValidDateTime(v);
    if (InRange(v)) Check(valid);
    if (!std::isfinite(v) || v <= kFirstDay - 1 || v >= kLastDay + 1) Check(!valid);
    if (!valid) return;
    TDateTime encoded = 0;
    Check(TryEncodeDateTime(p, encoded));
    Check(SameParts(DecodeDateTime(encoded), p));
    // The protocol text carries whole seconds.
    TDateParts whole = p;
    whole.MSec = 0;
    Check(SameParts(DecodeDateTime(fromHex), whole));
    // The instrument's clock is a wall clock: no time of day is skipped or shifted.
    Check(SameParts(DecodeDateTime(back), p));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes 0-7: the value; 8-15: milliseconds to add; 16: locale and sample rate;
    // 17: sample count; the rest: a protocol date text.
    std::uint8_t head[18] = {};
    std::memcpy(head, data, std::min(size, sizeof head));
    double v, ms;
    std::memcpy(&v, head, 8);
    std::memcpy(&ms, head + 8, 8);
    // Made once: building a locale from its name costs more than the rest of an input.
    static const QLocale locales[] = {QLocale::c(),
                                      QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Arabic, QLocale::Egypt),
                                      QLocale(QLocale::Chinese, QLocale::China),
                                      QLocale(QLocale::Persian, QLocale::Iran),
                                      QLocale(QLocale::Hindi, QLocale::India),
                                      QLocale(QLocale::English, QLocale::UnitedKingdom)};
    QLocale::setDefault(locales[head[16] & 7]);

    Exercise(v);
    Exercise(IncMilliSecond(v, ms));

    TLogfile file;
    file.SetSamplerate(std::uint8_t(head[16] >> 3));
    file.SetCount(head[17]);
    file.SetStartTime(v);
    Exercise(file.EndTime());
    for (int i = 0; i < 3; ++i)
        Exercise(SampleTime(file, i));

    if (size > sizeof head) {
        const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + sizeof head),
                                                 qsizetype(size - sizeof head));
        TDateTime t = 0;
        if (DecodeHexDateTime(text, t)) {
            // A text that decodes names a valid time, which encodes to the same numbers.
            Check(IsValidDateTime(t));
            Check(EncodeHexDateTime(t).compare(text.left(14), Qt::CaseInsensitive) == 0);
        }
    }
    return 0;
}
