// SPDX-License-Identifier: GPL-3.0-or-later
// The link with the simulated instrument on a pseudo-terminal: one live-value exchange,
// and a logger download unpaced and at the line rate.
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Points at the temporary folder that main creates and keeps alive until it returns. Connect reads
// it, so it must be set before any benchmark runs.
QTemporaryDir* gPortDir = nullptr;

// A simulated instrument and the connection to it.
struct TBenchLink {
    // Declared before Link, so Link is destroyed first and the simulator outlives the connection
    // to it.
    std::unique_ptr<TSimEngine> Sim;
    TSerialConnection Link;
};

// An instrument with one logfile of Samples pressure samples in blocks of 256.
std::unique_ptr<TBenchLink> Connect(benchmark::State& State, std::int64_t Samples, bool Paced) {
    TSimConfig Config;
    // Every simulator puts its port in the same folder that main exports as TARVO_PORT_DIR, so the
    // two always agree.
    Config.PortDir = gPortDir->path();
    Config.Paced = Paced;
    // Samples arrive in blocks of 256, so a 1000000-sample logfile takes 3907 block requests (3906
    // full blocks and one of 64).
    Config.BlockSize = 256;
    TSimLogfile File;
    File.Measurands = 0;
    File.Length = Samples;
    File.Waveform = TWaveform::Noise;
    Config.Logfiles = {File};
    auto Bench = std::make_unique<TBenchLink>();
    Bench->Sim = std::make_unique<TSimEngine>(Config);
    QString Error;
    if (!Bench->Sim->Start(&Error)) {
        State.SkipWithError(qPrintable(Error));
        // A null return follows SkipWithError, and each caller returns at once without entering
        // its timing loop.
        return nullptr;
    }
    if (!Bench->Link.Open(std::uint8_t(Bench->Sim->ComNumber()))) {
        State.SkipWithError("opening the port failed");
        return nullptr;
    }
    return Bench;
}

// Runs one full download of logfile 0. GDI comes first so that Tarvo decodes the memory blocks in
// its firmware's form. Then GLF0 asks for the first block and GNP for each following one, until
// DecodeMemData reports the end. Address is carried by reference from block to block.
bool Download(TSerialConnection& Link, TTarvo& Tarvo, benchmark::State& State) {
    QString Reply;
    if (Link.SendCommand(QStringLiteral("GDI\r"), Reply) != seNone ||
        Tarvo.DecodeParamStr(Reply) != seNone) {
        State.SkipWithError("GDI failed");
        return false;
    }
    // Emptied so that Count afterwards holds only this download's samples, which
    // BM_DownloadUnpaced compares with the logfile length.
    Tarvo.GetFile(0)->Clear();
    std::int32_t Address = 0;
    bool Eof = false;
    QString Command = QStringLiteral("GLF0\r");
    while (!Eof) {
        if (Link.SendCommand(Command, Reply) != seNone ||
            Tarvo.DecodeMemData(Reply, 0, Address, Eof) != seNone) {
            State.SkipWithError("download failed");
            return false;
        }
        // Only the first request names the logfile; each later reply is fetched with GNP.
        Command = QStringLiteral("GNP\r");
    }
    return true;
}

void BM_ExchangeGCV(benchmark::State& State) {
    auto Sim = Connect(State, 10, false);
    if (!Sim) return;
    // Made once and reused by every iteration, so the GDI exchange stays outside the timed loop.
    TTarvo Tarvo; // the live form follows the firmware that GDI reports
    QString Reply;
    if (Sim->Link.SendCommand(QStringLiteral("GDI\r"), Reply) != seNone ||
        Tarvo.DecodeParamStr(Reply) != seNone) {
        State.SkipWithError("GDI failed");
        return;
    }
    std::uint16_t Press = 0, Temp = 0;
    for (auto _ : State) {
        if (Sim->Link.SendCommand(QStringLiteral("GCV\r"), Reply) != seNone ||
            Tarvo.DecodeLiveDataRaw(Reply, Press, Temp) != seNone) {
            State.SkipWithError("GCV failed");
            break;
        }
        // Keeps the decoded value live, so the decoding is measured along with the exchange.
        benchmark::DoNotOptimize(Press);
    }
}
// Five repetitions, with only their aggregates (mean, median, spread) reported.
BENCHMARK(BM_ExchangeGCV)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_DownloadUnpaced(benchmark::State& State) {
    const std::int64_t Samples = State.range(0);
    auto Sim = Connect(State, Samples, false);
    if (!Sim) return;
    for (auto _ : State) {
        TTarvo Tarvo;
        if (!Download(Sim->Link, Tarvo, State)) break;
        // A download that ends early or stores extra samples is reported as an error rather than
        // as a fast time.
        if (Tarvo.GetFile(0)->Count() != Samples) {
            State.SkipWithError("sample count differs");
            break;
        }
    }
    // kIsRate divides by the measured time. For example, 1000000 samples in one iteration taking 2
    // s reports 500000 samples/s.
    State.counters["samples/s"] = benchmark::Counter(double(Samples) * double(State.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DownloadUnpaced)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

// At 57600 baud a character takes 10 bits; the counter is the share of the line's
// capacity that the download used, bytes of both directions counted.
void BM_DownloadPaced(benchmark::State& State) {
    const std::int64_t Samples = State.range(0);
    auto Sim = Connect(State, Samples, true);
    if (!Sim) return;
    double LineSeconds = 0, WallSeconds = 0;
    for (auto _ : State) {
        // Counts the bytes in both directions before this download, so Bytes below is this
        // download's traffic only.
        const std::int64_t Before = Sim->Sim->BytesSent() + Sim->Sim->BytesReceived();
        QElapsedTimer Clock;
        Clock.start();
        TTarvo Tarvo;
        if (!Download(Sim->Link, Tarvo, State)) break;
        WallSeconds += double(Clock.nsecsElapsed()) / 1e9;
        const std::int64_t Bytes = Sim->Sim->BytesSent() + Sim->Sim->BytesReceived() - Before;
        // At 10 bits per character, 57600 baud carries 5760 bytes/s. For example, 11520 bytes is 2
        // s of line time; if the download took 2.5 s, line_use is 0.8.
        LineSeconds += double(Bytes) * 10.0 / 57600.0;
    }
    State.counters["line_use"] = LineSeconds / WallSeconds;
    State.counters["samples/s"] = benchmark::Counter(double(Samples) * double(State.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DownloadPaced)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    // Lives on main's stack until after Shutdown, so gPortDir stays valid for every benchmark.
    QTemporaryDir PortDir;
    gPortDir = &PortDir;
    // Exported before any benchmark opens a connection, so it names the same folder that each
    // simulator gets as PortDir.
    qputenv("TARVO_PORT_DIR", PortDir.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
