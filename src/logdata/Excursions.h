// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

class TLogfile;

// Limits of one measurand: a value strictly above High or strictly below Low lies outside.
// Either may be left unset. Callers refuse a high limit below the low one.
struct TLimits {
    bool HasHigh = false, HasLow = false;
    double High = 0, Low = 0;
};

enum class TLimitSide { High, Low };

// A maximal run of consecutive points outside the limits on one side.
struct TExcursion {
    TLimitSide Side = TLimitSide::High;
    std::int64_t FirstPoint = 0, LastPoint = 0; // point indexes, both inside the run
    std::int64_t FirstMSecs = 0, LastMSecs = 0; // their times (logdata/SampleTime.h)
    std::int64_t Points = 0;
    std::int64_t DurationMs = 0; // points times the interval
    double Extreme = 0;          // the highest value of a high run, the lowest of a low one
};

struct TExcursionList {
    std::vector<TExcursion> Events; // in time order; the first is the first excursion
    std::int64_t PointsOutside = 0;
    std::int64_t TimeOutsideMs = 0;
};

// Collects the excursions of values given point by point in time order (a logfile, or a
// recording while it grows).
class TExcursionFinder {
public:
    TExcursionFinder(const TLimits& Limits, std::int32_t IntervalMs)
        : fLimits(Limits), fIntervalMs(IntervalMs) {}
    void Add(double Value, std::int64_t Point, std::int64_t MSecs);
    // The current run (the last event) is still open while the values stay outside.
    bool Outside() const { return fOpen; }
    const TExcursionList& List() const { return fList; }

private:
    TLimits fLimits;
    std::int32_t fIntervalMs;
    bool fOpen = false;
    TExcursionList fList;
};

enum class TMeasurand { Pressure, Temperature };

// The excursions of the points First to Last - 1 (clamped to the logfile) of one measurand;
// none for a measurand the logfile does not hold.
TExcursionList FindExcursions(const TLogfile& File, TMeasurand Which, const TLimits& Limits,
                              std::int64_t First, std::int64_t Last);
