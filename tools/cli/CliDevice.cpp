// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli identify / download: the instrument operations of the program, without a window.
#include "CliCommands.h"

#include "device/DeviceOps.h"
#include "device/InstrumentClock.h"
#include "protocol/DateTime.h"
#include "protocol/SerialError.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/Connection.h"
#include "serial/PortList.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// A port given as a device path that carries no COM number (a pseudo-terminal) is reached
// through a virtual-port entry of a private folder, which lives as long as this object.
class TPortResolver {
public:
    // The COM number to open; 0 with Error set when the port is unusable. A COM name whose
    // number no port can have is wrong usage (Usage set), not a failure of the link.
    int Resolve(const QString& Port, QString& Error, bool& Usage) {
        QString target;
        const int n = Known(Port, Error, Usage, target);
        return n > 0 || !Error.isEmpty() ? n : Link(target, Port, Error);
    }

    // Several ports at once, in their order. A port without a COM number needs the private
    // folder, which then serves every port (a COM name is looked up there too), so all of them
    // get an entry there. The same port twice is wrong usage.
    QVector<int> ResolveAll(const QStringList& Ports, QString& Error, bool& Usage) {
        QVector<int> numbers;
        QStringList targets;
        bool needFolder = false;
        for (const QString& port : Ports) {
            QString target;
            const int n = Known(port, Error, Usage, target);
            if (!Error.isEmpty()) return {};
            if (n > 0) target = QFileInfo(ComPortLocation(n)).canonicalFilePath();
            if (targets.contains(target.isEmpty() ? port : target)) {
                Error = QStringLiteral("port given twice: ") + port;
                Usage = true;
                return {};
            }
            targets << (target.isEmpty() ? port : target);
            numbers << n;
            needFolder = needFolder || n == 0;
        }
        if (!needFolder) return numbers;
        for (int i = 0; i < Ports.size(); ++i)
            if ((numbers[i] = Link(targets[i], Ports[i], Error)) == 0) return {};
        return numbers;
    }

private:
    // The COM number of a COM name or of a device that has one; 0 with Target set for a
    // device that needs an entry of its own, 0 with Error set for an unusable port.
    int Known(const QString& Port, QString& Error, bool& Usage, QString& Target) {
        static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = com.match(Port);
        Usage = false;
        Error.clear();
        if (m.hasMatch()) {
            bool ok = false;
            const int n = m.captured(1).toInt(&ok);
            if (!ok || n < 1 || n > 255) {
                Error = QStringLiteral("port number out of range (COM1 to COM255): ") + Port;
                Usage = true;
                return 0;
            }
            return n;
        }
        const QFileInfo path(Port);
        if (!path.exists()) {
            Error = QStringLiteral("no such port: ") + Port;
            return 0;
        }
        Target = path.canonicalFilePath();
        const int n = ComNumberForDevice(Port);
        if (n > 0 && QFileInfo(ComPortLocation(n)).canonicalFilePath() == Target) return n;
        if (const int entry = ComNumberForEntry(path.fileName());
            entry > 0 && QFileInfo(ComPortLocation(entry)).canonicalFilePath() == Target)
            return entry;
        return 0;
    }

    // An entry of the private folder for Target, numbered from COM255 down.
    int Link(const QString& Target, const QString& Port, QString& Error) {
        if (!fFolder) fFolder = std::make_unique<QTemporaryDir>();
        const int number = fNext--;
        if (!fFolder->isValid() || Target.isEmpty() ||
            !QFile::link(Target, fFolder->filePath(QStringLiteral("COM%1").arg(number)))) {
            Error = QStringLiteral("cannot reach port ") + Port;
            return 0;
        }
        qputenv(PortDirVariable, QFile::encodeName(fFolder->path()));
        return number;
    }

    std::unique_ptr<QTemporaryDir> fFolder;
    int fNext = 255;
};

struct TCliOptions {
    QString Port;      // the first --port
    QStringList Ports; // every --port, in order
    QString Output;
};

