// SPDX-License-Identifier: GPL-3.0-or-later
// The data table on a large logfile: load and paint at the first and at the last row, a
// scroll step, and one row's texts. Memory is reported as the growth of the resident set.
#include "protocol/Logfile.h"
#include "view/DataTable.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {
long RssBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
}

// Pressure and temperature pairs, 0 to 10 bar, 125 ms.
std::unique_ptr<TLogfile> MakeLogfile(std::int32_t Samples) {
    auto f = std::make_unique<TLogfile>();
    f->SetMeasurands(2);
    f->SetPMAX(10);
    f->SetStartTime(46000.5);
    f->Reserve(2 * Samples);
    for (std::int32_t i = 0; i < 2 * Samples; ++i)
        f->AddData(std::uint16_t(6554 + (i * 2654435761u >> 16) % 52427));
    return f;
}

const TLogfile& Logfile(std::int32_t Samples) {
    static std::int32_t made = -1;
    static std::unique_ptr<TLogfile> file;
    if (made != Samples) {
        file = MakeLogfile(Samples);
        made = Samples;
    }
    return *file;
}

// Paints the grid as the screen would, into an image of its size.
void Paint(TDataGrid& Grid, QImage& Image) {
    QPainter p(&Image);
    Grid.render(&p);
}

void BM_TableLoadAndPaint(benchmark::State& state) {
    const TLogfile& f = Logfile(std::int32_t(state.range(0)));
    TDataGrid grid;
    grid.resize(600, 800);
    grid.show();
    QApplication::processEvents();
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    const long before = RssBytes();
    int rows = 0;
    for (auto _ : state) {
        grid.Table()->Load(&f);
        Paint(grid, image); // first row
        grid.SetTopRow(grid.Table()->RowCount());
        Paint(grid, image); // last row
        benchmark::DoNotOptimize(image.constBits());
        rows = grid.Table()->RowCount();
        state.PauseTiming();
        grid.Table()->Clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rss_growth_kB"] = double(RssBytes() - before) / 1024;
}
BENCHMARK(BM_TableLoadAndPaint)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TableScrollStep(benchmark::State& state) {
    const TLogfile& f = Logfile(10'000'000);
    TDataGrid grid;
    grid.resize(600, 800);
    grid.show();
    grid.Table()->Load(&f);
    QApplication::processEvents();
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    int top = 0;
    for (auto _ : state) {
        top = (top + 4999999) % 9999000;
        grid.SetTopRow(top);
        Paint(grid, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TableScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The texts of one row by column: what a screenful costs 40 times over.
void BM_CellText(benchmark::State& state) {
    const TLogfile& f = Logfile(10'000'000);
    TDataTableModel model;
    model.Load(&f);
    const int column = int(state.range(0));
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % 10'000'000;
        benchmark::DoNotOptimize(model.CellText(row, column));
    }
}
BENCHMARK(BM_CellText)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
