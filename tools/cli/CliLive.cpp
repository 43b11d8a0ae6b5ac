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
#include <map>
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

// Where the readings, files and lines of a recording session go: the console of one
// instrument, or an instrument's column and folder among several.
class TLiveOutput {
public:
    virtual ~TLiveOutput() = default;
    // A part starts recording into Live (Part 1, 2, ... after each reconnection).
    virtual void PartStarted(int Part, const TLogfile& Live, std::int32_t IntervalMs) = 0;
    // An answer arrived; the recording holds it (and any tick repeated before it).
    virtual void Reading(const TLogfile& Live, quint16 Press, quint16 Temp, qint64 Arrival) = 0;
    // The part's recording ended, with everything it holds.
    virtual void PartEnded(const TLogfile& Live) = 0;
    // The session ended: no part follows.
    virtual void SessionEnded() {}
    // The file part Part is written to.
    virtual QString PartFile(int Part, const TTarvo& Tarvo) = 0;
    // A part's summary, a failure, a status line; each returns Code.
    virtual int Summary(int Code, const QString& Text) = 0;
    virtual int Fail(int Code, const QString& Text) = 0;
    virtual void Status(const QString& Text) = 0;
};

// One instrument: readings on stdout, FILE.tvl then FILE-2.tvl ..., lines from "tarvo-cli: ".
class TConsoleOutput : public TLiveOutput {
public:
    explicit TConsoleOutput(const QString& Output) : fOutput(Output) {}
    void PartStarted(int Part, const TLogfile&, std::int32_t) override {
        // The recording goes on in a new file, since a gap cannot be stored inside one.
        if (Part > 1)
            std::fprintf(stderr, "tarvo-cli: recording into %s\n",
                         qUtf8Printable(PartFileName(fOutput, Part)));
    }
    void Reading(const TLogfile& Live, quint16 Press, quint16 Temp, qint64 Arrival) override {
        // A reader that went away or a full output ends the readings there, not the
        // recording; the command's end reports it.
        CliWriteNow(ReadingLine(Live, Press, Temp, Arrival).toUtf8() + '\n');
    }
    void PartEnded(const TLogfile&) override {}
    QString PartFile(int Part, const TTarvo&) override { return PartFileName(fOutput, Part); }
    int Summary(int Code, const QString& Text) override { return CliFail(Code, Text); }
    int Fail(int Code, const QString& Text) override { return CliFail(Code, Text); }
    void Status(const QString& Text) override {
        std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(Text));
    }

private:
    QString fOutput;
};

// How one recording of the session ended.
struct TPartResult {
    TLiveEnd End = TLiveEnd::CutOff;
    qint64 Samples = 0;
    int Exit = ExitOk; // of writing its file (the failure was told)
};

// The recording session of one instrument, on its thread's event loop: each part records into
// its file until the limits (the session's remaining count and time), a stop signal or the end
// of the connection. With --reconnect an unplug is waited out through the connection
// controller (the same instrument, its adapter, at most the controller's time limit and while
// the recording's time is not up), and the recording goes on in a new file.
class TLiveSession : public QObject {
public:
    TLiveSession(TLiveHost& Host, TDeviceOps& Ops, IDeviceLink& Link, TTarvo& Tarvo,
                 TConnectionController& Connection, const TLiveOptions& Options,
                 TLiveOutput& Output)
        : fHost(Host), fOps(Ops), fLink(Link), fTarvo(Tarvo), fConnection(Connection),
          fOptions(Options), fOut(Output) {
        // A new part needs room for three answers (the first at once, the third two
        // intervals on) and a little more, or it would be dropped as too short.
        fPartMs = 4 * qint64(SamplerateToMs(std::uint8_t(LiveRateCode(Options.RateIndex))));
        connect(&fSignalPoll, &QTimer::timeout, this, [this] {
            if (gStopSignal && fRecorder) fRecorder->Stop();
        });
        connect(&fConnection, &TConnectionController::Status, this,
                [this](const QString& Text) { fOut.Status(Text); });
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
        fOut.SessionEnded();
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
                [this, &live](quint16 Press, quint16 Temp, qint64 Arrival) {
                    fOut.Reading(live, Press, Temp, Arrival);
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
            result.Exit = fOut.Fail(ExitDeviceError, QStringLiteral("the link is not open"));
            PartDone(result);
            return;
        }
        fOut.PartStarted(fNumber, live, interval);
    }