// Parses --port PORT (more than once where Several) and, when Output is wanted, -o FILE.
bool ParseOptions(const QStringList& Args, bool WantOutput, TCliOptions& Options, QString& Error,
                  bool Several = false) {
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        if ((a == QLatin1String("--port") || a == QLatin1String("-p")) && i + 1 < Args.size()) {
            Options.Ports << Args[++i];
        } else if (a.startsWith(QLatin1String("--port="))) {
            Options.Ports << a.mid(7);
        } else if (WantOutput && (a == QLatin1String("-o") || a == QLatin1String("--output")) &&
                   i + 1 < Args.size()) {
            Options.Output = Args[++i];
        } else {
            Error = QStringLiteral("unexpected argument \"%1\"").arg(a);
            return false;
        }
    }
    Options.Port = Options.Ports.value(0);
    if (Options.Port.isEmpty())
        Error = QStringLiteral("--port is required");
    else if (!Several && Options.Ports.size() > 1)
        Error = QStringLiteral("one --port only");
    else if (WantOutput && Options.Output.isEmpty())
        Error = QStringLiteral("-o FILE is required");
    return Error.isEmpty();
}

// Set by Ctrl+C or SIGTERM during a download: the download stops before its next block.
volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// The download's progress on stderr: on a terminal one line that is rewritten after every
// block; otherwise plain lines, at the first and last block of each logfile and at most one
// a second between them, so that a log of a long download stays readable.
class TCliHost : public TConsoleHost {
public:
    TCliHost() : fTerminal(isatty(fileno(stderr)) != 0) {}
    void SetProgressAction(const QString& Action) override { fAction = Action; }
    void ShowDownloadProgress(const TDownloadProgress& Progress) override {
        if (Progress.Blocks() == 0) return; // nothing read yet
        QString text = fAction;
        const QString amount = Progress.Text();
        text += amount.isEmpty() ? QStringLiteral(", %1 values").arg(Progress.Done())
                                 : QStringLiteral(", ") + amount;
        if (fTerminal) {
            // Clear to the end of the line: a shorter text must not leave a longer one's tail.
            std::fprintf(stderr, "\r%s\x1b[K", qUtf8Printable(text));
            std::fflush(stderr);
            fLineOpen = true;
            return;
        }
        const bool firstBlock = fAction.endsWith(QLatin1String(" / Block 1"));
        if (firstBlock || Progress.FileComplete() || !fLast.isValid() || fLast.elapsed() >= 1000) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
            fLast.start();
        }
    }
    void HideProgress() override {
        if (fLineOpen) std::fputc('\n', stderr);
        fLineOpen = false;
    }
    bool CancelRequested() const override { return gInterrupted != 0; }

private:
    bool fTerminal;
    bool fLineOpen = false;
    QString fAction;
    QElapsedTimer fLast;
};

// A value lost in a pressure-and-temperature logfile, by the logfile's number on the command line.
QStringList LostValues(const TTarvo& Tarvo) {
    QStringList lines;
    for (const int i : LogfilesWithLostValue(Tarvo))
        lines << QStringLiteral("logfile %1 holds an odd number of values (%2) of pressure "
                                "and temperature: a value was lost, and after it pressure "
                                "and temperature may be swapped")
                     .arg(i)
                     .arg(Tarvo.GetFile(i)->Count());
    return lines;
}

// "Instrument clock: 12 s behind this PC", for a logger whose clock was read at PcTime;
// empty for an instrument that reports no clock.
QString ClockLine(const TTarvo& t, TDateTime PcTime) {
    if (!t.HasLogger() || !IsValidDateTime(t.DateTime()) || PcTime == 0) return QString();
    return InstrumentClockLine(t.DateTime(), PcTime);
}

