// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/Excursions.h"

#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"

#include <algorithm>

// A value strictly above High counts as high even when it also lies below Low, so the low side is
// only tested for a point that is not high. A point inside the limits closes any open run, so the
// next point outside starts a new event.
void TExcursionFinder::Add(double Value, std::int64_t Point, std::int64_t MSecs) {
    const bool high = fLimits.HasHigh && Value > fLimits.High;
    const bool low = !high && fLimits.HasLow && Value < fLimits.Low;
    if (!high && !low) {
        fOpen = false;
        return;
    }
    const TLimitSide side = high ? TLimitSide::High : TLimitSide::Low;
    // A value that jumps from above the high limit straight below the low one starts a run
    // of its own.
    if (!fOpen || fList.Events.back().Side != side) {
        TExcursion e;
        e.Side = side;
        e.FirstPoint = Point;
        e.FirstMSecs = MSecs;
        e.Extreme = Value;
        fList.Events.push_back(e);
        fOpen = true;
    }
    TExcursion& e = fList.Events.back();
    e.LastPoint = Point;
    e.LastMSecs = MSecs;
    ++e.Points;
    // The duration grows by one interval per point, not by the time from the first to the last
    // point: three points at 1000 ms give 3000 ms, while LastMSecs - FirstMSecs is 2000.
    e.DurationMs += fIntervalMs;
    e.Extreme = side == TLimitSide::High ? std::max(e.Extreme, Value) : std::min(e.Extreme, Value);
    ++fList.PointsOutside;
    fList.TimeOutsideMs += fIntervalMs;
}

TExcursionList FindExcursions(const TLogfile& File, TMeasurand Which, const TLimits& Limits,
                              std::int64_t First, std::int64_t Last) {
    const int m = File.Measurands();
    const bool pressure = Which == TMeasurand::Pressure;
    TExcursionFinder finder(Limits, File.IntervalMs());
    // Measurand code 0 holds pressure only, 1 temperature only and 2 both; any other code gives an
    // empty list for either measurand.
    if (pressure ? (m != 0 && m != 2) : (m != 1 && m != 2)) return finder.List();
    if (!Limits.HasHigh && !Limits.HasLow) return finder.List();
    First = std::max<std::int64_t>(First, 0);
    Last = std::min(Last, LogPointCount(File));
    const std::vector<std::uint16_t>& data = File.Data();
    const TPressScale scale = File.PressScale();
    const std::int64_t start = SampleMSecs(File, 0);
    const std::int64_t step = File.IntervalMs();
    for (std::int64_t k = First; k < Last; ++k) {
        // With both measurands the samples alternate, pressure first: point 3 reads element 6 for
        // pressure and element 7 for temperature.
        const std::size_t i = std::size_t(m == 2 ? 2 * k + (pressure ? 0 : 1) : k);
        const double v = pressure ? scale.Apply(data[i]) : double(File.IncToFloatTemp(data[i]));
        finder.Add(v, k, start + k * step);
    }
    return finder.List();
}
