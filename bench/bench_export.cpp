// SPDX-License-Identifier: GPL-3.0-or-later
// The text export of a long logfile against numpy.savetxt writing the same values, both run
// from this process: 10 M points in time of pressure and temperature, 333 ms apart, as the
// German CSV and as the ISO form. Each export reports MB/s and how many times numpy's speed
// it reaches ("x_numpy"); numpy's own run comes first.
#include "logdata/TextExport.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr std::int32_t kPoints = 10'000'000;

// The same samples in numpy: a hash of the sample index, pressure and temperature by turns.
const char* const kNumpyScript = R"PY(
import sys, time, os
import numpy as np
n, pmin, pstep, pdec, path = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
i = np.arange(2 * n, dtype=np.uint64)
raw = ((i * np.uint64(2654435761)) & np.uint64(0xffffffff)) >> np.uint64(16)
raw = raw.astype(np.int64)
values = np.column_stack((pmin + (raw[0::2] - 6554) * pstep, raw[1::2] * 0.00190734 - 40))
t0 = time.perf_counter()
np.savetxt(path, values, fmt=['%.{}f'.format(pdec), '%.1f'], delimiter=';')
print(time.perf_counter() - t0, os.path.getsize(path))
)PY";

const TLogfile& BenchFile() {
    static const TLogfile* f = [] {
        auto* l = new TLogfile;
        l->SetMeasurands(2);
        l->SetSamplerate(3); // 333 ms
        l->SetPressunit(0);
        l->SetTempunit(0);
        l->SetPMIN(0);
        l->SetPMAX(10);
        l->SetTMIN(-40);
        l->SetTMAX(85);
        TDateTime start = 0;
        TryEncodeDateTime({2026, 3, 28, 22, 0, 0, 0}, start);
        l->SetStartTime(start);
        for (std::int64_t i = 0; i < 2 * std::int64_t(kPoints); ++i)
            l->AddData(std::uint16_t(std::uint32_t(i) * 2654435761u >> 16));
        return l;
    }();
    return *f;
}

double gNumpySeconds = 0; // 0: not measured

// The first of $TARVO_BENCH_PYTHON, python3 on the path and the system's python3 that has
// numpy; empty when none has.
std::string PythonWithNumpy() {
    std::vector<std::string> candidates{"python3", "/usr/bin/python3"};
    if (const char* p = std::getenv("TARVO_BENCH_PYTHON")) candidates.insert(candidates.begin(), p);
    for (const std::string& c : candidates)
        if (std::system(("'" + c + "' -c 'import numpy' 2>/dev/null").c_str()) == 0) return c;
    return {};
}

void BM_NumpySavetxt(benchmark::State& state) {
    const std::string python = PythonWithNumpy();
    if (python.empty()) {
        state.SkipWithError("numpy is missing (apt-get install -y python3-numpy): no comparison");
        return;
    }
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("savetxt.py"));
    QFile s(script);
    if (!s.open(QIODevice::WriteOnly) || s.write(kNumpyScript) < 0) {
        state.SkipWithError("cannot write the script");
        return;
    }
    s.close();
    const TLogfile& f = BenchFile();
    const TPressScale scale = f.PressScale();
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd, "'%s' '%s' %d %.17g %.17g %d '%s'", python.c_str(),
                  qPrintable(script), kPoints, scale.Min - scale.Tare, scale.Step,
                  f.PressDecimals(), qPrintable(dir.filePath(QStringLiteral("np.csv"))));
    for (auto _ : state) {
        FILE* p = popen(cmd, "r");
        double seconds = 0, bytes = 0;
        const bool read = p && std::fscanf(p, "%lf %lf", &seconds, &bytes) == 2;
        if (p) pclose(p);
        if (!read || seconds <= 0) {
            state.SkipWithError("numpy run failed");
            return;
        }
        state.SetIterationTime(seconds);
        gNumpySeconds = seconds;
        state.counters["MB"] = bytes / 1e6;
        state.counters["MB/s"] = bytes / 1e6 / seconds;
    }
}
BENCHMARK(BM_NumpySavetxt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void Export(benchmark::State& state, const TTextExportOptions& Options) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const TLogfile& f = BenchFile();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("export.csv"));
    double bytes = 0, seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly) || !WriteDataAsText(f, Options, out))
            state.SkipWithError("export failed");
        out.close();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bytes = double(QFileInfo(name).size());
    }
    QLocale::setDefault(previous);
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
    state.counters["MB"] = bytes / 1e6;
    seconds /= double(state.iterations());
    state.counters["MB/s"] = bytes / 1e6 / seconds;
    // numpy writes only the values, fewer bytes than a line with date and time: compared by
    // the time for the same points, not by bytes.
    if (gNumpySeconds > 0) state.counters["x_numpy"] = gNumpySeconds / seconds;
}

void BM_ExportGermanCsv(benchmark::State& state) {
    Export(state, CsvExportOptions(true, true));
}
BENCHMARK(BM_ExportGermanCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportIso(benchmark::State& state) {
    Export(state, IsoExportOptions(true, true));
}
BENCHMARK(BM_ExportIso)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