    // Writes the part's file and tells its summary.
    void PartEnded(TLiveEnd End) {
        if (!fRecorder) return;
        fHost.Recorder = nullptr;
        const std::unique_ptr<TLiveRecorder> recorder = std::move(fRecorder);
        fOut.PartEnded(fTarvo.LiveData());
        TPartResult result;
        result.End = End;
        if (End != TLiveEnd::CutOff && fOps.PortOpen()) fOps.Disconnect();
        if (End == TLiveEnd::TooFew) {
            result.Exit = fOut.Fail(ExitDeviceError, QStringLiteral("nothing written"));
            return PartDone(result);
        }
        result.Samples = fTarvo.LiveData().Count() / 2;
        if (result.Samples == 0) {
            result.Exit =
                fOut.Fail(ExitDeviceError, QStringLiteral("no value recorded, nothing written"));
            return PartDone(result);
        }
        const QString file = fOut.PartFile(fNumber, fTarvo);
        const QString failure = SaveCliFileText(fTarvo, LiveFileIndex, false, file);
        if (!failure.isEmpty()) {
            result.Exit = fOut.Fail(ExitUsage, failure);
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
            fOut.Summary(ExitDeviceError, QStringLiteral("recording cut off: ") + summary);
        else
            fOut.Summary(ExitOk, summary);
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
    TLiveOutput& fOut;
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
// the workers add their samples under the tick they belong to, the main thread writes a line
// once every instrument that records has the tick. An instrument that waits for its
// reconnection holds up no line: "-" stands for its readings until it records again.
class TTickBook {
public:
    // Every instrument counts as starting: no line is written before each has placed its
    // first sample or ended.
    explicit TTickBook(int Instruments) : fColumns(std::size_t(Instruments)) {}
    // A part of Instrument starts: no line is written without it until its first sample is
    // placed (PartPlaced).
    void PartStarted(int Instrument) {
        const std::lock_guard<std::mutex> lock(fLock);
        TColumn& c = fColumns[std::size_t(Instrument)];
        c.Recording = true;
        c.Placed = false;
    }
    // The running part of Instrument began on the tick nearest to StartMSecs; the first part
    // of all sets the ticks of the session.
    void PartPlaced(int Instrument, qint64 StartMSecs, qint64 IntervalMs) {
        const std::lock_guard<std::mutex> lock(fLock);
        if (fInterval == 0) {
            fStart = StartMSecs;
            fInterval = IntervalMs;
        }
        TColumn& c = fColumns[std::size_t(Instrument)];
        const qint64 offset = StartMSecs - fStart;
        c.Next = (offset + (offset >= 0 ? fInterval / 2 : -fInterval / 2)) / fInterval;
        c.Placed = true;
    }
    // The next sample of Instrument's running part.
    void Add(int Instrument, QString Reading) {
        const std::lock_guard<std::mutex> lock(fLock);
        TColumn& c = fColumns[std::size_t(Instrument)];
        // A tick already written (the part resumed late) is in the file only.
        if (c.Next >= fWritten) c.Readings[c.Next] = std::move(Reading);
        ++c.Next;
        fChanged.notify_one();
    }
    // Instrument's part ended; Final: no part of it follows.
    void PartEnded(int Instrument, bool Final) {
        const std::lock_guard<std::mutex> lock(fLock);
        TColumn& c = fColumns[std::size_t(Instrument)];
        c.Recording = false;
        c.Ended = c.Ended || Final;
        fChanged.notify_one();
    }
    // Writes the lines of every tick that is complete; false once all instruments ended and
    // every line is out. Waits up to WaitMs for news. Ticks that no instrument recorded (all
    // were waiting for their reconnection) get no line.
    bool Flush(int WaitMs) {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait_for(lock, std::chrono::milliseconds(WaitMs));
        for (;;) {
            bool allEnded = true;
            for (const TColumn& c : fColumns) {
                allEnded = allEnded && c.Ended;
                // A recording instrument that has not reached the tick holds the line up.
                if (c.Recording && (!c.Placed || c.Next <= fWritten)) return true;
            }
            qint64 first = -1; // the earliest tick any instrument recorded
            for (const TColumn& c : fColumns)
                if (!c.Readings.empty() && (first < 0 || c.Readings.begin()->first < first))
                    first = c.Readings.begin()->first;
            if (first < 0) return !allEnded;
            fWritten = std::max(fWritten, first);
            const QDateTime time = DateTimeToQt(MSecsToDateTime(fStart + fWritten * fInterval));
            QString line = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            for (TColumn& c : fColumns) {
                const auto it = c.Readings.find(fWritten);
                line += u'\t' + (it != c.Readings.end() ? it->second : QStringLiteral("-\t-"));
                if (it != c.Readings.end()) c.Readings.erase(it);
            }
            ++fWritten;
            CliWriteNow(line.toUtf8() + '\n');
        }
    }

private:
    struct TColumn {
        std::map<qint64, QString> Readings; // "pressure unit<TAB>temperature unit" by tick
        qint64 Next = 0;                    // the tick of the running part's next sample
        bool Recording = true;              // a part runs (or the first is about to)
        bool Placed = false;                // the running part's first tick is known
        bool Ended = false;
    };
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<TColumn> fColumns;
    qint64 fWritten = 0;
    qint64 fStart = 0, fInterval = 0;
};

// One instrument among several: its column of the tick book, its files in the folder, its
// lines on stderr beginning with its port.
class TFolderOutput : public TLiveOutput {
public:
    TFolderOutput(int Index, const QString& Port, const QString& Folder, TTickBook& Book,
                  TNameBook& Names)
        : fIndex(Index), fPort(Port), fFolder(Folder), fBook(Book), fNames(Names) {}
    void PartStarted(int, const TLogfile&, std::int32_t IntervalMs) override {
        fTold = 0;
        fInterval = IntervalMs;
        fBook.PartStarted(fIndex);
    }
    void Reading(const TLogfile& Live, quint16, quint16, qint64) override { Tell(Live); }
    void PartEnded(const TLogfile& Live) override {
        Tell(Live);
        fBook.PartEnded(fIndex, false);
    }
    void SessionEnded() override { fBook.PartEnded(fIndex, true); }
    QString PartFile(int, const TTarvo& Tarvo) override {
        return fNames.Take(fFolder, Tarvo, DateTimeToQt(Tarvo.LiveData().StartTime()));
    }
    int Summary(int Code, const QString& Text) override {
        CliStderrLine(fPort + QStringLiteral(": ") + Text);
        return Code;
    }
    int Fail(int Code, const QString& Text) override {
        return Summary(Code, QStringLiteral("failed: ") + Text);
    }
    void Status(const QString& Text) override { Summary(ExitOk, Text); }

private:
    // Gives the book every sample not yet given, held ticks included.
    void Tell(const TLogfile& Live) {
        const std::vector<std::uint16_t>& d = Live.Data();
        // The part's start time is set with its first answer.
        if (fTold == 0 && d.size() >= 2)
            fBook.PartPlaced(fIndex, DateTimeToMSecs(Live.StartTime()), fInterval);
        for (; qsizetype(2 * fTold + 1) < qsizetype(d.size()); ++fTold)
            fBook.Add(fIndex, QStringLiteral("%1 %2\t%3 %4")
                                  .arg(Live.PressToStr(Live.IncToFloatPress(d[2 * fTold])),
                                       Live.PressUnitStr(),
                                       Live.TempToStr(Live.IncToFloatTemp(d[2 * fTold + 1])),
                                       Live.TempUnitStr()));
    }

    int fIndex;
    QString fPort, fFolder;
    TTickBook& fBook;
    TNameBook& fNames;
    qsizetype fTold = 0; // samples of the running part given to the book
    std::int32_t fInterval = 0;
};

// One instrument of several: a thread of its own that owns the whole connection and runs the
// recording session of a single instrument on the thread's own event loop.
class TLiveWorker : public QThread {
public:
    TLiveWorker(int Index, const QString& Port, int Number, const TLiveOptions& Options,
                const QString& Folder, TTickBook& Book, TNameBook& Names, QSemaphore& Connected,
                QSemaphore& Go)
        : fPort(Port), fNumber(Number), fOptions(Options), fConnected(Connected), fGo(Go),
          fOut(Index, Port, Folder, Book, Names) {}
    bool Ok = false;

protected:
    void run() override {
        SetCliMessagePrefix(fPort + QStringLiteral(": "));
        TLiveHost host;
        TSerialConnection link;
        TTarvo tarvo;
        TDeviceOps ops(host, link, tarvo);
        TConnectionController connection(ops, tarvo);
        host.Connection = &connection;
        SetCliMessageDetail(OpenFailureDetail(link));
        const bool connected = ops.Connect(std::uint8_t(fNumber)) == seNone;
        SetCliMessageDetail({});
        fConnected.release();
        fGo.acquire(); // every instrument starts on the same first tick
        if (!connected) {
            fOut.Fail(ExitDeviceError, LastConsoleMessage());
            fOut.SessionEnded();
            return;
        }
        Ok = TLiveSession(host, ops, link, tarvo, connection, fOptions, fOut).Run() == ExitOk;
        host.Connection = nullptr;
    }

private:
    QString fPort;
    int fNumber;
    const TLiveOptions& fOptions;
    QSemaphore &fConnected, &fGo;
    TFolderOutput fOut;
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
    TNameBook names;
    QSemaphore connected, go;
    std::vector<std::unique_ptr<TLiveWorker>> workers;
    gStopSignal = 0;
    const auto previousInt = std::signal(SIGINT, OnStopSignal);
    const auto previousTerm = std::signal(SIGTERM, OnStopSignal);
    const QString folder = QFileInfo(Options.Output).absoluteFilePath();
    for (int i = 0; i < n; ++i) {
        workers.push_back(std::make_unique<TLiveWorker>(i, Options.Ports[i], numbers[i], Options,
                                                        folder, book, names, connected, go));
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
    TConsoleOutput output(options.Output);
    const int code = TLiveSession(host, ops, link, tarvo, connection, options, output).Run();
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
                          "With several --port (and --count or --duration), -o names a folder: "
                          "every\ninstrument is asked on the same ticks and recorded into its own "
                          "file there\n(DEVICE_SERIAL_yyyyMMdd-HHmmss.tvl); each line on standard "
                          "output holds the tick's\ntime and the pressure and temperature of each "
                          "instrument in port order (\"-\" while\none waits for its "
                          "reconnection); one summary line per file on standard error\nbegins "
                          "with its port. With --reconnect an instrument that comes back goes on "
                          "into a\nnew file of its own.\n\n"
                          "Exit codes: 0 success; 1 the instrument or the link failed, or the "
                          "recording was\ncut off (what was recorded is still written); 2 wrong "
                          "usage, FILE.tvl cannot be written, or\nstandard output failed.\n"});

} // namespace
