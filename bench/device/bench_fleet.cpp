// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet downloaded at once: tarvo-cli download with N ports against N simulated instruments
// answering at the line rate, each with the same memory. Counters: the wall time, the time
// against one instrument alone (1.0 is ideal), and the tool's processor time in per cent of
// one core per instrument. TARVO_FLEET_VALUES sets the values of each logfile (default 6000).
#include "sim/SimEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

int Values() {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("TARVO_FLEET_VALUES", &ok);
    return ok && v > 0 ? v : 6000;
}

double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Seconds of one download of Sims at once; negative on failure.
double Download(const std::vector<std::unique_ptr<TSimEngine>>& Sims, const QString& PortDir,
                const QString& Folder, double& CpuSeconds) {
    QStringList args{QStringLiteral("download")};
    for (const auto& s : Sims)
        args << QStringLiteral("--port") << s->ComName();
    args << QStringLiteral("-o") << Folder;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_PORT_DIR"), PortDir);
    p.setProcessEnvironment(env);
    const double cpu0 = ChildCpuSeconds();
    QElapsedTimer t;
    t.start();
    // One port takes the single-file form, which writes the file named.
    if (Sims.size() == 1) args.last() = Folder + QStringLiteral("/one.tvl");
    p.start(QStringLiteral(TARVO_CLI), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return -1;
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    CpuSeconds = ChildCpuSeconds() - cpu0;
    return seconds;
}

void Fleet(benchmark::State& State) {
    const int n = int(State.range(0));
    QTemporaryDir dir;
    const QString ports = dir.filePath(QStringLiteral("ports"));
    std::vector<std::unique_ptr<TSimEngine>> sims;
    for (int i = 0; i < n; ++i) {
        TSimConfig c;
        c.PortDir = ports;
        c.Serial = 9000 + i;
        c.Paced = true;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = c.Logfiles[1].Length = Values();
        sims.push_back(std::make_unique<TSimEngine>(c));
        if (!sims.back()->Start()) {
            State.SkipWithError("simulator did not start");
            return;
        }
    }
    double alone = 0, together = 0, cpu = 0;
    for (auto _ : State) {
        QTemporaryDir out;
        double oneCpu = 0;
        {
            // The first instrument alone, then all of them at once.
            std::vector<std::unique_ptr<TSimEngine>> one;
            one.push_back(std::move(sims.front()));
            alone = Download(one, ports, out.path(), oneCpu);
            sims.front() = std::move(one.front());
        }
        together = Download(sims, ports, out.path(), cpu);
        if (alone <= 0 || together <= 0) {
            State.SkipWithError("download failed");
            return;
        }
        State.SetIterationTime(together);
    }
    State.counters["alone_s"] = alone;
    State.counters["together_s"] = together;
    State.counters["ratio"] = together / alone;
    State.counters["cpu_pct_each"] = 100.0 * cpu / together / n;
}

} // namespace

BENCHMARK(Fleet)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
