// SPDX-License-Identifier: GPL-3.0-or-later
// The log chart with a large logfile: loading and the first drawing at 1200x800, a drawing
// after a zoom, after a wheel step and while panning, and the memory the chart holds for its
// points beside the logfile's samples. Run offscreen; report medians with
// --benchmark_repetitions=N.
#include "ChartHostFixture.h"
#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"
#include "view/ChartPage.h"
#include "view/ChartPicture.h"
#include "view/ChartSettings.h"
#include "view/LogChart.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {
constexpr double Start = 46000.5;

// Code 2: pressure and temperature interleaved, a slow wave with noise, 125 ms apart.
void Fill(TLogfile& F, std::int32_t Samples) {
    F.Clear();
    F.SetMeasurands(2);
    F.SetSamplerate(0);
    F.Reserve(Samples);
    std::uint32_t noise = 1;
    for (std::int32_t i = 0; i < Samples; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double wave = std::sin(i * 1e-5) * 20000;
        F.AddData(std::uint16_t(32768 + int(wave) + int(noise >> 24) - 128));
    }
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    F.SetStartTime(Start);
}

struct TChartBench {
    TLogfile File;
    TTestChartHost Host;
    TTestChartSettings Settings;
    TChartPage Page;
    explicit TChartBench(std::int32_t Samples) {
        Fill(File, Samples);
        Host.Index = 0;
        Host.Files = [this](int) { return &File; };
        Page.Attach(Host, Settings);
        Page.resize(1200, 800);
        Page.show();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<TChartBench>& Fixture(std::int32_t Samples) {
    static std::unique_ptr<TChartBench> f;
    if (!f || f->File.Count() != Samples) {
        f.reset();
        f = std::make_unique<TChartBench>(Samples);
    }
    return f;
}

// What the chart holds for its points (summaries, copied points) against the samples it shows,
// and the growth of the process's resident memory over one more load.
void MemoryCounters(benchmark::State& State, TLogChart& Chart, const TLogfile& File) {
    const double samples = double(File.Data().size() * sizeof(std::uint16_t));
    State.counters["sample_MB"] = samples / 1e6;
    State.counters["chart_MB"] = double(Chart.PointBytes()) / 1e6;
    State.counters["chart_per_sample_byte"] = double(Chart.PointBytes()) / samples;
}

// Resident memory of the process in bytes (Linux), 0 where unknown.
double ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

// Selecting the logfile: every sample into the chart, then the first drawing on screen.
void BM_LoadAndFirstPaint(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    TLogChart& chart = *f->Page.LogChart();
    for (auto _ : State) {
        chart.LoadLogChart(nullptr, false); // the previous logfile's data goes first
        f->File.CurrentZoom().Clear();
        f->Page.LoadLogChart(0);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    State.counters["points"] = double(chart.Series(0)->dataCount() + chart.Series(1)->dataCount());
    MemoryCounters(State, chart, f->File);
}
BENCHMARK(BM_LoadAndFirstPaint)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The load alone: conversion of every sample and the hand-over to the chart.
void BM_LoadOnly(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    TLogChart& chart = *f->Page.LogChart();
    for (auto _ : State) {
        chart.LoadLogChart(nullptr, false);
        f->File.CurrentZoom().Clear();
        f->Page.LoadLogChart(0);
    }
}
BENCHMARK(BM_LoadOnly)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Memory: a fresh process state for each size, the resident growth from an empty chart to the
// drawn logfile (the logfile itself was filled before), against the logfile's samples.
void BM_Memory(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    TLogChart& chart = *f->Page.LogChart();
    double grown = 0;
    for (auto _ : State) {
        chart.LoadLogChart(nullptr, false);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        const double before = ResidentBytes();
        f->File.CurrentZoom().Clear();
        f->Page.LoadLogChart(0);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        grown = ResidentBytes() - before;
    }
    State.counters["resident_growth_MB"] = grown / 1e6;
    MemoryCounters(State, chart, f->File);
}
BENCHMARK(BM_Memory)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// A zoom on the middle of the logfile (alternating between two ranges) and its drawing.
void BM_ReplotAfterZoom(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    f->File.CurrentZoom().Clear();
    f->Page.LoadLogChart(0);
    TLogChart& chart = *f->Page.LogChart();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QCPRange full = chart.xAxis->range();
    int i = 0;
    for (auto _ : State) {
        const double a = (i++ % 2) ? 0.25 : 0.3;
        chart.xAxis->setRange(full.lower + full.size() * a, full.upper - full.size() * a);
        chart.yAxis->setRange(2 + a, 8 - a);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_ReplotAfterZoom)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A wheel step over the plot (two in, two out, around a point left of the middle) and the
// drawing it asks for, as the user's wheel gives them.
void BM_WheelZoomRedraw(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    f->File.CurrentZoom().Clear();
    f->Page.LoadLogChart(0);
    TLogChart& chart = *f->Page.LogChart();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QRect plot = chart.axisRect()->rect();
    const QPointF at(plot.left() + plot.width() * 0.4, plot.center().y());
    int i = 0;
    for (auto _ : State) {
        QWheelEvent e(at, chart.mapToGlobal(at), QPoint(), QPoint(0, (i++ % 4) < 2 ? 120 : -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &e);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_WheelZoomRedraw)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A middle-button drag over a view of a tenth of the logfile: each move pans and draws.
void BM_PanRedraw(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    f->File.CurrentZoom().Clear();
    f->Page.LoadLogChart(0);
    TLogChart& chart = *f->Page.LogChart();
    const QCPRange full = chart.xAxis->range();
    chart.xAxis->setRange(full.lower + full.size() * 0.45, full.lower + full.size() * 0.55);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QPointF c = chart.axisRect()->rect().center();
    const auto send = [&chart](QEvent::Type Type, QPointF At, Qt::MouseButtons Buttons) {
        QMouseEvent e(Type, At, chart.mapToGlobal(At), Qt::MiddleButton, Buttons, Qt::NoModifier);
        QApplication::sendEvent(&chart, &e);
    };
    send(QEvent::MouseButtonPress, c, Qt::MiddleButton);
    int i = 0;
    for (auto _ : State) {
        send(QEvent::MouseMove, c + QPointF((i++ % 2) ? -40 : 40, 0), Qt::MiddleButton);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    send(QEvent::MouseButtonRelease, c, Qt::NoButton);
}
BENCHMARK(BM_PanRedraw)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full view drawn again (every sample visible).
void BM_ReplotFullView(benchmark::State& State) {
    auto& f = Fixture(std::int32_t(State.range(0)));
    f->File.CurrentZoom().Clear();
    f->Page.LoadLogChart(0);
    TLogChart& chart = *f->Page.LogChart();
    for (auto _ : State)
        chart.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_ReplotFullView)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two 10 M-sample recordings side by side (the second a day later, in psi), selected as two
// rows of the list: the load with the first drawing, a zoom's drawing, and the memory.
struct TSideBySideBench {
    TLogfile Files[2];
    TTestChartHost Host;
    TTestChartSettings Settings;
    TChartPage Page;
    TSideBySideBench() {
        Fill(Files[0], 10'000'000);
        Fill(Files[1], 10'000'000);
        Files[1].SetPressunit(2);
        Files[1].SetStartTime(Start + 1);
        Host.Index = 0;
        Host.Selected = {0, 1};
        Host.Files = [this](int I) { return I >= 0 && I < 2 ? &Files[I] : nullptr; };
        Page.Attach(Host, Settings);
        Page.resize(1200, 800);
        Page.show();
        QCoreApplication::processEvents();
    }
};

TSideBySideBench& SideBySide() {
    static TSideBySideBench f;
    return f;
}

void BM_SideBySideLoadAndFirstPaint(benchmark::State& State) {
    TSideBySideBench& f = SideBySide();
    TLogChart& chart = *f.Page.LogChart();
    for (auto _ : State) {
        chart.LoadLogChart(nullptr, false);
        f.Page.LoadLogChart(0);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    const double samples = double(2 * f.Files[0].Data().size() * sizeof(std::uint16_t));
    State.counters["series"] = chart.graphCount();
    State.counters["sample_MB"] = samples / 1e6;
    State.counters["chart_MB"] = double(chart.PointBytes()) / 1e6;
    State.counters["chart_per_sample_byte"] = double(chart.PointBytes()) / samples;
}
BENCHMARK(BM_SideBySideLoadAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SideBySideZoom(benchmark::State& State) {
    TSideBySideBench& f = SideBySide();
    f.Page.LoadLogChart(0);
    TLogChart& chart = *f.Page.LogChart();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QCPRange full = chart.xAxis->range();
    int i = 0;
    for (auto _ : State) {
        const double a = (i++ % 2) ? 0.25 : 0.3;
        chart.xAxis->setRange(full.lower + full.size() * a, full.upper - full.size() * a);
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_SideBySideZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Export Chart" of the full 10 M-sample view: the copy of the chart and one picture at
// 1000 x 600 (0: bitmap, then WMF, EMF, SVG, PDF), written to memory.
void BM_Picture(benchmark::State& State) {
    auto& f = Fixture(10'000'000);
    f->File.CurrentZoom().Clear();
    f->Page.LoadLogChart(0);
    const auto format = TPictureFormat(State.range(0));
    const QSize size(1000, 600);
    std::int64_t bytes = 0;
    for (auto _ : State) {
        const TChartPicture picture(*f->Page.LogChart());
        if (format == TPictureFormat::Bmp)
            bytes = picture.Bitmap(size).sizeInBytes();
        else
            bytes = picture.Vector(size, format).size();
    }
    State.counters["KB"] = double(bytes) / 1e3;
}
BENCHMARK(BM_Picture)
    ->Arg(int(TPictureFormat::Bmp))
    ->Arg(int(TPictureFormat::Wmf))
    ->Arg(int(TPictureFormat::Emf))
    ->Arg(int(TPictureFormat::Svg))
    ->Arg(int(TPictureFormat::Pdf))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