void PrintIdentity(const TTarvo& t, TDateTime PcTime) {
    std::printf("Device:            %s\n", qUtf8Printable(t.DeviceId()));
    std::printf("Software Rev.:     %s\n", qUtf8Printable(t.SoftwareRev()));
    std::printf("Serial No.:        %d\n", t.Serial());
    std::printf("SensorSerial No.:  %d\n", t.SensorSerial());
    std::printf("P-Min:             %s bar\n", qUtf8Printable(t.PressToStr(t.PMIN())));
    std::printf("P-Max:             %s bar\n", qUtf8Printable(t.PressToStr(t.PMAX())));
    std::printf("Pressure Type:     %s\n", qUtf8Printable(PresstypeName(t.Presstype())));
    std::printf("Logger:            %s\n", t.HasLogger() ? "yes" : "no");
    if (t.HasLogger()) {
        std::printf("Sensors:           %d\n", t.SensorCount());
        std::printf("Logged values:     %d\n", t.ValueCount());
        std::printf("Logfiles:          %d\n", t.MemoryFileCount());
        std::printf("Clock:             %s\n", qUtf8Printable(DateTimeToStr(t.DateTime())));
        if (const QString line = ClockLine(t, PcTime); !line.isEmpty())
            std::printf("%s\n", qUtf8Printable(line));
    }
}

// One connection of the tool: the program's instrument operations over the serial link.
struct TCliSession {
    TPortResolver Resolver;
    TCliHost Host;
    TSerialConnection Link;
    TTarvo Tarvo;
    TDeviceOps Ops{Host, Link, Tarvo};

    TCliSession() { SetCliMessageDetail(OpenFailureDetail(Link)); }
    ~TCliSession() { SetCliMessageDetail({}); }

    // Connects with the program's three identification attempts; the exit code on failure
    // (the message went to stderr through the console responder).
    int Connect(const TCliOptions& Options) {
        QString error;
        bool usage = false;
        const int number = Resolver.Resolve(Options.Port, error, usage);
        if (number == 0) return CliFail(usage ? ExitUsage : ExitDeviceError, error);
        return Ops.Connect(std::uint8_t(number)) == seNone ? ExitOk : ExitDeviceError;
    }
};

