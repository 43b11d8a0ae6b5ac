// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class TLogfile;

// Statistics of one measurand over a range of points, in engineering units at full precision.
struct TMeasurandStats {
    double Min = 0, Max = 0, Mean = 0;
    double Std = 0;          // sample standard deviation (n - 1); 0 for one point
    std::int64_t MinAt = -1; // point index of the first point holding the minimum
    std::int64_t MaxAt = -1; // and the maximum
};

struct TRangeStats {
    std::int64_t Points = 0; // points in time in the range
    bool HasPressure = false, HasTemperature = false;
    TMeasurandStats Pressure, Temperature;
};

// The points of File (pairs of an interleaved logfile); 0 for an unknown measurands code.
std::int64_t LogPointCount(const TLogfile& File);

// Statistics of the points First to Last - 1 (clamped to the logfile), read in place in one
// pass: the command line's "stats" and the chart's cursor statistics share it.
TRangeStats RangeStats(const TLogfile& File, std::int64_t First, std::int64_t Last);

// The points whose time t satisfies FromMSecs <= t <= ToMSecs (times as in logdata/SampleTime.h),
// as First to Last - 1; First == Last when none.
void PointsInTime(const TLogfile& File, std::int64_t FromMSecs, std::int64_t ToMSecs,
                  std::int64_t& First, std::int64_t& Last);
