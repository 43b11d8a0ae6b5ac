// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli live: the program's live recorder without a window.
#include "CliCommands.h"

#include "device/DeviceOps.h"
#include "device/LiveRecorder.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/Connection.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>

namespace {

struct TLiveOptions {
    QString Port;
    QString Output;
    int RateIndex = -1;
    qint64 Count = 0;      // samples; 0: no limit
    qint64 DurationMs = 0; // 0: no limit
};

QString RateList() {
    QStringList rates;
    for (int i = 0; i < LiveRateCount; ++i)
        rates << QString::number(SamplerateToMs(std::uint8_t(LiveRateCode(i))));
    return rates.join(QStringLiteral(", "));
}

bool ParseLiveOptions(const QStringList& Args, TLiveOptions& Options, QString& Error) {
    QString interval, count, duration;
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        const bool hasValue = i + 1 < Args.size();
        if ((a == QLatin1String("--port") || a == QLatin1String("-p")) && hasValue)
            Options.Port = Args[++i];
        else if (a == QLatin1String("--interval") && hasValue)
            interval = Args[++i];
        else if (a == QLatin1String("--count") && hasValue)
            count = Args[++i];
        else if (a == QLatin1String("--duration") && hasValue)
            duration = Args[++i];
        else if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && hasValue)
            Options.Output = Args[++i];
        else {
            Error = QStringLiteral("unexpected argument \"%1\"").arg(a);
            return false;
        }
    }
    if (Options.Port.isEmpty()) {
        Error = QStringLiteral("--port is required");
        return false;
    }
    if (Options.Output.isEmpty()) {
        Error = QStringLiteral("-o FILE is required");
        return false;
    }
    bool ok = false;
    const int ms = interval.toInt(&ok);
    Options.RateIndex = ok ? LiveRateIndexForMs(ms) : -1;
    if (Options.RateIndex < 0) {
        Error = QStringLiteral("--interval MS must be one of %1").arg(RateList());
        return false;
    }
    if (!count.isEmpty() && !duration.isEmpty()) {
        Error = QStringLiteral("give either --count or --duration");
        return false;
    }
    // A recording of fewer than three answers is discarded, so it is not worth asking for.
    if (!count.isEmpty()) {
        Options.Count = count.toLongLong(&ok);
        if (!ok || Options.Count < 3) {
            Error = QStringLiteral("--count N must be a whole number of at least 3");
            return false;
        }
    }
    if (!duration.isEmpty()) {
        const double seconds = duration.toDouble(&ok);
        // The first request goes out at once, the third after two intervals.
        if (!ok || !std::isfinite(seconds) || seconds * 1000.0 < 2.0 * ms || seconds > 2e6) {
            Error = QStringLiteral("--duration SECONDS must cover at least two intervals and "
                                   "stay below 2000000");
            return false;
        }
        Options.DurationMs = qint64(std::llround(seconds * 1000.0));
    }
    return true;
}

// True when File can be created or replaced.
bool Writable(const QString& File) {
    const QFileInfo info(File);
    if (info.exists()) return info.isFile() && info.isWritable();
    const QFileInfo dir(info.absolutePath());
    return dir.isDir() && dir.isWritable();
}

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int) {
    gStopSignal = 1;
}

// The host of the operations: keeps the flags; the end of a connection stops the recording.
class TLiveHost : public TConsoleHost {
public:
    void DeviceEvent(TDeviceEvent Event) override {
        if (Event == TDeviceEvent::Ending && Recorder) Recorder->CutOff();
    }
    TLiveRecorder* Recorder = nullptr;
};

QString ReadingLine(const TLogfile& Live, quint16 Press, quint16 Temp, qint64 ArrivalMSecs) {
    const QDateTime time = DateTimeToQt(MSecsToDateTime(ArrivalMSecs));
    return QStringLiteral("%1\t%2 %3\t%4 %5")
        .arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
             Live.PressToStr(Live.IncToFloatPress(Press)), Live.PressUnitStr(),
             Live.TempToStr(Live.IncToFloatTemp(Temp)), Live.TempUnitStr());
}

