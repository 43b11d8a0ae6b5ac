// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the container, the memory block decoder and the statistics.
#include "logdata/Container.h"
#include "logdata/LogStats.h"
#include "logdata/TextExport.h"
#include "protocol/Tarvo.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
constexpr std::int32_t kSamples = 10'000'000;

void Fill(TLogfile& f, std::int32_t n) {
    f.SetMeasurands(2);
    f.SetPMAX(10);
    for (std::int32_t i = 0; i < n; ++i)
        f.AddData(std::uint16_t(i * 2654435761u >> 16));
}

QString BenchFile() {
    return QDir::temp().filePath(QStringLiteral("tarvo-bench.tvl"));
}

// Peak resident memory since the last reset, in bytes (Linux).
long PeakRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
}
void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ContainerWrite(benchmark::State& state) {
    TTarvo t;
    Fill(*t.GetFile(0), kSamples);
    t.SetLoadedFileCount(1);
    for (auto _ : state) {
        if (SaveToFile(t, 0, true, BenchFile()) != frOk) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSamples) * 2);
}
BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond);

// Peak memory of one read, measured in a fresh process (this program started again with
// --read-peak) so that memory the allocator keeps from earlier work does not hide it.
// Returns the growth per byte of samples.
double ReadPeakGrowth() {
    const std::string cmd =
        "/proc/" + std::to_string(getpid()) + "/exe --read-peak " + BenchFile().toStdString();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double growth = -1;
    if (std::fscanf(p, "%lf", &growth) != 1) growth = -1;
    pclose(p);
    return growth;
}

int ReadPeakMain(const char* file) {
    TTarvo t;
    ResetPeakRss();
    const long before = PeakRss();
    if (ReadFromFile(t, QString::fromLocal8Bit(file)) != frOk) return 1;
    std::printf("%f\n", double(PeakRss() - before) / (double(t.GetFile(0)->Count()) * 2));
    return 0;
}

void BM_ContainerRead(benchmark::State& state) {
    {
        TTarvo t;
        Fill(*t.GetFile(0), kSamples);
        t.SetLoadedFileCount(1);
        SaveToFile(t, 0, true, BenchFile());
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<TTarvo>();
        state.ResumeTiming();
        if (ReadFromFile(*t, BenchFile()) != frOk) state.SkipWithError("read failed");
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSamples) * 2);
    state.counters["peak_memory_per_sample_byte"] = ReadPeakGrowth();
    QFile::remove(BenchFile());
}
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond);

void BM_DecodeMemData(benchmark::State& state) {
    TTarvo t;
    t.SetSoftwareRev(QStringLiteral("L01 1.00"));
    QString block;
    for (int i = 0; i < 256; ++i)
        block += QString::number(0x1000 + i * 97, 16).toUpper().rightJustified(4, u'0');
    std::int32_t address = 0;
    bool eof = false;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        if (t.DecodeMemData(block, 0, address, eof) != seNone) state.SkipWithError("decode failed");
        if (++blocks % 4096 == 0) t.GetFile(0)->Clear();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_DecodeMemData);

void BM_GetStats(benchmark::State& state) {
    TTarvo t;
    Fill(*t.GetFile(0), kSamples);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.GetStats(0));
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_GetStats)->Unit(benchmark::kMillisecond);

// One move of a cursor over 5 M points: the range read in full, the same range from the block
// index, and building that index (once per drag).
void BM_RangeStats(benchmark::State& state) {
    TLogfile f;
    Fill(f, kSamples);
    const std::int64_t n = LogPointCount(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(RangeStats(f, 1001, n - 999));
}
BENCHMARK(BM_RangeStats)->Unit(benchmark::kMillisecond);

void BM_RangeStatsIndexed(benchmark::State& state) {
    TLogfile f;
    Fill(f, kSamples);
    const std::int64_t n = LogPointCount(f);
    const TRangeStatsIndex index(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.Stats(1001, n - 999));
}
BENCHMARK(BM_RangeStatsIndexed)->Unit(benchmark::kMicrosecond);

void BM_RangeStatsIndexBuild(benchmark::State& state) {
    TLogfile f;
    Fill(f, kSamples);
    for (auto _ : state) {
        const TRangeStatsIndex index(f);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_RangeStatsIndexBuild)->Unit(benchmark::kMillisecond);

// The text export of 10 M samples (5 M lines with date/time) streamed into a file, with the
// peak memory it takes beyond the logfile itself.
void BM_TextExport(benchmark::State& state) {
    TTarvo t;
    TLogfile& f = *t.GetFile(0);
    Fill(f, kSamples);
    f.SetStartTime(46000.5);
    const QString name = QDir::temp().filePath(QStringLiteral("tarvo-bench.csv"));
    long extra = 0;
    for (auto _ : state) {
        ResetPeakRss();
        const long before = PeakRss();
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly) ||
            !WriteDataAsText(f, CsvExportOptions(true, true), out))
            state.SkipWithError("export failed");
        out.close();
        extra = std::max(extra, PeakRss() - before);
        state.counters["MB"] = double(out.size()) / 1e6;
    }
    state.counters["peak_extra_MB"] = double(extra) / 1e6;
    QFile::remove(name);
}
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--read-peak") return ReadPeakMain(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