// Why a download that wrote Output failed; empty when it read everything. A lost block, or a
// late reply taken for the next one, decodes without an error and shows only in the counts;
// the data is kept for a look, but the download failed.
QString DownloadFailure(const TTarvo& tarvo, const TDownloadResult& result, const QString& Output) {
    QStringList faults = LostValues(tarvo);
    if (result.Ok()) {
        const bool allRead = tarvo.MemoryFileCount() <= MaxLogfiles;
        if (allRead && result.Values != tarvo.ValueCount())
            faults.prepend(QStringLiteral("the instrument reports %1 values, %2 were read")
                               .arg(tarvo.ValueCount())
                               .arg(result.Values));
        if (faults.isEmpty()) return QString();
        return QStringLiteral("download incomplete or shifted: %1; the %2 logfiles read were "
                              "written to %3")
            .arg(faults.join(QStringLiteral("; ")))
            .arg(tarvo.LoadedFileCount())
            .arg(Output);
    }
    return QStringLiteral("download %1: the %2 of %3 logfiles read completely were written to "
                          "%4%5")
        .arg(result.Cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed"))
        .arg(result.Complete)
        .arg(result.Requested)
        .arg(Output, faults.isEmpty() ? QString()
                                      : QStringLiteral("; ") + faults.join(QStringLiteral("; ")));
}

// A host for one of several downloads at once: no progress (the lines of several would mix),
// cancelled by Ctrl+C or SIGTERM like the single download.
class TQuietCliHost : public TConsoleHost {
public:
    bool CancelRequested() const override { return gInterrupted != 0; }
};

// One instrument of several: connects, downloads, writes its own file in Folder as soon as it
// is complete. Runs on a thread of its own, which owns the link. Its summary line, beginning
// with the port, goes out as it ends; Ok when everything was read and written.
struct TPortOutcome {
    bool Ok = false;
};

TPortOutcome DownloadPort(const QString& Port, int Number, const QString& Folder,
                          TNameBook& Names) {
    SetCliMessagePrefix(Port + QStringLiteral(": "));
    TQuietCliHost host;
    TSerialConnection link;
    TTarvo tarvo;
    TDeviceOps ops{host, link, tarvo};
    SetCliMessageDetail(OpenFailureDetail(link));
    TPortOutcome out;
    const auto done = [&](const QString& Text) {
        SetCliMessageDetail({});
        CliStderrLine(Port + QStringLiteral(": ") + Text);
        return out;
    };
    if (ops.Connect(std::uint8_t(Number)) != seNone)
        return done(QStringLiteral("failed: ") + LastConsoleMessage());
    if (!tarvo.HasLogger()) {
        ops.Disconnect();
        return done(QStringLiteral("failed: the instrument has no logger memory"));
    }
    if (const QString line = ClockLine(tarvo, ops.ClockReadAt()); !line.isEmpty())
        CliFail(ExitOk, line);
    const QDateTime started = QDateTime::currentDateTime();
    const TDownloadResult result = ops.ReadLoggerMemory();
    if (ops.PortOpen()) ops.Disconnect();
    if (!result.Ok() && result.Complete == 0)
        return done(QStringLiteral("failed: nothing written"));
    const QString file = Names.Take(Folder, tarvo, started);
    if (const QString failure = SaveCliFileText(tarvo, 0, true, file); !failure.isEmpty())
        return done(QStringLiteral("failed: ") + failure);
    const QString failure = DownloadFailure(tarvo, result, file);
    if (!failure.isEmpty()) return done(QStringLiteral("failed: ") + failure);
    out.Ok = true;
    return done(
        QStringLiteral("%1 logfile(s) written to %2").arg(tarvo.LoadedFileCount()).arg(file));
}

// download with several --port: every instrument at once, each on a thread of its own that
// runs the same blocking exchange as a single download; the lines of each other's instruments
// share nothing but stderr.
int DownloadSeveral(const TCliOptions& Options) {
    const QFileInfo folder(Options.Output);
    if (!folder.isDir())
        return CliFail(ExitUsage, QStringLiteral("with several ports, -o names an existing "
                                                 "folder: ") +
                                      Options.Output);
    TPortResolver resolver;
    QString error;
    bool usage = false;
    const QVector<int> numbers = resolver.ResolveAll(Options.Ports, error, usage);
    if (numbers.isEmpty()) return CliFail(usage ? ExitUsage : ExitDeviceError, error);

    TNameBook names;
    std::vector<TPortOutcome> outcomes(std::size_t(Options.Ports.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    gInterrupted = 0;
    const auto previousInt = std::signal(SIGINT, OnInterrupt);
    const auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    const QString path = folder.absoluteFilePath();
    for (int i = 0; i < Options.Ports.size(); ++i) {
        threads.emplace_back(QThread::create([&, i] {
            outcomes[std::size_t(i)] = DownloadPort(Options.Ports[i], numbers[i], path, names);
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        t->wait();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    bool allOk = true;
    for (const TPortOutcome& o : outcomes)
        allOk = allOk && o.Ok;
    return allOk ? ExitOk : ExitDeviceError;
}

int Identify(const QStringList& Args) {
    TCliOptions options;
    QString error;
    if (!ParseOptions(Args, false, options, error)) return CliFail(ExitUsage, error);
    TCliSession session;
    if (const int rc = session.Connect(options); rc != ExitOk) return rc;
    PrintIdentity(session.Tarvo, session.Ops.ClockReadAt());
    session.Ops.Disconnect();
    return ExitOk;
}

int Download(const QStringList& Args) {
    TCliOptions options;
    QString error;
    if (!ParseOptions(Args, true, options, error, true)) return CliFail(ExitUsage, error);
    if (options.Ports.size() > 1) return DownloadSeveral(options);
    if (!QFileInfo(QFileInfo(options.Output).absolutePath()).isDir())
        return CliFail(ExitUsage, QStringLiteral("cannot write ") + options.Output);
    TCliSession session;
    if (const int rc = session.Connect(options); rc != ExitOk) return rc;
    TTarvo& tarvo = session.Tarvo;
    if (!tarvo.HasLogger()) {
        session.Ops.Disconnect();
        return CliFail(ExitDeviceError, QStringLiteral("the instrument has no logger memory"));
    }
    // The logged times are only as good as the instrument's clock; stdout stays for data.
    if (const QString line = ClockLine(tarvo, session.Ops.ClockReadAt()); !line.isEmpty())
        std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(line));
    // Ctrl+C and SIGTERM (a service manager's stop) end the download before its next block,
    // as the window's "Cancel" does: "ESC" goes out and what was read completely is saved.
    gInterrupted = 0;
    const auto previousInt = std::signal(SIGINT, OnInterrupt);
    const auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    const TDownloadResult result = session.Ops.ReadLoggerMemory();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (session.Ops.PortOpen()) session.Ops.Disconnect();
    // A failed or cancelled download still saves the logfiles it read completely.
    if (!result.Ok() && result.Complete == 0)
        return CliFail(ExitDeviceError, QStringLiteral("nothing written"));
    if (const int rc = SaveCliFile(tarvo, 0, true, options.Output)) return rc;
    if (const QString failure = DownloadFailure(tarvo, result, options.Output); !failure.isEmpty())
        return CliFail(ExitDeviceError, failure);
    // The summary goes where the live recording's goes, so that stdout stays free for data.
    CliFail(ExitOk, QStringLiteral("%1 logfile(s) written to %2")
                        .arg(tarvo.LoadedFileCount())
                        .arg(options.Output));
    return ExitOk;
}

const CliRegistrar
    kIdentify({"identify", "identify --port PORT",
               "connect to the instrument and show its identification", Identify, false,
               "Options:\n"
               "  --port PORT, -p PORT   the instrument's port: COM1 to COM255 or a device path\n\n"
               "Writes the instrument's identification to standard output, one field a line;\n"
               "for a logger also its clock and how far it is from this PC's\n"
               "(\"Instrument clock: 12 s behind this PC\").\n\n"
               "Exit codes: 0 success; 1 the instrument did not answer or the link failed; 2 wrong "
               "usage.\n"});
const CliRegistrar kDownload(
    {"download", "download --port PORT [--port PORT ...] -o FILE.tvl|FOLDER",
     "download the logger memory into a file", Download, false,
     "Options:\n"
     "  --port PORT, -p PORT       the instrument's port: COM1 to COM255 or a device path\n"
     "  -o FILE.tvl, --output FILE the log file to write (replaced as a whole or not at all)\n\n"
     "Writes every logfile of the logger memory to FILE.tvl. The instrument's clock against\n"
     "this PC's, progress and the summary go to standard error; standard output stays empty.\n"
     "Ctrl+C or SIGTERM stops before the next block and saves the logfiles read completely.\n\n"
     "With several --port, every instrument is downloaded at once into its own file in FOLDER\n"
     "(DEVICE_SERIAL_yyyyMMdd-HHmmss.tvl), written as soon as it is complete; one summary line\n"
     "per instrument on standard error begins with its port. Exit 1 when any failed (the others\n"
     "are still saved).\n\n"
     "Exit codes: 0 success; 1 the instrument or the link failed, the download was cancelled,\n"
     "incomplete or shifted (what was read completely is still written); 2 wrong usage, or\n"
     "FILE.tvl cannot be written.\n"});

} // namespace

std::function<QString(const QString&)> OpenFailureDetail(const TSerialConnection& Link) {
    // The message is the program's own; the system's reason beside it tells a busy port from
    // a path that is no serial port at all.
    return [&Link](const QString& Text) {
        return Text.startsWith(SerialErrorMessage(seComOpenError)) ? Link.OpenFailure() : QString();
    };
}

QVector<int> ResolveCliPorts(const QStringList& Ports, QString& Error, bool& Usage,
                             std::shared_ptr<void>& Keep) {
    auto resolver = std::make_shared<TPortResolver>();
    Keep = resolver;
    return resolver->ResolveAll(Ports, Error, Usage);
}

CliPort ResolveCliPort(const QString& Port, QString& Error, bool& Usage) {
    auto resolver = std::make_shared<TPortResolver>();
    CliPort port;
    port.Number = resolver->Resolve(Port, Error, Usage);
    port.Keep = resolver;
    return port;
}