int Live(const QStringList& Args) {
    TLiveOptions options;
    QString error;
    if (!ParseLiveOptions(Args, options, error)) return CliFail(ExitUsage, error);
    if (!Writable(options.Output))
        return CliFail(ExitUsage, QStringLiteral("cannot write ") + options.Output);
    bool usage = false;
    const CliPort port = ResolveCliPort(options.Port, error, usage);
    if (port.Number == 0) return CliFail(usage ? ExitUsage : ExitDeviceError, error);

    TLiveHost host;
    TSerialConnection link;
    TTarvo tarvo;
    TDeviceOps ops(host, link, tarvo);
    if (ops.Connect(std::uint8_t(port.Number)) != seNone) return ExitDeviceError;

    UpdateLiveFile(tarvo, options.RateIndex);
    TLiveRecorder recorder(host, ops, link, tarvo);
    host.Recorder = &recorder;
    const TLogfile& live = tarvo.LiveData();

    QEventLoop loop;
    TLiveEnd end = TLiveEnd::CutOff;
    QObject::connect(&recorder, &TLiveRecorder::Finished, &loop, [&](TLiveEnd End) {
        end = End;
        loop.quit();
    });
    QObject::connect(&recorder, &TLiveRecorder::ValueReceived, &loop,
                     [&](quint16 Press, quint16 Temp, qint64 Arrival) {
                         std::printf("%s\n",
                                     qUtf8Printable(ReadingLine(live, Press, Temp, Arrival)));
                         std::fflush(stdout);
                     });
    // --count is the samples of the file, whether each holds an answer of its own or repeats
    // the one before it.
    recorder.SetSampleLimit(options.Count);
    QTimer duration;
    duration.setSingleShot(true);
    duration.setTimerType(Qt::PreciseTimer);
    QObject::connect(&duration, &QTimer::timeout, &recorder, [&] { recorder.Stop(); });
    // Ctrl+C and SIGTERM end the recording as the user's stop does; checked between requests.
    gStopSignal = 0;
    const auto previousInt = std::signal(SIGINT, OnStopSignal);
    const auto previousTerm = std::signal(SIGTERM, OnStopSignal);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &recorder, [&] {
        if (gStopSignal) recorder.Stop();
    });
    signalPoll.start(20);

    if (!recorder.Start()) {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        return CliFail(ExitDeviceError, QStringLiteral("the link is not open"));
    }
    if (options.DurationMs > 0) duration.start(int(options.DurationMs));
    loop.exec();
    signalPoll.stop();
    duration.stop();
    host.Recorder = nullptr;
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);

    if (end != TLiveEnd::CutOff && ops.PortOpen()) ops.Disconnect();
    if (end == TLiveEnd::TooFew) return CliFail(ExitDeviceError, QStringLiteral("nothing written"));
    const qint64 samples = live.Count() / 2;
    if (samples == 0)
        return CliFail(ExitDeviceError, QStringLiteral("no value recorded, nothing written"));

    if (const int rc = SaveCliFile(tarvo, LiveFileIndex, false, options.Output)) return rc;
    QString summary = QStringLiteral("%1 samples at %2 ms written to %3")
                          .arg(samples)
                          .arg(recorder.IntervalMs())
                          .arg(options.Output);
    // What happened, not why: the instrument may have been slow, or this program held up.
    if (recorder.HeldSamples() > 0)
        summary += QStringLiteral("; %1 of them repeat the previous answer, as no answer came "
                                  "in their interval")
                       .arg(recorder.HeldSamples());
    if (end == TLiveEnd::CutOff)
        return CliFail(ExitDeviceError, QStringLiteral("recording cut off: ") + summary);
    std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(summary));
    return ExitOk;
}

const CliRegistrar kLive({"live",
                          "live --port PORT --interval MS [--count N | --duration SECONDS] "
                          "-o FILE.tvl",
                          "record live values of the instrument into a file", Live, false,
                          "Options:\n"
                          "  --port PORT, -p PORT        the instrument's port: COM1 to COM255 "
                          "or a device path\n"
                          "  --interval MS               the sample interval in milliseconds\n"
                          "  --count N                   stop after N samples (at least 3)\n"
                          "  --duration SECONDS          stop after this time\n"
                          "  -o FILE.tvl, --output FILE  the log file to write\n\n"
                          "Writes each reading to standard output as it arrives (time, "
                          "pressure, temperature,\ntab-separated) and the recording to "
                          "FILE.tvl when it ends: after --count, --duration,\nCtrl+C or "
                          "SIGTERM. The summary goes to standard error.\n\n"
                          "Exit codes: 0 success; 1 the instrument or the link failed, or the "
                          "recording was\ncut off (what was recorded is still written); 2 wrong "
                          "usage, or FILE.tvl cannot be written.\n"});

} // namespace
