// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli live: the program's live recorder without a window.
#include "CliCommands.h"

#include "device/ConnectionController.h"
#include "device/DeviceOps.h"
#include "device/LiveRecorder.h"
#include "logdata/SampleTime.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct TLiveOptions {
    QString Port;      // the first --port
    QStringList Ports; // every --port, in order
    QString Output;
    int RateIndex = -1;
    qint64 Count = 0;       // samples; 0: no limit
    qint64 DurationMs = 0;  // 0: no limit
    bool Reconnect = false; // wait for an unplugged instrument and go on in a new file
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
            Options.Ports << Args[++i];
        else if (a.startsWith(QLatin1String("--port=")))
            Options.Ports << a.mid(7);
        else if (a == QLatin1String("--interval") && hasValue)
            interval = Args[++i];
        else if (a == QLatin1String("--count") && hasValue)
            count = Args[++i];
        else if (a == QLatin1String("--duration") && hasValue)
            duration = Args[++i];
        else if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && hasValue)
            Options.Output = Args[++i];
        else if (a == QLatin1String("--reconnect"))
            Options.Reconnect = true;
        else {
            Error = QStringLiteral("unexpected argument \"%1\"").arg(a);
            return false;
        }
    }
    Options.Port = Options.Ports.value(0);
    if (Options.Port.isEmpty()) {
        Error = QStringLiteral("--port is required");
        return false;
    }
    if (Options.Ports.size() > 1 && Options.Count <= 0 && duration.isEmpty() && count.isEmpty()) {
        Error = QStringLiteral("with several ports, give --count or --duration");
        return false;
    }
    if (Options.Ports.size() > 1 && Options.Reconnect) {
        Error = QStringLiteral("--reconnect takes one --port");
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
        // The ticks 0, I, 2I ... up to the duration are recorded: it must hold three of them.
        const bool inRange = ok && std::isfinite(seconds) && seconds >= 0 && seconds <= 2e6;
        Options.DurationMs = inRange ? qint64(std::llround(seconds * 1000.0)) : 0;
        if (!inRange || LiveSamplesForDuration(Options.DurationMs, ms) < 3) {
            Error = QStringLiteral("--duration SECONDS must cover at least two intervals and "
                                   "stay below 2000000");
            return false;
        }
    }
    return true;
}

// True when File can be created or replaced, or written in place (a FIFO, a device).
bool Writable(const QString& File) {
    const QFileInfo info(File);
    if (info.exists()) return !info.isDir() && info.isWritable();
    const QFileInfo dir(info.absolutePath());
    return dir.isDir() && dir.isWritable();
}

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int) {
    gStopSignal = 1;
}

// The host of the operations: keeps the flags; the end of a connection stops the recording,
// and the connection controller (with --reconnect) hears what happened.
class TLiveHost : public TConsoleHost {
public:
    void DeviceEvent(TDeviceEvent Event) override {
        if (Event == TDeviceEvent::Ending && Recorder) Recorder->CutOff();
        if (Connection) Connection->DeviceEvent(Event);
    }
    TLiveRecorder* Recorder = nullptr;
    TConnectionController* Connection = nullptr;
};

QString ReadingLine(const TLogfile& Live, quint16 Press, quint16 Temp, qint64 ArrivalMSecs) {
    const QDateTime time = DateTimeToQt(MSecsToDateTime(ArrivalMSecs));
    return QStringLiteral("%1\t%2 %3\t%4 %5")
        .arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
             Live.PressToStr(Live.IncToFloatPress(Press)), Live.PressUnitStr(),
             Live.TempToStr(Live.IncToFloatTemp(Temp)), Live.TempUnitStr());
}

