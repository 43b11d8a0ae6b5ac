// SPDX-License-Identifier: GPL-3.0-or-later
// The hold test and the excursions over 10 million points: each a single pass, well under a
// second.
#include "logdata/Excursions.h"
#include "logdata/HoldTest.h"
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"

#include <benchmark/benchmark.h>

namespace {
constexpr std::int32_t kPoints = 10'000'000;

// Pressure and temperature interleaved, values spread over the range.
const TLogfile& Logfile() {
    static TLogfile f;
    if (f.Count() == 0) {
        f.SetMeasurands(2);
        f.SetSamplerate(5);
        f.SetPMAX(10);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        f.Reserve(2 * kPoints);
        for (std::int32_t i = 0; i < 2 * kPoints; ++i)
            f.AddData(std::uint16_t(i * 2654435761u >> 16));
    }
    return f;
}

void BM_HoldTest(benchmark::State& state) {
    const TLogfile& f = Logfile();
    THoldTestInput in;
    in.FromMSecs = SampleMSecs(f, 0);
    in.ToMSecs = SampleMSecs(f, kPoints - 1);
    in.MaxDrop = 0.5;
    in.AverageSeconds = 60;
    in.Checkpoints = 24;
    in.HasTempCoefficient = true;
    in.TempCoefficient = 0.01;
    for (auto _ : state) {
        const THoldTestResult r = EvaluateHoldTest(f, in);
        if (!r.Ok) state.SkipWithError("not evaluated");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_HoldTest)->Unit(benchmark::kMillisecond);

// Limits that many points cross, so that the runs are many and short.
void BM_Excursions(benchmark::State& state) {
    const TLogfile& f = Logfile();
    TLimits limits;
    limits.HasHigh = limits.HasLow = true;
    limits.High = 8;
    limits.Low = 2;
    for (auto _ : state) {
        const TExcursionList l = FindExcursions(f, TMeasurand::Pressure, limits, 0, kPoints);
        benchmark::DoNotOptimize(l.PointsOutside);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Excursions)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
