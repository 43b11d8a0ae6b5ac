// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

// TDateTime: days since 1899-12-30 00:00 local time; the fraction is the time of day.
// For values below zero the whole days count backwards and the fraction is still the
// time of day, as the instrument's PC software has always done it.

constexpr double MSecsPerDay = 86400000.0;

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// False when the parts are no valid calendar date and time of day.
bool TryEncodeDateTime(const TDateParts& Parts, TDateTime& Value);
TDateParts DecodeDateTime(TDateTime Value);

TDateTime DateTimeFromQt(const QDateTime& Value); // local time; a null value gives 0
QDateTime DateTimeToQt(TDateTime Value);          // local time
TDateTime IncMilliSecond(TDateTime Value, double MilliSeconds);

// The locale's short date, a space and its long time; the time is left out at exactly
// midnight. Uses the default QLocale.
QString DateTimeToStr(TDateTime Value);
QString DateToStr(TDateTime Value);
QString TimeToStr(TDateTime Value);

// The protocol's 14-character form: day, month, year (4), hour, minute, second, each the
// hexadecimal value of the number. Decoding accepts either case and a valid date only.
QString EncodeHexDateTime(TDateTime Value);
bool DecodeHexDateTime(QStringView Text, TDateTime& Value);