// The file of part Part of a recording: FILE.tvl, then FILE-2.tvl, FILE-3.tvl, ... (a file
// holds one start time and one interval, so a recording resumed after an unplug is a new one).
QString PartFileName(const QString& Output, int Part) {
    if (Part <= 1) return Output;
    const QFileInfo info(Output);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    const QString name = stem + QStringLiteral("-%1").arg(Part) +
                         (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
    return info.dir().filePath(name);
}

// How one recording of the session ended.
struct TPartResult {
    TLiveEnd End = TLiveEnd::CutOff;
    qint64 Samples = 0;
    int Exit = ExitOk; // of writing its file (the failure was told)
};

// The recording session of one instrument, on the command's one event loop: each part
// records into its file until the limits (the session's remaining count and time), a stop
// signal or the end of the connection. With --reconnect an unplug is waited out through the
// connection controller (the same instrument, its adapter, at most the controller's time
// limit and while the recording's time is not up), and the recording goes on in a new file.
class TLiveSession : public QObject {
public:
    TLiveSession(TLiveHost& Host, TDeviceOps& Ops, IDeviceLink& Link, TTarvo& Tarvo,
                 TConnectionController& Connection, const TLiveOptions& Options)
        : fHost(Host), fOps(Ops), fLink(Link), fTarvo(Tarvo), fConnection(Connection),
          fOptions(Options) {
        // A new part needs room for three answers (the first at once, the third two
        // intervals on) and a little more, or it would be dropped as too short.
        fPartMs = 4 * qint64(SamplerateToMs(std::uint8_t(LiveRateCode(Options.RateIndex))));
        connect(&fSignalPoll, &QTimer::timeout, this, [this] {
            if (gStopSignal && fRecorder) fRecorder->Stop();
        });
        connect(&fConnection, &TConnectionController::Status, this, [](const QString& Text) {
            std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(Text));
        });
        // The wait's end is taken up outside the attempt that ended it.
        const auto waitOver = [this] { QTimer::singleShot(0, this, [this] { WaitOver(); }); };
        connect(&fConnection, &TConnectionController::Reconnected, this, waitOver);
        connect(&fConnection, &TConnectionController::GaveUp, this, waitOver);
        connect(&fWatch, &QTimer::timeout, this, [this] {
            if (fConnection.Waiting() && !gStopSignal && !WorthAnotherPart())
                fConnection.StopWaiting(
                    QStringLiteral("not reconnected: the recording's time is up"));
            if (gStopSignal) fConnection.StopWaiting();
        });
    }

    // Records until the session ends; the exit code.
    int Run() {
        fSession.start();
        StartPart();
        if (!fDone) fLoop.exec();
        if (fFailure != ExitOk) return fFailure;
        return fPart.End == TLiveEnd::CutOff ? ExitDeviceError : ExitOk;
    }

private:
    bool WorthAnotherPart() const {
        if (fOptions.Count > 0 && fOptions.Count - fRecorded < 3) return false;
        return fOptions.DurationMs <= 0 || fOptions.DurationMs - fSession.elapsed() >= fPartMs;
    }

    void StartPart() {
        const qint64 countLeft = fOptions.Count > 0 ? fOptions.Count - fRecorded : 0;
        // The first part has the whole duration; a part after a reconnection what is left.
        const qint64 msLeft = fOptions.DurationMs <= 0 ? 0
                              : fNumber == 1
                                  ? fOptions.DurationMs
                                  : std::max<qint64>(fOptions.DurationMs - fSession.elapsed(), 1);
        UpdateLiveFile(fTarvo, fOptions.RateIndex);
        fRecorder = std::make_unique<TLiveRecorder>(fHost, fOps, fLink, fTarvo);
        fHost.Recorder = fRecorder.get();
        const TLogfile& live = fTarvo.LiveData();
        // The part's end is taken up once the recorder (and the end of a connection that cut
        // it off) has returned.
        connect(fRecorder.get(), &TLiveRecorder::Finished, this, [this](TLiveEnd End) {
            fSignalPoll.stop();
            QTimer::singleShot(0, this, [this, End] { PartEnded(End); });
        });
        connect(fRecorder.get(), &TLiveRecorder::ValueReceived, this,
                [&live](quint16 Press, quint16 Temp, qint64 Arrival) {
                    // A reader that went away or a full output ends the readings there, not
                    // the recording; the command's end reports it.
                    CliWriteNow(ReadingLine(live, Press, Temp, Arrival).toUtf8() + '\n');
                });
        // --count is the samples of the file, whether each holds an answer of its own or
        // repeats the one before it. A duration is counted in ticks as well: a timer of its
        // own would race the last tick.
        const std::int32_t interval =
            SamplerateToMs(std::uint8_t(LiveRateCode(fOptions.RateIndex)));
        fRecorder->SetSampleLimit(msLeft > 0 ? LiveSamplesForDuration(msLeft, interval)
                                             : countLeft);
        fSignalPoll.start(20);
        if (!fRecorder->Start()) {
            fSignalPoll.stop();
            fHost.Recorder = nullptr;
            fRecorder.reset();
            TPartResult result;
            result.Exit = CliFail(ExitDeviceError, QStringLiteral("the link is not open"));
            PartDone(result);
        }
    }

    // Writes the part's file and tells its summary.
    void PartEnded(TLiveEnd End) {
        if (!fRecorder) return;
        fHost.Recorder = nullptr;
        const std::unique_ptr<TLiveRecorder> recorder = std::move(fRecorder);
        const QString file = PartFileName(fOptions.Output, fNumber);
        TPartResult result;
        result.End = End;
        if (End != TLiveEnd::CutOff && fOps.PortOpen()) fOps.Disconnect();
        if (End == TLiveEnd::TooFew) {
            result.Exit = CliFail(ExitDeviceError, QStringLiteral("nothing written"));
            return PartDone(result);
        }
        result.Samples = fTarvo.LiveData().Count() / 2;
        if (result.Samples == 0) {
            result.Exit =
                CliFail(ExitDeviceError, QStringLiteral("no value recorded, nothing written"));
            return PartDone(result);
        }
        if (const int rc = SaveCliFile(fTarvo, LiveFileIndex, false, file)) {
            result.Exit = rc;
            return PartDone(result);
        }
        QString summary = QStringLiteral("%1 samples at %2 ms written to %3")
                              .arg(result.Samples)
                              .arg(recorder->IntervalMs())
                              .arg(file);
        // What happened, not why: the instrument may have been slow, or this program held up.
        if (recorder->HeldSamples() > 0)
            summary += QStringLiteral("; %1 of them repeat the previous answer, as no answer "
                                      "came in their interval")
                           .arg(recorder->HeldSamples());
        if (End == TLiveEnd::CutOff)
            CliFail(ExitDeviceError, QStringLiteral("recording cut off: ") + summary);
        else
            CliFail(ExitOk, summary);
        PartDone(result);
    }

    // The session ends, or waits for the unplugged instrument.
    void PartDone(const TPartResult& Result) {
        fPart = Result;
        fRecorded += Result.Samples;
        if (fFailure == ExitOk) fFailure = Result.Exit;
        // Only an unplug is waited out; an instrument that stopped answering is a failure.
        if (Result.End != TLiveEnd::CutOff || !fOptions.Reconnect || gStopSignal ||
            fOps.LastEnd() != TConnectionEnd::Removed || !WorthAnotherPart())
            return Finish();
        fWaiting = true;
        fWatch.start(50);
        if (!fConnection.AwaitReconnection()) WaitOver();
    }

    // The wait ended: the next part when the instrument is back.
    void WaitOver() {
        if (!fWaiting) return;
        fWaiting = false;
        fWatch.stop();
        // A stop that came during a connection attempt ends the session there.
        if (gStopSignal && fOps.PortOpen()) fOps.Disconnect();
        if (!fOps.PortOpen()) return Finish();
        ++fNumber;
        // The recording goes on in a new file, since a gap cannot be stored inside one.
        std::fprintf(stderr, "tarvo-cli: recording into %s\n",
                     qUtf8Printable(PartFileName(fOptions.Output, fNumber)));
        StartPart();
    }

    void Finish() {
        fDone = true;
        fLoop.quit();
    }

    TLiveHost& fHost;
    TDeviceOps& fOps;
    IDeviceLink& fLink;
    TTarvo& fTarvo;
    TConnectionController& fConnection;
    const TLiveOptions& fOptions;
    QEventLoop fLoop;
    std::unique_ptr<TLiveRecorder> fRecorder; // of the running part
    QTimer fSignalPoll;                       // Ctrl+C and SIGTERM while a part records
    QTimer fWatch;                            // the recording's time and the signals while waiting
    QElapsedTimer fSession;
    qint64 fPartMs = 0;
    qint64 fRecorded = 0;
    int fNumber = 1; // of the running part
    TPartResult fPart;
    int fFailure = ExitOk; // the first part that failed decides the exit code
    bool fWaiting = false;
    bool fDone = false;
};

