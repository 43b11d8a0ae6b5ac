// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/LogStats.h"

#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // Another accumulator of the points that follow these (Chan's pairwise update); an extreme
    // held by both stays at its first point.
    void Merge(const TAccumulator& O) {
        if (O.N == 0) return;
        if (N == 0) {
            *this = O;
            return;
        }
        if (O.S.Min < S.Min) {
            S.Min = O.S.Min;
            S.MinAt = O.S.MinAt;
        }
        if (O.S.Max > S.Max) {
            S.Max = O.S.Max;
            S.MaxAt = O.S.MaxAt;
        }
        const long double n = N + O.N;
        const long double d = O.Mean - Mean;
        Mean += d * O.N / n;
        M2 += O.M2 + d * d * N * O.N / n;
        N += O.N;
    }
    TMeasurandStats Result() const {
        TMeasurandStats r = S;
        r.Mean = double(Mean);
        r.Std = N > 1 ? double(std::sqrt(M2 / (N - 1))) : 0.0;
        return r;
    }
};

// The points First to Last - 1 (already within the logfile) into the two accumulators.
void AddPoints(const TLogfile& File, std::int64_t First, std::int64_t Last, TAccumulator& Press,
               TAccumulator& Temp) {
    const int m = File.Measurands();
    const bool hasPressure = m == 0 || m == 2;
    const std::vector<std::uint16_t>& data = File.Data();
    const TPressScale scale = File.PressScale(); // IncToFloatPress without its set-up per value
    for (std::int64_t k = First; k < Last; ++k) {
        const auto i = std::size_t(m == 2 ? 2 * k : k);
        if (hasPressure) Press.Add(scale.Apply(data[i]), k);
        if (m == 1) Temp.Add(double(File.IncToFloatTemp(data[i])), k);
        if (m == 2) Temp.Add(double(File.IncToFloatTemp(data[i + 1])), k);
    }
}

TRangeStats Measurands(const TLogfile& File) {
    TRangeStats r;
    const int m = File.Measurands();
    r.HasPressure = m == 0 || m == 2;
    r.HasTemperature = m == 1 || m == 2;
    return r;
}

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
    TRangeStats r = Measurands(File);
    First = std::max<std::int64_t>(First, 0);
    Last = std::min(Last, LogPointCount(File));
    if (First >= Last) return r;
    TAccumulator press, temp;
    AddPoints(File, First, Last, press, temp);
    r.Points = Last - First;
    r.Pressure = press.Result();
    r.Temperature = temp.Result();
    return r;
}

struct TRangeStatsIndex::TBlock {
    TAccumulator Press, Temp;
};

TRangeStatsIndex::TRangeStatsIndex(const TLogfile& File, std::int64_t BlockPoints)
    : fFile(File), fData(File.Data().data()), fCount(File.Count()),
      fBlockPoints(std::max<std::int64_t>(BlockPoints, 1)) {
    const std::int64_t n = LogPointCount(File);
    fBlocks.resize(std::size_t(n / fBlockPoints)); // whole blocks only; the rest is read
    for (std::size_t b = 0; b < fBlocks.size(); ++b) {
        const std::int64_t first = std::int64_t(b) * fBlockPoints;
        AddPoints(File, first, first + fBlockPoints, fBlocks[b].Press, fBlocks[b].Temp);
    }
}

TRangeStatsIndex::~TRangeStatsIndex() = default;

bool TRangeStatsIndex::Covers(const TLogfile& File) const {
    return &File == &fFile && File.Data().data() == fData && File.Count() == fCount;
}

TRangeStats TRangeStatsIndex::Stats(std::int64_t First, std::int64_t Last) const {
    TRangeStats r = Measurands(fFile);
    First = std::max<std::int64_t>(First, 0);
    Last = std::min(Last, LogPointCount(fFile));
    if (First >= Last) return r;
    // The blocks that lie whole inside the range are taken as they are; the points before and
    // after them are read, in their order.
    const std::int64_t firstBlock = (First + fBlockPoints - 1) / fBlockPoints;
    const std::int64_t endBlock = std::min(Last / fBlockPoints, std::int64_t(fBlocks.size()));
    // A running accumulator goes on after a merge as after its own points.
    const std::int64_t headEnd = std::min(firstBlock * fBlockPoints, Last);
    TAccumulator press, temp;
    AddPoints(fFile, First, headEnd, press, temp);
    for (std::int64_t b = firstBlock; b < endBlock; ++b) {
        press.Merge(fBlocks[std::size_t(b)].Press);
        temp.Merge(fBlocks[std::size_t(b)].Temp);
    }
    AddPoints(fFile, std::max(headEnd, endBlock * fBlockPoints), Last, press, temp);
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
