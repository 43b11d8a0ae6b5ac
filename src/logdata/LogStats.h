// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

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

// The same statistics from blocks of points summed once, for many ranges of one logfile in a
// row (a cursor dragged over millions of points): a range takes its whole blocks as they are
// and reads only the points beside them. Minimum, maximum and their points are the same as
// RangeStats gives; mean and deviation agree to rounding. It holds the logfile by reference,
// so it serves only while Covers says the logfile is unchanged.
class TRangeStatsIndex {
public:
    explicit TRangeStatsIndex(const TLogfile& File, std::int64_t BlockPoints = 4096);
    ~TRangeStatsIndex();
    TRangeStatsIndex(const TRangeStatsIndex&) = delete;
    TRangeStatsIndex& operator=(const TRangeStatsIndex&) = delete;

    const TLogfile& Logfile() const { return fFile; }
    // File is the logfile this was built from, with the same samples still in place.
    bool Covers(const TLogfile& File) const;
    TRangeStats Stats(std::int64_t First, std::int64_t Last) const;

private:
    struct TBlock;
    const TLogfile& fFile;
    const std::uint16_t* fData;
    std::int32_t fCount;
    std::int64_t fBlockPoints;
    std::vector<TBlock> fBlocks;
};

// The points whose time t satisfies FromMSecs <= t <= ToMSecs (times as in logdata/SampleTime.h),
// as First to Last - 1; First == Last when none.
void PointsInTime(const TLogfile& File, std::int64_t FromMSecs, std::int64_t ToMSecs,
                  std::int64_t& First, std::int64_t& Last);