// ------------------------------------------------------------ several instruments at once

// What the instruments of a session recorded so far, tick by tick, for the lines on stdout:
// the workers add their samples, the main thread writes a line once every instrument that
// still records has the tick.
class TTickBook {
public:
    explicit TTickBook(int Instruments) : fColumns(std::size_t(Instruments)) {}
    void Add(int Instrument, QString Reading) {
        const std::lock_guard<std::mutex> lock(fLock);
        fColumns[std::size_t(Instrument)].Readings << std::move(Reading);
        fChanged.notify_one();
    }
    void End(int Instrument) {
        const std::lock_guard<std::mutex> lock(fLock);
        fColumns[std::size_t(Instrument)].Ended = true;
        fChanged.notify_one();
    }
    // The first tick's time and the interval, from the first instrument that started.
    void SetTicks(qint64 StartMSecs, qint64 IntervalMs) {
        const std::lock_guard<std::mutex> lock(fLock);
        if (fInterval == 0) {
            fStart = StartMSecs;
            fInterval = IntervalMs;
        }
    }
    // Writes the lines of every tick that is complete; false once all instruments ended and
    // every line is out. Waits up to WaitMs for news.
    bool Flush(int WaitMs) {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait_for(lock, std::chrono::milliseconds(WaitMs));
        for (;;) {
            bool complete = true, any = false, allEnded = true;
            for (const TColumn& c : fColumns) {
                const bool has = c.Readings.size() > fWritten;
                any = any || has;
                allEnded = allEnded && c.Ended;
                if (!has && !c.Ended) complete = false;
            }
            if (!any) return !allEnded;
            if (!complete) return true;
            const QDateTime time = DateTimeToQt(MSecsToDateTime(fStart + fWritten * fInterval));
            QString line = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            for (const TColumn& c : fColumns)
                line += u'\t' + (c.Readings.size() > fWritten ? c.Readings[fWritten]
                                                              : QStringLiteral("-\t-"));
            ++fWritten;
            CliWriteNow(line.toUtf8() + '\n');
        }
    }

private:
    struct TColumn {
        QStringList Readings; // "pressure unit<TAB>temperature unit" of each tick
        bool Ended = false;
    };
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<TColumn> fColumns;
    qsizetype fWritten = 0;
    qint64 fStart = 0, fInterval = 0;
};

