// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

class QLocale;

// TDateTime: days since 1899-12-30 00:00 on the instrument's wall clock, which knows no time
// zone and no daylight saving; the fraction is the time of day. For values below zero the
// whole days count backwards and the fraction is still the time of day, as the instrument's
// PC software has always done it. Dates run from the year 1 to 9999; decoding a value
// beyond them gives the nearest end, and not a number gives 1899-12-30.

constexpr double MSecsPerDay = 86400000.0;

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// False when the parts are no valid calendar date and time of day.
bool TryEncodeDateTime(const TDateParts& Parts, TDateTime& Value);
TDateParts DecodeDateTime(TDateTime Value);
// True when Value is a number whose date lies in the years 1 to 9999.
bool IsValidDateTime(TDateTime Value);

// The date and time fields of Value as they read, whatever its time spec; invalid gives 0.
TDateTime DateTimeFromQt(const QDateTime& Value);
// A UTC QDateTime with the value's fields, so that no wall-clock time is skipped or doubled.
QDateTime DateTimeToQt(TDateTime Value);
TDateTime IncMilliSecond(TDateTime Value, double MilliSeconds);

// The locale's short date, a space and its long time; the time is left out at exactly
// midnight. Uses the default QLocale.
QString DateTimeToStr(TDateTime Value);
// As DateTimeToStr with the milliseconds after the seconds ("14.03.2026 09:30:00,250" in a
// German locale), the time also at midnight: for samples less than a second apart.
QString DateTimeToStrMs(TDateTime Value);
QString DateToStr(TDateTime Value);
QString TimeToStr(TDateTime Value);
// The formats behind DateToStr and TimeToStr, of any locale: the short date with a four-digit
// year, the long time without time-zone parts.
QString ShortDateFormat(const QLocale& Locale);
QString LongTimeFormat(const QLocale& Locale);

// The protocol's 14-character form: day, month, year (4), hour, minute, second, each the
// hexadecimal value of the number. Decoding accepts either case and a valid date only.
QString EncodeHexDateTime(TDateTime Value);
bool DecodeHexDateTime(QStringView Text, TDateTime& Value);
