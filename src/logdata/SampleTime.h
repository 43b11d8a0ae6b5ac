// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QString>
#include <QStringView>
#include <cstdint>

class TLogfile;

// Sample times of a logfile. A logfile stores only its start time and nominal interval; every
// view (chart points, table rows, exported lines, print-outs) takes the time of sample i from
// here, computed in whole milliseconds: adding a floating interval millions of times drifts by
// seconds, and a table row must find its time without walking all rows before it.
//
// Times are the instrument's wall clock: no time zone, no daylight saving.

// Milliseconds since 1899-12-30 00:00 on a continuous scale (negative before it). Total: a value
// that is not finite or lies beyond the years 1 to 9999 counts as 0.
std::int64_t DateTimeToMSecs(TDateTime Value);
TDateTime MSecsToDateTime(std::int64_t MSecs);

// Milliseconds of sample Index (the pair index for interleaved logfiles).
std::int64_t SampleMSecs(TDateTime Start, std::int32_t IntervalMs, std::int64_t Index);
std::int64_t SampleMSecs(const TLogfile& Logfile, std::int64_t Index);
TDateTime SampleTime(const TLogfile& Logfile, std::int64_t Index);

// The same instant as seconds since 1970-01-01 00:00, the key of the chart's date-time axis
// (which shows it as UTC, so that the wall clock is drawn unchanged).
double MSecsToChartKey(std::int64_t MSecs);
std::int64_t ChartKeyToMSecs(double Key);
// A key of seconds since OriginMSecs (the axis of logfiles aligned at their starts) as the
// instant; a key that is not finite or lies beyond the years 1 to 9999 counts as the origin.
std::int64_t StartKeyToMSecs(double Key, std::int64_t OriginMSecs);

// The instant as ISO 8601 with milliseconds and no zone designator, the wall clock as the
// instrument kept it: "2026-03-14T09:30:00.250". Locale-free, for files that tools read.
QString IsoDateTimeText(std::int64_t MSecs);
// "yyyy-MM-dd" of the day that holds MSecs, and "Thh:mm:ss.zzz" of its time of day.
QString IsoDateText(std::int64_t MSecs);
void AppendIsoTimeOfDay(std::int64_t MSecs, QString& Out);
// Reads "yyyy-MM-ddThh:mm", "yyyy-MM-ddThh:mm:ss" or that with a fraction of one to three
// digits; false for any other text or a date or time that does not exist.
bool IsoDateTimeToMSecs(QStringView Text, std::int64_t& MSecs);

// A running time as "7s", "2m 7s", "3h 0m 0s", "1d 0h 5m 3s": leading zero parts are left
// out, every part after the first written one is written. Negative counts as 0.
QString DurationText(std::int64_t Seconds);