// One instrument of several: a thread of its own that owns the whole connection, records with
// the program's recorder on the thread's own event loop, and writes its file when it ends.
class TLiveWorker : public QThread {
public:
    TLiveWorker(int Index, const QString& Port, int Number, const TLiveOptions& Options,
                const QString& Folder, TTickBook& Book, QSemaphore& Connected, QSemaphore& Go)
        : fIndex(Index), fPort(Port), fNumber(Number), fOptions(Options), fFolder(Folder),
          fBook(Book), fConnected(Connected), fGo(Go) {}
    bool Ok = false;

protected:
    void run() override {
        SetCliMessagePrefix(fPort + QStringLiteral(": "));
        TLiveHost host;
        TSerialConnection link;
        TTarvo tarvo;
        TDeviceOps ops(host, link, tarvo);
        SetCliMessageDetail(OpenFailureDetail(link));
        const bool connected = ops.Connect(std::uint8_t(fNumber)) == seNone;
        fConnected.release();
        fGo.acquire(); // every instrument starts on the same first tick
        if (!connected) return Finish(QStringLiteral("failed: ") + LastConsoleMessage());

        UpdateLiveFile(tarvo, fOptions.RateIndex);
        TLiveRecorder recorder(host, ops, link, tarvo);
        host.Recorder = &recorder;
        const TLogfile& live = tarvo.LiveData();
        const std::int32_t interval =
            SamplerateToMs(std::uint8_t(LiveRateCode(fOptions.RateIndex)));
        recorder.SetSampleLimit(fOptions.DurationMs > 0
                                    ? LiveSamplesForDuration(fOptions.DurationMs, interval)
                                    : fOptions.Count);
        TLiveEnd end = TLiveEnd::CutOff;
        qsizetype told = 0; // samples given to the book
        const auto tell = [&] {
            const std::vector<std::uint16_t>& d = live.Data();
            for (; qsizetype(2 * told + 1) < qsizetype(d.size()); ++told)
                fBook.Add(fIndex, QStringLiteral("%1 %2\t%3 %4")
                                      .arg(live.PressToStr(live.IncToFloatPress(d[2 * told])),
                                           live.PressUnitStr(),
                                           live.TempToStr(live.IncToFloatTemp(d[2 * told + 1])),
                                           live.TempUnitStr()));
        };
        connect(&recorder, &TLiveRecorder::ValueReceived, &recorder, [&] {
            if (told == 0) fBook.SetTicks(DateTimeToMSecs(live.StartTime()), interval);
            tell();
        });
        connect(&recorder, &TLiveRecorder::Finished, &recorder, [&](TLiveEnd End) {
            end = End;
            exit();
        });
        QTimer signalPoll;
        connect(&signalPoll, &QTimer::timeout, &recorder, [&] {
            if (gStopSignal) recorder.Stop();
        });
        signalPoll.start(20);
        if (!recorder.Start()) return Finish(QStringLiteral("failed: the link is not open"));
        exec();
        signalPoll.stop();
        host.Recorder = nullptr;
        if (end != TLiveEnd::CutOff && ops.PortOpen()) ops.Disconnect();
        if (end == TLiveEnd::TooFew) return Finish(QStringLiteral("failed: nothing written"));
        tell();
        const qint64 samples = live.Count() / 2;
        if (samples == 0) return Finish(QStringLiteral("failed: no value recorded"));
        const QString file = QDir(fFolder).filePath(
            QStringLiteral("%1_%2_%3.tvl")
                .arg(SafeName(tarvo.DeviceId()))
                .arg(tarvo.Serial())
                .arg(DateTimeToQt(live.StartTime()).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QString failure;
        if (UniqueSave(tarvo, file, failure).isEmpty())
            return Finish(QStringLiteral("failed: ") + failure);
        Ok = end == TLiveEnd::Stopped;
        QString summary = QStringLiteral("%1 samples at %2 ms written to %3")
                              .arg(samples)
                              .arg(recorder.IntervalMs())
                              .arg(fSaved);
        if (recorder.HeldSamples() > 0)
            summary += QStringLiteral("; %1 of them repeat the previous answer, as no answer "
                                      "came in their interval")
                           .arg(recorder.HeldSamples());
        Finish(Ok ? summary : QStringLiteral("recording cut off: ") + summary);
    }

private:
    static QString SafeName(QString Device) {
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9.-]+"));
        Device = Device.trimmed().replace(unsafe, QStringLiteral("-"));
        return Device.isEmpty() ? QStringLiteral("instrument") : Device;
    }
    // Saves under File, or File with _2, _3 ... when another instrument alike took it.
    QString UniqueSave(TTarvo& Tarvo, const QString& File, QString& Failure) {
        static std::mutex names;
        const std::lock_guard<std::mutex> lock(names);
        QString name = File;
        for (int n = 2; QFileInfo::exists(name); ++n)
            name = File.chopped(4) + QStringLiteral("_%1.tvl").arg(n);
        Failure = SaveCliFileText(Tarvo, LiveFileIndex, false, name);
        if (!Failure.isEmpty()) return QString();
        return fSaved = name;
    }
    void Finish(const QString& Text) {
        SetCliMessageDetail({});
        fBook.End(fIndex);
        CliStderrLine(fPort + QStringLiteral(": ") + Text);
    }

    int fIndex;
    QString fPort;
    int fNumber;
    const TLiveOptions& fOptions;
    QString fFolder, fSaved;
    TTickBook& fBook;
    QSemaphore &fConnected, &fGo;
};

// live with several --port: every instrument on a thread of its own, all started on the same
// first tick, each into its own file in the output folder; stdout has one line per tick with
// the readings of each instrument in port order.
int LiveSeveral(const TLiveOptions& Options) {
    if (!QFileInfo(Options.Output).isDir())
        return CliFail(ExitUsage,
                       QStringLiteral("with several ports, -o names an existing folder: ") +
                           Options.Output);
    QString error;
    bool usage = false;
    std::shared_ptr<void> keep;
    const QVector<int> numbers = ResolveCliPorts(Options.Ports, error, usage, keep);
    if (numbers.isEmpty()) return CliFail(usage ? ExitUsage : ExitDeviceError, error);
    const int n = int(Options.Ports.size());
    TTickBook book(n);
    QSemaphore connected, go;
    std::vector<std::unique_ptr<TLiveWorker>> workers;
    gStopSignal = 0;
    const auto previousInt = std::signal(SIGINT, OnStopSignal);
    const auto previousTerm = std::signal(SIGTERM, OnStopSignal);
    const QString folder = QFileInfo(Options.Output).absoluteFilePath();
    for (int i = 0; i < n; ++i) {
        workers.push_back(std::make_unique<TLiveWorker>(i, Options.Ports[i], numbers[i], Options,
                                                        folder, book, connected, go));
        workers.back()->start();
    }
    connected.acquire(n);
    go.release(n);
    while (book.Flush(50)) {
    }
    bool allOk = true;
    for (auto& w : workers) {
        w->wait();
        allOk = allOk && w->Ok;
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return allOk ? ExitOk : ExitDeviceError;
}

int Live(const QStringList& Args) {
    TLiveOptions options;
    QString error;
    if (!ParseLiveOptions(Args, options, error)) return CliFail(ExitUsage, error);
    if (options.Ports.size() > 1) return LiveSeveral(options);
    if (!Writable(options.Output))
        return CliFail(ExitUsage, QStringLiteral("cannot write ") + options.Output);
    bool usage = false;
    const CliPort port = ResolveCliPort(options.Port, error, usage);
    if (port.Number == 0) return CliFail(usage ? ExitUsage : ExitDeviceError, error);

    TLiveHost host;
    TSerialConnection link;
    TTarvo tarvo;
    TDeviceOps ops(host, link, tarvo);
    // Sees the connection made, so that it knows the instrument and its adapter.
    TConnectionController connection(ops, tarvo);
    host.Connection = &connection;
    SetCliMessageDetail(OpenFailureDetail(link));
    const struct TDetailEnd {
        ~TDetailEnd() { SetCliMessageDetail({}); }
    } detailEnd;
    if (ops.Connect(std::uint8_t(port.Number)) != seNone) return ExitDeviceError;

    // Ctrl+C and SIGTERM end the recording as the user's stop does; checked between requests.
    gStopSignal = 0;
    const auto previousInt = std::signal(SIGINT, OnStopSignal);
    const auto previousTerm = std::signal(SIGTERM, OnStopSignal);
    const int code = TLiveSession(host, ops, link, tarvo, connection, options).Run();
    host.Connection = nullptr;
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return code;
}

const CliRegistrar kLive({"live",
                          "live --port PORT [--port PORT ...] --interval MS [--count N | "
                          "--duration SECONDS] [--reconnect] -o FILE.tvl|FOLDER",
                          "record live values of the instrument into a file", Live, false,
                          "Options:\n"
                          "  --port PORT, -p PORT        the instrument's port: COM1 to COM255 "
                          "or a device path\n"
                          "  --interval MS               the sample interval in milliseconds\n"
                          "  --count N                   stop after N samples (at least 3)\n"
                          "  --duration SECONDS          record the ticks 0, MS, 2 MS ... up to "
                          "this time\n"
                          "                              (at least two intervals)\n"
                          "  --reconnect                 when the instrument is unplugged, wait "
                          "up to 5 minutes\n"
                          "                              for it to come back and go on "
                          "recording into\n"
                          "                              FILE-2.tvl, FILE-3.tvl, ...\n"
                          "  -o FILE.tvl, --output FILE  the log file to write\n\n"
                          "Writes each reading to standard output as it arrives (time, "
                          "pressure, temperature,\ntab-separated) and the recording to "
                          "FILE.tvl when it ends: after --count, --duration,\nCtrl+C or "
                          "SIGTERM. The summary goes to standard error. When standard output "
                          "fails (full,\nor its reader has gone) the readings stop going there; "
                          "the recording is still\nwritten, and the exit code is 2.\n\n"
                          "With --reconnect, --count and --duration cover all the files together, "
                          "and the\nreadings go on on standard output.\n\n"
                          "With several --port (and --count or --duration, no --reconnect), -o "
                          "names a folder:\nevery instrument is asked on the same ticks and "
                          "recorded into its own file there\n(DEVICE_SERIAL_yyyyMMdd-HHmmss.tvl); "
                          "each line on standard output holds the tick's\ntime and the pressure "
                          "and temperature of each instrument in port order; one summary\nline "
                          "per instrument on standard error begins with its port.\n\n"
                          "Exit codes: 0 success; 1 the instrument or the link failed, or the "
                          "recording was\ncut off (what was recorded is still written); 2 wrong "
                          "usage, FILE.tvl cannot be written, or\nstandard output failed.\n"});

} // namespace
