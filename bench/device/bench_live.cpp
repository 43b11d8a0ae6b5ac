// SPDX-License-Identifier: GPL-3.0-or-later
// Live recording against the simulated instrument: does the recorder keep the nominal rate?
// One recording per benchmark (60 s at 50 ms by default; TARVO_LIVE_BENCH_SECONDS shortens
// it). Counters: answers, stored samples, held samples, elapsed time, and how far the stored
// sample count lies from the ticks the elapsed time holds (in intervals).
#include "device/DeviceOps.h"
#include "device/LiveRecorder.h"
#include "protocol/Tarvo.h"
#include "sim/SimEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

int Seconds(int Default) {
    const QByteArray v = qgetenv("TARVO_LIVE_BENCH_SECONDS");
    bool ok = false;
    const int s = v.toInt(&ok);
    return ok && s > 0 ? s : Default;
}

void Record(benchmark::State& State, int RateIndex, int TurnaroundMs, int DurationS) {
    QTemporaryDir dir;
    TSimConfig config;
    config.PortDir = dir.filePath(QStringLiteral("ports"));
    config.TurnaroundMs = TurnaroundMs;
    TSimEngine sim(config);
    QString error;
    if (!sim.Start(&error)) {
        State.SkipWithError(qPrintable(error));
        return;
    }
    qputenv("TARVO_PORT_DIR", QFile::encodeName(config.PortDir));
    TConsoleHost host;
    TSerialConnection link;
    TTarvo tarvo;
    TDeviceOps ops(host, link, tarvo);
    if (ops.Connect(std::uint8_t(sim.ComNumber())) != seNone) {
        State.SkipWithError("connect failed");
        return;
    }
    for (auto _ : State) {
        UpdateLiveFile(tarvo, RateIndex);
        TLiveRecorder recorder(host, ops, link, tarvo);
        QEventLoop loop;
        QObject::connect(&recorder, &TLiveRecorder::Finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(DurationS * 1000, Qt::PreciseTimer, &recorder,
                           [&recorder] { recorder.Stop(); });
        recorder.Start();
        loop.exec();
        const double elapsed = double(recorder.ElapsedMs());
        const double interval = recorder.IntervalMs();
        const double samples = tarvo.LiveData().Count() / 2;
        const double ticks = std::floor(elapsed / interval) + 1;
        State.SetIterationTime(elapsed / 1000.0);
        State.counters["answers"] = double(recorder.Answers());
        State.counters["nominal"] = ticks;
        State.counters["samples"] = samples;
        State.counters["held"] = double(recorder.HeldSamples());
        State.counters["elapsed_ms"] = elapsed;
        State.counters["drift_intervals"] = samples - ticks;
        State.counters["requests"] = sim.CommandCount();
    }
    ops.Disconnect();
}

void BM_Live50ms(benchmark::State& State) {
    Record(State, 0, 0, Seconds(60));
}
// An instrument that needs 80 ms per answer at a 50 ms rate: the effective rate falls to
// the answer time, the stored count still follows the clock.
void BM_Live50msSlowInstrument(benchmark::State& State) {
    Record(State, 0, 80, Seconds(60) / 6);
}

} // namespace

BENCHMARK(BM_Live50ms)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Live50msSlowInstrument)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
