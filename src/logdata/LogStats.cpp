// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/LogStats.h"

#include "logdata/Logfile.h"
#include "logdata/SampleTime.h"

#include <algorithm>
#include <cmath>

namespace {
// Welford's running mean and sum of squared deviations: one pass, no cancellation of a large
// sum of squares against a large square of the sum.
struct TAccumulator {
    std::int64_t N = 0;
    long double Mean = 0, M2 = 0;
    TMeasurandStats S;

    void Add(double V, std::int64_t Point) {
        if (N == 0 || V < S.Min) {
            S.Min = V;
            S.MinAt = Point;
        }
        if (N == 0 || V > S.Max) {
            S.Max = V;
            S.MaxAt = Point;
        }
        ++N;
        const long double d = V - Mean;
        Mean += d / N;
        M2 += d * (V - Mean);
    }
    TMeasurandStats Result() const {
        TMeasurandStats r = S;
        r.Mean = double(Mean);
        r.Std = N > 1 ? double(std::sqrt(M2 / (N - 1))) : 0.0;
        return r;
    }
};

std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    return A >= 0 ? A / B : -((-A - 1) / B) - 1;
}
} // namespace

std::int64_t LogPointCount(const TLogfile& File) {
    switch (File.Measurands()) {
    case 0:
    case 1:
        return File.Count();
    case 2:
        return File.Count() / 2;
    default:
        return 0;
    }
}

TRangeStats RangeStats(const TLogfile& File, std::int64_t First, std::int64_t Last) {
    TRangeStats r;
    const int m = File.Measurands();
    r.HasPressure = m == 0 || m == 2;
    r.HasTemperature = m == 1 || m == 2;
    First = std::max<std::int64_t>(First, 0);
    Last = std::min(Last, LogPointCount(File));
    if (First >= Last) return r;
    TAccumulator press, temp;
    const std::vector<std::uint16_t>& data = File.Data();
    const TPressScale scale = File.PressScale(); // IncToFloatPress without its set-up per value
    for (std::int64_t k = First; k < Last; ++k) {
        const auto i = std::size_t(m == 2 ? 2 * k : k);
        if (r.HasPressure) press.Add(scale.Apply(data[i]), k);
        if (m == 1) temp.Add(double(File.IncToFloatTemp(data[i])), k);
        if (m == 2) temp.Add(double(File.IncToFloatTemp(data[i + 1])), k);
    }
    r.Points = Last - First;
    r.Pressure = press.Result();
    r.Temperature = temp.Result();
    return r;
}

void PointsInTime(const TLogfile& File, std::int64_t FromMSecs, std::int64_t ToMSecs,
                  std::int64_t& First, std::int64_t& Last) {
    const std::int64_t n = LogPointCount(File);
    const std::int64_t start = SampleMSecs(File, 0);
    const std::int64_t step = File.IntervalMs();
    First = Last = 0;
    if (n == 0 || FromMSecs > ToMSecs) return;
    if (step <= 0) { // every point at the start time
        if (FromMSecs <= start && start <= ToMSecs) Last = n;
        return;
    }
    // The first k with start + k * step >= From, and one past the last with it <= To. Bounds
    // beyond the logfile (an open end is the lowest or highest number) are cut to it first,
    // so that no difference overflows.
    const std::int64_t end = start + (n - 1) * step;
    const std::int64_t from = std::clamp(FromMSecs, start, end + 1);
    const std::int64_t to = std::clamp(ToMSecs, start - 1, end);
    First = std::clamp<std::int64_t>(-FloorDiv(start - from, step), 0, n);
    Last = std::clamp<std::int64_t>(FloorDiv(to - start, step) + 1, 0, n);
    if (Last < First) Last = First;
}
